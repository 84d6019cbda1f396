#include "modulation/dsp_modifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "modulation/module_chunk.h"

namespace dsp::sampler {

using dsp::modifier::external_mod_source;
using values::clamp_control;

namespace {

constexpr uint32_t tag = chunks::make_tag("dpmd");
constexpr double semitone = 0.057762265046662105; // ln 2 / 12

// Offsets of the whole chunk.
enum : uint32_t {
    at_version = 8,
    at_id = 12,
    at_source = 16,
    at_source_module = 20,
    at_controller = 24,
    at_destination = 28,
    at_destination_object = 32,
    at_upper = 36,
    at_lower = 40,
    at_flags = 44,
    at_curve = 48,
    at_lower_curve = 52,
    at_key_range = 56,
    at_steps = 60,
    at_step_values = 64,
    at_smoothing = 576,
    at_bend = 580,
    at_parameter_index = 584,
    at_external_value = 588,
    fixed_end = 600,
};

// The bytes a version's fields need.
uint32_t fields_end(uint32_t version) noexcept {
    if (version >= 3000) return fixed_end;
    if (version > 2000) return at_parameter_index;
    if (version == 2000) return at_smoothing;
    return at_steps;
}

} // namespace

float power_curve(float m, float e, float t, float k) noexcept {
    if (k < 0.0f) return m + (e - m) * std::pow(t, 1.0f - 9.0f * k);
    if (k > 0.0f) return e - (e - m) * std::pow(1.0f - t, 1.0f + 9.0f * k);
    return m + (e - m) * t;
}

dsp_modifier::dsp_modifier() : external_(new external_mod_source(initial_ramp_length, false, 0.0f)) {
    apply_destination(destination_none);
}

dsp_modifier::dsp_modifier(int32_t id, int32_t source_kind, int32_t source_module_id, int32_t controller,
                           int32_t destination, float curve, float lower_curve, float step_smoothing,
                           float smoothing_bend, int32_t destination_object_id, uint32_t flags, int32_t key_range,
                           int32_t destination_parameter_index)
    : id_(id), source_kind_(source_kind), source_module_id_(source_module_id), controller_(controller),
      destination_object_id_(destination_object_id), destination_parameter_index_(destination_parameter_index),
      flags_(flags), curve_(curve), lower_curve_(lower_curve), key_range_(key_range), step_smoothing_(step_smoothing),
      smoothing_bend_(smoothing_bend), external_(new external_mod_source(initial_ramp_length, false, 0.0f)) {
    // Choosing the destination sets the kind, its range and both curves.
    apply_destination(destination);
}

dsp_modifier::dsp_modifier(const dsp_modifier& other)
    : module_interface(other),
      external_(new external_mod_source(other.external_->get_ramp_length(), false, 0.0f)) {
    take_settings(other);
}

dsp_modifier::~dsp_modifier() = default;

void dsp_modifier::take_settings(const dsp_modifier& o) {
    id_ = o.id_;
    source_kind_ = o.source_kind_;
    source_module_id_ = o.source_module_id_;
    controller_ = o.controller_;
    destination_ = o.destination_;
    destination_object_id_ = o.destination_object_id_;
    destination_parameter_index_ = o.destination_parameter_index_;
    value_kind_ = o.value_kind_;
    percent_upper_ = o.percent_upper_;
    percent_lower_ = o.percent_lower_;
    frequency_upper_ = o.frequency_upper_;
    frequency_lower_ = o.frequency_lower_;
    volume_upper_ = o.volume_upper_;
    volume_lower_ = o.volume_lower_;
    pitch_upper_ = o.pitch_upper_;
    pitch_lower_ = o.pitch_lower_;
    time_upper_ = o.time_upper_;
    time_lower_ = o.time_lower_;
    intensity_upper_ = o.intensity_upper_;
    intensity_lower_ = o.intensity_lower_;
    signed_keys_upper_ = o.signed_keys_upper_;
    signed_keys_lower_ = o.signed_keys_lower_;
    keys_upper_ = o.keys_upper_;
    keys_lower_ = o.keys_lower_;
    tempo_upper_ = o.tempo_upper_;
    tempo_lower_ = o.tempo_lower_;
    flags_ = o.flags_;
    curve_ = o.curve_;
    lower_curve_ = o.lower_curve_;
    key_range_ = o.key_range_;
    custom_curve_ = o.custom_curve_;
    step_smoothing_ = o.step_smoothing_;
    smoothing_bend_ = o.smoothing_bend_;
    sample_rate_ = o.sample_rate_;
    lower_internal_ = o.lower_internal_;
    upper_internal_ = o.upper_internal_;
    neutral_ = o.neutral_;
    curve_factor_ = o.curve_factor_;
    lower_curve_factor_ = o.lower_curve_factor_;
    name_ = o.name_;
}

// ---- routing ----

bool dsp_modifier::set_source_kind(int32_t kind) noexcept {
    if (has_flag(modifier_locked)) return false;
    source_kind_ = kind;
    if (kind == source_pitchbend) flags_.set_bits(modifier_custom_curve, false);
    return true;
}

bool dsp_modifier::set_destination(int32_t destination) {
    if (has_flag(modifier_locked)) return false;
    if (destination != destination_) apply_destination(destination);
    return true;
}

void dsp_modifier::apply_destination(int32_t destination) {
    destination_ = destination;
    const destination_setup setup = get_destination_setup(destination);
    curve_.set(setup.curve);
    lower_curve_.set(setup.curve);
    if (setup.kind != destination_setup::keep_kind) {
        value_kind_ = setup.kind;
        range_value(setup.kind, true)->set(setup.upper);
        range_value(setup.kind, false)->set(setup.lower);
    }
    recompute();
}

bool dsp_modifier::is_module_source() const noexcept { return dsp::sampler::is_module_source(source_kind_); }

bool dsp_modifier::is_continuous_destination() const noexcept {
    return dsp::sampler::is_continuous_destination(destination_);
}

bool dsp_modifier::uses_module(int32_t module_id) const noexcept {
    return (is_module_source() && source_module_id_ == module_id) ||
           (is_continuous_destination() && destination_object_id_ == module_id);
}

// ---- flags ----

void dsp_modifier::set_flags(uint32_t flags) noexcept {
    flags_ = flags;
    recompute();
}

void dsp_modifier::set_flag(uint32_t flag, bool on) noexcept {
    flags_.set_bits(flag, on);
    recompute();
}

// ---- range ----

values::dsp_parameter_ex* dsp_modifier::range_value(int32_t kind, bool upper) noexcept {
    switch (kind) {
    case kind_percent:
    case kind_panorama: return upper ? &percent_upper_ : &percent_lower_;
    case kind_frequency: return upper ? &frequency_upper_ : &frequency_lower_;
    case kind_volume: return upper ? &volume_upper_ : &volume_lower_;
    case kind_pitch: return upper ? &pitch_upper_ : &pitch_lower_;
    case kind_time: return upper ? &time_upper_ : &time_lower_;
    case kind_intensity: return upper ? &intensity_upper_ : &intensity_lower_;
    case kind_glide_keys:
    case kind_velocity: return upper ? &signed_keys_upper_ : &signed_keys_lower_;
    case kind_play_range:
    case kind_note_on: return upper ? &keys_upper_ : &keys_lower_;
    case kind_tempo: return upper ? &tempo_upper_ : &tempo_lower_;
    default: return nullptr;
    }
}

float dsp_modifier::get_upper() const noexcept {
    const auto* v = range_value(value_kind_, true);
    return v ? v->get() : 0.0f;
}

float dsp_modifier::get_lower() const noexcept {
    const auto* v = range_value(value_kind_, false);
    return v ? v->get() : 0.0f;
}

void dsp_modifier::set_upper(float value) noexcept {
    if (auto* v = range_value(value_kind_, true)) v->set(value);
    recompute();
}

void dsp_modifier::set_lower(float value) noexcept {
    if (auto* v = range_value(value_kind_, false)) v->set(value);
    recompute();
}

float dsp_modifier::get_upper_normalized() const noexcept {
    const auto* v = range_value(value_kind_, true);
    return v ? clamp_control(v->get_normalized()) : 0.0f;
}

float dsp_modifier::get_lower_normalized() const noexcept {
    const auto* v = range_value(value_kind_, false);
    return v ? clamp_control(v->get_normalized()) : 0.0f;
}

bool dsp_modifier::set_upper_normalized(float x) noexcept {
    if (has_flag(modifier_upper_fixed)) return false;
    if (auto* v = range_value(value_kind_, true)) v->set_normalized(x);
    recompute();
    return true;
}

bool dsp_modifier::set_lower_normalized(float x) noexcept {
    if (has_flag(modifier_lower_fixed)) return false;
    if (auto* v = range_value(value_kind_, false)) v->set_normalized(x);
    recompute();
    return true;
}

// ---- curves ----

void dsp_modifier::set_curve(float amount) noexcept {
    curve_.set(amount);
    recompute();
}

void dsp_modifier::set_lower_curve(float amount) noexcept {
    lower_curve_.set(amount);
    recompute();
}

namespace {
float modifier_curve_amount_of(float v) noexcept {
    const double x = v > 0.0f ? (v < 1.0f ? double(v) : 1.0) : 0.0;
    return float(std::trunc(x * 2000.0 + 0.5) * 0.1 - 100.0);
}
} // namespace

void dsp_modifier::set_curve_normalized(float v) noexcept {
    curve_.set(modifier_curve_amount_of(v));
    recompute();
}

void dsp_modifier::set_curve2_normalized(float v) noexcept {
    lower_curve_.set(modifier_curve_amount_of(v));
    recompute();
}

bool dsp_modifier::curve_applies() const noexcept {
    const int32_t s = source_kind_;
    const int32_t d = destination_;
    if (s == source_fix_value || (s != source_note_off && dsp::sampler::is_module_source(s))) return false;
    return d != destination_none && d != destination_play_range && d != destination_note_on;
}

bool dsp_modifier::shows_end_value() const noexcept {
    const int32_t d = destination_;
    return d != destination_none && !(d == destination_pitch && source_kind_ == source_glide);
}

bool dsp_modifier::shows_start_value() const noexcept {
    if (!shows_end_value()) return false;
    const int32_t s = source_kind_;
    if (s == source_fix_value) return destination_ == destination_play_range;
    if (s == source_lfo) return value_kind_ == kind_intensity;
    return true;
}

bool dsp_modifier::shows_key_range() const noexcept {
    const int32_t s = source_kind_;
    return (s == source_key_distance || s == source_key_up || s == source_key_down) &&
           destination_ != destination_play_range;
}

void dsp_modifier::shift_filter_curves() noexcept {
    if (destination_ != destination_filter_frequency) return;
    curve_.set(curve_.get() + 20.0f);
    lower_curve_.set(lower_curve_.get() + 20.0f);
    recompute();
}

// ---- derived values ----

float dsp_modifier::internal_of(bool upper) const noexcept {
    const float v = upper ? get_upper() : get_lower();
    switch (int32_t(value_kind_)) {
    case kind_percent:
    case kind_panorama:
    case kind_intensity:
    case kind_tempo: return v * 0.01f;
    case kind_frequency: return v / sample_rate_.load();
    case kind_volume: return (upper ? volume_upper_ : volume_lower_).get_gain();
    case kind_pitch: return float(double(v) * semitone);
    case kind_time:
    case kind_glide_keys:
    case kind_velocity: return v;
    case kind_play_range:
    case kind_note_on: return v / 127.0f;
    default: return 0.0f;
    }
}

void dsp_modifier::recompute() noexcept {
    lower_internal_ = internal_of(false);
    upper_internal_ = internal_of(true);
    const int32_t kind = value_kind_;
    neutral_ = kind == kind_volume || kind == kind_intensity || kind == kind_tempo ? 1.0f : 0.0f;
    const bool linear = has_flag(modifier_linear);
    curve_factor_ = linear ? 0.0f : curve_.get() * 0.01f;
    lower_curve_factor_ = linear ? 0.0f : lower_curve_.get() * 0.01f;
}

float dsp_modifier::map(float a) const noexcept {
    const float lower = lower_internal_.load();
    const float upper = upper_internal_.load();
    if (has_flag(modifier_custom_curve))
        return has_flag(modifier_stepped) ? custom_curve_.steps(a, lower, upper) : custom_curve_.polyline(a, lower, upper);
    return power_curve(lower, upper, clamp_control(a), curve_factor_.load());
}

float dsp_modifier::map_centered(float a) const noexcept {
    const float m = neutral_.load();
    if (!(a < 0.0f)) return power_curve(m, upper_internal_.load(), std::min(clamp_control(a), 1.0f), curve_factor_.load());
    return power_curve(m, lower_internal_.load(), clamp_control(-a), lower_curve_factor_.load());
}

// ---- rate and automation ----

void dsp_modifier::set_sample_rate(float rate) noexcept {
    sample_rate_ = rate;
    time_upper_.set_sample_rate(rate);
    time_lower_.set_sample_rate(rate);
    external_->set_ramp_length(int64_t(rate * 0.1f));
    recompute();
}

tagged_value dsp_modifier::get_parameter(int32_t index) const noexcept {
    switch (index) {
    case 0: return tagged_value::of(is_off() ? 1.0 : 0.0);
    case 1: return tagged_value::of(get_lower_normalized());
    case 2: return tagged_value::of(get_upper_normalized());
    default: return tagged_value{};
    }
}

void dsp_modifier::set_parameter(int32_t index, float value) noexcept {
    switch (index) {
    case 0: set_flag(modifier_off, value >= 0.5f); break;
    case 1: set_lower_normalized(value); break;
    case 2: set_upper_normalized(value); break;
    default: break;
    }
}

// ---- the 'dpmd' chunk ----

uint32_t dsp_modifier::get_chunk_size() const {
    return fixed_end + uint32_t(chunks::string_chunk::framed_size(name_) +
                                chunks::string_chunk::framed_size(custom_curve_.get_preset_url()));
}

bool dsp_modifier::save_chunk(void* buffer, uint32_t capacity) const {
    if (!begin_chunk(buffer, capacity, tag, get_chunk_size())) return false;
    auto* c = static_cast<uint8_t*>(buffer);
    dfxm::put_word(c, at_version, chunk_version);
    dfxm::put_int(c, at_id, id_);
    dfxm::put_int(c, at_source, source_kind_);
    dfxm::put_int(c, at_source_module, source_module_id_);
    dfxm::put_int(c, at_controller, controller_.get());
    dfxm::put_int(c, at_destination, destination_);
    dfxm::put_int(c, at_destination_object, destination_object_id_);
    dfxm::put_float(c, at_upper, get_upper());
    dfxm::put_float(c, at_lower, get_lower());
    dfxm::put_word(c, at_flags, flags_.load());
    dfxm::put_float(c, at_curve, curve_.get());
    dfxm::put_float(c, at_lower_curve, lower_curve_.get());
    dfxm::put_int(c, at_key_range, key_range_.get());
    dfxm::put_int(c, at_steps, custom_curve_.get_step_count());
    for (int32_t i = 0; i < dsp::modifier::curve_multi_step_matrix::max_steps; ++i)
        dfxm::put_float(c, at_step_values + 4 * uint32_t(i), custom_curve_.get_step(i));
    dfxm::put_float(c, at_smoothing, step_smoothing_.get());
    dfxm::put_float(c, at_bend, smoothing_bend_.get());
    dfxm::put_int(c, at_parameter_index, destination_parameter_index_);
    dfxm::put_float(c, at_external_value, external_->get_value());
    const uint32_t name_end = fixed_end + put_string_chunk(c, fixed_end, 0, name_);
    put_string_chunk(c, name_end, 1, custom_curve_.get_preset_url());
    return true;
}

std::unique_ptr<dsp_modifier> dsp_modifier::create_from_chunk(const chunks::chunk& chunk) {
    const chunk_view view(chunk);
    if (chunk.get_tag() != tag || !view.holds(at_version + 4)) return nullptr;
    const uint32_t version = view.word(at_version);
    auto modifier = std::make_unique<dsp_modifier>();
    // A newer version is not read at all: the empty assignment stands in for it.
    if (version > chunk_version) return modifier;
    if (!view.holds(fields_end(version))) return nullptr;
    modifier->read_fields(chunk, version);
    return modifier;
}

void dsp_modifier::read_fields(const chunks::chunk& chunk, uint32_t version) {
    const chunk_view view(chunk);
    id_ = view.int_at(at_id);
    source_kind_ = view.int_at(at_source);
    source_module_id_ = view.int_at(at_source_module);
    controller_.set(view.int_at(at_controller));
    destination_object_id_ = view.int_at(at_destination_object);
    flags_ = view.word(at_flags);
    key_range_.set(view.int_at(at_key_range));
    apply_destination(view.int_at(at_destination));
    set_upper(view.float_at(at_upper));
    set_lower(view.float_at(at_lower));
    curve_.set(view.float_at(at_curve));
    lower_curve_.set(view.float_at(at_lower_curve));
    if (version >= 2000) {
        custom_curve_.set_step_count(view.int_at(at_steps));
        for (int32_t i = 0; i < dsp::modifier::curve_multi_step_matrix::max_steps; ++i)
            custom_curve_.set_step(i, view.float_at(at_step_values + 4 * uint32_t(i)));
    }
    if (version > 2000) {
        step_smoothing_.set(view.float_at(at_smoothing));
        smoothing_bend_.set(view.float_at(at_bend));
    }
    if (version >= 3000) {
        destination_parameter_index_ = view.int_at(at_parameter_index);
        if (version >= 3001) external_->reset(view.float_at(at_external_value));
        for_each_sub_chunk(chunk, fixed_end, [&](const chunks::chunk& sub) {
            if (auto text = string_chunk_text(sub, 0)) name_ = std::move(*text);
            if (auto text = string_chunk_text(sub, 1)) custom_curve_.set_preset_url(*text);
        });
    }
    // Aftertouch used to rest at the lower value; it now starts from the kind's neutral value.
    if (version <= 3000 && (source_kind_ == source_mono_aftertouch || source_kind_ == source_poly_aftertouch)) {
        switch (int32_t(value_kind_)) {
        case kind_intensity: set_lower(destination_ == destination_lfo_intensity ? 0.0f : 100.0f); break;
        case kind_tempo: break;
        default: set_lower(0.0f); break; // 0 dB for volumes: gain 1
        }
    }
    recompute();
}

void dsp_modifier::load_chunk(const chunks::chunk& chunk) {
    const std::unique_ptr<dsp_modifier> loaded = create_from_chunk(chunk);
    if (!loaded) return;
    // The chunk was read at the default rate; times and frequencies follow our own.
    const float rate = sample_rate_.load();
    take_settings(*loaded);
    if (rate != loaded->get_sample_rate()) set_sample_rate(rate);
}

} // namespace dsp::sampler
