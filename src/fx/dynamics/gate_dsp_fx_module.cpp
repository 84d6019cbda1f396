#include "fx/dynamics/gate_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"threshold", "attack", "hold", "release"};
constexpr const char* k_short_names[] = {"thresh.", "attack", "hold", "release"};
constexpr float k_opening = 0.001f; // where a closed gate starts to rise
constexpr float k_floor = 1e-9f;
} // namespace

// ---- gate ----

gate_dsp_fx_module::gate_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                       const settings& s)
    : metered_dsp_fx_module(instance_name, id, flags, "", default_sample_rate), threshold_(s.threshold_db),
      stored_level_(s.stored_level_db), attack_(s.attack_ms, default_sample_rate, 0.1f, 200.0f),
      hold_(s.hold_ms, default_sample_rate, 0.0f, 1000.0f), release_(s.release_ms, default_sample_rate, 10.0f, 2000.0f) {
    reset();
}

std::unique_ptr<gate_dsp_fx_module> gate_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    const settings s{r->float_at(96), r->float_at(100), r->float_at(104), r->float_at(108), r->float_at(112)};
    auto m = std::make_unique<gate_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), s);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool gate_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, threshold_.get_db());
    dfxm::put_float(chunk, 100, stored_level_.get_db());
    dfxm::put_float(chunk, 104, attack_.get_ms());
    dfxm::put_float(chunk, 108, hold_.get_ms());
    dfxm::put_float(chunk, 112, release_.get_ms());
    return true;
}

bool gate_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<gate_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    threshold_ = other->threshold_;
    stored_level_ = other->stored_level_;
    for (auto [to, from] : {std::pair{&attack_, &other->attack_}, std::pair{&hold_, &other->hold_},
                            std::pair{&release_, &other->release_}}) {
        *to = *from;
        to->set_sample_rate(get_sample_rate());
    }
    take_preset_url(*other);
    reset();
    return true;
}

void gate_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    attack_.set_sample_rate(rate);
    hold_.set_sample_rate(rate);
    release_.set_sample_rate(rate);
}

void gate_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (!decay_meters(frames)) return;
    const int32_t channel_count = get_channel_info().get_channel_count();
    // An attack shorter than one frame has a coefficient of 0: the gate opens at once.
    const float ca = time_coefficient(attack_.get_frames());
    const float rise = ca > 0.0f ? 1.0f / ca : 0.0f;
    const float cr = time_coefficient(release_.get_frames());
    const uint64_t hold = hold_.get_frames();
    const float t = threshold_.get_gain();

    const auto used = std::size_t(std::min<int32_t>(channel_count, int32_t(dynamics_channels)));
    for (std::size_t c = 0; c < used; ++c) {
        float* x = channels[c];
        float g = state_[c].gain;
        uint32_t j = state_[c].hold;
        float peak_in = 0.0f, peak_out = 0.0f;
        for (uint32_t i = 0; i < frames; ++i) {
            const float in = x[i];
            const float level = std::fabs(in);
            // The gain of this sample was settled after the previous one.
            const float out = in * g;
            if (level >= t) {
                j = 0;
                const float from = std::max(g, k_opening);
                g = from >= 1.0f || rise == 0.0f ? 1.0f : from * rise;
            } else if (j >= hold) {
                g *= cr;
            } else {
                ++j; // counts up to the hold length only, so it never wraps
            }
            x[i] = out;
            peak_in = std::max(peak_in, level);
            peak_out = std::max(peak_out, std::fabs(out));
        }
        state_[c].gain = std::max(g, k_floor);
        state_[c].hold = j;
        meters_.at(input_bank, c).set_level(peak_in);
        meters_.at(output_bank, c).set_level(peak_out);
    }
}

void gate_dsp_fx_module::reset() {
    state_.fill(channel_state{});
    meters_.set_range(-120.0f, 0.0f);
    meters_.reset_extremes();
}

float gate_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return threshold_.get_normalized();
    case 1: return attack_.get_normalized();
    case 2: return hold_.get_normalized();
    case 3: return release_.get_normalized();
    default: return -1.0f;
    }
}

void gate_dsp_fx_module::set_value_normalized(int32_t index, float value) noexcept {
    switch (index) {
    case 0: threshold_.set_normalized(value); break;
    case 1: attack_.set_normalized(value); break;
    case 2: hold_.set_normalized(value); break;
    case 3: release_.set_normalized(value); break;
    default: break;
    }
}

void gate_dsp_fx_module::set_parameter(int32_t index, float value) {
    set_value_normalized(index, value);
    set_changed();
}

const char* gate_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* gate_dsp_fx_module::get_parameter_short_name(int32_t index) const { return name_at(k_short_names, index); }

parameter_reading gate_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(threshold_.get_db(), 1, "dB");
    case 1: return parameter_reading::of_time(attack_.get_ms());
    case 2: return parameter_reading::of_time(hold_.get_ms());
    case 3: return parameter_reading::of_time(release_.get_ms());
    default: return dsp_fx_module::read_parameter(index);
    }
}

// ---- side-chain gate ----

sc_gate_dsp_fx_module::sc_gate_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             const std::array<float, value_count>& v)
    : metered_dsp_fx_module(instance_name, id, flags, "", default_sample_rate), level_(v[0]), ratio_(v[1]),
      time_(v[2], default_sample_rate, 1.0f, 1000.0f),
      levels_{values::volume<-120, 0, 10>(v[3]), values::volume<-120, 0, 10>(v[4]),
              values::volume<-120, 0, 10>(v[5]), values::volume<-120, 0, 10>(v[6]),
              values::volume<-120, 0, 10>(v[7]), values::volume<-120, 0, 10>(v[8]),
              values::volume<-120, 0, 10>(v[9])} {
    reset();
}

std::unique_ptr<sc_gate_dsp_fx_module> sc_gate_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    std::array<float, value_count> v{};
    for (std::size_t i = 0; i < value_count; ++i) v[i] = r->float_at(96 + 4 * uint32_t(i));
    auto m = std::make_unique<sc_gate_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), v);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::array<float, sc_gate_dsp_fx_module::value_count> sc_gate_dsp_fx_module::get_values() const noexcept {
    std::array<float, value_count> v{level_.get_db(), ratio_.get(), time_.get_ms()};
    for (std::size_t i = 0; i < levels_.size(); ++i) v[3 + i] = levels_[i].get_db();
    return v;
}

values::dsp_parameter* sc_gate_dsp_fx_module::value_at(std::size_t i) noexcept {
    switch (i) {
    case 0: return &level_;
    case 1: return &ratio_;
    case 2: return &time_;
    default: return i < value_count ? &levels_[i - 3] : nullptr;
    }
}

void sc_gate_dsp_fx_module::set_value_normalized(std::size_t i, float value) noexcept {
    if (values::dsp_parameter* v = value_at(i)) v->set_normalized(value);
}

float sc_gate_dsp_fx_module::get_value_normalized(std::size_t i) const noexcept {
    const values::dsp_parameter* v = const_cast<sc_gate_dsp_fx_module*>(this)->value_at(i);
    return v ? v->get_normalized() : -1.0f;
}

bool sc_gate_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    const std::array<float, value_count> v = get_values();
    for (std::size_t i = 0; i < value_count; ++i) dfxm::put_float(chunk, 96 + 4 * uint32_t(i), v[i]);
    return true;
}

bool sc_gate_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<sc_gate_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    level_ = other->level_;
    ratio_ = other->ratio_;
    time_ = other->time_;
    time_.set_sample_rate(get_sample_rate());
    levels_ = other->levels_;
    take_preset_url(*other);
    reset();
    return true;
}

void sc_gate_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    time_.set_sample_rate(rate);
}

void sc_gate_dsp_fx_module::process_replacing(float* const*, uint32_t frames, render_buffers&) { decay_meters(frames); }

} // namespace dsp::sampler
