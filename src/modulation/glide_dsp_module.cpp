#include "modulation/glide_dsp_module.h"

#include <algorithm>
#include <cstdlib>

#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {
enum : uint32_t { at_time = 96, at_flags = 100, at_curve = 104, at_range = 108 };

int32_t range_of_byte(int32_t byte) noexcept { return (byte & 0x80) ? 0 : (byte & 0xFF); }
} // namespace

glide_dsp_module::glide_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                   int32_t glide_flags, int32_t range_byte, float time_ms, float curve,
                                   media_synchronization* clock)
    : dsp_module(display_name, module_id, flags, clock), time_(time_ms, default_sample_rate, 0.0f, max_ms),
      glide_flags_(glide_flags), curve_(curve), range_(range_of_byte(range_byte)) {}

std::unique_ptr<glide_dsp_module> glide_dsp_module::create_for_rack(const std::string& display_name,
                                                                   media_synchronization* clock) {
    return std::make_unique<glide_dsp_module>(display_name, 0, module_open, 0, 127, 100.0f, 0.0f, clock);
}

std::unique_ptr<dsp_module> glide_dsp_module::create(const chunks::chunk& chunk, media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, payload_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    auto m = std::make_unique<glide_dsp_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(at_flags),
                                                int32_t(r->word(at_range) >> 24), r->float_at(at_time),
                                                r->float_at(at_curve), clock);
    m->set_preset_url(r->get_preset_url());
    return m;
}

std::unique_ptr<dsp_module> glide_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void glide_dsp_module::take_settings(dsp_module& other) {
    auto& o = static_cast<glide_dsp_module&>(other);
    dsp_module::operator=(o);
    time_ = o.time_;
    time_.set_sample_rate(get_sample_rate());
    glide_flags_ = o.glide_flags_;
    curve_ = o.curve_;
    range_ = o.range_;
    // The other module's memory; a preset's is fresh (-1), so its first note does not glide.
    memory_ = o.memory_;
}

void glide_dsp_module::set_sample_rate(float rate) {
    dsp_module::set_sample_rate(rate);
    time_.set_sample_rate(rate);
}

void glide_dsp_module::set_glide_flag(int32_t flag, bool on) noexcept {
    glide_flags_ = on ? (glide_flags_.load() | flag) : (glide_flags_.load() & ~flag);
}

tagged_value glide_dsp_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return tagged_value::of(time_.get_normalized());
    case 1: return tagged_value::of((get_glide_flags() & glide_legato_only) ? 1.0 : 0.0);
    case 2: return tagged_value::of((get_glide_flags() & glide_per_semitone) ? 1.0 : 0.0);
    case 3: return tagged_value::of(curve_.get_normalized());
    case 4: return tagged_value::of(range_.get_normalized());
    case 5: return tagged_value::of(is_off() ? 1.0 : 0.0);
    default: return tagged_value{};
    }
}

void glide_dsp_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_time_normalized(value); break;
    case 1: set_glide_flag(glide_legato_only, value == 1.0f); break;
    case 2: set_glide_flag(glide_per_semitone, value == 1.0f); break;
    case 3: set_curve_normalized(value); break;
    case 4: set_range_normalized(value); break;
    case 5: set_flag(module_off, value == 1.0f); break;
    default: break;
    }
}

bool glide_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* c = begin_module_chunk(buffer, capacity, payload_end, data_version);
    if (!c) return false;
    dfxm::put_float(c, at_time, time_.get_ms());
    dfxm::put_int(c, at_flags, get_glide_flags());
    dfxm::put_float(c, at_curve, curve_.get());
    c[at_range] = uint8_t(range_.get());
    return true;
}

std::optional<glide_dsp_module::slide> glide_dsp_module::next_note(int32_t key, int64_t time_offset_frames,
                                                                   int32_t range_offset,
                                                                   std::size_t layer_held_notes, int32_t scope) {
    if (is_off()) return std::nullopt;
    note_memory& m = memory_[slot(scope)];
    // A repeated key keeps the memory and does not glide (it would otherwise slide again
    // from the key before it).
    if (key == m.current) return std::nullopt;
    m.previous = m.current;
    m.current = key;
    const int32_t limit = get_range() + range_offset;
    if (m.previous == -1 || m.previous == m.current || limit <= 0) return std::nullopt;
    const int32_t interval = std::clamp(m.previous - m.current, -limit, limit);
    const int32_t flags = get_glide_flags();
    if ((flags & glide_legato_only) && layer_held_notes == 1) return std::nullopt;
    uint64_t length = uint64_t(std::max<int64_t>(0, int64_t(time_.get_frames()) + time_offset_frames));
    if (flags & glide_per_semitone) length *= uint64_t(std::abs(interval));
    return slide{interval, length, curve_.get() * 0.01f};
}

} // namespace dsp::sampler
