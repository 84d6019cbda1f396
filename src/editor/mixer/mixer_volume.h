#pragma once
// A channel strip's two volume controls: the fader, whose travel is the fourth power of the
// level's place in -120..+12 dB (finer near 0 dB), and the dB display, linear in dB. Both
// store the mixer's reference levels when a gesture starts, which the group editing of the
// strip measures against. GUI thread only.
#include <utility>

#include "controls/automation_controls.h"

namespace dsp::mixer {
class mixer;
}

namespace VST::quendel {

// The strip's volume scale: -120 to +12 dB in 1320 steps of 0.1 dB.
namespace strip_volume {
inline constexpr double floor_db = -120.0;
inline constexpr double range_db = 132.0;
inline constexpr double steps = 1320.0;
// round(n x 1320) / 10 - 120; not-a-number and values outside 0..1 are held to the range.
float db_of_normalized(float n) noexcept;
// (dB + 120) / 132, held to 0..1.
float normalized_of_db(float db) noexcept;
// The fader's value for a level: the normalized value to the power 4.
float fader_of_db(float db) noexcept;
// The normalized value of a fader position: its fourth root.
float normalized_of_fader(float f) noexcept;
} // namespace strip_volume

// The reference levels of the whole mixer (each channel's volume, each group member's stored
// level), under the mixer's lock.
void store_volume_references(dsp::mixer::mixer* mixer);

class mixer_volume_slider : public automation_vertical_slider {
public:
    template <class... Base>
    explicit mixer_volume_slider(dsp::mixer::mixer* m, Base&&... base)
        : automation_vertical_slider(std::forward<Base>(base)...), mixer(m) {}
    ~mixer_volume_slider() override;

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    dsp::mixer::mixer* mixer;
};

class mixer_volume_display : public automation_param_display {
public:
    template <class... Base>
    explicit mixer_volume_display(dsp::mixer::mixer* m, Base&&... base)
        : automation_param_display(std::forward<Base>(base)...), mixer(m) {}
    ~mixer_volume_display() override;

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    dsp::mixer::mixer* mixer;
};

} // namespace VST::quendel
