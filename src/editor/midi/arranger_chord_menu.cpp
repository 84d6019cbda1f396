#include "editor/midi/arranger_chord_menu.h"

#include "modulation/arranger_chords.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_region.h"
#include "modulation/midi_region_ex.h"

namespace VST::quendel {

namespace {

using platform::option_menu::node;
using chord_entry_row = arranger_chord_entry;

constexpr chord_entry_row chord_sep{0, 0, {}};

// The catalogue, family by family; separators are type 0.
constexpr chord_entry_row chord_family_plain[] = {
    {1, 1, {0}},       {2, 2, {0, 4}},     {88, 2, {-8, 0}},  {3, 3, {0, 4, 7}}, {4, 3, {-8, -5, 0}},
    {5, 3, {-5, 0, 4}}, chord_sep,         {6, 2, {0, 3}},    {89, 2, {-9, 0}},  {7, 3, {0, 3, 7}},
    {8, 3, {-9, -5, 0}}, {9, 3, {-5, 0, 3}}};
constexpr chord_entry_row chord_family_7[] = {
    {100, 2, {0, 10}},        {101, 2, {-2, 0}},        {97, 3, {0, 4, 10}},      {98, 3, {-8, -2, 0}},
    {99, 3, {-2, 0, 4}},      {10, 4, {0, 4, 7, 10}},   {11, 4, {-8, -5, -2, 0}}, {12, 4, {-5, -2, 0, 4}},
    {13, 4, {-2, 0, 4, 7}},   chord_sep,                {23, 3, {0, 3, 10}},      {14, 4, {0, 3, 7, 10}},
    {15, 4, {-2, 0, 3, 7}}};
constexpr chord_entry_row chord_family_sus2[] = {{16, 3, {0, 2, 7}}};
constexpr chord_entry_row chord_family_sus4[] = {{17, 3, {0, 5, 7}}, {18, 3, {-5, 0, 5}}};
constexpr chord_entry_row chord_family_5[] = {{19, 2, {0, 7}}, {20, 2, {-5, 0}}};
constexpr chord_entry_row chord_family_5_6[] = {{21, 3, {0, 7, 9}}, {22, 3, {-5, -3, 0}}};
constexpr chord_entry_row chord_family_5_7[] = {{93, 3, {0, 7, 10}}, {94, 3, {-5, -2, 0}}, {95, 3, {-2, 0, 7}}};
constexpr chord_entry_row chord_family_5_ma7[] = {{104, 3, {0, 7, 11}}, {105, 3, {-5, -1, 0}}, {106, 3, {-1, 0, 7}}};
constexpr chord_entry_row chord_family_6_b5[] = {{96, 3, {0, 6, 9}}};
constexpr chord_entry_row chord_family_6[] = {{24, 4, {0, 4, 7, 9}},   {25, 4, {-8, -5, -3, 0}}, chord_sep,
                                    {26, 3, {0, 3, 9}},      {27, 4, {0, 3, 7, 9}},    {28, 4, {-9, -5, -3, 0}},
                                    {29, 4, {-5, -3, 0, 3}}};
constexpr chord_entry_row chord_family_7sus4[] = {{30, 4, {0, 5, 7, 10}}, {31, 4, {-7, -5, -2, 0}}, {32, 4, {-5, -2, 0, 5}},
                                        {33, 4, {-2, 0, 5, 7}}};
constexpr chord_entry_row chord_family_dim[] = {{34, 3, {0, 3, 6}}, {35, 4, {0, 3, 6, 9}}};
constexpr chord_entry_row chord_family_ma7[] = {
    {102, 2, {0, 11}},      {103, 2, {-1, 0}},        {107, 3, {0, 4, 11}},     {108, 3, {-8, -1, 0}},
    {109, 3, {-1, 0, 4}},   {36, 4, {0, 4, 7, 11}},   {37, 4, {-8, -5, -1, 0}}, {38, 4, {-5, -1, 0, 4}},
    {39, 4, {-1, 0, 4, 7}}, chord_sep,                {110, 3, {0, 3, 11}},     {111, 3, {-9, -1, 0}},
    {112, 3, {-1, 0, 3}},   {40, 4, {0, 3, 7, 11}},   {41, 4, {-9, -5, -1, 0}}, {42, 4, {-5, -1, 0, 3}},
    {43, 4, {-1, 0, 3, 7}}};
constexpr chord_entry_row chord_family_add9[] = {{44, 4, {0, 2, 4, 7}},   {45, 4, {-10, -8, -5, 0}}, {46, 4, {-8, -5, 0, 2}},
                                       {47, 4, {-5, 0, 2, 4}},  chord_sep,                 {48, 4, {0, 2, 3, 7}},
                                       {49, 4, {-10, -9, -5, 0}}, {50, 4, {-9, -5, 0, 2}}, {51, 4, {-5, 0, 2, 3}}};
constexpr chord_entry_row chord_family_add11[] = {{52, 4, {-5, 0, 4, 5}}, {53, 4, {0, 3, 5, 7}}};
constexpr chord_entry_row chord_family_6_9[] = {
    {54, 4, {0, 2, 4, 9}},          {55, 4, {-10, -8, -3, 0}},     {56, 4, {-8, -3, 0, 2}},
    chord_sep,                      {57, 5, {0, 2, 4, 7, 9}},      {58, 5, {-10, -8, -5, -3, 0}},
    {59, 5, {-8, -5, -3, 0, 2}},    {60, 5, {-5, -3, 0, 2, 4}},    chord_sep,
    {61, 4, {0, 2, 3, 9}},          chord_sep,                     {62, 5, {0, 2, 3, 7, 9}},
    {63, 5, {-10, -9, -5, -3, 0}},  {64, 5, {-9, -5, -3, 0, 2}},   {65, 5, {-5, -3, 0, 2, 3}},
    {66, 5, {-3, 0, 2, 3, 7}}};
constexpr chord_entry_row chord_family_b5[] = {{90, 2, {0, 6}}, {91, 3, {0, 4, 6}}, {92, 3, {-6, 0, 4}}};
constexpr chord_entry_row chord_family_7_b5[] = {{67, 4, {0, 4, 6, 10}}, {68, 4, {-2, 0, 4, 6}}, chord_sep,
                                       {69, 4, {0, 3, 6, 10}}};
constexpr chord_entry_row chord_family_ma7sus2[] = {{70, 4, {0, 2, 7, 11}}, {71, 4, {-5, -1, 0, 2}}, {72, 4, {-1, 0, 2, 7}}};
constexpr chord_entry_row chord_family_7_9[] = {{73, 5, {0, 2, 4, 7, 10}},    {74, 5, {-10, -8, -5, -2, 0}},
                                      {75, 5, {-8, -5, -2, 0, 2}},  {76, 5, {-5, -2, 0, 2, 4}},
                                      {77, 5, {-2, 0, 2, 4, 7}},    chord_sep,
                                      {78, 5, {0, 2, 3, 7, 10}}};
constexpr chord_entry_row chord_family_aug[] = {{79, 3, {0, 4, 8}}};
constexpr chord_entry_row chord_family_aug7[] = {{80, 4, {0, 4, 8, 10}}, {81, 4, {-8, -4, -2, 0}}, {82, 4, {-4, -2, 0, 4}},
                                       {83, 4, {-2, 0, 4, 8}}};
constexpr chord_entry_row chord_family_aug_ma7[] = {{84, 4, {0, 4, 8, 11}}, {85, 4, {-8, -4, -1, 0}}, {86, 4, {-4, -1, 0, 4}},
                                          {87, 4, {-1, 0, 4, 8}}};

const arranger_chord_family chord_families[] = {
    {"", chord_family_plain},          {"7", chord_family_7},
    {"sus 2", chord_family_sus2},      {"sus 4", chord_family_sus4},
    {"5", chord_family_5},             {"5/6", chord_family_5_6},
    {"5/7", chord_family_5_7},         {"5 / ma 7", chord_family_5_ma7},
    {"6 / b5", chord_family_6_b5},     {"6", chord_family_6},
    {"7 sus 4", chord_family_7sus4},   {"Dim", chord_family_dim},
    {"ma 7", chord_family_ma7},        {"add 9", chord_family_add9},
    {"add 11", chord_family_add11},    {"6/9", chord_family_6_9},
    {"b5", chord_family_b5},           {"7 / b5", chord_family_7_b5},
    {"/ ma 7 sus 2", chord_family_ma7sus2}, {"7/9", chord_family_7_9},
    {"aug", chord_family_aug},         {"aug 7", chord_family_aug7},
    {"aug / ma 7", chord_family_aug_ma7},
};

// Octave texts of the key items, octave -2 first.
constexpr const char* chord_octave_texts[] = {"-2", "-1", " 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8"};

} // namespace

std::span<const arranger_chord_family> arranger_chord_families() { return chord_families; }

chord_type_option_menu::chord_type_option_menu(void* owner, dsp::sampler::arranger_dsp_module* bound,
                                               VST::Controls::CVSTControlListener* view_listener)
    : menu_ex<int>(owner), module(bound), listener(view_listener) {
    rebuild();
}

std::string chord_type_option_menu::note_list_label(int32_t root, std::span<const int32_t> offsets) {
    if (offsets.size() < 2 || offsets.size() > 5) return {};
    std::string text = " (";
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (i) text += ' ';
        text += dsp::sampler::arranger_root_name(dsp::sampler::pitch_class_of(root + offsets[i]));
    }
    return text + ")";
}

void chord_type_option_menu::add_chord_item(node* parent, int32_t root, int32_t type, const std::string& prefix,
                                            const std::string& note_list) {
    std::string text = prefix;
    if (root <= 11 && type >= 1 && type < dsp::sampler::arranger_chord_count)
        text += dsp::sampler::arranger_chord(type).display_name;
    text += note_list;
    const int32_t value = root * 256 + type;
    std::string label = text;
    const int32_t bank = module->get_edit_bank();
    for (const dsp::sampler::arranger_track_region& r : module->get_track_regions()) {
        if (r.bank != bank || r.slot != value) continue;
        const std::string name = r.zone.name();
        if (!name.empty()) {
            label += " * (" + name + ")";
            const midi::midi_region_ex* region = r.zone.region();
            if (region && (region->flags & midi::midi_region::flag_bypass) != 0) label += " (bypassed)";
        }
        break;
    }
    add_item(parent, label, text, value);
}

void chord_type_option_menu::add_chord_groups(node* parent, int32_t root, const std::string& prefix) {
    for (const arranger_chord_family& family : chord_families) {
        node* sub = add_submenu(parent, prefix + family.name, family_value);
        for (const arranger_chord_entry& e : family.entries) {
            if (e.type == 0) {
                add_item(sub, separator_label, family_value, platform::option_menu::separator);
                continue;
            }
            const std::span<const int32_t> keys(e.keys, std::size_t(e.key_count));
            add_chord_item(sub, root, e.type, prefix, e.key_count > 1 ? note_list_label(root, keys) : std::string());
        }
    }
}

void chord_type_option_menu::add_octave_items(node* parent, int32_t pitch_class, const std::string& prefix) {
    for (int32_t k = 0; k < 11; ++k) {
        // No key above 127.
        if (k == 10 && pitch_class > 7) break;
        add_chord_item(parent, 12, pitch_class + 12 * k, prefix, chord_octave_texts[k]);
    }
}

void chord_type_option_menu::rebuild() {
    clear_children(items().first(), nullptr);
    if (!module) return;
    const int32_t mode = module->get_mode();
    switch (mode) {
    case dsp::sampler::arranger_dsp_module::mode_easy:
        add_chord_item(nullptr, 0, 1, "C ", "");
        add_chord_item(nullptr, 0, 6, "C ", " (C D#)");
        break;
    case dsp::sampler::arranger_dsp_module::mode_medium: add_chord_groups(nullptr, 0, "C "); break;
    case dsp::sampler::arranger_dsp_module::mode_complex:
        for (int32_t root = 0; root < 12; ++root) {
            const std::string name = dsp::sampler::arranger_root_name(root);
            add_chord_groups(add_submenu(nullptr, name, root_value), root, name + " ");
        }
        break;
    case dsp::sampler::arranger_dsp_module::mode_single:
        for (int32_t root = 0; root < 12; ++root) {
            const std::string name = dsp::sampler::arranger_root_name(root);
            add_octave_items(add_submenu(nullptr, name, root_value), root, name);
        }
        break;
    default: break;
    }
    const bool with_harmonizer = mode == dsp::sampler::arranger_dsp_module::mode_easy ||
                                 mode == dsp::sampler::arranger_dsp_module::mode_medium;
    if (with_harmonizer) {
        add_item(nullptr, separator_label, family_value, platform::option_menu::separator);
        add_item(nullptr, "auto chord harmonizer", harmonizer_value);
    }
    // Slots are positive: a stored slot of -1 or -2 must not check a submenu.
    const int32_t slot = module->get_edit_slot();
    if (slot > 0)
        if (node* n = platform::option_menu::find_item_by_int(*this, slot)) set_checked_path(n, true);
    if (with_harmonizer && module->has_option(dsp::sampler::arranger_dsp_module::option_harmoniser))
        if (node* n = platform::option_menu::find_item_by_int(*this, harmonizer_value)) set_checked(n, true);
}

std::string chord_type_option_menu::get_text() {
    if (!module) return {};
    const int32_t slot = module->get_edit_slot();
    if (slot <= 0) return {};
    node* n = platform::option_menu::find_item_by_int(*this, slot);
    return n ? n->get()->short_label : std::string();
}

void chord_type_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) { rebuild(); }

void chord_type_option_menu::item_selected(platform::option_menu::native_view* view, node* item) {
    const int* value = data_of(item);
    if (!module || !value) return;
    if (*value == harmonizer_value)
        module->set_option(dsp::sampler::arranger_dsp_module::option_harmoniser,
                           !module->has_option(dsp::sampler::arranger_dsp_module::option_harmoniser));
    else if (*value > 0)
        module->set_edit_slot(*value);
    menu::item_selected(view, item);
    if (listener) listener->message(message_changed, nullptr);
}

} // namespace VST::quendel
