#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

#include "audio/tools/block_operations.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {

using cab = grovik_cab_simulation_dsp_fx_module;

constexpr cab::speaker_row k_speakers[cab::speaker_count] = {
    {{130, 500, 2100, 2550, 2200, 5900, 8300, 2900}, {1.9, 1.7, 0.25, 0.16, 0.7, 0.35, 0.1, 0.7},
     {0.2f, 0.23f, -0.004f, -0.0027f, 0.01f, -0.0029f, -0.0038f, 17}, 3600, 0.5, -12, 0.08f},
    {{120, 470, 1820, 2500, 5200, 6250, 7800, 3200}, {1.4, 1.7, 0.15, 0.15, 0.16, 0.1, 0.13, 0.6},
     {0.09f, 0.12f, -0.0018f, -0.0024f, -0.0007f, -0.0006f, 0.0015f, 36}, 3500, 0.45, -12, 0.1f},
    {{120, 550, 1900, 2500, 2300, 5100, 8900, 2750}, {1.5, 1.7, 0.21, 0.14, 0.74, 0.14, 0.17, 0.7},
     {0.31f, 0.25f, -0.004f, -0.006f, 0.008f, -0.011f, -0.014f, 12.3f}, 3900, 0.5, -12, 0.1f},
    {{115, 550, 950, 1800, 3100, 6300, 8600, 2500}, {1.4, 1.9, 0.6, 1.1, 0.35, 0.16, 0.13, 0.65},
     {-1.7f, 0.7f, 0.3f, 0.24f, 0.05f, -0.013f, -0.04f, 2.4f}, 3200, 0.5, -12, -0.1f},
    {{110, 650, 1300, 2100, 2800, 4400, 6400, 2400}, {1.6, 1.1, 0.6, 0.7, 0.33, 0.2, 0.13, 0.95},
     {-1.4f, 0.53f, 0.23f, 0.34f, 0.03f, -0.05f, -0.05f, 2.3f}, 2600, 1.1, -11, -0.1f},
    {{70, 500, 900, 1500, 2000, 4200, 7100, 2200}, {1.6, 1.1, 0.8, 0.8, 0.39, 0.3, 0.15, 0.8},
     {-1.6f, 0.47f, 0.28f, 0.39f, 0.06f, -0.08f, -0.06f, 2.4f}, 2300, 1.1, -11, -0.13f},
    {{110, 550, 1400, 2000, 3200, 4900, 7400, 2300}, {1.4, 1.6, 0.4, 0.5, 0.22, 0.17, 0.12, 0.8},
     {-1.4f, 0.48f, 0.24f, 0.28f, 0.06f, -0.1f, -0.07f, 2.1f}, 2900, 0.7, -11, -0.1f},
    {{70, 400, 800, 1200, 2400, 4600, 6500, 2200}, {1.4, 1.6, 0.6, 0.7, 0.35, 0.15, 0.12, 0.73},
     {-1.6f, 0.56f, 0.3f, 0.39f, 0.11f, -0.1f, -0.09f, 2.1f}, 2700, 0.7, -11, -0.13f},
    {{130, 560, 1650, 2400, 5200, 6350, 7950, 2600}, {1.4, 1.4, 0.13, 0.14, 0.14, 0.11, 0.11, 0.6},
     {0.1f, 0.13f, 0.004f, -0.0016f, -0.0008f, -0.0007f, 0.004f, 27}, 3200, 0.4, -15, 0.1f},
    {{155, 720, 1950, 2350, 5600, 8100, 9300, 3000}, {1.0, 1.3, 0.15, 0.13, 0.12, 0.09, 0.12, 0.58},
     {0.18f, 0.18f, 0.006f, -0.0015f, 0.0007f, -0.003f, 0.005f, 12.8f}, 3400, 0.45, -15, 0.1f},
    {{145, 750, 1750, 2400, 5300, 7500, 8700, 2800}, {1.6, 1.3, 0.13, 0.14, 0.16, 0.09, 0.18, 0.65},
     {0.14f, 0.09f, 0.005f, -0.0016f, 0.0012f, -0.002f, 0.005f, 29}, 3200, 0.45, -15, 0.1f},
    {{150, 800, 1650, 2800, 4750, 6600, 8400, 2200}, {1.6, 1.3, 0.14, 0.2, 0.13, 0.07, 0.1, 0.6},
     {0.22f, 0.09f, 0.006f, -0.012f, -0.0027f, -0.009f, 0.008f, 20}, 2000, 0.45, -15, 0.1f},
};

constexpr cab::enclosure_row k_enclosures[cab::enclosure_count] = {
    {{44, 62, 24}, 0.48f, 1.1f, 170, 3800, 280, 0.6, -3, 180, 0.8, 4, 0.8f},
    {{44, 62, 24}, 0.48f, 1.05f, 380, 3300, 100, 2.6, -15, 900, 1.4, 2, 0.8f},
    {{75, 60, 31}, 0.5f, 1.3f, 330, 3700, 110, 2.4, -10, 1300, 0.7, -2, 0.79f},
    {{76, 83, 36}, 0.5f, 1.3f, 420, 4100, 370, 0.4, 3, 1600, 0.5, -5, 0.79f},
    {{63, 72, 49}, 0.54f, 1.15f, 300, 3200, 70, 0.5, 9, 700, 1.3, 3, 0.77f},
    {{44, 62, 24}, 0.54f, 1.2f, 330, 2700, 110, 0.7, 6, 350, 1.2, 3, 0.77f},
    {{58, 61, 24}, 0.5f, 1.3f, 400, 4500, 220, 1.7, -6, 450, 1.4, 5, 0.8f},
};
constexpr double k_longest_distance_cm = 83.0;

// Room element delays: E0..E3 from the size over the speed of sound, E4..E7 scaled counts.
constexpr double k_room_metres[4] = {2.0, 8.3, 2.9, 7.0};
constexpr double k_room_counts[4] = {141, 417, 179, 313};
constexpr float k_max_delay = 11520000.0f;

float clamp_delay(double d) noexcept { return !(d > 1.0) ? 1.0f : std::min(float(d), k_max_delay); }

// A model stored as the float bits of an integer, inside lo..hi; not-a-number gives lo.
int32_t model_of(float v, int32_t lo, int32_t hi) noexcept {
    if (!(v >= float(lo))) return lo;
    if (v > float(hi)) return hi;
    return int32_t(v);
}

// ---- the chunk ----
constexpr uint32_t k_balance_offset = 96;
constexpr uint32_t k_enclosure_damping_offset = 100;
constexpr uint32_t k_speaker_offset = 104;
constexpr uint32_t k_enclosure_offset = 108;
constexpr uint32_t k_distortion_offset = 112;
constexpr uint32_t k_mic_model_offset = 116; // and 120
constexpr uint32_t k_mic_1_level_offset = 124; // parameters 7..13
constexpr uint32_t k_mic_2_axis_offset = 152;
constexpr uint32_t k_mic_1_distance_offset = 156;
constexpr uint32_t k_mic_2_distance_offset = 160; // parameters 16..22

} // namespace

const cab::speaker_row& cab::speaker_table(int32_t m) noexcept {
    return k_speakers[std::clamp(m, 0, speaker_count - 1)];
}

const cab::enclosure_row& cab::enclosure_table(int32_t e) noexcept {
    return k_enclosures[std::clamp(e, 0, enclosure_count - 1)];
}

cab::speaker_drive cab::drive_for(float d, float enclosure_output_gain) noexcept {
    return {1.75f * d + 0.25f, 11.0f * enclosure_output_gain / (4.0f * d / ((1.0f - d) * 0.6666666f + d) + 1.0f)};
}

float cab::enclosure_delay(double distance_cm, double fs) noexcept {
    return float(std::trunc((distance_cm - 3.2) * 2.915452e-5 * fs));
}

float cab::room_delay(int32_t element, double s, double fs) noexcept {
    if (element < 4) return clamp_delay(fs * (k_room_metres[element] * s + 0.01) / 343.0);
    return clamp_delay(k_room_counts[(element - 4) & 3] * s * fs / 44100.0);
}

float cab::tap_weight(int32_t t, float d) noexcept {
    const double u = 0.25 * t - 0.7 * double(d);
    return float(std::pow(1.0 - u * u, 8));
}

cab::grovik_cab_simulation_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                         const settings& s)
    : dsp_fx_module_ex(instance_name, id, flags, "", default_sample_rate), cabinet_balance_(s.cabinet_balance),
      enclosure_damping_(s.enclosure_damping), speaker_model_(s.speaker_model), enclosure_model_(s.enclosure_model),
      speaker_distortion_(s.speaker_distortion), mic_model_1_(s.mic_model_1), mic_model_2_(s.mic_model_2),
      mic_1_level_(s.mic_1_level), mic_2_level_(s.mic_2_level), mic_1_pan_(s.mic_1_pan), mic_2_pan_(s.mic_2_pan),
      mic_1_phase_(s.mic_1_phase), mic_2_phase_(s.mic_2_phase), mic_1_axis_(s.mic_1_axis),
      mic_2_axis_(s.mic_2_axis), mic_1_distance_(s.mic_1_distance), mic_2_distance_(s.mic_2_distance),
      room_size_(s.room_size), room_damping_(s.room_damping), mic_1_delay_(s.mic_1_delay),
      mic_2_delay_(s.mic_2_delay), mic_1_on_(s.mic_1_on), mic_2_on_(s.mic_2_on) {
    // Speaker 1 and enclosure 0 to begin with: the first block designs whatever differs.
    design_speaker(0);
    design_enclosure(0);
    enclosure_ = std::make_unique<feedback_delay_network>(3);
    room_.set_all_delays(100.0f, float(fs_));
    design_speaker(1);
    design_enclosure(0);
    for (mic_channel& m : mics_) m.set_model(1);
    register_parameters();
    set_sample_rate(default_sample_rate);
}

std::unique_ptr<cab> cab::create_default() {
    return std::make_unique<cab>("Cabinet Simulation", 0, fx_open, settings{});
}

parameter_reading cab::read_parameter(int32_t index) const {
    const auto name = [](const auto& names, int32_t model) {
        return model >= 0 && std::size_t(model) < std::size(names) ? parameter_reading::of_text(names[model].host, model)
                                                                   : parameter_reading::of_text("", model);
    };
    switch (index) {
    case 2: return name(speaker_names, speaker_model_.get());
    case 3: return name(enclosure_names, enclosure_model_.get());
    case 5: return name(mic_names, mic_model_1_.get());
    case 6: return name(mic_names, mic_model_2_.get());
    default: return dsp_fx_module_ex::read_parameter(index);
    }
}

void cab::register_parameters() {
    set_parameter_table({{"cabinet_balance", &cabinet_balance_, "cab mix", 75.0, 10.0},
                         {"enclosure_damping", &enclosure_damping_, "enc.damp", 80.0, 10.0},
                         {"speaker_model", &speaker_model_, "spk.mod."},
                         {"enclosure_model", &enclosure_model_, "enc.mod."},
                         {"speaker_distortion", &speaker_distortion_, "spk.dist"},
                         {"mic_model_1", &mic_model_1_, "mic1 mod"},
                         {"mic_model_2", &mic_model_2_, "mic2 mod"},
                         {"mic_1_level", &mic_1_level_, "mic1 lvl"},
                         {"mic_2_level", &mic_2_level_, "mic2 lvl"},
                         {"mic_1_pan", &mic_1_pan_, "mic1 pan"},
                         {"mic_2_pan", &mic_2_pan_, "mic2 pan"},
                         {"mic_1_phase", &mic_1_phase_, "mic1 ph."},
                         {"mic_2_phase", &mic_2_phase_, "mic2 ph."},
                         {"mic_1_axis", &mic_1_axis_, "mic1 ax."},
                         {"mic_2_axis", &mic_2_axis_, "mic2 ax."},
                         {"mic_1_distance", &mic_1_distance_, "mic1 dst"},
                         {"mic_2_distance", &mic_2_distance_, "mic2 dst"},
                         {"room_size", &room_size_, "room sz.", 75.0, 25.0},
                         {"room_damping", &room_damping_, "room dmp"},
                         {"mic_1_delay", &mic_1_delay_, "mic1 dly", 25.0},
                         {"mic_2_delay", &mic_2_delay_, "mic2 dly", 25.0},
                         {"mic_1_on", &mic_1_on_, "mic1 on"},
                         {"mic_2_on", &mic_2_on_, "mic2 on"}});
}

cab::settings cab::get_settings() const noexcept {
    settings s;
    s.cabinet_balance = cabinet_balance_.get(), s.enclosure_damping = enclosure_damping_.get();
    s.speaker_model = speaker_model_.get(), s.enclosure_model = enclosure_model_.get();
    s.speaker_distortion = speaker_distortion_.get();
    s.mic_model_1 = mic_model_1_.get(), s.mic_model_2 = mic_model_2_.get();
    s.mic_1_level = mic_1_level_.get(), s.mic_2_level = mic_2_level_.get();
    s.mic_1_pan = mic_1_pan_.get(), s.mic_2_pan = mic_2_pan_.get();
    s.mic_1_phase = mic_1_phase_.get(), s.mic_2_phase = mic_2_phase_.get();
    s.mic_1_axis = mic_1_axis_.get(), s.mic_2_axis = mic_2_axis_.get();
    s.mic_1_distance = mic_1_distance_.get(), s.mic_2_distance = mic_2_distance_.get();
    s.room_size = room_size_.get(), s.room_damping = room_damping_.get();
    s.mic_1_delay = mic_1_delay_.get(), s.mic_2_delay = mic_2_delay_.get();
    s.mic_1_on = mic_1_on_.get(), s.mic_2_on = mic_2_on_.get();
    return s;
}

cab& cab::operator=(const cab& other) {
    if (this == &other) return *this;
    dsp_fx_module_ex::operator=(other);
    const settings s = other.get_settings();
    cabinet_balance_.set(s.cabinet_balance), enclosure_damping_.set(s.enclosure_damping);
    speaker_model_.set(s.speaker_model), enclosure_model_.set(s.enclosure_model);
    speaker_distortion_.set(s.speaker_distortion);
    mic_model_1_.set(s.mic_model_1), mic_model_2_.set(s.mic_model_2);
    mic_1_level_.set(s.mic_1_level), mic_2_level_.set(s.mic_2_level);
    mic_1_pan_.set(s.mic_1_pan), mic_2_pan_.set(s.mic_2_pan);
    mic_1_phase_.set(s.mic_1_phase), mic_2_phase_.set(s.mic_2_phase);
    mic_1_axis_.set(s.mic_1_axis), mic_2_axis_.set(s.mic_2_axis);
    mic_1_distance_.set(s.mic_1_distance), mic_2_distance_.set(s.mic_2_distance);
    room_size_.set(s.room_size), room_damping_.set(s.room_damping);
    mic_1_delay_.set(s.mic_1_delay), mic_2_delay_.set(s.mic_2_delay);
    mic_1_on_.set(s.mic_1_on), mic_2_on_.set(s.mic_2_on);
    room_size_cache_ = room_damping_cache_ = -1.0f;
    set_sample_rate(get_sample_rate());
    return *this;
}

// ---- the chunk ----

std::unique_ptr<cab> cab::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    if (r->get_type_id() != type_id) return nullptr;
    settings s;
    s.cabinet_balance = float(r->int_at(k_balance_offset));
    s.enclosure_damping = r->float_at(k_enclosure_damping_offset);
    s.speaker_model = model_of(r->float_at(k_speaker_offset), 0, speaker_count - 1);
    s.enclosure_model = model_of(r->float_at(k_enclosure_offset), 0, enclosure_count - 1);
    s.speaker_distortion = r->float_at(k_distortion_offset);
    s.mic_model_1 = model_of(r->float_at(k_mic_model_offset), 0, mic_channel::model_count - 1);
    s.mic_model_2 = model_of(r->float_at(k_mic_model_offset + 4), 0, mic_channel::model_count - 1);
    float* mid[7] = {&s.mic_1_level, &s.mic_2_level, &s.mic_1_pan, &s.mic_2_pan,
                     &s.mic_1_phase, &s.mic_2_phase, &s.mic_1_axis};
    for (uint32_t i = 0; i < 7; ++i) *mid[i] = r->float_at(k_mic_1_level_offset + 4 * i);
    s.mic_2_axis = float(r->int_at(k_mic_2_axis_offset));
    s.mic_1_distance = float(r->int_at(k_mic_1_distance_offset));
    float* tail[7] = {&s.mic_2_distance, &s.room_size, &s.room_damping, &s.mic_1_delay,
                      &s.mic_2_delay,    &s.mic_1_on,  &s.mic_2_on};
    for (uint32_t i = 0; i < 7; ++i) *tail[i] = r->float_at(k_mic_2_distance_offset + 4 * i);
    auto m = std::make_unique<cab>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool cab::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    const settings s = get_settings();
    // Three values are stored as whole numbers, truncated.
    dfxm::put_int(chunk, k_balance_offset, int32_t(s.cabinet_balance));
    dfxm::put_float(chunk, k_enclosure_damping_offset, s.enclosure_damping);
    dfxm::put_float(chunk, k_speaker_offset, float(s.speaker_model));
    dfxm::put_float(chunk, k_enclosure_offset, float(s.enclosure_model));
    dfxm::put_float(chunk, k_distortion_offset, s.speaker_distortion);
    dfxm::put_float(chunk, k_mic_model_offset, float(s.mic_model_1));
    dfxm::put_float(chunk, k_mic_model_offset + 4, float(s.mic_model_2));
    const float mid[7] = {s.mic_1_level, s.mic_2_level, s.mic_1_pan, s.mic_2_pan,
                          s.mic_1_phase, s.mic_2_phase, s.mic_1_axis};
    for (uint32_t i = 0; i < 7; ++i) dfxm::put_float(chunk, k_mic_1_level_offset + 4 * i, mid[i]);
    dfxm::put_int(chunk, k_mic_2_axis_offset, int32_t(s.mic_2_axis));
    dfxm::put_int(chunk, k_mic_1_distance_offset, int32_t(s.mic_1_distance));
    const float tail[7] = {s.mic_2_distance, s.room_size, s.room_damping, s.mic_1_delay,
                           s.mic_2_delay,    s.mic_1_on,  s.mic_2_on};
    for (uint32_t i = 0; i < 7; ++i) dfxm::put_float(chunk, k_mic_2_distance_offset + 4 * i, tail[i]);
    return true;
}

// ---- rate, designs and updates ----

void cab::set_sample_rate(float sample_rate) {
    dsp_fx_module_ex::set_sample_rate(sample_rate);
    const double fs = get_sample_rate();
    fs_ = std::isfinite(fs) && fs > 0.0 ? fs : 0.0;
    const auto rate = float(fs_);
    // Every line sized for the longest delay its settings can ask at this rate, so that no
    // block ever grows one.
    for (mic_channel& m : mics_) m.set_rate(rate);
    enclosure_->set_rate(rate);
    enclosure_->reserve(enclosure_delay(k_longest_distance_cm, fs_));
    room_.set_rate(rate);
    for (int32_t e = 0; e < CDSPModule_Figure8reverb::element_count; ++e) room_.reserve(e, room_delay(e, 1.0, fs_));
    for (amp_one_pole& p : poles_) p.set(p.frequency(), fs_);
    poles_[0].set(50.0, fs_);
    poles_[5].set(250.0, fs_);
    for (int32_t i = 0; i < biquad_count; ++i) {
        amp_biquad& b = biquads_[std::size_t(i)];
        b.set(i >= 2 && i <= 5 ? int32_t(amp_biquad::peaking) : b.kind(), b.frequency(), b.q(), fs_);
        b.design();
    }
    // Redesign what depends on the rate: the current models, the room and the microphones.
    design_speaker(current_speaker_);
    design_enclosure(current_enclosure_);
    room_size_cache_ = room_damping_cache_ = -1.0f;
    update();
    reset();
}

void cab::design_speaker(int32_t m) noexcept {
    const speaker_row& row = speaker_table(m);
    for (int32_t k = 0; k < 7; ++k) {
        amp_biquad& b = biquads_[std::size_t(8 + k)];
        b.set(amp_biquad::band_pass, row.frequency[std::size_t(k)], std::max(row.bandwidth[std::size_t(k)], 1e-5), fs_);
        b.design();
    }
    biquads_[15].set(amp_biquad::low_pass, row.frequency[7], std::max(row.bandwidth[7], 1e-5), fs_);
    biquads_[15].design();
    speaker_gains_ = row.gain;
    eq_frequency_ = row.eq_frequency;
    eq_bandwidth_ = row.eq_bandwidth;
    eq_gain_ = row.eq_gain;
    feedback_factor_ = row.feedback;
    current_speaker_ = std::clamp(m, 0, speaker_count - 1);
}

void cab::design_enclosure(int32_t e) noexcept {
    const enclosure_row& row = enclosure_table(e);
    if (enclosure_)
        for (int32_t i = 0; i < 3; ++i) enclosure_->set_delay(i, enclosure_delay(row.distance_cm[std::size_t(i)], fs_));
    a_ = row.a;
    enclosure_output_gain_ = row.output_gain;
    threshold_ = row.threshold;
    enclosure_damping_frequency_ = row.damping;
    const float damping = amp::unit(enclosure_damping_.get());
    if (enclosure_) enclosure_->set_damping(row.damping);
    poles_[3].set((0.36 * (1.0 - double(damping) * damping) + 0.6) * row.damping, fs_);
    poles_[4].set(row.emphasis, fs_);
    for (int32_t k = 0; k < 2; ++k) {
        for (int32_t tone = 0; tone < 2; ++tone) {
            amp_biquad& b = biquads_[std::size_t(2 + 2 * tone + k)];
            b.set(amp_biquad::peaking, tone == 0 ? row.tone_1_frequency : row.tone_2_frequency,
                  std::max(tone == 0 ? row.tone_1_bandwidth : row.tone_2_bandwidth, 1e-5), fs_);
            b.set_gain(tone == 0 ? row.tone_1_gain : row.tone_2_gain);
            b.design();
        }
    }
    current_enclosure_ = std::clamp(e, 0, enclosure_count - 1);
}

void cab::update() noexcept {
    update_models();
    update_room();
    update_mics();
}

void cab::update_models() noexcept {
    const int32_t speaker = speaker_model_.get();
    if (speaker != current_speaker_) {
        design_speaker(speaker);
        fade_ = 0.0f;
    }
    const int32_t enclosure = enclosure_model_.get();
    if (enclosure != current_enclosure_) {
        design_enclosure(enclosure);
        fade_ = 0.0f;
    }
    const float w = amp::unit(cabinet_balance_.get());
    balance_ = w;
    direct_gain_ = (1.0f - a_) * (1.0f - w);
    enclosure_gain_ = a_ * w;
    const float damping = amp::unit(enclosure_damping_.get());
    enclosure_feedback_ = 0.9f * (1.0f - damping * damping);
    enclosure_->set_feedback(enclosure_feedback_);
    enclosure_->set_matrix_term(-2.0f / 3.0f * enclosure_feedback_);
    enclosure_->set_damping_mix(1.0f);
    enclosure_->set_damping(enclosure_damping_frequency_);
    poles_[3].set((0.36 * (1.0 - double(damping) * damping) + 0.6) * enclosure_damping_frequency_, fs_);
    distortion_ = amp::unit(speaker_distortion_.get());
}

void cab::update_room() noexcept {
    const float s = room_size_.get() / 100.0f;
    const float r = amp::unit(room_damping_.get());
    if (s == room_size_cache_ && r == room_damping_cache_) return;
    room_size_cache_ = s;
    room_damping_cache_ = r;
    room_.set_tank_gain(0.2f);
    room_.set_allpass_gain(0.6f);
    room_.set_rate(float(fs_));
    room_.set_damping(10000.0 / (14.0 * r + 1.0));
    room_.set_high_pass(300.0);
    // The lines were sized for room size 100 when the rate was set: no growth here.
    for (int32_t e = 0; e < CDSPModule_Figure8reverb::element_count; ++e) room_.set_delay(e, room_delay(e, s, fs_));
}

void cab::update_mics() noexcept {
    const int32_t models[2] = {mic_model_1_.get(), mic_model_2_.get()};
    const float axis[2] = {amp::unit(mic_1_axis_.get()), amp::unit(mic_2_axis_.get())};
    const float distance[2] = {amp::unit(mic_1_distance_.get()), amp::unit(mic_2_distance_.get())};
    const float delay[2] = {mic_1_delay_.get(), mic_2_delay_.get()};
    for (std::size_t k = 0; k < 2; ++k) {
        if (models[k] != mics_[k].model()) mics_[k].set_model(models[k]);
        const float a = axis[k], d = distance[k];
        const float shape = a / (1.5f - 0.5f * a);
        const float l = 0.8f * (1.0f - d) * shape;
        axis_term_[k] = 0.45f * l;
        mic_makeup_[k] = 1.0f + 0.25f * l / (1.8571429f - 0.8571429f * l);
        amp_biquad& eq = biquads_[k];
        eq.set(amp_biquad::peaking, eq_frequency_, std::max(eq_bandwidth_ * l + 0.05, 1e-5), fs_);
        eq.set_gain((0.4 + 0.6 * double(l)) * eq_gain_);
        eq.design();
        mic_direct_[k] = 0.92f * (1.0f - d * d);
        mic_room_[k] = 0.75f * d + 0.05f;
        std::array<float, 4> w;
        for (int32_t t = 0; t < 4; ++t) w[std::size_t(t)] = tap_weight(t, d);
        room_.set_weights(int32_t(2 + k), w);
        mics_[k].set_delay_ms(delay[k]);
    }
    std::array<float, 4> far;
    for (int32_t t = 0; t < 4; ++t) far[std::size_t(t)] = tap_weight(t, 0.0f);
    room_.set_weights(0, far);
    room_.set_weights(1, far);
}

void cab::reset() {
    x_.fill(0.0f);
    y_.fill(0.0f);
    for (amp_biquad& b : biquads_) b.clear();
    for (amp_one_pole& p : poles_) p.clear();
    speaker_feedback_ = 0.0f;
    for (mic_channel& m : mics_) m.reset();
    enclosure_->clear();
    room_.clear();
}

void cab::tidy() noexcept {
    for (amp_biquad& b : biquads_) b.tidy();
    for (amp_one_pole& p : poles_) p.tidy();
    for (mic_channel& m : mics_) m.tidy();
    enclosure_->tidy();
    room_.tidy();
    if (std::fabs(speaker_feedback_) < tap_delay_line::flush_below) speaker_feedback_ = 0.0f;
}

// ---- processing ----

void cab::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    const int32_t count = get_channel_info().get_channel_count();
    if (count < 1 || count > 2 || frames == 0) return;
    memory::buffers<float>& scratch = ctx[render_buffers::scratch_0];
    if (scratch.count() < (count == 2 ? stereo_scratch : mono_scratch)) return;
    const auto piece = uint32_t(std::min<uint64_t>(scratch.size(), block_limit));
    if (piece == 0) return;
    update();
    float* s[mono_scratch] = {};
    for (uint32_t k = 0; k < uint32_t(scratch.count()) && k < mono_scratch; ++k) s[k] = scratch.get(k);
    for (uint32_t at = 0; at < frames; at += piece) {
        const uint32_t n = std::min(piece, frames - at);
        if (count == 2) {
            Audio::tools::copy_scaled(s[0], channels[0] + at, n, 0.5f);
            Audio::tools::add_scaled(s[0], channels[1] + at, n, 0.5f);
            process_piece(s[0], s, channels[0] + at, channels[1] + at, n);
        } else {
            process_piece(channels[0] + at, s, s[7], s[8], n);
            Audio::tools::copy_scaled(channels[0] + at, s[7], n, 0.5f);
            Audio::tools::add_scaled(channels[0] + at, s[8], n, 0.5f);
        }
    }
    tidy();
}

void cab::process_piece(const float* in, float* const* s, float* left, float* right, uint32_t n) noexcept {
    n = std::min(n, block_limit);
    process_speaker(in, s[1], s[2], n);
    room_.process(s[1], s[2], s[3], s[4], n);
    // Distance mix: the direct path minus the room, by each microphone's distance.
    for (std::size_t k = 0; k < 2; ++k) {
        const float direct = mic_direct_[k], room = mic_room_[k];
        const float* path = s[1 + k];
        float* mixed = s[3 + k];
        for (uint32_t i = 0; i < n; ++i) mixed[i] = path[i] * direct - mixed[i] * room;
    }
    const float level[2] = {amp::unit(mic_1_level_.get()), amp::unit(mic_2_level_.get())};
    const float on[2] = {amp::unit(mic_1_on_.get()), amp::unit(mic_2_on_.get())};
    const float phase[2] = {amp::unit(mic_1_phase_.get()), amp::unit(mic_2_phase_.get())};
    const float pan[2] = {amp::unit(mic_1_pan_.get()), amp::unit(mic_2_pan_.get())};
    float g[2];
    for (std::size_t k = 0; k < 2; ++k) {
        float* p = s[3 + k];
        float* o = s[5 + k];
        // Processed above 50 % on, mixed from 50 %: at exactly 50 the input is mixed unprocessed.
        if (level[k] > 0.005f && on[k] > 0.5f) {
            amp_biquad& eq = biquads_[k];
            for (uint32_t i = 0; i < n; ++i) p[i] = amp::to_float(eq.process(p[i]));
            mics_[k].process(p, o, n);
        } else {
            std::memcpy(o, p, n * sizeof(float));
        }
        g[k] = on[k] >= 0.5f ? level[k] : 0.0f;
        if (phase[k] >= 0.5f) g[k] = -g[k];
    }
    const float f2 = fade_ * fade_;
    const float l1 = f2 * (1.0f - pan[0]) * g[0], l2 = f2 * (1.0f - pan[1]) * g[1];
    const float r1 = f2 * pan[0] * g[0], r2 = f2 * pan[1] * g[1];
    const float* m1 = s[5];
    const float* m2 = s[6];
    for (uint32_t i = 0; i < n; ++i) {
        left[i] = l1 * m1[i] + l2 * m2[i];
        right[i] = r1 * m1[i] + r2 * m2[i];
    }
}

void cab::process_speaker(const float* in, float* path_1, float* path_2, uint32_t n) noexcept {
    const float d = distortion_;
    const speaker_drive sd = drive_for(d, enclosure_output_gain_);
    const double b = sd.drive, post = sd.post;
    const double j = (1.0 + double(d)) * double(feedback_factor_);
    const float k = 0.5f * speaker_gains_[7];
    float fade = fade_;
    float feedback = speaker_feedback_;
    for (uint32_t i = 0; i < n; ++i) {
        const auto s1 = float(double(fade) * fade * (double(amp::finite_input(in[i])) * b));
        const double e = poles_[0].low_pass(double(s1) * s1);
        const double f = amp::clip(0.5 * e);
        fade = std::min(fade + fade_step, 1.0f);
        const double s2 = amp::clip(feedback * j + f * d + s1);
        float sum = 0.0f;
        for (std::size_t r = 0; r < 7; ++r) sum += speaker_gains_[r] * float(biquads_[8 + r].process(s2));
        sum *= k;
        feedback = float(poles_[5].low_pass(sum));
        x_[i] = amp::to_float(biquads_[15].process(sum) * post);
        y_[i] = -x_[i];
    }
    fade_ = fade;
    speaker_feedback_ = feedback;

    for (uint32_t i = 0; i < n; ++i) y_[i] = amp::to_float(enclosure_->step(y_[i]));

    const float u1 = 4.5f * float(amp::clamp(threshold_ - axis_term_[0], 0.0, 1.0));
    const float u2 = 4.5f * float(amp::clamp(threshold_ - axis_term_[1], 0.0, 1.0));
    const double i_gain = 2.0 * double(enclosure_gain_), out_gain = double(balance_) + 0.5;
    const double direct = direct_gain_, makeup_1 = mic_makeup_[0], makeup_2 = mic_makeup_[1];
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(x_[i]) * direct;
        const double r = poles_[3].low_pass(-double(y_[i]));
        const auto h = float(t - poles_[4].low_pass(t));
        const double v1 = u1 * h + t, v2 = u2 * h + t;
        const auto m1 = amp::to_float(biquads_[4].process(amp::to_float(biquads_[2].process(v1))));
        const auto m2 = amp::to_float(biquads_[5].process(amp::to_float(biquads_[3].process(v2))));
        path_1[i] = amp::to_float((m1 * makeup_1 + r * i_gain) * out_gain);
        path_2[i] = amp::to_float((m2 * makeup_2 + r * i_gain) * out_gain);
    }
}

} // namespace dsp::sampler
