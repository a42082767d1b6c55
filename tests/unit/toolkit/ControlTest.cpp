/*
 * Checks how controls relate to their backend peers and to their parents. A peer appears when the
 * form is first shown, or at once for a control placed on a form already showing, and later
 * property changes reach it. Font and colour come from the parent until set, and a control
 * survives a parent that does not own it.
 */
#include "ToolkitFixture.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"

namespace horavell::test {
namespace {

TEST_F(ToolkitTest, PeersAreMadeAtFirstShowAndAtOnceForControlsPlacedLater) {
    Form* form = newForm("Horavell");
    auto* panel = add<Panel>(form, "MainPanel");
    auto* slower = add<Label>(form, "SlowerLabel", panel);
    slower->setCaption("Slower");
    slower->setBounds(12, 12, 48, 18);
    EXPECT_EQ(backend.rendered(*slower), nullptr);

    form->Show();
    ASSERT_NE(backend.rendered(*slower), nullptr);
    EXPECT_EQ(backend.rendered(*slower)->text, "Slower");
    EXPECT_EQ(backend.rendered(*slower)->bounds, (Rect{12, 12, 48, 18}));
    EXPECT_TRUE(backend.rendered(*form)->visible);

    auto* faster = add<Label>(form, "FasterLabel", panel);
    ASSERT_NE(backend.rendered(*faster), nullptr);
    faster->setCaption("Faster");
    faster->setAlignment(Alignment::Center);
    EXPECT_EQ(backend.rendered(*faster)->text, "Faster");
    // Two property changes on a live peer amount to one refresh.
    EXPECT_EQ(backend.rendered(*faster)->refreshes, 1);
}

TEST_F(ToolkitTest, FontAndColourFollowTheParentUntilSet) {
    Form* form = newForm("Horavell");
    form->setFont({"Arial", 13});
    auto* panel = add<Panel>(form, "MainPanel");
    auto* label = add<Label>(form, "SlowerLabel", panel);
    auto* text = add<Label>(form, "TextLabel");
    form->Show();
    panel->setColor(Color::ActiveCaption);
    label->setFont({"Arial", 16, false, false, Color::CaptionText});
    // The label takes the panel's new colour, while the text label, placed on the form itself,
    // keeps the form's.
    EXPECT_EQ(backend.rendered(*label)->color, Color::ActiveCaption);
    EXPECT_EQ(backend.rendered(*text)->color, Color::BtnFace);

    form->setFont({"Arial", 14});
    EXPECT_EQ(backend.rendered(*text)->font, (Font{"Arial", 14}));
    EXPECT_EQ(backend.rendered(*label)->font.height, 16);
    // Gives up the label's own font, so the form's height of 14 replaces 16 at once.
    label->setParentFont(true);
    EXPECT_EQ(backend.rendered(*label)->font, (Font{"Arial", 14}));
}

TEST_F(ToolkitTest, ControlsOutliveAParentOwnedElsewhere) {
    Form* form = newForm("Horavell");
    auto* panel = new Panel(&app); // not owned by the form
    panel->setParent(form);
    auto* label = add<Label>(form, "Label", panel);
    form->Show();
    // The form owns the label and the panel is only its parent, so the label loses its parent and
    // its peer but remains a live object that can be placed again.
    delete panel;
    EXPECT_EQ(label->Parent(), nullptr);
    EXPECT_EQ(backend.rendered(*label), nullptr);
    label->setParent(form);
    EXPECT_NE(backend.rendered(*label), nullptr);
}

} // namespace
} // namespace horavell::test
