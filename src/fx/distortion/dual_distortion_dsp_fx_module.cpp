#include "fx/distortion/dual_distortion_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"breakpoint", "drive a", "drive b", "hi tone", "output gain"};
constexpr const char* k_short_names[] = {"break", "drive a", "drive b", "hi tone", "out gain"};

float round_hz(float x, float span, float offset) noexcept {
    return float(std::floor(double(values::clamp_control(x)) * span + 0.5) + offset);
}
} // namespace

dual_distortion_dsp_fx_module::dual_distortion_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, float breakpoint, float drive_a,
                                                             float drive_b, float hi_tone, float output_gain)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      breakpoint_(distortion::clamp_value(breakpoint, 20.0f, 20000.0f)), drive_a_(drive_a), drive_b_(drive_b),
      hi_tone_(hi_tone), output_gain_(output_gain), drive_a_gain_(drive_a_.get_gain()),
      drive_b_gain_(drive_b_.get_gain()), processing_gain_(0.5f * output_gain_.get_gain()) {
    update_filters();
}

std::unique_ptr<dual_distortion_dsp_fx_module> dual_distortion_dsp_fx_module::create_default() {
    return std::make_unique<dual_distortion_dsp_fx_module>("dual distortion", 0, fx_open, 5000.0f, 0.0f, 0.0f, 0.0f,
                                                           0.0f);
}

std::unique_ptr<dual_distortion_dsp_fx_module>
dual_distortion_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<dual_distortion_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                             r->float_at(96), r->float_at(100), r->float_at(104),
                                                             r->float_at(108), r->float_at(112));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool dual_distortion_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, get_breakpoint());
    dfxm::put_float(chunk, 100, get_drive_a());
    dfxm::put_float(chunk, 104, get_drive_b());
    dfxm::put_float(chunk, 108, get_hi_tone());
    dfxm::put_float(chunk, 112, get_output_gain());
    return true;
}

bool dual_distortion_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<dual_distortion_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    breakpoint_ = other->breakpoint_.load();
    drive_a_ = other->drive_a_;
    drive_b_ = other->drive_b_;
    hi_tone_ = other->hi_tone_;
    output_gain_ = other->output_gain_;
    drive_a_gain_ = drive_a_.get_gain();
    drive_b_gain_ = drive_b_.get_gain();
    processing_gain_ = 0.5f * output_gain_.get_gain();
    update_ = 1;
    take_preset_url(*other);
    reset();
    return true;
}

void dual_distortion_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    update_ = 1;
}

void dual_distortion_dsp_fx_module::update_filters() noexcept {
    const double rate = get_sample_rate();
    for (channel_state& c : state_) {
        c.split.set(breakpoint_.load(), rate);
        c.tone.set(hi_tone_frequency, rate);
    }
    tone_gain_ = hi_tone_.get_gain();
    update_ = 0;
}

void dual_distortion_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (update_.load() != 0) update_filters();
    const float ga = drive_a_gain_.load(), gb = drive_b_gain_.load(), out = processing_gain_.load();
    const float tone = tone_gain_;
    const auto used = std::size_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, int32_t(max_channels)));
    for (std::size_t k = 0; k < used; ++k) {
        channel_state& c = state_[k];
        float* x = channels[k];
        for (uint32_t i = 0; i < frames; ++i) {
            const float low = c.split.low(x[i]);
            const float high = x[i] - low;
            const float y = distortion::soft_clip(low * ga) + distortion::soft_clip(high * gb);
            const float shelf_low = c.tone.low(y);
            x[i] = (shelf_low + tone * (y - shelf_low)) * out;
        }
        c.split.flush();
        c.tone.flush();
    }
}

void dual_distortion_dsp_fx_module::reset() {
    for (channel_state& c : state_) {
        c.split.reset();
        c.tone.reset();
    }
}

float dual_distortion_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return values::clamp_control((get_breakpoint() - 20.0f) / 19980.0f);
    case 1: return drive_a_.get_normalized();
    case 2: return drive_b_.get_normalized();
    case 3: return hi_tone_.get_normalized();
    case 4: return output_gain_.get_normalized();
    default: return -1.0f;
    }
}

void dual_distortion_dsp_fx_module::set_parameter(int32_t index, float value) {
    apply_parameter(index, value);
    set_changed();
}

void dual_distortion_dsp_fx_module::apply_parameter(int32_t index, float value) noexcept {
    switch (index) {
    case 0:
        breakpoint_ = round_hz(value, 19980.0f, 20.0f);
        update_ = 1;
        break;
    case 1:
        drive_a_.set_normalized(value);
        drive_a_gain_ = drive_a_.get_gain();
        update_ = 1;
        break;
    case 2:
        drive_b_.set_normalized(value);
        drive_b_gain_ = drive_b_.get_gain();
        update_ = 1;
        break;
    case 3:
        hi_tone_.set_normalized(value);
        update_ = 1;
        break;
    case 4:
        output_gain_.set_normalized(value);
        processing_gain_ = 0.5f * output_gain_.get_gain();
        break;
    default: break;
    }
}

const char* dual_distortion_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* dual_distortion_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading dual_distortion_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of(get_breakpoint(), 0, "Hz");
    case 1: return parameter_reading::of(get_drive_a(), 1, "dB");
    case 2: return parameter_reading::of(get_drive_b(), 1, "dB");
    case 3: return parameter_reading::of(get_hi_tone(), 1, "dB");
    case 4: return parameter_reading::of(get_output_gain(), 1, "dB");
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
