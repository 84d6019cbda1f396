#pragma once
// The Guitar Amp (type 71): input conditioning, an oversampled preamp of up to four tube
// stages in a clean, crunch or lead channel and three voicings, a tone stack, a reverb of two
// feedback delay networks and a single-ended or push-pull power stage with supply sag and
// presence. Mono inside: a stereo input is summed and the result written to both channels.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fx/amp/amp_filters.h"
#include "fx/amp/tap_delay_line.h"
#include "fx/amp/tube_stage.h"
#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

class grovik_guitar_amp_dsp_fx_module : public dsp_fx_module_ex {
public:
    static constexpr int32_t type_id = 71;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 192;
    static constexpr uint32_t block_limit = 2096; // longer blocks run in pieces of this length
    static constexpr int32_t channel_count = 3;
    static constexpr int32_t smoother_count = 25;
    static constexpr int32_t biquad_count = 11;
    static constexpr int32_t stage_count = 6;
    static constexpr float fade_step = 0.0005f;

    // The stored values, in parameter order.
    struct settings {
        int32_t prechannel_type = 0;
        float clean_pre = 50, clean_post = 50, crunch_pre = 50, crunch_post = 50, lead_pre = 50, lead_post = 50;
        float voicing_freq = 600, voicing_curve = 0;
        float tone_low = 70, tone_mid = 40, tone_high = 70;
        float reverb = 10, master = 70;
        int32_t preamp_type = 0, poweramp_type = 1;
        float poweramp_sag = 30, poweramp_presence = 30;
    };

    grovik_guitar_amp_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s);
    // As the insert menu makes it.
    static std::unique_ptr<grovik_guitar_amp_dsp_fx_module> create_default();
    grovik_guitar_amp_dsp_fx_module(const grovik_guitar_amp_dsp_fx_module&) = delete;
    grovik_guitar_amp_dsp_fx_module& operator=(const grovik_guitar_amp_dsp_fx_module& other);

    // Null for a chunk that is not a whole 'dfxm' record of this type or is of a newer version.
    static std::unique_ptr<grovik_guitar_amp_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "Guitar Amp"; }
    const char* get_short_name() const override { return "Guitar Amp"; }

    // Sizes the reverb lines for the rate (allocates: not on the audio thread) and resets.
    void set_sample_rate(float sample_rate) override;
    void reset() override;
    // One or two channels (more pass unchanged); two are summed through scratch set 0 of the
    // render buffers. Blocks longer than block_limit or the scratch run in pieces.
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    settings get_settings() const noexcept;
    int32_t get_factor() const noexcept { return factor_; }
    double get_oversampled_rate() const noexcept { return oversampled_rate_; }
    float get_fade() const noexcept { return fade_; }
    int32_t get_current_channel() const noexcept { return current_channel_; }
    int32_t get_current_voicing() const noexcept { return current_voicing_; }
    int32_t get_current_power_type() const noexcept { return current_power_type_; }
    float get_reverb_amount() const noexcept { return reverb_amount_; }
    float get_sag_factor() const noexcept { return sag_factor_; }
    float get_makeup() const noexcept { return makeup_; }
    const tube_stage& get_stage(int32_t i) const noexcept { return stages_[std::size_t(i)]; }
    const amp_one_pole& get_smoother(int32_t i) const noexcept { return poles_[std::size_t(i)]; }
    const amp_biquad& get_biquad(int32_t i) const noexcept { return biquads_[std::size_t(i)]; }
    const feedback_delay_network& get_reverb_network(int32_t i) const noexcept { return i == 0 ? *reverb_a_ : *reverb_b_; }
    float get_channel_drive() const noexcept { return drive_; }
    float get_channel_level() const noexcept { return level_; }

    // The stages, in place on one mono block of at most block_limit samples.
    void process_preamp(float* x, uint32_t n) noexcept;
    void process_tone_stack(float* x, uint32_t n) noexcept;
    void process_reverb(float* x, uint32_t n) noexcept;
    void process_power_amp(float* x, uint32_t n) noexcept;
    // The per-block update: voicing, preamp, tone stack, reverb amount, power stage.
    void update() noexcept;

private:
    void register_parameters();
    void apply_voicing() noexcept;
    void update_preamp() noexcept;
    void update_tone_stack() noexcept;
    void update_power_amp() noexcept;
    void set_pole(int32_t i, double frequency) noexcept;
    void process_mono(float* x, uint32_t n) noexcept;
    void tidy() noexcept;
    template <class Tick>
    void run_preamp(float* x, uint32_t n, double f2, Tick&& tick) noexcept;
    double up(double u) noexcept;
    double down(double mix) noexcept;

    values::integer<0, 2> prechannel_type_;
    values::straight_float<0, 100, 10> clean_pre_, clean_post_, crunch_pre_, crunch_post_, lead_pre_, lead_post_;
    values::straight_float<100, 7000, 10> voicing_freq_;
    values::straight_float<-24, 24, 10> voicing_curve_;
    values::straight_float<0, 100, 10> tone_low_, tone_mid_, tone_high_, reverb_, master_;
    values::integer<0, 2> preamp_type_;
    values::integer<0, 1> poweramp_type_;
    values::straight_float<0, 100, 10> poweramp_sag_, poweramp_presence_;

    int32_t current_channel_ = 0;
    int32_t current_voicing_ = 0;
    int32_t current_power_type_ = 1;
    int32_t factor_ = 4;
    double fs_ = 44100.0;
    double oversampled_rate_ = 4 * 44100.0;
    float drive_ = 0.5f, level_ = 0.5f, master_fraction_ = 0.7f;
    float makeup_ = 1.0f;
    float tone_a_ = 0, tone_b_ = 0, tone_hi_ = 0, tone_d_ = 0, tone_e_ = 0;
    float sag_factor_ = 0.0f;
    double feedback_1_ = 0.0, feedback_2_ = 0.0;
    float feedback_gain_1_ = 0.01f, feedback_gain_2_ = 0.01f;
    std::array<float, stage_count> supply_{};
    float reverb_amount_ = 0.0f;
    float fade_ = 0.0f;
    std::array<amp_one_pole, smoother_count> poles_;
    std::array<tube_stage, stage_count> stages_;
    std::array<amp_biquad, biquad_count> biquads_;
    std::unique_ptr<feedback_delay_network> reverb_a_, reverb_b_;
    std::array<float, block_limit> last_output_{}; // the push-pull output of the previous block
};

} // namespace dsp::sampler
