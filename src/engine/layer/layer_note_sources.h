#pragma once
// The layer's controller values as note-on evaluation reads them, with the note-off module's
// value for a key. Lives for one call on the thread that renders the layer.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/layer/layer_audio.h"
#include "modulation/note_off_dsp_module.h"
#include "voice/note_time_modulation.h"

namespace dsp::sampler {

// The power curve of the layer's velocity settings: k < 0 bends down, k > 0 up; x and the
// result held to 0..1.
inline float velocity_shape(float x, float k) noexcept {
    x = std::clamp(x, 0.0f, 1.0f);
    float y = x;
    if (k < 0.0f) y = std::pow(x, 1.0f - 9.0f * k);
    else if (k > 0.0f) y = 1.0f - std::pow(1.0f - x, 1.0f + 9.0f * k);
    return std::clamp(y, 0.0f, 1.0f);
}

class layer_note_sources final : public note_time_sources {
public:
    explicit layer_note_sources(layer_audio& layer) noexcept : layer_(layer) {}

    const modifier::external_mod_source* mod_wheel() const override { return layer_.mod_wheel().get(); }
    const modifier::external_mod_source* midi_controller(int32_t number) const override {
        return layer_.midi_controller(number).get();
    }
    const modifier::external_mod_source* host_automation(int32_t slot) const override {
        return layer_.host_automation(slot).get();
    }
    const modifier::external_mod_source* custom_control(int32_t index) const override {
        return layer_.custom_control(index).get();
    }
    std::optional<float> note_off_value(int32_t module_id, uint8_t key) const override {
        const dsp_module* m = layer_.get_modules().find_by_id(module_id);
        const auto* off = m != nullptr && !m->is_off() ? dynamic_cast<const note_off_dsp_module*>(m) : nullptr;
        if (off == nullptr || !off->is_value_ready()) return std::nullopt;
        return off->get_value(key);
    }

private:
    layer_audio& layer_;
};

} // namespace dsp::sampler
