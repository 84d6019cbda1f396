#include "modulation/midi_file_importer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"

namespace midi_file_importer {

namespace {

using midi::region_event;

constexpr const char* invalid_file = "midi_file_importer::import() file not valid!";
constexpr std::size_t header_size = 14;
constexpr std::size_t track_header_size = 8;

[[noreturn]] void refuse() { throw err::runtime_error(invalid_file); }

// The region's own operations, one call per event: the import's walk exactly, used when the
// region already holds events the bulk path cannot merge with.
class direct_sink {
public:
    explicit direct_sink(midi::midi_region& region) : region_(region) {}
    void add(int32_t kind, int32_t tick, int32_t end, uint8_t channel, uint8_t d1, uint8_t d2) {
        region_.add_event(kind, tick, end, channel, d1, d2);
    }
    void close_note(int32_t tick, uint8_t note, uint8_t channel, uint8_t velocity) {
        region_.close_note(tick, note, channel, velocity);
    }
    void close_open_notes(int32_t tick) { region_.close_open_notes(tick); }
    void finish() {}

private:
    midi::midi_region& region_;
};

// Collects the events and puts them in place once: the same order, ids and edit count as one
// add_event per event, without shifting the array for every event of a later track.
class bulk_sink {
public:
    explicit bulk_sink(midi::midi_region& region)
        : region_(region), base_id_(region.get_events().empty() ? 0 : region.get_largest_id()) {}

    void add(int32_t kind, int32_t tick, int32_t end, uint8_t channel, uint8_t d1, uint8_t d2) {
        region_event e;
        e.id = int32_t(uint32_t(base_id_) + uint32_t(pending_.size()) + 1u);
        e.kind = kind;
        e.start = tick;
        e.end = end;
        e.channel = channel;
        e.data1 = d1;
        e.data2 = d2;
        if (kind == region_event::kind_note && end == -1) open_.insert({key_of(d1, channel), tick, pending_.size()});
        pending_.push_back(e);
        ++edits_;
    }

    // In array order the first match is the earliest start and, of equal starts, the last added.
    void close_note(int32_t tick, uint8_t note, uint8_t channel, uint8_t velocity) {
        const uint32_t key = key_of(note, channel);
        const auto it = open_.lower_bound({key, std::numeric_limits<int32_t>::min(), std::numeric_limits<std::size_t>::max()});
        if (it == open_.end() || it->key != key) return;
        close(pending_[it->index], tick, velocity);
        open_.erase(it);
        ++edits_;
    }

    void close_open_notes(int32_t tick) {
        for (const open_note& n : open_) close(pending_[n.index], tick, 0);
        open_.clear();
        ++edits_;
    }

    void finish() {
        std::vector<std::size_t> order(pending_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (pending_[a].start != pending_[b].start) return pending_[a].start < pending_[b].start;
            return a > b;
        });
        std::vector<region_event> sorted;
        sorted.reserve(pending_.size());
        for (std::size_t i : order) sorted.push_back(pending_[i]);
        // A new event goes before every present one of the same start.
        const std::vector<region_event>& present = region_.get_events();
        std::vector<region_event> merged;
        merged.reserve(present.size() + sorted.size());
        std::merge(sorted.begin(), sorted.end(), present.begin(), present.end(), std::back_inserter(merged),
                   [](const region_event& a, const region_event& b) { return a.start < b.start; });
        region_.replace_events(std::move(merged), edits_);
        pending_.clear();
        open_.clear();
        edits_ = 0;
    }

private:
    struct open_note {
        uint32_t key;
        int32_t start;
        std::size_t index;
        bool operator<(const open_note& o) const noexcept {
            if (key != o.key) return key < o.key;
            if (start != o.start) return start < o.start;
            return index > o.index;
        }
    };
    static uint32_t key_of(uint8_t note, uint8_t channel) noexcept { return uint32_t(channel) << 8 | note; }
    static void close(region_event& e, int32_t tick, uint8_t velocity) noexcept {
        e.end = std::max(e.start, tick);
        e.data3 = velocity;
    }

    midi::midi_region& region_;
    const int32_t base_id_;
    std::vector<region_event> pending_;
    std::set<open_note> open_;
    int32_t edits_ = 0;
};

// The bulk path needs present events sorted by start and none of them open.
bool can_merge(const midi::midi_region& region) {
    const auto& events = region.get_events();
    return std::is_sorted(events.begin(), events.end(),
                          [](const region_event& a, const region_event& b) { return a.start < b.start; }) &&
           !region.has_open_notes();
}

struct found_values {
    int32_t numerator = 4;
    int32_t denominator = 4; // as the file gives it; taken as a signed byte at the end
    float tempo = 120.0f;
    file_timing* timing = nullptr;
};

// One track's bytes [pos, end).
class track_reader {
public:
    track_reader(const uint8_t* data, std::size_t pos, std::size_t end) : data_(data), pos_(pos), end_(end) {}
    bool at_end() const noexcept { return pos_ >= end_; }
    std::size_t left() const noexcept { return end_ - pos_; }
    uint8_t byte() noexcept { return data_[pos_++]; }
    const uint8_t* here() const noexcept { return data_ + pos_; }
    void skip(uint64_t n) noexcept { pos_ += std::size_t(std::min<uint64_t>(n, left())); }
    // A variable-length number of at most 4 bytes inside the track; false when it is longer
    // or runs past the track.
    bool number(uint32_t& value) noexcept {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return false;
            const uint8_t b = byte();
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }

private:
    const uint8_t* data_;
    std::size_t pos_;
    std::size_t end_;
};

// resolution * ticks / division, exactly, refusing what a 32-bit tick cannot hold.
int32_t region_tick(uint64_t ticks, int32_t resolution, uint32_t division) {
    if (resolution <= 0) return 0;
    const uint64_t whole = ticks / division;
    const uint64_t rest = ticks % division;
    const uint64_t limit = uint64_t(std::numeric_limits<int32_t>::max());
    if (whole > limit / uint64_t(resolution)) refuse();
    const uint64_t tick = whole * uint64_t(resolution) + rest * uint64_t(resolution) / division;
    if (tick > limit) refuse();
    return int32_t(tick);
}

void read_meta(track_reader& track, found_values& found, int32_t tick, bool& end_of_track) {
    if (track.at_end()) {
        end_of_track = true;
        return;
    }
    const uint8_t type = track.byte();
    uint32_t length = 0;
    if (!track.number(length)) {
        end_of_track = true;
        return;
    }
    // A length past the track is cut to the track.
    const std::size_t available = std::min<std::size_t>(length, track.left());
    const uint8_t* d = track.here();
    if (type == 0x2F) {
        end_of_track = true;
    } else if (type == 0x58 && available >= 2) {
        found.numerator = int8_t(d[0]);
        const int exponent = int8_t(d[1]);
        // 2^exponent rounded, then kept as the signed byte the region stores.
        const int32_t power = exponent < -1 ? 0 : exponent == -1 ? 1 : exponent >= 8 ? 0 : 1 << exponent;
        found.denominator = int8_t(uint8_t(power));
        if (found.timing && found.timing->meters.size() < file_timing::max_meters)
            found.timing->meters.push_back({tick, d[0], d[1] <= 7 ? 1 << d[1] : 0});
    } else if (type == 0x51 && available >= 3) {
        const uint32_t micros = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
        if (micros != 0) { // no tempo is made of a zero-length beat
            const float tempo = float(60000000.0 / double(micros));
            found.tempo = float(std::floor(double(tempo) * 1000.0 + 0.5) / 1000.0);
        }
    }
    track.skip(available);
}

template <class Sink>
void read_track(track_reader track, Sink& sink, found_values& found, int32_t resolution, uint32_t division,
                std::size_t& messages_left) {
    uint8_t running = 0;
    uint64_t ticks = 0;
    bool end_of_track = false;
    while (!track.at_end() && !end_of_track) {
        uint32_t delta = 0;
        if (!track.number(delta)) break;
        ticks += delta;
        const int32_t tick = region_tick(ticks, resolution, division);
        if (track.at_end()) break;
        uint8_t status = track.byte();
        bool have_first = false;
        uint8_t first = 0;
        if (status < 0x80) {
            // A data byte with no status to run on is stepped over on its own.
            if (running == 0) continue;
            first = status;
            have_first = true;
            status = running;
        }
        if (status >= 0xF0) {
            switch (status) {
            case 0xFF: read_meta(track, found, tick, end_of_track); break;
            case 0xF0:
            case 0xF7: {
                // Sysex and escape packets carry their length.
                uint32_t length = 0;
                if (!track.number(length)) end_of_track = true;
                else track.skip(length);
                break;
            }
            case 0xF1:
            case 0xF3: track.skip(1); break;
            case 0xF2: track.skip(2); break;
            default: break; // one byte in all, the undefined ones too
            }
            continue;
        }
        running = status; // only channel statuses run on
        // Counted as they come, so that a huge file is refused before it fills memory.
        if (messages_left-- == 0)
            throw err::overflow_error("midi_file_importer::import() file holds too many MIDI messages!");
        const uint8_t channel = status & 0x0F;
        const uint8_t kind = status & 0xF0;
        const bool one_data_byte = kind == 0xC0 || kind == 0xD0;
        if (!have_first) {
            if (track.at_end()) break;
            first = track.byte();
        }
        uint8_t second = 0;
        if (!one_data_byte) {
            if (track.at_end()) break;
            second = track.byte();
        }
        switch (kind) {
        case 0x80: sink.close_note(tick, first, channel, second); break;
        case 0x90:
            if (second != 0) sink.add(region_event::kind_note, tick, -1, channel, first, second);
            else sink.close_note(tick, first, channel, 0);
            break;
        case 0xA0: sink.add(region_event::kind_poly_pressure, tick, 0, channel, first, second); break;
        case 0xB0: sink.add(region_event::kind_control, tick, 0, channel, first, second); break;
        case 0xC0: sink.add(region_event::kind_program, tick, 0, channel, first, 0); break;
        case 0xD0: sink.add(region_event::kind_channel_pressure, tick, 0, channel, first, 0); break;
        default: sink.add(region_event::kind_pitch_bend, tick, 0, channel, first, second); break;
        }
    }
    const int32_t end = region_tick(ticks, resolution, division);
    sink.close_open_notes(end);
    if (found.timing) found.timing->end = std::max(found.timing->end, end);
}

template <class Sink>
void read_tracks(const uint8_t* data, std::size_t size, Sink& sink, found_values& found, int32_t resolution,
                 uint32_t track_count, uint32_t division, std::size_t messages_left) {
    uint64_t offset = header_size;
    for (uint32_t t = 0; t < track_count; ++t) {
        if (offset > size || size - offset < track_header_size || std::memcmp(data + offset, "MTrk", 4) != 0)
            refuse();
        const uint32_t length = chunks::read_be32(data + offset + 4);
        const uint64_t begin = offset + track_header_size;
        // A length past the data reads to the end of the data.
        const uint64_t end = std::min<uint64_t>(begin + length, size);
        read_track(track_reader(data, std::size_t(begin), std::size_t(end)), sink, found, resolution,
                   division, messages_left);
        offset = begin + length;
    }
}

template <class Sink>
void read_all(const uint8_t* data, std::size_t size, Sink& sink, found_values& found, int32_t resolution,
              uint32_t track_count, uint32_t division, std::size_t max_messages) {
    try {
        read_tracks(data, size, sink, found, resolution, track_count, division, max_messages);
    } catch (...) {
        sink.finish(); // events read before the error stay
        throw;
    }
    sink.finish();
}

} // namespace

void import(const uint8_t* bytes, std::size_t size, midi::midi_region& region, std::size_t max_messages,
            file_timing* timing) {
    if (size == 0) return;
    if (bytes == nullptr || size < header_size || std::memcmp(bytes, "MThd", 4) != 0) refuse();
    // A header longer than its 6 bytes: the rest is skipped, as the format asks of readers.
    const uint32_t header_length = chunks::read_be32(bytes + 4);
    if (header_length < 6 || size - 8 < header_length) refuse();
    if (header_length > 6) {
        std::vector<uint8_t> shortened(bytes, bytes + header_size);
        shortened[7] = 6;
        shortened[4] = shortened[5] = shortened[6] = 0;
        shortened.insert(shortened.end(), bytes + 8 + header_length, bytes + size);
        import(shortened.data(), shortened.size(), region, max_messages, timing);
        return;
    }
    const uint32_t track_count = uint32_t(bytes[10]) << 8 | bytes[11];
    const uint32_t division = uint32_t(bytes[12]) << 8 | bytes[13];
    if (division == 0) throw err::runtime_error("midi_file_importer::import() the division is 0 (no ticks a beat)!");

    found_values found;
    found.timing = timing;
    if (can_merge(region)) {
        bulk_sink sink(region);
        read_all(bytes, size, sink, found, region.resolution, track_count, division, max_messages);
    } else {
        direct_sink sink(region);
        read_all(bytes, size, sink, found, region.resolution, track_count, division, max_messages);
    }

    region.signature.numerator = int8_t(std::clamp(found.numerator, 1, 64));
    ++region.change_counter;
    region.signature.set_denominator(int8_t(found.denominator));
    ++region.change_counter;
    region.tempo = found.tempo;

    const int64_t bar = region.get_bar_length();
    if (bar > 0) {
        const auto& events = region.get_events();
        const int64_t d = (bar + (events.empty() ? 0 : int64_t(events.back().start))) / bar;
        const int64_t e = (int64_t(region.get_bar_rounded_end()) + 1) / bar;
        const int64_t end = bar * std::max(d, e);
        region.end = int32_t(std::min<int64_t>(end, std::numeric_limits<int32_t>::max()));
    }
    ++region.change_counter;
}

int32_t count_bars(const file_timing& timing, int32_t resolution) {
    if (resolution < 1 || timing.end <= 0) return 0;
    std::vector<file_timing::meter> meters = timing.meters;
    std::stable_sort(meters.begin(), meters.end(),
                     [](const file_timing::meter& a, const file_timing::meter& b) { return a.tick < b.tick; });
    int64_t bars = 0;
    int64_t start = 0;
    int64_t numerator = 4;
    int64_t denominator = 4;
    // Every bar that starts before `until`, in the meter since `start`.
    const auto count_to = [&](int64_t until) {
        if (until <= start) return;
        const int64_t bar = numerator * 4 * int64_t(resolution); // a bar's ticks times the denominator
        bars += ((until - start) * denominator + bar - 1) / bar;
    };
    for (const file_timing::meter& m : meters) {
        if (m.tick >= timing.end) break;
        if (m.numerator < 1 || m.denominator < 1) continue;
        count_to(m.tick);
        start = std::max<int64_t>(start, m.tick);
        numerator = m.numerator;
        denominator = m.denominator;
    }
    count_to(timing.end);
    return int32_t(std::min<int64_t>(bars, std::numeric_limits<int32_t>::max()));
}

} // namespace midi_file_importer
