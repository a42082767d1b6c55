/*
 * Checks that radio buttons exclude each other within their parent panel only, whether checked by
 * the program, a click or a mnemonic, and that Tab sees one stop per group.
 */
#include "toolkit/RadioButton.h"

#include "ToolkitFixture.h"
#include "toolkit/Panel.h"

namespace horavell::test {
namespace {

TEST_F(ToolkitTest, CheckingARadioButtonUnchecksItsSiblingsOnly) {
    Form* form = newForm("Calibration");
    auto* panel1 = add<Panel>(form, "Panel1");
    auto* panel2 = add<Panel>(form, "Panel2");
    auto* loses = add<RadioButton>(form, "LosesRadioButton", panel1);
    auto* gains = add<RadioButton>(form, "GainsRadioButton", panel1);
    auto* seconds = add<RadioButton>(form, "SecondsRadioButton", panel2);
    auto* minutes = add<RadioButton>(form, "MinutesRadioButton", panel2);
    loses->setCaption("&loses");
    loses->setChecked(true);
    seconds->setChecked(true);
    // Clears SecondsRadioButton in the same panel, while LosesRadioButton in the other stays
    // checked.
    minutes->setChecked(true);
    EXPECT_FALSE(seconds->Checked());
    EXPECT_TRUE(loses->Checked());

    form->Show();
    backend.click("GainsRadioButton");
    backend.runQueued();
    EXPECT_TRUE(gains->Checked());
    EXPECT_FALSE(loses->Checked());
    EXPECT_TRUE(minutes->Checked());
    EXPECT_FALSE(backend.rendered(*loses)->checked);
    // Tab reaches each group at its checked button.
    EXPECT_EQ(form->tabOrderList(), (std::vector<Control*>{gains, minutes}));

    // The letter does more than check the button: it moves the focus there and clears
    // GainsRadioButton, as a click would.
    backend.pressKey(letterKey('l'), ssAlt);
    backend.runQueued();
    EXPECT_TRUE(loses->Checked());
    EXPECT_TRUE(loses->Focused());
    EXPECT_FALSE(gains->Checked());
}

} // namespace
} // namespace horavell::test
