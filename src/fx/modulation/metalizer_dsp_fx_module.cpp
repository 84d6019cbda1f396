#include "fx/modulation/metalizer_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"frequency", "mode", "quality"};
constexpr const char* k_short_names[] = {"freq.", "mode", "quality"};
} // namespace

metalizer_dsp_fx_module::metalizer_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                 int32_t mode, int32_t quality, float frequency)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), frequency_(frequency), mode_(mode),
      quality_(quality) {
    ramp_.current = frequency_.get();
    ramp_.target = frequency_.get();
}

std::unique_ptr<metalizer_dsp_fx_module> metalizer_dsp_fx_module::create_default() {
    return std::make_unique<metalizer_dsp_fx_module>("metalizer", 0, fx_open, 0, 0, 1000.0f);
}

std::unique_ptr<metalizer_dsp_fx_module> metalizer_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<metalizer_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(100),
                                                       r->int_at(104), r->float_at(96));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool metalizer_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, frequency_.get());
    dfxm::put_int(chunk, 100, mode_.load());
    dfxm::put_int(chunk, 104, quality_.load());
    return true;
}

bool metalizer_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<metalizer_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    ramp_.current = other->ramp_.current.load();
    ramp_.target = other->ramp_.target.load();
    ramp_.frames_left = other->ramp_.frames_left.load();
    frequency_ = other->frequency_;
    mode_ = other->mode_.load();
    quality_ = other->quality_.load();
    take_preset_url(*other);
    reset();
    return true;
}

void metalizer_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    ramp_length_ = value_ramp::tenth_of(rate);
}

void metalizer_dsp_fx_module::set_frequency_normalized(float x) noexcept {
    frequency_.set_normalized(x);
    const float hz = frequency_.get();
    if (hz != ramp_.target.load()) {
        ramp_.target = hz;
        ramp_.frames_left = ramp_length_.load();
    }
}

float metalizer_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return frequency_.get_normalized();
    case 1: return float(mode_.load());
    case 2: return float(quality_.load());
    default: return -1.0f;
    }
}

void metalizer_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_frequency_normalized(value); break;
    // Truncated, so only 1.0 gives 1; held to 0..1 first, since truncating a value past any
    // integer (or not a number) is undefined.
    case 1: mode_ = int32_t(values::clamp_control(value)); break;
    case 2: quality_ = int32_t(values::clamp_control(value)); break;
    default: break;
    }
    set_changed();
}

const char* metalizer_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* metalizer_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading metalizer_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(frequency_.get(), 0, "Hz");
    case 1: return parameter_reading::of_choice(mode_labels, mode_.load(), get_parameter(index));
    case 2: return parameter_reading::of_choice(quality_labels, quality_.load(), get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
