#include "modulation/midi_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "modulation/region_note_lengths.h"

namespace midi {

namespace {

constexpr std::size_t event_size = 20;

// Header length before the events, by version.
std::size_t events_offset(int32_t version) noexcept {
    if (version <= 1001) return 64;
    if (version == 1002) return 96;
    return midi_region::chunk_header_size;
}

int32_t read_i32(const uint8_t* p) noexcept { return int32_t(chunks::read_be32(p)); }

float read_float(const uint8_t* p) noexcept {
    const uint32_t bits = chunks::read_be32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void write_float(uint8_t* p, float value) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    chunks::write_be32(p, bits);
}

// Signed byte with -128 read as -127, the range of transpose and velocity offset.
int32_t read_offset_byte(uint8_t byte) noexcept {
    const int32_t value = int8_t(byte);
    return value == -128 ? -127 : value;
}

int32_t clamp_tick(int64_t value) noexcept {
    constexpr int64_t top = std::numeric_limits<int32_t>::max();
    constexpr int64_t bottom = std::numeric_limits<int32_t>::min();
    return int32_t(value > top ? top : value < bottom ? bottom : value);
}

// Largest id + 1, wrapping like the stored 32-bit field instead of overflowing.
int32_t next_id(int32_t largest) noexcept { return int32_t(uint32_t(largest) + 1u); }

} // namespace

uint8_t region_event::status_of_kind(int32_t kind) noexcept {
    return kind >= kind_note && kind <= kind_system ? uint8_t(0x80 + 0x10 * kind) : 0;
}

bool operator==(const region_event& a, const region_event& b) noexcept {
    return a.id == b.id && a.kind == b.kind && a.start == b.start && a.end == b.end && a.channel == b.channel &&
           a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3;
}

midi_region::midi_region(int32_t resolution_, int32_t change_counter_) { init(resolution_, change_counter_); }

midi_region::~midi_region() = default;

void midi_region::init(int32_t resolution_, int32_t change_counter_) {
    events_.clear();
    largest_id_ = 0;
    resolution = resolution_;
    change_counter = change_counter_;
    signature = time_signature{};
    transpose.set(0);
    velocity_offset.set(0);
    flags = 0;
    delay = -1;
    reserved = 0;
    speed = speed_normal;
    play_mode = play_loop;
    start = 0;
    end = 0;
    swing.set(0.0f);
    input_velocity_low.set(0);
    input_velocity_high.set(127);
    grid = -1;
    output_velocity_low.set(0);
    output_velocity_high.set(127);
    name.clear();
    tempo = 120.0f;
}

void midi_region::add_event(int32_t kind, int32_t start_tick, int32_t end_tick, uint8_t channel, uint8_t data1,
                            uint8_t data2) {
    region_event e;
    e.id = events_.empty() ? 1 : next_id(largest_id_);
    e.kind = kind;
    e.start = start_tick;
    e.end = end_tick;
    e.channel = channel;
    e.data1 = data1;
    e.data2 = data2;
    // Appending after every earlier start is the common case and costs nothing to find.
    auto at = events_.end();
    if (!events_.empty() && events_.back().start >= start_tick)
        at = std::find_if(events_.begin(), events_.end(), [&](const region_event& x) { return x.start >= start_tick; });
    events_.insert(at, e);
    largest_id_ = events_.size() == 1 ? e.id : std::max(largest_id_, e.id);
    ++change_counter;
}

void midi_region::close_note(int32_t tick, uint8_t note, uint8_t channel, uint8_t release_velocity) {
    for (region_event& e : events_) {
        if (e.kind == region_event::kind_note && e.end == -1 && e.data1 == note && e.channel == channel) {
            e.end = std::max(e.start, tick);
            e.data3 = release_velocity;
            ++change_counter;
            return;
        }
    }
}

void midi_region::close_open_notes(int32_t tick) {
    for (region_event& e : events_) {
        if (e.kind == region_event::kind_note && e.end == -1) {
            e.end = std::max(e.start, tick);
            e.data3 = 0;
        }
    }
    ++change_counter;
}

void midi_region::remove_non_note_events() {
    const auto kept = std::remove_if(events_.begin(), events_.end(),
                                     [](const region_event& e) { return e.kind != region_event::kind_note; });
    if (kept == events_.end()) return;
    events_.erase(kept, events_.end());
    recompute_largest_id();
    ++change_counter;
}

void midi_region::replace_events(std::vector<region_event> events, int32_t edits) {
    events_ = std::move(events);
    recompute_largest_id();
    change_counter += edits;
}

bool midi_region::has_open_notes() const noexcept {
    return std::any_of(events_.begin(), events_.end(),
                       [](const region_event& e) { return e.kind == region_event::kind_note && e.end == -1; });
}

void midi_region::recompute_largest_id() noexcept {
    largest_id_ = 0;
    if (events_.empty()) return;
    largest_id_ = events_.front().id;
    for (const region_event& e : events_) largest_id_ = std::max(largest_id_, e.id);
}

double midi_region::get_grid_length() const noexcept { return grid == -1 ? 0.0 : region_note_length_beats(grid); }

int32_t midi_region::get_bar_length() const noexcept {
    if (signature.denominator == 0) return 0;
    return clamp_tick(int64_t(signature.numerator) * resolution * 4 / signature.denominator);
}

int32_t midi_region::get_bar_rounded_end() const noexcept {
    const int64_t bar = get_bar_length();
    // A region whose settings make no bar has no whole bars to round to.
    if (bar <= 0) return 0;
    int64_t a = -1;
    if (!events_.empty()) a = int64_t(std::max(events_.back().start, events_.back().end)) - 1;
    const int64_t sum = a + bar;
    int64_t rem = sum % bar;
    if (rem < 0) rem += bar; // a last event before tick 0 still rounds to a bar line
    return clamp_tick(sum - rem);
}

double midi_region::get_speed_factor() const noexcept {
    switch (speed) {
    case speed_half: return 0.5;
    case speed_double: return 2.0;
    case speed_quarter: return 0.25;
    case speed_fourfold: return 4.0;
    default: return 1.0;
    }
}

double midi_region::get_window_length_beats() const noexcept {
    if (resolution == 0) return 0.0;
    return (double(end) - double(start)) / double(resolution) / get_speed_factor();
}

bool midi_region::write_chunk(uint8_t* buffer, std::size_t capacity) const noexcept {
    const std::size_t size = chunk_size();
    if (buffer == nullptr || capacity < size || size - 8 > std::numeric_limits<uint32_t>::max()) return false;
    std::memset(buffer, 0, chunk_header_size);
    chunks::write_be32(buffer, chunk_tag);
    chunks::write_be32(buffer + 4, uint32_t(size - 8));
    chunks::write_be32(buffer + 8, uint32_t(chunk_version));
    chunks::write_be32(buffer + 12, uint32_t(resolution));
    chunks::write_be32(buffer + 16, uint32_t(events_.size()));
    buffer[20] = uint8_t(signature.numerator);
    buffer[21] = uint8_t(signature.denominator);
    buffer[22] = uint8_t(transpose.get());
    buffer[23] = uint8_t(velocity_offset.get());
    chunks::write_be32(buffer + 24, uint32_t(flags));
    chunks::write_be32(buffer + 28, uint32_t(delay));
    chunks::write_be32(buffer + 32, uint32_t(reserved));
    chunks::write_be32(buffer + 36, uint32_t(speed));
    chunks::write_be32(buffer + 40, uint32_t(play_mode));
    chunks::write_be32(buffer + 44, uint32_t(start));
    chunks::write_be32(buffer + 48, uint32_t(end));
    write_float(buffer + 52, swing.get());
    chunks::write_be32(buffer + 56, uint32_t(input_velocity_low.get()));
    chunks::write_be32(buffer + 60, uint32_t(input_velocity_high.get()));
    chunks::write_be32(buffer + 64, uint32_t(grid));
    chunks::write_be32(buffer + 68, uint32_t(output_velocity_low.get()));
    chunks::write_be32(buffer + 72, uint32_t(output_velocity_high.get()));
    const std::size_t name_length = std::min(name.size(), max_name_length);
    chunks::write_be32(buffer + 76, uint32_t(name_length));
    if (name_length) std::memcpy(buffer + 80, name.data(), name_length);
    write_float(buffer + 112, tempo);
    uint8_t* p = buffer + chunk_header_size;
    for (const region_event& e : events_) {
        chunks::write_be32(p, uint32_t(e.id));
        chunks::write_be32(p + 4, uint32_t(e.kind));
        chunks::write_be32(p + 8, uint32_t(e.start));
        chunks::write_be32(p + 12, uint32_t(e.end));
        p[16] = e.channel;
        p[17] = e.data1;
        p[18] = e.data2;
        p[19] = e.data3;
        p += event_size;
    }
    return true;
}

void midi_region::load(const uint8_t* chunk, std::size_t size) {
    init(960, 0);
    if (chunk == nullptr || size < 12 || chunks::read_be32(chunk) != chunk_tag)
        throw err::runtime_error("this is not a valid region chunk!");
    const int32_t version = read_i32(chunk + 8);
    if (version > chunk_version) throw err::runtime_error("unknown track region format!");
    // The size field may claim less than we were handed, never more.
    const std::size_t stored = std::min<std::size_t>(size, std::size_t(chunks::read_be32(chunk + 4)) + 8);
    const std::size_t offset = events_offset(version);
    if (stored < offset) throw err::runtime_error("this is not a valid region chunk!");
    const uint32_t count = chunks::read_be32(chunk + 16);
    if (uint64_t(count) * event_size > uint64_t(stored - offset))
        throw err::runtime_error("this is not a valid region chunk!");

    // Everything below reads inside [0, stored).
    resolution = read_i32(chunk + 12);
    const int8_t numerator = int8_t(chunk[20]);
    if (numerator < 0) signature.numerator = 1;
    else if (numerator > 64) signature.numerator = 64;
    else if (numerator != 0) signature.numerator = numerator;
    if (chunk[21] != 0) signature.set_denominator(int8_t(chunk[21]));
    transpose.set(read_offset_byte(chunk[22]));
    velocity_offset.set(read_offset_byte(chunk[23]));
    flags = read_i32(chunk + 24);
    delay = read_i32(chunk + 28);
    reserved = read_i32(chunk + 32);
    speed = read_i32(chunk + 36);
    play_mode = read_i32(chunk + 40);
    start = read_i32(chunk + 44);
    end = read_i32(chunk + 48);
    if (version >= 1001) {
        const float s = read_float(chunk + 52);
        swing.set(std::isnan(s) ? 0.0f : std::clamp(s, 0.0f, 100.0f));
    }
    if (version >= 1002) {
        input_velocity_low.set(read_i32(chunk + 56));
        input_velocity_high.set(read_i32(chunk + 60));
        grid = read_i32(chunk + 64);
        output_velocity_low.set(read_i32(chunk + 68));
        output_velocity_high.set(read_i32(chunk + 72));
    }
    if (version >= 1003) {
        const std::size_t length = std::min<std::size_t>(chunks::read_be32(chunk + 76), max_name_length);
        if (length != 0) name.assign(reinterpret_cast<const char*>(chunk + 80), length);
    }
    if (version >= 1004) tempo = read_float(chunk + 112);

    events_.reserve(count);
    const uint8_t* p = chunk + offset;
    for (uint32_t i = 0; i < count; ++i, p += event_size) {
        region_event e;
        e.id = read_i32(p);
        e.kind = read_i32(p + 4);
        e.start = read_i32(p + 8);
        e.end = read_i32(p + 12);
        e.channel = p[16];
        e.data1 = p[17];
        e.data2 = p[18];
        e.data3 = p[19];
        events_.push_back(e);
    }
    recompute_largest_id();
}

} // namespace midi
