// The settings page as the construction builds it: the tabs with only tab A shown and the tab
// buttons, the output counts held to the engine's output limit in the record and never in the
// file, the values and texts the controls take from the settings record (held to their ranges,
// the nearest step, paths and names cut between characters, nothing made or opened), the grid
// of tab C with its hidden cover, the root-key menu, the memory figures, the hidden number, the
// remove-library button at the last entry; the pictures the controls draw, the skin's regions,
// the review pictures of every tab.
#include "editor/core/construct_settings_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "construction_test_support.h"
#include "controls/buttons.h"
#include "controls/color_view.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/text_edit.h"
#include "editor/core/editor_palette.h"
#include "editor/effects/channel_output_options.h"
#include "editor/menus/engine_settings_menus.h"
#include "editor/menus/surround_presets_menu.h"
#include "editor/mixer/surround_output.h"
#include "gui/bitmap_recorder.h"
#include "gui/view_container.h"
#include "plugin/global_settings.h"

namespace settings_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using VST::Controls::CVSTKickButton;
using VST::Controls::CVSTOnOffButton;
using VST::Controls::CVSTParamDisplayDeluxe;
using VST::Controls::text_edit;
using VST::Controls::vst_option_menu;

class SettingsPage : public ::testing::Test, public standard_editor {
protected:
    ::quendel::settings::global_settings& settings() { return editor->settings; }
    // The view at the entry (the settings page's positive tags are reached by entry alone).
    template <class T>
    T* entry(int32_t index) const {
        auto* v = dynamic_cast<T*>(editor->controls.at(size_t(index)));
        EXPECT_NE(v, nullptr) << "entry " << index;
        return v;
    }
    template <class T>
    T* at(int32_t tag) const {
        return entry<T>(entry_of_tag(tag));
    }
    std::vector<platform::gui::CViewContainer*> tab_members() const {
        return {editor->settings_tab_a, editor->settings_tab_b, editor->settings_tab_c, editor->settings_tab_d,
                editor->settings_tab_e};
    }
    // Page 7 with one tab shown, as its tab button shows it.
    void show_tab(size_t shown) {
        editor->main_view->set_page(7);
        // The page tabs as the page switch shows page 7.
        if (auto* page_tabs = control<platform::gui::CControl>(-302)) page_tabs->setValue(7.0f / 8.0f);
        const int32_t buttons[] = {-810, -811, -812, -813, -815};
        for (size_t i = 0; i < 5; ++i) {
            tab_members()[i]->setVisible(i == shown);
            at<CVSTOnOffButton>(buttons[i])->setValue(i == shown ? 1.0f : 0.0f);
        }
        dispatch(effEditIdle);
    }
    std::string settings_file() const { return tmp / "prefs/settings.cfg"; }
};

// The five tabs lie in the settings page at their rectangles with their grounds, each kept in
// its member and drawn without an offscreen picture; tab A alone is shown, its button alone on.
TEST_F(SettingsPage, TheTabsStartWithTabAShownAndItsButtonOn) {
    ASSERT_TRUE(open());
    const auto members = tab_members();
    ASSERT_EQ(settings_page::tabs().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const settings_page::tab_row& t = settings_page::tabs()[i];
        SCOPED_TRACE(i);
        platform::gui::CViewContainer* tab = members[i];
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->getParentView(), editor->settings_page);
        EXPECT_EQ(tab->getViewSize(), t.rect);
        EXPECT_EQ(tab->getBackground(), editor->get_bitmaps().get(t.ground.bitmap));
        EXPECT_EQ(tab->getBackgroundOffset(), t.ground.at);
        EXPECT_FALSE(tab->usesOffscreen());
        EXPECT_EQ(tab->isVisible(), i == 0);
    }
    const struct {
        int32_t tag;
        float value;
    } tab_buttons[] = {{-810, 1.0f}, {-811, 0.0f}, {-812, 0.0f}, {-813, 0.0f}, {-815, 0.0f}};
    for (const auto& b : tab_buttons) EXPECT_FLOAT_EQ(at<CVSTOnOffButton>(b.tag)->getValue(), b.value) << b.tag;
    // Whatever the settings hold, the quick-link rows stay hidden; the user folder's row shows.
    for (int32_t tag = -798; tag >= -809; --tag)
        EXPECT_FALSE(at<platform::gui::CControl>(tag)->isVisible()) << tag;
    for (int32_t tag : {-264, -265, -795, -796}) EXPECT_TRUE(at<platform::gui::CControl>(tag)->isVisible()) << tag;
    dispatch(effEditClose);
    for (platform::gui::CViewContainer* tab : tab_members()) EXPECT_EQ(tab, nullptr);
}

// The stored counts held to the engine's output limit (-1 none, counted as 256): stereo to half
// the limit, mono to what is left; the record changes, the settings file does not, and the
// displays show the held counts. Opening again holds them the same.
TEST_F(SettingsPage, TheOutputCountsAreHeldToTheEnginesLimitInTheRecordOnly) {
    const std::string file_before = testing_support::temp_folder::read(settings_file());
    const auto time_before = std::filesystem::last_write_time(settings_file());
    const struct {
        int32_t limit, stereo, mono;
        int32_t held_stereo, held_mono;
    } rows[] = {
        {-1, 8, 8, 8, 8}, {10, 8, 8, 5, 0}, {7, 8, 8, 3, 1}, {7, 1, 8, 1, 5},
        {0, 2, 2, 0, 0},  {256, 64, 64, 64, 64}, {-1, 64, 64, 64, 64}, {3, 0, 9, 0, 3},
    };
    bool engine_told = false;
    for (const auto& r : rows) {
        SCOPED_TRACE("limit " + std::to_string(r.limit) + ", " + std::to_string(r.stereo) + " stereo, " +
                     std::to_string(r.mono) + " mono");
        // The engine's limit is -1 until the host tells one; once told it stays a number.
        if (r.limit >= 0) {
            engine().set_output_channel_count(r.limit);
            engine_told = true;
        }
        if (engine_told && r.limit < 0) continue;
        settings().stereo_outputs = r.stereo;
        settings().mono_outputs = r.mono;
        for (int opening = 0; opening < 2; ++opening) {
            ASSERT_TRUE(open());
            EXPECT_EQ(settings().stereo_outputs, r.held_stereo);
            EXPECT_EQ(settings().mono_outputs, r.held_mono);
            EXPECT_EQ(shown_text(at<CVSTParamDisplayDeluxe>(-79)), std::to_string(r.held_stereo));
            EXPECT_EQ(shown_text(at<CVSTParamDisplayDeluxe>(-78)), std::to_string(r.held_mono));
            EXPECT_FLOAT_EQ(at<CVSTParamDisplayDeluxe>(-79)->getValue(), float(r.held_stereo) / 64.0f);
            dispatch(effEditClose);
        }
    }
    EXPECT_EQ(testing_support::temp_folder::read(settings_file()), file_before);
    EXPECT_EQ(std::filesystem::last_write_time(settings_file()), time_before);
}

// Counts the record holds outside its range (the dispatcher sets the fields directly) never
// turn negative or beyond what the limit leaves.
TEST(SettingsPageOutputs, HeldCountsStayWithinZeroAndTheLimit) {
    const struct {
        int32_t limit, stereo, mono;
        int32_t held_stereo, held_mono;
    } rows[] = {
        {-1, -4, -9, 0, 0}, {-7, 300, 300, 128, 0}, {5, 1, 9, 1, 3}, {1, 1, 1, 0, 1}, {INT32_MAX, 64, 64, 64, 64},
    };
    for (const auto& r : rows) {
        ::quendel::settings::global_settings s;
        s.stereo_outputs = r.stereo;
        s.mono_outputs = r.mono;
        settings_page::hold_output_counts(s, r.limit);
        EXPECT_EQ(s.stereo_outputs, r.held_stereo) << r.limit << " " << r.stereo;
        EXPECT_EQ(s.mono_outputs, r.held_mono) << r.limit << " " << r.mono;
    }
}

// What the displays and switches show of the settings: the page's mappings, each value held to
// 0 to 1, a block size between two steps at the nearer one, never a text beyond the range.
TEST_F(SettingsPage, TheControlsShowTheRecordsValuesWithinTheirRanges) {
    using settings_type = ::quendel::settings::global_settings;
    const struct {
        const char* what;
        void (*set)(settings_type&);
        int32_t tag;
        float value;
        const char* text;  // null for a switch
    } rows[] = {
        {"preload 200", [](settings_type& s) { s.rf_hdd_preload = 200; }, -75, 1.0f / 29, "200 ms"},
        {"preload 3000", [](settings_type& s) { s.rf_hdd_preload = 3000; }, -75, 1.0f, "3.000 s"},
        {"preload beyond", [](settings_type& s) { s.rf_hdd_preload = 9000; }, -75, 1.0f, "3.000 s"},
        {"preload below", [](settings_type& s) { s.rf_hdd_preload = 0; }, -75, 0.0f, "100 ms"},
        {"block 4096", [](settings_type& s) { s.rf_hdd_blocksize = 4096; }, -190, 0.0f, "4096 fr"},
        {"block 65536", [](settings_type& s) { s.rf_hdd_blocksize = 65536; }, -190, 1.0f, "65536 fr"},
        {"block 16384", [](settings_type& s) { s.rf_hdd_blocksize = 16384; }, -190, 0.2f, "16384 fr"},
        {"block 10000", [](settings_type& s) { s.rf_hdd_blocksize = 10000; }, -190, 1.0f / 15, "8192 fr"},
        {"block 15000", [](settings_type& s) { s.rf_hdd_blocksize = 15000; }, -190, 0.2f, "16384 fr"},
        {"block beyond", [](settings_type& s) { s.rf_hdd_blocksize = 1 << 20; }, -190, 1.0f, "65536 fr"},
        {"cache 0", [](settings_type& s) { s.rf_hdd_cache_time = 0; }, -191, 0.0f, "0 ms"},
        {"cache 1000", [](settings_type& s) { s.rf_hdd_cache_time = 1000; }, -191, 0.05f, "1.000 s"},
        {"cache 5000", [](settings_type& s) { s.rf_hdd_cache_time = 5000; }, -191, 0.25f, "5.000 s"},
        {"cache below", [](settings_type& s) { s.rf_hdd_cache_time = -50; }, -191, 0.0f, "0 ms"},
        {"memory 300", [](settings_type& s) { s.minimum_mb_ram_to_use = 300; }, -530, 300.0f / 512, "300 MB"},
        {"memory 512", [](settings_type& s) { s.minimum_mb_ram_to_use = 512; }, -530, 1.0f, "512 MB"},
        {"memory beyond", [](settings_type& s) { s.minimum_mb_ram_to_use = 9999; }, -530, 1.0f, "512 MB"},
        {"surround on", [](settings_type& s) { s.surround_mode = true; }, -77, 1.0f, nullptr},
        {"surround off", [](settings_type& s) { s.surround_mode = false; }, -77, 0.0f, nullptr},
        {"32 bit off, standard", [](settings_type& s) { s.memory_32_bit_mode = false; }, -272, 1.0f, nullptr},
        {"32 bit off", [](settings_type& s) { s.memory_32_bit_mode = false; }, -273, 0.0f, nullptr},
        {"32 bit on, standard", [](settings_type& s) { s.memory_32_bit_mode = true; }, -272, 0.0f, nullptr},
        {"32 bit on", [](settings_type& s) { s.memory_32_bit_mode = true; }, -273, 1.0f, nullptr},
        {"debug on", [](settings_type& s) { s.debug_mode = true; }, -797, 1.0f, nullptr},
        {"debug off", [](settings_type& s) { s.debug_mode = false; }, -797, 0.0f, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        r.set(settings());
        ASSERT_TRUE(open());
        auto* c = at<platform::gui::CControl>(r.tag);
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->getValue(), r.value, 1e-6);
        if (r.text) {
            EXPECT_EQ(shown_text(dynamic_cast<CVSTParamDisplayDeluxe*>(c)), r.text);
        }
        dispatch(effEditClose);
    }
    // The defaults of the displays and switches the page gives one.
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        float default_value;
        const char* text;
    } defaults[] = {{-75, 1.0f / 29, "200 ms"}, {-190, 0.2f, "16384 fr"}, {-191, 0.25f, "5.000 s"},
                    {-78, 0.0f, "0"},           {-79, 0.0f, "0"},           {-77, 1.0f, nullptr},
                    {-272, 1.0f, nullptr}};
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.tag);
        auto* c = at<platform::gui::CControl>(d.tag);
        EXPECT_FLOAT_EQ(c->getDefaultValue(), d.default_value);
        if (d.text) {
            c->setValue(c->getDefaultValue());
            EXPECT_EQ(shown_text(dynamic_cast<CVSTParamDisplayDeluxe*>(c)), d.text);
        }
    }
}

// What a person types into a display stays within the display's range, whatever the number.
TEST_F(SettingsPage, TypedValuesStayWithinTheDisplaysRanges) {
    ASSERT_TRUE(open());
    show_tab(0);
    const struct {
        size_t tab;
        int32_t tag;
        const char* typed;
        const char* shown;
    } rows[] = {
        {0, -75, "50", "100 ms"},      {0, -75, "5000", "3.000 s"},   {0, -75, "-3", "100 ms"},
        {0, -191, "90000", "20.000 s"}, {0, -191, "-1", "0 ms"},      {0, -190, "1000000", "65536 fr"},
        {0, -190, "0", "4096 fr"},     {0, -530, "9999", "512 MB"},   {0, -530, "-20", "0 MB"},
        {2, -78, "100", "64"},         {2, -79, "-2", "0"},           {2, -79, "12", "12"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " typed " + r.typed);
        show_tab(r.tab);
        auto* d = at<CVSTParamDisplayDeluxe>(r.tag);
        driver.advance_ms(1000);
        d->takeFocus();
        for (const char* c = r.typed; *c; ++c) driver.key(*c);
        driver.key(13);
        EXPECT_EQ(shown_text(d), r.shown);
        EXPECT_GE(d->getValue(), 0.0f);
        EXPECT_LE(d->getValue(), 1.0f);
    }
}

// Folders show their paths only when they exist, cut between characters to 256 bytes; nothing
// is made or opened; the author's texts go into the text and the edit text, cut to 128 bytes,
// with the caret at the start, while the settings keep their whole texts.
TEST_F(SettingsPage, PathsAndNamesAreShownCutBetweenCharactersAndNothingIsMade) {
    // A folder whose path runs past 256 bytes in two-byte characters, byte 256 inside one.
    const std::string base = tmp.path() + "/long/";
    size_t filler = 180 - base.size();
    if ((256 - (base.size() + filler + 1)) % 2 == 0) ++filler;
    const std::string deep =
        tmp.folder("long/" + std::string(filler, 'x') + "/" + [] {
            std::string e;
            for (int i = 0; i < 60; ++i) e += "é";
            return e;
        }());
    ASSERT_GT(deep.size(), 257u);
    ASSERT_EQ(static_cast<unsigned char>(deep[256]) & 0xC0, 0x80) << "byte 256 continues a character";
    const size_t cut = 255;
    const std::string quick = tmp.folder("quick one");
    const std::string missing = tmp / "no such folder";
    const std::string default_folder = tmp / "docs/HOLVO/Oberlune";
    ASSERT_TRUE(std::filesystem::is_directory(default_folder)) << "the settings store makes it at the start";
    const std::string ascii_name(200, 'a');
    const std::string mixed_name = std::string(127, 'b') + "é" + std::string(60, 'c');
    const struct {
        const char* what;
        std::string user_folder;
        std::string author;
        std::string shown_path;
        std::string shown_author;
        bool default_removed = false;
    } rows[] = {
        {"set and there", quick, ascii_name, quick, std::string(128, 'a')},
        {"missing", missing, mixed_name, "", std::string(127, 'b')},
        {"a file, not a folder", tmp.file("a file", "x"), "", "", ""},
        {"relative", "docs", "", "", ""},
        {"with a dot dot", tmp / "quick one/../quick one", "", "", ""},
        {"past 256 bytes", deep, "", deep.substr(0, cut), ""},
        {"none set", "", "Ann", default_folder, "Ann"},
        {"none set, no default", "", "", "", "", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.default_removed) std::filesystem::remove_all(default_folder);
        settings().user_folder = r.user_folder;
        settings().quick_links[0] = quick;
        settings().quick_links[1] = missing;
        settings().default_author_name = r.author;
        settings().default_author_weblink = "https://example.org/" + r.author;
        ASSERT_TRUE(open());
        auto* path = at<text_edit>(-265);
        EXPECT_EQ(path->get_text(), r.shown_path);
        EXPECT_LE(path->get_text().size(), 256u);
        EXPECT_FALSE(path->isEnabled());
        EXPECT_EQ(at<text_edit>(-799)->get_text(), quick);
        EXPECT_EQ(at<text_edit>(-803)->get_text(), "");
        auto* name = at<text_edit>(-600);
        EXPECT_EQ(name->get_text(), r.shown_author);
        EXPECT_EQ(name->saved_text, r.shown_author);
        EXPECT_EQ(name->caret, 0);
        EXPECT_TRUE(name->isEnabled());
        EXPECT_EQ(name->max_length, 128);
        EXPECT_EQ(at<text_edit>(-601)->get_text(), ("https://example.org/" + r.author).substr(0, 128));
        EXPECT_EQ(settings().default_author_name, r.author);
        EXPECT_EQ(settings().user_folder, r.user_folder);
        dispatch(effEditClose);
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
    EXPECT_FALSE(std::filesystem::exists(default_folder)) << "the page shows folders, it makes none";
}

// Tab C's grid by rule: the channel menus and names of the three surround outputs, the import
// menus; each channel menu shows its slot's output.
TEST_F(SettingsPage, TheGridOfTabCStandsAtItsPlacesWithItsCaptions) {
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        CRect rect;
        const char* text;
        bool label;
    } rows[] = {
        {251, {279, 175, 307, 188}, "off", false},  {259, {527, 175, 555, 188}, "off", false},
        {-454, {279, 215, 307, 228}, "off", false}, {-461, {496, 215, 524, 228}, "off", false},
        {-469, {496, 255, 524, 268}, "off", false}, {-522, {527, 215, 555, 228}, "off", false},
        {-523, {527, 255, 555, 268}, "off", false}, {-470, {279, 159, 307, 173}, "L", true},
        {-473, {372, 159, 400, 173}, "LFE", true},   {-477, {496, 159, 524, 173}, "R2", true},
        {-478, {279, 199, 307, 213}, "L", true},     {-493, {496, 239, 524, 253}, "R2", true},
        {-524, {527, 159, 555, 173}, "R2", true},    {-526, {527, 239, 555, 253}, "R2", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        platform::gui::CView* v = editor->controls.at(size_t(entry_of_tag(r.tag)));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getParentView(), editor->settings_tab_c);
        EXPECT_EQ(v->getViewSize(), r.rect);
        EXPECT_EQ(dynamic_cast<platform::gui::CControl*>(v)->getTag(), r.tag);
        if (r.label) {
            auto* t = dynamic_cast<text_edit*>(v);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->get_text(), r.text);
            EXPECT_FALSE(t->isEnabled());
            EXPECT_EQ(t->alignment, 1);
        } else {
            auto* m = dynamic_cast<vst_option_menu*>(v);
            ASSERT_NE(m, nullptr);
            // No mono outputs in these settings: every slot is off.
            EXPECT_EQ(m->text, r.text);
            EXPECT_NE(dynamic_cast<surround_output*>(m->get_menu()), nullptr);
        }
    }
    // The import layouts of 3 to 9 channels and the three surround outputs' layouts show the
    // settings' and the mixer's layouts by their short names.
    const struct {
        int32_t tag;
        CRect rect;
        const char* text;
        bool surround_output;
    } layout_rows[] = {
        {-448, {81, 152, 159, 167}, "LCR", false},      {-453, {81, 237, 159, 252}, "7.1 Film", false},
        {-527, {81, 254, 159, 269}, "8.1 Film", false}, {-494, {188, 174, 266, 189}, "5.0 DD Film", true},
        {-496, {188, 254, 266, 269}, "7.1 Film", true},
    };
    for (const auto& r : layout_rows) {
        SCOPED_TRACE(r.tag);
        auto* m = at<vst_option_menu>(r.tag);
        EXPECT_EQ(m->getViewSize(), r.rect);
        EXPECT_EQ(m->text, r.text);
        if (r.surround_output)
            EXPECT_NE(dynamic_cast<VST::quendel::surround_out_type_channels_options*>(m->get_menu()), nullptr);
        else
            EXPECT_NE(dynamic_cast<VST::quendel::import_type_channels_options*>(m->get_menu()), nullptr);
    }
    // The standard output shows its menu's text from the start.
    auto* standard = at<vst_option_menu>(-521);
    EXPECT_EQ(standard->getViewSize(), CRect(117, 64, 173, 79));
    EXPECT_NE(dynamic_cast<VST::quendel::standard_output_type_option_menu*>(standard->get_menu()), nullptr);
    EXPECT_EQ(standard->text, "Stereo");
    // The surround presets pop up the presets of the surround set-ups.
    auto* presets = at<VST::Controls::dynamic_option_menu_ex>(-599);
    EXPECT_NE(dynamic_cast<surround_presets_menu*>(presets->get_menu()), nullptr);
    EXPECT_EQ(presets->font_size, 9);
}

// The cover over the grid stays hidden, so a click on the grid reaches its menus; shown, it fills
// exactly its rectangle of tab C with bitmap 4's corner colour, opaque black without a skin.
TEST_F(SettingsPage, TheHiddenCoverTakesNoClickAndFillsTheGridWithTheCornerColour) {
    for (const bool skin : {true, false}) {
        SCOPED_TRACE(skin ? "skin" : "no skin");
        if (!skin) {
            platform::gui::CBitmap::setResourcesFolder(tmp.folder("no resources"));
            VST::Controls::bitmap_cache::process_wide().init();
        }
        ASSERT_TRUE(open());
        show_tab(2);
        auto* cover = entry<VST::Controls::CVSTColorView>(settings_page::cover_entry);
        ASSERT_NE(cover, nullptr);
        EXPECT_FALSE(cover->isVisible());
        EXPECT_EQ(cover->getTag(), VST::Controls::CVSTColorView::no_tag);
        EXPECT_EQ(cover->getParentView(), editor->settings_tab_c);
        EXPECT_EQ(cover->colour, palette_bitmap4_corner);
        if (!skin) {
            EXPECT_EQ(cover->colour, (CColor{0, 0, 0, 255}));
        }
        auto* menu = entry<vst_option_menu>(251);
        const CRect m = menu->getFrameRect();
        driver.advance_ms(1000);
        driver.mouse_down(m.left + 5, m.top + 5);
        EXPECT_TRUE(menu->popup_pending) << "the click reaches the menu under the hidden cover";
        driver.mouse_up(m.left + 5, m.top + 5);
        menu->popup_pending = false;
        cover->setVisible(true);
        driver.render();
        const CRect w = cover->getFrameRect();
        EXPECT_EQ(w, CRect(320 + 11, 49 + 29 + 120, 320 + 563, 49 + 29 + 278));
        for (const CPoint p : {CPoint(w.left, w.top), CPoint(w.right - 1, w.bottom - 1), CPoint(m.left + 3, m.top + 3)})
            EXPECT_EQ(driver.pixel(p.x, p.y), palette_bitmap4_corner) << p.x << ", " << p.y;
        cover->setVisible(false);
        dispatch(effEditClose);
    }
    platform::gui::CBitmap::setResourcesFolder(skin_folder());
    VST::Controls::bitmap_cache::process_wide().init();
}

// The root key's menu: the twelve note submenus without " -- " and "learn", the stored key from
// the start; the memory figures, labels without typing; the hidden number; the remove-library
// button at the last entry with the custom control label's tag, which a lookup by tag never finds.
TEST_F(SettingsPage, RootKeyMemoryFiguresHiddenNumberAndTheRemoveButton) {
    settings().default_root_key = 48;
    ASSERT_TRUE(open());
    auto* root = at<vst_option_menu>(-414);
    auto* keys = dynamic_cast<pref_root_key_menu*>(root->get_menu());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->default_key, 60) << "C3, the setting's own start, for a command-click";
    EXPECT_EQ(keys->settings, &settings());
    std::vector<std::string> top;
    for (auto* n = keys->items().first(); n; n = dynamic_cast<platform::option_menu::node*>(n->next))
        top.push_back(n->get()->label + ((n->get()->flags & platform::option_menu::submenu) ? " >" : ""));
    EXPECT_EQ(top, (std::vector<std::string>{"C >", "C# >", "D >", "D# >", "E >", "F >", "F# >", "G >", "G# >", "A >",
                                             "A# >", "B >"}));
    EXPECT_EQ(root->text, "C 2");
    EXPECT_TRUE(root->drag_stepping);
    EXPECT_EQ(root->step_pixels, 2);

    for (int32_t index : {238, 239}) {
        SCOPED_TRACE(index);
        auto* figure = entry<text_edit>(index);
        EXPECT_EQ(figure->getTag(), index);
        EXPECT_EQ(figure->get_text(), "0.0 MB");
        EXPECT_FALSE(figure->isEnabled());
        EXPECT_EQ(figure->max_length, 63);
        const CRect w = figure->getFrameRect();
        show_tab(0);
        driver.advance_ms(1000);
        driver.click(w.left + 5, w.top + 5);
        driver.key('7');
        EXPECT_FALSE(figure->editing);
        EXPECT_EQ(figure->get_text(), "0.0 MB");
    }

    auto* number = at<CVSTParamDisplayDeluxe>(-291);
    EXPECT_FALSE(number->isVisible());
    EXPECT_EQ(number->getParentView(), editor->settings_page);
    EXPECT_FLOAT_EQ(number->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(number->getDefaultValue(), 0.0f);

    auto* remove = entry<CVSTKickButton>(settings_page::remove_library_entry);
    EXPECT_EQ(remove->getTag(), -951);
    EXPECT_EQ(remove->getParentView(), editor->settings_tab_e);
    EXPECT_EQ(dynamic_cast<CVSTKickButton*>(editor->controls[951]), nullptr);
    EXPECT_NE(editor->control_by_tag(-951), remove);
    for (int32_t tag : {-817, -818}) EXPECT_EQ(at<CVSTKickButton>(tag)->getParentView(), editor->settings_tab_e);
    EXPECT_NE(editor->controls[settings_page::library_list_entry], nullptr);
    EXPECT_EQ(editor->library_list, editor->controls[settings_page::library_list_entry]);
    for (int32_t index : {76, 407, 814}) EXPECT_EQ(editor->controls[size_t(index)], nullptr) << index;
}

// The controls draw their looks from the pictures their rows name: a display its tab's ground,
// the switches their off and on images, the tab buttons theirs, the channel names their field.
TEST_F(SettingsPage, TheControlsDrawThePicturesOfTheirRows) {
    probe_skin probes(tmp, {4, 5, 10});
    settings().memory_32_bit_mode = false;
    ASSERT_TRUE(open());
    const struct {
        size_t tab;
        int32_t tag;
        CPoint source;  // of the control's top-left pixel
    } rows[] = {
        {0, -75, {102, 156}},    {0, -190, {102, 202}},  {0, 238, {250, 69}},   {0, -272, {155, 15}},
        {0, -273, {155, 1}},     {0, -810, {1, 314}},    {0, -811, {74, 299}},  {0, -192, {1, 1}},
        {0, -404, {1, 34}},      {1, -265, {115, 646}},  {1, -264, {1, 96}},    {2, -78, {118, 1219}},
        {2, -470, {123, 65}},    {2, 251, {154, 65}},    {2, -448, {44, 65}},   {3, -600, {21, 1882}},
        {3, -414, {192, 35}},    {4, -951, {258, 96}},   {4, -815, {428, 314}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        show_tab(r.tab);
        driver.render();
        platform::gui::CView* v =
            r.tag == -951 ? editor->controls[990] : editor->controls.at(size_t(entry_of_tag(r.tag)));
        ASSERT_NE(v, nullptr);
        const CRect w = v->getFrameRect();
        EXPECT_EQ(driver.source_at(w.left, w.top), r.source);
    }
}

// Every picture a row of the settings page draws lies inside one region of its bitmap in the skin
// catalogue, and the bitmaps are as large as the page reads them.
TEST(SettingsPageSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::settings_page;
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    int32_t checked = 0;
    const auto inside = [&](const std::string& what, uint32_t bitmap, const CRect& part) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked;
        const quendel::skin::bitmap_entry* b = skin.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        // A tab's ground is a picture of its own; a control's look is a region not much larger.
        const bool ground = bitmap == page_bitmap || bitmap == 1 || (bitmap == sheet_bitmap && part.top >= 200);
        const auto area = [](const CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   CRect(r.footprint()).bound(part) == part && (ground || area(r.footprint()) <= 4 * area(part));
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size, platform::gui::CCoord rows = 1) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height() * rows);
    };
    for (const tab_row& t : tabs()) inside("tab", t.ground.bitmap, at(t.ground.at, t.rect));
    for (const display_row& r : displays()) {
        const std::string what = "display " + std::to_string(r.tag);
        inside(what, r.background.bitmap, at(r.background.at, r.rect));
        inside(what + " dragged", display_dragged.bitmap, at(display_dragged.at, r.rect));
        inside(what + " typed into", display_typed.bitmap, at(display_typed.at, r.rect));
    }
    inside("display -291", 1, at({259, 58}, {259, 58, 310, 73}));
    for (const button_row& r : buttons())
        inside("button " + std::to_string(r.tag), r.strip.bitmap, at(r.strip.at, CRect(0, 0, r.rect.width(), r.image_height), 2));
    inside("button -951", remove_library_image.bitmap, at(remove_library_image.at, CRect(0, 0, 84, 14), 2));
    for (const menu_row& r : menus()) {
        const std::string what = "menu " + std::to_string(r.tag);
        inside(what, r.background.bitmap, at(r.background.at, r.rect));
        inside(what + " open", r.background.bitmap, at(r.hover, r.rect));
    }
    for (const text_row& r : text_fields()) {
        const std::string what = "text " + std::to_string(r.tag);
        inside(what, r.background.bitmap, at(r.background.at, r.rect));
        if (r.second.bitmap != 0) inside(what + " selected", r.second.bitmap, at(r.second.at, r.rect));
    }
    // The library list's grounds, for the list when it comes.
    inside("library list", sheet_bitmap, at({12, 258}, {0, 0, 539, 446}));
    inside("library scroll bar", sheet_bitmap, at({552, 258}, {0, 0, 9, 446}));
    const quendel::skin::bitmap_entry* page = skin.find(int32_t(page_bitmap));
    const quendel::skin::bitmap_entry* sheet = skin.find(int32_t(sheet_bitmap));
    ASSERT_TRUE(page && sheet);
    EXPECT_GE(page->width, 573);
    EXPECT_GE(page->height, 2005);
    EXPECT_GE(sheet->width, 573);
    EXPECT_GE(sheet->height, 711);
    EXPECT_GT(checked, 200);
}

// Drawing page 7 with each tab uses only pictures of the generated skin.
TEST_F(SettingsPage, DrawingEveryTabUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    ASSERT_TRUE(open());
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    for (size_t tab = 0; tab < 5; ++tab) {
        show_tab(tab);
        driver.render();
    }
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {4u, 5u, 10u, 37u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 7 with each of its tabs, in the tall and the short window, as the settings hold them.
TEST_F(SettingsPage, ReviewPicturesOfEveryTabInBothWindows) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    settings().default_author_name = "Ann Example";
    settings().default_author_weblink = "https://example.org/ann";
    settings().stereo_outputs = 4;
    settings().mono_outputs = 8;
    const char* names[] = {"a_general", "b_folders", "c_outputs", "d_author", "e_libraries"};
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        for (size_t tab = 0; tab < 5; ++tab) {
            show_tab(tab);
            driver.render();
            EXPECT_TRUE(driver.save_png(folder + "/settings_tab_" + names[tab] + (tall ? "_tall.png" : "_short.png")));
        }
        dispatch(effEditClose);
    }
}

} // namespace settings_page_tests
