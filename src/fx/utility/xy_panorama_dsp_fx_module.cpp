#include "fx/utility/xy_panorama_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/utility/position_curve.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"pan left", "pan right", "panorama"};
constexpr const char* k_short_names[] = {"pan l.", "pan r.", "panorama"};

// What one input gives each output at its place p (-1 left .. 1 right).
struct spread_gains {
    float to_left;
    float to_right;
};
spread_gains gains_of(float p) noexcept { return {p > 0.0f ? 1.0f - p : 1.0f, p <= 0.0f ? p + 1.0f : 1.0f}; }

} // namespace

xy_panorama_dsp_fx_module::xy_panorama_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     float x, float y)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), x_(x), y_(y),
      x_ramp_(position_of_place(x_.get())), y_ramp_(position_of_place(y_.get())) {}

std::unique_ptr<xy_panorama_dsp_fx_module> xy_panorama_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<xy_panorama_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->float_at(96),
                                                         r->float_at(100));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool xy_panorama_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, x_.get());
    dfxm::put_float(chunk, 100, y_.get());
    return true;
}

bool xy_panorama_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<xy_panorama_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    x_ = other->x_;
    y_ = other->y_;
    const uint64_t length = x_ramp_.get_length();
    x_ramp_ = other->x_ramp_;
    y_ramp_ = other->y_ramp_;
    x_ramp_.set_length(length);
    y_ramp_.set_length(length);
    take_preset_url(*other);
    reset();
    return true;
}

void xy_panorama_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    x_ramp_.set_length(value_ramp::tenth_of(rate));
    y_ramp_.set_length(value_ramp::tenth_of(rate));
}

void xy_panorama_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0 || get_channel_info().get_channel_count() != 2) return;
    const block_curve qx = place_curve(x_modifiers_, x_ramp_, 0, frames, ctx);
    const block_curve qy = place_curve(y_modifiers_, y_ramp_, 1, frames, ctx);
    float* left = channels[0];
    float* right = channels[1];
    if (qx.step == 0 && qy.step == 0) {
        const spread_gains a = gains_of(qx.values[0]);
        const spread_gains b = gains_of(qy.values[0]);
        for (uint32_t i = 0; i < frames; ++i) {
            const float l = left[i];
            const float r = right[i];
            left[i] = l * a.to_left + r * b.to_left;
            right[i] = l * a.to_right + r * b.to_right;
        }
        return;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        const spread_gains a = gains_of(qx.at(i));
        const spread_gains b = gains_of(qy.at(i));
        const float l = left[i];
        const float r = right[i];
        left[i] = l * a.to_left + r * b.to_left;
        right[i] = l * a.to_right + r * b.to_right;
    }
}

float xy_panorama_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0:
    case 2: return x_.get_normalized();
    case 1: return y_.get_normalized();
    default: return -1.0f;
    }
}

void xy_panorama_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0 || index == 2) set_left_position(value);
    else if (index == 1) set_right_position(value);
    set_changed();
}

void xy_panorama_dsp_fx_module::set_left_position(float x) noexcept {
    x_.set_normalized(x);
    x_ramp_.set_target(position_of_place(x_.get()));
}

void xy_panorama_dsp_fx_module::set_right_position(float x) noexcept {
    y_.set_normalized(x);
    y_ramp_.set_target(position_of_place(y_.get()));
}

void xy_panorama_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) x_modifiers_.add(std::move(modifier));
    else if (index == 1) y_modifiers_.add(std::move(modifier));
}

void xy_panorama_dsp_fx_module::clear_modifiers() {
    x_modifiers_.clear();
    y_modifiers_.clear();
}

int32_t xy_panorama_dsp_fx_module::get_modulation_target(int32_t index) const {
    return index == 0 ? 151 : index == 1 ? 152 : 0;
}

const char* xy_panorama_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* xy_panorama_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading xy_panorama_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0:
    case 2: return parameter_reading::of_pan(x_.get());
    case 1: return parameter_reading::of_pan(y_.get());
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
