#pragma once
// A modulator: the interface of every time-varying control signal (envelopes, LFOs, step
// modulators, ramps, values driven from outside). Once per block its owner asks what it will
// do over the next n frames: nothing (status_none), hold one value (status_constant, read
// with get_value or get_factor) or move (status_dynamic): then, and only then, one process
// operation writes its curve v(0..n-1) into a buffer:
//
//   process_multiply_exp               buf[i] = buf[i] * exp(v(i))
//   process_replacing_multiply_exp     buf[i] = k * exp(v(i))
//   process_adding                     buf[i] = buf[i] + v(i)
//   process_replacing_adding           buf[i] = k + v(i)
//   process_multiply                   buf[i] = buf[i] * v(i)
//   process_replacing_multiply         buf[i] = k * v(i)
//   process_multiply_factor            buf[i] = buf[i] * f(i)   (f = v unless the value is a log)
//   process_replacing_multiply_factor  buf[i] = k * f(i)
//
// A process operation advances the modulator by n frames exactly as skip(n) would. Each
// implementation starts it with MODIFIER_EXPECT_DYNAMIC(_size), naming its frame count
// argument _size: a call against the protocol is a programming error.
//
// Modulators live on the thread that renders their owner and take no locks. Concrete classes
// take their objects from a pool of their own size (CORVATH_POOLED_CLASS), because voices
// build and drop them for every note.
#include <cstdint>
#include <memory>

#include "base/err/assert.h"

namespace dsp::sampler {
class render_buffers;
}

namespace dsp::modifier {

enum value_status : int {
    status_none = 1,
    status_constant = 2,
    status_dynamic = 4,
};

// The status of several modulators: the highest bit present, status_none when there is none.
inline int combine_status(int bits) noexcept {
    if (bits & status_dynamic) return status_dynamic;
    if (bits & status_constant) return status_constant;
    return status_none;
}

class value_modifier {
public:
    value_modifier() noexcept = default;
    value_modifier(const value_modifier&) = delete;
    value_modifier& operator=(const value_modifier&) = delete;
    virtual ~value_modifier();

    using render_buffers = dsp::sampler::render_buffers;

    virtual void process_multiply_exp(float* buf, uint32_t n, render_buffers& ctx) = 0;
    virtual void process_replacing_multiply_exp(float* buf, uint32_t n, render_buffers& ctx, float k) = 0;
    virtual float get_factor() const { return get_value(); }
    virtual void process_adding(float* buf, uint32_t n, render_buffers& ctx) = 0;
    virtual void process_replacing_adding(float* buf, uint32_t n, render_buffers& ctx, float k) = 0;
    virtual void process_multiply(float* buf, uint32_t n, render_buffers& ctx) = 0;
    virtual void process_replacing_multiply(float* buf, uint32_t n, render_buffers& ctx, float k) = 0;
    virtual void process_multiply_factor(float* buf, uint32_t n, render_buffers& ctx) {
        process_multiply(buf, n, ctx);
    }
    virtual void process_replacing_multiply_factor(float* buf, uint32_t n, render_buffers& ctx, float k) {
        process_replacing_multiply(buf, n, ctx, k);
    }
    virtual float get_value() const = 0;
    // Asked twice per block with the same n; both answers must agree.
    virtual int get_value_status(uint32_t n) = 0;
    virtual void skip(uint32_t n, render_buffers& ctx) = 0;
    // The voice's note was released at this frame of the block.
    virtual void note_off(int32_t frame_offset) { (void)frame_offset; }
    // Another note event reached the voice; only the frame offset carries meaning.
    virtual void next_note_on(int32_t word1, int32_t word2, int32_t frame_offset) {
        (void)word1;
        (void)word2;
        (void)frame_offset;
    }
    // A sub-modulator for one of this modulator's own parameters (destination id); modulators
    // without such parameters drop it.
    virtual void add_child(int32_t destination, std::unique_ptr<value_modifier> child) {
        (void)destination;
        (void)child;
    }

    // False once the modulator has reached a final state after which nothing more comes.
    bool is_running() const noexcept { return running_; }

protected:
    void stop_running() noexcept { running_ = false; }

private:
    bool running_ = true;
};

} // namespace dsp::modifier

// The first statement of every process operation (of a class in dsp::modifier); the frame
// count argument is named _size, so the message reads as the condition of the protocol.
#define MODIFIER_EXPECT_DYNAMIC(_size) \
    CORVATH_ASSERT(get_value_status(_size) == status_dynamic)
