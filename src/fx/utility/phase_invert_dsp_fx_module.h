#pragma once
// The phase invert effect (type 27): inverts the polarity of chosen channels of a mono or
// stereo signal. Mask bit 0 inverts the left and bit 1 the right channel of a stereo layout,
// bit 2 the channel of a mono layout; bits 3 to 8 belong to the view's further channel
// buttons and are only stored. Other layouts pass unchanged.
//
// Chunk: 'dfxm' with a 160-byte record: 96 the channel mask; then the preset URL. Version
// 1000 chunks had no mono bit (mono followed the left bit) and their preset URL is not taken.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"

namespace dsp::sampler {

class phase_invert_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 27;
    static constexpr int32_t state_version = 1002;
    static constexpr uint32_t record_size = 160;
    static constexpr uint32_t invert_left = 1;
    static constexpr uint32_t invert_right = 2;
    static constexpr uint32_t invert_mono = 4;

    // The insert menu's: "phase invert", flags 2, mask 0.
    phase_invert_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, uint32_t channel_mask);

    static std::unique_ptr<phase_invert_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "phase invert"; }
    const char* get_short_name() const override { return "phase inv."; }

    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override {}

    float get_parameter(int32_t) const override { return -1.0f; }

    // Any thread (the view writes it while the audio thread reads it).
    uint32_t get_channel_mask() const noexcept { return channel_mask_.load(); }
    void set_channel_mask(uint32_t mask) noexcept { channel_mask_ = mask; }

private:
    shared_field<uint32_t> channel_mask_;
};

} // namespace dsp::sampler
