#pragma once
// A frame position split into hours, minutes, seconds, milliseconds and microseconds, for the
// info lines and rulers of the waveform views. Each part is truncated after adding 0.01, so a
// position a hair below a whole unit (44099.9999 frames at 44100) reads as that unit.
#include <cmath>
#include <cstdint>

namespace tools {

struct time_code {
    double frames = 0.0;
    double rate = 0.0;
    int32_t seconds = 0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t milliseconds = 0;
    int32_t microseconds = 0;

    // A rate of 0, or values that are no numbers, give all parts 0.
    void from_frames(double frame_count, double frame_rate) noexcept {
        frames = frame_count;
        rate = frame_rate;
        seconds = minutes = hours = milliseconds = microseconds = 0;
        if (!(frame_rate > 0.0) || !std::isfinite(frame_count) || !std::isfinite(frame_rate)) return;
        const int64_t s = truncated(frame_count / frame_rate + 0.01);
        const double r = frame_count - double(s) * frame_rate;
        const int64_t ms = truncated(1000.0 * r / frame_rate + 0.01);
        microseconds = int32_t(truncated((r - 0.001 * frame_rate * double(ms)) * 1000000.0 / frame_rate + 0.01));
        milliseconds = int32_t(ms);
        hours = int32_t(s / 3600);
        minutes = int32_t((s % 3600) / 60);
        seconds = int32_t(s % 60);
    }

private:
    static int64_t truncated(double v) noexcept {
        constexpr double limit = 9.0e15;
        return int64_t(std::trunc(v < -limit ? -limit : v > limit ? limit : v));
    }
};

} // namespace tools
