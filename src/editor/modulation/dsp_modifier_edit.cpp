#include "editor/modulation/dsp_modifier_edit.h"

#include <algorithm>
#include <cmath>

#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/curve_display.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/value_formatters.h"
#include "controls/value_steps.h"
#include "editor/menus/custom_ctrl_option_menu.h"
#include "editor/menus/standard_presets_menu.h"
#include "editor/modulation/dsp_free_matrix_edit.h"
#include "editor/modulation/dsp_modifier_edit_view.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "editor/modulation/modulation_menus.h"
#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "gui/draw_context.h"
#include "modulation/dsp_modifier.h"

namespace VST::quendel {

namespace {

using dsp::sampler::dsp_modifier;
using VST::Controls::CVSTControl;
using VST::Controls::CVSTOnOffButton;
using VST::Controls::CVSTParamDisplayDeluxe;
using VST::Controls::string_convert;

constexpr CColor modrow_black{0, 0, 0, 255};
constexpr uint32_t modrow_menu_style = 0x100000;

// The value kinds' boxes: tags, the shown range as scale and minimum, the steps over it (and the
// step offset of the magnitude step), the text and the reset values.
struct modrow_kind {
    int32_t end_tag;
    int32_t start_tag;
    double range;
    double minimum;
    double steps;
    double step_offset;
    string_convert format;
    float end_default;
    float start_default;
    bool magnitude_step;
};

// Kinds 7 and 10 share one pair of boxes (tags 22 and 23); kind 9 has key menus.
const modrow_kind modrow_kinds[12] = {
    {4, 9, 200, -100, 2000, 0, &VST::Controls::format_percent_one_decimal, 0.5f, 0.5f, false},
    {5, 10, 44000, -22000, 4400000, -2200000, &VST::Controls::format_frequency, 0.5f, 0.5f, true},
    {6, 11, 132, -120, 1320, 0, &VST::Controls::format_decibel, 0.9090909f, 0.9090909f, false},
    {0, 8, 120, -60, 12000, 0, &VST::Controls::format_semitones_fine, 0.5f, 0.5f, false},
    {7, 12, 19800, -9900, 1980000, -990000, &VST::Controls::format_time, 0.5f, 0.5f, true},
    {91, 92, 200, -100, 200, 0, &VST::Controls::format_pan, 0.5f, 0.5f, false},
    {20, 21, 200, 0, 2000, 0, &VST::Controls::format_percent_one_decimal, 0.5f, 0.0f, false},
    {22, 23, 254, -127, 254, 0, &VST::Controls::format_semitones_signed, 0.5f, 0.5f, false},
    {24, 25, 127, 0, 127, 0, &VST::Controls::format_integer, 1.0f, 0.0f, false},
    {28, 29, 0, 0, 0, 0, nullptr, 1.0f, 0.0f, false},
    {22, 23, 254, -127, 254, 0, &VST::Controls::format_velocity_offset, 0.5f, 0.5f, false},
    {70, 71, 800, 0, 8000, 0, &VST::Controls::format_percent_one_decimal, 0.125f, 0.125f, false},
};

// The layout, from the row's top-left corner.
constexpr CRect modrow_off_rect{2, 2, 15, 15};
constexpr CRect modrow_source_rect{17, 2, 108, 16};
constexpr CRect modrow_destination_rect{122, 2, 213, 16};
constexpr CRect modrow_learn_rect{3, 19, 14, 33};
constexpr CRect modrow_number_rect{17, 19, 50, 33};
constexpr CRect modrow_start_rect{53, 19, 108, 33};
constexpr CRect modrow_end_rect{122, 19, 177, 33};
constexpr CRect modrow_open_rect{180, 19, 213, 33};
constexpr CRect modrow_step_switch_rect{3, 36, 50, 50};
constexpr CRect modrow_panel_rect{54, 37, 212, 81};
constexpr CRect modrow_upper_half_rect{133, 37, 212, 81};
constexpr CRect modrow_curve_amount_rect{17, 52, 50, 66};
constexpr CRect modrow_linear_rect{4, 55, 13, 64};
constexpr CRect modrow_presets_rect{3, 52, 50, 66};
constexpr CRect modrow_lower_amount_rect{17, 68, 50, 82};
constexpr CRect modrow_step_count_rect{3, 68, 50, 82};
constexpr CRect modrow_smooth_rect{3, 84, 50, 98};
constexpr CRect modrow_smoothing_rect{54, 84, 140, 98};
constexpr CRect modrow_step_curve_rect{141, 84, 212, 98};

// The controls' looks in the shared bitmap (its row-looks block).
constexpr CCoord modrow_looks_y = 380;
constexpr CPoint modrow_small_display{0, modrow_looks_y};   // 33 wide, three rows of 14
constexpr CPoint modrow_box_display{40, modrow_looks_y};    // 55 wide
constexpr CPoint modrow_smoothing_display{100, modrow_looks_y}; // 86 wide
constexpr CPoint modrow_step_curve_display{190, modrow_looks_y}; // 71 wide
constexpr CPoint modrow_menu_look{270, modrow_looks_y};     // 91 wide, plain and pressed
constexpr CPoint modrow_off_look{370, modrow_looks_y};      // 13 x 13, 8 frames
constexpr CPoint modrow_learn_look{390, modrow_looks_y};    // 11 x 14, 2 frames
constexpr CPoint modrow_open_look{410, modrow_looks_y};     // 33 x 14, 2 frames
constexpr CPoint modrow_step_switch_look{450, modrow_looks_y}; // 47 x 14, 2 frames
constexpr CPoint modrow_smooth_look{500, modrow_looks_y};   // 47 x 14, 2 frames
constexpr CPoint modrow_count_display{80, 430};             // 47 wide
constexpr CPoint modrow_linear_look{0, 430};                // 9 x 9, 2 frames
constexpr CPoint modrow_presets_look{20, 430};              // 47 wide, plain and pressed

CRect modrow_moved(const CRect& r, CCoord x, CCoord y) { return CRect(r.left + x, r.top + y, r.right + x, r.bottom + y); }

CPoint modrow_down(const CPoint& p, CCoord rows) { return CPoint(p.x, p.y + rows); }

float modrow_unit(double v) { return v > 0.0 ? (v < 1.0 ? float(v) : 1.0f) : 0.0f; }

bool modrow_is_on(float v) { return v == 1.0f; }

bool modrow_learn_source(int32_t s) {
    return s == dsp::sampler::source_midi_automation || s == dsp::sampler::source_host_automation ||
           s == dsp::sampler::source_custom_control;
}

bool modrow_number_source(int32_t s) {
    return s == dsp::sampler::source_midi_automation || s == dsp::sampler::source_host_automation;
}

} // namespace

float dsp_modifier_edit::neutral_level(int32_t kind) {
    switch (kind) {
    case dsp::sampler::kind_volume: return 0.9090909f;
    case dsp::sampler::kind_play_range:
    case dsp::sampler::kind_note_on: return 0.0f;
    case dsp::sampler::kind_tempo: return 0.125f;
    default: return 0.5f;
    }
}

// ---- construction ------------------------------------------------------------------------------

dsp_modifier_edit::dsp_modifier_edit(const modifier_row_args& a)
    : CVSTControl(a.rect, a.listener, 0, a.background), modifier(a.modifier), node(a.node), engine(a.engine),
      section_id(a.section_id), modules(a.modules), row_listener(a.listener), shared_bitmap(a.shared_bitmap),
      background_origin(a.background_offset), font_name(a.font_name), font_size(a.font_size), colours(a.colours),
      automation(a.automation), module_rack(a.rack), modifier_list(a.list) {
    try {
        make_children(a);
    } catch (...) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->forget();
        children.clear();
        throw;
    }
    layout_children();
    update_curves();
    update_controls();
}

dsp_modifier_edit::~dsp_modifier_edit() {
    // In reverse of their making; each lets its shared menu go with it.
    mouse_target = nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        (*it)->setParentView(nullptr);
        (*it)->setParentFrame(nullptr);
        (*it)->forget();
    }
}

template <class Control>
Control* dsp_modifier_edit::own(Control* control) {
    try {
        children.push_back(control);
    } catch (...) {
        control->forget();
        throw;
    }
    return control;
}

automation_param_display* dsp_modifier_edit::make_box(const modifier_row_args& a, int32_t tag, int32_t kind, bool end) {
    const modrow_kind& k = modrow_kinds[kind];
    const VST::Controls::menu_ref menu(automation.menu);
    auto* box = new automation_param_display(
        end ? modrow_end_rect : modrow_start_rect, this, tag, automation.access, menu, CPoint(),
        make_automation_address(end ? 2 : 1), shared_bitmap, shared_bitmap, k.range, k.minimum, k.steps, k.step_offset,
        10.0, shared_bitmap, 0, 2, 3, font_name, colours.text, automation.colours[0], automation.colours[1],
        automation.colours[2], modrow_black, modrow_black, CPoint(-3, -1), font_size, platform::gui::kRightText,
        k.format, true, modrow_box_display, modrow_down(modrow_box_display, 14), modrow_down(modrow_box_display, 14),
        colours.active_text, shared_bitmap, modrow_down(modrow_box_display, 28), nullptr, CPoint(), "", 32,
        colours.active_text, 0, 0, 0, nullptr, true, false);
    own(box);
    if (k.magnitude_step) box->step_callback = &large_value_step;
    box->setDefaultValue(end ? k.end_default : k.start_default);
    (void)a;
    return box;
}

void dsp_modifier_edit::make_value_boxes(const modifier_row_args& a, int32_t kind) {
    const modrow_kind& k = modrow_kinds[kind];
    boxes[std::size_t(kind)].end = make_box(a, k.end_tag, kind, true);
    boxes[std::size_t(kind)].start = make_box(a, k.start_tag, kind, false);
}

CVSTParamDisplayDeluxe* dsp_modifier_edit::make_plain(const modifier_row_args&, const CRect& rect, int32_t tag,
                                                      double range, double minimum, double steps,
                                                      string_convert format, bool amount_text) {
    const CColor& text = amount_text ? colours.amount_text : colours.text;
    const CCoord w = rect.width();
    const CPoint look = w >= 80   ? modrow_smoothing_display
                        : w >= 60 ? modrow_step_curve_display
                        : w >= 45 ? modrow_count_display
                                  : modrow_small_display;
    return own(new CVSTParamDisplayDeluxe(rect, this, tag, shared_bitmap, shared_bitmap, range, minimum, steps, 0.0, 10.0,
                                          shared_bitmap, 0, 2, 3, font_name, text, modrow_black, modrow_black,
                                          CPoint(-3, -1), font_size, platform::gui::kRightText, format, true, look,
                                          modrow_down(look, 14), modrow_down(look, 14), colours.active_text,
                                          shared_bitmap, modrow_down(look, 28), nullptr, CPoint(), "", 32,
                                          colours.active_text, 0, 0, 0, nullptr));
}

CVSTOnOffButton* dsp_modifier_edit::make_switch(const CRect& rect, int32_t tag, const CPoint& look, int32_t height) {
    return own(new CVSTOnOffButton(rect, this, tag, shared_bitmap, nullptr, 0, look, height, true));
}

void dsp_modifier_edit::make_children(const modifier_row_args& a) {
    // In the order of the tags: 0, 1, 2, 3, 4 to 12, 13, ...
    const auto menu_control = [&](const CRect& rect, int32_t tag, platform::option_menu::menu* menu,
                                  const char* text) {
        return own(new VST::Controls::vst_option_menu(
            rect, this, tag, shared_bitmap, shared_bitmap, modrow_menu_look, modrow_menu_style, modrow_black,
            modrow_black, font_name, colours.text, CPoint(-3, -1), font_size, platform::gui::kCenterText, menu, text,
            false, 1, modrow_menu_look, modrow_down(modrow_menu_look, 14), colours.active_text,
            modrow_down(modrow_menu_look, 14), CPoint(), CRect()));
    };

    boxes[dsp::sampler::kind_pitch].end = make_box(a, 0, dsp::sampler::kind_pitch, true);
    {
        memory::intrusive_ptr<mod_source_option_menu> sources(
            new mod_source_option_menu(a.menu_owner, modifier, modules, section_id, engine));
        source_menu = menu_control(modrow_source_rect, tag_source, sources.get(), "none");
        memory::intrusive_ptr<mod_dest_option_menu> destinations(
            new mod_dest_option_menu(a.menu_owner, modifier, modules, section_id, engine));
        destination_menu = menu_control(modrow_destination_rect, tag_destination, destinations.get(), "none");
    }
    controller = make_plain(a, modrow_number_rect, tag_controller, 127, 0, 127, &VST::Controls::format_number_sign, false);
    for (int32_t kind : {dsp::sampler::kind_percent, dsp::sampler::kind_frequency, dsp::sampler::kind_volume,
                         dsp::sampler::kind_time})
        boxes[std::size_t(kind)].end = make_box(a, modrow_kinds[kind].end_tag, kind, true);
    boxes[dsp::sampler::kind_pitch].start = make_box(a, 8, dsp::sampler::kind_pitch, false);
    for (int32_t kind : {dsp::sampler::kind_percent, dsp::sampler::kind_frequency, dsp::sampler::kind_volume,
                         dsp::sampler::kind_time})
        boxes[std::size_t(kind)].start = make_box(a, modrow_kinds[kind].start_tag, kind, false);

    off_switch = own(new automation_on_off_button(modrow_off_rect, this, tag_off, automation.access,
                                                  VST::Controls::menu_ref(automation.menu), CPoint(),
                                                  make_automation_address(0), shared_bitmap, nullptr, 0,
                                                  modrow_off_look, 13, true, true, false));
    open_switch = make_switch(modrow_open_rect, tag_open, modrow_open_look, 14);
    curve_amount = make_plain(a, modrow_curve_amount_rect, tag_curve, 200, -100, 2000, &VST::Controls::format_one_decimal, true);
    response = own(new VST::Controls::curve_display(
        modrow_panel_rect, this, tag_response, getBackground(),
        CPoint(background_origin.x + 54, background_origin.y + look_curve + 37), 0.0f, 1.0f, 0, colours.curve_fill,
        colours.curve_line));
    make_value_boxes(a, dsp::sampler::kind_panorama);
    lower_curve_amount =
        make_plain(a, modrow_lower_amount_rect, tag_lower_curve, 200, -100, 2000, &VST::Controls::format_one_decimal, true);
    upper_half = own(new VST::Controls::curve_display(
        modrow_upper_half_rect, this, tag_upper_half, getBackground(),
        CPoint(background_origin.x + 133, background_origin.y + look_curve + 37), 0.0f, 1.0f, 0, colours.curve_fill,
        colours.curve_line));
    linear_switch = make_switch(modrow_linear_rect, tag_linear, modrow_linear_look, 9);
    make_value_boxes(a, dsp::sampler::kind_intensity);
    make_value_boxes(a, dsp::sampler::kind_tempo);
    make_value_boxes(a, dsp::sampler::kind_glide_keys);
    boxes[dsp::sampler::kind_velocity] = boxes[dsp::sampler::kind_glide_keys];
    make_value_boxes(a, dsp::sampler::kind_play_range);
    {
        // The key menus write the key through the engine themselves; they carry no address.
        memory::intrusive_ptr<modifier_max_area_key_menu> ends(
            new modifier_max_area_key_menu(a.menu_owner, engine, 36, modifier, section_id));
        boxes[dsp::sampler::kind_note_on].end = menu_control(modrow_end_rect, tag_end_key, ends.get(), "C 1");
        memory::intrusive_ptr<modifier_min_area_key_menu> starts(
            new modifier_min_area_key_menu(a.menu_owner, engine, 36, modifier, section_id));
        boxes[dsp::sampler::kind_note_on].start = menu_control(modrow_start_rect, tag_start_key, starts.get(), "C 1");
    }
    key_range = make_plain(a, modrow_number_rect, tag_key_range, 126, 1, 126, &VST::Controls::format_semitones, false);
    key_range->setDefaultValue(1.0f);
    learn_button = make_switch(modrow_learn_rect, tag_learn, modrow_learn_look, 14);
    step_table_switch = make_switch(modrow_step_switch_rect, tag_step_table, modrow_step_switch_look, 14);
    step_editor = own(new dsp_free_matrix_edit(modifier, modrow_panel_rect, getBackground(),
                                               CPoint(background_origin.x + 54, background_origin.y + look_step_table + 37),
                                               colours.bars, colours.line, colours.line_outline, colours.curve_line,
                                               shared_bitmap));
    step_count = make_plain(a, modrow_step_count_rect, tag_step_count, 62, 2, 62, &VST::Controls::format_integer, false);
    step_count->setDefaultValue(float(14.0 / 62.0));
    {
        memory::intrusive_ptr<standard_presets_menu_ex> presets;
        if (engine)
            presets = new standard_presets_menu_ex(*engine, modifier->get_custom_curve(), this,
                                                   "com.files.main/presets/Modifier Controller", a.menu_owner, "", 0,
                                                   "qwp", chunks::make_tag("cmsm"), message_module_preset_loaded);
        step_presets = own(new VST::Controls::dynamic_option_menu_ex(
            modrow_presets_rect, this, tag_step_presets, presets.get(), shared_bitmap, shared_bitmap,
            modrow_presets_look, 0, modrow_black, modrow_black, font_name, colours.text, CPoint(), font_size,
            platform::gui::kCenterText, modrow_presets_look, modrow_down(modrow_presets_look, 14), colours.active_text,
            modrow_down(modrow_presets_look, 14), CPoint()));
    }
    smooth_switch = make_switch(modrow_smooth_rect, tag_smooth_steps, modrow_smooth_look, 14);
    step_smoothing =
        make_plain(a, modrow_smoothing_rect, tag_step_smoothing, 100, 0, 1000, &VST::Controls::format_one_decimal, true);
    step_smoothing->setDefaultValue(1.0f);
    step_curve = make_plain(a, modrow_step_curve_rect, tag_step_curve, 200, -100, 2000, &VST::Controls::format_one_decimal, true);
    step_curve->setDefaultValue(0.35f);
    {
        memory::intrusive_ptr<custom_ctrl_option_menu> customs(new custom_ctrl_option_menu(a.menu_owner, *modifier));
        custom_control = menu_control(modrow_number_rect, tag_custom_control, customs.get(), "- -");
    }
    set_shared_box_texts();
}

dsp::sampler::automation_item dsp_modifier_edit::make_automation_address(int32_t parameter) const {
    dsp::sampler::automation_item item;
    item.target_type = dsp::sampler::automation_item::target_section_modulation;
    if (engine) {
        in_engine_section(*engine, [&] {
            project& p = engine->get_project();
            item.set_index = p.get_selected_multi_position();
            dsp::sampler::layer_audio* layer = p.get_selected_layer();
            item.layer_id = layer ? layer->get_id() : 0;
        });
    }
    item.section_id = section_id;
    item.group_id = modifier->get_id();
    item.parameter = parameter;
    item.minimum = 0.0f;
    item.maximum = 1.0f;
    return item;
}

// ---- state -----------------------------------------------------------------------------------

bool dsp_modifier_edit::is_open_panel() const {
    return modifier->curve_applies() && modifier->has_flag(dsp::sampler::modifier_show_curve);
}

bool dsp_modifier_edit::step_mode() const {
    // Pitchbend has no step table: its two halves stay whatever the flag says.
    return modifier->has_flag(dsp::sampler::modifier_custom_curve) && !modifier->is_source_kind_4();
}

bool dsp_modifier_edit::smooth_mode() const { return modifier->has_flag(dsp::sampler::modifier_stepped); }

int32_t dsp_modifier_edit::get_height() const {
    if (!is_open_panel()) return closed_height;
    return step_mode() ? step_table_height : curve_height;
}

CCoord dsp_modifier_edit::get_center() const { return size_.top + get_height() / 2; }

CCoord dsp_modifier_edit::look_offset() const {
    if (is_open_panel()) return step_mode() ? look_step_table : look_curve;
    return modifier->shows_start_value() ? look_closed_with_start : look_closed;
}

VST::Controls::CVSTControl* dsp_modifier_edit::end_box(int32_t kind) const {
    return kind >= 0 && kind < 12 ? boxes[std::size_t(kind)].end : nullptr;
}

VST::Controls::CVSTControl* dsp_modifier_edit::start_box(int32_t kind) const {
    return kind >= 0 && kind < 12 ? boxes[std::size_t(kind)].start : nullptr;
}

VST::Controls::CVSTControl* dsp_modifier_edit::child(int32_t tag) const {
    const int32_t kind = modifier->get_value_kind();
    if (CVSTControl* e = end_box(kind); e && e->getTag() == tag) return e;
    if (CVSTControl* s = start_box(kind); s && s->getTag() == tag) return s;
    for (platform::gui::CView* v : children)
        if (auto* c = dynamic_cast<CVSTControl*>(v); c && c->getTag() == tag) return c;
    return nullptr;
}

bool dsp_modifier_edit::draws(const platform::gui::CView* c) const {
    if (!c) return false;
    const int32_t kind = modifier->get_value_kind();
    const int32_t source = modifier->get_source_kind();
    if (c == end_box(kind)) return modifier->shows_end_value();
    if (c == start_box(kind)) return modifier->shows_start_value();
    for (const box_pair& b : boxes)
        if (c == b.end || c == b.start) return false;
    if (c == source_menu || c == destination_menu || c == off_switch) return true;
    if (c == controller) return modrow_number_source(source);
    if (c == custom_control) return source == dsp::sampler::source_custom_control;
    if (c == learn_button) return modrow_learn_source(source);
    if (c == key_range) return modifier->shows_key_range();
    if (!modifier->curve_applies()) return false;
    if (c == open_switch) return true;
    if (!is_open_panel()) return false;
    const bool bipolar = modifier->is_source_kind_4();
    if (step_mode()) {
        if (c == step_editor || c == step_count || c == step_presets || c == smooth_switch) return true;
        if (c == step_smoothing || c == step_curve) return smooth_mode();
    } else {
        if (c == response || c == curve_amount || c == linear_switch) return true;
    }
    if (c == step_table_switch) return !bipolar;
    if (c == upper_half || c == lower_curve_amount) return bipolar;
    return false;
}

bool dsp_modifier_edit::takes_mouse(const platform::gui::CView* c) const {
    // Only what the row shows takes the mouse: a locked value or routing is shown but fixed.
    if (!draws(c)) return false;
    const int32_t kind = modifier->get_value_kind();
    if (c == end_box(kind)) return modifier->end_value_editable();
    if (c == start_box(kind)) return modifier->start_value_editable();
    if (c == source_menu || c == destination_menu) return !modifier->has_flag(dsp::sampler::modifier_locked);
    return true;
}

std::vector<platform::gui::CView*> dsp_modifier_edit::mouse_order() const {
    const int32_t kind = modifier->get_value_kind();
    return {end_box(kind),   start_box(kind),   open_switch,  curve_amount, step_table_switch,
            step_count,      smooth_switch,     step_smoothing, step_curve, step_presets,
            linear_switch,   response,          step_editor,  lower_curve_amount, upper_half,
            source_menu,     destination_menu,  controller,   custom_control, off_switch,
            learn_button,    key_range};
}

void dsp_modifier_edit::sync_visibility() {
    // The text-field displays answer the mouse and the idle only while visible.
    for (platform::gui::CView* v : children) {
        const bool on = draws(v);
        if (v->isVisible() != on) v->setVisible(on);
    }
}

bool dsp_modifier_edit::hit_child(const CPoint& where) {
    sync_visibility();
    for (platform::gui::CView* c : mouse_order())
        if (takes_mouse(c) && c->hitTest(where, -1)) return true;
    return false;
}

// ---- selection -------------------------------------------------------------------------------

void dsp_modifier_edit::set_selected(bool on) {
    if (modifier->is_selected() == on) return;
    modifier->set_flag(dsp::sampler::modifier_selected, on);
    if (modifier->is_module_source() && module_rack) {
        const int32_t id = modifier->get_source_module_id();
        module_rack->select_module(id, on);
        if (on && engine) {
            dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine);
            if (layer && (layer->get_view_options() & dsp::sampler::layer_audio::view_open_feeding_module))
                module_rack->open_module(id);
        }
        module_rack->scroll_to_module(id);
    }
    setDirty(true);
}

// ---- refresh ---------------------------------------------------------------------------------

void dsp_modifier_edit::set_unit(CVSTControl* control, double value) {
    if (!control) return;
    const float v = modrow_unit(value);
    if (control->getValue() != v) control->setValue(v);
}

void dsp_modifier_edit::set_switch(CVSTControl* control, bool on) { set_unit(control, on ? 1.0 : 0.0); }

void dsp_modifier_edit::update_range_values() {
    const double upper = modifier->get_upper_normalized();
    const double lower = modifier->get_lower_normalized();
    for (int32_t kind = 0; kind < 12; ++kind) {
        if (kind == dsp::sampler::kind_note_on) continue;
        set_unit(boxes[std::size_t(kind)].end, upper);
        set_unit(boxes[std::size_t(kind)].start, lower);
    }
}

void dsp_modifier_edit::set_shared_box_texts() {
    const bool velocity = modifier->get_value_kind() == dsp::sampler::kind_velocity;
    const string_convert form = velocity ? &VST::Controls::format_velocity_offset : &VST::Controls::format_semitones_signed;
    for (CVSTControl* c : {boxes[dsp::sampler::kind_glide_keys].end, boxes[dsp::sampler::kind_glide_keys].start})
        if (auto* d = dynamic_cast<CVSTParamDisplayDeluxe*>(c); d && d->stringConvert != form) {
            d->setStringConvert(form);
            d->setDirty(true);
        }
}

void dsp_modifier_edit::update_controls() {
    update_range_values();
    const int32_t source = modifier->get_source_kind();
    const int32_t destination = modifier->get_destination();
    string_convert numbers = &VST::Controls::format_integer;
    if (source == dsp::sampler::source_key_distance || source == dsp::sampler::source_key_up ||
        source == dsp::sampler::source_key_down)
        numbers = &VST::Controls::format_semitones;
    else if (destination == dsp::sampler::destination_play_range || destination == dsp::sampler::destination_velocity)
        numbers = &VST::Controls::format_velocity;
    for (CVSTControl* c : {boxes[dsp::sampler::kind_play_range].end, boxes[dsp::sampler::kind_play_range].start})
        if (auto* d = dynamic_cast<CVSTParamDisplayDeluxe*>(c); d && d->stringConvert != numbers) {
            d->setStringConvert(numbers);
            d->setDirty(true);
        }
    set_shared_box_texts();
    set_switch(step_table_switch, modifier->has_flag(dsp::sampler::modifier_custom_curve));
    const int32_t steps = std::clamp(modifier->get_custom_curve().get_step_count(), dsp_free_matrix_edit::min_steps,
                                     dsp_free_matrix_edit::max_steps);
    set_unit(step_count, double(steps - 2) / 62.0);
    set_switch(smooth_switch, smooth_mode());
    set_unit(step_smoothing, double(modifier->get_step_smoothing()) * 0.01);
    set_unit(step_curve, (double(modifier->get_smoothing_bend()) + 100.0) * 0.005);
    const bool note_off = destination == dsp::sampler::destination_note_off;
    boxes[dsp::sampler::kind_intensity].end->setDefaultValue(note_off ? 0.0f : 0.5f);
    boxes[dsp::sampler::kind_intensity].start->setDefaultValue(note_off ? 0.5f : 0.0f);
    set_unit(controller, double(modifier->get_controller()) / 127.0);
    set_unit(key_range, (double(modifier->get_key_range()) - 1.0) / 126.0);
    set_switch(open_switch, modifier->has_flag(dsp::sampler::modifier_show_curve));
    set_switch(linear_switch, modifier->has_flag(dsp::sampler::modifier_linear));
    setDirty(true);
}

void dsp_modifier_edit::update_curves() {
    set_unit(curve_amount, (double(modifier->get_curve()) + 100.0) * 0.005);
    set_unit(lower_curve_amount, (double(modifier->get_lower_curve()) + 100.0) * 0.005);
    set_unit(step_curve, (double(modifier->get_smoothing_bend()) + 100.0) * 0.005);
    const bool bipolar = modifier->is_source_kind_4();
    const CRect r = response->getViewSize();
    const CCoord x = size_.left;
    const CCoord y = size_.top;
    const CRect wanted(x + 54, y + 37, x + (bipolar ? 133 : 212), y + 81);
    if (!(r == wanted)) response->setViewSize(wanted, true);
    const float start = modrow_unit(modifier->get_lower_normalized());
    const float end = modrow_unit(modifier->get_upper_normalized());
    const float neutral = neutral_level(modifier->get_value_kind());
    if (bipolar) {
        response->set_levels(start, neutral);
        set_unit(response, 1.0 - (double(modifier->get_lower_curve()) + 100.0) * 0.005);
        upper_half->set_levels(neutral, end);
        set_unit(upper_half, (double(modifier->get_curve()) + 100.0) * 0.005);
    } else {
        const int32_t source = modifier->get_source_kind();
        const bool aftertouch =
            source == dsp::sampler::source_mono_aftertouch || source == dsp::sampler::source_poly_aftertouch;
        response->set_levels(aftertouch ? neutral : start, end);
        set_unit(response, (double(modifier->get_curve()) + 100.0) * 0.005);
    }
}

// ---- layout and tree -------------------------------------------------------------------------

void dsp_modifier_edit::layout_children() {
    const CCoord x = size_.left;
    const CCoord y = size_.top;
    const auto place = [&](platform::gui::CView* v, const CRect& r) {
        if (!v) return;
        const CRect moved = modrow_moved(r, x, y);
        if (!(v->getViewSize() == moved)) v->setViewSize(moved, true);
    };
    place(off_switch, modrow_off_rect);
    place(source_menu, modrow_source_rect);
    place(destination_menu, modrow_destination_rect);
    place(learn_button, modrow_learn_rect);
    place(controller, modrow_number_rect);
    place(key_range, modrow_number_rect);
    place(custom_control, modrow_number_rect);
    for (const box_pair& b : boxes) {
        place(b.start, modrow_start_rect);
        place(b.end, modrow_end_rect);
    }
    place(open_switch, modrow_open_rect);
    place(step_table_switch, modrow_step_switch_rect);
    place(response, modifier->is_source_kind_4() ? CRect(54, 37, 133, 81) : modrow_panel_rect);
    place(step_editor, modrow_panel_rect);
    place(upper_half, modrow_upper_half_rect);
    place(curve_amount, modrow_curve_amount_rect);
    place(linear_switch, modrow_linear_rect);
    place(step_presets, modrow_presets_rect);
    place(lower_curve_amount, modrow_lower_amount_rect);
    place(step_count, modrow_step_count_rect);
    place(smooth_switch, modrow_smooth_rect);
    place(step_smoothing, modrow_smoothing_rect);
    place(step_curve, modrow_step_curve_rect);
}

void dsp_modifier_edit::setViewSize(const CRect& rect, bool invalidate) {
    CVSTControl::setViewSize(rect, invalidate);
    layout_children();
}

void dsp_modifier_edit::setParentView(platform::gui::CView* view) {
    CVSTControl::setParentView(view);
    for (platform::gui::CView* c : children) c->setParentView(view);
}

void dsp_modifier_edit::setParentFrame(platform::gui::CFrame* frame) {
    CVSTControl::setParentFrame(frame);
    for (platform::gui::CView* c : children) c->setParentFrame(frame);
}

// ---- drawing ---------------------------------------------------------------------------------

void dsp_modifier_edit::draw(CDrawContext* context) {
    sync_visibility();
    if (context) {
        if (CBitmap* ground = getBackground())
            ground->draw(context, size_, CPoint(background_origin.x, background_origin.y + look_offset()));
        // Back to front: boxes, curve panel, menus and switch, automation controls.
        const int32_t kind = modifier->get_value_kind();
        const platform::gui::CView* order[] = {
            end_box(kind),     start_box(kind),  open_switch,   step_editor,      step_count,
            step_presets,      smooth_switch,    step_smoothing, step_curve,      response,
            step_table_switch, curve_amount,     linear_switch, upper_half,       lower_curve_amount,
            source_menu,       destination_menu, off_switch,    controller,       custom_control,
            learn_button,      key_range};
        for (const platform::gui::CView* v : order)
            if (draws(v)) const_cast<platform::gui::CView*>(v)->draw(context);
        if (modifier->is_selected() && shared_bitmap)
            shared_bitmap->drawAlphaBlend(context, size_, selection_look, 255);
    }
    setDirty(false);
}

bool dsp_modifier_edit::isDirty() const {
    auto& self = const_cast<dsp_modifier_edit&>(*this);
    // One exchange: a learn that completes meanwhile raises the mark again.
    if (modifier->take_learned()) {
        self.set_switch(learn_button, false);
        self.set_unit(controller, double(modifier->get_controller()) / 127.0);
        return true;
    }
    for (platform::gui::CView* v : {static_cast<platform::gui::CView*>(controller), static_cast<platform::gui::CView*>(custom_control),
                                    static_cast<platform::gui::CView*>(learn_button)})
        if (draws(v) && v->isDirty()) return true;
    for (platform::gui::CView* v : children)
        if (v != off_switch && draws(v) && v->isDirty()) return true;
    if (CVSTControl::isDirty()) return true;
    return off_switch->isDirty();
}

void dsp_modifier_edit::update(CDrawContext* context) {
    update_range_values();
    for (platform::gui::CView* v : children) v->update(context);
    bool active = true;
    if (engine && modifier->get_destination() == dsp::sampler::destination_panorama) {
        dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine);
        if (layer && layer->get_output_configuration().get_layout_id() > 1) active = false;
    }
    if (off_switch->enabled != active) {
        off_switch->enabled = active;
        off_switch->setDirty(true);
    }
    set_switch(off_switch, modifier->is_off());
}

// ---- mouse -----------------------------------------------------------------------------------

CMouseEventResult dsp_modifier_edit::onMouseDown(CPoint& where, const int32_t& buttons) {
    sync_visibility();
    for (platform::gui::CView* c : mouse_order()) {
        if (!takes_mouse(c) || !c->hitTest(where, buttons)) continue;
        mouse_target = c;
        platform::gui::reference_hold hold(c);
        return c->onMouseDown(where, buttons);
    }
    mouse_target = nullptr;
    return platform::gui::kMouseEventNotHandled;
}

CMouseEventResult dsp_modifier_edit::onMouseUp(CPoint& where, const int32_t& buttons) {
    platform::gui::CView* c = std::exchange(mouse_target, nullptr);
    if (!c) return platform::gui::kMouseEventNotHandled;
    platform::gui::reference_hold hold(c);
    return c->onMouseUp(where, buttons);
}

CMouseEventResult dsp_modifier_edit::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!mouse_target) return platform::gui::kMouseEventNotHandled;
    platform::gui::reference_hold hold(mouse_target);
    return mouse_target->onMouseMoved(where, buttons);
}

// ---- editing ---------------------------------------------------------------------------------

void dsp_modifier_edit::relayout_list(bool scroll_here) {
    if (!modifier_list) return;
    modifier_list->update_layout();
    if (scroll_here) modifier_list->scroll_to_row(modifier->get_id());
}

void dsp_modifier_edit::end_value_changed(CVSTControl* control) {
    float v = control->getValue();
    if (!modifier->has_key_area() && v < modifier->get_lower_normalized()) {
        v = modifier->get_lower_normalized();
        control->setValue(v);
    }
    if (modifier->get_source_kind() == dsp::sampler::source_lfo &&
        modifier->get_destination() == dsp::sampler::destination_volume && v < lfo_volume_floor) {
        v = lfo_volume_floor;
        control->setValue(v);
    }
    if (engine)
        if (dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine))
            layer->set_section_modifier_max_area_key(section_id, modifier->get_id(), v);
    update_curves();
}

void dsp_modifier_edit::start_value_changed(CVSTControl* control) {
    float v = control->getValue();
    if (!modifier->has_key_area() && v > modifier->get_upper_normalized()) {
        v = modifier->get_upper_normalized();
        control->setValue(v);
    }
    if (engine)
        if (dsp::sampler::layer_audio* layer = lookup_selected_layer(*engine))
            layer->set_section_modifier_min_area_key(section_id, modifier->get_id(), v);
    update_curves();
}

void dsp_modifier_edit::routing_changed() {
    update_controls();
    update_curves();
    if (module_rack) {
        // Through the rack's own rebuild, which also ends any press it holds on the old views.
        const VST::quendel::module_edit_view_list& views = module_rack->get_context();
        module_rack->set_modules(views.get_filter(), views.get_modules());
        module_rack->setDirty(true);
    }
    relayout_list(false);
    set_shared_box_texts();
}

void dsp_modifier_edit::send_learn(bool on) {
    modifier_learn_record record;
    const int32_t source = modifier->get_source_kind();
    record.kind = source == dsp::sampler::source_host_automation ? 1
                  : source == dsp::sampler::source_custom_control ? 2
                                                                  : 0;
    record.section_id = section_id;
    record.assignment_id = modifier->get_id();
    if (row_listener) row_listener->message(on ? message_modifier_learn_on : message_modifier_learn_off, &record);
}

void dsp_modifier_edit::valueChanged(CDrawContext*, platform::gui::CControl* control) {
    auto* c = dynamic_cast<CVSTControl*>(control);
    if (!c) return;
    const float v = c->getValue();
    const double limited = modrow_unit(v);
    const int32_t tag = c->getTag();
    for (const box_pair& b : boxes) {
        if (c == b.end && tag != tag_end_key) return end_value_changed(c);
        if (c == b.start && tag != tag_start_key) return start_value_changed(c);
    }
    switch (tag) {
    case tag_end_key:
    case tag_start_key: update_curves(); return;
    case tag_source:
    case tag_destination: routing_changed(); return;
    case tag_controller: modifier->set_controller(int32_t(limited * 127.0 + 0.5)); return;
    case tag_off: modifier->set_flag(dsp::sampler::modifier_off, v >= 0.5f); return;
    case tag_open:
        modifier->set_flag(dsp::sampler::modifier_show_curve, modrow_is_on(v));
        relayout_list(true);
        setDirty(true);
        return;
    case tag_curve:
        modifier->set_curve_normalized(v);
        update_curves();
        return;
    case tag_lower_curve:
        modifier->set_curve2_normalized(v);
        update_curves();
        return;
    case tag_linear:
        // The assignment recomputes its cached curve factors with the flag.
        modifier->set_flag(dsp::sampler::modifier_linear, modrow_is_on(v));
        return;
    case tag_key_range: modifier->set_key_range(int32_t(limited * 126.0 + 0.5) + 1); return;
    case tag_learn: send_learn(modrow_is_on(v)); return;
    case tag_step_table:
        modifier->set_flag(dsp::sampler::modifier_custom_curve, modrow_is_on(v));
        relayout_list(true);
        setDirty(true);
        return;
    case tag_step_count: {
        // The count the row offers is 2..64, whatever the value.
        const int32_t steps = int32_t(limited * 62.0 + 2.5);
        modifier->get_custom_curve().set_step_count(steps);
        if (step_editor) step_editor->setDirty(true);
        return;
    }
    case tag_smooth_steps:
        modifier->set_flag(dsp::sampler::modifier_stepped, modrow_is_on(v));
        if (step_editor) step_editor->setDirty(true);
        return;
    case tag_step_smoothing:
        modifier->set_step_smoothing(float(std::trunc(limited * 1000.0 + 0.5) * 0.1));
        if (step_editor) step_editor->setDirty(true);
        return;
    case tag_step_curve:
        modifier->set_smoothing_bend(float(std::trunc(limited * 2000.0 + 0.5) * 0.1 - 100.0));
        if (step_editor) step_editor->setDirty(true);
        update_curves();
        return;
    default: return;
    }
}

} // namespace VST::quendel
