#include "fx/dynamics/compressor_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/dynamics/gain_table.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"threshold", "ratio",       "attack",    "release",
                                   "input gain", "output gain", "soft knee", "look ahead"};
constexpr const char* k_short_names[] = {"thresh.", "ratio", "attack", "release", "in gain", "out gain", "knee",
                                         "lookahd."};
constexpr float k_flush = 1e-9f;

} // namespace

compressor_dsp_fx_module::compressor_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   const settings& s)
    : metered_dsp_fx_module(instance_name, id, flags, "", default_sample_rate), threshold_(s.threshold_db),
      ratio_(s.ratio), attack_(s.attack_ms, default_sample_rate, 0.1f, 200.0f),
      release_(s.release_ms, default_sample_rate, 10.0f, 2000.0f), input_gain_(s.input_gain_db),
      output_gain_(s.output_gain_db), soft_knee_(s.soft_knee),
      look_ahead_(s.look_ahead_ms, default_sample_rate, 0.0f, 5.0f), input_ramp_(input_gain_.get_gain()),
      output_ramp_(output_gain_.get_gain()), rings_(std::make_unique<float[]>(dynamics_channels * ring_size)) {
    reset();
}

compressor_dsp_fx_module::~compressor_dsp_fx_module() = default;

std::unique_ptr<compressor_dsp_fx_module> compressor_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    settings s;
    s.threshold_db = r->float_at(96);
    s.ratio = r->float_at(100);
    s.attack_ms = r->float_at(104);
    s.release_ms = r->float_at(108);
    s.input_gain_db = r->float_at(112);
    s.output_gain_db = r->float_at(116);
    s.soft_knee = r->float_at(120);
    s.look_ahead_ms = r->float_at(124);
    auto m = std::make_unique<compressor_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool compressor_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, threshold_.get_db());
    dfxm::put_float(chunk, 100, ratio_.get());
    dfxm::put_float(chunk, 104, attack_.get_ms());
    dfxm::put_float(chunk, 108, release_.get_ms());
    dfxm::put_float(chunk, 112, input_gain_.get_db());
    dfxm::put_float(chunk, 116, output_gain_.get_db());
    dfxm::put_float(chunk, 120, soft_knee_.get());
    dfxm::put_float(chunk, 124, look_ahead_.get_ms());
    return true;
}

bool compressor_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<compressor_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    threshold_ = other->threshold_;
    ratio_ = other->ratio_;
    // The times keep this module's rate.
    const float rate = get_sample_rate();
    for (auto [to, from] : {std::pair{&attack_, &other->attack_}, std::pair{&release_, &other->release_},
                            std::pair{&look_ahead_, &other->look_ahead_}}) {
        *to = *from;
        to->set_sample_rate(rate);
    }
    input_gain_ = other->input_gain_;
    output_gain_ = other->output_gain_;
    soft_knee_ = other->soft_knee_;
    const uint64_t length = input_ramp_.get_length();
    input_ramp_ = other->input_ramp_;
    output_ramp_ = other->output_ramp_;
    input_ramp_.set_length(length);
    output_ramp_.set_length(length);
    recompute_ = 1;
    take_preset_url(*other);
    reset();
    return true;
}

void compressor_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    attack_.set_sample_rate(rate);
    release_.set_sample_rate(rate);
    look_ahead_.set_sample_rate(rate);
    input_ramp_.set_length(value_ramp::glide_length(rate));
    output_ramp_.set_length(value_ramp::glide_length(rate));
    recompute_ = 1;
}

uint32_t compressor_dsp_fx_module::get_delay() const noexcept {
    // The ring holds ring_size samples: a look-ahead past it (above 200 kHz) stays at its length.
    return uint32_t(std::clamp<uint64_t>(look_ahead_.get_frames(), 1, ring_size));
}

void compressor_dsp_fx_module::rebuild() noexcept {
    const float rate = get_sample_rate();
    detector_ = detector_coefficient(rate);
    knee_cutoff_ = knee_cutoff(soft_knee_.get());
    threshold_db_ = threshold_.get_db();
    ratio_value_ = ratio_.get();
    build_gain_table(table_.data(), compressor_table_shape, threshold_db_, ratio_value_, soft_knee_.get(), rate);
    table_[table_steps + 1] = table_[table_steps];
}

void compressor_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    const int32_t channel_count = get_channel_info().get_channel_count();
    decay_meters(frames);
    // Taken in one step: a mark the editor raises while the curve is rebuilt counts for the next block.
    if (recompute_.exchange(0) != 0) rebuild();
    const float ca = time_coefficient(attack_.get_frames());
    const float cr = time_coefficient(release_.get_frames());
    const value_ramp::segment in = input_ramp_.next_block(frames);
    const value_ramp::segment out = output_ramp_.next_block(frames);
    if (frames == 0) return;
    const float in_step = in.step(frames);
    const float out_step = out.step(frames);
    const uint32_t d = get_delay();
    const float cd = detector_;
    const float* table = table_.data();

    const auto n = std::size_t(std::min<int32_t>(channel_count, int32_t(dynamics_channels)));
    for (std::size_t c = 0; c < n; ++c) {
        float* x = channels[c];
        float* ring = rings_.get() + c * ring_size;
        channel_state& st = state_[c];

        float g = in.start;
        float peak_in = 0.0f;
        for (uint32_t i = 0; i < frames; ++i) {
            x[i] *= g;
            g += in_step;
            peak_in = std::max(peak_in, std::fabs(x[i]));
        }

        float z = st.z, m = st.m, o = out.start, peak_out = 0.0f;
        uint32_t p = st.position;
        for (uint32_t i = 0; i < frames; ++i, ++p) {
            const float s_in = x[i];
            const float y0 = ring[(p - d) & (ring_size - 1)];
            ring[p & (ring_size - 1)] = s_in;
            m = s_in * s_in * (1.0f - cd) + m * cd;
            // A mean square of 1/16 or more, or one that is not a number, reads the last entry.
            const float s = 16.0f * m <= 1.0f ? m * 65536.0f : float(table_steps);
            const auto k = uint32_t(s);
            const float t = table[k] + (table[k + 1] - table[k]) * (s - float(k));
            const float r = 1.0f - t;
            const float e = r <= z ? cr : ca;
            z = (1.0f - e) * r + z * e;
            const float y = (1.0f - z) * y0;
            peak_out = std::max(peak_out, std::fabs(y));
            x[i] = y * o;
            o += out_step;
        }
        st.position = p & (ring_size - 1);
        meters_.at(input_bank, c).set_level(peak_in);
        meters_.at(reduction_bank, c).set_reduction(peak_in == 0.0f ? 1.0f : peak_out / peak_in);
        meters_.at(output_bank, c).set_level(peak_out * out.end);
        // A detector that went non-finite starts again from silence.
        st.m = std::isfinite(m) && m >= k_flush ? m : 0.0f;
        st.z = std::isfinite(z) && z >= k_flush ? z : 0.0f;
    }
}

void compressor_dsp_fx_module::reset() {
    state_.fill(channel_state{});
    std::fill_n(rings_.get(), dynamics_channels * ring_size, 0.0f);
    meters_.set_range(-120.0f, 0.0f);
    for (std::size_t c = 0; c < dynamics_channels; ++c) {
        meters_.at(input_bank, c).reset_extremes();
        meters_.at(output_bank, c).reset_extremes();
        meters_.at(reduction_bank, c).reset_reduction();
    }
}

float compressor_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return threshold_.get_normalized();
    case 1: return ratio_.get_normalized();
    case 2: return attack_.get_normalized();
    case 3: return release_.get_normalized();
    case 4: return input_gain_.get_normalized();
    case 5: return output_gain_.get_normalized();
    case 6: return soft_knee_.get_normalized();
    case 7: return look_ahead_.get_normalized();
    default: return -1.0f;
    }
}

void compressor_dsp_fx_module::set_value_normalized(int32_t index, float value) noexcept {
    switch (index) {
    case 0: threshold_.set_normalized(value); break;
    case 1: ratio_.set_normalized(value); break;
    case 2: attack_.set_normalized(value); break;
    case 3: release_.set_normalized(value); break;
    case 4:
        input_gain_.set_normalized(value);
        input_ramp_.set_target(input_gain_.get_gain());
        return;
    case 5:
        output_gain_.set_normalized(value);
        output_ramp_.set_target(output_gain_.get_gain());
        return;
    case 6: soft_knee_.set_normalized(value); break;
    case 7: look_ahead_.set_normalized(value); break;
    default: return;
    }
    // After the value, so that the block that takes the mark finds the value too.
    recompute_ = 1;
}

void compressor_dsp_fx_module::set_parameter(int32_t index, float value) {
    set_value_normalized(index, value);
    set_changed();
}

const char* compressor_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* compressor_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading compressor_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(threshold_.get_db(), 1, "dB");
    case 1: return parameter_reading::of(ratio_.get(), 2, ": 1");
    case 2: return parameter_reading::of_time(attack_.get_ms());
    case 3: return parameter_reading::of_time(release_.get_ms());
    case 4: return parameter_reading::of(input_gain_.get_db(), 1, "dB");
    case 5: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 6: return parameter_reading::of(soft_knee_.get(), 1, "%");
    case 7: return parameter_reading::of_time(look_ahead_.get_ms());
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
