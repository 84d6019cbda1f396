#include "pitchtime/synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pitchtime/marks_store.h"

namespace {

// The input ring holds the widest grain's input with room to spare for the frames fed ahead
// of it; the epoch ring every mark those frames can carry.
constexpr int64_t input_ring_frames = 4 * PITCHTIME_MAX_PERIOD;
constexpr int64_t epoch_ring_size = input_ring_frames / PITCHTIME_MIN_PERIOD;
constexpr int widest_grain = 2 * PITCHTIME_MAX_PERIOD;

constexpr float lowest_pitch = 0.125f, highest_pitch = 8.0f;
constexpr float shortest_time = 1.0f / 64.0f, longest_time = 64.0f;
constexpr uint64_t noise_seed = 0x9e3779b97f4a7c15ull;

int64_t ceil_power_of_two(int64_t n) {
    int64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Rising half of a Hann window, sin^2 over a quarter turn; the sine from its odd series to
// the ninth power (error below 4e-6), which vectorises where a table would not. The falling
// half of a grain is 1 minus the rising half of the same length, so that two neighbouring
// grains sharing a period add up to exactly 1 across it.
void fill_rise(float* w, int length) {
    const float step = 1.5707963f / static_cast<float>(length);
    for (int j = 0; j < length; ++j) {
        const float x = static_cast<float>(j) * step;
        const float x2 = x * x;
        const float s = x * (1.0f + x2 * (-1.0f / 6 + x2 * (1.0f / 120 + x2 * (-1.0f / 5040 + x2 * (1.0f / 362880)))));
        w[j] = s * s;
    }
}

// One mark as the synthesis sees it: where it lies in the input stream and its two halves.
struct epoch {
    int64_t position = 0;
    int32_t left = 1;
    int32_t right = 1;
    bool voiced = false;
};

int half_width(float period) {
    return std::clamp(static_cast<int>(std::lround(period)), 1, static_cast<int>(PITCHTIME_MAX_PERIOD));
}

// One grain to add: input frames from in_start go to output frames from out_start, read
// between two input frames (weight frac on the later one) for sub-frame placement.
struct grain {
    int64_t out_start;
    int64_t in_start;
    int left;
    int right;
    float frac;
    float gain;

    int64_t input_end() const { return in_start + left + right + 1; }
    int64_t output_end() const { return out_start + left + right; }
};

// Everything that decides the sequence of grains. The request copies it to look ahead with
// exactly the choices the process will make.
struct placement {
    double out_centre = 0.0; // output frame of the next grain's centre
    double in_time = 0.0;    // input stream frame it stands for
    int64_t selected = 0;    // epoch id last used
    uint64_t noise = noise_seed;

    int jitter(int range) {
        noise ^= noise << 13;
        noise ^= noise >> 7;
        noise ^= noise << 17;
        return static_cast<int>(noise % static_cast<uint64_t>(2 * range + 1)) - range;
    }
};

float level_gain(float pitch) {
    // Raised pitch keeps each grain's level, as the spectral envelope stays where it was;
    // lowered pitch leaves gaps between grains, made up for in power.
    return pitch >= 1.0f ? 1.0f : 1.0f / std::sqrt(pitch);
}

} // namespace

// Input arrives as a stream counted from 0 since the last reset; the offset maps it to source
// frames and changes when the input jumps (a loop). Marks enter the epoch ring as the frames
// that carry them arrive, so a jump never moves grains already due; marks of frames still to
// come are read straight from the marks with the current offset.
struct pitchtime_synthesis {
    pitchtime_synthesis(int block_frames, int channel_count)
        : channels(channel_count), block(block_frames),
          output_ring_frames(ceil_power_of_two(block_frames + widest_grain + 2)),
          input_ring(static_cast<size_t>(channel_count * input_ring_frames)),
          output_ring(static_cast<size_t>(channel_count * output_ring_frames)),
          epochs(static_cast<size_t>(epoch_ring_size)), weight(static_cast<size_t>(widest_grain)),
          gathered(static_cast<size_t>(widest_grain + 1)) {}

    void use_marks(const pitchtime_marks* m);
    void reset();
    void start_at(int64_t frame);
    void continue_at(int64_t frame);

    bool epoch_at(int64_t id, epoch& e) const;
    bool next_grain(placement& p, grain& g) const;
    bool finished() const;
    int64_t request(int64_t output_frames);
    int process(const float* const* input, int64_t input_frames, float* const* output);

    void feed(const float* const* input, int64_t input_frames, int64_t& consumed, int64_t until, bool& short_input);
    void queue_marks(int64_t stream_end);
    void add(const grain& g);
    const float* gather(int channel, int64_t from, int frames);
    void emit(float* const* output, int64_t offset, int64_t frames);

    float* input_of(int c) { return input_ring.data() + c * input_ring_frames; }
    float* output_of(int c) { return output_ring.data() + c * output_ring_frames; }

    const int channels;
    const int block;
    const int64_t output_ring_frames;

    const pitchtime_mark* marks = nullptr;
    int64_t mark_count = 0;
    int reach = 0; // widest half grain: how far back a grain still to come can reach

    float pitch = 1.0f;
    float time = 1.0f;
    bool decorrelate = false;

    bool fresh = true;       // no input taken and no grain laid since the reset
    int64_t input_end = 0;   // stream frames taken
    int64_t offset = 0;      // source frame = stream frame + offset
    int64_t next_mark = 0;   // first mark not yet in the epoch ring
    int64_t queue_first = 0; // ids of the epochs in the ring
    int64_t queue_end = 0;

    int64_t output_position = 0; // output frames delivered
    int64_t tail_end = 0;        // end of the last grain laid
    int64_t pending = -1;        // output frames requested, -1 for none
    placement next;

    std::vector<float> input_ring;
    std::vector<float> output_ring;
    std::vector<epoch> epochs;
    std::vector<float> weight;
    std::vector<float> gathered;
};

void pitchtime_synthesis::use_marks(const pitchtime_marks* m) {
    marks = m && !m->list.empty() ? m->list.data() : nullptr;
    mark_count = marks ? static_cast<int64_t>(m->list.size()) : 0;
    reach = marks ? m->reach : 0;
    reset();
}

void pitchtime_synthesis::reset() {
    // Only frames of grains not yet delivered are non-zero.
    for (int64_t f = output_position; f < tail_end; ++f)
        for (int c = 0; c < channels; ++c) output_of(c)[f & (output_ring_frames - 1)] = 0.0f;
    pitch = 1.0f;
    time = 1.0f;
    decorrelate = false;
    input_end = 0;
    output_position = 0;
    tail_end = 0;
    pending = -1;
    start_at(0);
}

// Playing starts with the grain of the mark at or before the frame, so that the first output
// frame is already covered by two grains as everywhere else.
void pitchtime_synthesis::start_at(int64_t frame) {
    fresh = true;
    offset = frame - input_end;
    const pitchtime_mark* after =
        std::upper_bound(marks, marks + mark_count, frame,
                         [](int64_t f, const pitchtime_mark& m) { return f < m.position; });
    next_mark = std::max<int64_t>(0, (after - marks) - 1);
    queue_first = queue_end = 0;
    next = placement{};
    next.in_time = mark_count > 0 ? static_cast<double>(marks[next_mark].position - offset) : 0.0;
    next.out_centre = static_cast<double>(output_position) + (next.in_time - input_end) * time;
}

// The input jumps (a loop): frames from now on come from another place of the source.
void pitchtime_synthesis::continue_at(int64_t frame) {
    offset = frame - input_end;
    next_mark = std::lower_bound(marks, marks + mark_count, frame,
                                 [](const pitchtime_mark& m, int64_t f) { return m.position < f; }) -
                marks;
}

bool pitchtime_synthesis::epoch_at(int64_t id, epoch& e) const {
    if (id < queue_end) {
        e = epochs[static_cast<size_t>(id & (epoch_ring_size - 1))];
        return true;
    }
    const int64_t index = next_mark + (id - queue_end);
    if (index >= mark_count) return false;
    const pitchtime_mark& m = marks[index];
    e.position = m.position - offset;
    e.left = half_width(m.previous_period);
    e.right = half_width(m.period);
    e.voiced = m.voicing > 0.0f;
    return true;
}

// The grain for p's next centre: from the epoch nearest to p's input time. False once the
// input time has passed the last epoch there will be.
bool pitchtime_synthesis::next_grain(placement& p, grain& g) const {
    int64_t id = std::max(p.selected, queue_first);
    epoch e;
    if (!epoch_at(id, e)) return false;
    epoch after;
    bool more;
    while ((more = epoch_at(id + 1, after)) &&
           std::fabs(static_cast<double>(after.position) - p.in_time) <=
               std::fabs(static_cast<double>(e.position) - p.in_time)) {
        ++id;
        e = after;
    }
    if (!more && p.in_time > static_cast<double>(e.position) + 0.5 * e.right) return false;

    int64_t centre = e.position;
    if (!e.voiced && decorrelate && e.right >= 4) centre += p.jitter(e.right / 4);
    const auto out_centre = static_cast<int64_t>(std::floor(p.out_centre + 0.5));
    const double shift = static_cast<double>(out_centre) - p.out_centre; // (-0.5, 0.5]
    const double whole = std::floor(shift);
    g.out_start = out_centre - e.left;
    g.in_start = centre + static_cast<int64_t>(whole) - e.left;
    g.left = e.left;
    g.right = e.right;
    g.frac = static_cast<float>(shift - whole);
    g.gain = e.voiced ? level_gain(pitch) : 1.0f;

    // Unvoiced sound has no pitch to move: its grains keep their spacing. Voiced marks lie on
    // whole frames, so one spacing is the period rounded either way; a moved pitch takes the
    // mean of the spacings on both sides, or skipping or repeating grains in step with the
    // rounding would shift the pitch (by 2 cents at 120 Hz an octave down). Unmoved, the grains
    // keep the marks' own spacing and so the input exactly.
    double step = static_cast<double>(e.right);
    if (e.voiced && pitch != 1.0f) step = 0.5 * (e.left + e.right) / static_cast<double>(pitch);
    p.out_centre += std::max(step, 1.0);
    p.in_time += step / time;
    p.selected = id;
    return true;
}

bool pitchtime_synthesis::finished() const {
    if (mark_count == 0) return true;
    placement p = next;
    grain g;
    return !next_grain(p, g) && output_position >= tail_end;
}

int64_t pitchtime_synthesis::request(int64_t output_frames) {
    if (finished()) {
        pending = -1;
        return -1;
    }
    pending = std::max<int64_t>(0, output_frames);
    const int64_t target = output_position + pending;
    int64_t needed = input_end;
    placement p = next;
    grain g;
    while (p.out_centre - reach < target && next_grain(p, g)) needed = std::max(needed, g.input_end());
    return needed - input_end;
}

int pitchtime_synthesis::process(const float* const* input, int64_t input_frames, float* const* output) {
    if (input_frames < 0 || (input_frames > 0 && !input) || !output) return PITCHTIME_ERROR_ARGUMENT;
    for (int c = 0; c < channels; ++c)
        if ((input_frames > 0 && !input[c]) || !output[c]) return PITCHTIME_ERROR_ARGUMENT;
    if (pending < 0) return PITCHTIME_ERROR_NO_REQUEST;
    const int64_t frames = pending;
    pending = -1;

    int64_t consumed = 0;
    bool short_input = false;
    // Output goes out in steps of the block size; a grain is laid once no later grain can
    // reach back into the step, and its input is taken just before.
    for (int64_t done = 0; done < frames;) {
        const int64_t step = std::min<int64_t>(block, frames - done);
        const int64_t target = output_position + step;
        grain g;
        while (next.out_centre - reach < target) {
            placement p = next;
            if (!next_grain(p, g)) break;
            feed(input, input_frames, consumed, g.input_end(), short_input);
            add(g);
            tail_end = std::max(tail_end, g.output_end());
            next = p;
            fresh = false;
        }
        emit(output, done, step);
        done += step;
    }
    if (consumed < input_frames) feed(input, input_frames, consumed, input_end + (input_frames - consumed), short_input);
    return short_input ? PITCHTIME_ERROR_SHORT_INPUT : PITCHTIME_OK;
}

void pitchtime_synthesis::feed(const float* const* input, int64_t input_frames, int64_t& consumed, int64_t until,
                               bool& short_input) {
    while (input_end < until) {
        const int64_t slot = input_end & (input_ring_frames - 1);
        const int64_t count = std::min(until - input_end, input_ring_frames - slot);
        const int64_t given = std::min(count, input_frames - consumed);
        for (int c = 0; c < channels; ++c) {
            float* ring = input_of(c) + slot;
            if (given > 0) std::memcpy(ring, input[c] + consumed, static_cast<size_t>(given) * sizeof(float));
            std::fill(ring + given, ring + count, 0.0f);
        }
        if (given < count) short_input = true;
        consumed += given;
        queue_marks(input_end + count);
        input_end += count;
        fresh = false;
    }
}

void pitchtime_synthesis::queue_marks(int64_t stream_end) {
    while (next_mark < mark_count && marks[next_mark].position - offset < stream_end) {
        epoch e;
        epoch_at(queue_end, e); // reads marks[next_mark]
        if (queue_end - queue_first == epoch_ring_size) ++queue_first;
        epochs[static_cast<size_t>(queue_end & (epoch_ring_size - 1))] = e;
        ++queue_end;
        ++next_mark;
    }
}

// Input frames [from, from + frames) of a channel, straight from the ring when they lie there
// contiguously; frames not held (never fed, or overwritten) read as silence.
const float* pitchtime_synthesis::gather(int channel, int64_t from, int frames) {
    const float* ring = input_of(channel);
    const int64_t held_from = std::max<int64_t>(0, input_end - input_ring_frames);
    const int64_t first_slot = from & (input_ring_frames - 1);
    if (from >= held_from && from + frames <= input_end && first_slot + frames <= input_ring_frames)
        return ring + first_slot;
    float* out = gathered.data();
    for (int k = 0; k < frames;) {
        const int64_t f = from + k;
        if (f < held_from || f >= input_end) {
            out[k++] = 0.0f;
            continue;
        }
        const int64_t slot = f & (input_ring_frames - 1);
        const int64_t run = std::min({static_cast<int64_t>(frames - k), input_ring_frames - slot, input_end - f});
        std::memcpy(out + k, ring + slot, static_cast<size_t>(run) * sizeof(float));
        k += static_cast<int>(run);
    }
    return out;
}

void pitchtime_synthesis::add(const grain& g) {
    const int length = g.left + g.right;
    const int64_t first = std::max<int64_t>(0, output_position - g.out_start);
    const int64_t last = std::min<int64_t>(length, output_position + output_ring_frames - g.out_start);
    if (first >= last) return;

    float* w = weight.data();
    fill_rise(w, g.left);
    fill_rise(w + g.left, g.right);
    for (int k = g.left; k < length; ++k) w[k] = 1.0f - w[k];
    if (g.gain != 1.0f)
        for (int k = 0; k < length; ++k) w[k] *= g.gain;

    // Each output frame reads between two input frames, frac of the way to the later one.
    const float frac = g.frac;
    for (int c = 0; c < channels; ++c) {
        const float* x = gather(c, g.in_start, length + 1);
        float* ring = output_of(c);
        for (int64_t k = first; k < last;) {
            const int64_t slot = (g.out_start + k) & (output_ring_frames - 1);
            const int64_t run = std::min(last - k, output_ring_frames - slot);
            float* __restrict out = ring + slot;
            const float* __restrict a = w + k;
            const float* __restrict in = x + k;
            if (frac == 0.0f) {
                for (int64_t i = 0; i < run; ++i) out[i] += a[i] * in[i];
            } else {
                for (int64_t i = 0; i < run; ++i) out[i] += a[i] * (in[i] + frac * (in[i + 1] - in[i]));
            }
            k += run;
        }
    }
}

void pitchtime_synthesis::emit(float* const* output, int64_t offset_frames, int64_t frames) {
    for (int c = 0; c < channels; ++c) {
        float* ring = output_of(c);
        for (int64_t k = 0; k < frames;) {
            const int64_t slot = (output_position + k) & (output_ring_frames - 1);
            const int64_t run = std::min(frames - k, output_ring_frames - slot);
            std::memcpy(output[c] + offset_frames + k, ring + slot, static_cast<size_t>(run) * sizeof(float));
            std::fill(ring + slot, ring + slot + run, 0.0f);
            k += run;
        }
    }
    output_position += frames;
}

extern "C" {

pitchtime_synthesis* pitchtime_synthesis_create(const pitchtime_marks* marks, int block_frames, int channels) {
    if (block_frames < 1 || block_frames > (1 << 20) || channels < 1 || channels > 256) return nullptr;
    try {
        auto* synthesis = new pitchtime_synthesis(block_frames, channels);
        synthesis->use_marks(marks);
        return synthesis;
    } catch (...) {
        return nullptr;
    }
}

void pitchtime_synthesis_destroy(pitchtime_synthesis* synthesis) { delete synthesis; }

void pitchtime_synthesis_set_marks(pitchtime_synthesis* synthesis, const pitchtime_marks* marks) {
    if (synthesis) synthesis->use_marks(marks);
}

void pitchtime_synthesis_reset(pitchtime_synthesis* synthesis) {
    if (synthesis) synthesis->reset();
}

void pitchtime_synthesis_set_input_position(pitchtime_synthesis* synthesis, int64_t frame) {
    if (!synthesis) return;
    if (synthesis->fresh)
        synthesis->start_at(frame);
    else
        synthesis->continue_at(frame);
}

int64_t pitchtime_synthesis_input_frames_needed(pitchtime_synthesis* synthesis, int64_t output_frames) {
    return synthesis ? synthesis->request(output_frames) : -1;
}

int pitchtime_synthesis_process(pitchtime_synthesis* synthesis, const float* const* input, int64_t input_frames,
                                float* const* output) {
    return synthesis ? synthesis->process(input, input_frames, output) : PITCHTIME_ERROR_ARGUMENT;
}

void pitchtime_synthesis_set_pitch_factor(pitchtime_synthesis* synthesis, float factor) {
    if (synthesis && std::isfinite(factor) && factor > 0.0f)
        synthesis->pitch = std::clamp(factor, lowest_pitch, highest_pitch);
}

void pitchtime_synthesis_set_time_factor(pitchtime_synthesis* synthesis, float factor) {
    if (synthesis && std::isfinite(factor) && factor > 0.0f)
        synthesis->time = std::clamp(factor, shortest_time, longest_time);
}

void pitchtime_synthesis_set_noise_decorrelation(pitchtime_synthesis* synthesis, int on) {
    if (synthesis) synthesis->decorrelate = on != 0;
}

int pitchtime_synthesis_has_finished(const pitchtime_synthesis* synthesis) {
    return !synthesis || synthesis->finished() ? 1 : 0;
}

} // extern "C"
