#include "fx/distortion/tube_distortion_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/effect_curves.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"drive", "low cut", "high damp", "output gain", "shape"};
constexpr const char* k_short_names[] = {"drive", "low cut", "hi damp", "out gain", "shape"};

double rounded(float x, double span) noexcept { return std::floor(double(values::clamp_control(x)) * span + 0.5); }
} // namespace

tube_distortion_dsp_fx_module::tube_distortion_dsp_fx_module(const std::string& instance_name, int32_t id)
    : tube_distortion_dsp_fx_module(instance_name, id, fx_open, 0, 10.0f, 50.0f, 20000.0f, 0.0f) {}

tube_distortion_dsp_fx_module::tube_distortion_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, int32_t shape, float drive, float low_cut,
                                                             float high_damp, float output_gain)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      shape_(distortion::clamp_int(shape, 0, 2)), drive_(drive),
      drive_position_(values::clamp_control(drive_.get_db() / 60.0f)),
      low_cut_(distortion::clamp_value(low_cut, 20.0f, 500.0f)),
      high_damp_(distortion::clamp_value(high_damp, 1000.0f, 20000.0f)), output_gain_(output_gain),
      output_linear_(output_gain_.get_gain()) {}

std::unique_ptr<tube_distortion_dsp_fx_module> tube_distortion_dsp_fx_module::create_default() {
    return std::make_unique<tube_distortion_dsp_fx_module>("tube distortion", 0);
}

std::unique_ptr<tube_distortion_dsp_fx_module>
tube_distortion_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<tube_distortion_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                             r->int_at(96), r->float_at(100), r->float_at(104),
                                                             r->float_at(108), r->float_at(112));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool tube_distortion_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 96, get_shape());
    dfxm::put_float(chunk, 100, get_drive());
    dfxm::put_float(chunk, 104, get_low_cut());
    dfxm::put_float(chunk, 108, get_high_damp());
    dfxm::put_float(chunk, 112, get_output_gain());
    return true;
}

bool tube_distortion_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<tube_distortion_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    shape_ = other->shape_.load();
    drive_ = other->drive_;
    drive_position_ = other->drive_position_.load();
    low_cut_ = other->low_cut_.load();
    high_damp_ = other->high_damp_.load();
    output_gain_ = other->output_gain_;
    output_linear_ = other->output_linear_.load();
    take_preset_url(*other);
    reset();
    return true;
}

void tube_distortion_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    filtered_rate_ = 0.0f; // the sections are set again at the next block
}

void tube_distortion_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) drive_modifiers_.add(std::move(modifier));
}

void tube_distortion_dsp_fx_module::set_drive_normalized(float x) noexcept {
    drive_.set_normalized(x);
    drive_position_ = values::clamp_control(drive_.get_db() / 60.0f);
}

void tube_distortion_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0) return;
    const float rate = get_sample_rate();
    if (low_cut_.load() != filtered_low_cut_ || high_damp_.load() != filtered_high_damp_ || rate != filtered_rate_) {
        filtered_low_cut_ = low_cut_.load();
        filtered_high_damp_ = high_damp_.load();
        filtered_rate_ = rate;
        for (channel_state& c : state_) {
            c.low_cut.set(filtered_low_cut_, rate);
            c.high_damp.set(filtered_high_damp_, rate);
        }
    }
    // The drive position plus its modulation, back to a gain over 0..60 dB.
    const float position = drive_position_.load();
    const block_curve drive =
        drive_modifiers_.empty()
            ? block_curve{nullptr, 0}
            : modulated_curve(drive_modifiers_, ctx[render_buffers::effect_curves].get(0), {position, position},
                              frames, ctx, [](float p) {
                                  return values::volume_base::gain_of(60.0f * values::clamp_control(p));
                              });
    const float fixed_drive = drive_.get_gain();
    const int32_t shape = shape_.load();
    const float out = output_linear_.load();

    const auto used = std::size_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
    for (std::size_t k = 0; k < used; ++k) {
        channel_state& c = state_[k];
        float* x = channels[k];
        for (uint32_t i = 0; i < frames; ++i) {
            const float g = drive.values ? drive.at(i) : fixed_drive;
            const float shaped = distortion::tube_curve(shape, c.low_cut.high(x[i]) * g);
            x[i] = c.high_damp.low(shaped) * out;
        }
        c.low_cut.flush();
        c.high_damp.flush();
    }
}

void tube_distortion_dsp_fx_module::reset() {
    for (channel_state& c : state_) {
        c.low_cut.reset();
        c.high_damp.reset();
    }
}

float tube_distortion_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return values::clamp_control(get_drive() / 60.0f);
    case 1: return values::clamp_control((get_low_cut() - 20.0f) / 480.0f);
    case 2: return values::clamp_control((get_high_damp() - 1000.0f) / 19000.0f);
    case 3: return output_gain_.get_normalized();
    case 4: return float(get_shape()) * 0.5f;
    default: return -1.0f;
    }
}

void tube_distortion_dsp_fx_module::set_parameter(int32_t index, float value) {
    apply_parameter(index, value);
    set_changed();
}

void tube_distortion_dsp_fx_module::apply_parameter(int32_t index, float value) noexcept {
    switch (index) {
    case 0: set_drive_normalized(value); break;
    case 1: low_cut_ = float(rounded(value, 4800.0) * 0.1 + 20.0); break;
    case 2: high_damp_ = float(rounded(value, 19000.0) + 1000.0); break;
    case 3:
        output_gain_.set_normalized(value);
        output_linear_ = output_gain_.get_gain();
        break;
    // The shape menu writes its item / 2.
    case 4: shape_ = int32_t(rounded(value, 2.0)); break;
    default: break;
    }
}

const char* tube_distortion_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* tube_distortion_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading tube_distortion_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(get_drive(), 1, "dB");
    case 1: return parameter_reading::of_sized(get_low_cut(), "Hz");
    case 2: return parameter_reading::of_sized(get_high_damp(), "Hz");
    case 3: return parameter_reading::of(output_gain_.get_db(), 1, "dB");
    case 4: return parameter_reading::of_choice(shape_labels, get_shape(), get_parameter(index));
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
