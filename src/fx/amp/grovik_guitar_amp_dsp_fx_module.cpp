#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "audio/tools/block_operations.h"
#include "fx/amp/amp_model_dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {

// ---- tables by preamp voicing (and channel) ----

struct eq_row {
    double frequency, gain, bandwidth;
};
constexpr eq_row k_voicing_eq[3] = {{2100, -9, 1.4}, {1800, -8, 1.7}, {220, -6, 2}};
constexpr float k_level_factor[3][3] = {{2, 1, 1}, {2.1f, 1, 1}, {1.1f, 1, 1}};
constexpr double k_input_corner[3][3] = {{60, 100, 100}, {100, 80, 80}, {100, 250, 250}};
// Channel low-pass; the driven channels are scaled by F = 1 / (1 + 0.25 drive).
constexpr double k_channel_frequency[3][3] = {{14000, 13000, 10000}, {14000, 11000, 10000}, {14000, 10000, 10000}};
constexpr double k_tone_corner[3][3] = {{400, 60, 10000}, {600, 160, 8500}, {500, 100, 7000}};
constexpr float k_tone_level[3] = {0.8f, 0.7f, 0.9f};
constexpr float k_tone_input[3] = {0.2f * 1.0f, 0.2f * 0.7f, 0.2f * 1.3f};
constexpr float k_tone_low[3] = {0.8f, 0.7f, 1.0f};
constexpr float k_tone_mid[3] = {0.05f, 0.08f, 0.09f};
constexpr float k_tone_mid_floor[3] = {0.01f, 0.0015f, 0.0009f};
constexpr float k_tone_high[3] = {0.7f, 0.85f, 0.8f};

// Tube-stage settings; the input frequency is scaled by H = 1 / (1 + 0.4 drive) or
// H2 = 1 / (1 + 0.5 drive) where marked.
enum scale_id { none, h1, h2, keep };
struct stage_row {
    double supply, swing, bias_numerator, input;
    scale_id scale;
    double second, output, supply_frequency;
};
constexpr stage_row k_stages[3][4] = {
    {{230, 80, 460.71, 12000, none, 3000, 120, 700},
     {230, 80, 460.71, 12000, h1, 3000, 150, 700},
     {230, 80, 460.71, 9000, h1, 3000, 150, 700},
     {0, 0, 0, 0, keep, 0, 0, 0}}, // voicing 0 runs three stages; the fourth keeps its settings
    {{230, 85, 443, 12000, h1, 2500, 100, 800},
     {230, 85, 443, 12000, h1, 2500, 100, 800},
     {230, 85, 443, 10000, h1, 2500, 100, 800},
     {230, 85, 426.93, 8000, h1, 2500, 100, 800}},
    {{230, 90, 426.93, 10000, none, 700, 40, 600},
     {230, 90, 426.93, 8000, h2, 700, 60, 600},
     {230, 90, 426.93, 7000, h2, 700, 60, 600},
     {230, 90, 426.93, 6000, h2, 700, 40, 600}},
};
constexpr double k_bias_denominator = 100000.0;
constexpr double k_power_supply = 300, k_power_swing = 20, k_power_bias = 163;

// Mix weights of the driven ticks by voicing, for crunch and lead: w1, w2, g3.
struct weights {
    double w1, w2, g3;
};
constexpr weights k_weights[3][2] = {
    {{0.26, 0, 0}, {0, 0.26, 0}},
    {{0.2, 0.1, 0.01}, {0, 0.27, 0.25}},
    {{0.1, 0, 0}, {0, 0.12, 0}},
};

// Smoothers that run at the oversampled rate.
constexpr bool oversampled_pole(int32_t i) noexcept { return i == 2 || i == 17 || i == 18; }

// Reverb networks A and B: first line delay in ms, damping, feedback, damping mix.
struct network_row {
    double first_ms, damping;
    float feedback, mix;
};
constexpr network_row k_networks[2] = {{34, 6000, 0.92f, 0.6f}, {41, 4000, 0.91f, 0.3f}};
constexpr int32_t k_reverb_lines = 4;

constexpr double offset = 1e-10; // against denormal values

// ---- the chunk ----
constexpr uint32_t k_prechannel_offset = 96;
constexpr uint32_t k_first_float_offset = 100; // parameters 1..13
constexpr uint32_t k_preamp_offset = 152;
constexpr uint32_t k_poweramp_offset = 156;
constexpr uint32_t k_sag_offset = 160;
constexpr uint32_t k_presence_offset = 164;

// The line delays of a reverb network in samples: fs x 0.001 x S_i, truncated, with
// S_(i+1) = S_i r_i, r_0 = 1.0113, r_(i+1) = r_i^4.
std::array<float, k_reverb_lines> reverb_delays(double first_ms, double fs) noexcept {
    std::array<float, k_reverb_lines> d{};
    double s = first_ms, r = 1.0113;
    for (int32_t i = 0; i < k_reverb_lines; ++i) {
        d[std::size_t(i)] = float(std::trunc(fs * 0.001 * s));
        s *= r;
        r = r * r * r * r;
    }
    return d;
}

} // namespace

grovik_guitar_amp_dsp_fx_module::grovik_guitar_amp_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                                 uint32_t flags, const settings& s)
    : dsp_fx_module_ex(instance_name, id, flags, "", default_sample_rate), prechannel_type_(s.prechannel_type),
      clean_pre_(s.clean_pre), clean_post_(s.clean_post), crunch_pre_(s.crunch_pre), crunch_post_(s.crunch_post),
      lead_pre_(s.lead_pre), lead_post_(s.lead_post), voicing_freq_(s.voicing_freq),
      voicing_curve_(s.voicing_curve), tone_low_(s.tone_low), tone_mid_(s.tone_mid), tone_high_(s.tone_high),
      reverb_(s.reverb), master_(s.master), preamp_type_(s.preamp_type), poweramp_type_(s.poweramp_type),
      poweramp_sag_(s.poweramp_sag), poweramp_presence_(s.poweramp_presence) {
    for (int32_t i = 4; i < stage_count; ++i) stages_[std::size_t(i)].set_mode(tube_stage::power);
    reverb_a_ = std::make_unique<feedback_delay_network>(k_reverb_lines);
    reverb_b_ = std::make_unique<feedback_delay_network>(k_reverb_lines);
    current_channel_ = prechannel_type_.get();
    current_power_type_ = poweramp_type_.get();
    register_parameters();
    set_sample_rate(default_sample_rate);
    apply_voicing();
    update();
    reset();
}

std::unique_ptr<grovik_guitar_amp_dsp_fx_module> grovik_guitar_amp_dsp_fx_module::create_default() {
    return std::make_unique<grovik_guitar_amp_dsp_fx_module>("Guitar Amp", 0, fx_open, settings{});
}

void grovik_guitar_amp_dsp_fx_module::register_parameters() {
    set_parameter_table({{"prechannel_type", &prechannel_type_, "prechan."},
                         {"clean_pre", &clean_pre_, "cln pre"},
                         {"clean_post", &clean_post_, "cln post"},
                         {"crunch_pre", &crunch_pre_, "crn pre"},
                         {"crunch_post", &crunch_post_, "crn post"},
                         {"lead_pre", &lead_pre_, "lead pre"},
                         {"lead_post", &lead_post_, "ld post"},
                         {"voicing_freq", &voicing_freq_, "vc freq", 6900.0, 100.0},
                         {"voicing_curve", &voicing_curve_, "vc curve", 48.0, -24.0},
                         {"tone_low", &tone_low_, "tone low"},
                         {"tone_mid", &tone_mid_, "tone mid"},
                         {"tone_high", &tone_high_, "tone hi"},
                         {"reverb", &reverb_, "reverb"},
                         {"master", &master_, "master"},
                         {"preamp_type", &preamp_type_, "preamp"},
                         {"poweramp_type", &poweramp_type_, "poweramp"},
                         {"poweramp_sag", &poweramp_sag_, "sag"},
                         {"poweramp_presence", &poweramp_presence_, "presence"}});
}

grovik_guitar_amp_dsp_fx_module::settings grovik_guitar_amp_dsp_fx_module::get_settings() const noexcept {
    settings s;
    s.prechannel_type = prechannel_type_.get();
    s.clean_pre = clean_pre_.get(), s.clean_post = clean_post_.get();
    s.crunch_pre = crunch_pre_.get(), s.crunch_post = crunch_post_.get();
    s.lead_pre = lead_pre_.get(), s.lead_post = lead_post_.get();
    s.voicing_freq = voicing_freq_.get(), s.voicing_curve = voicing_curve_.get();
    s.tone_low = tone_low_.get(), s.tone_mid = tone_mid_.get(), s.tone_high = tone_high_.get();
    s.reverb = reverb_.get(), s.master = master_.get();
    s.preamp_type = preamp_type_.get(), s.poweramp_type = poweramp_type_.get();
    s.poweramp_sag = poweramp_sag_.get(), s.poweramp_presence = poweramp_presence_.get();
    return s;
}

grovik_guitar_amp_dsp_fx_module& grovik_guitar_amp_dsp_fx_module::operator=(const grovik_guitar_amp_dsp_fx_module& other) {
    if (this == &other) return *this;
    dsp_fx_module_ex::operator=(other);
    const settings s = other.get_settings();
    prechannel_type_.set(s.prechannel_type);
    clean_pre_.set(s.clean_pre), clean_post_.set(s.clean_post);
    crunch_pre_.set(s.crunch_pre), crunch_post_.set(s.crunch_post);
    lead_pre_.set(s.lead_pre), lead_post_.set(s.lead_post);
    voicing_freq_.set(s.voicing_freq), voicing_curve_.set(s.voicing_curve);
    tone_low_.set(s.tone_low), tone_mid_.set(s.tone_mid), tone_high_.set(s.tone_high);
    reverb_.set(s.reverb), master_.set(s.master);
    preamp_type_.set(s.preamp_type), poweramp_type_.set(s.poweramp_type);
    poweramp_sag_.set(s.poweramp_sag), poweramp_presence_.set(s.poweramp_presence);
    current_channel_ = other.current_channel_;
    current_voicing_ = other.current_voicing_;
    current_power_type_ = other.current_power_type_;
    set_sample_rate(get_sample_rate());
    apply_voicing();
    update();
    reset();
    return *this;
}

// ---- the chunk ----

std::unique_ptr<grovik_guitar_amp_dsp_fx_module> grovik_guitar_amp_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    if (r->get_type_id() != type_id) return nullptr;
    settings s;
    s.prechannel_type = r->int_at(k_prechannel_offset);
    float* floats[13] = {&s.clean_pre, &s.clean_post, &s.crunch_pre,   &s.crunch_post, &s.lead_pre,
                         &s.lead_post, &s.voicing_freq, &s.voicing_curve, &s.tone_low,   &s.tone_mid,
                         &s.tone_high, &s.reverb,    &s.master};
    for (uint32_t i = 0; i < 13; ++i) *floats[i] = r->float_at(k_first_float_offset + 4 * i);
    s.preamp_type = r->int_at(k_preamp_offset);
    s.poweramp_type = r->int_at(k_poweramp_offset);
    s.poweramp_sag = r->float_at(k_sag_offset);
    s.poweramp_presence = r->float_at(k_presence_offset);
    // The value classes clamp every value, the switches included, before any table is indexed.
    auto m = std::make_unique<grovik_guitar_amp_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool grovik_guitar_amp_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    const settings s = get_settings();
    dfxm::put_int(chunk, k_prechannel_offset, s.prechannel_type);
    const float floats[13] = {s.clean_pre,     s.clean_post, s.crunch_pre, s.crunch_post, s.lead_pre,
                              s.lead_post,     s.voicing_freq, s.voicing_curve, s.tone_low, s.tone_mid,
                              s.tone_high,     s.reverb,     s.master};
    for (uint32_t i = 0; i < 13; ++i) dfxm::put_float(chunk, k_first_float_offset + 4 * i, floats[i]);
    dfxm::put_int(chunk, k_preamp_offset, s.preamp_type);
    dfxm::put_int(chunk, k_poweramp_offset, s.poweramp_type);
    dfxm::put_float(chunk, k_sag_offset, s.poweramp_sag);
    dfxm::put_float(chunk, k_presence_offset, s.poweramp_presence);
    return true;
}

// ---- rate, updates and reset ----

void grovik_guitar_amp_dsp_fx_module::set_pole(int32_t i, double frequency) noexcept {
    poles_[std::size_t(i)].set(frequency, oversampled_pole(i) ? oversampled_rate_ : fs_);
}

void grovik_guitar_amp_dsp_fx_module::set_sample_rate(float sample_rate) {
    dsp_fx_module_ex::set_sample_rate(sample_rate);
    const double fs = get_sample_rate();
    fs_ = std::isfinite(fs) && fs > 0.0 ? fs : 0.0;
    factor_ = amp_model_dsp_fx_module::factor_for(float(fs_));
    oversampled_rate_ = fs_ * factor_;
    for (int32_t i = 0; i < stage_count; ++i) stages_[std::size_t(i)].set_rate(i < 4 ? oversampled_rate_ : fs_);
    for (int32_t i = 0; i < smoother_count; ++i) set_pole(i, poles_[std::size_t(i)].frequency());
    for (int32_t i = 3; i < biquad_count; ++i) {
        amp_biquad& b = biquads_[std::size_t(i)];
        b.set(amp_biquad::bilinear_low_pass, std::min(15000.0, 0.499999 * oversampled_rate_), 1.0, oversampled_rate_);
        b.design();
    }
    set_pole(9, 40.0);
    set_pole(10, 40.0);
    set_pole(17, 400.0);
    set_pole(18, 700.0);
    set_pole(23, 16000.0);
    set_pole(24, 60.0);
    set_pole(19, 2000.0);
    set_pole(20, 8000.0);
    // The networks keep the rate they were built with: their damping is that of 6000 and
    // 4000 Hz at 44.1 kHz whatever the module's rate. Growing their lines here keeps every
    // allocation off the audio thread.
    for (int32_t k = 0; k < 2; ++k) {
        feedback_delay_network& n = k == 0 ? *reverb_a_ : *reverb_b_;
        const network_row& row = k_networks[k];
        n.set_damping(row.damping);
        n.set_feedback(row.feedback);
        n.set_matrix_term(-2.0f * row.feedback / float(k_reverb_lines));
        n.set_damping_mix(row.mix);
        const auto delays = reverb_delays(row.first_ms, fs_);
        for (int32_t i = 0; i < k_reverb_lines; ++i) n.set_delay(i, delays[std::size_t(i)]);
    }
    // The rate-dependent designs of the updates (voicing filters, stage and tone corners).
    update_preamp();
    update_tone_stack();
    update_power_amp();
    reset();
}

void grovik_guitar_amp_dsp_fx_module::apply_voicing() noexcept {
    const int32_t v = preamp_type_.get();
    if (v != current_voicing_ && v >= 0 && v <= 2) {
        current_voicing_ = v;
        fade_ = 0.0f;
    }
}

void grovik_guitar_amp_dsp_fx_module::update() noexcept {
    apply_voicing();
    update_preamp();
    update_tone_stack();
    reverb_amount_ = amp::unit(reverb_.get());
    update_power_amp();
}

void grovik_guitar_amp_dsp_fx_module::update_preamp() noexcept {
    const int32_t channel = prechannel_type_.get();
    if (channel != current_channel_ && channel >= 0 && channel < channel_count) current_channel_ = channel;
    const int32_t v = std::clamp(current_voicing_, 0, 2);
    const int32_t c = std::clamp(current_channel_, 0, channel_count - 1);

    const eq_row& eq = k_voicing_eq[v];
    biquads_[0].set(amp_biquad::peaking, eq.frequency, eq.bandwidth, fs_);
    biquads_[0].set_gain(eq.gain);
    biquads_[0].design();

    const float pre[3] = {amp::unit(clean_pre_.get()), amp::unit(crunch_pre_.get()), amp::unit(lead_pre_.get())};
    const float post[3] = {amp::unit(clean_post_.get()), amp::unit(crunch_post_.get()), amp::unit(lead_post_.get())};
    drive_ = pre[c];
    level_ = post[c] * k_level_factor[v][c];
    set_pole(9, k_input_corner[v][c]);

    const double h[3] = {1.0, 1.0 / (1.0 + 0.4 * drive_), 1.0 / (1.0 + 0.5 * drive_)};
    for (int32_t i = 0; i < 4; ++i) {
        const stage_row& row = k_stages[v][i];
        if (row.scale == keep) continue;
        stages_[std::size_t(i)].configure(row.supply, row.swing, row.bias_numerator, k_bias_denominator,
                                          row.input * h[row.scale], row.output, row.supply_frequency, row.second);
        supply_[std::size_t(i)] = float(row.supply);
    }
    const double channel_f = k_channel_frequency[v][c] * (c == 0 ? 1.0 : 1.0 / (1.0 + 0.25 * drive_));
    set_pole(0, channel_f);
    set_pole(2, channel_f);

    const double curve = voicing_curve_.get();
    makeup_ = float(std::pow(10.0, -0.0165 * curve));
    const double bandwidth = curve >= 0 ? 3.5 : 2.5;
    biquads_[1].set(amp_biquad::peaking, voicing_freq_.get(), bandwidth, fs_);
    biquads_[1].set_gain(0.9 * curve);
    biquads_[1].design();
    biquads_[2].set(amp_biquad::peaking, voicing_freq_.get(), bandwidth, oversampled_rate_);
    biquads_[2].set_gain(0.2 * curve);
    biquads_[2].design();
}

void grovik_guitar_amp_dsp_fx_module::update_tone_stack() noexcept {
    const int32_t v = std::clamp(current_voicing_, 0, 2);
    tone_a_ = amp::unit(tone_low_.get()) * k_tone_low[v];
    tone_b_ = amp::unit(tone_mid_.get()) * k_tone_mid[v] + k_tone_mid_floor[v];
    tone_hi_ = amp::unit(tone_high_.get()) * k_tone_high[v];
    tone_d_ = k_tone_level[v];
    tone_e_ = k_tone_input[v];
    for (int32_t i = 0; i < 3; ++i) set_pole(12 + i, k_tone_corner[v][i]);
}

void grovik_guitar_amp_dsp_fx_module::update_power_amp() noexcept {
    const float m = amp::unit(master_.get());
    const float s = amp::unit(poweramp_sag_.get());
    const float p = amp::unit(poweramp_presence_.get());
    for (int32_t i = 4; i < stage_count; ++i) {
        stages_[std::size_t(i)].configure(k_power_supply, k_power_swing, k_power_bias, k_bias_denominator,
                                          18000.0 / (1.0 + 0.3 * m), 0.1, 1500.0, 50.0);
        supply_[std::size_t(i)] = float(k_power_supply);
    }
    master_fraction_ = m;
    const int32_t type = poweramp_type_.get();
    if (type != current_power_type_) {
        stages_[4].settle(false);
        stages_[5].settle(false);
        if (type >= 0 && type <= 1) {
            current_power_type_ = type;
            fade_ = 0.0f;
        }
    }
    sag_factor_ = current_power_type_ == 1 ? s * 7.0f : 0.0f;
    set_pole(16, 50.0);
    set_pole(21, 120.0);
    set_pole(22, 15000.0 / (29.0 * p + 1.0));
    feedback_gain_1_ = 0.01f;
    feedback_gain_2_ = 0.01f * p + 0.01f;
}

void grovik_guitar_amp_dsp_fx_module::reset() {
    fade_ = 0.0f;
    feedback_1_ = feedback_2_ = 0.0;
    for (amp_one_pole& p : poles_) p.clear();
    for (amp_biquad& b : biquads_) b.clear();
    reverb_a_->clear();
    reverb_b_->clear();
    last_output_.fill(0.0f);
    for (tube_stage& s : stages_) s.settle(false);
}

// ---- processing ----

void grovik_guitar_amp_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames,
                                                        render_buffers& ctx) {
    const int32_t count = get_channel_info().get_channel_count();
    if (count < 1 || count > 2 || frames == 0) return;
    update();
    if (count == 1) {
        for (uint32_t at = 0; at < frames; at += block_limit) process_mono(channels[0] + at, std::min(block_limit, frames - at));
    } else {
        memory::buffers<float>& scratch = ctx[render_buffers::scratch_0];
        const auto piece = uint32_t(std::min<uint64_t>(scratch.size(), block_limit));
        if (piece == 0) return;
        float* mono = scratch.get(0);
        for (uint32_t at = 0; at < frames; at += piece) {
            const uint32_t n = std::min(piece, frames - at);
            const float* pair[2] = {channels[0] + at, channels[1] + at};
            Audio::tools::mix_pair_scaled(mono, pair, n, 0.5f);
            process_mono(mono, n);
            std::memcpy(channels[0] + at, mono, n * sizeof(float));
            std::memcpy(channels[1] + at, mono, n * sizeof(float));
        }
    }
    tidy();
}

void grovik_guitar_amp_dsp_fx_module::process_mono(float* x, uint32_t n) noexcept {
    process_preamp(x, n);
    process_tone_stack(x, n);
    process_reverb(x, n);
    process_power_amp(x, n);
}

void grovik_guitar_amp_dsp_fx_module::tidy() noexcept {
    for (amp_one_pole& p : poles_) p.tidy();
    for (amp_biquad& b : biquads_) b.tidy();
    for (tube_stage& s : stages_) s.tidy();
    reverb_a_->tidy();
    reverb_b_->tidy();
    amp::tidy(feedback_1_);
    amp::tidy(feedback_2_);
}

double grovik_guitar_amp_dsp_fx_module::up(double u) noexcept {
    return biquads_[6].process(biquads_[5].process(biquads_[4].process(biquads_[3].process(u))));
}

double grovik_guitar_amp_dsp_fx_module::down(double mix) noexcept {
    return biquads_[10].process(biquads_[9].process(biquads_[8].process(biquads_[7].process(mix))));
}

template <class Tick>
void grovik_guitar_amp_dsp_fx_module::run_preamp(float* x, uint32_t n, double f2, Tick&& tick) noexcept {
    const double gain = current_channel_ == 0 ? 3.0 : 1.0;
    for (uint32_t i = 0; i < n; ++i) {
        const auto u = float(f2 * double(x[i]));
        const double y = tick(double(u));
        for (int32_t k = 1; k < factor_; ++k) tick(0.0);
        const double p = poles_[0].low_pass(y);
        const double q = poles_[10].low_pass(p);
        x[i] = float(f2 * (p - q) * gain);
    }
}

void grovik_guitar_amp_dsp_fx_module::process_preamp(float* x, uint32_t n) noexcept {
    n = std::min(n, block_limit);
    // Input conditioning; the tiny offset flips sign every sample.
    const double g = double(drive_) * 0.5, makeup = makeup_;
    double d = offset;
    for (uint32_t i = 0; i < n; ++i) {
        const double f2 = double(fade_) * double(fade_);
        const double x1 = f2 * g * amp::finite_input(x[i]) + d;
        d = -d;
        const double x2 = x1 - poles_[9].low_pass(x1);
        const double x5 = biquads_[0].process(makeup * biquads_[1].process(x2));
        fade_ = std::min(fade_ + fade_step, 1.0f);
        x[i] = float(x5);
    }

    const double f2 = double(fade_) * double(fade_);
    tube_stage& s0 = stages_[0];
    tube_stage& s1 = stages_[1];
    tube_stage& s2 = stages_[2];
    tube_stage& s3 = stages_[3];
    if (current_channel_ == 0) {
        run_preamp(x, n, f2, [&](double u) { return down(s0.preamp_step(up(u))); });
        return;
    }
    const weights& w = k_weights[std::clamp(current_voicing_, 0, 2)][current_channel_ == 1 ? 0 : 1];
    switch (current_voicing_) {
    case 0:
        run_preamp(x, n, f2, [&](double u) {
            const double o0 = s0.preamp_step(up(u));
            const double o1 = s1.preamp_step(f2 * o0);
            const double o2 = s2.preamp_step(0.25 * f2 * o1);
            const double l = poles_[2].low_pass(o2);
            return down(w.w1 * f2 * o1 + w.w2 * l);
        });
        break;
    case 1:
        run_preamp(x, n, f2, [&](double u) {
            const double v = up(u);
            const double l = poles_[17].low_pass(v);
            const double o0 = s0.preamp_step(v);
            const double o1 = s1.preamp_step(v - l);
            const double a = f2 * o1;
            const double m = poles_[18].low_pass(a);
            const double o2 = s2.preamp_step(0.5 * f2 * o0 + 1.5 * a - m);
            const double o3 = s3.preamp_step(w.g3 * o2);
            const double low = poles_[2].low_pass(o3);
            return down(w.w1 * o2 + w.w2 * low);
        });
        break;
    default:
        run_preamp(x, n, f2, [&](double u) {
            const double o0 = s0.preamp_step(up(u));
            const double a = f2 * o0;
            const double o1 = s1.preamp_step(0.5 * a);
            const double v = biquads_[2].process(0.2 * a + 0.5 * f2 * o1);
            const double o2 = s2.preamp_step(0.2 * v);
            const double e = 0.18 * v + f2 * o2;
            const double o3 = s3.preamp_step(0.1 * e);
            const double low = poles_[2].low_pass(o3);
            return down(w.w1 * e + w.w2 * low);
        });
        break;
    }
}

void grovik_guitar_amp_dsp_fx_module::process_tone_stack(float* x, uint32_t n) noexcept {
    const double a = tone_a_, b = tone_b_, hi = tone_hi_, d = tone_d_;
    const double gain = double(tone_e_) * double(level_);
    for (uint32_t i = 0; i < n; ++i) {
        const double u = double(x[i]) * gain;
        const double l = poles_[12].low_pass(u);
        const double v = u - (1.0 - a) * l;
        const double m = poles_[13].low_pass(v);
        const double t = poles_[14].low_pass(u);
        x[i] = float(hi * (u - t) + d * (1.0 - 0.3 * hi) * ((1.0 - b) * m + b * v));
    }
}

void grovik_guitar_amp_dsp_fx_module::process_reverb(float* x, uint32_t n) noexcept {
    const double r = reverb_amount_;
    if (r < 0.005) return;
    for (uint32_t i = 0; i < n; ++i) {
        const double dry = x[i];
        const double p = poles_[20].low_pass(dry);
        const double w = reverb_a_->step(p) + reverb_b_->step(p);
        const double hp = w - poles_[19].low_pass(w);
        x[i] = float(hp * r + dry * (1.0 - 0.25 * r));
    }
}

void grovik_guitar_amp_dsp_fx_module::process_power_amp(float* x, uint32_t n) noexcept {
    n = std::min(n, block_limit);
    const double f2 = double(fade_) * double(fade_);
    const double m = master_fraction_;
    tube_stage& s4 = stages_[4];
    tube_stage& s5 = stages_[5];
    auto shape = [f2](double dv) { return f2 * 1.4 * (2.0 - std::fabs(dv)) * dv; };
    if (current_power_type_ == 0) {
        feedback_2_ = 0.0;
        for (uint32_t i = 0; i < n; ++i) {
            const double y = s4.power_step(f2 * m * double(x[i]));
            const double v = amp::clip(poles_[23].low_pass(0.1 * y)) + 0.1928;
            x[i] = float(shape(v - poles_[24].low_pass(v)));
        }
        return;
    }
    const double sag = sag_factor_, supply = supply_[4];
    const double g1 = feedback_gain_1_, g2 = feedback_gain_2_;
    for (uint32_t i = 0; i < n; ++i) {
        const double e = f2 * 0.07 * m * double(x[i]) + feedback_1_ - feedback_2_;
        const double env = poles_[16].low_pass(std::fabs(double(last_output_[i])) * sag);
        const double v = supply / (1.0 + env);
        s4.set_supply(v);
        s5.set_supply(v);
        const double y4 = s4.power_step(std::max(e, 0.0));
        const double y5 = s5.power_step(std::max(-e, 0.0));
        const double mm = amp::clip(poles_[23].low_pass(y4 - y5));
        const double out = shape(mm - poles_[24].low_pass(mm));
        feedback_1_ = poles_[21].low_pass(g1 * out);
        feedback_2_ = poles_[22].low_pass(g2 * out);
        x[i] = float(out);
        last_output_[i] = float(out);
    }
}

} // namespace dsp::sampler
