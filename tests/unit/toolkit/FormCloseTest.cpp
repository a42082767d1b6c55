/*
 * Checks how forms close: modal loops and their results, the close query and OnClose, release, and
 * the end of the run. ShowModal and Run block, so clicks, keys and answers are queued before the
 * call that consumes them. A close asks OnCloseQuery first and raises OnClose only if that agrees;
 * a refusal or an exception keeps the form open. Errors raised in handlers during dispatch end in
 * a message box, which needs its own queued answer.
 */
#include "ToolkitFixture.h"
#include "core/Errors.h"
#include "toolkit/BitBtn.h"
#include "toolkit/Timer.h"
#include "toolkit/ToolkitErrors.h"

namespace horavell::test {
namespace {

// A main form with a one-second timer and a dialog of OK and Cancel, as the program has them.
class FormCloseTest : public ToolkitTest {
protected:
    FormCloseTest() {
        main = app.CreateForm<Form>();
        main->setCaption("Horavell");
        timer = new Timer(main);
        // Held still until its handler is in place.
        timer->setEnabled(false);
        timer->OnTimer = [this](Component&) { ++ticks; };
        timer->setEnabled(true);
        dialog = newForm("Dialog");
        ok = add<BitBtn>(dialog, "OKBitBtn");
        ok->setKind(BitBtnKind::OK);
        cancel = add<BitBtn>(dialog, "CancelBitBtn");
        cancel->setKind(BitBtnKind::Cancel);
    }

    Form* main;
    Timer* timer;
    int ticks = 0;
    Form* dialog;
    BitBtn* ok;
    BitBtn* cancel;
};

TEST_F(FormCloseTest, ModalFormRunsItsLoopWithTicksAndDisablesTheOthers) {
    main->Show();
    std::vector<std::string> log;
    dialog->OnShow = [&](Component&) { log.push_back("shown"); };
    ok->OnClick = [&](Component&) {
        // The button's result is already in ModalResult when its handler runs, though the dialog
        // closes only after the handler has returned.
        log.push_back("clicked with result " + std::to_string(dialog->ModalResult()));
        EXPECT_FALSE(main->Enabled());
    };
    backend.advance(3000);
    backend.click("OKBitBtn");
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "clicked with result 1"}));
    EXPECT_TRUE(main->Enabled());
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(backend.rendered(*dialog)->visible);
    // The main form is already visible, and a visible form cannot be shown modally.
    EXPECT_THROW(main->ShowModal(), EInvalidOperation);
}

TEST_F(FormCloseTest, ModalFormClosesAfterItsButtonsHandlerAlsoWhenItFailed) {
    ok->OnClick = [](Component&) { throw Error("Invalid floating point operation"); };
    backend.click("OKBitBtn");
    backend.answerMessageBox();
    // The result was set before the handler threw, so the dialog still closes with it once the
    // error box is answered.
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(backend.messageBoxTexts(),
              std::vector<std::string>{"Invalid floating point operation."});
}

TEST_F(FormCloseTest, ModalCloseRoads) {
    struct Case {
        std::string name;
        std::function<void(HeadlessBackend&)> script;
        int result;
    };
    const Case cases[] = {
        {"close box", [](HeadlessBackend& b) { b.clickCloseBox(); }, mrCancel},
        {"Esc", [](HeadlessBackend& b) { b.pressKey(Key::Escape); }, mrCancel},
        {"Enter", [](HeadlessBackend& b) { b.pressKey(Key::Enter); }, mrOk},
        {"Alt+F4", [](HeadlessBackend& b) { b.pressKey(Key::F4, ssAlt); }, mrCancel},
    };
    // The same dialog serves all the cases, so each ShowModal must start without the result of the
    // one before.
    for (const Case& c : cases) {
        c.script(backend);
        EXPECT_EQ(dialog->ShowModal(), c.result) << c.name;
    }
}

TEST_F(FormCloseTest, CloseQueryAndOnCloseCanKeepAModalFormOpen) {
    int queries = 0;
    // Refuses the first query only. The second lets the close go on to OnClose, which throws, and
    // the third comes from the OK button.
    dialog->OnCloseQuery = [&](Component&, bool& canClose) { canClose = ++queries > 1; };
    int closes = 0;
    dialog->OnClose = [&](Component&, CloseAction&) {
        if (++closes == 1)
            throw EIniFileException("Unable to write to C:\\Tools\\Horavell.ini");
    };
    backend.clickCloseBox(); // refused
    backend.clickCloseBox(); // OnClose fails: still open
    backend.answerMessageBox();
    backend.click("OKBitBtn");
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    // Three attempts make three queries but only two closes, since the refused one never reached
    // OnClose.
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(backend.messageBoxTexts(),
              std::vector<std::string>{"Unable to write to C:\\Tools\\Horavell.ini."});
}

TEST_F(FormCloseTest, AcceptedCloseOfTheMainFormEndsTheRun) {
    std::vector<std::string> log;
    main->OnShow = [&](Component&) { log.push_back("show"); };
    main->OnClose = [&](Component&, CloseAction&) { log.push_back("close"); };
    main->OnCloseQuery = [&](Component&, bool& canClose) {
        log.push_back("query");
        // After "show" and the first "query" the size is 2, which refuses; the second "query"
        // makes it 3, which accepts.
        canClose = log.size() > 2;
    };
    backend.clickCloseBox(); // refused: the run goes on
    backend.advance(1000);
    backend.call([&] { timer->setEnabled(false); });
    backend.clickCloseBox();
    // Must not run, because the accepted close of the main form has already asked the loop to
    // quit.
    backend.call([&] { log.push_back("after the quit request"); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"show", "query", "query", "close"}));
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(app.forms().empty());
}

TEST_F(FormCloseTest, AFailingOnCloseAbandonsTheCloseOfTheMainForm) {
    int attempts = 0;
    main->OnClose = [&](Component&, CloseAction&) {
        if (++attempts <= 2)
            throw EIniFileException("Unable to write to /tmp/Horavell.ini");
    };
    main->Show();
    // Called directly, Close() passes the exception on to its caller and no box appears.
    EXPECT_THROW(main->Close(), EIniFileException);
    EXPECT_TRUE(main->Visible());
    backend.clickCloseBox();
    backend.answerMessageBox();
    backend.clickCloseBox();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(attempts, 3);
    // Of the two failures only the one from the close box went through dispatch, so there is one
    // box. The third attempt succeeds and ends the run.
    EXPECT_EQ(backend.messageBoxTexts().size(), 1u);
}

TEST_F(FormCloseTest, ReleaseDestroysTheFormOnceTheEventIsFinished) {
    std::weak_ptr<void> alive = dialog->lifetime();
    main->Show();
    ok->OnClick = [&](Component&) {
        dialog->Release();
        // The form must survive its own button's handler, so Release() only requests the
        // destruction.
        EXPECT_FALSE(alive.expired());
    };
    backend.click("OKBitBtn");
    dialog->ShowModal();
    // Still alive even after the modal loop has ended; the queued release destroys it in
    // runQueued().
    EXPECT_FALSE(alive.expired());
    backend.runQueued();
    EXPECT_TRUE(alive.expired());

    // A release whose form is gone by the time it runs does nothing.
    Form* other = newForm("Other");
    other->Release();
    delete other;
    backend.runQueued();
}

TEST_F(FormCloseTest, CloseWithTheActionFreeReleasesAForm) {
    Form* other = newForm("Other");
    std::weak_ptr<void> alive = other->lifetime();
    // Free makes an accepted close release the form instead of only hiding it.
    other->OnClose = [](Component&, CloseAction& action) { action = CloseAction::Free; };
    other->Show();
    backend.clickCloseBox();
    backend.runQueued();
    EXPECT_TRUE(alive.expired());
}

TEST_F(FormCloseTest, TerminateEndsTheModalLoopsAndTheRun) {
    timer->OnTimer = [&](Component&) {
        // The first tick stays inside MessageBox while the second arrives, so the handler is
        // entered again. The count is raised before the box opens, which is why the second tick
        // takes the other branch.
        if (++ticks == 1)
            app.MessageBox("Time", "Horavell");
        else
            app.Terminate();
    };
    int result = -1;
    backend.call([&] { result = dialog->ShowModal(); });
    backend.advance(1000); // the box opens over the dialog
    backend.advance(1000); // this tick ends the run while both are open
    EXPECT_EQ(app.Run(), 0);
    // The dialog had no answer of its own, so ending the run closes it as cancelled.
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(ticks, 2);
}

TEST_F(FormCloseTest, AnErrorInOnShowIsReportedAndTheFormShowsAllTheSame) {
    dialog->OnShow = [](Component&) { throw Error("Invalid floating point operation"); };
    // The error box opens while the dialog is being shown, so its answer has to come before the
    // click on Cancel.
    backend.answerMessageBox();
    backend.click("CancelBitBtn");
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(backend.messageBoxTexts(),
              std::vector<std::string>{"Invalid floating point operation."});
}

TEST_F(FormCloseTest, AWaitWithNothingLeftToDoFailsTheTest) {
    std::string reported;
    backend.onFailure = [&](const std::string& message) { reported = message; };
    // Nothing is queued, and the enabled timer does not count as work since only advance() moves
    // the clock. The backend therefore fails the wait instead of hanging.
    EXPECT_THROW(dialog->ShowModal(), HeadlessFailure);
    EXPECT_NE(reported.find("Dialog"), std::string::npos) << reported;
    // The other forms are enabled again even when the modal loop is left by an exception.
    EXPECT_TRUE(main->Enabled());

    backend.answerMessageBox();
    EXPECT_THROW(backend.runQueued(), HeadlessFailure);
    EXPECT_NE(reported.find("no message box"), std::string::npos) << reported;
}

} // namespace
} // namespace horavell::test
