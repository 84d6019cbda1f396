#pragma once
// Drivers that move a slider by themselves. slider_scrolling holds the slider to move;
// audio_scrolling follows audio playback in the waveform editors: it keeps the play state and
// the rate conversions, and tells its view when to update. GUI thread only.
#include <cstdint>

#include "controls/slider.h"

namespace VST::Controls {

class slider_scrolling {
public:
    explicit slider_scrolling(slider* target_slider = nullptr) : target(target_slider) {}
    virtual ~slider_scrolling();

    slider* target; // not owned
};

} // namespace VST::Controls

namespace VST::quendel {

class audio_scrolling : public VST::Controls::slider_scrolling {
public:
    audio_scrolling(VST::Controls::slider* target_slider, platform::gui::CView* view_to_notify);
    ~audio_scrolling() override;

    // Tells the view to update (marks it for the next update pass).
    virtual void update_view();

    // Play position 0, active, the start time now (the toolkit's millisecond clock).
    void start();
    void stop() { active = false; }
    // A rate of 0 or less (or not finite) is refused and changes nothing: false.
    bool set_sample_rate(double rate);
    void enable_follow() { follow = true; }
    void disable_follow() { follow = false; }

    // Scrolling while a drag holds the mouse past a waveform's edge: pixels per second,
    // negative toward the start. The clock is the toolkit's, in wrapping 32-bit differences.
    void start_auto_scroll(int32_t pixels_per_second);
    void stop_auto_scroll() { auto_speed = 0; }
    bool is_auto_scrolling() const { return auto_speed != 0; }
    // The whole pixels due since the start or the last call (signed); 0 when not scrolling.
    int64_t take_auto_pixels();

    bool active = false;
    int32_t auto_speed = 0;
    int32_t auto_tick = 0;
    double auto_carry = 0.0;
    double sample_rate = 0.0;
    bool follow = true;
    double play_position = 0.0;
    int32_t start_time = 0;
    double frames_per_ms = 0.0;
    double ms_per_frame = 0.0;
    platform::gui::CView* view; // not owned
};

} // namespace VST::quendel
