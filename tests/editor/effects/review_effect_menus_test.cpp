// Review pictures of the effect menus as a musician sees them, drawn by the editor's own pop-up:
// the insert-effect chooser open on "filter" and on a folder of "VST Effects", and the layer's
// channel-layout menu open on "surround" with the layer's layout checked. Written to
// build/review/editor/effects/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test_temp_folder.h"
#include "editor/effects/channel_output_options.h"
#include "editor/effects/insert_effect_chooser.h"
#include "editor/menus/menu_review.h"
#include "editor/menus/routing_menu_fixture.h"
#include "engine/project/project.h"
#include "engine/selected_layer.h"
#include "gui/drawn_menu.h"
#include "vsthost/vst_library_pool.h"

namespace {

using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::drawn_menu;
using platform::gui::modal_event;

// Hovers over the rows given, one per level, and saves what is open.
void effect_menu_draw_open(const platform::ui::pop_up_menu& asked, const std::vector<int>& rows,
                           const CRect& screen, const std::string& file) {
    EXPECT_EQ(menu_review::save_open(asked, rows, screen, menu_review::path("effects", file)), rows.size() + 1) << file;
}

TEST(ReviewEffectMenus, TheChooserOnFilterAndOnAPluginFolderAndTheLayerLayoutsOnSurround) {
    routing_test::routing_fixture f;
    testing_support::temp_folder tmp;
    vst::vst_library_pool plugins(nullptr);
    std::string cache;
    const char* rows[][3] = {{"Tape Echo", "Delays/Tape Echo.so", "31"},
                             {"Spring Verb", "Delays/Spring Verb.so", "32"},
                             {"Bus Glue", "Dynamics/Bus Glue.so", "33"},
                             {"Utility Meter", "Utility Meter.so", "34"}};
    for (const auto& r : rows)
        cache += std::string("[") + r[0] + "]\r\npath = " + r[1] +
                 "\r\nfilepath = " + tmp.file(std::string("plugins/") + r[2] + ".so", "") +
                 "\r\nunique id = " + r[2] + "\r\ncategory = 1\r\nenabled = yes\r\n";
    plugins.read_cache(cache);
    VST::quendel::dsp_fx_insert_modules_layer chooser(nullptr, f.engine, &plugins, nullptr, &f.listener);
    f.frame.responder.dismiss();
    chooser.popup(f.frame.frame, {});
    const CRect screen(0, 0, 560, 420);
    effect_menu_draw_open(f.frame.responder.menus_asked().back(), {1}, screen, "insert_chooser_filter.png");
    effect_menu_draw_open(f.frame.responder.menus_asked().back(), {11, 0}, screen,
                          "insert_chooser_vst_effects.png");

    in_engine_section(f.engine, [&] {
        return f.engine.get_project().set_selected_layer_channel_info(dsp::sampler::audio_channel_info(21));
    });
    VST::quendel::layer_output_channels_options layouts(&f.engine, &f.listener, nullptr);
    f.frame.responder.dismiss();
    layouts.popup(f.frame.frame, {});
    effect_menu_draw_open(f.frame.responder.menus_asked().back(), {3}, CRect(0, 0, 620, 1140),
                          "layer_layouts_surround.png");
}

} // namespace
