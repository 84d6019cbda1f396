#include "voice/legato.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "fx/core/fx_chunk.h"
#include "voice/random_unit.h"

namespace dsp::sampler {

namespace {

// Offsets of the raw record, tag included.
enum : uint32_t {
    at_size = 4,
    at_version = 8,
    at_name = 12,
    name_field = 64,
    at_lowest_key = 76,
    at_highest_key = 77,
    at_transpose = 78,
    at_ghost_key = 79,
    at_start_offset = 80,
    at_random_start = 84,
    at_fade_in = 88,
    at_fade_in_curve = 92,
    at_fade = 96,
    at_fade_level = 100,
    at_delay = 104,
    at_second_up = 108,
    at_fade_out = 112,
    at_flags = 116,
    at_chance = 120,
    at_second_down = 124,
    at_up = 128,
    at_down = 132,
    at_attached = 136,
    at_id = 140,
    at_extra = 144,
    at_chance_2 = 148,
};

// ltlc header offsets, tag included.
enum : uint32_t { at_block_version = 8, at_block_count = 12 };

struct record_reader {
    const uint8_t* bytes;
    uint32_t word(uint32_t offset) const noexcept { return chunks::read_be32(bytes + offset); }
    int32_t int_at(uint32_t offset) const noexcept { return int32_t(word(offset)); }
    float float_at(uint32_t offset) const noexcept { return std::bit_cast<float>(word(offset)); }
    int32_t signed_byte(uint32_t offset) const noexcept { return int8_t(bytes[offset]); }
};

[[noreturn]] void refuse_record(const char* message) { throw err::runtime_error(message); }

} // namespace

legato::legato(std::string_view name, int32_t id) : name_(name), id_(id) { random_touch_on_construction(); }

legato::legato(const uint8_t* record, std::size_t available) {
    random_touch_on_construction();
    // The tag first, then the whole record must be there: never copy past the bytes given.
    if (available < 4 || chunks::load_tag(record) != raw_tag || available < raw_size)
        refuse_record("legato::legato() not valid raw legato data!");
    uint8_t copy[raw_size];
    std::memcpy(copy, record, raw_size);
    const record_reader r{copy};
    const uint32_t stored_version = r.word(at_version);
    if (stored_version > extra_version) refuse_record("legato::legato() unknow raw legato data version!");

    lowest_key = r.signed_byte(at_lowest_key);
    highest_key = r.signed_byte(at_highest_key);
    transpose.set(r.signed_byte(at_transpose));
    ghost_key = r.signed_byte(at_ghost_key);
    // The value objects hold each time, curve and chance to its range.
    start_offset.set(r.float_at(at_start_offset));
    random_start_range.set(r.float_at(at_random_start));
    fade_in_time.set(r.float_at(at_fade_in));
    fade_in_curve.set(r.float_at(at_fade_in_curve));
    fade_time.set(r.float_at(at_fade));
    fade_level.set(r.float_at(at_fade_level));
    delay.set(r.float_at(at_delay));
    second_up_id = r.int_at(at_second_up);
    fade_out_time.set(r.float_at(at_fade_out));
    flags = r.int_at(at_flags);
    chance.set(r.float_at(at_chance));
    second_down_id = r.int_at(at_second_down);
    up_id = r.int_at(at_up);
    down_id = r.int_at(at_down);
    attached_id = r.int_at(at_attached);
    id_ = r.int_at(at_id);
    if (stored_version >= extra_version) {
        extra_id = r.int_at(at_extra);
        chance_2.set(r.float_at(at_chance_2));
    }
    const auto* name = reinterpret_cast<const char*>(copy + at_name);
    const void* end = std::memchr(name, 0, name_field);
    name_.assign(name, end ? std::size_t(static_cast<const char*>(end) - name) : std::size_t(name_field));
}

legato::legato(const legato& other)
    : performance(other),
      lowest_key(other.lowest_key),
      highest_key(other.highest_key),
      transpose(other.transpose.get()),
      start_offset(other.start_offset),
      random_start_range(other.random_start_range),
      fade_in_time(other.fade_in_time),
      fade_in_curve(other.fade_in_curve.get()),
      fade_time(other.fade_time),
      fade_level(other.fade_level.get()),
      delay(other.delay),
      second_up_id(other.second_up_id),
      fade_out_time(other.fade_out_time),
      ghost_key(other.ghost_key),
      flags(other.flags),
      chance(other.chance.get()),
      chance_2(other.chance_2.get()),
      second_down_id(other.second_down_id),
      up_id(other.up_id),
      down_id(other.down_id),
      attached_id(other.attached_id),
      extra_id(other.extra_id),
      name_(other.name_),
      id_(other.id_),
      targets_(other.targets_) {
    random_touch_on_construction();
}

legato::~legato() = default;

uint32_t legato::raw_version() const noexcept {
    return extra_id != 0 || chance_2.get() != 0.0f ? extra_version : version;
}

bool legato::write_raw(void* buffer, std::size_t capacity) const {
    if (capacity < raw_size) return false;
    auto* c = static_cast<uint8_t*>(buffer);
    std::memset(c, 0, raw_size);
    chunks::store_tag(c, raw_tag);
    dfxm::put_word(c, at_size, raw_size - 8);
    dfxm::put_word(c, at_version, raw_version());
    std::memcpy(c + at_name, name_.data(), name_.size() < name_limit ? name_.size() : name_limit);
    c[at_lowest_key] = uint8_t(lowest_key);
    c[at_highest_key] = uint8_t(highest_key);
    c[at_transpose] = uint8_t(transpose.get());
    c[at_ghost_key] = uint8_t(ghost_key);
    dfxm::put_float(c, at_start_offset, start_offset.get_ms());
    dfxm::put_float(c, at_random_start, random_start_range.get_ms());
    dfxm::put_float(c, at_fade_in, fade_in_time.get_ms());
    dfxm::put_float(c, at_fade_in_curve, fade_in_curve.get());
    dfxm::put_float(c, at_fade, fade_time.get_ms());
    dfxm::put_float(c, at_fade_level, fade_level.get());
    dfxm::put_float(c, at_delay, delay.get_ms());
    dfxm::put_int(c, at_second_up, second_up_id);
    dfxm::put_float(c, at_fade_out, fade_out_time.get_ms());
    dfxm::put_int(c, at_flags, flags);
    dfxm::put_float(c, at_chance, chance.get());
    dfxm::put_int(c, at_second_down, second_down_id);
    dfxm::put_int(c, at_up, up_id);
    dfxm::put_int(c, at_down, down_id);
    dfxm::put_int(c, at_attached, attached_id);
    dfxm::put_int(c, at_id, id_);
    dfxm::put_int(c, at_extra, extra_id);
    dfxm::put_float(c, at_chance_2, chance_2.get());
    return true;
}

void legato::set_automation_value(int32_t index, float value) noexcept {
    if (index == 0) flags = value >= 0.5f ? flags | flag_bypass : flags & ~flag_bypass;
}

tagged_value legato::get_automation_value(int32_t index) const noexcept {
    if (index == 0) return tagged_value::of(is_bypassed() ? 1.0 : 0.0);
    return {};
}

int64_t legato::start_offset_frames(double r) const noexcept {
    // The random range may be negative, which an unsigned frame count cannot say.
    const double range =
        std::floor(double(random_start_range.get_ms()) * double(random_start_range.get_sample_rate()) * 0.001 + 0.5);
    return int64_t(start_offset.get_frames()) + int64_t(range * r);
}

int64_t legato::start_offset_frames(double rate, double r) const noexcept {
    const double fixed = std::floor(double(start_offset.get_ms()) * rate * 0.001 + 0.5);
    const double range = std::floor(double(random_start_range.get_ms()) * rate * 0.001 + 0.5);
    return int64_t(fixed) + int64_t(range * r);
}

void legato::set_sample_rate(float sample_rate) noexcept {
    start_offset.set_sample_rate(sample_rate);
    random_start_range.set_sample_rate(sample_rate);
    fade_in_time.set_sample_rate(sample_rate);
    fade_time.set_sample_rate(sample_rate);
    delay.set_sample_rate(sample_rate);
    fade_out_time.set_sample_rate(sample_rate);
}

void legato_list::append_raw(const chunks::chunk& block) {
    if (block.get_tag() != block_tag) refuse_record("legato_list::append_raw() not valid raw legato data!");
    const uint8_t* payload = block.get_bytes();
    const uint64_t size = block.get_size();
    // Offsets below are of the whole block; the payload starts after the 8-byte header.
    constexpr uint32_t header = 8;
    if (size < at_block_version + 4 - header) refuse_record("legato_list::append_raw() not valid raw legato data!");
    if (chunks::read_be32(payload + at_block_version - header) != block_version) return;
    if (size < header_size - header) refuse_record("legato_list::append_raw() not valid raw legato data!");
    const uint32_t count = chunks::read_be32(payload + at_block_count - header);
    uint64_t at = header_size - header;
    for (uint32_t i = 0; i < count && at < size; ++i) {
        auto item = std::make_unique<legato>(payload + at, std::size_t(size - at));
        add(std::move(item));
        // Records step by their own size word; every one holds at least its header.
        at += uint64_t(chunks::read_be32(payload + at + at_size)) + 8;
    }
}

std::unique_ptr<legato> legato_list::take(int32_t id) {
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& l) { return l->get_id() == id; });
    if (it == items_.end()) return nullptr;
    std::unique_ptr<legato> taken = std::move(*it);
    items_.erase(it);
    return taken;
}

legato* legato_list::find(int32_t id) const noexcept {
    for (const auto& l : items_)
        if (l->get_id() == id) return l.get();
    return nullptr;
}

bool legato_list::write_raw(void* buffer, std::size_t capacity) const {
    const uint32_t size = raw_size();
    if (capacity < size) return false;
    auto* c = static_cast<uint8_t*>(buffer);
    std::memset(c, 0, header_size);
    chunks::store_tag(c, block_tag);
    dfxm::put_word(c, at_size, size - 8);
    dfxm::put_word(c, at_block_version, block_version);
    dfxm::put_word(c, at_block_count, uint32_t(items_.size()));
    uint8_t* at = c + header_size;
    for (const auto& item : items_) {
        item->write_raw(at, legato::raw_size);
        at += legato::raw_size;
    }
    return true;
}

} // namespace dsp::sampler
