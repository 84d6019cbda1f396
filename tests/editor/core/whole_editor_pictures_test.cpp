// The whole editor's pictures: every page, left list, settings tab and cover in the tall and the
// short window draws only pictures the bitmap cache loaded from the generated skin; every picture
// a built view reads lies inside a region of its bitmap; every bitmap number the editor asks the
// cache for is drawn by the generator or waits, by name, for what adds it; without any pictures
// every page still draws. The review pictures of the whole editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "construction_test_support.h"
#include "controls/browser_headline.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/layer_set_browser_display.h"
#include "editor/browser/mapping_browser_display.h"
#include "editor/browser/midi_browser_display.h"
#include "editor/browser/project_browser_display.h"
#include "editor/browser/section_browser_display.h"
#include "editor/mapping/alternate_step_tables.h"
#include "editor/mapping/layer_edit_view.h"
#include "editor/mixer/channel_edit_view.h"
#include "editor/mixer/mixer_list_edit_view.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "gui/bitmap_recorder.h"
#include "gui/view_container.h"
#include "page_skin_check.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"

namespace whole_editor_pictures_tests {

using namespace construction_test;

constexpr int32_t pictures_sine_id = VST_FOUR_CC('O', 'l', 'T', 's');

// Bitmap numbers the editor asks the cache for that the generator does not draw yet: the
// "picture" rows of the construction's list of what it leaves pending, each with what adds it.
std::set<uint32_t> pending_pictures() {
    const std::filesystem::path source_root =
        std::filesystem::path(OBERLUNE_SKIN_CATALOGUE).parent_path().parent_path().parent_path();
    const std::filesystem::path list = source_root / "tests/editor/core/construction_pending.txt";
    std::ifstream in(list);
    EXPECT_TRUE(in.good()) << list;
    std::set<uint32_t> numbers;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        uint32_t number = 0;
        if (words >> kind >> number && kind == "picture") numbers.insert(number);
    }
    return numbers;
}
// A number no view asks for, asked by an area of the test's own: the check sees it.
constexpr uint32_t stray_number = 998;
// Above every number the editor's own views ask for (the custom panels' numbers come from
// their descriptions).
constexpr uint32_t asked_numbers_end = 1000;

// The cache reads the pictures of the folder while this lives, the build's skin again after.
class scoped_pictures {
public:
    explicit scoped_pictures(const std::string& folder) { use(folder); }
    ~scoped_pictures() { use(skin_folder()); }
    scoped_pictures(const scoped_pictures&) = delete;
    scoped_pictures& operator=(const scoped_pictures&) = delete;

private:
    static void use(const std::string& folder) {
        platform::gui::CBitmap::setResourcesFolder(folder);
        VST::Controls::bitmap_cache::process_wide().init();
    }
};


// What a review picture shows: a page (its left side as the layer's options open it), a
// settings tab, or a cover.
enum class selection { one, none, two, plugin_layer };
struct view_case {
    const char* name;
    int32_t page;
    selection selected;
    uint32_t options;  // of the selected layer
    int32_t tab;       // of the settings page, -1 for none
    bool busy;
    uint32_t ground;  // the bitmap the view's own ground is drawn from
    bool effect_panel = false;  // of the first mixer strip, opened by its button
};
constexpr uint32_t list_1 = 0x2000, list_2 = 0x1000, panel_2 = 0x80000, list_3 = 0x4000, panel_6 = 0x20;
constexpr view_case view_cases[] = {
    {"page_00", 0, selection::one, 0, -1, false, 28},
    {"page_01", 1, selection::one, 0, -1, false, 12},
    {"page_02", 2, selection::one, 0, -1, false, 18},
    {"page_03", 3, selection::one, 0, -1, false, 7},
    {"page_05", 5, selection::one, 0, -1, false, 9},
    {"page_06", 6, selection::one, 0, -1, false, 31},
    {"page_08", 8, selection::one, 0, -1, false, 107},
    {"page_09", 9, selection::one, 0, -1, false, 6},
    {"page_10", 10, selection::one, 0, -1, false, 6},
    {"page_11", 11, selection::one, 0, -1, false, 6},
    {"page_12", 12, selection::one, 0, -1, false, 41},
    {"page_01_left_list", 1, selection::one, list_1, -1, false, 25},
    {"page_02_left_list", 2, selection::one, list_2, -1, false, 25},
    {"page_02_left_panel", 2, selection::one, panel_2, -1, false, 86},
    {"page_03_left_list", 3, selection::one, list_3, -1, false, 26},
    {"page_06_left_panel", 6, selection::one, panel_6, -1, false, 31},
    {"page_06_effect_panel", 6, selection::one, 0, -1, false, 12, true},
    {"settings_tab_a", 7, selection::one, 0, 0, false, 4},
    {"settings_tab_b", 7, selection::one, 0, 1, false, 4},
    {"settings_tab_c", 7, selection::one, 0, 2, false, 4},
    {"settings_tab_d", 7, selection::one, 0, 3, false, 4},
    {"settings_tab_e", 7, selection::one, 0, 4, false, 5},
    {"cover_no_layer", 0, selection::none, 0, -1, false, 36},
    {"cover_several_layers", 0, selection::two, 0, -1, false, 38},
    {"cover_plugin_layer", 0, selection::plugin_layer, 0, -1, false, 3},
    {"cover_busy", 0, selection::one, 0, -1, true, 39},
};
constexpr int32_t settings_tab_tags[] = {-810, -811, -812, -813, -815};
constexpr uint32_t lower_strip_ground = 30;

template <class... Views>
bool is_one_of(const platform::gui::CView& v) {
    return (... || (dynamic_cast<const Views*>(&v) != nullptr));
}

// Where the views that keep their ground's origin apart read it; the lists that draw their rows
// from pictures of their own, which their areas' tests check, are left to them.
skin_regions::ground_reading reading_of(const platform::gui::CView& v) {
    using namespace VST::quendel;
    if (auto* modifiers = dynamic_cast<const dsp_modifier_edit_view*>(&v)) return {false, modifiers->get_background_origin()};
    if (auto* list = dynamic_cast<const mixer_list_edit_view*>(&v)) return {false, list->get_background_origin()};
    if (dynamic_cast<const VST::Controls::browser_headline*>(&v)) return {false, v.getBackOffset()};
    if (is_one_of<layer_edit_view, step_edit, ::quendel::audio_browser_display, ::quendel::layer_browser_display,
                  ::quendel::layer_set_browser_display, ::quendel::mapping_browser_display, ::quendel::midi_browser_display,
                  ::quendel::project_browser_display, ::quendel::section_browser_display>(v))
        return {true, std::nullopt};
    return {};
}

class WholeEditorPictures : public ::testing::Test, public standard_editor {
protected:
    WholeEditorPictures() {
        // As a musician sees it: the controls show the engine from the opening on.
        editor->update_when_opened = true;
        one = add_layer();
        two = add_layer(false);
        hosting = add_plugin_layer();
    }

    // A layer that hosts the test instrument, which makes it a plug-in layer.
    dsp::sampler::layer_audio* add_plugin_layer() {
        const std::string folder = tmp.folder("VST Plug-Ins");
        std::filesystem::copy_file(OBERLUNE_TEST_SINE, folder + "/test_sine.so",
                                   std::filesystem::copy_options::overwrite_existing);
        vst::vst_library_pool scanned(nullptr);
        scanned.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
        scanned.load(files::filepath(folder));
        plugin->get_global_data().get_vst_libraries().read_cache(scanned.write_cache());
        dsp::sampler::layer_audio* layer = add_layer(false);
        layer->get_plugin_slot()->attach(pictures_sine_id, "sine", "");
        return layer;
    }

    // The editor as the case shows it, after an update pass.
    void arrange(const view_case& c) {
        current().get_selected_multi().deselect_all_layers();
        switch (c.selected) {
        case selection::one: one->set_selected(true); break;
        case selection::none: break;
        case selection::two:
            one->set_selected(true);
            two->set_selected(true);
            break;
        case selection::plugin_layer: hosting->set_selected(true); break;
        }
        for (dsp::sampler::layer_audio* l : {one, two, hosting})
            l->clear_flags(list_1 | list_2 | panel_2 | list_3 | panel_6);
        if (c.options) one->set_flags(c.options);
        // The controls follow the selection and the options, as after the events that change them.
        editor->full_gui_update();
        editor->main_view->set_busy_cover(c.busy);
        editor->main_view->set_page(c.page);
        // The page tabs as the page switch shows the page; the info and tuning pages keep the
        // tab of the edit page.
        if (auto* tabs = control<platform::gui::CControl>(-302)) tabs->setValue(float(c.page <= 8 ? c.page : 0) * 0.125f);
        if (c.tab >= 0) {
            // As the tab's button reports its press.
            auto* button = control<platform::gui::CControl>(settings_tab_tags[c.tab]);
            button->setValue(1.0f);
            editor->valueChanged(nullptr, button);
        }
        editor->main_view->update_pages();
        dispatch(effEditIdle);
        driver.render();
        if (c.effect_panel && !first_strip_open()) {
            // The first strip's panel button, at the strip's top left in the channel panel.
            driver.advance_ms(1000);
            driver.click(320 + 1 + 4 + 32, 221 + 9);
            dispatch(effEditIdle);
            driver.render();
            EXPECT_TRUE(first_strip_open());
        }
    }

    bool first_strip_open() const {
        auto* row = dynamic_cast<VST::quendel::channel_edit_view*>(editor->controls.at(240));
        if (row)
            for (const VST::quendel::channel_strip& s : row->get_strips()) return s.effect_panel_open();
        return false;
    }

    // Every bitmap of the catalogue as the cache holds it.
    std::map<const platform::gui::CBitmap*, uint32_t> cached_pictures() {
        std::map<const platform::gui::CBitmap*, uint32_t> ours;
        for (const quendel::skin::bitmap_entry& b : skin.catalogue().bitmaps())
            if (const platform::gui::CBitmap* bitmap = editor->get_bitmaps().get(uint32_t(b.number)))
                ours[bitmap] = uint32_t(b.number);
        return ours;
    }

    skin_regions skin;
    dsp::sampler::layer_audio* one = nullptr;
    dsp::sampler::layer_audio* two = nullptr;
    dsp::sampler::layer_audio* hosting = nullptr;
};

// Each view in both windows draws its own ground and nothing but pictures the cache loaded
// from the generated skin; its review picture goes to construction/all.
TEST_F(WholeEditorPictures, EveryViewInBothWindowsDrawsOnlyOurPictures) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction/all";
    std::filesystem::create_directories(folder);
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        ASSERT_EQ(editor->getFrame()->getViewSize().bottom, tall ? 765 : 646);
        const std::map<const platform::gui::CBitmap*, uint32_t> ours = cached_pictures();
        for (const view_case& c : view_cases) {
            SCOPED_TRACE(std::string(c.name) + (tall ? ", tall" : ", short"));
            platform::gui::bitmap_recorder recorder;
            arrange(c);
            ASSERT_FALSE(recorder.bitmaps().empty());
            for (const auto& drawn : recorder.bitmaps())
                EXPECT_TRUE(ours.count(drawn.bitmap)) << "a picture not of the skin, " << drawn.width << " x "
                                                      << drawn.height;
            EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(c.ground))) << "its ground " << c.ground;
            EXPECT_EQ(recorder.saw(editor->get_bitmaps().get(lower_strip_ground)), tall) << "the lower strip";
            EXPECT_TRUE(driver.save_png(folder + "/" + c.name + (tall ? "_tall.png" : "_short.png")));
        }
        dispatch(effEditClose);
    }
}

// Every picture a view of the whole tree reads, in both windows, lies inside a region of its
// bitmap that the generator draws for it.
TEST_F(WholeEditorPictures, EveryPictureOfTheWholeTreeLiesInsideARegionOfItsBitmap) {
    for (const bool tall : {true, false}) {
        SCOPED_TRACE(tall ? "tall" : "short");
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        // The mixer page builds its strips when it is shown; the top bar and the channel panel
        // read other pictures in its wide layout.
        for (const char* name : {"page_06", "page_06_left_panel", "cover_no_layer"}) {
            SCOPED_TRACE(name);
            arrange(*std::find_if(std::begin(view_cases), std::end(view_cases),
                                  [&](const view_case& c) { return std::string(c.name) == name; }));
            skin.expect_tree_inside(*editor->getFrame(), cached_pictures(), reading_of);
        }
        dispatch(effEditClose);
    }
    EXPECT_GT(skin.checked(), 1000);
}

// Every bitmap number the editor asks the cache for, at its openings in both windows and as each
// view is shown, is drawn by the generator or waits on the construction's pending list; nothing
// on the list is drawn already or asked for no longer.
TEST_F(WholeEditorPictures, EveryBitmapNumberTheEditorAsksForIsDrawnOrWaitsByName) {
    // The build's pictures and a one-pixel stand-in for every other number, so that the cache
    // keeps each number it was asked for.
    const std::filesystem::path folder = tmp.folder("every number");
    std::filesystem::copy(skin_folder(), folder, std::filesystem::copy_options::recursive |
                                                     std::filesystem::copy_options::overwrite_existing);
    const std::vector<uint8_t> dot = gui_test::png_bytes(1, 1, {CColor{0, 0, 0, 255}});
    std::vector<std::filesystem::path> stand_ins;
    for (uint32_t n = 1; n < asked_numbers_end; ++n) {
        if (skin.catalogue().find(int32_t(n))) continue;
        stand_ins.push_back(folder / (std::to_string(n + VST::Controls::bitmap_cache::resource_base) + ".png"));
        FILE* f = std::fopen(stand_ins.back().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(dot.data(), 1, dot.size(), f);
        std::fclose(f);
    }
    std::set<uint32_t> asked;
    {
        scoped_pictures pictures(folder.string());
        for (const bool tall : {true, false}) {
            editor->tall_window = tall;
            editor->construction_areas.push_back(
                [](VST::quendel::construction_plan&) { VST::Controls::bitmap_cache::process_wide().get(stray_number); });
            ASSERT_TRUE(open());
            for (const view_case& c : view_cases) arrange(c);
            dispatch(effEditClose);
        }
        // Gone from the folder, a stand-in is still there only where the cache holds it.
        for (const std::filesystem::path& f : stand_ins) std::filesystem::remove(f);
        for (uint32_t n = 1; n < asked_numbers_end; ++n)
            if (!skin.catalogue().find(int32_t(n)) && VST::Controls::bitmap_cache::process_wide().get(n))
                asked.insert(n);
    }
    std::set<uint32_t> waiting{stray_number};
    for (const uint32_t n : pending_pictures()) {
        EXPECT_EQ(skin.catalogue().find(int32_t(n)), nullptr) << n << " is drawn already";
        waiting.insert(n);
    }
    EXPECT_EQ(asked, waiting);
}

// With no pictures at all every view opens, shows and draws, and the table is whole.
TEST_F(WholeEditorPictures, WithAnEmptyResourcesFolderEveryViewDrawsWithoutACrash) {
    scoped_pictures none(tmp.folder("no pictures"));
    for (const bool tall : {true, false}) {
        SCOPED_TRACE(tall ? "tall" : "short");
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        EXPECT_EQ(editor->controls.size(), 991u);
        for (const view_case& c : view_cases) {
            SCOPED_TRACE(c.name);
            platform::gui::bitmap_recorder recorder;
            arrange(c);
            EXPECT_TRUE(recorder.bitmaps().empty());
            EXPECT_EQ(editor->main_view->get_page(), c.page);
        }
        dispatch(effEditClose);
    }
    EXPECT_TRUE(ui.alerts_asked().empty());
}

} // namespace whole_editor_pictures_tests
