#pragma once
// The lofi (type 2, "vinylizer"): noise, vinyl dust and the crackle of a record are added to
// the input, then a first-order hi pass and low pass and the output gain. The model (0..8:
// 33, 45 and 78 rpm, three characters each) sets how often the crackle repeats and how the
// dust and clicks sound. The sources are procedural, from one random generator per instance.
#include <array>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/distortion/distortion_sections.h"

namespace quendel::filez {
class audio_pools;
}

namespace dsp::sampler {

struct fx_load_context;

class lofi_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 2;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr std::size_t max_channels = 10; // channels past these pass unchanged
    static constexpr int32_t model_count = 9;
    static constexpr std::size_t crackle_slots = 16; // clicks per revolution at 100 %
    // The model menu's items, long label and the control's short one.
    static constexpr const char* model_labels[model_count] = {
        "Vinyl 33 1|Vin. 33 1", "Vinyl 33 2|Vin. 33 2", "Vinyl 33 3|Vin. 33 3",
        "Vinyl 45 1|Vin. 45 1", "Vinyl 45 2|Vin. 45 2", "Vinyl 45 3|Vin. 45 3",
        "Vinyl 78 1|Vin. 78 1", "Vinyl 78 2|Vin. 78 2", "Vinyl 78 3|Vin. 78 3"};

    // The settings in chunk order, with the insert menu's start values.
    struct settings {
        int32_t model = 0;       // 0..8
        int32_t mode = 1;        // kept with the preset
        float output_gain = 0;   // -24..24 dB
        float clicks = 0;        // 0..100 %
        float bit_depth = 24;    // 2..24, no control shows it
        float dust = -18;        // -60..0 dB, -60 is off
        float clicks_volume = 0; // -60..0 dB, -60 is off
        float noise = -120;      // -120..-6 dB
        float low_pass = 20000;  // 10..20000 Hz, 20000 is open
        float hi_pass = 10;      // 10..20000 Hz
        float reserved = 0;      // kept with the preset
    };

    // pools: the audio pools a later package source reads through; not owned, may be null.
    lofi_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s,
                       quendel::filez::audio_pools* pools = nullptr);
    static std::unique_ptr<lofi_dsp_fx_module> create_default();
    static std::unique_ptr<lofi_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                 quendel::filez::audio_pools* pools = nullptr);
    static std::unique_ptr<lofi_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                 const fx_load_context& context);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "lofi"; }
    const char* get_short_name() const override { return "lofi"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 8; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The view's setters: whole hertz, and the filter-update byte raised.
    void set_low_pass_normalized(float x) noexcept;
    void set_hi_pass_normalized(float x) noexcept;
    // Parameters 0 to 3 and 6 from 0..1, as the parameter entry and the view write them.
    void set_output_gain_normalized(float x) noexcept;
    void set_dust_normalized(float x) noexcept { dust_.set_normalized(x); }
    void set_clicks_normalized(float x) noexcept;
    void set_noise_normalized(float x) noexcept { noise_.set_normalized(x); }
    void set_clicks_volume_normalized(float x) noexcept { clicks_volume_.set_normalized(x); }

    settings get_settings() const noexcept;
    float get_output_linear() const noexcept { return output_linear_.load(); }
    float get_low_pass_copy() const noexcept { return low_pass_copy_.load(); }
    float get_hi_pass_copy() const noexcept { return hi_pass_copy_.load(); }
    bool needs_filter_update() const noexcept { return filter_update_.load() != 0; }
    quendel::filez::audio_pools* get_audio_pools() const noexcept { return pools_; }
    // Revolutions per minute of a model: 33, 45 or 78.
    static int32_t rpm_of(int32_t model) noexcept;
    // Frames between two passes of the crackle at the current rate and model.
    double revolution_frames() const noexcept;

private:
    void update_filters() noexcept;
    void make_crackle() noexcept;

    shared_field<int32_t> model_;
    int32_t mode_;
    values::volume<-24, 24, 10> output_gain_;
    shared_field<float> output_linear_;
    values::volume<-60, 0, 10> dust_;
    shared_field<float> clicks_;
    float bit_depth_;
    values::volume<-120, -6, 10> noise_;
    values::straight_float<10, 20000, 1> low_pass_, hi_pass_;
    shared_field<float> low_pass_copy_, hi_pass_copy_;
    values::volume<-60, 0, 10> clicks_volume_;
    float reserved_;
    shared_field<uint8_t> filter_update_{1};
    quendel::filez::audio_pools* pools_;

    distortion::random_generator random_;
    struct crackle_click {
        float position = 0;  // where in the revolution, 0..1
        float amplitude = 0; // -1..1
    };
    std::array<crackle_click, crackle_slots> crackle_{};
    double revolution_position_ = 0; // 0..1
    float click_sound_ = 0;          // the decaying click being played
    struct channel_state {
        distortion::first_order hi_pass, low_pass;
    };
    std::array<channel_state, max_channels> state_{};
    bool low_pass_open_ = true;
};

} // namespace dsp::sampler
