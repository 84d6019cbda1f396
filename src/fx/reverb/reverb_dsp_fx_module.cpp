#include "fx/reverb/reverb_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/effect_curves.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/render_buffers.h"
#include "fx/utility/channel_count.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_one_names[] = {"level", "size", "spread", "hf cut", "pre delay", "dry wet", "model"};
constexpr const char* k_two_names[] = {"level",        "size",
                                       "spread",       "hf cut",
                                       "pre delay",    "dry wet",
                                       "reflection level", "reflection spread",
                                       "reflection pre delay", "chorus frequency",
                                       "chorus depth", "model",
                                       "early reflections"};
constexpr const char* k_two_short_names[] = {"level",       "size",          "spread",          "hf cut",
                                             "pre delay",   "dry wet",       "refl. level",     "refl. spread",
                                             "refl. pre delay", "chorus freq.", "chorus depth", "model",
                                             "early refl."};

// The wet share of the tail; the reflections are 20 times louder at the same gain.
constexpr float k_wet_scale = 0.05f;
constexpr float k_reflection_scale = 20.0f;

float level_position(float db) noexcept { return values::clamp_control((db + 120.0f) / 120.0f); }
float level_gain_of_position(float p) noexcept {
    return values::volume_base::gain_of(values::clamp_control(p) * 120.0f - 120.0f);
}

} // namespace

// ---- reverb_base_dsp_fx_module ----

reverb_base_dsp_fx_module::reverb_base_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     int32_t model_index, int32_t model, float level_db,
                                                     float size_ms, float spread, float hf_cut, float pre_delay_ms,
                                                     float dry_wet)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), model_index_(model_index),
      model_(saro_reverb_network::clamp_model(model)), level_(level_db),
      size_(size_ms, default_sample_rate, 400, 40000), spread_(spread), hf_cut_(hf_cut),
      pre_delay_(pre_delay_ms, default_sample_rate, 0, 300), dry_wet_(dry_wet), level_ramp_(level_.get_gain()),
      mix_ramp_(dry_wet_.get() * 0.01f) {}

reverb_base_dsp_fx_module::~reverb_base_dsp_fx_module() = default;

void reverb_base_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    size_.set_sample_rate(rate);
    pre_delay_.set_sample_rate(rate);
    level_ramp_.set_length(value_ramp::tenth_of(rate));
    mix_ramp_.set_length(value_ramp::tenth_of(rate));
    network_.set_sample_rate(rate);
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::reset() {
    network_.clear();
    clear_extras();
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) level_modifiers_.add(std::move(modifier));
    else if (index == model_index_) model_modifiers_.add(std::move(modifier));
}

void reverb_base_dsp_fx_module::clear_modifiers() {
    level_modifiers_.clear();
    model_modifiers_.clear();
}

int32_t reverb_base_dsp_fx_module::block_model(uint32_t frames, render_buffers& ctx) noexcept {
    const int32_t model = model_.load();
    if (model_modifiers_.empty()) return model;
    float* curve = ctx[render_buffers::effect_curves].get(1);
    float x = float(model) / 8.0f;
    if (dsp::modifier::modulate_adding(model_modifiers_, curve, x, frames, ctx)) x = curve[0];
    return saro_reverb_network::model_of_control(x, saro_reverb_network::model_count - 1);
}

void reverb_base_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    const uint32_t count = processed_channel_count(*this);
    if (frames == 0 || count == 0) return;
    const auto chunk = uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(frames, ctx.get_frames())));
    const int32_t model = block_model(chunk, ctx);
    if (recompute_.load() != 0 || model != running_model_) {
        recompute_ = 0;
        running_model_ = model;
        network_.recalculate(model, hf_cut_.get());
    }
    const uint32_t rows = std::min<uint32_t>(count, saro_reverb_network::row_count);
    float* left = ctx[render_buffers::scratch_0].get(0);
    float* right = ctx[render_buffers::scratch_0].get(1);
    float* reflected[2] = {ctx[render_buffers::scratch_1].get(0), ctx[render_buffers::scratch_1].get(1)};
    float* level_curve = ctx[render_buffers::effect_curves].get(0);
    static constexpr float one = 1.0f;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(chunk, frames - done);
        const value_ramp::segment level = level_ramp_.next_block(n);
        const value_ramp::segment mix = mix_ramp_.next_block(n);
        const float* in0 = channels[0] + done;
        const float* in1 = count > 1 ? channels[1] + done : in0;
        value_ramp::segment reflection{0.0f, 0.0f};
        const bool with_reflections = run_reflections(in0, in1, n, reflected[0], reflected[1], reflection);
        network_.run_combs(in0, in1, n, left, right, model, size_.get_ms());
        if (count == 2) saro_reverb_network::spread(left, right, n, spread_.get());
        shape_tails(left, right, n);

        const float inv = 1.0f / float(n);
        const float dry0 = 1.0f - mix.start;
        saro_reverb_network::mix m{dry0, (1.0f - mix.end - dry0) * inv, 0, 0, &one, 0};
        if (level_modifiers_.empty()) {
            m.wet = mix.start * k_wet_scale * level.start;
            m.wet_step = (mix.end * k_wet_scale * level.end - m.wet) * inv;
        } else {
            // A modulated level moves the position (dB + 120) / 120 and acts at once.
            const float p = level_position(level_.get_db());
            const block_curve c = modulated_curve(level_modifiers_, level_curve, {p, p}, n, ctx, &level_gain_of_position);
            m.wet = mix.start * k_wet_scale;
            m.wet_step = (mix.end * k_wet_scale - m.wet) * inv;
            m.scale = c.values;
            m.scale_step = c.step;
        }
        for (uint32_t c = 0; c < rows; ++c)
            network_.run_row(int32_t(c), channels[c] + done, c % 2 == 0 ? left : right, n, pre_delay_.get_frames(), m);
        if (with_reflections) {
            const float e0 = reflection.start * k_wet_scale * mix.start;
            const float de = (reflection.end * k_wet_scale * mix.end - e0) * inv;
            for (uint32_t c = 0; c < rows; ++c) {
                float* x = channels[c] + done;
                const float* r = reflected[c % 2];
                for (uint32_t i = 0; i < n; ++i) x[i] += r[i] * (e0 + float(i) * de);
            }
        }
        network_.finish_block();
        finish_extras();
        done += n;
    }
}

void reverb_base_dsp_fx_module::set_level_normalized(float x) noexcept {
    level_.set_normalized(x);
    level_ramp_.set_target(level_.get_gain());
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::set_size_normalized(float x) noexcept {
    size_.set_normalized(x);
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::set_spread_normalized(float x) noexcept {
    spread_.set_normalized(x);
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::set_hf_cut_normalized(float x) noexcept {
    hf_cut_.set_normalized(x);
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::set_pre_delay_normalized(float x) noexcept {
    pre_delay_.set_normalized(x);
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::set_dry_wet_normalized(float x) noexcept {
    dry_wet_.set_normalized(x);
    mix_ramp_.set_target(values::clamp_control(dry_wet_.get() * 0.01f));
    recompute_ = 1;
}

void reverb_base_dsp_fx_module::set_model(int32_t model) noexcept {
    model_ = saro_reverb_network::clamp_model(model);
    recompute_ = 1;
}

float reverb_base_dsp_fx_module::get_shared_parameter(int32_t index) const noexcept {
    if (index == model_index_) return float(model_.load()) / 8.0f;
    switch (index) {
    case 0: return level_position(level_.get_db());
    case 1: return (size_.get_ms() - 400.0f) / 39600.0f;
    case 2: return spread_.get() * 0.01f;
    case 3: return (hf_cut_.get() - 200.0f) / 19800.0f;
    case 4: return pre_delay_.get_ms() / 300.0f;
    case 5: return dry_wet_.get() * 0.01f;
    default: return -1.0f;
    }
}

parameter_reading reverb_base_dsp_fx_module::read_shared_parameter(int32_t index) const noexcept {
    if (index == 5) return parameter_reading::of(dry_wet_.get(), 1, "%");
    if (index == model_index_) return saro_reverb_network::read_model(model_.load());
    return saro_reverb_network::read_common_value(index, level_.get_db(), size_.get_ms(), spread_.get(), hf_cut_.get(),
                                                  pre_delay_.get_ms(), get_shared_parameter(index));
}

bool reverb_base_dsp_fx_module::set_shared_parameter(int32_t index, float value) noexcept {
    if (index == model_index_) {
        set_model(saro_reverb_network::model_of_control(value, saro_reverb_network::model_count - 1));
        return true;
    }
    switch (index) {
    case 0: set_level_normalized(value); return true;
    case 1: set_size_normalized(value); return true;
    case 2: set_spread_normalized(value); return true;
    case 3: set_hf_cut_normalized(value); return true;
    case 4: set_pre_delay_normalized(value); return true;
    case 5: set_dry_wet_normalized(value); return true;
    default: return false;
    }
}

void reverb_base_dsp_fx_module::put_shared(uint8_t* chunk, const offsets& at) const noexcept {
    dfxm::put_float(chunk, at.level, level_.get_db());
    dfxm::put_float(chunk, at.size, size_.get_ms());
    dfxm::put_float(chunk, at.spread, spread_.get());
    dfxm::put_float(chunk, at.hf_cut, hf_cut_.get());
    dfxm::put_float(chunk, at.pre_delay, pre_delay_.get_ms());
    dfxm::put_float(chunk, at.dry_wet, dry_wet_.get());
}

void reverb_base_dsp_fx_module::take_shared(reverb_base_dsp_fx_module& other) noexcept {
    model_ = other.model_.load();
    level_ = other.level_;
    size_.set(other.size_.get_ms());
    spread_ = other.spread_;
    hf_cut_ = other.hf_cut_;
    pre_delay_.set(other.pre_delay_.get_ms());
    dry_wet_ = other.dry_wet_;
    level_ramp_.assign_keeping_length(other.level_ramp_);
    mix_ramp_.assign_keeping_length(other.mix_ramp_);
    take_preset_url(other);
}

// ---- reverb_one_dsp_fx_module ----

reverb_one_dsp_fx_module::reverb_one_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   int32_t model, float level_db, float size_ms, float spread,
                                                   float hf_cut, float pre_delay_ms, float dry_wet)
    : reverb_base_dsp_fx_module(instance_name, id, flags, 6, model, level_db, size_ms, spread, hf_cut, pre_delay_ms,
                                dry_wet) {
    reset();
}

std::unique_ptr<reverb_one_dsp_fx_module> reverb_one_dsp_fx_module::create_default(const std::string& instance_name) {
    return std::make_unique<reverb_one_dsp_fx_module>(instance_name, 0, fx_open, 0, 0.0f, 4000.0f, 100.0f, 20000.0f,
                                                      20.0f, 100.0f);
}

std::unique_ptr<reverb_one_dsp_fx_module> reverb_one_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<reverb_one_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(96),
                                                        r->float_at(100), r->float_at(104), r->float_at(108),
                                                        r->float_at(112), r->float_at(116), r->float_at(120));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool reverb_one_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 96, get_model());
    put_shared(chunk, {100, 104, 108, 112, 116, 120});
    return true;
}

bool reverb_one_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<reverb_one_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_shared(*other);
    reset();
    return true;
}

void reverb_one_dsp_fx_module::set_parameter(int32_t index, float value) {
    set_shared_parameter(index, value);
    set_changed();
}

const char* reverb_one_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_one_names, index); }

// ---- reverb_two_dsp_fx_module ----

reverb_two_dsp_fx_module::reverb_two_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   int32_t model, int32_t reflection_model, uint32_t switches,
                                                   float level_db, float size_ms, float spread, float hf_cut,
                                                   float pre_delay_ms, float dry_wet, float reflection_db,
                                                   float reflection_spread, float reflection_pre_delay_ms,
                                                   float chorus_hz, float chorus_depth)
    : reverb_base_dsp_fx_module(instance_name, id, flags, 11, model, level_db, size_ms, spread, hf_cut,
                                pre_delay_ms, dry_wet),
      reflection_model_(early_reflections::clamp_model(reflection_model)), switches_(switches),
      reflection_level_(reflection_db), reflection_spread_(reflection_spread),
      reflection_pre_delay_(reflection_pre_delay_ms, default_sample_rate, 0, 300), chorus_frequency_(chorus_hz),
      chorus_depth_(chorus_depth), reflection_ramp_(reflection_level_.get_gain() * k_reflection_scale) {
    reset();
}

std::unique_ptr<reverb_two_dsp_fx_module> reverb_two_dsp_fx_module::create_default(const std::string& instance_name) {
    return std::make_unique<reverb_two_dsp_fx_module>(instance_name, 0, fx_open, 0, 0, 0, 0.0f, 4000.0f, 100.0f,
                                                      20000.0f, 20.0f, 100.0f, 0.0f, 100.0f, 0.0f, 0.5f, 50.0f);
}

std::unique_ptr<reverb_two_dsp_fx_module> reverb_two_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<reverb_two_dsp_fx_module>(
        r->get_name(), r->get_id(), r->get_flags(), r->int_at(96), r->int_at(100), r->word(104), r->float_at(108),
        r->float_at(112), r->float_at(116), r->float_at(120), r->float_at(124), r->float_at(128), r->float_at(132),
        r->float_at(136), r->float_at(140), r->float_at(144), r->float_at(148));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool reverb_two_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_int(chunk, 96, get_model());
    dfxm::put_int(chunk, 100, reflection_model_.load());
    dfxm::put_word(chunk, 104, switches_.load());
    put_shared(chunk, {108, 112, 116, 120, 124, 128});
    dfxm::put_float(chunk, 132, reflection_level_.get_db());
    dfxm::put_float(chunk, 136, reflection_spread_.get());
    dfxm::put_float(chunk, 140, reflection_pre_delay_.get_ms());
    dfxm::put_float(chunk, 144, chorus_frequency_.get());
    dfxm::put_float(chunk, 148, chorus_depth_.get());
    return true;
}

bool reverb_two_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<reverb_two_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_shared(*other);
    reflection_model_ = other->reflection_model_.load();
    switches_ = other->switches_.load();
    reflection_level_ = other->reflection_level_;
    reflection_spread_ = other->reflection_spread_;
    reflection_pre_delay_.set(other->reflection_pre_delay_.get_ms());
    chorus_frequency_ = other->chorus_frequency_;
    chorus_depth_ = other->chorus_depth_;
    reflection_ramp_.assign_keeping_length(other->reflection_ramp_);
    reset();
    return true;
}

void reverb_two_dsp_fx_module::set_sample_rate(float rate) {
    reverb_base_dsp_fx_module::set_sample_rate(rate);
    reflection_pre_delay_.set_sample_rate(rate);
    reflection_ramp_.set_length(value_ramp::tenth_of(rate));
    reflections_.set_sample_rate(rate);
    chorus_.set_sample_rate(rate);
}

float reverb_two_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 6: return level_position(reflection_level_.get_db());
    case 7: return reflection_spread_.get() * 0.01f;
    case 8: return reflection_pre_delay_.get_ms() / 300.0f;
    case 9: return chorus_frequency_.get();
    case 10: return chorus_depth_.get() * 0.01f;
    case 12: return float(reflection_model_.load()) / 4.0f;
    default: return get_shared_parameter(index);
    }
}

parameter_reading reverb_two_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 6: return parameter_reading::of(reflection_level_.get_db(), 1, "dB");
    case 7: return parameter_reading::of(reflection_spread_.get(), 1, "%");
    case 8: return parameter_reading::of_time(reflection_pre_delay_.get_ms());
    case 9: return parameter_reading::of(chorus_frequency_.get(), 2, "Hz");
    case 10: return parameter_reading::of(chorus_depth_.get(), 1, "%");
    case 12: {
        const int32_t m = std::clamp(reflection_model_.load(), 0, early_reflections::model_count - 1);
        return parameter_reading::of_text(early_reflections::model_host_texts[m], m);
    }
    default: return read_shared_parameter(index);
    }
}

void reverb_two_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 6: set_reflection_level_normalized(value); break;
    case 7: set_reflection_spread_normalized(value); break;
    case 8: set_reflection_pre_delay_normalized(value); break;
    case 9: set_chorus_frequency_normalized(value); break;
    case 10: set_chorus_depth_normalized(value); break;
    case 12: set_reflection_model(saro_reverb_network::model_of_control(value, early_reflections::model_count - 1)); break;
    default: set_shared_parameter(index, value); break;
    }
    set_changed();
}

const char* reverb_two_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_two_names, index); }

const char* reverb_two_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_two_short_names, index);
}

void reverb_two_dsp_fx_module::set_reflection_level_normalized(float x) noexcept {
    reflection_level_.set_normalized(x);
    reflection_ramp_.set_target(reflection_level_.get_gain() * k_reflection_scale);
    set_update_flag(1);
}

void reverb_two_dsp_fx_module::set_reflection_spread_normalized(float x) noexcept {
    reflection_spread_.set_normalized(x);
    set_update_flag(1);
}

void reverb_two_dsp_fx_module::set_reflection_pre_delay_normalized(float x) noexcept {
    reflection_pre_delay_.set_normalized(x);
    set_update_flag(1);
}

void reverb_two_dsp_fx_module::set_chorus_frequency_normalized(float x) noexcept {
    chorus_frequency_.set_normalized(x);
    set_update_flag(1);
}

void reverb_two_dsp_fx_module::set_chorus_depth_normalized(float x) noexcept {
    chorus_depth_.set_normalized(x);
    set_update_flag(1);
}

void reverb_two_dsp_fx_module::set_reflection_model(int32_t model) noexcept {
    reflection_model_ = early_reflections::clamp_model(model);
    set_update_flag(1);
}

bool reverb_two_dsp_fx_module::run_reflections(const float* in0, const float* in1, uint32_t n, float* left,
                                               float* right, value_ramp::segment& gain) noexcept {
    // The ramp glides whether or not the reflections sound, so switching them on does not jump.
    gain = reflection_ramp_.next_block(n);
    if ((switches_.load() & switch_reflections) == 0) return false;
    reflections_.set_taps(reflection_model_.load(), reflection_pre_delay_.get_ms());
    reflections_.process(in0, in1, n, reflection_spread_.get(), left, right);
    return true;
}

void reverb_two_dsp_fx_module::shape_tails(float* left, float* right, uint32_t n) noexcept {
    if ((switches_.load() & switch_chorus) != 0)
        chorus_.process(left, right, n, chorus_frequency_.get(), chorus_depth_.get());
}

bool reverb_two_dsp_fx_module::finish_extras() noexcept { return reflections_.finish_block(); }

void reverb_two_dsp_fx_module::clear_extras() noexcept {
    reflections_.clear();
    chorus_.clear();
}

} // namespace dsp::sampler
