#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/utility/channel_count.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"level", "size", "spread", "hf cut", "pre delay", "wet mix", "dry mix", "model"};

} // namespace

saro_reverb_one_dsp_fx_module::saro_reverb_one_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, int32_t model, float level_db,
                                                             float size_ms, float spread, float hf_cut,
                                                             float pre_delay_ms, float dry, float wet)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      model_(saro_reverb_network::clamp_model(model)), level_(level_db),
      size_(size_ms, default_sample_rate, 400, 40000), spread_(spread), hf_cut_(hf_cut),
      pre_delay_(pre_delay_ms, default_sample_rate, 0, 300), dry_(dry), wet_(wet),
      dry_ramp_(dry_.get() * 0.01f), wet_ramp_(wet_gain()) {
    reset();
}

std::unique_ptr<saro_reverb_one_dsp_fx_module> saro_reverb_one_dsp_fx_module::create_for_layer_import() {
    return std::make_unique<saro_reverb_one_dsp_fx_module>("reverb", -7, 11, 0, 0.0f, 4000.0f, 100.0f, 20000.0f,
                                                           20.0f, 100.0f, 25.0f);
}

std::unique_ptr<saro_reverb_one_dsp_fx_module> saro_reverb_one_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<saro_reverb_one_dsp_fx_module>(
        r->get_name(), r->get_id(), r->get_flags(), r->int_at(96), r->float_at(100), r->float_at(104),
        r->float_at(108), r->float_at(112), r->float_at(116), r->float_at(120), r->float_at(124));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool saro_reverb_one_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 96, model_.load());
    dfxm::put_float(chunk, 100, level_.get_db());
    dfxm::put_float(chunk, 104, size_.get_ms());
    dfxm::put_float(chunk, 108, spread_.get());
    dfxm::put_float(chunk, 112, hf_cut_.get());
    dfxm::put_float(chunk, 116, pre_delay_.get_ms());
    dfxm::put_float(chunk, 120, dry_.get());
    dfxm::put_float(chunk, 124, wet_.get());
    return true;
}

bool saro_reverb_one_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<saro_reverb_one_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    model_ = other->model_.load();
    level_ = other->level_;
    size_.set(other->size_.get_ms());
    spread_ = other->spread_;
    hf_cut_ = other->hf_cut_;
    pre_delay_.set(other->pre_delay_.get_ms());
    dry_ = other->dry_;
    wet_ = other->wet_;
    dry_ramp_.assign_keeping_length(other->dry_ramp_);
    wet_ramp_.assign_keeping_length(other->wet_ramp_);
    take_preset_url(*other);
    reset();
    return true;
}

void saro_reverb_one_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    size_.set_sample_rate(rate);
    pre_delay_.set_sample_rate(rate);
    dry_ramp_.set_length(value_ramp::tenth_of(rate));
    wet_ramp_.set_length(value_ramp::tenth_of(rate));
    network_.set_sample_rate(rate);
    recalculate_ = 1;
}

void saro_reverb_one_dsp_fx_module::reset() {
    network_.clear();
    recalculate_ = 1;
}

void saro_reverb_one_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    const uint32_t count = processed_channel_count(*this);
    if (frames == 0 || count == 0) return;
    const int32_t model = model_.load();
    if (recalculate_.load() != 0) {
        recalculate_ = 0;
        network_.recalculate(model, hf_cut_.get());
    }
    const uint32_t rows = std::min<uint32_t>(count, saro_reverb_network::row_count);
    const auto chunk = uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(frames, ctx.get_frames())));
    float* left = ctx[render_buffers::scratch_0].get(0);
    float* right = ctx[render_buffers::scratch_0].get(1);
    static constexpr float one = 1.0f;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(chunk, frames - done);
        const value_ramp::segment dry = dry_ramp_.next_block(n);
        const value_ramp::segment wet = wet_ramp_.next_block(n);
        const float* in0 = channels[0] + done;
        const float* in1 = count > 1 ? channels[1] + done : in0;
        network_.run_combs(in0, in1, n, left, right, model, size_.get_ms());
        if (count == 2) saro_reverb_network::spread(left, right, n, spread_.get());
        const saro_reverb_network::mix m{dry.start, dry.step(n), wet.start, wet.step(n), &one, 0};
        for (uint32_t c = 0; c < rows; ++c)
            network_.run_row(int32_t(c), channels[c] + done, c % 2 == 0 ? left : right, n, pre_delay_.get_frames(), m);
        network_.finish_block();
        done += n;
    }
}

float saro_reverb_one_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return (level_.get_db() + 120.0f) / 120.0f;
    case 1: return (size_.get_ms() - 400.0f) / 39600.0f;
    case 2: return spread_.get() * 0.01f;
    case 3: return (hf_cut_.get() - 200.0f) / 19800.0f;
    case 4: return pre_delay_.get_ms() / 300.0f;
    case 5: return wet_.get() * 0.01f;
    case 6: return dry_.get() * 0.01f;
    case 7: return float(model_.load()) / 8.0f;
    default: return -1.0f;
    }
}

void saro_reverb_one_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0:
        level_.set_normalized(value);
        wet_ramp_.set_target(wet_gain());
        break;
    case 1: size_.set_normalized(value); break;
    case 2: spread_.set_normalized(value); break;
    case 3: hf_cut_.set_normalized(value); break;
    case 4: pre_delay_.set_normalized(value); break;
    case 5: set_wet_mix(value); break;
    case 6: set_dry_mix(value); break;
    case 7: apply_model(saro_reverb_network::model_of_control(value, saro_reverb_network::model_count - 1)); break;
    default: set_changed(); return;
    }
    recalculate_ = 1;
    set_changed();
}

const char* saro_reverb_one_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

parameter_reading saro_reverb_one_dsp_fx_module::read_parameter(int32_t index) const {
    if (index == 5) return parameter_reading::of(wet_.get(), 1, "%");
    if (index == 6) return parameter_reading::of(dry_.get(), 1, "%");
    if (index == 7) return saro_reverb_network::read_model(model_.load());
    return saro_reverb_network::read_common_value(index, level_.get_db(), size_.get_ms(), spread_.get(), hf_cut_.get(),
                                                  pre_delay_.get_ms(), get_parameter(index));
}

void saro_reverb_one_dsp_fx_module::set_wet_mix(float x) noexcept {
    wet_.set_normalized(x);
    wet_ramp_.set_target(wet_gain());
    recalculate_ = 1;
}

void saro_reverb_one_dsp_fx_module::set_dry_mix(float x) noexcept {
    dry_.set_normalized(x);
    dry_ramp_.set_target(dry_.get() * 0.01f);
    recalculate_ = 1;
}

void saro_reverb_one_dsp_fx_module::apply_model(int32_t model) noexcept {
    model_ = saro_reverb_network::clamp_model(model);
    if (model >= 0 && model < saro_reverb_network::model_count) {
        const saro_reverb_network::room_model& m = saro_reverb_network::model(model);
        size_.set(m.decay_ms);
        pre_delay_.set(m.pre_delay_ms);
        spread_.set(100.0f);
        hf_cut_.set(20000.0f);
    }
    recalculate_ = 1;
}

} // namespace dsp::sampler
