#pragma once
// Generated signals and the feeding loop of a synthesis caller, shared by the kit's tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pitchtime/analysis.h"
#include "pitchtime/synthesis.h"

namespace pitchtime_fixture {

constexpr float rate = 44100.0f;

// One channel per vector.
using audio = std::vector<std::vector<float>>;

// A tone of five harmonics falling 1/k, the same in every channel but for the gain.
inline audio harmonic_tone(double fundamental, int64_t frames, int channels = 1) {
    audio s(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int64_t i = 0; i < frames; ++i) {
        double v = 0.0;
        for (int k = 1; k <= 5; ++k) v += std::sin(2.0 * M_PI * fundamental * k * i / rate + 0.3 * k) / k;
        for (int c = 0; c < channels; ++c) s[static_cast<size_t>(c)][static_cast<size_t>(i)] = static_cast<float>(0.4 * v / (c + 1));
    }
    return s;
}

// A sung /a/: a glottal pulse train (the flow's derivative: a slow opening and a sharp closure)
// through three formant resonators near 730, 1090 and 2440 Hz, scaled to a peak of 0.5.
inline audio vowel(double fundamental, int64_t frames) {
    std::vector<float> v(static_cast<size_t>(frames));
    struct resonator {
        double a1, a2, y1 = 0.0, y2 = 0.0;
        resonator(double centre, double bandwidth) {
            const double r = std::exp(-M_PI * bandwidth / rate);
            a1 = 2.0 * r * std::cos(2.0 * M_PI * centre / rate);
            a2 = -r * r;
        }
        double operator()(double x) {
            const double y = x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    resonator f1(730.0, 90.0), f2(1090.0, 110.0), f3(2440.0, 170.0);
    double phase = 0.0, previous_flow = 0.0, peak = 0.0;
    std::vector<double> raw(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        // Rosenberg flow: opens over 40 % of the period, closes over 16 %, then stays shut.
        double flow = 0.0;
        if (phase < 0.4)
            flow = 0.5 * (1.0 - std::cos(M_PI * phase / 0.4));
        else if (phase < 0.56)
            flow = std::cos(0.5 * M_PI * (phase - 0.4) / 0.16);
        const double x = flow - previous_flow;
        previous_flow = flow;
        const double y = f3(f2(f1(x)));
        raw[static_cast<size_t>(i)] = y;
        peak = std::max(peak, std::fabs(y));
        phase += fundamental / rate;
        if (phase >= 1.0) phase -= 1.0;
    }
    for (int64_t i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = static_cast<float>(0.5 * raw[static_cast<size_t>(i)] / peak);
    return {v};
}

// Analyses the audio in blocks as a caller would, into marks.
inline void analyse(const audio& s, platform::pitchtime::pitch_marks& marks, int64_t block = 1024) {
    platform::pitchtime::analysis a(marks, static_cast<int>(s.size()), rate);
    const auto frames = static_cast<int64_t>(s[0].size());
    std::vector<const float*> in(s.size());
    for (int64_t at = 0; at < frames; at += block) {
        for (size_t c = 0; c < s.size(); ++c) in[c] = s[c].data() + at;
        a.process(in.data(), std::min(block, frames - at));
    }
    a.finish();
}

struct rendered {
    audio out;
    int last_status = 0;
    int64_t input_fed = 0;
};

// Feeds the synthesis from frame 0 without a loop, zeros past the end, chunk frames at a time,
// until it asks for no more (or a bound is hit).
inline rendered render(platform::pitchtime::synthesis& syn, const audio& s, int64_t chunk,
                       int64_t max_output = 1 << 22) {
    rendered r;
    r.out.assign(s.size(), {});
    const auto length = static_cast<int64_t>(s[0].size());
    std::vector<std::vector<float>> in(s.size()), out(s.size(), std::vector<float>(static_cast<size_t>(chunk)));
    std::vector<const float*> in_ptr(s.size());
    std::vector<float*> out_ptr(s.size());
    int64_t read = 0;
    while (static_cast<int64_t>(r.out[0].size()) < max_output) {
        const int64_t n = syn.input_frames_needed(chunk);
        if (n < 0) break;
        for (size_t c = 0; c < s.size(); ++c) {
            in[c].assign(static_cast<size_t>(n), 0.0f);
            for (int64_t i = 0; i < n && read + i < length; ++i)
                in[c][static_cast<size_t>(i)] = s[c][static_cast<size_t>(read + i)];
            in_ptr[c] = in[c].data();
            out_ptr[c] = out[c].data();
        }
        read += n;
        r.last_status = syn.process(in_ptr.data(), n, out_ptr.data());
        if (r.last_status != PITCHTIME_OK) break;
        for (size_t c = 0; c < s.size(); ++c) r.out[c].insert(r.out[c].end(), out[c].begin(), out[c].end());
    }
    r.input_fed = read;
    return r;
}

// Feeds the synthesis from a loop as a caller does: frames from the read position, back to
// loop_start on reaching loop_end inside a call, telling the synthesis where the input went on
// after the call. Renders total frames (fewer if the synthesis stops).
inline audio render_loop(platform::pitchtime::synthesis& syn, const audio& s, int64_t loop_start, int64_t loop_end,
                          int64_t chunk, int64_t total) {
    audio result(s.size());
    std::vector<std::vector<float>> in(s.size()), out(s.size(), std::vector<float>(static_cast<size_t>(chunk)));
    std::vector<const float*> in_ptr(s.size());
    std::vector<float*> out_ptr(s.size());
    int64_t read = 0;
    while (static_cast<int64_t>(result[0].size()) < total) {
        const int64_t n = syn.input_frames_needed(chunk);
        if (n < 0) break;
        bool wrapped = false;
        for (size_t c = 0; c < s.size(); ++c) in[c].resize(static_cast<size_t>(n));
        for (int64_t filled = 0; filled < n;) {
            const int64_t run = std::min(n - filled, loop_end - read);
            for (size_t c = 0; c < s.size(); ++c)
                std::copy_n(s[c].begin() + read, run, in[c].begin() + filled);
            filled += run;
            read += run;
            if (read == loop_end) {
                read = loop_start;
                wrapped = true;
            }
        }
        for (size_t c = 0; c < s.size(); ++c) {
            in_ptr[c] = in[c].data();
            out_ptr[c] = out[c].data();
        }
        if (syn.process(in_ptr.data(), n, out_ptr.data()) != PITCHTIME_OK) break;
        if (wrapped) syn.set_input_position(read);
        for (size_t c = 0; c < s.size(); ++c) result[c].insert(result[c].end(), out[c].begin(), out[c].end());
    }
    return result;
}

// Fundamental of x[from, from + frames) by normalised autocorrelation: the shortest lag whose
// correlation comes near the best, refined between frames. 0 when nothing periodic is found.
inline double fundamental(const std::vector<float>& x, int64_t from, int64_t frames) {
    const int shortest = static_cast<int>(rate / 2000.0f), longest = static_cast<int>(rate / 50.0f);
    std::vector<double> r(static_cast<size_t>(longest) + 2, 0.0);
    for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
        double dot = 0.0, e0 = 0.0, e1 = 0.0;
        for (int64_t i = from; i < from + frames; ++i) {
            const double a = x[static_cast<size_t>(i)], b = x[static_cast<size_t>(i + lag)];
            dot += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        r[static_cast<size_t>(lag)] = e0 > 0 && e1 > 0 ? dot / std::sqrt(e0 * e1) : 0.0;
    }
    double best = 0.0;
    for (int lag = shortest; lag <= longest; ++lag) best = std::max(best, r[static_cast<size_t>(lag)]);
    if (best < 0.5) return 0.0;
    for (int lag = shortest; lag <= longest; ++lag) {
        const double a = r[static_cast<size_t>(lag - 1)], b = r[static_cast<size_t>(lag)], c = r[static_cast<size_t>(lag + 1)];
        if (b >= 0.9 * best && b >= a && b >= c) {
            const double curve = a - 2 * b + c;
            const double offset = curve < 0 ? 0.5 * (a - c) / curve : 0.0;
            return rate / (lag + offset);
        }
    }
    return 0.0;
}

inline double rms(const std::vector<float>& x, int64_t from, int64_t frames) {
    double sum = 0.0;
    for (int64_t i = from; i < from + frames; ++i) sum += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    return std::sqrt(sum / static_cast<double>(frames));
}

} // namespace pitchtime_fixture
