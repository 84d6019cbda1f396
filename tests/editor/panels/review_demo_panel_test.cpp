// The review picture of a panel of our own with every element kind, in the whole editor on
// page 0: build/review/editor/panels/demo_panel.png.
#include <gtest/gtest.h>

#include <filesystem>

#include "../core/editor_fixture.h"
#include "demo_panel.h"
#include "editor/graphics/graphic_library_holder.h"
#include "editor/panels/lua_obl_display.h"
#include "editor/panels/panel_source.h"
#include "modulation/arranger_dsp_module.h"
#include "plugin/graphics_library_maker.h"

namespace review_demo_panel_test {

struct graphics_maker {
    graphics_maker() { oberlune::install_graphics_library_maker(&quendel::filez::make_graphic_library); }
    ~graphics_maker() { oberlune::install_graphics_library_maker(nullptr); }
};

TEST(ReviewDemoPanel, EveryElementKindOnPageZero) {
    graphics_maker maker;
    editor_test::editor_fixture f;
    f.with_standard_areas();
    panel_demo::write_demo_library(f.tmp / "content/config/demo");
    oberlune::global_data& global = f.plugin->get_global_data();
    global.get_products().read_config_folders(global.get_file_access(), &global.get_libraries());

    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_name("Demo Strings");
    layer->get_info().set(quendel::product_config_text, "Demo");
    layer->set_custom_control_name(0, "Cutoff");
    layer->set_custom_control_name(1, "Bite");
    layer->add_dsp_module(std::make_unique<dsp::sampler::arranger_dsp_module>(
        "ARRANGER 1", 0, 0, nullptr, 0, dsp::sampler::arranger_settings::for_layer(0.0f, 0.0f, 0.0f, 0.0f, 100.0f),
        dsp::sampler::arranger_dsp_module::mode_medium, 0, 0));
    ASSERT_TRUE(f.open());
    for (int i = 0; i < 3; ++i) f.driver.idle();
    f.driver.render();

    platform::gui::CViewContainer* panel = f.editor->custom_panel_container;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(f.editor->main_view->is_custom_panel_shown());
    // Every element, the folder kick button and the section menu among them.
    EXPECT_EQ(panel->getNbViews(), 26);
    EXPECT_TRUE(f.ui.alerts_asked().empty());
    std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/panels");
    EXPECT_TRUE(f.driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/panels/demo_panel.png"));
}

} // namespace review_demo_panel_test
