#include "controls/slider_scrolling.h"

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

bool audio_scrolling::set_sample_rate(double rate) {
    // 1000 / rate would be infinite or negative.
    if (!std::isfinite(rate) || rate <= 0.0) return false;
    sample_rate = rate;
    frames_per_ms = 0.001 * rate;
    ms_per_frame = 1000.0 / rate;
    return true;
}

} // namespace VST::quendel
