// Review pictures of the routing and setting menus as a musician sees them: a send menu open on
// "new bus" and its surround layouts, the output routing menu open on its stereo outputs, the
// play direction menu open on the split note's "C", the layer's data mode and RAM cleaner menus,
// and the preferences page's six engine settings menus. Written to build/review/editor/menus/.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/menus/bus_send_options.h"
#include "editor/menus/engine_settings_menus.h"
#include "editor/menus/layer_data_mode_option_menu.h"
#include "editor/menus/output_options.h"
#include "editor/menus/play_direction_mode.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "gui/drawn_menu.h"
#include "plugin/global_settings.h"
#include "menu_review.h"
#include "routing_menu_fixture.h"
#include "sys/scheduling.h"

namespace {

using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::drawn_menu;
using platform::gui::modal_event;

std::string routing_review_path(const std::string& name) { return menu_review::path("menus", name); }

// Opens the menu (dismissed), hovers over the rows given, one per level, and saves what is open.
void routing_draw_open(routing_test::routing_fixture& f, platform::option_menu::menu& m, const std::vector<int>& rows,
                       const CRect& screen, const std::string& file) {
    f.opened(m);
    EXPECT_EQ(menu_review::save_open(f.frame.responder.menus_asked().back(), rows, screen, routing_review_path(file)),
              rows.size() + 1)
        << file;
}

TEST(ReviewRoutingMenus, TheSendMenuOnNewBusTheOutputsAndThePlayDirectionMenu) {
    routing_test::routing_fixture f(routing_test::outputs(8, 8, true));
    dsp::mixer::mixer& mixer = f.mixer();
    dsp::mixer::channel* strip = mixer.find_channel(mixer.add_custom_channel(dsp::sampler::audio_channel_info(1)));
    const int32_t drums = mixer.add_bus(dsp::sampler::audio_channel_info(1));
    mixer.find_channel(drums)->set_name("Drum Group Left");
    mixer.find_channel(mixer.add_bus(dsp::sampler::audio_channel_info(21)))->set_name("Strings");
    VST::quendel::bus_send_options send(mixer, &f.listener, nullptr, strip, 0);
    // off, line, pre, post, line, the two buses, line, "new bus"; in it "surround".
    routing_draw_open(f, send, {8, 2}, CRect(0, 0, 760, 820), "send_menu_new_bus_surround.png");

    VST::quendel::output_options outputs(f.engine, nullptr, strip);
    routing_draw_open(f, outputs, {3}, CRect(0, 0, 520, 420), "output_routing_menu.png");

    f.layer->set_split_note(60);
    VST::quendel::play_direction_mode play(nullptr, f.engine);
    // The split note's submenu, and in it "C" with its octaves.
    routing_draw_open(f, play, {8, 4}, CRect(0, 0, 700, 420), "play_direction_split_note.png");

    // The left column's data mode and RAM cleaner controls, on a layer read from RAM with the
    // cleaner on.
    f.layer->set_data_source(dsp::sampler::layer_audio::read_from_ram);
    f.layer->set_flags(dsp::sampler::layer_audio::flag_auto_ram_cleaner);
    VST::quendel::layer_data_mode_option_menu data_source(nullptr, true, 1, f.engine, f.listener);
    routing_draw_open(f, data_source, {}, CRect(0, 0, 260, 120), "layer_data_mode_menu.png");
    VST::quendel::layer_data_mode_option_menu ram_cleaner(nullptr, true, 2, f.engine, f.listener);
    routing_draw_open(f, ram_cleaner, {}, CRect(0, 0, 260, 80), "layer_ram_cleaner_menu.png");
}

TEST(ReviewRoutingMenus, ThePreferencesEngineSettingsMenus) {
    platform::set_processor_count_override(8);
    routing_test::routing_fixture f;
    quendel::settings::global_settings settings;
    std::unique_ptr<VST::quendel::engine_setting_option_menu> menus[] = {
        std::make_unique<VST::quendel::preload_option_menu>(nullptr, settings),
        std::make_unique<VST::quendel::unload_option_menu>(nullptr, settings),
        std::make_unique<VST::quendel::blocksize_option_menu>(nullptr, settings),
        std::make_unique<VST::quendel::standard_output_type_option_menu>(nullptr, settings),
        std::make_unique<VST::quendel::multi_core_suport_option_menu>(nullptr, settings),
        std::make_unique<VST::quendel::minimum_ram_use_option_menu>(nullptr, settings),
    };
    const char* files[] = {"settings_preload_menu.png",   "settings_cache_time_menu.png", "settings_block_size_menu.png",
                           "settings_output_menu.png",    "settings_processors_menu.png", "settings_minimum_ram_menu.png"};
    for (std::size_t k = 0; k < std::size(menus); ++k) routing_draw_open(f, *menus[k], {}, CRect(0, 0, 300, 300), files[k]);
    platform::set_processor_count_override(0);
}

} // namespace
