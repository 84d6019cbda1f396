// The host serialises the state on its own thread while the user switches between two layers
// with custom panels: each save meets the panel engine that is shown, never one being replaced,
// and every layer keeps its own ui_state. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "../core/editor_fixture.h"
#include "editor/graphics/graphic_library_holder.h"
#include "editor/panels/lua_obl_display.h"
#include "editor/panels/panel_source.h"
#include "panel_fixture.h"
#include "plugin/graphics_library_maker.h"

namespace panel_state_save_test {

using platform::gui::CRect;

struct save_graphics {
    save_graphics() { oberlune::install_graphics_library_maker(&quendel::filez::make_graphic_library); }
    ~save_graphics() { oberlune::install_graphics_library_maker(nullptr); }
};

TEST(PanelStateSave, GetChunkOnTheHostsThreadWhileTheGuiSwitchesPanels) {
    save_graphics maker;
    editor_test::editor_fixture f;
    f.tmp.file("content/config/demo/product.xml",
               "<root><product_config><name>Demo</name><oberlune><quick_edit size=\"573,592\" version=\"1\">"
               "<panel><background file_ref=\"back.png\"/>"
               "<on_off_button name=\"toggle\"><position x=\"10\" y=\"10\" width=\"40\" height=\"20\"/>"
               "<value_changed>ui_state.clicks = (ui_state.clicks or 0) + 1</value_changed></on_off_button>"
               "</panel></quick_edit></oberlune></product_config></root>");
    f.tmp.file("content/config/demo/back.png", panel_test::plain_png(573, 592, "#2a3440"));
    oberlune::global_data& global = f.plugin->get_global_data();
    global.get_products().read_config_folders(global.get_file_access(), &global.get_libraries());
    dsp::sampler::layer_audio* a = f.add_layer();
    a->get_info().set(quendel::product_config_text, "Demo");
    dsp::sampler::layer_audio* b = f.add_layer(false);
    b->get_info().set(quendel::product_config_text, "Demo");
    ASSERT_TRUE(f.open());
    const auto select = [&](dsp::sampler::layer_audio* layer) {
        f.current().get_selected_multi().deselect_all_layers();
        layer->set_selected(true);
        f.editor->rebuild_custom_panel();
    };
    const auto click = [&] {
        const CRect area = f.editor->custom_panel_container->getFrameRect();
        f.driver.click(area.left + 20, area.top + 20);
    };
    click();
    select(b);
    click();
    click();

    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::thread host([&] {
        while (!stop.load()) {
            void* data = nullptr;
            if (f.dispatch(effGetChunk, 0, 0, &data) > 0) saves.fetch_add(1);
        }
    });
    for (int i = 0; i < 40 || saves.load() < 5; ++i) select(i % 2 == 0 ? a : b);
    stop = true;
    host.join();
    select(a);
    EXPECT_EQ(a->get_ui_state(), "ui_state = {[\"clicks\"] = 1, }");
    EXPECT_EQ(b->get_ui_state(), "ui_state = {[\"clicks\"] = 2, }");
}

} // namespace panel_state_save_test
