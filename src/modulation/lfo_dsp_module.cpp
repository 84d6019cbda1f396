#include "modulation/lfo_dsp_module.h"

#include "modulation/media_synchronization.h"
#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {

enum : uint32_t {
    at_frequency = 96,
    at_waveform = 100,
    at_width = 104,
    at_delay = 108,
    at_sync_flags = 112,
    at_amount = 116,
    at_tempo_index = 120,
};

} // namespace

// ---- running phase ----

double running_phase_module::current_rate() const noexcept {
    if (!follows_clock()) return free_rate();
    return get_clock()->get_tempo() / 60.0 / note_length();
}

double running_phase_module::block_advance(int32_t frames) const noexcept {
    if (follows_clock()) return get_clock()->get_position_advance() / note_length();
    const double rate = double(get_sample_rate());
    return rate > 0.0 ? free_rate() * double(frames) / rate : 0.0;
}

void running_phase_module::begin_block() {
    // Synced: the phase is the song position counted in note lengths.
    if (follows_clock()) running_phase_ = get_clock()->get_position() / note_length();
}

void running_phase_module::end_block(int32_t frames) { running_phase_ += block_advance(frames); }

double running_phase_module::phase_at_block_end(int32_t frames) const noexcept {
    return running_phase_ + block_advance(frames);
}

double running_phase_module::phase_at_offset(int32_t frame_offset) const noexcept {
    if (!follows_clock()) return running_phase_ + block_advance(frame_offset);
    const int32_t update = get_clock()->get_update_frames();
    if (update <= 0) return running_phase_;
    return running_phase_ + double(frame_offset) * (get_clock()->get_position_advance() / note_length()) / double(update);
}

// ---- the LFO module ----

lfo_dsp_module::lfo_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags, int32_t waveform,
                               int32_t sync_flags, float frequency, float width, float delay_ms, float amount,
                               int32_t tempo_index, media_synchronization* clock)
    : running_phase_module(display_name, module_id, flags, clock), frequency_(frequency), waveform_(waveform),
      width_(width), delay_(delay_ms, default_sample_rate, 0.0f, max_delay_ms), sync_flags_(sync_flags),
      amount_(amount), tempo_index_(clamp_tempo_index(tempo_index)) {}

std::unique_ptr<lfo_dsp_module> lfo_dsp_module::create_for_rack(const std::string& display_name, int32_t waveform,
                                                                 media_synchronization* clock) {
    return std::make_unique<lfo_dsp_module>(display_name, 0, module_open | module_restart_per_note, waveform, 0, 4.6f,
                                            50.0f, 0.0f, 100.0f, menu_tempo_index, clock);
}

std::unique_ptr<dsp_module> lfo_dsp_module::create(const chunks::chunk& chunk, media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, payload_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    const int32_t waveform = r->int_at(at_waveform);
    auto m = std::make_unique<lfo_dsp_module>(r->get_name(), r->get_id(), r->get_flags(), waveform == 0 ? 1 : waveform,
                                              r->int_at(at_sync_flags), r->float_at(at_frequency),
                                              r->float_at(at_width), r->float_at(at_delay), r->float_at(at_amount),
                                              r->int_at(at_tempo_index), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<dsp_module> lfo_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void lfo_dsp_module::take_settings(dsp_module& other) {
    auto& o = static_cast<lfo_dsp_module&>(other);
    dsp_module::operator=(o);
    frequency_ = o.frequency_;
    waveform_ = o.waveform_;
    width_ = o.width_;
    delay_ = o.delay_;
    delay_.set_sample_rate(get_sample_rate());
    sync_flags_ = o.sync_flags_;
    amount_ = o.amount_;
    tempo_index_ = o.tempo_index_;
    set_running_phase(o.get_running_phase());
}

void lfo_dsp_module::set_sample_rate(float rate) {
    dsp_module::set_sample_rate(rate);
    delay_.set_sample_rate(rate);
}

void lfo_dsp_module::set_sync_flag(int32_t flag, bool on) noexcept {
    sync_flags_ = on ? (sync_flags_.load() | flag) : (sync_flags_.load() & ~flag);
}

tagged_value lfo_dsp_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return tagged_value::of(is_tempo_synced() ? 1.0 : 0.0);
    case 1: return tagged_value::of(delay_.get_normalized());
    case 2: return tagged_value::of(width_.get_normalized());
    case 3: return tagged_value::of(amount_.get_normalized());
    case 4: return tagged_value::of(frequency_.get_normalized());
    case 5: return tagged_value::of(has_flag(module_restart_per_note) ? 1.0 : 0.0);
    case 6: return tagged_value::of(is_off() ? 1.0 : 0.0);
    case 7: return tagged_value::of(double(tempo_position_of_index(get_tempo_index())) / 38.0);
    default: return tagged_value{};
    }
}

void lfo_dsp_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_tempo_synced(value == 1.0f); break;
    case 1: set_delay_normalized(value); break;
    case 2: set_width_normalized(value); break;
    case 3: amount_.set_normalized(value); break;
    case 4: set_frequency_normalized(value); break;
    case 5: set_flag(module_restart_per_note, value == 1.0f); break;
    case 6: set_flag(module_off, value == 1.0f); break;
    case 7: tempo_index_ = tempo_index_of_control(value); break;
    default: break;
    }
}

bool lfo_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* c = begin_module_chunk(buffer, capacity, payload_end, data_version);
    if (!c) return false;
    dfxm::put_float(c, at_frequency, frequency_.get());
    dfxm::put_int(c, at_waveform, get_waveform());
    dfxm::put_float(c, at_width, width_.get());
    dfxm::put_float(c, at_delay, delay_.get_ms());
    dfxm::put_int(c, at_sync_flags, get_sync_flags());
    dfxm::put_float(c, at_amount, amount_.get());
    dfxm::put_int(c, at_tempo_index, get_tempo_index());
    return true;
}

} // namespace dsp::sampler
