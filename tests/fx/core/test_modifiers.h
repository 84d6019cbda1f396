#pragma once
// A modulator for tests: its value at frame t of its life is a + b t, and it reports whatever
// status it is told to. It records how it was driven.
#include <cmath>
#include <cstdint>

#include "base/memory/quick_allocator.h"
#include "fx/core/value_modifier.h"

namespace dsp::modifier {

class line_modifier : public value_modifier {
public:
    struct record {
        int skips = 0;
        int processes = 0;
        int status_calls = 0;
        int note_offs = 0;
        int32_t last_note_off = -1;
        int next_note_ons = 0;
        int32_t last_words[3] = {0, 0, 0};
        int children = 0;
        int destroyed = 0;
    };

    line_modifier(int status, float a, float b = 0.0f, record* log = nullptr, bool log_valued = false)
        : status_(status), a_(a), b_(b), log_(log ? log : &own_), log_valued_(log_valued) {}
    ~line_modifier() override { ++log_->destroyed; }

    CORVATH_POOLED_CLASS(line_modifier)

    // The value at frame i of the coming block.
    float at(uint32_t i) const { return a_ + b_ * float(position_ + i); }
    uint64_t position() const { return position_; }
    void finish() { stop_running(); }

    void process_multiply_exp(float* buf, uint32_t _size, render_buffers& ctx) override {
        MODIFIER_EXPECT_DYNAMIC(_size);
        for (uint32_t i = 0; i < _size; ++i) buf[i] *= std::exp(at(i));
        advance(_size, ctx);
    }
    void process_replacing_multiply_exp(float* buf, uint32_t _size, render_buffers& ctx, float k) override {
        MODIFIER_EXPECT_DYNAMIC(_size);
        for (uint32_t i = 0; i < _size; ++i) buf[i] = k * std::exp(at(i));
        advance(_size, ctx);
    }
    float get_factor() const override { return log_valued_ ? std::exp(get_value()) : get_value(); }
    void process_adding(float* buf, uint32_t _size, render_buffers& ctx) override {
        MODIFIER_EXPECT_DYNAMIC(_size);
        for (uint32_t i = 0; i < _size; ++i) buf[i] += at(i);
        advance(_size, ctx);
    }
    void process_replacing_adding(float* buf, uint32_t _size, render_buffers& ctx, float k) override {
        MODIFIER_EXPECT_DYNAMIC(_size);
        for (uint32_t i = 0; i < _size; ++i) buf[i] = k + at(i);
        advance(_size, ctx);
    }
    void process_multiply(float* buf, uint32_t _size, render_buffers& ctx) override {
        MODIFIER_EXPECT_DYNAMIC(_size);
        for (uint32_t i = 0; i < _size; ++i) buf[i] *= at(i);
        advance(_size, ctx);
    }
    void process_replacing_multiply(float* buf, uint32_t _size, render_buffers& ctx, float k) override {
        MODIFIER_EXPECT_DYNAMIC(_size);
        for (uint32_t i = 0; i < _size; ++i) buf[i] = k * at(i);
        advance(_size, ctx);
    }
    void process_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx) override {
        if (!log_valued_) return value_modifier::process_multiply_factor(buf, _size, ctx);
        process_multiply_exp(buf, _size, ctx);
    }
    void process_replacing_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx, float k) override {
        if (!log_valued_) return value_modifier::process_replacing_multiply_factor(buf, _size, ctx, k);
        process_replacing_multiply_exp(buf, _size, ctx, k);
    }
    float get_value() const override { return at(0); }
    int get_value_status(uint32_t) override {
        ++log_->status_calls;
        return status_;
    }
    void skip(uint32_t n, render_buffers&) override {
        ++log_->skips;
        position_ += n;
    }
    void note_off(int32_t frame_offset) override {
        ++log_->note_offs;
        log_->last_note_off = frame_offset;
    }
    void next_note_on(int32_t w1, int32_t w2, int32_t frame_offset) override {
        ++log_->next_note_ons;
        log_->last_words[0] = w1;
        log_->last_words[1] = w2;
        log_->last_words[2] = frame_offset;
    }

private:
    void advance(uint32_t n, render_buffers&) {
        ++log_->processes;
        position_ += n;
    }

    int status_;
    float a_, b_;
    uint64_t position_ = 0;
    record own_;
    record* log_;
    bool log_valued_;
};

} // namespace dsp::modifier
