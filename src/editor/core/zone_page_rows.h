#pragma once
// The layer-level rows of the zone page: the zone editor's zoom and scroll, the selected
// zones' values (one zone absolutely; several absolutely where they agree, else each from its
// drag copy by the same offset), mute, solo and the marks, select all, delete, the tempo
// analysis, the playback-mode menu's effect on the sample view, and the layer's view-mode and
// page switches. Each row's handler, and the zone operations the rows share.
#include <cstdint>

#include "editor/core/dispatch_rows.h"

namespace dsp::sampler {
class zone;
}

namespace VST::quendel {

// The sample view's shown range (its area builds the view later): from the first frame to the
// one past the last.
class sample_view_range {
public:
    virtual void show_range(int64_t start, int64_t end) = 0;

protected:
    ~sample_view_range() = default;
};

} // namespace VST::quendel

namespace VST::quendel::dispatch {

// The zone's requested lowest (highest) velocity int(clamp(v) x 127 + 0.5), through the zone's
// setter, which keeps the lowest at most the highest.
void set_zone_velocity_low_normalized(dsp::sampler::zone& z, float v);
void set_zone_velocity_high_normalized(dsp::sampler::zone& z, float v);
// The fade widths likewise; nothing for a MIDI-file zone.
void set_zone_fade_high_normalized(dsp::sampler::zone& z, float v);
void set_zone_fade_low_normalized(dsp::sampler::zone& z, float v);

// How long the tempo analysis waits for its measurements, all together; a measurement that
// ends later stores its tempo all the same, and the next zone selection shows it.
inline constexpr uint32_t tempo_analysis_wait_ms = 20000;
// The wait the tempo analysis uses: the constant above unless a test chose a shorter one
// (0: the constant again). GUI thread.
void set_tempo_analysis_wait_ms(uint32_t ms);

// List 1.
void zoom_zone_rows_in(dispatch_call& call);
void zoom_zone_rows_out(dispatch_call& call);
void reset_zone_zoom(dispatch_call& call);
void zoom_zone_keys_in(dispatch_call& call);
void zoom_zone_keys_out(dispatch_call& call);
void move_zone_root_keys(dispatch_call& call);
// List 2.
void scroll_zone_keys(dispatch_call& call);
void scroll_zone_rows(dispatch_call& call);
void move_zone_low_keys(dispatch_call& call);
void move_zone_high_keys(dispatch_call& call);
void set_zone_velocity_low(dispatch_call& call);
void set_zone_velocity_high(dispatch_call& call);
void set_zone_volume(dispatch_call& call);
void set_zone_pan(dispatch_call& call);
void set_zone_tune(dispatch_call& call);
void set_zone_tempo(dispatch_call& call);
void set_zone_fade_high(dispatch_call& call);
void set_zone_fade_low(dispatch_call& call);
void set_zone_fade_high_curve(dispatch_call& call);
void set_zone_fade_low_curve(dispatch_call& call);
void analyse_zone_tempo(dispatch_call& call);
void show_zone_playback_mode(dispatch_call& call);
void switch_zone_mute(dispatch_call& call);
void switch_zone_solo(dispatch_call& call);
void switch_zone_mark(dispatch_call& call);
// List 3.
void switch_zone_bit_20(dispatch_call& call);
void select_all_zones(dispatch_call& call);
void delete_zones(dispatch_call& call);
void switch_sample_view_mode(dispatch_call& call);
void switch_sample_view_second_mode(dispatch_call& call);
void switch_layer_page_2000(dispatch_call& call);
void switch_layer_page_4000(dispatch_call& call);
void switch_layer_page_8000(dispatch_call& call);
void switch_layer_page_20(dispatch_call& call);

} // namespace VST::quendel::dispatch
