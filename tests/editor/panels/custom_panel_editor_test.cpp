// The custom panel in the open editor: built from the layer's product configuration, its hover
// driven by the idle pass, its ui_state kept with each layer across switches, saving and
// loading, and nothing left behind by rebuilds.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

extern "C" {
#include <lua.h>
}

#include "../core/editor_fixture.h"
#include "editor/graphics/graphic_library_holder.h"
#include "editor/panels/lua_obl_display.h"
#include "editor/panels/panel_source.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "gui_support/menu_responder.h"
#include "panel_fixture.h"
#include "plugin/layer_patch.h"
#include "plugin/graphics_library_maker.h"

namespace custom_panel_editor_test {

using platform::gui::CRect;

// The editor's process-wide state gets the graphics library the shared object's entry installs.
struct graphics_maker {
    graphics_maker() { oberlune::install_graphics_library_maker(&quendel::filez::make_graphic_library); }
    ~graphics_maker() { oberlune::install_graphics_library_maker(nullptr); }
};

const std::string demo_panel =
    "<panel><background file_ref=\"back.png\"/><import_lua file_ref=\"panel.lua\"/>"
    "<on_off_button name=\"toggle\"><position x=\"10\" y=\"10\" width=\"40\" height=\"20\"/>"
    "<value_changed>ui_state.clicks = (ui_state.clicks or 0) + 1</value_changed>"
    "<get_focus>hovered = 'toggle'</get_focus><loose_focus>hovered = 'none'</loose_focus></on_off_button>"
    "<knob id=\"custom control 1\"><position>60,10,100,50</position></knob>"
    "<image><position>100,100,200,200</position><background_gfx file_ref=\"back.png\"/></image></panel>";

struct panel_editor {
    graphics_maker maker;
    editor_test::editor_fixture f;

    explicit panel_editor(const std::string& description = demo_panel, const std::string& script =
                                                                            "function update_ui() seen = ui_state.clicks or 0 end") {
        f.tmp.file("content/config/demo/product.xml",
                   "<root><product_config><name>Demo</name><oberlune><quick_edit size=\"573,592\" version=\"1\">" +
                       description + "</quick_edit></oberlune></product_config></root>");
        f.tmp.file("content/config/demo/back.png", panel_test::plain_png(573, 592, "#2a3440"));
        f.tmp.file("content/config/demo/panel.lua", script);
        oberlune::global_data& global = f.plugin->get_global_data();
        global.get_products().read_config_folders(global.get_file_access(), &global.get_libraries());
    }
    dsp::sampler::layer_audio* demo_layer(bool selected = true) {
        dsp::sampler::layer_audio* layer = f.add_layer(selected);
        layer->get_info().set(quendel::product_config_text, "Demo");
        return layer;
    }
    void select(dsp::sampler::layer_audio* layer) {
        f.current().get_selected_multi().deselect_all_layers();
        layer->set_selected(true);
        f.editor->rebuild_custom_panel();
    }
    platform::gui::CViewContainer* panel() const { return f.editor->custom_panel_container; }
    std::string global(const char* name) const {
        quendel::lua_obl_display& d = *f.editor->custom_panel_engine;
        corvath::lua::entry hold(d);
        lua_State* L = d.get_state();
        lua_getglobal(L, name);
        std::string out = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return out;
    }
    // A global of the shown panel's engine, set from outside its scripts.
    void mark(const char* text) {
        quendel::lua_obl_display& d = *f.editor->custom_panel_engine;
        corvath::lua::entry hold(d);
        lua_State* L = d.get_state();
        lua_pushstring(L, text);
        lua_setglobal(L, "mark");
        lua_settop(L, 0);
    }
    // The toggle at (10, 10) of the panel, in the frame's coordinates.
    void click_toggle() {
        const CRect area = panel()->getFrameRect();
        f.driver.click(area.left + 20, area.top + 20);
    }
};

TEST(CustomPanelEditor, TheSelectedLayersPanelIsBuiltWhenTheEditorOpens) {
    panel_editor p;
    dsp::sampler::layer_audio* layer = p.demo_layer();
    ASSERT_TRUE(p.f.open());
    ASSERT_NE(p.panel(), nullptr);
    EXPECT_EQ(p.panel()->getNbViews(), 3);
    EXPECT_TRUE(p.f.editor->main_view->is_custom_panel_shown());
    EXPECT_TRUE(p.panel()->isVisible());
    EXPECT_EQ(p.f.editor->custom_panel_engine->get_layer_id(), layer->get_id());
    EXPECT_EQ(p.f.editor->custom_panel_events.size(), 1u);
    EXPECT_EQ(p.global("seen"), "0");
    EXPECT_TRUE(p.f.ui.alerts_asked().empty());
}

TEST(CustomPanelEditor, TheIdlePassDrivesTheHover) {
    panel_editor p;
    p.demo_layer();
    ASSERT_TRUE(p.f.open());
    const CRect area = p.panel()->getFrameRect();
    p.f.driver.mouse_move(area.left + 20, area.top + 20);
    p.f.driver.idle();
    p.f.editor->idle();
    EXPECT_EQ(p.global("hovered"), "toggle");
    p.f.driver.mouse_move(area.left + 300, area.top + 300);
    p.f.editor->idle();
    EXPECT_EQ(p.global("hovered"), "none");
    // While a control tracks the mouse, the hover waits.
    VST::Controls::control_tracking = 1;
    p.f.driver.mouse_move(area.left + 20, area.top + 20);
    p.f.editor->idle();
    EXPECT_EQ(p.global("hovered"), "none");
    VST::Controls::control_tracking = 0;
    p.f.editor->idle();
    EXPECT_EQ(p.global("hovered"), "toggle");
}

TEST(CustomPanelEditor, EachLayerKeepsItsStateAcrossSwitches) {
    panel_editor p;
    dsp::sampler::layer_audio* a = p.demo_layer();
    dsp::sampler::layer_audio* b = p.demo_layer(false);
    ASSERT_TRUE(p.f.open());
    p.click_toggle();
    EXPECT_EQ(p.global("seen"), "0");
    p.select(b);
    EXPECT_EQ(a->get_ui_state(), "ui_state = {[\"clicks\"] = 1, }");
    p.click_toggle();
    p.click_toggle();
    p.select(a);
    EXPECT_EQ(b->get_ui_state(), "ui_state = {[\"clicks\"] = 2, }");
    EXPECT_EQ(p.global("seen"), "1");
    p.select(b);
    EXPECT_EQ(p.global("seen"), "2");
    // A layer without a panel gets an engine of its own and no handlers; the page shows its own.
    dsp::sampler::layer_audio* plain = p.f.add_layer(false);
    p.select(plain);
    EXPECT_EQ(b->get_ui_state(), "ui_state = {[\"clicks\"] = 2, }");
    EXPECT_FALSE(p.f.editor->main_view->is_custom_panel_shown());
    EXPECT_EQ(p.panel()->getNbViews(), 0);
    EXPECT_EQ(p.f.editor->custom_panel_events.size(), 0u);
    EXPECT_EQ(p.f.editor->custom_panel_engine->get_layer_id(), plain->get_id());
}

TEST(CustomPanelEditor, TheStateTravelsWithTheProjectAndClosingStoresIt) {
    panel_editor p;
    p.demo_layer();
    ASSERT_TRUE(p.f.open());
    p.click_toggle();
    p.click_toggle();
    p.click_toggle();
    p.f.dispatch(effEditClose);
    void* data = nullptr;
    const intptr_t size = p.f.dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::string saved(static_cast<const char*>(data), std::size_t(size));
    // A fresh project, then the saved one again.
    ASSERT_EQ(p.f.dispatch(effSetChunk, 0, intptr_t(saved.size()), const_cast<char*>(saved.data())), 1);
    dsp::sampler::layer_audio* back = nullptr;
    p.f.current().get_selected_multi().for_each_layer([&](dsp::sampler::layer_audio& l) { back = &l; });
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_ui_state(), "ui_state = {[\"clicks\"] = 3, }");
    p.select(back);
    ASSERT_TRUE(p.f.open());
    EXPECT_EQ(p.global("seen"), "3");
}

TEST(CustomPanelEditor, SwitchingAHundredTimesLeavesNothingBehind) {
    panel_editor p;
    dsp::sampler::layer_audio* a = p.demo_layer();
    dsp::sampler::layer_audio* b = p.demo_layer(false);
    ASSERT_TRUE(p.f.open());
    p.select(b);
    p.select(a);
    const auto measure = [&] {
        struct figures {
            int32_t views;
            int64_t engines;
            std::size_t lua_bytes;
            int32_t background_references;
            std::size_t events;
        };
        // A kept engine holds garbage until its collector runs: what is live after a full
        // collection is what the switches left.
        quendel::lua_obl_display& engine = *p.f.editor->custom_panel_engine;
        {
            corvath::lua::entry hold(engine);
            corvath::lua::collect(engine.get_state());
        }
        return figures{p.panel()->getNbViews(), quendel::lua_obl_display::live_count(),
                       engine.get_memory().get_live_bytes(),
                       p.panel()->getBackground()->getNbReference(), p.f.editor->custom_panel_events.size()};
    };
    const auto first = measure();
    for (int i = 0; i < 50; ++i) {
        p.select(b);
        p.select(a);
    }
    const auto last = measure();
    EXPECT_EQ(last.views, first.views);
    EXPECT_EQ(last.engines, first.engines);
    // The panel shown and the other layer's, kept built aside.
    EXPECT_EQ(last.engines, 2);
    EXPECT_EQ(last.lua_bytes, first.lua_bytes);
    EXPECT_EQ(last.background_references, first.background_references);
    EXPECT_EQ(last.events, first.events);
}

TEST(CustomPanelEditor, ABuiltPanelIsKeptAcrossSwitchesUntilItsDescriptionOrScriptChanges) {
    // Each build runs the script once; a mark the test leaves in an engine stays only as long as
    // that engine is kept.
    panel_editor p(demo_panel, "builds = (builds or 0) + 1 function update_ui() seen = ui_state.clicks or 0 end");
    dsp::sampler::layer_audio* a = p.demo_layer();
    dsp::sampler::layer_audio* b = p.demo_layer(false);
    ASSERT_TRUE(p.f.open());
    p.mark("a");
    p.click_toggle();
    p.select(b);
    EXPECT_EQ(p.global("mark"), "nil");
    p.mark("b");
    // Back to a: its panel as it was, its update_ui run again with the state it left.
    p.select(a);
    EXPECT_EQ(p.global("mark"), "a");
    EXPECT_EQ(p.global("builds"), "1");
    EXPECT_EQ(p.global("seen"), "1");
    EXPECT_EQ(p.panel()->getNbViews(), 3);
    EXPECT_EQ(p.f.editor->custom_panel_events.size(), 1u);
    // A full update with a still selected leaves the panel alone.
    p.f.editor->full_gui_update();
    EXPECT_EQ(p.global("mark"), "a");
    // A changed script builds both panels anew.
    p.f.tmp.file("content/config/demo/panel.lua", "builds = (builds or 0) + 10 function update_ui() end");
    p.select(b);
    EXPECT_EQ(p.global("mark"), "nil");
    EXPECT_EQ(p.global("builds"), "10");
    p.select(a);
    EXPECT_EQ(p.global("mark"), "nil");
    EXPECT_EQ(p.global("builds"), "10");
    // So does another description (the layer now of a second product).
    p.mark("a again");
    p.f.tmp.file("content/config/demo/other.xml",
                 "<root><product_config><name>Other</name><oberlune><quick_edit size=\"573,592\" version=\"1\">" + demo_panel +
                     "<knob id=\"custom control 2\"><position>200,10,240,50</position></knob></quick_edit></oberlune>"
                     "</product_config></root>");
    oberlune::global_data& global = p.f.plugin->get_global_data();
    global.get_products().read_config_folders(global.get_file_access(), &global.get_libraries());
    a->get_info().set(quendel::product_config_text, "Other");
    p.f.editor->full_gui_update();
    EXPECT_EQ(p.global("mark"), "nil");
    EXPECT_EQ(p.panel()->getNbViews(), 4);
    EXPECT_TRUE(p.f.ui.alerts_asked().empty());
}

TEST(CustomPanelEditor, TheIdlePassBuildsAPanelWithoutHoldingTheEditorsRegion) {
    // An import that runs until the load's budget stops it: the load takes a while.
    panel_test::short_budgets budgets(20000000, 5.0);
    panel_editor p("<panel><import_lua file_ref=\"panel.lua\"/></panel>", "while true do end");
    dsp::sampler::layer_audio* plain = p.f.add_layer();
    ASSERT_TRUE(p.f.open());
    dsp::sampler::layer_audio* demo = p.demo_layer(false);
    p.f.current().get_selected_multi().deselect_all_layers();
    demo->set_selected(true);
    (void)plain;
    // The plug-in object's thread asks for the editor's region while the panel loads, as it
    // does to replace the project: it must not wait for the panel's files and scripts.
    const int64_t engines = quendel::lua_obl_display::live_count();
    std::atomic<bool> done{false};
    std::atomic<int> entered{-1};
    std::thread host([&] {
        while (!done.load()) {
            if (quendel::lua_obl_display::live_count() > engines) {
                const bool got = p.f.editor->get_editor_region().try_enter();
                if (got) p.f.editor->get_editor_region().leave();
                entered = got ? 1 : 0;
                return;
            }
            std::this_thread::yield();
        }
    });
    p.f.editor->link_full_update();
    p.f.editor->idle();
    done = true;
    host.join();
    EXPECT_EQ(entered.load(), 1);
    EXPECT_TRUE(p.f.editor->main_view->is_custom_panel_shown());
    EXPECT_TRUE(p.f.editor->custom_panel_engine->scripts_stopped());
}

TEST(CustomPanelEditor, APanelBuiltWithoutLayerRunsNothingAndAMissingPictureIsOneAlert) {
    std::string description = "<panel>";
    for (int i = 0; i < 20; ++i) description += "<image><position>0,0,10,10</position><background_gfx file_ref=\"gone.png\"/></image>";
    description += "</panel>";
    panel_editor p(description, "function init_ui() ran = true end");
    p.demo_layer();
    ASSERT_TRUE(p.f.open());
    const auto asked = p.f.ui.alerts_asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Alert!");
    EXPECT_EQ(asked[0].message, "Cannot find file: \"config/demo/gone.png\"");
    // No layer: no script state at all, so nothing of the script runs.
    p.f.current().get_selected_multi().deselect_all_layers();
    p.f.editor->rebuild_custom_panel();
    EXPECT_EQ(p.f.editor->custom_panel_engine, nullptr);
}

// The folder buttons and the two preset menus of a panel: the small presets' buttons step
// through the presets of their folder into the module the address names, the replace-section
// buttons through the section files of theirs into the named section, and each menu loads what
// is chosen from its folder.
TEST(CustomPanelEditor, TheFolderButtonsAndPresetMenusLoadFromTheirFolders) {
    const std::string folders = " data_source=\"presets\" adress=\"layer/filter\"";
    const std::string sections = " data_source=\"sections\" section=\"Strings\"";
    const auto at = [](int x) { return "<position>" + std::to_string(x) + ",300," + std::to_string(x + 60) + ",320</position>"; };
    panel_editor p("<panel>"
                   "<kick_button id=\"small presets menu next\"" + folders + ">" + at(10) + "</kick_button>"
                   "<kick_button id=\"Small Presets Menu Previous\"" + folders + ">" + at(80) + "</kick_button>"
                   "<option_menu id=\"small presets menu\"" + folders + ">" + at(150) + "</option_menu>"
                   "<kick_button id=\"replace section menu next\"" + sections + ">" + at(220) + "</kick_button>"
                   "<kick_button id=\"replace section menu previous\"" + sections + ">" + at(290) + "</kick_button>"
                   "<option_menu id=\"replace section menu\"" + sections + ">" + at(360) + "</option_menu>"
                   "</panel>");
    // Two filter presets of different frequencies, and two section files of different polyphony.
    const auto filter_preset = [](float frequency) {
        dsp::sampler::layer_audio source("source", 0);
        source.get_filter().set_parameter(0, frequency);
        std::string b(source.get_filter().get_chunk_size(), '\0');
        source.get_filter().save_chunk(b.data(), uint32_t(b.size()));
        return b;
    };
    const auto section_file = [](int32_t polyphony) {
        dsp::sampler::layer_audio source("source", 0);
        dsp::sampler::keygroup_settings s;
        s.name = "Stored";
        s.polyphony = polyphony;
        const int32_t id = source.add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        std::string out;
        patch_files::create_section_file_chunk(out, source, id);
        return out;
    };
    p.f.tmp.file("content/config/demo/presets/A.qwp", filter_preset(0.25f));
    p.f.tmp.file("content/config/demo/presets/B.qwp", filter_preset(0.75f));
    p.f.tmp.file("content/config/demo/sections/Bright.qwis", section_file(7));
    p.f.tmp.file("content/config/demo/sections/Dark.qwis", section_file(9));
    dsp::sampler::layer_audio* layer = p.demo_layer();
    dsp::sampler::keygroup_settings strings;
    strings.name = "Strings";
    layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(strings));
    ASSERT_TRUE(p.f.open());
    ASSERT_NE(p.panel(), nullptr);
    EXPECT_EQ(p.panel()->getNbViews(), 6);
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    const CRect area = p.panel()->getFrameRect();
    const auto press = [&](int x, const char* item = nullptr) {
        if (item) responder.choose(item);
        p.f.driver.advance_ms(1000);
        p.f.driver.click(area.left + x + 30, area.top + 310);
        p.f.driver.idle();
    };
    const auto frequency = [&] { return layer->get_filter().get_parameter(0); };
    // The replaced section keeps its name.
    const auto polyphony = [&] {
        for (const dsp::sampler::keygroup& s : layer->get_sections())
            if (s.get_name() == "Strings") return s.polyphony.get();
        return -1;
    };
    press(10);
    EXPECT_FLOAT_EQ(frequency(), 0.25f) << "the first preset of the folder";
    press(10);
    EXPECT_FLOAT_EQ(frequency(), 0.75f) << "the next one";
    press(80);
    EXPECT_FLOAT_EQ(frequency(), 0.25f) << "back to the one before";
    press(150, "B");
    EXPECT_FLOAT_EQ(frequency(), 0.75f) << "the menu's choice";
    press(220);
    EXPECT_EQ(polyphony(), 7) << "the first section file";
    press(220);
    EXPECT_EQ(polyphony(), 9) << "the next one";
    press(290);
    EXPECT_EQ(polyphony(), 7) << "back to the one before";
    press(360, "Dark");
    EXPECT_EQ(polyphony(), 9) << "the menu's choice";
    EXPECT_TRUE(responder.unresolved().empty());
    EXPECT_TRUE(p.f.ui.alerts_asked().empty());
}

} // namespace custom_panel_editor_test
