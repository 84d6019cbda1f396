#pragma once
// The peak lamp: lights at full value, holds, then falls back a step every 100 ms. Only a value
// of exactly 1 lights it. Hold and fall are timed by the toolkit's clock from the moment it was
// lit, so they look the same whatever the host's idle rate; an update pass only reads the clock.
// The frame of the background strip follows the value (style bit 16 inverts it).
//
// The editor's parameter entry may light it from any thread through post_value, which only
// stores the value atomically; the GUI thread takes it at its next update.
#include <atomic>
#include <cstdint>

#include "controls/vst_control.h"

namespace VST::Controls {

class CVSTPeakMeter : public CVSTControl {
public:
    static constexpr uint32_t invert_value = 0x10000; // style bit 16

    // No listener. fall_step = 1 / (fall_time / 100) in whole hundreds of ms; a fall time
    // below 100 ms gives a step of 1 (dark 100 ms after the hold).
    CVSTPeakMeter(const CRect& size, int32_t tag, CBitmap* strip, CBitmap* extra, int32_t frame_count,
                  int32_t frame_height, uint32_t style, int32_t hold_time, int32_t fall_time,
                  const CPoint& strip_offset);

    void draw(CDrawContext* context) override;
    // Only 1.0 counts: lights the lamp and restarts the hold. GUI thread.
    void setValue(float value) override;
    void update(CDrawContext* context) override;

    // Any thread: stores the value for the next update pass and touches nothing else.
    void post_value(float value) noexcept { posted_.store(value, std::memory_order_release); }

    // The strip's frame for the value.
    int32_t frame_index() const;

    int32_t hold_time;
    int32_t fall_time;
    float fall_step;
    int32_t update_count = 0;  // whole 100 ms since it was lit, as of the last update
    int32_t frame_count;
    int32_t frame_height;
    bool just_set = false;

private:
    static constexpr float nothing_posted = -1.0f;
    int32_t lit_at_ms = 0;
    std::atomic<float> posted_{nothing_posted};
};

} // namespace VST::Controls
