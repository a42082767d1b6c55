// The program's windows on the Qt backend: client sizes, placing, the geometry of their
// controls, fonts and colours.
#include "tests/qt/QtFixture.h"
#include "tests/support/FakePorts.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"
#include "toolkit/ScrollBar.h"
#include "ui/About.h"
#include "ui/Calibration.h"
#include "ui/Main.h"
#include "ui/TimeChecks.h"

#include <QListWidget>
#include <QScreen>
#include <QScrollBar>

namespace horavell::test {
namespace {

struct Placed {
    const char* name;
    QRect geometry; // in the parent's widget
};

class LayoutTest : private FakePorts, public QtTest {
protected:
    Form& mainWindow() {
        auto* form = app.CreateForm<TMainForm>(ports);
        form->Show();
        settle();
        return *form;
    }
    Form& calibrationDialog() {
        auto* form = createForm<TCalibrationForm>(&app, state, PlaceSliderRate([](double) {}));
        form->Show();
        return *form;
    }
    Form& timeChecksDialog(const LocaleSettings& settings = {}) {
        TimeChecksContext context{clock,
                                  timeServers,
                                  [settings] { return settings; },
                                  [] {},
                                  [] { return std::string(); },
                                  [](double) {}};
        auto* form = createForm<TTimeChecksForm>(&app, state, std::move(context));
        form->Show();
        settle();
        return *form;
    }
    Form& aboutBox() {
        auto* form = createForm<TAboutForm>(&app);
        form->Show();
        settle();
        return *form;
    }

    // The events of showing are handled (a centred window is placed again once its frame is
    // known).
    void settle() {
        bool done = false;
        soon([&] { done = true; });
        runUntil([&] { return done; });
    }

    void expectPlaced(Form& form, const std::vector<Placed>& controls) {
        for (const Placed& placed : controls) {
            auto* control = dynamic_cast<Control*>(form.FindComponent(placed.name));
            ASSERT_NE(control, nullptr) << placed.name;
            EXPECT_EQ(widget(*control).geometry(), placed.geometry) << placed.name;
        }
    }

    CorrectionState state;
};

QPoint screenCentre() {
    return QGuiApplication::primaryScreen()->geometry().center();
}

// The main window's design is checked once, as the headless backend renders it
// (tests/unit/ui/MainTest.cpp); here every control stands where its component says.
TEST_F(LayoutTest, MainWindowIsCentredWithItsControlsWhereTheirComponentsSay) {
    Form& form = mainWindow();
    QWidget& window = widget(form);
    EXPECT_EQ(window.size(), QSize(form.ClientWidth(), form.ClientHeight()));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "a dialog border has a fixed size";
    EXPECT_LE((window.frameGeometry().center() - screenCentre()).manhattanLength(), 1);
    int placed = 0;
    for (Component* component : form.Components()) {
        auto* control = dynamic_cast<Control*>(component);
        if (!control || !control->Parent())
            continue;
        SCOPED_TRACE(control->Name());
        ++placed;
        QWidget& shown = widget(*control);
        EXPECT_EQ(shown.parentWidget(), &widget(*control->Parent()));
        const Rect& bounds = control->BoundsRect();
        // A label sized to its text ("Slower") keeps its designed corner.
        auto* label = dynamic_cast<Label*>(control);
        if (label && label->AutoSize()) {
            EXPECT_EQ(shown.pos(), QPoint(bounds.left, bounds.top));
            EXPECT_EQ(shown.width(),
                      QFontMetrics(shown.font())
                          .horizontalAdvance(QString::fromStdString(label->Caption())));
        } else {
            EXPECT_EQ(shown.geometry(),
                      QRect(bounds.left, bounds.top, bounds.width, bounds.height));
        }
    }
    EXPECT_EQ(placed, 9);
}

TEST_F(LayoutTest, MainWindowFontsAndColoursComeFromTheDesignAndTheDesktop) {
    Form& form = mainWindow();
    const QFont font = widget(form).font();
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_TRUE(QFontInfo(font).family() == "Arial" ||
                QFontInfo(font).family() == "Liberation Sans")
        << QFontInfo(font).family().toStdString();

    auto& panel = *dynamic_cast<Control*>(form.FindComponent("MainPanel"));
    auto& faster = *dynamic_cast<Control*>(form.FindComponent("FasterLabel"));
    auto& bar = *dynamic_cast<Control*>(form.FindComponent("MainScrollBar"));
    const QPalette desktop = QApplication::palette();
    EXPECT_EQ(widget(panel).palette().color(QPalette::Window), desktop.color(QPalette::Highlight));
    EXPECT_EQ(widget(faster).palette().color(QPalette::WindowText),
              desktop.color(QPalette::HighlightedText));
    EXPECT_TRUE(widget(faster).font().italic());
    EXPECT_EQ(widget(faster).font().pixelSize(), 16);
    // The slider on the blue panel keeps the desktop's own colours.
    EXPECT_EQ(widget(bar).palette().color(QPalette::Window), desktop.color(QPalette::Window));
}

TEST_F(LayoutTest, CalibrationDialogStandsAtItsDesignedPlace) {
    Form& form = calibrationDialog();
    QWidget& window = widget(form);
    EXPECT_EQ(window.size(), QSize(436, 79));
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(208, 125));
    expectPlaced(form, {{"CalibLabel1", {4, 17, 118, 23}},
                        {"Panel1", {120, 8, 57, 41}},
                        {"LosesRadioButton", {2, 1, 49, 17}},
                        {"GainsRadioButton", {2, 20, 53, 17}},
                        {"DriftEdit", {180, 16, 29, 24}},
                        {"PeriodEdit", {332, 16, 29, 24}},
                        {"WeeksRadioButton", {2, 20, 67, 17}},
                        {"OKBitBtn", {4, 52, 75, 25}},
                        {"CancelBitBtn", {88, 52, 75, 25}},
                        {"TimeChecksButton", {172, 52, 97, 25}}});
    auto& loses = *dynamic_cast<Control*>(form.FindComponent("LosesRadioButton"));
    EXPECT_EQ(widget(loses).parentWidget(), &widget(*loses.Parent()));
}

TEST_F(LayoutTest, TimeChecksDialogIsCentredWithItsListOfChecks) {
    state.TimeChecks.checks = {{1000, 0, 0.0}, {86'400'000 + 3000, 86'400'000, 0.0}};
    Form& form = timeChecksDialog();
    QWidget& window = widget(form);
    EXPECT_EQ(window.size(), QSize(436, 424));
    EXPECT_EQ(window.windowTitle(), "Horavell - Time checks");
    EXPECT_LE((window.frameGeometry().center() - screenCentre()).manhattanLength(), 1);
    expectPlaced(form, {{"TimeEdit", {222, 8, 98, 24}},
                        {"NoteButton", {328, 8, 100, 25}},
                        {"CheckListBox", {8, 58, 420, 90}},
                        {"ServerEdit", {82, 154, 178, 24}},
                        {"ServerButton", {268, 154, 160, 25}},
                        {"DailyCheckBox", {8, 184, 420, 20}},
                        {"DriftImage", {8, 208, 420, 96}},
                        {"ResultLabel", {8, 326, 420, 62}},
                        {"UseButton", {8, 392, 100, 25}},
                        {"CancelBitBtn", {116, 392, 75, 25}},
                        {"RemoveButton", {328, 392, 100, 25}}});

    // Remove waits for a selection, and looks so.
    auto& remove = *dynamic_cast<Control*>(form.FindComponent("RemoveButton"));
    EXPECT_FALSE(widget(remove).isEnabled());
    EXPECT_NE(widget(remove).palette().color(QPalette::Disabled, QPalette::ButtonText),
              widget(remove).palette().color(QPalette::Active, QPalette::ButtonText));

    // The list shows the component's lines, and a line the user picks is the component's
    // selection.
    auto& list = *dynamic_cast<ListBox*>(form.FindComponent("CheckListBox"));
    auto* native = qobject_cast<QListWidget*>(&widget(list));
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->count(), 2);
    EXPECT_EQ(native->item(1)->text().toStdString(), list.Items()[1]);
    EXPECT_EQ(native->currentRow(), -1);
    int clicks = 0;
    list.OnClick = [&](Component&) { ++clicks; };
    native->setCurrentRow(1);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    list.setItemIndex(0);
    EXPECT_EQ(native->currentRow(), 0);
    EXPECT_EQ(clicks, 1);
    list.setItems({"one line"});
    EXPECT_EQ(native->count(), 1);
    EXPECT_EQ(native->item(0)->text(), "one line");
}

// The widest line, a time server's check in 12-hour times, shows its mark without scrolling,
// beside the scroll bar of a list longer than the box.
TEST_F(LayoutTest, TheListShowsAServersCheckToItsMarkInTwelveHourTimes) {
    constexpr std::int64_t Day = 86'400'000;
    constexpr std::int64_t Noon = 46'086 * Day + Day / 2 + 330'100; // 12:05:30.1 pm
    for (std::int64_t day = 0; day < 8; ++day) {
        TimeCheck check{Noon + day * Day - 10'700, Noon + day * Day, 0.0};
        check.errorMs = 20.0;
        check.server = "ntp.example.org";
        state.TimeChecks.checks.push_back(check);
    }
    LocaleSettings twelveHours;
    twelveHours.twelveHourClock = true;
    twelveHours.amDesignator = "AM";
    twelveHours.pmDesignator = "PM";
    Form& form = timeChecksDialog(twelveHours);
    auto& list = *dynamic_cast<ListBox*>(form.FindComponent("CheckListBox"));
    auto* native = qobject_cast<QListWidget*>(&widget(list));
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(list.Items().at(0), "2026-03-05   12:05:19.4 PM   12:05:30.1 PM   -10.7 s   server");
    EXPECT_GT(native->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(native->horizontalScrollBar()->maximum(), 0);
}

TEST_F(LayoutTest, AboutBoxIsCentredWithItsPictureAndTexts) {
    Form& form = aboutBox();
    QWidget& window = widget(form);
    EXPECT_EQ(window.size(), QSize(251, 273));
    EXPECT_LE((window.frameGeometry().center() - screenCentre()).manhattanLength(), 1);
    expectPlaced(form, {{"IconBevel", {188, 224, 53, 49}},
                        {"AboutIcon", {198, 234, 30, 30}},
                        {"OKBitBtn", {8, 224, 53, 49}},
                        {"MainGroupBox", {0, 0, 251, 219}},
                        {"ProductLabel", {41, 14, 157, 45}},
                        {"VersionLabel", {57, 42, 116, 16}},
                        {"CopyrightLabel", {72, 79, 101, 47}}});
    auto& product = *dynamic_cast<Control*>(form.FindComponent("ProductLabel"));
    const QFont font = widget(product).font();
    EXPECT_EQ(font.pixelSize(), 28);
    EXPECT_TRUE(font.bold() && font.italic());
    // The version label, placed later, lies over the product label.
    auto& version = *dynamic_cast<Control*>(form.FindComponent("VersionLabel"));
    const QWidgetList stack =
        widget(*product.Parent()).findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_LT(stack.indexOf(&widget(product)), stack.indexOf(&widget(version)));
}

} // namespace
} // namespace horavell::test
