#include "modulation/note_off_dsp_module.h"

#include <algorithm>
#include <ctime>

#include "modulation/midi_message.h"
#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {
enum : uint32_t { at_mode = 96, at_minimum = 100, at_maximum = 104 };

constexpr const char* k_labels[note_off_mode_count] = {
    "poly note on - note off", "poly note on - note on", "poly note off - note on",
    "mono note on - note on",  "mono note off - note on",
};
constexpr const char* k_short_labels[note_off_mode_count] = {
    "poly note on - off", "poly note on - on", "poly note off - on", "mono note on - on", "mono note off - on",
};

bool is_key(int32_t key) noexcept { return key >= 0 && key < 128; }
} // namespace

note_off_dsp_module::note_off_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                         int32_t mode, float minimum_ms, float maximum_ms,
                                         media_synchronization* clock)
    : dsp_module(display_name, module_id, flags, clock), minimum_(minimum_ms, default_sample_rate, 0.0f, 10000.0f),
      maximum_(maximum_ms, default_sample_rate, 0.0f, 99000.0f) {
    set_mode(mode);
}

std::unique_ptr<note_off_dsp_module> note_off_dsp_module::create_for_rack(const std::string& display_name,
                                                                         media_synchronization* clock) {
    return std::make_unique<note_off_dsp_module>(display_name, 0, module_open, poly_note_on_note_off, 0.0f,
                                                 10000.0f, clock);
}

std::unique_ptr<dsp_module> note_off_dsp_module::create(const chunks::chunk& chunk, media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, payload_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    auto m = std::make_unique<note_off_dsp_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(at_mode),
                                                   r->float_at(at_minimum), r->float_at(at_maximum), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<dsp_module> note_off_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void note_off_dsp_module::take_settings(dsp_module& other) {
    auto& o = static_cast<note_off_dsp_module&>(other);
    dsp_module::operator=(o);
    mode_ = o.mode_;
    minimum_ = o.minimum_;
    maximum_ = o.maximum_;
    minimum_.set_sample_rate(get_sample_rate());
    maximum_.set_sample_rate(get_sample_rate());
    // A preset module is fresh: its stamps are all "never".
    previous_on_ = o.previous_on_;
    last_on_ = o.last_on_;
    previous_off_ = o.previous_off_;
    last_off_ = o.last_off_;
    value_ready_ = o.value_ready_;
}

const char* note_off_dsp_module::mode_label(int32_t mode) noexcept {
    return mode >= 0 && mode < note_off_mode_count ? k_labels[mode] : nullptr;
}
const char* note_off_dsp_module::mode_short_label(int32_t mode) noexcept {
    return mode >= 0 && mode < note_off_mode_count ? k_short_labels[mode] : nullptr;
}

// A mode from a chunk indexes the editor's label table: keep it inside.
void note_off_dsp_module::set_mode(int32_t mode) noexcept { mode_ = std::clamp(mode, 0, note_off_mode_count - 1); }

void note_off_dsp_module::set_sample_rate(float rate) {
    dsp_module::set_sample_rate(rate);
    minimum_.set_sample_rate(rate);
    maximum_.set_sample_rate(rate);
}

tagged_value note_off_dsp_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return tagged_value::of(minimum_.get_normalized());
    case 1: return tagged_value::of(maximum_.get_normalized());
    case 2: return tagged_value::of(is_off() ? 1.0 : 0.0);
    default: return tagged_value{};
    }
}

void note_off_dsp_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_minimum_normalized(value); break;
    case 1: set_maximum_normalized(value); break;
    case 2: set_flag(module_off, value == 1.0f); break;
    default: break;
    }
}

bool note_off_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* c = begin_module_chunk(buffer, capacity, payload_end, data_version);
    if (!c) return false;
    dfxm::put_int(c, at_mode, get_mode());
    dfxm::put_float(c, at_minimum, minimum_.get_ms());
    dfxm::put_float(c, at_maximum, maximum_.get_ms());
    return true;
}

uint64_t note_off_dsp_module::now_ms() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return ms ? ms : 1;
}

// Two events of one kind within the same millisecond count as one.
void note_off_dsp_module::stamp(stamps& previous, stamps& last, std::size_t index, uint64_t now) noexcept {
    if (last[index] == now) return;
    previous[index] = last[index];
    last[index] = now;
}

void note_off_dsp_module::note_on(const midi::midi_message& message) { note_on_at(message.data1() & 0x7F, now_ms()); }
void note_off_dsp_module::note_off(const midi::midi_message& message) { note_off_at(message.data1() & 0x7F, now_ms()); }

void note_off_dsp_module::note_on_at(int32_t key, uint64_t now) noexcept {
    if (is_key(key)) stamp(previous_on_, last_on_, std::size_t(key), now);
    stamp(previous_on_, last_on_, any_key, now);
    value_ready_ = get_mode() != poly_note_on_note_off;
}

void note_off_dsp_module::note_off_at(int32_t key, uint64_t now) noexcept {
    if (is_key(key)) stamp(previous_off_, last_off_, std::size_t(key), now);
    stamp(previous_off_, last_off_, any_key, now);
    value_ready_ = get_mode() == poly_note_on_note_off;
}

float note_off_dsp_module::get_value(int32_t key) const noexcept {
    if (!is_key(key)) return 0.0f;
    const std::size_t k = std::size_t(key);
    // later - earlier in milliseconds, 0 when the earlier event never happened. The stamps
    // are 64-bit, so the difference holds however long the session runs.
    auto span = [](uint64_t later, uint64_t earlier) -> float {
        return earlier == 0 ? 0.0f : float(int64_t(later - earlier));
    };
    float t = 0.0f;
    switch (get_mode()) {
    case poly_note_on_note_off: t = span(last_off_[k], last_on_[k]); break;
    case poly_note_on_note_on: t = span(last_on_[k], previous_on_[k]); break;
    case poly_note_off_note_on: t = span(last_on_[k], last_off_[k]); break;
    case mono_note_on_note_on: t = span(last_on_[any_key], previous_on_[any_key]); break;
    case mono_note_off_note_on: t = span(last_on_[any_key], last_off_[any_key]); break;
    default: break;
    }
    const float a = minimum_.get_ms();
    const float b = maximum_.get_ms();
    if (!(t > a)) return 0.0f;
    if (t >= b) return 1.0f;
    return (t - a) / (b - a);
}

} // namespace dsp::sampler
