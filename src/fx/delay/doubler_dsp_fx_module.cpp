#include "fx/delay/doubler_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/pan_law.h"
#include "fx/core/tempo_sync.h"
#include "fx/delay/delay_rings.h"

namespace dsp::sampler {

namespace {
constexpr const char* k_names[] = {"delay", "panorama", "dry wet mix", "sync", "time"};
constexpr const char* k_short_names[] = {"delay", "panorama", "mix", "sync", "time"};
} // namespace

doubler_dsp_fx_module::doubler_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                             uint32_t mode, int32_t note_index, float delay_ms, float panorama,
                                             float mix, const media_synchronization* host_time)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate),
      delay_(delay_ms, default_sample_rate, 0, 5000), mode_(mode), note_(clamp_tempo_index(note_index)),
      panorama_(panorama), mix_(mix), memory_(max_channels, initial_frames), host_time_(host_time) {
    memory_.reserve(wanted_delay());
    reset();
}

std::unique_ptr<doubler_dsp_fx_module> doubler_dsp_fx_module::create_default(const media_synchronization* host_time) {
    return std::make_unique<doubler_dsp_fx_module>("doubler", 0, 2, mode_sync, 21, 125, 0, 20, host_time);
}

std::unique_ptr<doubler_dsp_fx_module> doubler_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const media_synchronization* host_time) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<doubler_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->word(100),
                                                     r->int_at(104), r->float_at(96), r->float_at(108),
                                                     r->float_at(112), host_time);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool doubler_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, delay_.get_ms());
    dfxm::put_word(chunk, 100, mode_.load());
    dfxm::put_int(chunk, 104, note_.load());
    dfxm::put_float(chunk, 108, panorama_.get());
    dfxm::put_float(chunk, 112, mix_.get());
    return true;
}

void doubler_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!load_through_settings(*this, chunk, host_time_)) return;
    memory_.reserve(wanted_delay());
}

bool doubler_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<doubler_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    delay_.set(other->delay_.get_ms());
    mode_ = other->mode_.load();
    note_ = other->note_.load();
    panorama_ = other->panorama_;
    mix_ = other->mix_;
    if (other->memory_.frames() > memory_.frames()) memory_.swap(other->memory_);
    take_preset_url(*other);
    reset();
    return true;
}

doubler_dsp_fx_module& doubler_dsp_fx_module::operator=(const doubler_dsp_fx_module& other) {
    if (this == &other) return *this;
    dsp_fx_module::operator=(other);
    delay_.set(other.delay_.get_ms());
    mode_ = other.mode_.load();
    note_ = other.note_.load();
    panorama_ = other.panorama_;
    mix_ = other.mix_;
    position_ = other.position_;
    delay_frames_ = other.delay_frames_;
    memory_.reserve(wanted_delay());
    reset();
    return *this;
}

void doubler_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    delay_.set_sample_rate(rate);
    memory_.reserve(wanted_delay());
    dirty_ = 1;
}

void doubler_dsp_fx_module::reset() {
    memory_.clear();
    dirty_ = 1;
}

uint64_t doubler_dsp_fx_module::wanted_delay() const noexcept {
    if ((mode_.load() & mode_sync) == 0) return delay_.get_frames();
    return synced_frames(note_.load(), tempo_of(host_time_), get_sample_rate());
}

void doubler_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    if (frames == 0) return;
    // Grown memory comes in silent: the delay is recomputed at its full length.
    if (memory_.install_grown()) dirty_ = 1;
    const bool synced = (mode_.load() & mode_sync) != 0;
    if (dirty_.load() != 0 || (synced && tempo_changed(host_time_))) {
        dirty_ = 0;
        uint64_t d = wanted_delay();
        if (d > memory_.frames()) {
            memory_.request(d);
            d = memory_.frames();
        }
        memory_.clear_front(d);
        delay_frames_ = d;
        position_ = 0;
    }
    const uint64_t d = delay_frames_;
    if (d == 0) return;

    const uint32_t count = uint32_t(std::clamp<int32_t>(get_channel_info().get_channel_count(), 0, max_channels));
    const float wet = mix_.get() * 0.01f;
    const float dry = 1.0f - wet;
    const float sign = (mode_.load() & mode_invert) != 0 ? -1.0f : 1.0f;
    float gains[max_channels];
    std::fill(gains, gains + max_channels, wet * sign);
    if (count == 2) {
        const float p = std::clamp(panorama_.get() * 0.01f, -1.0f, 1.0f);
        const float x = (std::fabs(1.0f + p) - std::fabs(p - 1.0f)) * 0.5f;
        dsp::equal_power_gains(x, gains[0], gains[1]);
        gains[0] *= wet * sign;
        gains[1] *= wet * sign;
    }
    uint64_t end_position = position_;
    for (uint32_t c = 0; c < count; ++c) {
        float* x = channels[c];
        const float g = gains[c];
        uint64_t pos = position_;
        run_ring(memory_.channel(c), d, pos, frames, [x, g, dry](uint32_t i, float y) {
            const float in = x[i];
            x[i] = in * dry + y * g;
            return in;
        });
        end_position = pos;
    }
    position_ = count > 0 ? end_position : (position_ + frames) % d;
}

float doubler_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return delay_.get_ms() / 5000.0f;
    case 1: return (panorama_.get() + 100.0f) * 0.005f;
    case 2: return std::clamp(mix_.get() * 0.01f, 0.0f, 1.0f);
    case 3: return (mode_.load() & mode_sync) != 0 ? 1.0f : 0.0f;
    case 4: return tempo_control_of_index(note_.load());
    default: return -1.0f;
    }
}

void doubler_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0:
        delay_.set_normalized(value);
        dirty_ = 1;
        break;
    case 1: set_panorama(value); break;
    case 2: set_mix(value); break;
    case 3:
        mode_ = value == 1.0f ? (mode_.load() | mode_sync) : (mode_.load() & ~uint32_t(mode_sync));
        dirty_ = 1;
        break;
    case 4:
        note_ = tempo_index_of_control(value);
        dirty_ = 1;
        break;
    default: break;
    }
    set_changed();
}

const char* doubler_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* doubler_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading doubler_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of_time(delay_.get_ms());
    case 1: return parameter_reading::of_pan(panorama_.get());
    case 2: return parameter_reading::of(mix_.get(), 1, "%");
    case 3: return parameter_reading::of_switch((mode_.load() & mode_sync) != 0);
    case 4: return parameter_reading::of_note(note_.load());
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
