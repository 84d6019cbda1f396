#pragma once
// The positioner (type 37): two positions of -100..100 kept for its view and its stored
// state; the audio passes unchanged. Only chunks create it (the insert menu does not).
//
// Chunk: 'dfxm' with a 160-byte record: 96 and 100 the two positions (floats); then the
// preset URL.
#include <memory>

#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

class positioner_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 37;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    positioner_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float first, float second);

    static std::unique_ptr<positioner_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "positioner"; }
    const char* get_short_name() const override { return "positioner"; }

    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}
    float get_parameter(int32_t) const override { return -1.0f; }

    // The view's: the horizontal (first) and the vertical (second) position from 0..1, in
    // tenths: round(x 2000) 0.1 - 100.
    void set_first_normalized(float x) noexcept { first_.set_normalized(x); }
    void set_second_normalized(float x) noexcept { second_.set_normalized(x); }

    float get_first() const noexcept { return first_.get(); }
    float get_second() const noexcept { return second_.get(); }

private:
    values::straight_float<-100, 100, 10> first_;
    values::straight_float<-100, 100, 10> second_;
};

} // namespace dsp::sampler
