#include "fx/convolution/pleatra_state_slot.h"

#include <array>
#include <cmath>
#include <numbers>

namespace dsp::sampler {

namespace {

// sin(pi/2 x) at x = i / fade_frames; filled when the library loads, never on the audio thread.
const std::array<float, pleatra_state_slot::fade_frames + 1> quarter_sine = [] {
    std::array<float, pleatra_state_slot::fade_frames + 1> table{};
    for (uint64_t i = 0; i < table.size(); ++i)
        table[i] = float(std::sin(std::numbers::pi * 0.5 * double(i) / double(pleatra_state_slot::fade_frames)));
    return table;
}();

} // namespace

pleatra_state_slot::fade_gains pleatra_state_slot::fade_at(uint64_t t) noexcept {
    if (t < fade_delay) return {0.0f, 1.0f};
    const uint64_t i = t - fade_delay;
    if (i >= fade_frames) return {1.0f, 0.0f};
    return {quarter_sine[i], quarter_sine[fade_frames - i]};
}

pleatra_state_slot::~pleatra_state_slot() {
    delete playing_;
    delete fading_;
}

void pleatra_state_slot::let_go(pleatra_prepare_state* state) noexcept {
    if (!state) return;
    handover_.drop(state);
    collect_wanted_.store(true, std::memory_order_release);
}

bool pleatra_state_slot::install_newest() noexcept {
    if (fading_) return false;
    pleatra_prepare_state* next = handover_.take_newest();
    if (!next) return false;
    // A state queued behind the newest was dropped by take_newest: it waits to be freed too.
    if (!handover_.get_reclaimer().empty()) collect_wanted_.store(true, std::memory_order_release);
    fading_ = playing_;
    playing_ = next;
    fade_position_ = 0;
    return true;
}

void pleatra_state_slot::advance(uint64_t n) noexcept {
    if (!fading_) return;
    fade_position_ += n;
    if (fade_position_ >= fade_delay + fade_frames) end_fade();
}

void pleatra_state_slot::let_go_all() noexcept {
    let_go(handover_.take_newest());
    end_fade();
    let_go(playing_);
    playing_ = nullptr;
}

void pleatra_state_slot::end_fade() noexcept {
    let_go(fading_);
    fading_ = nullptr;
    fade_position_ = 0;
}

} // namespace dsp::sampler
