#include "editor/midi/midi_edit_view.h"

#include <algorithm>
#include <cmath>

#include "base/err/exception.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/control_style.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/text_edit.h"
#include "controls/value_formatters.h"
#include "editor/midi/measure_bar_position_display.h"
#include "editor/midi/midi_menus.h"
#include "engine/layer/layer_audio.h"
#include "modulation/midi_region.h"

namespace VST::quendel {

namespace {

using VST::Controls::CVSTOnOffButton;
using VST::Controls::CVSTParamDisplayDeluxe;
using VST::Controls::string_convert;

constexpr CColor midi_view_black{0, 0, 0, 255};

// The layer's play switches: tag, parameter, the bit, in the second flags word or the flags.
struct midi_view_switch {
    int32_t tag;
    int32_t parameter;
    uint32_t bit;
    bool second_word;
    CRect rect;
    CPoint look;
};
constexpr midi_view_switch midi_view_switches[] = {
    {midi_edit_view::tag_key_velocity, 9, 0x40, true, CRect(2, 195, 58, 210), CPoint(0, 308)},
    {midi_edit_view::tag_latch, 10, 0x80, true, CRect(59, 195, 115, 210), CPoint(57, 308)},
    {midi_edit_view::tag_midi_out, 11, 0x100, true, CRect(116, 195, 172, 210), CPoint(114, 308)},
    {midi_edit_view::tag_phrase_stop, 12, 0x2000000, false, CRect(173, 195, 229, 210), CPoint(171, 308)},
    {midi_edit_view::tag_key_consumed, 13, 0x8000000, false, CRect(230, 195, 286, 210), CPoint(228, 308)},
};

// The layer's percentages: tag, parameter (5 swing, 6 to 8 the randomisations), place.
struct midi_view_percent {
    int32_t tag;
    int32_t parameter;
    CRect rect;
};
constexpr midi_view_percent midi_view_percents[] = {
    {midi_edit_view::tag_swing, 5, CRect(288, 195, 342, 209)},
    {midi_edit_view::tag_timing_random, 6, CRect(345, 195, 400, 209)},
    {midi_edit_view::tag_velocity_random, 7, CRect(402, 195, 457, 209)},
    {midi_edit_view::tag_note_omission, 8, CRect(459, 195, 514, 209)},
};

// The region's four 0..127 windows: the played velocities taken in, and what they map to.
struct midi_view_window {
    int32_t tag;
    CRect rect;
    float default_value;
};
constexpr midi_view_window midi_view_windows[] = {
    {midi_edit_view::tag_in_low, CRect(345, 42, 368, 56), 0.0f},
    {midi_edit_view::tag_in_high, CRect(376, 42, 399, 56), 1.0f},
    {midi_edit_view::tag_out_low, CRect(402, 42, 425, 56), 0.0f},
    {midi_edit_view::tag_out_high, CRect(433, 42, 456, 56), 1.0f},
};

automation_item midi_view_layer_address(int32_t parameter) {
    automation_item a;
    a.target_type = automation_item::target_layer_value;
    a.parameter = parameter;
    return a;
}

automation_item midi_view_zone_address(int32_t zone_id, int32_t parameter) {
    automation_item a;
    a.target_type = automation_item::target_zone;
    a.group_id = zone_id;
    a.parameter = parameter;
    return a;
}

float midi_view_unit(double x) {
    if (!(x > 0.0)) return 0.0f;
    return x >= 1.0 ? 1.0f : float(x);
}

int32_t midi_view_from_unit(float v, double span) {
    return int32_t(std::trunc(double(midi_view_unit(v)) * span + 0.5));
}

midi::midi_region_ex* midi_view_shared(midi::midi_region* region) {
    return dynamic_cast<midi::midi_region_ex*>(region);
}

// Writes the region's plain fields under its edit lock where it is a shared one, so that two
// writers never interleave.
template <class Edit>
void midi_view_edit(midi::midi_region* region, Edit&& edit) {
    if (midi::midi_region_ex* shared = midi_view_shared(region))
        shared->edit_events([&](midi::midi_region& r) { edit(r); });
    else
        edit(*region);
}

// The position of the region's last event (in time): the events stay sorted by start.
int64_t midi_view_last_event_start(const midi::midi_region& region) {
    const auto& events = region.get_events();
    return events.empty() ? 0 : std::max<int64_t>(events.back().start, 0);
}

} // namespace

double pow2_step(double direction, double value, double steps, double) {
    const double x = value > 0.0 ? value : 2.0;
    const double exponent = std::ceil(std::log(x) / std::log(2.0)) + direction;
    const double n = steps != 0.0 ? steps : 1.0;
    return std::floor(std::pow(2.0, exponent) + 0.5) / n;
}

template <class Control>
Control* midi_edit_view::add(Control* control) {
    if (!addView(control)) {
        control->forget();
        throw err::runtime_error("midi_edit_view: a control could not be added");
    }
    return control;
}

midi_edit_view::midi_edit_view(const midi_edit_view_setup& s)
    : CViewContainer(s.rect, nullptr, s.background) {
    setBackgroundOffset(s.background_origin);
    const auto on_off = [&](int32_t tag, const CRect& rect, const CPoint& look) {
        return add(new CVSTOnOffButton(rect, s.editor_listener, tag, s.page_buttons, nullptr, 0, look, 15, false));
    };
    page_1 = on_off(tag_page_1, CRect(522, 4, 568, 19), CPoint(1, 95));
    page_2 = on_off(tag_page_2, CRect(471, 4, 517, 19), CPoint(372, 95));

    // A display drawing the page under it.
    const auto display = [&](int32_t tag, const CRect& rect, double scale, double offset, double steps,
                             string_convert format) {
        const CPoint under(s.background_origin.x + rect.left, s.background_origin.y + rect.top);
        return new CVSTParamDisplayDeluxe(rect, this, tag, s.background, nullptr, scale, offset, steps, 0.0, 1.0,
                                          nullptr, 0, 10, 10, s.font_name, s.text_colour, s.back_colour,
                                          s.back_colour, CPoint(-2, 0), s.font_size, platform::gui::kRightText,
                                          format, true, under, CPoint(), CPoint(), s.active_colour, nullptr, CPoint(),
                                          nullptr, CPoint(), "", 16, midi_view_black, 0, 0, 0, nullptr);
    };
    const menu_ref automation_menu(s.automation_menu);
    const auto layer_switch = [&](const midi_view_switch& w) {
        return new obl_automation_on_off_button(w.rect, this, w.tag, s.automation, automation_menu, CPoint(),
                                                midi_view_layer_address(w.parameter), s.controls, nullptr, 0, w.look,
                                                15, false, true, false);
    };

    numerator = add(display(tag_numerator, CRect(3, 42, 28, 56), 1, 0, 1, &VST::Controls::format_integer));
    denominator = add(display(tag_denominator, CRect(31, 42, 57, 56), 1, 0, 1, &VST::Controls::format_integer));
    denominator->step_callback = &pow2_step;
    key_velocity = add(layer_switch(midi_view_switches[0]));
    latch = add(layer_switch(midi_view_switches[1]));
    transpose = add(display(tag_transpose, CRect(60, 42, 114, 56), 254, -127, 254,
                            &VST::Controls::format_semitones_signed));
    velocity_offset = add(display(tag_velocity_offset, CRect(117, 42, 171, 56), 254, -127, 254,
                                  &VST::Controls::format_velocity_offset));

    // The menus: the control takes its reference, the holder here lets go.
    const auto menu_control = [&](const CRect& rect, int32_t tag, platform::option_menu::menu* menu,
                                  const CPoint& look, const CPoint& pressed, const CPoint& text_offset) {
        return add(new VST::Controls::vst_option_menu(
            rect, this, tag, s.controls, s.controls, look, 0, midi_view_black, midi_view_black, s.font_name,
            s.text_colour, text_offset, s.font_size, platform::gui::kCenterText, menu, "off", false, 1, look,
            pressed, s.text_colour, pressed, CPoint(), CRect()));
    };
    memory::intrusive_ptr<time_sync_menu> delays(
        new time_sync_menu(s.automation, s.menu_owner, midi_view_zone_address(0, 0), 0, true));
    start_delay_menu = delays.get();
    start_delay_control = menu_control(CRect(173, 41, 229, 57), tag_start_delay, delays.get(), CPoint(329, 246),
                                       CPoint(329, 262), CPoint(6, 0));

    const automation_item quantize_address = midi_view_layer_address(24);
    memory::intrusive_ptr<input_quantize_menu> quantize(
        new input_quantize_menu(s.automation, s.menu_owner, quantize_address, 0));
    input_quantize = add(new automation_vst_option_menu(
        CRect(515, 194, 571, 210), this, tag_input_quantize, s.controls, s.controls, CPoint(329, 246), 0,
        midi_view_black, midi_view_black, s.font_name, s.text_colour, CPoint(6, 0), s.font_size,
        platform::gui::kCenterText, quantize.get(), "off", false, 1, CPoint(329, 246), CPoint(329, 262),
        s.text_colour, CPoint(329, 262), CPoint(), s.automation, s.automation_menu, quantize_address,
        s.automation_colours[0], s.automation_colours[1], s.automation_colours[2], true, false, true));

    memory::intrusive_ptr<midi_edit_midi_speed_menu> speeds(new midi_edit_midi_speed_menu(s.menu_owner));
    speed_menu = speeds.get();
    speed_control = menu_control(CRect(230, 41, 286, 57), tag_speed, speeds.get(), CPoint(329, 246),
                                 CPoint(329, 262), CPoint(6, 0));
    memory::intrusive_ptr<midi_mode_menu> modes(new midi_mode_menu(s.menu_owner, nullptr));
    mode_menu = modes.get();
    mode_control = menu_control(CRect(458, 32, 501, 49), tag_play_mode, modes.get(), CPoint(285, 246),
                                CPoint(285, 263), CPoint(-3, 0));

    const auto position = [&](int32_t tag, const CRect& rect) {
        const CPoint under(s.background_origin.x + rect.left, s.background_origin.y + rect.top);
        auto* p = new measure_bar_position_display(
            rect, this, tag, s.background, nullptr, 1, 0, 1, 0.0, 1.0, nullptr, 0, 10, 10, s.font_name,
            s.text_colour, s.back_colour, s.back_colour, CPoint(-2, 0), s.font_size, platform::gui::kRightText,
            &VST::Controls::format_integer, true, under, CPoint(), CPoint(), s.active_colour, nullptr, CPoint(),
            nullptr, CPoint(), "001.01.000", 16, midi_view_black, 0, 0, 0, nullptr);
        return add(p);
    };
    start = position(tag_start, CRect(516, 26, 570, 40));
    end = position(tag_end, CRect(516, 42, 570, 56));

    const auto percent = [&](const midi_view_percent& p) {
        return add(new obl_automation_param_display(
            p.rect, this, p.tag, s.automation, automation_menu, CPoint(), midi_view_layer_address(p.parameter),
            s.background, nullptr, 100, 0, 1000, 0.0, 10, nullptr, 0, 10, 10, s.font_name, s.text_colour,
            s.automation_colours[0], s.automation_colours[1], s.automation_colours[2], s.back_colour, s.back_colour,
            CPoint(-2, 0), s.font_size, platform::gui::kRightText, &VST::Controls::format_percent_one_decimal, true,
            CPoint(s.background_origin.x + p.rect.left, s.background_origin.y + p.rect.top), CPoint(), CPoint(),
            s.active_colour, nullptr, CPoint(), nullptr, CPoint(), "", 16, midi_view_black, 0, 0, 0, nullptr, true,
            false));
    };
    swing = percent(midi_view_percents[0]);

    info = add(new VST::Controls::text_edit(
        CRect(95, 6, 460, 17), s.info_listener, tag_info, nullptr, CPoint(), 1.0, 0.0, nullptr, CPoint(), nullptr,
        CPoint(), s.text_colour, s.text_colour, s.back_colour, s.back_colour, midi_view_black,
        VST::Controls::style::no_mouse, true, "edit me", 256, s.font_name, s.font_size, CPoint(), platform::gui::kLeftText,
        0, 0, nullptr, CPoint(), 0, nullptr, std::string()));
    info->setTransparency(true);

    midi_out = add(layer_switch(midi_view_switches[2]));
    memory::intrusive_ptr<time_sync_menu> grids(
        new time_sync_menu(s.automation, s.menu_owner, midi_view_zone_address(0, 1), 0, true));
    note_grid_menu = grids.get();
    note_grid_control = menu_control(CRect(287, 41, 342, 57), tag_note_grid, grids.get(), CPoint(329, 246),
                                     CPoint(329, 262), CPoint(6, 0));
    for (int i = 0; i < 4; ++i)
        windows[i] = add(display(midi_view_windows[i].tag, midi_view_windows[i].rect, 127, 0, 127,
                                 &VST::Controls::format_integer));
    phrase_stop = add(layer_switch(midi_view_switches[3]));
    key_consumed = add(layer_switch(midi_view_switches[4]));
    for (int i = 0; i < 3; ++i) randoms[i] = percent(midi_view_percents[i + 1]);

    numerator->setMin(1.0f);
    numerator->setMax(64.0f);
    denominator->setMin(2.0f);
    denominator->setMax(32.0f);
    numerator->setDefaultValue(4.0f);
    denominator->setDefaultValue(4.0f);
    numerator->setValue(4.0f);
    denominator->setValue(4.0f);
    transpose->setDefaultValue(0.5f);
    velocity_offset->setDefaultValue(0.5f);
    // Command-click on a position goes to its first tick.
    start->setDefaultValue(0.0f);
    end->setDefaultValue(0.0f);
    for (automation_param_display* p : {swing, randoms[0], randoms[1], randoms[2]}) p->setDefaultValue(0.0f);
    for (int i = 0; i < 4; ++i) windows[i]->setDefaultValue(midi_view_windows[i].default_value);
}

midi_edit_view::~midi_edit_view() = default;

VST::Controls::CVSTControl* midi_edit_view::control_of(int32_t tag) const {
    for (platform::gui::CView* v : children_) {
        auto* c = dynamic_cast<VST::Controls::CVSTControl*>(v);
        if (c && c->getTag() == tag) return c;
    }
    return nullptr;
}

void midi_edit_view::bind_menus(midi::midi_region* bound) {
    speed_menu->region = bound;
    mode_menu->region = bound;
    speed_control->setDirty(true);
    mode_control->setDirty(true);
}

void midi_edit_view::set_region(midi::midi_region* shown, dsp::sampler::layer_audio* of_layer, int32_t zone_id,
                                const std::string& name) {
    if (shown == region) return;
    region = nullptr;
    bind_menus(nullptr);
    update_info_text();
    region = shown;
    layer = of_layer;
    file_name = name;
    if (!region) return;
    bind_menus(region);

    numerator->setValue(float(region->signature.numerator));
    denominator->setValue(float(region->signature.denominator));
    transpose->setValue(midi_view_unit((region->transpose.get() + 127.0) / 254.0));
    velocity_offset->setValue(midi_view_unit((region->velocity_offset.get() + 127.0) / 254.0));
    const uint32_t second = layer ? layer->get_second_flags() : 0;
    const uint32_t flags = layer ? layer->get_flags() : 0;
    for (const midi_view_switch& w : midi_view_switches) {
        auto* button = dynamic_cast<automation_on_off_button*>(control_of(w.tag));
        if (button) button->setValue(((w.second_word ? second : flags) & w.bit) != 0 ? 1.0f : 0.0f);
    }
    update_position_ranges();
    set_positions_signature();
    start->setValue(float(std::clamp<double>(region->start, start->getMin(), start->getMax())));
    end->setValue(float(std::clamp<double>(region->end, end->getMin(), end->getMax())));
    for (const midi_view_percent& p : midi_view_percents) {
        auto* d = dynamic_cast<automation_param_display*>(control_of(p.tag));
        if (d) d->setValue(midi_view_unit(layer ? layer->get_arranger_percent(p.parameter - 5) * 0.01 : 0.0));
    }
    windows[0]->setValue(midi_view_unit(region->input_velocity_low.get() / 127.0));
    windows[1]->setValue(midi_view_unit(region->input_velocity_high.get() / 127.0));
    windows[2]->setValue(midi_view_unit(region->output_velocity_low.get() / 127.0));
    windows[3]->setValue(midi_view_unit(region->output_velocity_high.get() / 127.0));
    start_delay_menu->target = midi_view_zone_address(zone_id, 0);
    note_grid_menu->target = midi_view_zone_address(zone_id, 1);
    start_delay_menu->update();
    note_grid_menu->update();
    start_delay_control->setDirty(true);
    note_grid_control->setDirty(true);
    update_info_text();
    setDirty(true);
}

void midi_edit_view::clear_region() {
    region = nullptr;
    bind_menus(nullptr);
    update_info_text();
}

void midi_edit_view::set_page_button_1(float value) { page_1->setValue(value); }
void midi_edit_view::set_page_button_2(float value) { page_2->setValue(value); }

void midi_edit_view::update_info_text() {
    std::string text;
    if (region) {
        text = file_name;
        if (!file_name.empty()) text += " / ";
        text += std::to_string(region->resolution);
        text += " ppqn";
    }
    info->set_text(text);
    info->setDirty(true);
}

void midi_edit_view::update_position_ranges() {
    if (!region) return;
    const bar_grid g = bar_grid::of(region->signature.numerator, region->signature.denominator, region->resolution);
    const int64_t last = midi_view_last_event_start(*region);
    const int64_t after = last + g.ticks_per_bar;
    const float maximum = float(after - after % g.ticks_per_bar);
    for (measure_bar_position_display* p : {start, end}) {
        p->setMax(maximum);
        if (p->getValue() > maximum) p->setValue(maximum);
        p->setDirty(true);
    }
}

void midi_edit_view::set_positions_signature() {
    for (measure_bar_position_display* p : {start, end}) {
        p->numerator = region->signature.numerator;
        p->denominator = region->signature.denominator;
        p->setDirty(true);
    }
}

void midi_edit_view::valueChanged(VST::Controls::CDrawContext*, platform::gui::CControl* control) {
    const int32_t tag = control->getTag();
    const float v = control->getValue();
    const bool on = v == 1.0f;
    for (const midi_view_switch& w : midi_view_switches) {
        if (w.tag != tag) continue;
        if (!layer) return;
        if (w.second_word) {
            const uint32_t second = layer->get_second_flags();
            layer->set_second_flags(on ? second | w.bit : second & ~w.bit);
        } else {
            on ? layer->set_flags(w.bit) : layer->clear_flags(w.bit);
        }
        return;
    }
    for (const midi_view_percent& p : midi_view_percents) {
        if (p.tag != tag) continue;
        if (layer) layer->set_arranger_percent(p.parameter - 5, float(midi_view_from_unit(v, 1000.0)) * 0.1f);
        return;
    }
    if (!region) return;
    switch (tag) {
    case tag_numerator: {
        const auto n = int8_t(std::clamp(int32_t(std::trunc(v)), 1, 64));
        midi_view_edit(region, [n](midi::midi_region& r) {
            r.signature.numerator = n;
            ++r.change_counter;
        });
        set_positions_signature();
        update_position_ranges();
        return;
    }
    case tag_denominator:
        // The denominator comes from the file: the edit snaps back.
        denominator->setValue(float(region->signature.denominator));
        denominator->setDirty(true);
        set_positions_signature();
        update_position_ranges();
        return;
    case tag_transpose: region->transpose.set(midi_view_from_unit(v, 254.0) - 127); return;
    case tag_velocity_offset: region->velocity_offset.set(midi_view_from_unit(v, 254.0) - 127); return;
    case tag_start: {
        int32_t stored = 0;
        midi_view_edit(region, [&](midi::midi_region& r) {
            r.start = int32_t(std::trunc(std::min<double>(r.end, v)));
            ++r.change_counter;
            stored = r.start;
        });
        start->setValue(float(stored));
        return;
    }
    case tag_end: {
        int32_t stored = 0;
        midi_view_edit(region, [&](midi::midi_region& r) {
            r.end = int32_t(std::trunc(std::max<double>(r.start, v)));
            ++r.change_counter;
            stored = r.end;
        });
        end->setValue(float(stored));
        return;
    }
    case tag_in_low: region->input_velocity_low.set(midi_view_from_unit(v, 127.0)); return;
    case tag_in_high: region->input_velocity_high.set(midi_view_from_unit(v, 127.0)); return;
    case tag_out_low: region->output_velocity_low.set(midi_view_from_unit(v, 127.0)); return;
    case tag_out_high: region->output_velocity_high.set(midi_view_from_unit(v, 127.0)); return;
    default: return;
    }
}

} // namespace VST::quendel
