// The playback mode menu as the construction leaves it: its items in order with their short
// labels, flags and play modes, the hidden ones left out of the pop-up, nothing bound yet.
#include "editor/mapping/playback_mode_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/int_menu_rows.h"

namespace {

using editor_test::int_item_row;
using platform::option_menu::hidden;
using platform::option_menu::separator;
using VST::quendel::playback_mode;

TEST(PlaybackMode, HoldsItsItemsAndTheSeparatorInOrder) {
    int owner_data = 0;
    int zones = 0;
    playback_mode menu(&owner_data, &zones);
    const std::vector<int_item_row> expected = {
        {"multiple", "multiple", hidden, -1},
        {"", "", hidden, 0},
        {"sample", "sample", 0, 1},
        {"loop forward", "loop", 0, 2},
        {"loop forward/backward", "loop FB", 0, 6},
        {"one shot", "one shot", 0, 3},
        {"note off", "note off", 0, 4},
        {"last note off", "l. note off", 0, 7},
        {"-------", "-------", separator, 0},
        {"fg mode", "fg mode", 0, 5},
    };
    EXPECT_EQ(editor_test::int_item_rows(menu), expected);
    // A search by value finds the hidden empty item for "no zone", not the separator.
    EXPECT_EQ(platform::option_menu::find_item_by_int(menu, 0), menu.items().next_of(menu.items().first()));

    EXPECT_EQ(menu.get_owner(), &owner_data);
    EXPECT_EQ(menu.owner, &zones);
    EXPECT_EQ(menu.layer, nullptr);
    EXPECT_EQ(menu.last_choice, 0);
    EXPECT_EQ(menu.get_reference_count(), 0);
}

TEST(PlaybackMode, ThePopUpLeavesTheHiddenItemsOut) {
    editor_test::popup_frame f;
    playback_mode menu(nullptr, nullptr);
    f.responder.dismiss();
    EXPECT_FALSE(menu.popup(f.frame, {}));
    EXPECT_EQ(f.responder.last_menu(),
              "[ ] sample\n[ ] loop forward\n[ ] loop forward/backward\n[ ] one shot\n[ ] note off\n"
              "[ ] last note off\n-----\n[ ] fg mode\n");
}

} // namespace
