// Review pictures of the mixer page's strip row in the build's skin: a layer, a custom, a bus
// and an output strip with names, a group label, sends and levels; one strip with its effect
// panel open; a reorder drag held over another strip with the drop mark. Only generated
// pictures are drawn.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/mixer/channel_edit.h"
#include "strip_row_fixture.h"

namespace strip_review_tests {

using namespace strip_test;

TEST(ReviewMixerStrips, TheRowWithEveryKindOfStrip) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/mixer";
    std::filesystem::create_directories(folder);
    strip_row_fixture f(routing_test::outputs(1, 2, false), true, CRect(0, 0, 572, 418));
    const int32_t layer = f.first_of(channel::kind_layer);
    const int32_t custom = f.add_custom();
    const int32_t bus = f.add_bus();
    f.find(layer)->set_name("Piano");
    f.find(custom)->set_name("Pads");
    f.find(bus)->set_name("Reverb bus");
    f.find(layer)->set_volume_db(-6.0f);
    f.find(custom)->set_pan(-40.0f);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(f.mixer().get_lock());
        f.find_held(layer)->get_send(0).target_id = bus;
        f.find_held(layer)->get_send(0).level.set(-12.0f);
        f.find_held(custom)->get_send(0).target_id = bus;
        f.find_held(custom)->get_send(0).flags |= dsp::sampler::smoothed_volume::off;
    }
    f.find(custom)->set_flag_bits(channel::flag_mute, true);
    auto& groups = f.mixer().get_groups().get_groups();
    dsp::mixer::channel_group keys;
    keys.name = "keys";
    keys.id = 2;
    keys.flags = 1;
    keys.add_member(layer, -6.0f);
    keys.add_member(custom, 0.0f);
    groups.push_back(keys);
    f.find(layer)->set_flag_bits(channel::flag_selected, true);
    f.show();
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(folder + "/strip_row.png"));

    f.find(layer)->get_chain().add_module(effect_test::x_filter());
    f.turn(0, channel_edit::tag_panel, 1.0f);
    f.driver.idle();
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(folder + "/strip_row_effect_panel.png"));

    f.turn(0, channel_edit::tag_panel, 0.0f);
    const CPoint from = f.free_point(3);
    const CPoint over = f.free_point(1);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(from.x - 10, from.y, platform::gui::kLButton);
    f.driver.mouse_move(over.x - 10, over.y, platform::gui::kLButton);
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(folder + "/strip_row_reorder_drag.png"));
    f.driver.mouse_up(over.x - 10, over.y);
}

} // namespace strip_review_tests
