#include "controls/slider_scrolling.h"

#include <algorithm>
#include <cmath>

#include "gui/ticks.h"

namespace VST::Controls {

slider_scrolling::~slider_scrolling() = default;

} // namespace VST::Controls

namespace VST::quendel {

audio_scrolling::audio_scrolling(VST::Controls::slider* target_slider, platform::gui::CView* view_to_notify)
    : slider_scrolling(target_slider), view(view_to_notify) {}

audio_scrolling::~audio_scrolling() = default;

void audio_scrolling::update_view() {
    if (view) view->setDirty(true);
}

void audio_scrolling::start() {
    play_position = 0.0;
    active = true;
    start_time = platform::gui::current_ticks();
}

void audio_scrolling::start_auto_scroll(int32_t pixels_per_second) {
    if (pixels_per_second == 0) {
        stop_auto_scroll();
        return;
    }
    // A change of speed keeps the clock running; a new scroll starts it now.
    if (auto_speed == 0) {
        auto_tick = platform::gui::current_ticks();
        auto_carry = 0.0;
    }
    auto_speed = pixels_per_second;
}

int64_t audio_scrolling::take_auto_pixels() {
    if (auto_speed == 0) return 0;
    const int32_t now = platform::gui::current_ticks();
    const int32_t elapsed = std::max(platform::gui::ticks_between(auto_tick, now), 0);
    auto_tick = now;
    auto_carry += double(auto_speed) * double(elapsed) / 1000.0;
    const double whole = std::trunc(auto_carry);
    auto_carry -= whole;
    return int64_t(whole);
}

bool audio_scrolling::set_sample_rate(double rate) {
    // 1000 / rate would be infinite or negative.
    if (!std::isfinite(rate) || rate <= 0.0) return false;
    sample_rate = rate;
    frames_per_ms = 0.001 * rate;
    ms_per_frame = 1000.0 / rate;
    return true;
}

} // namespace VST::quendel
