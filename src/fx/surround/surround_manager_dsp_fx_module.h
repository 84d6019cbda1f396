#pragma once
// The surround manager (type 48): per speaker position a delay, a gain and a polarity switch to
// align the speakers of a surround output, plus mute, solo and routing of positions into
// others. Eleven items serve the named positions L .. Rc; other channels pass unchanged.
#include <array>
#include <memory>
#include <vector>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/gain_smoother.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"

class media_synchronization;

namespace dsp::sampler {

class surround_manager_item {
public:
    static constexpr float max_delay_ms = 5000.0f;
    enum flag : uint32_t { flag_sync = 2, flag_solo = 4, flag_mute = 8, flag_invert = 16 };

    // The settings one item keeps in the chunk.
    struct settings {
        int32_t output;
        float delay_ms;
        float gain_db;
        int32_t sync_note;
        uint32_t flags;
    };

    surround_manager_item(const settings& s, media_synchronization* clock);
    virtual ~surround_manager_item() = default;
    surround_manager_item(const surround_manager_item&) = delete;
    surround_manager_item& operator=(const surround_manager_item&) = delete;

    settings get_settings() const noexcept;
    // Takes over a loaded item's settings: fresh empty delay, gain without a ramp.
    void take_settings(const settings& s) noexcept;

    int32_t get_output() const noexcept { return output_.load(); }
    void set_output(int32_t output) noexcept { output_ = output; }
    const values::time_frames<10>& get_delay() const noexcept { return delay_; }
    void set_delay_normalized(float value) noexcept;
    float get_gain_normalized() const noexcept { return gain_.get_normalized(); }
    void set_gain_normalized(float value) noexcept;
    int32_t get_sync_note() const noexcept { return sync_note_.load(); }
    void set_sync_note(int32_t note) noexcept;
    uint32_t get_flags() const noexcept { return flags_.load(); }
    bool has(flag f) const noexcept { return flags_.has_bits(f); }
    void set_flag(flag f, bool on) noexcept;
    const gain_smoother& get_gain_smoother() const noexcept { return gain_smoother_; }

    // Not while a block runs: sizes the delay for 5 s at the rate.
    void set_sample_rate(float rate);
    // The delay the item asks for now, in frames, at most 5 s.
    uint64_t wanted_delay() const noexcept;
    uint64_t get_delay_frames() const noexcept { return length_; }
    // Sets the delay to the wanted length and empties it.
    void reset() noexcept;
    // Audio thread: invert, gain, delay, in place.
    void process(float* channel, uint32_t n) noexcept;

private:
    void set_length(uint64_t frames) noexcept;

    shared_field<int32_t> output_;
    values::time_frames<10> delay_;
    values::volume<-24, 24, 10> gain_;
    shared_field<int32_t> sync_note_;
    shared_field<uint32_t> flags_;
    float sample_rate_ = dsp_fx_module::default_sample_rate;
    // The delay ring: sized for the longest delay outside the audio thread.
    std::vector<float> ring_;
    uint64_t length_ = 0;
    uint64_t at_ = 0;
    shared_field<bool> recompute_{true};
    media_synchronization* clock_;
    gain_smoother gain_smoother_;
};

class surround_manager_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 48;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 484;
    static constexpr int32_t item_count = 11;
    static constexpr int32_t parameter_count = 45;
    static constexpr uint32_t link_all = 1;
    using item_settings = std::array<surround_manager_item::settings, item_count>;

    // The settings of a new module: item k routed to k, no delay, 0 dB.
    static item_settings default_items() noexcept;

    surround_manager_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, uint32_t link,
                                   media_synchronization* clock, const item_settings& items);

    static std::unique_ptr<surround_manager_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                             media_synchronization* clock);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "surround manager"; }
    const char* get_short_name() const override { return "surr. manager"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void process_bypassed(uint32_t, render_buffers&) override {}
    void reset() override;

    int32_t get_parameter_count() const override { return parameter_count; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The editor's switches: solo, mute or invert of an item (all while linked), on only at
    // exactly 1.0; and the link itself.
    void set_item_switch(int32_t item, surround_manager_item::flag f, float value);
    void set_linked(float value);
    // The editor's per-item setters for speaker k and a 0..1 control value, on every item while
    // linked. The delay marks the item for the audio thread and the module changed; the gain
    // takes a value only when it differs; the three switches (on only at exactly 1.0) touch
    // neither changed mark.
    void set_delay(int32_t item, float value);
    void set_gain(int32_t item, float value);
    void set_phase_invert(int32_t item, float value);
    void set_mute(int32_t item, float value);
    void set_solo(int32_t item, float value);
    uint32_t get_link() const noexcept { return link_.load(); }
    const surround_manager_item& get_item(int32_t position) const noexcept { return *items_[position]; }

    // Frames mixed at once in the routing pass; longer blocks are mixed in pieces.
    static constexpr uint32_t mix_frames = 256;
    static constexpr uint32_t max_channels = 32;

private:
    template <class F>
    void for_items(int32_t item, F f);

    shared_field<uint32_t> link_;
    std::array<std::unique_ptr<surround_manager_item>, item_count> items_;
    media_synchronization* clock_;
    std::vector<float> scratch_; // max_channels x mix_frames
};

} // namespace dsp::sampler
