/*
 * Checks that a scroll bar's position stays within its range and that OnChange runs once for each
 * real change. Positions come from the program through setPosition, setParams and setMax, or from
 * the user through Scroll codes, keys and a dragged thumb. The fixture starts at 50 in 0 to 100,
 * with steps of 2 and 10, and records each position that OnChange sees.
 */
#include "toolkit/ScrollBar.h"

#include "ToolkitFixture.h"
#include "toolkit/ToolkitErrors.h"

#include <climits>

namespace horavell::test {
namespace {

class ScrollBarTest : public ToolkitTest {
protected:
    ScrollBarTest() {
        form = newForm("Slider");
        bar = add<ScrollBar>(form, "MainScrollBar");
        bar->setParams(50, 0, 100);
        bar->setSmallChange(2);
        bar->setLargeChange(10);
        bar->OnChange = [this](Component&) { changes.push_back(bar->Position()); };
    }

    Form* form;
    ScrollBar* bar;
    std::vector<int> changes;
};

TEST_F(ScrollBarTest, ProgramPositionsAreClampedAndFireOnlyOnARealChange) {
    struct Case {
        int set;
        int position;
        bool fires;
    };
    // The cases build on each other. 150 is cut to 100 and fires, as the bar stood at 70; 101 is
    // cut to 100 as well, but changes nothing and stays silent.
    const Case cases[] = {
        {70, 70, true}, {70, 70, false}, {150, 100, true},    {101, 100, false},
        {-5, 0, true},  {0, 0, false},   {INT_MIN, 0, false},
    };
    for (const Case& c : cases) {
        changes.clear();
        bar->setPosition(c.set);
        EXPECT_EQ(bar->Position(), c.position) << "set " << c.set;
        EXPECT_EQ(changes.size(), c.fires ? 1u : 0u) << "set " << c.set;
    }
}

// The words of each new value reach a screen reader when the user moved the bar, while the
// thumb is dragged only where it is let go; the program's own positions are not announced.
TEST_F(ScrollBarTest, TheUsersMovesAnnounceTheNewValueText) {
    bar->OnChange = [this](Component&) {
        bar->setValueText("at " + std::to_string(bar->Position()));
    };
    // The step gives 52 and is announced. Tracking to 60 and 70 is silent; letting go at 70
    // announces it although the position no longer changes. The program's 20 is silent, and the
    // second ToMin finds the bar at 0 already.
    bar->Scroll(ScrollCode::LineRight);
    bar->Scroll(ScrollCode::ThumbTrack, 60);
    bar->Scroll(ScrollCode::ThumbTrack, 70);
    bar->Scroll(ScrollCode::ThumbPosition, 70);
    bar->Scroll(ScrollCode::ThumbPosition, 80);
    bar->setPosition(20);
    bar->Scroll(ScrollCode::ToMin);
    bar->Scroll(ScrollCode::ToMin);
    EXPECT_EQ(backend.announcements(),
              (std::vector<std::string>{"at 52", "at 70", "at 80", "at 0"}));
}

TEST_F(ScrollBarTest, NarrowingTheRangeMovesThePositionInto) {
    // The position of 50 no longer fits, so it moves to 40 and OnChange runs once.
    bar->setMax(40);
    EXPECT_EQ(bar->Position(), 40);
    EXPECT_EQ(changes, std::vector<int>{40});
    // A maximum below the minimum is refused before anything is stored: Min is still 0, not 10.
    EXPECT_THROW(bar->setParams(0, 10, 5), EInvalidOperation);
    EXPECT_EQ(bar->Min(), 0);
}

TEST_F(ScrollBarTest, ScrollCodesMoveBySmallAndLargeChangeWithinTheRange) {
    struct Case {
        int from;
        ScrollCode code;
        int thumb;
        int to;
    };
    const Case cases[] = {
        {50, ScrollCode::LineLeft, 0, 48},    {50, ScrollCode::LineRight, 0, 52},
        {50, ScrollCode::PageLeft, 0, 40},    {50, ScrollCode::PageRight, 0, 60},
        {50, ScrollCode::ToMin, 0, 0},        {50, ScrollCode::ToMax, 0, 100},
        {50, ScrollCode::ThumbTrack, 73, 73}, {50, ScrollCode::ThumbPosition, 120, 100},
        {50, ScrollCode::EndScroll, 0, 50},   {95, ScrollCode::PageRight, 0, 100},
        {1, ScrollCode::LineLeft, 0, 0},      {100, ScrollCode::LineRight, 0, 100},
    };
    form->Show();
    for (const Case& c : cases) {
        bar->setPosition(c.from);
        // Cleared after setPosition, which may itself have fired.
        changes.clear();
        backend.scroll("MainScrollBar", c.code, c.thumb);
        backend.runQueued();
        EXPECT_EQ(bar->Position(), c.to) << "from " << c.from;
        EXPECT_EQ(changes.size(), c.from == c.to ? 0u : 1u) << "from " << c.from;
        EXPECT_EQ(backend.rendered(*bar)->position, c.to);
    }
}

// A page from INT_MAX - 1 adds INT_MAX, and one from INT_MIN + 1 takes it away. Either sum is
// outside int, so the step has to be limited before or in a wider type.
TEST_F(ScrollBarTest, StepsNearTheEndsOfIntDoNotOverflow) {
    bar->setParams(INT_MAX - 1, INT_MIN, INT_MAX);
    bar->setLargeChange(INT_MAX);
    bar->Scroll(ScrollCode::PageRight);
    EXPECT_EQ(bar->Position(), INT_MAX);
    bar->setPosition(INT_MIN + 1);
    bar->Scroll(ScrollCode::PageLeft);
    EXPECT_EQ(bar->Position(), INT_MIN);
}

TEST_F(ScrollBarTest, FocusedBarTakesArrowPageAndHomeEndKeys) {
    struct Case {
        Key key;
        int to;
    };
    const Case cases[] = {
        {Key::Left, 48},   {Key::Up, 48},       {Key::Right, 52}, {Key::Down, 52},
        {Key::PageUp, 40}, {Key::PageDown, 60}, {Key::Home, 0},   {Key::End, 100},
    };
    form->Show();
    // The key presses below name no control, so they test the bar only if Show gave it the focus.
    ASSERT_TRUE(bar->Focused());
    for (const Case& c : cases) {
        // Puts the bar back to the middle, so each key is measured from 50.
        bar->setPosition(50);
        backend.pressKey(c.key);
        backend.runQueued();
        EXPECT_EQ(bar->Position(), c.to) << static_cast<int>(c.key);
    }
}

TEST_F(ScrollBarTest, EveryNewPositionOfADraggedThumbFires) {
    form->Show();
    // Five positions give four changes: the repeated 60 is no change, and 130 is cut to 100.
    backend.dragThumb("MainScrollBar", {55, 60, 60, 130, 90});
    backend.runQueued();
    EXPECT_EQ(changes, (std::vector<int>{55, 60, 100, 90}));
}

} // namespace
} // namespace horavell::test
