/*
 * Drives the about box through a headless backend and checks how it closes, when it is released
 * and how its controls are stacked. Each test first lines up its opening, inspections and key
 * presses or clicks, then calls runQueued, and only after that states its expectations. The
 * fixture's openings list links the two halves: it gives the dialog while it is shown, and its
 * result and lifetime afterwards.
 */
#include "ui/About.h"

#include "tests/support/NamedCases.h"
#include "tests/unit/ui/DialogFixture.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Label.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {
namespace {

using test::operator<<;

class AboutDialog : public DialogTest {
protected:
    void openDialog() { open<TAboutForm>(); }
    // Refers to the newest opening, so call it only from a queued step while that box is open; the
    // cast is unchecked.
    TAboutForm& dialog() { return static_cast<TAboutForm&>(*openings.back().dialog); }
};

std::vector<std::string> names(const std::vector<Control*>& controls) {
    std::vector<std::string> result;
    for (const Control* control : controls)
        result.push_back(control->Name());
    return result;
}

struct Closer {
    const char* name;
    std::function<void(HeadlessBackend&)> close;
    int result;
};

class AboutClose : public AboutDialog, public ::testing::WithParamInterface<Closer> {};

// The one button is default and cancel at once: each of these closes the box in one step.
TEST_P(AboutClose, ClosesAtOnce) {
    openDialog();
    GetParam().close(backend);
    backend.runQueued();

    // Stops the test here if nothing was opened, before openings[0] is read.
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].result, GetParam().result);
    EXPECT_TRUE(openings[0].alive.expired());
}

// Escape expects mrOk like Enter, because it presses the same button; only the close box goes past
// the button and gives mrCancel.
INSTANTIATE_TEST_SUITE_P(
    EveryRoad, AboutClose,
    ::testing::Values(Closer{"OkClicked", [](HeadlessBackend& b) { b.click("OKBitBtn"); }, mrOk},
                      Closer{"Enter", [](HeadlessBackend& b) { b.pressKey(Key::Enter); }, mrOk},
                      Closer{"Escape", [](HeadlessBackend& b) { b.pressKey(Key::Escape); }, mrOk},
                      Closer{"AltO", [](HeadlessBackend& b) { b.pressKey(letterKey('O'), ssAlt); },
                             mrOk},
                      Closer{"CloseBox", [](HeadlessBackend& b) { b.clickCloseBox(); }, mrCancel}),
    caseName);

TEST_F(AboutDialog, TwoOpeningsMakeTwoInstancesEachReleased) {
    // The queued lambdas write to these by reference, so they must live until runQueued returns.
    std::string firstFocus, secondFocus;
    bool firstGone = false;
    openDialog();
    backend.call([&] { firstFocus = focusedName(); });
    backend.pressKey(Key::Escape);
    openDialog();
    backend.call([&] {
        secondFocus = focusedName();
        // Read while the second box is open, which proves the first was released by then and not
        // merely at the end.
        firstGone = openings[0].alive.expired();
    });
    backend.pressKey(Key::Enter);
    backend.runQueued();

    ASSERT_EQ(openings.size(), 2u);
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(openings[1].alive.expired());
    EXPECT_EQ(firstFocus, "OKBitBtn");
    EXPECT_EQ(secondFocus, "OKBitBtn");
}

// Controls that overlap are drawn in the designed order: the picture over its frame, the
// version over the lower part of the product name's box.
TEST_F(AboutDialog, DrawsItsControlsInTheDesignedOrder) {
    // Copied out while the box is open, since the dialog no longer exists when the expectations
    // run.
    std::vector<std::string> onForm, inGroup;
    std::string version;
    FormPosition position{};
    openDialog();
    backend.call([&] {
        onForm = names(dialog().Controls());
        inGroup = names(dialog().MainGroupBox->Controls());
        version = dialog().VersionLabel->Caption();
        position = backend.rendered(dialog())->formPosition;
    });
    backend.click("OKBitBtn");
    backend.runQueued();

    // A later name is drawn over an earlier one, so the order matters as much as the names.
    EXPECT_EQ(onForm,
              (std::vector<std::string>{"IconBevel", "AboutIcon", "OKBitBtn", "MainGroupBox"}));
    EXPECT_EQ(inGroup, (std::vector<std::string>{"CopyrightBevel", "ProductLabel", "VersionLabel",
                                                 "CopyrightLabel", "AddressLabel", "EmailLabel"}));
    EXPECT_EQ(version, "V e r s i o n  1 . 0 0");
    EXPECT_EQ(position, FormPosition::ScreenCenter);
}

} // namespace
} // namespace horavell::test
