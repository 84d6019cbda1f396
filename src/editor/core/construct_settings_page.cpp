// The settings page (page 7): its five tabs with their buttons and the save button above them;
// tab A with the streaming values and menus, the audio pools' memory figures, the memory mode
// pair, the processor cores and the minimum memory; tab B with the user folder's row (the three
// quick-link rows stay hidden); tab C with the output counts, held to the engine's output limit
// first, the surround mode, the standard output, the grid of the three surround outputs and the
// import layouts; tab D with the default root key, the default author and the debug switch;
// tab E with the library buttons. The page shows what the settings record holds when the editor
// opens; only the record in memory changes here, never the settings file, and no folder is
// made or opened.
//
// The surround channel menus write the mixer's assignment table; tab E lists the installed
// libraries with a check box each.
#include "editor/core/construct_settings_page.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "base/platform/folders.h"
#include "controls/buttons.h"
#include "controls/color_view.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/utf8_text.h"
#include "editor/core/construction_areas.h"
#include "editor/core/editor_palette.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/effects/channel_output_options.h"
#include "editor/menus/engine_settings_menus.h"
#include "editor/menus/surround_presets_menu.h"
#include "editor/mixer/avail_libraries_display_edit.h"
#include "editor/mixer/surround_output.h"
#include "engine/sampler_engine.h"
#include "gui/view_container.h"
#include "plugin/global_settings.h"

namespace VST::quendel::settings_page {

namespace {

using namespace VST::Controls;
using left_column::fixed;
using left_column::pal;

constexpr container_id page = container_id::settings_page;
constexpr container_id tab_a = container_id::settings_tab_a;
constexpr container_id tab_b = container_id::settings_tab_b;
constexpr container_id tab_c = container_id::settings_tab_c;
constexpr container_id tab_d = container_id::settings_tab_d;
constexpr container_id tab_e = container_id::settings_tab_e;

constexpr button_class kick = button_class::kick;
constexpr button_class on_off = button_class::on_off;
constexpr shown_setting no_setting = shown_setting::none;
constexpr std::optional<float> no_default = std::nullopt;

constexpr CColor grey_182 = fixed_colour::grey_182;
constexpr CColor grey_192 = fixed_colour::grey_192;

// The outputs the surround channel menus offer, and the layouts the import menus offer, are
// fixed when the editor opens: a later change of the counts takes effect at the next opening.
constexpr int32_t surround_outputs = 3;
constexpr int32_t import_channels_first = 3;
constexpr int32_t import_channels_last = 9;

// ---- the tabs, in the order of the container table ----------------------------------------------
//   container, rect in the page, ground
const tab_row settings_tabs[] = {
    {tab_a, {0, 29, 573, 229}, {page_bitmap, {0, 29}}},
    {tab_b, {0, 29, 573, 304}, {page_bitmap, {0, 600}}},
    {tab_c, {0, 29, 573, 319}, {page_bitmap, {0, 1200}}},
    {tab_d, {0, 29, 573, 234}, {page_bitmap, {0, 1800}}},
    {tab_e, {0, 29, 573, 540}, {sheet_bitmap, {0, 200}}},
};

// ---- the value displays -------------------------------------------------------------------------------
//   tag, tab, rect, range (scale, offset, steps, origin, coarse), formatter, ground, setting,
//   default. The ground is the tab's picture at the display's place.
const display_row settings_displays[] = {
    // 100 to 3000 ms in 29 steps of 100 ms, 200 ms at the default.
    {-75, tab_a, {102, 127, 154, 138}, {2900, 100, 29, 1, 1}, format_milliseconds, {page_bitmap, {102, 156}},
     shown_setting::preload, 1.0f / 29.0f},
    {-78, tab_c, {118, 19, 171, 32}, {64, 0, 64, 0, 1}, format_integer, {page_bitmap, {118, 1219}},
     shown_setting::mono_outputs, 0.0f},
    {-79, tab_c, {118, 42, 171, 55}, {64, 0, 64, 0, 1}, format_integer, {page_bitmap, {118, 1242}},
     shown_setting::stereo_outputs, 0.0f},
    // The sixteen multiples of 4096 from 4096 to 65536 frames, 16384 at the default.
    {-190, tab_a, {102, 173, 154, 184}, {61440, 4096, 15, 1, 1}, format_frames, {page_bitmap, {102, 202}},
     shown_setting::block_size, 0.2f},
    // 0 to 20 s in steps of one second, 5 s at the default.
    {-191, tab_a, {102, 150, 154, 161}, {20000, 0, 20, 0, 1}, format_milliseconds, {page_bitmap, {102, 179}},
     shown_setting::cache_time, 0.25f},
    {-530, tab_a, {41, 65, 93, 76}, {512, 0, 512, 0, 1}, format_megabytes, {page_bitmap, {41, 94}},
     shown_setting::minimum_memory, no_default},
};

// -291, a number on the page itself that only the editor's parameter entry writes; hidden.
constexpr CRect hidden_number_rect{259, 58, 310, 73};

// ---- the buttons ---------------------------------------------------------------------------------------
//   tag, container, rect, class, strip and first image, image height, style, setting, default,
//   hidden
const button_row settings_buttons[] = {
    {-77, tab_c, {101, 102, 143, 116}, on_off, {sheet_bitmap, {155, 1}}, 14, 0, shown_setting::surround_mode, 1.0f,
     false},
    // Saves the settings.
    {-192, page, {446, 557, 556, 573}, kick, {sheet_bitmap, {1, 1}}, 16, 0, no_setting, no_default, false},
    // The user folder's change button.
    {-264, tab_b, {18, 45, 60, 59}, kick, {sheet_bitmap, {1, 96}}, 14, 0, no_setting, no_default, false},
    // The memory mode pair: standard memory, and the 32 bit mode.
    {-272, tab_a, {399, 126, 441, 140}, on_off, {sheet_bitmap, {155, 1}}, 14, 0, shown_setting::memory_standard, 1.0f,
     false},
    {-273, tab_a, {399, 149, 441, 163}, on_off, {sheet_bitmap, {155, 1}}, 14, 0, shown_setting::memory_32_bit,
     no_default, false},
    // The user folder's open and reset buttons.
    {-795, tab_b, {112, 17, 154, 31}, kick, {sheet_bitmap, {87, 96}}, 14, 0, no_setting, no_default, false},
    {-796, tab_b, {65, 45, 107, 59}, kick, {sheet_bitmap, {44, 96}}, 14, 0, no_setting, no_default, false},
    {-797, tab_d, {158, 166, 200, 180}, on_off, {sheet_bitmap, {155, 1}}, 14, 0, shown_setting::debug_mode,
     no_default, false},
    // The three quick-link rows: change, open and reset, all hidden.
    {-798, tab_b, {18, 112, 60, 126}, kick, {sheet_bitmap, {1, 96}}, 14, 0, no_setting, no_default, true},
    {-800, tab_b, {112, 84, 154, 98}, kick, {sheet_bitmap, {87, 96}}, 14, 0, no_setting, no_default, true},
    {-801, tab_b, {65, 112, 107, 126}, kick, {sheet_bitmap, {44, 96}}, 14, 0, no_setting, no_default, true},
    {-802, tab_b, {18, 177, 60, 191}, kick, {sheet_bitmap, {1, 96}}, 14, 0, no_setting, no_default, true},
    {-804, tab_b, {112, 149, 154, 163}, kick, {sheet_bitmap, {87, 96}}, 14, 0, no_setting, no_default, true},
    {-805, tab_b, {65, 177, 107, 191}, kick, {sheet_bitmap, {44, 96}}, 14, 0, no_setting, no_default, true},
    {-806, tab_b, {18, 242, 60, 256}, kick, {sheet_bitmap, {1, 96}}, 14, 0, no_setting, no_default, true},
    {-808, tab_b, {112, 214, 154, 228}, kick, {sheet_bitmap, {87, 96}}, 14, 0, no_setting, no_default, true},
    {-809, tab_b, {65, 242, 107, 256}, kick, {sheet_bitmap, {44, 96}}, 14, 0, no_setting, no_default, true},
    // The tab buttons A, B, C, D and E (-815); A is the tab shown at the start.
    {-810, page, {5, 7, 73, 22}, on_off, {tab_bitmap, {1, 299}}, 15, 0, shown_setting::first_tab, no_default, false},
    {-811, page, {151, 7, 219, 22}, on_off, {tab_bitmap, {74, 299}}, 15, 0, no_setting, no_default, false},
    {-812, page, {224, 7, 292, 22}, on_off, {tab_bitmap, {147, 299}}, 15, 0, no_setting, no_default, false},
    {-813, page, {297, 7, 365, 22}, on_off, {tab_bitmap, {220, 299}}, 15, 0, no_setting, no_default, false},
    {-815, page, {78, 7, 146, 22}, on_off, {tab_bitmap, {428, 299}}, 15, 0, no_setting, no_default, false},
    // Tab E's rescan and add-library buttons.
    {-817, tab_e, {18, 17, 60, 31}, kick, {sheet_bitmap, {130, 96}}, 14, library_button_style, no_setting, no_default,
     false},
    {-818, tab_e, {68, 17, 152, 31}, kick, {sheet_bitmap, {173, 96}}, 14, library_button_style, no_setting,
     no_default, false},
};

// ---- the menus --------------------------------------------------------------------------------------------

// The rows of the menu families, told by rule.
menu_row streaming_menu(int32_t i, settings_menu model) {
    // Three rows 23 pixels apart.
    return {-404 - i, tab_a, {163, 125 + 23 * i, 236, 140 + 23 * i}, {sheet_bitmap, {1, 34}}, {1, 49}, {1, 49}, true, 0,
            grey_182, grey_182, pal(12, 2), pal(17, 2), {-4, 0}, construction_font_size, 2, " ", false, 1, model,
            0, 0, false};
}

// Channel j (0 to 8) of surround output n (1 to 3): the first output's channels carry the
// positive tags 251 to 259, the other two's -454 - 8 (n - 2) - j and, for the ninth, -522 and -523.
int32_t surround_channel_tag(int32_t n, int32_t j) {
    if (n == 1) return 251 + j;
    return j < 8 ? -454 - 8 * (n - 2) - j : -522 - (n - 2);
}

menu_row surround_channel_menu(int32_t n, int32_t j) {
    const int32_t left = grid_left + grid_column * j;
    const int32_t top = 175 + grid_row * (n - 1);
    return {surround_channel_tag(n, j), tab_c, {left, top, left + grid_channel_width, top + 13},
            {sheet_bitmap, {154, 65}}, {154, 78}, {}, true, 0, grey_182, grey_182, pal(12, 2), pal(17, 2), {11, 0},
            construction_font_size, 1, " -- ", false, 3, settings_menu::pending_surround_output, n, j, false};
}

// The import layout of files of n channels (3 to 9), 17 pixels a row.
menu_row import_type_menu(int32_t n) {
    const int32_t k = n - import_channels_first;
    const int32_t tag = n < import_channels_last ? -448 - k : -527;
    return {tag, tab_c, {81, 152 + 17 * k, 159, 167 + 17 * k}, {sheet_bitmap, {44, 65}}, {44, 80}, {44, 80}, true, 0, grey_182,
            grey_192, pal(12, 2), pal(17, 2), {-4, 0}, construction_font_size, 2, " n/a", false, 2,
            settings_menu::pending_import_type, n, 0, false};
}

// The channel format of surround output n, left of its row.
menu_row surround_format_menu(int32_t n) {
    const int32_t top = 174 + grid_row * (n - 1);
    return {-494 - (n - 1), tab_c, {188, top, 266, top + 15}, {sheet_bitmap, {44, 65}}, {44, 80}, {44, 80}, true, 0, grey_182,
            grey_192, pal(12, 2), pal(17, 2), {-4, 0}, construction_font_size, 2, " n/a", false, 2,
            settings_menu::pending_surround_format, n, 0, false};
}

// In the order of their entries.
std::vector<menu_row> make_menu_table() {
    std::vector<menu_row> rows;
    for (int32_t j = 0; j < 9; ++j) rows.push_back(surround_channel_menu(1, j));
    rows.push_back(streaming_menu(0, settings_menu::pending_preload));
    rows.push_back(streaming_menu(1, settings_menu::pending_unload));
    rows.push_back(streaming_menu(2, settings_menu::pending_blocksize));
    rows.push_back({-414, tab_d, {158, 23, 202, 38}, {sheet_bitmap, {192, 35}}, {192, 50}, {192, 50}, true, 0, grey_182, grey_182,
                    pal(12, 2), pal(17, 2), {-5, 0}, construction_font_size, 2, "C 1", true, 2, settings_menu::root_key,
                    0, 0, false});
    for (int32_t n = import_channels_first; n < import_channels_last; ++n) rows.push_back(import_type_menu(n));
    for (int32_t n = 2; n <= surround_outputs; ++n)
        for (int32_t j = 0; j < 8; ++j) rows.push_back(surround_channel_menu(n, j));
    for (int32_t n = 1; n <= surround_outputs; ++n) rows.push_back(surround_format_menu(n));
    rows.push_back({-521, tab_c, {117, 64, 173, 79}, {sheet_bitmap, {237, 35}}, {237, 50}, {}, true, 0, grey_182, grey_182,
                    pal(12, 2), pal(17, 2), {-4, 0}, construction_font_size, 2, " -- ", false, 3,
                    settings_menu::pending_standard_output, 0, 0, false});
    for (int32_t n = 2; n <= surround_outputs; ++n) rows.push_back(surround_channel_menu(n, 8));
    rows.push_back(import_type_menu(import_channels_last));
    rows.push_back({-528, tab_a, {479, 40, 552, 55}, {sheet_bitmap, {185, 66}}, {185, 81}, {185, 81}, true, 0, grey_182, grey_182,
                    pal(112, 2), pal(17, 2), {-5, 0}, construction_font_size, 2, " ", false, 1,
                    settings_menu::pending_cores, 0, 0, false});
    rows.push_back({-529, tab_a, {100, 63, 156, 78}, {sheet_bitmap, {259, 66}}, {259, 81}, {259, 81}, true, 0, grey_182, grey_182,
                    pal(12, 2), pal(17, 2), {-4, 0}, construction_font_size, 2, " ", false, 1,
                    settings_menu::pending_minimum_ram, 0, 0, false});
    // The surround presets: a button of bitmap 37 whose pressed look lies 14 rows lower.
    rows.push_back({-599, tab_c, {310, 130, 361, 144}, {presets_bitmap, {41, 1}}, {41, 15}, {41, 15}, false, 0x100000, grey_182,
                    grey_182, fixed(fixed_colour::black), pal(12, 2), {0, 0}, 9, 2, "", false, 1,
                    settings_menu::surround_presets, 0, 0, true});
    return rows;
}

const std::vector<menu_row>& menu_table() {
    static const std::vector<menu_row> rows = make_menu_table();
    return rows;
}

// ---- the text fields -----------------------------------------------------------------------------------

text_row memory_figure(int32_t tag, const CRect& rect, CPoint ground) {
    return {tag, tab_a, rect, {page_bitmap, ground}, {}, fixed(fixed_colour::white), false, shown_text::caption,
            "0.0 MB", 63, {-5, 0}, 2, false};
}

text_row folder_path(int32_t tag, const CRect& rect, shown_text source, bool hidden) {
    // The tab's picture at the field's place.
    return {tag, tab_b, rect, {page_bitmap, {rect.left, rect.top + 600}}, {}, fixed(fixed_colour::white), false,
            source, "", 256, {1, 0}, 0, hidden};
}

// The name of channel j (0 to 8) of surround output n, above its menu: a label.
text_row channel_name(int32_t n, int32_t j) {
    const int32_t left = grid_left + grid_column * j;
    const int32_t top = 159 + grid_row * (n - 1);
    const int32_t tag = j < 8 ? -470 - 8 * (n - 1) - j : -524 - (n - 1);
    return {tag, tab_c, {left, top, left + grid_channel_width, top + 14}, {sheet_bitmap, {123, 65}},
            {sheet_bitmap, {123, 79}}, pal(12, 2), false, shown_text::caption, j < 8 ? channel_captions[j] : "R2", 128,
            {0, -1}, 1, false};
}

text_row author_field(int32_t tag, const CRect& rect, shown_text source) {
    return {tag, tab_d, rect, {page_bitmap, {rect.left, rect.top + 1800}}, {presets_bitmap, {0, 820}}, pal(12, 2),
            true, source, "", 128, {3, 0}, 0, false};
}

std::vector<text_row> make_text_table() {
    std::vector<text_row> rows;
    rows.push_back(memory_figure(238, {250, 40, 306, 55}, {250, 69}));
    rows.push_back(memory_figure(239, {250, 63, 306, 78}, {250, 92}));
    rows.push_back(folder_path(-265, {115, 46, 543, 57}, shown_text::user_folder, false));
    for (int32_t n = 1; n <= surround_outputs; ++n)
        for (int32_t j = 0; j < 8; ++j) rows.push_back(channel_name(n, j));
    for (int32_t n = 1; n <= surround_outputs; ++n) rows.push_back(channel_name(n, 8));
    rows.push_back(author_field(-600, {21, 82, 298, 93}, shown_text::author_name));
    rows.push_back(author_field(-601, {21, 128, 298, 139}, shown_text::author_weblink));
    rows.push_back(folder_path(-799, {115, 113, 543, 124}, shown_text::quick_link_1, true));
    rows.push_back(folder_path(-803, {115, 178, 543, 189}, shown_text::quick_link_2, true));
    rows.push_back(folder_path(-807, {115, 243, 543, 254}, shown_text::quick_link_3, true));
    return rows;
}

const std::vector<text_row>& text_table() {
    static const std::vector<text_row> rows = make_text_table();
    return rows;
}

// ---- what the controls show of the settings ------------------------------------------------------

float unit(double x) { return float(std::clamp(x, 0.0, 1.0)); }

// The step of a display with n steps nearest to x, within 0 to 1.
float nearest_step(double x, double steps) { return unit(std::floor(std::clamp(x, 0.0, 1.0) * steps + 0.5) / steps); }

// A folder that exists, by its absolute path; nothing is made.
std::string existing_folder_path(const std::string& text) {
    if (text.empty() || text.front() != '/') return {};
    try {
        const files::filepath folder(text);
        return folder.is_folder() ? folder.get_path() : std::string();
    } catch (const err::exception&) {
        return {};
    }
}

// The user folder as the program uses it: the one set, or with none set the product's folder in
// the user's documents when it exists (the settings store makes it; the page only shows it).
std::string user_folder_path(const ::quendel::settings::global_settings& s) {
    if (!s.user_folder.empty()) return existing_folder_path(s.user_folder);
    try {
        const files::filepath documents = platform::get_user_documents_path();
        return existing_folder_path(documents.get_path() + "/HOLVO/Oberlune");
    } catch (const err::exception&) {
        return {};
    }
}

// ---- making the rows ---------------------------------------------------------------------------------

CVSTEffectEditor& editor_of(construction_plan& plan) { return plan.editor(); }

void make_tabs(construction_plan& plan) {
    CVSTEffectEditor& e = editor_of(plan);
    platform::gui::CViewContainer** kept[] = {&e.settings_tab_a, &e.settings_tab_b, &e.settings_tab_c,
                                              &e.settings_tab_d, &e.settings_tab_e};
    int32_t step = 2;
    for (const tab_row& t : settings_tabs) {
        // Right after the settings page, in the run between -74 and -75.
        platform::gui::CViewContainer* tab =
            plan.make_container(t.which, {t.rect, t.ground.bitmap, t.ground.at}, {74, step}, page);
        // Tab A is shown until a tab button shows another.
        if (t.which != tab_a) tab->setVisible(false);
        plan.keep(*kept[step - 2], tab);
        ++step;
    }
}

void make_display(construction_plan& plan, const display_row& r) {
    value_display_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.scale = r.range.scale;
    s.offset = r.range.offset;
    s.steps = r.range.steps;
    s.origin = r.range.origin;
    s.coarse = r.range.coarse;
    s.formatter = r.formatter;
    s.align = 2;
    s.max_length = 8;
    s.text_colour = palette(12, 2);
    s.fill = grey_182;
    s.highlight_fill = grey_182;
    s.active_colour = palette(17, 2);
    s.text_offset = {-3, 0};
    s.background = r.background;
    s.extra = display_dragged;
    s.third = display_typed;
    s.then.default_value = r.default_value;
    CVSTParamDisplayDeluxe* display = build_value_display(plan, s);
    // The setting's value before the display goes into its tab, its default after.
    if (const std::optional<float> v = shown_value(r.setting, plan.editor().settings)) display->setValue(*v);
}

void make_hidden_number(construction_plan& plan) {
    value_display_spec s;
    s.tag = CVSTEffectEditor::tag_meter;
    s.into = page;
    s.rect = hidden_number_rect;
    s.scale = 1;
    s.steps = 1;
    s.coarse = 16;
    s.style = 0x4000;
    s.formatter = format_integer;
    s.text_colour = palette(7, 2);
    s.active_colour = palette(7, 2);
    s.text_offset = {-3, 0};
    s.background = {1, {259, 58}};
    s.then = set_values(0.0f, 0.0f);
    s.then.hidden = true;
    build_value_display(plan, s);
}

void make_button(construction_plan& plan, const button_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.strip = r.strip;
    s.image_height = r.image_height;
    s.style = r.style;
    s.then.default_value = r.default_value;
    s.then.hidden = r.hidden;
    if (r.kind == kick) {
        build_kick_button(plan, s);
        return;
    }
    CVSTOnOffButton* button = build_on_off_button(plan, s);
    if (const std::optional<float> v = shown_value(r.setting, plan.editor().settings)) button->setValue(*v);
}

menu_holder make_model(construction_plan& plan, const menu_row& r) {
    CVSTEffectEditor& e = editor_of(plan);
    void* owner = e.menu_owner_block.data();
    switch (r.model) {
    // The streaming menus over the settings record.
    case settings_menu::pending_preload: return make_menu<preload_option_menu>(owner, e.settings);
    case settings_menu::pending_unload: return make_menu<unload_option_menu>(owner, e.settings);
    case settings_menu::pending_blocksize: return make_menu<blocksize_option_menu>(owner, e.settings);
    case settings_menu::root_key: {
        // The control takes its model's text when it is made: the stored key, not an empty one
        // until the first update.
        menu_holder keys = make_menu<pref_root_key_menu>(
            owner, &e.engine, ::quendel::settings::global_settings::initial_root_key, &e.settings);
        keys->update();
        return keys;
    }
    // surround_output: the "mono outputs" setting after the output limit as its item count,
    // the surround output (r.argument) and the channel (r.second_argument).
    case settings_menu::pending_surround_output:
        return make_menu<surround_output>(e.settings.mono_outputs, owner, &e.engine, r.argument, r.second_argument);
    // The layout assumed for imported files of r.argument channels.
    case settings_menu::pending_import_type:
        return make_menu<import_type_channels_options>(&e.engine, &e, owner, &e.settings, r.argument);
    // The layout of surround output r.argument.
    case settings_menu::pending_surround_format:
        return make_menu<surround_out_type_channels_options>(&e.engine, &e, owner, r.argument);
    case settings_menu::pending_standard_output: return make_menu<standard_output_type_option_menu>(owner, e.settings);
    case settings_menu::pending_cores: return make_menu<multi_core_suport_option_menu>(owner, e.settings);
    case settings_menu::pending_minimum_ram: return make_menu<minimum_ram_use_option_menu>(owner, e.settings);
    case settings_menu::surround_presets:
        return make_menu<surround_presets_menu>(e.engine, &e, "com.files.main/presets/Surround Format Outputs", owner,
                                                "", "qwp");
    }
    return {};
}

void make_menu_row(construction_plan& plan, const menu_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.background = r.background;
    s.pressed_bitmap = r.pressed_bitmap ? r.background.bitmap : 0;
    s.style = r.style;
    s.fill = r.fill;
    s.pressed_fill = r.pressed_fill;
    s.text_colour = r.text.resolve();
    s.hover_text_colour = r.hover_text.resolve();
    s.text_offset = r.text_offset;
    s.font_size = r.font_size;
    s.align = r.align;
    s.initial_text = r.caption;
    s.drag_stepping = r.drag_stepping;
    s.step_pixels = r.step_pixels;
    s.pressed_at = r.pressed_at;
    s.hover_at = r.hover;
    // The control takes its own reference; the holder drops the construction's.
    const menu_holder model = make_model(plan, r);
    if (r.dynamic)
        build_dynamic_option_menu(plan, s, model.get());
    else
        build_option_menu(plan, s, model.get());
}

void make_text_field(construction_plan& plan, const text_row& r) {
    const ::quendel::settings::global_settings& settings = plan.editor().settings;
    const bool author = r.source == shown_text::author_name || r.source == shown_text::author_weblink;
    text_field_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.background = r.background;
    s.second = r.second;
    s.text_colour = palette(12, 2);
    s.editing_colour = palette(17, 2);
    s.fill = fixed_colour::dark_grey;
    s.selection = fixed_colour::black;
    s.fifth_colour = r.fifth_colour.resolve();
    s.editable = r.editable;
    // The author's texts come once the field lies in its tab.
    s.initial_text = author ? std::string() : shown_field_text(r.source, settings, r.caption, r.max_length);
    s.max_length = r.max_length;
    s.text_offset = r.text_offset;
    s.align = r.align;
    s.then.hidden = r.hidden;
    build_text_field<text_edit>(plan, s);
    if (!author) return;
    const std::string text = shown_field_text(r.source, settings, r.caption, r.max_length);
    plan.after_added(entry_of_tag(r.tag), [text](platform::gui::CView& view) {
        auto& field = static_cast<text_edit&>(view);
        field.set_text(text);
        field.caret = 0;
        field.setDirty(true);
    });
}

// The same colour as the tab's ground, over the grid; nothing shows it, and hidden it is
// neither drawn nor hit.
void make_cover(construction_plan& plan) {
    auto* cover = new CVSTColorView(cover_rect);
    cover->colour = palette_bitmap4_corner;
    after_adding then;
    then.hidden = true;
    plan.place(cover_entry, tab_c, cover, then);
}

// avail_libraries_display_edit: tab E's list, its rows and check boxes drawn from the sheet.
void make_library_list(construction_plan& plan) {
    CVSTEffectEditor& e = editor_of(plan);
    mixer_list_setup s;
    s.rect = library_list_rect;
    s.background = plan.bitmap(sheet_bitmap);
    s.background_origin = library_list_look;
    s.display_rect = CRect(0, 0, 539, 446);
    s.display_origin = library_list_look;
    s.bar.rect = CRect(540, 0, 549, 446);
    s.bar.background = plan.bitmap(sheet_bitmap);
    s.bar.handle = plan.bitmap(2);
    s.bar.background_offset = library_list_bar_look;
    s.font_name = construction_font;
    s.font_size = construction_font_size;
    s.colours = {palette(17, 2), palette(2, 7), palette(12, 2), palette(12, 2), palette(17, 2)};
    s.menu_owner = e.menu_owner_block.data();
    s.editor = &e;
    auto* list = new avail_libraries_display_edit(s, &e.engine);
    plan.place(library_list_entry, tab_e, list);
    plan.keep(e.library_list, list);
}

void make_library_row(construction_plan& plan) {
    // avail_libraries_display_edit: the installed libraries, kept in the editor's library_list.
    make_library_list(plan);
    // The last entry of the table; entry 951 keeps the custom control label of the same tag.
    auto* remove = new CVSTKickButton(remove_library_rect, plan.listener(), remove_library_tag, 14,
                                      plan.bitmap(remove_library_image.bitmap), nullptr, remove_library_image.at,
                                      library_button_style, false);
    plan.place(remove_library_entry, tab_e, remove);
}

} // namespace

std::span<const tab_row> tabs() { return settings_tabs; }
std::span<const display_row> displays() { return settings_displays; }
std::span<const button_row> buttons() { return settings_buttons; }
std::span<const menu_row> menus() { return menu_table(); }
std::span<const text_row> text_fields() { return text_table(); }

std::optional<float> shown_value(shown_setting setting, const ::quendel::settings::global_settings& s) {
    switch (setting) {
    case shown_setting::none: return std::nullopt;
    case shown_setting::preload: return unit((s.rf_hdd_preload - 100.0) / 2900.0);
    // A size between two multiples of 4096 shows the nearer one.
    case shown_setting::block_size: return nearest_step((s.rf_hdd_blocksize - 4096.0) / 61440.0, 15.0);
    case shown_setting::cache_time: return unit(s.rf_hdd_cache_time / 20000.0);
    case shown_setting::mono_outputs: return unit(s.mono_outputs / 64.0);
    case shown_setting::stereo_outputs: return unit(s.stereo_outputs / 64.0);
    case shown_setting::minimum_memory: return unit(s.minimum_mb_ram_to_use / 512.0);
    case shown_setting::surround_mode: return s.surround_mode ? 1.0f : 0.0f;
    case shown_setting::memory_standard: return s.memory_32_bit_mode ? 0.0f : 1.0f;
    case shown_setting::memory_32_bit: return s.memory_32_bit_mode ? 1.0f : 0.0f;
    case shown_setting::debug_mode: return s.debug_mode ? 1.0f : 0.0f;
    case shown_setting::first_tab: return 1.0f;
    }
    return std::nullopt;
}

std::string shown_field_text(shown_text source, const ::quendel::settings::global_settings& s, const char* caption,
                             int32_t max_length) {
    std::string text;
    switch (source) {
    case shown_text::caption: text = caption ? caption : ""; break;
    case shown_text::user_folder: text = user_folder_path(s); break;
    case shown_text::quick_link_1: text = existing_folder_path(s.quick_links[0]); break;
    case shown_text::quick_link_2: text = existing_folder_path(s.quick_links[1]); break;
    case shown_text::quick_link_3: text = existing_folder_path(s.quick_links[2]); break;
    case shown_text::author_name: text = s.default_author_name; break;
    case shown_text::author_weblink: text = s.default_author_weblink; break;
    }
    // The setting keeps its whole text; the field shows what it can take.
    return std::string(utf8_prefix(text, size_t(std::max(max_length, 0))));
}

void hold_output_counts(::quendel::settings::global_settings& s, int32_t limit) {
    const int64_t channels = limit < 0 ? 256 : limit;
    const int64_t stereo = std::clamp<int64_t>(s.stereo_outputs, 0, channels / 2);
    const int64_t mono = std::clamp<int64_t>(s.mono_outputs, 0, channels - 2 * stereo);
    s.stereo_outputs = int32_t(stereo);
    s.mono_outputs = int32_t(mono);
}

} // namespace VST::quendel::settings_page

namespace VST::quendel {

void construct_settings_page(construction_plan& plan) {
    using namespace settings_page;
    CVSTEffectEditor& e = plan.editor();
    make_tabs(plan);
    // Between -77 and -78 in the run; nothing the page shows before it reads the counts, and the
    // surround menus take their item count from it.
    hold_output_counts(e.settings, e.engine.get_output_channel_count());
    for (const display_row& r : displays()) make_display(plan, r);
    make_hidden_number(plan);
    for (const button_row& r : buttons()) make_button(plan, r);
    for (const menu_row& r : menus()) make_menu_row(plan, r);
    for (const text_row& r : text_fields()) make_text_field(plan, r);
    make_cover(plan);
    make_library_row(plan);
}

} // namespace VST::quendel
