#include "editor/mixer/mixer_volume.h"

#include <cmath>

#include "engine/mixer/mixer.h"

namespace VST::quendel {

namespace strip_volume {

namespace {
float held_unit(float x) noexcept {
    if (!(x > 0.0f)) return 0.0f;
    return x > 1.0f ? 1.0f : x;
}
} // namespace

float db_of_normalized(float n) noexcept {
    return float(std::round(double(held_unit(n)) * steps) / 10.0 + floor_db);
}

float normalized_of_db(float db) noexcept { return held_unit(float((double(db) - floor_db) / range_db)); }

float fader_of_db(float db) noexcept {
    const double n = normalized_of_db(db);
    return float(n * n * n * n);
}

float normalized_of_fader(float f) noexcept { return float(std::pow(double(held_unit(f)), 0.25)); }

} // namespace strip_volume

void store_volume_references(dsp::mixer::mixer* mixer) {
    if (!mixer) return;
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> groups(mixer->get_edit_section());
    dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(mixer->get_lock());
    mixer->store_drag_reference();
}

mixer_volume_slider::~mixer_volume_slider() = default;

CMouseEventResult mixer_volume_slider::onMouseDown(CPoint& where, const int32_t& buttons) {
    store_volume_references(mixer);
    return automation_vertical_slider::onMouseDown(where, buttons);
}

mixer_volume_display::~mixer_volume_display() = default;

CMouseEventResult mixer_volume_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    store_volume_references(mixer);
    return automation_param_display::onMouseDown(where, buttons);
}

} // namespace VST::quendel
