#include "pitchtime/analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pitchtime/marks_store.h"
#include "pitchtime/pitch_detector.h"

using platform::pitchtime::detail::pitch_detector;
using platform::pitchtime::detail::pitch_estimate;

namespace {
// Below this share of the neighbouring periods a period is taken for a formant.
constexpr float fraction_of_neighbours = 0.6f;
} // namespace

// Streams the signal through: a mono mix at full rate for placing marks, a decimated copy for
// the period estimates (one per hop). Both keep only what is still ahead of the next mark.
struct pitchtime_analysis {
    pitchtime_analysis(pitchtime_marks* marks, int channel_count, float sample_rate)
        : target(marks), channels(channel_count), detector(sample_rate) {
        const int step = static_cast<int>(std::lround(sample_rate / 200.0f)); // 5 ms
        hop = std::max(32, step);
        unvoiced_period = std::clamp(step, static_cast<int>(PITCHTIME_MIN_PERIOD), detector.max_period());
        window.resize(static_cast<size_t>(detector.span()));
        full_rate_window.resize(static_cast<size_t>(detector.full_rate_span()));
    }

    void take(const float* const* in, int64_t frames);
    void estimate_hops(bool ending);
    void place_marks(bool ending);
    void trim();

    float at(int64_t frame) const {
        if (frame < mono_start || frame >= received) return 0.0f;
        return mono[static_cast<size_t>(frame - mono_start)];
    }
    bool held(int64_t frame, int64_t frames) const { return frame >= mono_start && frame + frames <= received; }
    float decimated_at(int64_t frame) const {
        if (frame < decimated_start || frame >= decimated_start + static_cast<int64_t>(decimated.size())) return 0.0f;
        return decimated[static_cast<size_t>(frame - decimated_start)];
    }
    double track(int64_t mark, double mark_time, int period);
    float neighbouring_period(size_t h) const;
    int64_t onset(int64_t mark, int period) const;

    pitchtime_marks* target;
    int channels;
    pitch_detector detector;
    int hop;
    int unvoiced_period;
    bool finished = false;

    std::vector<float> mono; // full-rate frames from mono_start
    int64_t mono_start = 0;
    int64_t received = 0;
    std::vector<float> decimated; // means of decimation() frames, from decimated_start
    int64_t decimated_start = 0;
    double partial_sum = 0.0; // of the decimated frame being gathered
    int partial_count = 0;
    std::vector<pitch_estimate> hops; // estimate around frame h * hop
    std::vector<float> window;
    std::vector<float> full_rate_window;
    std::vector<double> scores;

    int64_t mark = 0;        // the next mark to place
    double mark_time = 0.0;  // where it lies between frames, so that rounding never drifts
    float previous_period = 0.0f;
    bool previous_voiced = false;
};

void pitchtime_analysis::take(const float* const* in, int64_t frames) {
    const int d = detector.decimation();
    const float scale = 1.0f / static_cast<float>(channels);
    for (int64_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += in[c][i];
        const float value = sum * scale;
        mono.push_back(value);
        partial_sum += value;
        if (++partial_count == d) {
            decimated.push_back(static_cast<float>(partial_sum / d));
            partial_sum = 0.0;
            partial_count = 0;
        }
    }
    received += frames;
}

void pitchtime_analysis::estimate_hops(bool ending) {
    const int d = detector.decimation();
    const int64_t span = detector.span();
    const int64_t full_span = detector.full_rate_span();
    const int64_t decimated_end = decimated_start + static_cast<int64_t>(decimated.size());
    for (;;) {
        const int64_t centre = static_cast<int64_t>(hops.size()) * hop;
        // Ending: one hop past the last frame, so that every mark finds its estimate.
        if (ending && centre > received + hop) break;
        const int64_t first = centre / d - span / 2;
        const int64_t full_first = centre - full_span / 2;
        if (!ending && (first + span > decimated_end || full_first + full_span > received)) break;
        for (int64_t j = 0; j < span; ++j) window[static_cast<size_t>(j)] = decimated_at(first + j);
        for (int64_t j = 0; j < full_span; ++j) full_rate_window[static_cast<size_t>(j)] = at(full_first + j);
        hops.push_back(detector.estimate(window.data(), full_rate_window.data()));
    }
}

// Next voiced mark: the lag near one period whose period-long neighbourhood matches this
// mark's best, so that marks keep the same place in the waveform from period to period.
double pitchtime_analysis::track(int64_t from, double from_time, int period) {
    const int half = period / 2;
    const int spread = std::max(period / 8, detector.decimation() + 1);
    const int shortest = std::max(static_cast<int>(PITCHTIME_MIN_PERIOD), period - spread);
    const int longest = std::min(static_cast<int>(PITCHTIME_MAX_PERIOD), period + spread);
    scores.assign(static_cast<size_t>(longest - shortest + 1), 0.0);
    double energy = 0.0;
    for (int i = -half; i < half; ++i) energy += static_cast<double>(at(from + shortest + i)) * at(from + shortest + i);
    int best = -1;
    for (int lag = shortest; lag <= longest; ++lag) {
        if (lag > shortest) {
            const double leaving = at(from + lag - 1 - half), entering = at(from + lag - 1 + half);
            energy = std::max(0.0, energy - leaving * leaving + entering * entering);
        }
        if (energy <= 1e-12) continue;
        double dot = 0.0;
        if (held(from - half, lag + 2 * half)) {
            const float* x = &mono[static_cast<size_t>(from - half - mono_start)];
            dot = platform::pitchtime::detail::dot_product(x, x + lag, 2 * half);
        } else {
            for (int i = -half; i < half; ++i) dot += static_cast<double>(at(from + i)) * at(from + lag + i);
        }
        const size_t k = static_cast<size_t>(lag - shortest);
        scores[k] = dot / std::sqrt(energy);
        if (best < 0 || scores[k] > scores[static_cast<size_t>(best)]) best = static_cast<int>(k);
    }
    if (best < 0) return from_time + period;
    double offset = 0.0; // between frames, from the neighbouring scores
    if (best > 0 && best < longest - shortest) {
        const double a = scores[static_cast<size_t>(best - 1)], b = scores[static_cast<size_t>(best)],
                     c = scores[static_cast<size_t>(best + 1)];
        const double curve = a - 2.0 * b + c;
        if (curve < 0.0) offset = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
    }
    return from_time + shortest + best + offset;
}

// The median of the periods around hop h: the last mark's spacing if it was voiced, and the
// voiced estimates of the two hops on either side. 0 when none of them is voiced.
float pitchtime_analysis::neighbouring_period(size_t h) const {
    float near[5];
    int count = 0;
    if (previous_voiced) near[count++] = previous_period;
    for (size_t k = h >= 2 ? h - 2 : 0; k <= h + 2 && k < hops.size(); ++k)
        if (k != h && hops[k].period > 0.0f) near[count++] = hops[k].period;
    if (count == 0) return 0.0f;
    std::nth_element(near, near + count / 2, near + count);
    return near[count / 2];
}

// First voiced mark after unvoiced ones: the peak of the period that starts half a period on.
int64_t pitchtime_analysis::onset(int64_t from, int period) const {
    const int64_t first = from + std::max(static_cast<int>(PITCHTIME_MIN_PERIOD), period / 2);
    int64_t best = first;
    for (int64_t k = first; k < first + period; ++k)
        if (at(k) > at(best)) best = k;
    return best;
}

void pitchtime_analysis::place_marks(bool ending) {
    const int64_t lookahead = 2 * static_cast<int64_t>(detector.max_period()) + 2;
    while (mark < received) {
        const size_t h = static_cast<size_t>((mark + hop / 2) / hop);
        if (h >= hops.size()) break; // only when not ending: the last hops are estimated then
        if (!ending && mark + lookahead > received) break;

        const pitch_estimate& estimate = hops[h];
        const bool voiced = estimate.period > 0.0f;
        double next_time;
        if (voiced) {
            // A strong formant can pass for a short period in one window (the first formant
            // of a low vowel); a period that drops to a fraction of its neighbours' is that,
            // not the voice, so the chain goes on at the neighbours' period.
            float estimated = estimate.period;
            const float around = neighbouring_period(h);
            if (estimated < fraction_of_neighbours * around) estimated = around;
            const int period = std::clamp(static_cast<int>(std::lround(estimated)), detector.min_period(),
                                          detector.max_period());
            next_time = previous_voiced ? track(mark, mark_time, period) : static_cast<double>(onset(mark, period));
        } else {
            next_time = static_cast<double>(mark + unvoiced_period);
        }
        const int64_t next = std::clamp<int64_t>(std::llround(next_time), mark + PITCHTIME_MIN_PERIOD,
                                                 mark + PITCHTIME_MAX_PERIOD);
        if (next != std::llround(next_time)) next_time = static_cast<double>(next);
        const auto spacing = static_cast<float>(next - mark);
        pitchtime_mark m{};
        m.position = mark;
        m.period = spacing;
        m.previous_period = target->list.empty() ? spacing : previous_period;
        m.voicing = voiced ? estimate.voicing : 0.0f;
        target->list.push_back(m);
        target->reach = std::max(target->reach, static_cast<int>(spacing)); // usable before finish()
        previous_period = spacing;
        previous_voiced = voiced;
        mark = next;
        mark_time = next_time;
    }
}

// Drops what no later mark or estimate reads; compacts only once half the buffer is stale.
void pitchtime_analysis::trim() {
    const int64_t next_centre = static_cast<int64_t>(hops.size()) * hop;
    const int64_t keep_from =
        std::min(mark - detector.max_period(), next_centre - detector.full_rate_span() / 2) - 4;
    if (keep_from - mono_start > static_cast<int64_t>(mono.size() / 2) && keep_from > mono_start) {
        mono.erase(mono.begin(), mono.begin() + (keep_from - mono_start));
        mono_start = keep_from;
    }
    const int64_t keep_decimated = std::min(next_centre / detector.decimation() - detector.span() / 2,
                                            mark / detector.decimation()) - 4;
    if (keep_decimated - decimated_start > static_cast<int64_t>(decimated.size() / 2) &&
        keep_decimated > decimated_start) {
        decimated.erase(decimated.begin(), decimated.begin() + (keep_decimated - decimated_start));
        decimated_start = keep_decimated;
    }
}

extern "C" {

pitchtime_analysis* pitchtime_analysis_create(pitchtime_marks* target, int channels, float sample_rate) {
    if (!target || channels < 1 || !std::isfinite(sample_rate) || sample_rate <= 0.0f) return nullptr;
    try {
        auto* analysis = new pitchtime_analysis(target, channels, sample_rate);
        target->list.clear();
        target->reach = 0;
        return analysis;
    } catch (...) {
        return nullptr;
    }
}

int pitchtime_analysis_process(pitchtime_analysis* analysis, const float* const* channels, int64_t frames) {
    if (!analysis || frames < 0 || (frames > 0 && !channels)) return PITCHTIME_ERROR_ARGUMENT;
    if (analysis->finished) return PITCHTIME_ERROR_FINISHED;
    if (frames == 0) return PITCHTIME_OK;
    for (int c = 0; c < analysis->channels; ++c)
        if (!channels[c]) return PITCHTIME_ERROR_ARGUMENT;
    try {
        analysis->take(channels, frames);
        analysis->estimate_hops(false);
        analysis->place_marks(false);
        analysis->trim();
    } catch (...) {
        return PITCHTIME_ERROR_MEMORY;
    }
    return PITCHTIME_OK;
}

int pitchtime_analysis_finish(pitchtime_analysis* analysis) {
    if (!analysis) return PITCHTIME_ERROR_ARGUMENT;
    if (analysis->finished) return PITCHTIME_ERROR_FINISHED;
    analysis->finished = true;
    try {
        if (analysis->partial_count > 0) // the last, short decimated frame
            analysis->decimated.push_back(static_cast<float>(analysis->partial_sum / analysis->detector.decimation()));
        analysis->estimate_hops(true);
        analysis->place_marks(true);
    } catch (...) {
        return PITCHTIME_ERROR_MEMORY;
    }
    return PITCHTIME_OK;
}

void pitchtime_analysis_destroy(pitchtime_analysis* analysis) { delete analysis; }

} // extern "C"
