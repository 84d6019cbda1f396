#include "modulation/step_modulator_module.h"

#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {

enum : uint32_t {
    at_rate = 96,
    at_delay = 100,
    at_step_flags = 104,
    at_tempo_index = 108,
    at_step_count = 112,
    at_play_mode = 116,
    at_smoothing = 120,
    at_swing = 124,
};

} // namespace

step_sequenzer_modifier_module::step_sequenzer_modifier_module(
    const std::string& display_name, int32_t module_id, uint32_t flags, int32_t step_flags, int32_t tempo_index,
    float rate, float delay_ms, float smoothing_ms, float swing, int32_t step_count, const float* steps,
    int32_t play_mode, media_synchronization* clock)
    : running_phase_module(display_name, module_id, flags, clock), rate_(rate),
      delay_(delay_ms, default_sample_rate, 0.0f, max_delay_ms), step_flags_(step_flags),
      tempo_index_(clamp_tempo_index(tempo_index)), step_count_(step_count), play_mode_(play_mode),
      smoothing_(smoothing_ms, default_sample_rate, min_smoothing_ms, max_smoothing_ms), swing_(swing) {
    for (int32_t i = 0; i < max_steps; ++i) steps_[std::size_t(i)] = steps ? steps[i] : 0.0f;
}

std::unique_ptr<step_sequenzer_modifier_module>
step_sequenzer_modifier_module::create_for_rack(const std::string& display_name, bool bipolar,
                                                media_synchronization* clock) {
    std::array<float, max_steps> steps;
    steps.fill(0.5f);
    return std::make_unique<step_sequenzer_modifier_module>(display_name, 0, module_open | module_restart_per_note,
                                                            bipolar ? step_bipolar : 0, menu_tempo_index, 3.0f, 0.0f,
                                                            3.0f, 0.0f, 16, steps.data(), play_loop, clock);
}

std::unique_ptr<dsp_module> step_sequenzer_modifier_module::create(const chunks::chunk& chunk,
                                                                   media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, payload_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    std::array<float, max_steps> steps;
    for (int32_t i = 0; i < max_steps; ++i) steps[std::size_t(i)] = r->float_at(steps_offset + 4 * uint32_t(i));
    auto m = std::make_unique<step_sequenzer_modifier_module>(
        r->get_name(), r->get_id(), r->get_flags(), r->int_at(at_step_flags), r->int_at(at_tempo_index),
        r->float_at(at_rate), r->float_at(at_delay), r->float_at(at_smoothing), r->float_at(at_swing),
        r->int_at(at_step_count), steps.data(), r->int_at(at_play_mode), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<dsp_module> step_sequenzer_modifier_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void step_sequenzer_modifier_module::take_settings(dsp_module& other) {
    auto& o = static_cast<step_sequenzer_modifier_module&>(other);
    dsp_module::operator=(o);
    rate_ = o.rate_;
    delay_ = o.delay_;
    delay_.set_sample_rate(get_sample_rate());
    step_flags_ = o.step_flags_;
    tempo_index_ = o.tempo_index_;
    step_count_ = o.step_count_;
    steps_ = o.steps_;
    play_mode_ = o.play_mode_;
    smoothing_ = o.smoothing_;
    smoothing_.set_sample_rate(get_sample_rate());
    swing_ = o.swing_;
    set_running_phase(o.get_running_phase());
}

void step_sequenzer_modifier_module::set_sample_rate(float rate) {
    dsp_module::set_sample_rate(rate);
    delay_.set_sample_rate(rate);
    smoothing_.set_sample_rate(rate);
}

void step_sequenzer_modifier_module::set_step_flag(int32_t flag, bool on) noexcept {
    step_flags_ = on ? (step_flags_.load() | flag) : (step_flags_.load() & ~flag);
}

tagged_value step_sequenzer_modifier_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return tagged_value::of(has_flag(module_restart_per_note) ? 1.0 : 0.0);
    case 1: return tagged_value::of(has_step_flag(step_bipolar) ? 1.0 : 0.0);
    case 2: return tagged_value::of(step_count_.get_normalized());
    case 3:
    case 10: return tagged_value::of(has_step_flag(step_tempo_sync) ? 1.0 : 0.0);
    case 4: return tagged_value::of(has_step_flag(step_align_to_song) ? 1.0 : 0.0);
    case 5: return tagged_value::of(delay_.get_normalized());
    case 6: return tagged_value::of(smoothing_.get_normalized());
    case 7: return tagged_value::of(rate_.get_normalized());
    case 8: return tagged_value::of(swing_.get_normalized());
    case 9: return tagged_value::of(is_off() ? 1.0 : 0.0);
    case 11: return tagged_value::of(double(tempo_position_of_index(get_tempo_index())) / 38.0);
    default: return tagged_value{};
    }
}

void step_sequenzer_modifier_module::set_parameter(int32_t index, float value) {
    const bool on = value == 1.0f;
    switch (index) {
    case 0: set_flag(module_restart_per_note, on); break;
    case 1: set_step_flag(step_bipolar, on); break;
    case 2: step_count_.set_normalized(value); break;
    case 3:
    case 10: set_step_flag(step_tempo_sync, on); break;
    case 4: set_step_flag(step_align_to_song, on); break;
    case 5: delay_.set_normalized(value); break;
    case 6: smoothing_.set_normalized(value); break;
    case 7: rate_.set_normalized(value); break;
    case 8: swing_.set_normalized(value); break;
    case 9: set_flag(module_off, on); break;
    case 11: tempo_index_ = tempo_index_of_control(value); break;
    default: break;
    }
}

bool step_sequenzer_modifier_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* c = begin_module_chunk(buffer, capacity, payload_end, data_version);
    if (!c) return false;
    dfxm::put_float(c, at_rate, rate_.get());
    dfxm::put_float(c, at_delay, delay_.get_ms());
    dfxm::put_int(c, at_step_flags, get_step_flags());
    dfxm::put_int(c, at_tempo_index, get_tempo_index());
    dfxm::put_int(c, at_step_count, get_step_count());
    dfxm::put_int(c, at_play_mode, get_play_mode());
    dfxm::put_float(c, at_smoothing, smoothing_.get_ms());
    dfxm::put_float(c, at_swing, swing_.get());
    for (int32_t i = 0; i < max_steps; ++i) dfxm::put_float(c, steps_offset + 4 * uint32_t(i), get_step(i));
    return true;
}

} // namespace dsp::sampler
