// The layer strip's list: slots for the selected set's layers, scrolling, selection by click,
// Command and Shift, the double click on the free row, reordering by drag with its bar, and
// rebuilds that never leave a pointer to a slot behind.
#include "layer_strip_fixture.h"

#include <climits>

#include "controls/slider.h"
#include "gui/frame.h"
#include "gui/ticks.h"

namespace layer_strip_test {
namespace {

using platform::gui::kAlt;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kShift;

class LayerList : public strip_fixture {};

TEST_F(LayerList, ContentHeightAndScrollFollowTheLayers) {
    rebuild();
    EXPECT_TRUE(list->get_slots().empty());
    EXPECT_EQ(list->get_content_height(), 42);
    EXPECT_EQ(list->get_scroll_position(), 0);

    layers(20);
    rebuild();
    ASSERT_EQ(list->get_slots().size(), 20u);
    EXPECT_EQ(list->get_content_height(), 20 * 41 + 42);
    list->scroll_to_end();
    // The free row ends at the list's bottom: 862 - 482 scrolled away.
    EXPECT_EQ(list->get_scroll_position(), 862 - 482);
    EXPECT_EQ(slot(19).getViewSize().bottom + 42, 482);
    EXPECT_EQ(slot(0).getViewSize().top, -(862 - 482));

    // The wheel: 1.5 x 9 = 13.5, truncated.
    driver.wheel(list_rect.left + 50, list_rect.top + 50, 1.5f);
    EXPECT_EQ(list->get_scroll_position(), 862 - 482 - 13);
    // Past the start it holds at 0.
    driver.wheel(list_rect.left + 50, list_rect.top + 50, 1000.0f);
    EXPECT_EQ(list->get_scroll_position(), 0);

    list->clear();
    EXPECT_TRUE(list->get_slots().empty());
    EXPECT_EQ(list->get_scroll_position(), 0);
}

// Each row: the layers selected before, the clicked slot and the keys, the selection after
// and how many 0x1000F the click sent.
struct click_case {
    const char* name;
    std::vector<bool> before;
    std::size_t clicked;
    int32_t buttons;
    std::vector<bool> after;
    int32_t refreshes;
};

TEST_F(LayerList, ClicksSelectAsTheKeysSay) {
    const click_case cases[] = {
        {"plain click on the only selected", {false, true, false}, 1, kLButton, {false, true, false}, 0},
        {"plain click with two selected", {true, true, false}, 1, kLButton, {false, true, false}, 1},
        {"plain click on an unselected one", {true, false, false}, 2, kLButton, {false, false, true}, 1},
        {"Command on the only selected keeps it", {false, true, false}, 1, kLButton | kCommand, {false, true, false}, 0},
        {"Command adds an unselected one", {true, false, false}, 2, kLButton | kCommand, {true, false, true}, 1},
        {"Command takes one of two away", {true, true, false}, 0, kLButton | kCommand, {false, true, false}, 1},
    };
    for (const click_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.before.size(); ++i) make_layer("layer", c.before[i]);
        rebuild();
        click(at_slot(c.clicked), c.buttons);
        EXPECT_EQ(selection(), c.after);
        EXPECT_EQ(heard->count(layer_edit_view::event_update_controls), c.refreshes);
        list->clear();
        set().deselect_all_layers();
        for (bool any = true; any;) {
            any = set().size() > 0;
            if (any) {
                set()[0].set_selected(true);
                engine().delete_selected_layers();
            }
        }
    }
}

TEST_F(LayerList, ShiftSelectsARangeFromTheAnchor) {
    layers(5, 0);
    rebuild();
    // Right after a rebuild there is no anchor: only the clicked slot, and no event.
    click(at_slot(3), kLButton | kShift);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_TRUE(heard->ids.empty());
    EXPECT_EQ(list->get_anchor(), &slot(3));
    // A second Shift-click selects the range between them and tells the editor.
    click(at_slot(1), kLButton | kShift);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(heard->count(layer_edit_view::event_update_controls), 1);
}

TEST_F(LayerList, OptionMutesTheClickedLayer) {
    layers(2, 0);
    rebuild();
    click(at_slot(1), kLButton | kAlt);
    EXPECT_TRUE(set()[1].is_disabled());
    EXPECT_EQ(selection(), (std::vector<bool>{true, false}));
    click(at_slot(1), kLButton | kAlt);
    EXPECT_FALSE(set()[1].is_disabled());
}

TEST_F(LayerList, TwoClicksOnTheFreeRowWithin400MsMakeOneNewLayer) {
    struct gap_case {
        int32_t ms;
        int32_t made;
        bool across_the_wrap;  // the clock's 32 bits run over between the clicks
    };
    for (const gap_case c : {gap_case{399, 1, false}, gap_case{400, 0, false}, gap_case{200, 1, true}}) {
        SCOPED_TRACE(c.ms);
        layers(1, 0);
        rebuild();
        driver.advance_ms(1000);
        if (c.across_the_wrap) driver.advance_ms(INT32_MAX - 100 - platform::gui::current_ticks());
        click(at_free());
        driver.advance_ms(c.ms);
        click(at_free());
        ASSERT_EQ(set().size(), 1 + c.made);
        if (c.made) {
            EXPECT_EQ(set()[1].get_name(), "new layer");
            // Only the new layer is selected, and the list shows it.
            EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
            EXPECT_EQ(heard->count(layer_edit_view::event_rebuild_slots), 1);
            EXPECT_EQ(list->get_slots().size(), 2u);
        }
        list->clear();
        while (set().size() > 0) {
            set().deselect_all_layers();
            set()[0].set_selected(true);
            engine().delete_selected_layers();
        }
        driver.advance_ms(1000);
    }
}

TEST_F(LayerList, DraggingASlotMovesItsLayer) {
    layers(3, 2);
    rebuild();
    // The third slot over the first: the before-marker names the first.
    const CPoint from = at_slot(2);
    const CPoint over_first = at_slot(0, 80, 5);
    driver.mouse_down(from.x, from.y);
    driver.mouse_move(over_first.x, over_first.y, kLButton);
    EXPECT_EQ(list->get_before_marker(), &slot(0));
    EXPECT_EQ(list->get_after_marker(), nullptr);
    // The bar: yellow from x -1 to 166 at the first slot's top.
    driver.idle();
    driver.render();
    const CColor bar = driver.pixel(list_rect.left + 100, list_rect.top);
    EXPECT_EQ(bar.red, 255);
    EXPECT_EQ(bar.green, 255);
    EXPECT_EQ(bar.blue, 0);
    EXPECT_EQ(driver.pixel(list_rect.left + 165, list_rect.top).green, 255);
    EXPECT_NE(driver.pixel(list_rect.left + 167, list_rect.top + 0).blue, 0);
    driver.mouse_up(over_first.x, over_first.y);
    EXPECT_EQ(names(), (std::vector<std::string>{"layer 3", "layer 1", "layer 2"}));
    EXPECT_EQ(&slot(0).getViewSize(), &list->get_slots()[0]->getViewSize());
    EXPECT_EQ(slot(0).layer()->get_name(), "layer 3");
    // No event: the slots keep their layers.
    EXPECT_EQ(heard->count(layer_edit_view::event_rebuild_slots), 0);

    // Released over itself: nothing moves.
    const CPoint own = at_slot(1);
    driver.mouse_down(own.x, own.y);
    driver.mouse_move(own.x, own.y + 3, kLButton);
    driver.mouse_up(own.x, own.y + 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"layer 3", "layer 1", "layer 2"}));

    // Below the last slot: behind the last.
    const CPoint first = at_slot(0);
    const CPoint below = at_free();
    driver.mouse_down(first.x, first.y);
    driver.mouse_move(below.x, below.y, kLButton);
    EXPECT_EQ(list->get_after_marker(), &slot(2));
    driver.mouse_up(below.x, below.y);
    EXPECT_EQ(names(), (std::vector<std::string>{"layer 1", "layer 2", "layer 3"}));
}

TEST_F(LayerList, ARebuildWhileASlotHoldsTheMouseLeavesNoPointerToIt) {
    layers(3, 0);
    rebuild();
    // The mute button takes the press and keeps the gesture.
    const CPoint mute = at_slot(0, 10, 28);
    driver.mouse_down(mute.x, mute.y);
    ASSERT_NE(list->get_capture(), nullptr);
    driver.frame()->setFocusView(list);
    // The editor's rebuild event in the middle of the gesture.
    editor->message(layer_edit_view::event_rebuild_slots, nullptr);
    EXPECT_EQ(list->get_capture(), nullptr);
    EXPECT_EQ(list->get_anchor(), nullptr);
    EXPECT_EQ(driver.frame()->getFocusView(), nullptr);
    // The rest of the gesture reaches no slot that is gone (AddressSanitizer watches).
    driver.mouse_move(mute.x + 2, mute.y, kLButton);
    driver.mouse_up(mute.x + 2, mute.y);
    driver.idle();
    EXPECT_EQ(list->get_slots().size(), 3u);
    // And a reorder drag ends with a clear.
    const CPoint from = at_slot(2);
    driver.mouse_down(from.x, from.y);
    driver.mouse_move(from.x, from.y - 41, kLButton);
    editor->message(0x1001F, nullptr);
    EXPECT_FALSE(list->is_reordering());
    driver.mouse_up(from.x, from.y - 41);
    EXPECT_TRUE(list->get_slots().empty());
}

TEST_F(LayerList, DraggingPastTheEndsScrollsOnTheClock) {
    layers(20, 0);
    rebuild();
    const CPoint from = at_slot(2);
    driver.mouse_down(from.x, from.y);
    driver.mouse_move(from.x, list_rect.bottom + 10, kLButton);
    EXPECT_EQ(list->get_scroll_direction(), 2);
    driver.advance_ms(51);
    driver.idle();
    // Ten whole steps of 5 ms, a pixel each.
    EXPECT_EQ(list->get_scroll_position(), 10);
    driver.mouse_up(from.x, list_rect.bottom + 10);
    EXPECT_EQ(list->get_scroll_direction(), 0);
}

} // namespace
} // namespace layer_strip_test
