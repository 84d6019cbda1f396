#include "fx/core/modulation_list.h"

#include <cmath>

namespace dsp::modifier {

using dsp::sampler::render_buffers;

void value_modifier_list::advance_all(uint32_t frames, render_buffers& ctx) {
    for (value_modifier& m : *this) m.skip(frames, ctx);
}

void value_modifier_list::release_all(int32_t frame_offset) {
    for (value_modifier& m : *this) m.note_off(frame_offset);
}

void value_modifier_list::release_all_ex(int32_t word1, int32_t word2, int32_t frame_offset) {
    for (value_modifier& m : *this) m.next_note_on(word1, word2, frame_offset);
}

bool value_modifier_list::all_sounding() const {
    for (const value_modifier& m : *this)
        if (!m.is_running() && !(m.get_value() >= silence_threshold)) return false;
    return true;
}

int value_modifier_list::combined_status(uint32_t frames) {
    int bits = 0;
    for (value_modifier& m : *this) bits |= m.get_value_status(frames);
    return combine_status(bits);
}

float value_modifier_list::product_of_values(float x) const {
    for (const value_modifier& m : *this) x *= m.get_value();
    return x;
}

namespace {

// One combination rule: how a constant folds into the base, and which pair of process
// operations renders the curve.
struct adding_rule {
    static float fold(float base, const value_modifier& m) { return base + m.get_value(); }
    static void first(value_modifier& m, float* b, uint32_t n, render_buffers& c, float k) {
        m.process_replacing_adding(b, n, c, k);
    }
    static void more(value_modifier& m, float* b, uint32_t n, render_buffers& c) { m.process_adding(b, n, c); }
};

struct multiply_rule {
    static float fold(float base, const value_modifier& m) { return base * m.get_value(); }
    static void first(value_modifier& m, float* b, uint32_t n, render_buffers& c, float k) {
        m.process_replacing_multiply(b, n, c, k);
    }
    static void more(value_modifier& m, float* b, uint32_t n, render_buffers& c) { m.process_multiply(b, n, c); }
};

struct multiply_exp_rule {
    static float fold(float base, const value_modifier& m) { return base * std::exp(m.get_value()); }
    static void first(value_modifier& m, float* b, uint32_t n, render_buffers& c, float k) {
        m.process_replacing_multiply_exp(b, n, c, k);
    }
    static void more(value_modifier& m, float* b, uint32_t n, render_buffers& c) {
        m.process_multiply_exp(b, n, c);
    }
};

struct multiply_factor_rule {
    static float fold(float base, const value_modifier& m) { return base * m.get_factor(); }
    static void first(value_modifier& m, float* b, uint32_t n, render_buffers& c, float k) {
        m.process_replacing_multiply_factor(b, n, c, k);
    }
    static void more(value_modifier& m, float* b, uint32_t n, render_buffers& c) {
        m.process_multiply_factor(b, n, c);
    }
};

// The statuses of a list's first modifiers are asked once a block; the rest twice.
constexpr std::size_t remembered_statuses = 16;

template <class Rule>
bool modulate(value_modifier_list& list, float* buffer, float& base, uint32_t frames, render_buffers& ctx) {
    int statuses[remembered_statuses];
    float running = base;
    std::size_t i = 0;
    for (value_modifier& m : list) {
        const int status = m.get_value_status(frames);
        if (i < remembered_statuses) statuses[i++] = status;
        if (status == status_constant) running = Rule::fold(running, m);
    }
    base = running;

    bool written = false;
    i = 0;
    for (value_modifier& m : list) {
        const int status = i < remembered_statuses ? statuses[i++] : m.get_value_status(frames);
        if (status != status_dynamic) {
            m.skip(frames, ctx);
        } else if (!written) {
            Rule::first(m, buffer, frames, ctx, running);
            written = true;
        } else {
            Rule::more(m, buffer, frames, ctx);
        }
    }
    return written;
}

} // namespace

bool modulate_adding(value_modifier_list& list, float* buffer, float& base, uint32_t frames, render_buffers& ctx) {
    return modulate<adding_rule>(list, buffer, base, frames, ctx);
}

bool modulate_multiply(value_modifier_list& list, float* buffer, float& base, uint32_t frames, render_buffers& ctx) {
    return modulate<multiply_rule>(list, buffer, base, frames, ctx);
}

bool modulate_multiply_exp(value_modifier_list& list, float* buffer, float& base, uint32_t frames,
                           render_buffers& ctx) {
    return modulate<multiply_exp_rule>(list, buffer, base, frames, ctx);
}

bool modulate_multiply_factor(value_modifier_list& list, float* buffer, float& base, uint32_t frames,
                              render_buffers& ctx) {
    return modulate<multiply_factor_rule>(list, buffer, base, frames, ctx);
}

namespace {

template <class Gain>
void split(float* const* pair, uint32_t frames, Gain gain_at) {
    float* p = pair[0];
    float* q = pair[1];
    for (uint32_t i = 0; i < frames; ++i) {
        const float b = p[i];
        const float g = gain_at(i);
        if (b < 0.0f) {
            p[i] = g;
            q[i] = b + 1.0f < 0.0f ? 0.0f : (b + 1.0f) * g;
        } else {
            p[i] = 1.0f - b < 0.0f ? 0.0f : (1.0f - b) * g;
            q[i] = g;
        }
    }
}

} // namespace

void split_balance(float* const* pair, uint32_t frames, float gain) {
    split(pair, frames, [gain](uint32_t) { return gain; });
}

void split_balance_curve(float* const* pair, uint32_t frames, const float* gain) {
    split(pair, frames, [gain](uint32_t i) { return gain[i]; });
}

} // namespace dsp::modifier
