#pragma once
// The layer-level rows of the selected layer's own values: the layer strip's volume, pan and
// tune with their knobs, the velocity window and output range, the time value, the velocity
// curves, transpose and offset, tone, filter and reverb with their displays, the layer
// switches, the on-screen wheels and the volume and pan controller switches. Each row's
// handler; the rows themselves stand in the layer-level lists (layer_dispatch.cpp).
#include "editor/core/dispatch_rows.h"

namespace VST::quendel::dispatch {

// List 1.
void set_layer_volume_display(dispatch_call& call);
void set_layer_volume_knob(dispatch_call& call);
void set_layer_pan_display(dispatch_call& call);
void set_layer_pan_knob(dispatch_call& call);
void set_layer_tune_display(dispatch_call& call);
void set_layer_tune_knob(dispatch_call& call);
void set_velocity_window_low(dispatch_call& call);
void set_velocity_window_high(dispatch_call& call);
void set_velocity_output_low(dispatch_call& call);
void set_velocity_output_high(dispatch_call& call);
void set_layer_time_value(dispatch_call& call);
void set_velocity_level_range(dispatch_call& call);
void set_velocity_level_curve(dispatch_call& call);
void set_layer_velocity_curve(dispatch_call& call);
void set_layer_transpose(dispatch_call& call);
// List 2.
void switch_velocity_range_mode(dispatch_call& call);
void switch_layer_flag_8(dispatch_call& call);
// List 3.
void switch_volume_controller(dispatch_call& call);
void switch_pan_controller(dispatch_call& call);
void switch_layer_flag_100000(dispatch_call& call);
void switch_layer_flag_40000(dispatch_call& call);
void flip_project_option_40(dispatch_call& call);
void flip_layer_flag_8(dispatch_call& call);
void set_layer_program_number(dispatch_call& call);
// List 4.
void set_layer_velocity_offset(dispatch_call& call);
void set_layer_tone_knob(dispatch_call& call);
void set_layer_tone_display(dispatch_call& call);
void set_layer_filter_knob(dispatch_call& call);
void set_layer_filter_display(dispatch_call& call);
void set_layer_resonance_knob(dispatch_call& call);
void set_layer_resonance_display(dispatch_call& call);
void set_layer_reverb_knob(dispatch_call& call);
void set_layer_reverb_display(dispatch_call& call);
// List 5.
void play_pitch_wheel(dispatch_call& call);
void play_modulation_wheel(dispatch_call& call);
void switch_layer_flag_10000000(dispatch_call& call);
void switch_layer_second_flag_8(dispatch_call& call);

} // namespace VST::quendel::dispatch
