#pragma once
// The Cabinet Simulation (type 72): a driven speaker with a bank of resonances, an enclosure
// of three damped feedback lines, two microphones with their own axis, distance, delay, level,
// pan, phase and switch, and the figure-eight room each microphone hears from its distance.
// A stereo input is summed; the two microphones are mixed to a stereo output.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "fx/amp/amp_filters.h"
#include "fx/amp/figure8_reverb.h"
#include "fx/amp/mic_channel.h"
#include "fx/amp/tap_delay_line.h"
#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

class grovik_cab_simulation_dsp_fx_module : public dsp_fx_module_ex {
public:
    static constexpr int32_t type_id = 72;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 192;
    static constexpr uint32_t block_limit = 2096; // longer blocks run in pieces of this length
    static constexpr int32_t speaker_count = 12;
    static constexpr int32_t enclosure_count = 7;
    static constexpr int32_t smoother_count = 6;
    static constexpr int32_t biquad_count = 16;
    static constexpr uint32_t stereo_scratch = 7; // scratch channels 0..6
    static constexpr uint32_t mono_scratch = 9;   // scratch channels 1..8
    static constexpr float fade_step = 0.0005f;

    // A model's name in its menu, and in the eight characters a host shows.
    struct model_name {
        const char* menu;
        const char* host;
    };
    // By model number.
    static constexpr model_name speaker_names[speaker_count] = {
        {"10\" UK Vintage", "10\"UKVnt"}, {"12\" UK Vintage", "12\"UKVnt"}, {"12\" UK Modern", "12\"UKMod"},
        {"15\" US Fat", "15\"USFat"},      {"10\" Custom Rock", "10\"CRock"}, {"15\" Custom Rock", "15\"CRock"},
        {"10\" Custom Alu", "10\"C.Alu"},  {"15\" Custom Alu", "15\"C.Alu"},  {"12\" UK Blue", "12\"UKBlu"},
        {"10\" US Alnico", "10\"USAln"},   {"12\" US Ceramic", "12\"USCer"},  {"15\" US Alnico", "15\"USAln"}};
    static constexpr model_name enclosure_names[enclosure_count] = {
        {"1x12\" US Combo Open", "1x12 Opn"}, {"1x12\" US Combo Closed", "1x12 Cls"}, {"2x12\" UK", "2x12\" UK"},
        {"4x12\" UK", "4x12\" UK"},          {"4x10\" Ported", "4x10 Prt"},         {"1x15\" Ported", "1x15 Prt"},
        {"4x10\" US Tweed", "4x10 Twd"}};
    static constexpr model_name mic_names[3] = {
        {"Condenser", "Condens."}, {"Dynamic 1", "Dynamic1"}, {"Dynamic 2", "Dynamic2"}};

    // The stored values, in parameter order.
    struct settings {
        float cabinet_balance = 63, enclosure_damping = 37;
        int32_t speaker_model = 8, enclosure_model = 2;
        float speaker_distortion = 25;
        int32_t mic_model_1 = 1, mic_model_2 = 0;
        float mic_1_level = 50, mic_2_level = 26, mic_1_pan = 50, mic_2_pan = 50;
        float mic_1_phase = 0, mic_2_phase = 0, mic_1_axis = 45, mic_2_axis = 80;
        float mic_1_distance = 0, mic_2_distance = 30, room_size = 36, room_damping = 20;
        float mic_1_delay = 0, mic_2_delay = 0.1f, mic_1_on = 100, mic_2_on = 100;
    };

    struct speaker_row {
        std::array<double, 8> frequency, bandwidth;
        std::array<float, 8> gain; // rows 0..6 mix the resonances; row 7 is the output gain, halved
        double eq_frequency, eq_bandwidth, eq_gain;
        float feedback;
    };
    struct enclosure_row {
        std::array<double, 3> distance_cm;
        float a, output_gain;
        double damping;
        double emphasis;
        double tone_1_frequency, tone_1_bandwidth, tone_1_gain;
        double tone_2_frequency, tone_2_bandwidth, tone_2_gain;
        float threshold;
    };
    static const speaker_row& speaker_table(int32_t m) noexcept;
    static const enclosure_row& enclosure_table(int32_t e) noexcept;

    // Drive B and post gain of the speaker stage for a distortion fraction d.
    struct speaker_drive {
        float drive, post;
    };
    static speaker_drive drive_for(float d, float enclosure_output_gain) noexcept;
    // An enclosure line's delay in samples for a distance in cm.
    static float enclosure_delay(double distance_cm, double fs) noexcept;
    // Room element i's delay in samples for a size fraction s (0.25 .. 1).
    static float room_delay(int32_t element, double s, double fs) noexcept;
    // Tap t's weight for a microphone at distance fraction d.
    static float tap_weight(int32_t t, float d) noexcept;

    grovik_cab_simulation_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                        const settings& s);
    static std::unique_ptr<grovik_cab_simulation_dsp_fx_module> create_default();
    grovik_cab_simulation_dsp_fx_module(const grovik_cab_simulation_dsp_fx_module&) = delete;
    grovik_cab_simulation_dsp_fx_module& operator=(const grovik_cab_simulation_dsp_fx_module& other);

    static std::unique_ptr<grovik_cab_simulation_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_factory(*this, chunk); }

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "Cabinet Simulation"; }
    const char* get_short_name() const override { return "Cabinet Simulation"; }
    // The model menus by their models' names; the rest as the base reads them.
    parameter_reading read_parameter(int32_t index) const override;

    // Sizes every line for the longest delay its settings can ask at the rate (allocates: not
    // on the audio thread), redesigns everything that depends on the rate, and resets.
    void set_sample_rate(float sample_rate) override;
    void reset() override;
    // One or two channels over the render buffers' scratch set 0 (7 channels for stereo, 9 for
    // mono); a block they cannot hold, or more than two channels, passes unchanged.
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // The per-block updates: models, room, microphones.
    void update() noexcept;

    settings get_settings() const noexcept;
    float get_fade() const noexcept { return fade_; }
    int32_t get_current_speaker() const noexcept { return current_speaker_; }
    int32_t get_current_enclosure() const noexcept { return current_enclosure_; }
    const amp_one_pole& get_smoother(int32_t i) const noexcept { return poles_[std::size_t(i)]; }
    const amp_biquad& get_biquad(int32_t i) const noexcept { return biquads_[std::size_t(i)]; }
    const feedback_delay_network& get_enclosure() const noexcept { return *enclosure_; }
    const CDSPModule_Figure8reverb& get_room() const noexcept { return room_; }
    const mic_channel& get_mic(int32_t k) const noexcept { return mics_[std::size_t(k & 1)]; }
    float get_direct_gain() const noexcept { return direct_gain_; }
    float get_enclosure_gain() const noexcept { return enclosure_gain_; }
    float get_speaker_feedback() const noexcept { return speaker_feedback_; }

private:
    void register_parameters();
    void design_speaker(int32_t m) noexcept;
    void design_enclosure(int32_t e) noexcept;
    void update_models() noexcept;
    void update_room() noexcept;
    void update_mics() noexcept;
    void process_piece(const float* in, float* const* s, float* left, float* right, uint32_t n) noexcept;
    void process_speaker(const float* in, float* path_1, float* path_2, uint32_t n) noexcept;
    void tidy() noexcept;

    values::straight_float<10, 85, 10> cabinet_balance_;
    values::straight_float<10, 90, 10> enclosure_damping_;
    values::integer<0, 11> speaker_model_;
    values::integer<0, 6> enclosure_model_;
    values::straight_float<0, 100, 10> speaker_distortion_;
    values::integer<0, 2> mic_model_1_, mic_model_2_;
    values::straight_float<0, 100, 10> mic_1_level_, mic_2_level_, mic_1_pan_, mic_2_pan_, mic_1_phase_,
        mic_2_phase_, mic_1_axis_, mic_2_axis_, mic_1_distance_, mic_2_distance_;
    values::straight_float<25, 100, 10> room_size_;
    values::straight_float<0, 100, 10> room_damping_;
    values::straight_float<0, 25, 100> mic_1_delay_, mic_2_delay_;
    values::straight_float<0, 100, 10> mic_1_on_, mic_2_on_;

    double fs_ = 44100.0;
    std::array<float, 8> speaker_gains_{};
    float direct_gain_ = 0, enclosure_gain_ = 0, distortion_ = 0, enclosure_feedback_ = 0;
    float a_ = 0.5f, enclosure_output_gain_ = 1, threshold_ = 0.8f, balance_ = 0;
    std::array<float, 2> mic_direct_{}, mic_room_{}, axis_term_{}, mic_makeup_{};
    float speaker_feedback_ = 0, feedback_factor_ = 0;
    double eq_frequency_ = 1000, eq_bandwidth_ = 1, eq_gain_ = 0;
    double enclosure_damping_frequency_ = 300;
    float fade_ = 0;
    int32_t current_speaker_ = 0, current_enclosure_ = 0;
    std::array<amp_one_pole, smoother_count> poles_;
    std::array<amp_biquad, biquad_count> biquads_;
    std::unique_ptr<feedback_delay_network> enclosure_;
    CDSPModule_Figure8reverb room_;
    std::array<mic_channel, 2> mics_;
    float room_size_cache_ = -1, room_damping_cache_ = -1;
    std::array<float, block_limit> x_{}, y_{}; // speaker and enclosure blocks
};

} // namespace dsp::sampler
