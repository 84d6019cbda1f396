// The rows of the selected layer's own values. Each conversion from a control holds the value
// to 0..1 first; a twin takes the stored value after the change, through its own scale; every
// automatable value is reported under its (group, number), so that the layer's assignments of
// that value follow.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/core/layer_value_rows.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "modulation/midi_message.h"

namespace VST::quendel::dispatch {

namespace {

using dsp::sampler::layer_audio;

// The layer's automation numbers of group 0 these rows set.
constexpr int32_t layer_param_volume = 0;
constexpr int32_t layer_param_pan = 1;
constexpr int32_t layer_param_tune = 2;
constexpr int32_t layer_param_tone = 3;
constexpr int32_t layer_param_level_range = 4;
constexpr int32_t layer_param_level_curve = 19;
constexpr int32_t layer_param_velocity_curve = 20;
constexpr int32_t layer_param_time = 22;
constexpr int32_t layer_param_velocity_offset = 23;
// Groups 1 and 2: the layer's filter and its convolution reverb.
constexpr int32_t layer_param_filter_group = 1;
constexpr int32_t layer_param_reverb_group = 2;
constexpr int32_t layer_param_reverb_amount = 6;

constexpr uint32_t layer_values_project_option = 0x40;
constexpr int32_t layer_values_event_lists = 0x1001E;

float layer_values_held(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

layer_audio& layer_values_layer(dispatch_call& call) { return *call.layer; }

void layer_values_report(dispatch_call& call, int32_t group, int32_t number, float value) {
    call.editor.editor_report_layer_parameter(group, number, value);
}

float layer_values_volume_position(const layer_audio& layer) {
    return layer_values_held((layer.get_volume_db() + 120.0f) / 132.0f);
}
float layer_values_pan_position(const layer_audio& layer) { return layer_values_held((layer.get_pan() + 100.0f) / 200.0f); }
float layer_values_tune_position(const layer_audio& layer) { return layer_values_held((layer.get_tune() + 24.0f) / 48.0f); }
float layer_values_tone_position(const layer_audio& layer) { return layer_values_held((layer.get_tone() + 100.0f) / 200.0f); }

// Volume from the display (position v) or the knob (position v cubed); both sides shown and
// reported after the stored value changed.
void layer_values_volume(dispatch_call& call, float position, bool from_knob) {
    layer_audio& layer = layer_values_layer(call);
    layer.set_layer_value_normalized(layer_param_volume, position);
    const float stored = layer_values_volume_position(layer);
    if (from_knob)
        update_twin(call.editor, -2, stored);
    else
        update_twin(call.editor, -498, stored * stored * stored);
    layer_values_report(call, 0, layer_param_volume, stored);
}

void layer_values_pan(dispatch_call& call, int32_t twin) {
    layer_audio& layer = layer_values_layer(call);
    layer.set_modified(true);
    layer.set_layer_value_normalized(layer_param_pan, call.value);
    const float stored = layer_values_pan_position(layer);
    update_twin(call.editor, twin, stored);
    layer_values_report(call, 0, layer_param_pan, stored);
}

void layer_values_tune(dispatch_call& call, int32_t twin) {
    layer_audio& layer = layer_values_layer(call);
    layer.set_modified(true);
    layer.set_layer_value_normalized(layer_param_tune, call.value);
    const float stored = layer_values_tune_position(layer);
    update_twin(call.editor, twin, stored);
    layer_values_report(call, 0, layer_param_tune, stored);
}

// The bounds of a pair as the rows store them: the edited side never passes the other, and a
// control dragged past it is set back to it.
int32_t layer_values_low_bound(dispatch_call& call, int32_t high) {
    float v = call.value;
    if (v > float(high) / 127.0f) {
        v = float(high) / 127.0f;
        set_value(call.editor, call.tag, v);
    }
    return std::min(scaled(v, 127), high);
}

int32_t layer_values_high_bound(dispatch_call& call, int32_t low) {
    float v = call.value;
    if (v < float(low) / 127.0f) {
        v = float(low) / 127.0f;
        set_value(call.editor, call.tag, v);
    }
    return std::max(scaled(v, 127), low);
}

void layer_values_switch(dsp::sampler::layer_audio& layer, uint32_t bit, bool on) {
    on ? layer.set_flags(bit) : layer.clear_flags(bit);
}

void layer_values_tone(dispatch_call& call, int32_t twin) {
    layer_audio& layer = layer_values_layer(call);
    layer.set_tone(call.value);
    const float stored = layer_values_tone_position(layer);
    update_twin(call.editor, twin, stored);
    layer_values_report(call, 0, layer_param_tone, stored);
}

float layer_values_frequency_position(layer_audio& layer) {
    return layer_values_held((layer.get_filter().get_frequency() - 100.0f) / 19900.0f);
}

void layer_values_resonance(dispatch_call& call, int32_t twin) {
    layer_audio& layer = layer_values_layer(call);
    layer.get_filter().set_resonance_normalized(call.value);
    const float stored = layer_values_held(layer.get_filter().get_resonance() / 100.0f);
    update_twin(call.editor, twin, stored);
    layer_values_report(call, layer_param_filter_group, 1, stored);
}

void layer_values_reverb(dispatch_call& call, int32_t twin) {
    layer_audio& layer = layer_values_layer(call);
    layer.set_pleatra_amount(call.value);
    const float stored = layer.get_pleatra_amount();
    update_twin(call.editor, twin, stored);
    layer_values_report(call, layer_param_reverb_group, layer_param_reverb_amount, stored);
}

// A controller assignment of the layer value: released when the layer has one, else made
// (controller number, on the layer's automation number of group 0).
void layer_values_controller_switch(dispatch_call& call, bool assigned, int32_t controller, int32_t number) {
    dsp::sampler::automation_item item;
    item.source_number = controller;
    item.kind = assigned ? dsp::sampler::automation_container::remove_target : dsp::sampler::automation_container::assign_midi;
    item.target_type = dsp::sampler::automation_item::target_layer_value;
    item.group_id = 0;
    item.parameter = number;
    layer_values_layer(call).apply_automation_item(item);
    call.editor.update_layer_page();
}

void layer_values_send(dispatch_call& call, uint8_t status, int32_t data_1, int32_t data_2) {
    layer_values_layer(call).receive_midi_message(
        midi::midi_message(status, uint8_t(data_1 & 0x7F), uint8_t(data_2 & 0x7F), 0, 0), false);
}

} // namespace

// ---- list 1 -------------------------------------------------------------------------------------

void set_layer_volume_display(dispatch_call& call) {
    call.layer->set_modified(true);
    layer_values_volume(call, call.value, false);
}

void set_layer_volume_knob(dispatch_call& call) {
    // The knob is a performance control: the layer is not marked modified by it, also not by
    // the report, which writes the target again.
    layer_audio& layer = layer_values_layer(call);
    const bool modified = layer.is_modified();
    layer_values_volume(call, std::cbrt(layer_values_held(call.value)), true);
    layer.set_modified(modified);
}

void set_layer_pan_display(dispatch_call& call) { layer_values_pan(call, -499); }
void set_layer_pan_knob(dispatch_call& call) { layer_values_pan(call, -3); }
void set_layer_tune_display(dispatch_call& call) { layer_values_tune(call, -500); }
void set_layer_tune_knob(dispatch_call& call) { layer_values_tune(call, -4); }

// One end of a velocity pair set from the control, held against the other end; the pair is
// stored whole.
namespace {
using velocity_end = int32_t (layer_audio::*)() const;
using velocity_pair = void (layer_audio::*)(int32_t, int32_t);
void layer_values_velocity_end(dispatch_call& call, bool low_end, velocity_end other, velocity_pair store) {
    layer_audio& layer = layer_values_layer(call);
    const int32_t kept = (layer.*other)();
    const int32_t moved = low_end ? layer_values_low_bound(call, kept) : layer_values_high_bound(call, kept);
    layer.set_modified(true);
    low_end ? (layer.*store)(moved, kept) : (layer.*store)(kept, moved);
}
} // namespace

void set_velocity_window_low(dispatch_call& call) {
    layer_values_velocity_end(call, true, &layer_audio::get_velocity_high, &layer_audio::set_velocity_window);
}
void set_velocity_window_high(dispatch_call& call) {
    layer_values_velocity_end(call, false, &layer_audio::get_velocity_low, &layer_audio::set_velocity_window);
}
void set_velocity_output_low(dispatch_call& call) {
    layer_values_velocity_end(call, true, &layer_audio::get_velocity_out_high, &layer_audio::set_velocity_output);
}
void set_velocity_output_high(dispatch_call& call) {
    layer_values_velocity_end(call, false, &layer_audio::get_velocity_out_low, &layer_audio::set_velocity_output);
}

void set_layer_time_value(dispatch_call& call) {
    call.layer->set_modified(true);
    call.layer->set_layer_value_normalized(layer_param_time, call.value);
}

void set_velocity_level_range(dispatch_call& call) {
    layer_audio& layer = layer_values_layer(call);
    layer.set_modified(true);
    layer.set_layer_value_normalized(layer_param_level_range, call.value);
    layer_values_report(call, 0, layer_param_level_range, layer_values_held((layer.get_level_db() + 60.0f) / 60.0f));
}

void set_velocity_level_curve(dispatch_call& call) {
    call.layer->set_modified(true);
    call.layer->set_layer_value_normalized(layer_param_level_curve, call.value);
}

void set_layer_velocity_curve(dispatch_call& call) {
    call.layer->set_modified(true);
    call.layer->set_layer_value_normalized(layer_param_velocity_curve, call.value);
}

void set_layer_transpose(dispatch_call& call) { call.layer->set_transpose(layer_values_held(call.value)); }

// ---- list 2 -------------------------------------------------------------------------------------

void switch_velocity_range_mode(dispatch_call& call) {
    call.layer->set_modified(true);
    layer_values_switch(*call.layer, 0x4, call.pressed());
}

void switch_layer_flag_8(dispatch_call& call) {
    call.layer->set_modified(true);
    layer_values_switch(*call.layer, 0x8, call.pressed());
}

// ---- list 3 -------------------------------------------------------------------------------------

void switch_volume_controller(dispatch_call& call) {
    layer_values_controller_switch(call, call.editor.has_volume_controller_assignment(), 7, layer_param_volume);
}

void switch_pan_controller(dispatch_call& call) {
    layer_values_controller_switch(call, call.editor.has_pan_controller_assignment(), 10, layer_param_pan);
}

void switch_layer_flag_100000(dispatch_call& call) {
    call.layer->set_modified(true);
    layer_values_switch(*call.layer, 0x100000, call.pressed());
}

void switch_layer_flag_40000(dispatch_call& call) {
    layer_values_switch(*call.layer, 0x40000, call.pressed());
    call.editor.update_section_page();
}

// The project's clock follows MIDI clock while the option is set; the block, which owns the
// clock, takes the option at its start.
void flip_project_option_40(dispatch_call& call) { call.current.flip_flags(layer_values_project_option); }

void flip_layer_flag_8(dispatch_call& call) {
    layer_audio& layer = layer_values_layer(call);
    layer.set_modified(true);
    layer_values_switch(layer, 0x8, (layer.get_flags() & 0x8) == 0);
    call.editor.message(layer_values_event_lists, nullptr);
}

void set_layer_program_number(dispatch_call& call) {
    call.layer->set_modified(true);
    call.layer->set_layer_number(scaled(call.value, 128) - 1);
}

// ---- list 4 -------------------------------------------------------------------------------------

void set_layer_velocity_offset(dispatch_call& call) {
    call.layer->set_layer_value_normalized(layer_param_velocity_offset, call.value);
}

void set_layer_tone_knob(dispatch_call& call) { layer_values_tone(call, -505); }
void set_layer_tone_display(dispatch_call& call) { layer_values_tone(call, -501); }

void set_layer_filter_knob(dispatch_call& call) {
    layer_audio& layer = layer_values_layer(call);
    const float v = layer_values_held(call.value);
    layer.get_filter().set_frequency_normalized(v * v * v * v);
    const float stored = layer_values_frequency_position(layer);
    update_twin(call.editor, -506, stored);
    layer_values_report(call, layer_param_filter_group, 0, stored);
}

void set_layer_filter_display(dispatch_call& call) {
    layer_audio& layer = layer_values_layer(call);
    layer.get_filter().set_frequency_normalized(layer_values_held(call.value));
    const float stored = layer_values_frequency_position(layer);
    update_twin(call.editor, -502, std::pow(stored, 0.25f));
    layer_values_report(call, layer_param_filter_group, 0, stored);
}

void set_layer_resonance_knob(dispatch_call& call) { layer_values_resonance(call, -507); }
void set_layer_resonance_display(dispatch_call& call) { layer_values_resonance(call, -503); }
void set_layer_reverb_knob(dispatch_call& call) { layer_values_reverb(call, -508); }
void set_layer_reverb_display(dispatch_call& call) { layer_values_reverb(call, -504); }

// ---- list 5 -------------------------------------------------------------------------------------

void play_pitch_wheel(dispatch_call& call) {
    const int32_t n = scaled(call.value, 16383);
    layer_values_send(call, 0xE0, n & 0x7F, n >> 7);
}

void play_modulation_wheel(dispatch_call& call) {
    const int32_t n = scaled(call.value, 16383);
    layer_values_send(call, 0xB0, 1, n >> 7);
    layer_values_send(call, 0xB0, 33, n & 0x7F);
}

void switch_layer_flag_10000000(dispatch_call& call) { layer_values_switch(*call.layer, 0x10000000, call.pressed()); }

void switch_layer_second_flag_8(dispatch_call& call) {
    const uint32_t flags = call.layer->get_second_flags();
    call.layer->set_second_flags(call.pressed() ? flags | 0x8 : flags & ~uint32_t(0x8));
}

} // namespace VST::quendel::dispatch
