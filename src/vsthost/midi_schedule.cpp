#include "vsthost/midi_schedule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "modulation/midi_file_importer.h"
#include "modulation/midi_region.h"

namespace vst {

// ---- time map ----------------------------------------------------------------------------------

midi_time_map::midi_time_map(double sample_rate) : midi_time_map(sample_rate, {}, {}) {}

midi_time_map::midi_time_map(double sample_rate, std::vector<tempo_change> tempos,
                             std::vector<signature_change> signatures)
    : sample_rate_(sample_rate) {
    const auto by_beat = [](const auto& a, const auto& b) { return a.beat < b.beat; };
    std::stable_sort(tempos.begin(), tempos.end(), by_beat);
    segments_.push_back({0.0, 0.0, 120.0});
    for (const tempo_change& t : tempos) {
        if (!(t.tempo > 0.0) || !std::isfinite(t.tempo) || !std::isfinite(t.beat)) continue;
        segment& last = segments_.back();
        const double beat = std::max(t.beat, 0.0);
        if (beat <= last.beat) {
            last.tempo = t.tempo;
            continue;
        }
        segments_.push_back({beat, last.frame + (beat - last.beat) * 60.0 / last.tempo * sample_rate_, t.tempo});
    }
    std::stable_sort(signatures.begin(), signatures.end(), by_beat);
    signatures_.push_back({0.0, 4, 4});
    for (const signature_change& s : signatures) {
        if (s.numerator <= 0 || s.denominator <= 0 || !std::isfinite(s.beat)) continue;
        signature_change& last = signatures_.back();
        const double beat = std::max(s.beat, 0.0);
        if (beat <= last.beat) {
            last.numerator = s.numerator;
            last.denominator = s.denominator;
            continue;
        }
        signatures_.push_back({beat, s.numerator, s.denominator});
    }
}

double midi_time_map::frame_of_beat(double beat) const noexcept {
    const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), beat,
                                        [](double b, const segment& s) { return b < s.beat; });
    const segment& s = *(after - 1);
    return s.frame + (beat - s.beat) * 60.0 / s.tempo * sample_rate_;
}

midi_time_map::position midi_time_map::at_frame(double frame) const noexcept {
    const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), frame,
                                        [](double f, const segment& s) { return f < s.frame; });
    const segment& s = *(after - 1);
    position p;
    p.tempo = s.tempo;
    p.beat = s.beat + (frame - s.frame) / sample_rate_ * s.tempo / 60.0;
    const auto sig_after = std::upper_bound(signatures_.begin() + 1, signatures_.end(), p.beat,
                                            [](double b, const signature_change& c) { return b < c.beat; });
    const signature_change& c = *(sig_after - 1);
    p.numerator = c.numerator;
    p.denominator = c.denominator;
    const double bar = double(c.numerator) * 4.0 / double(c.denominator);
    p.bar_start = c.beat + std::floor((p.beat - c.beat) / bar + 1e-9) * bar;
    return p;
}

// ---- the file's layout and meta events -----------------------------------------------------------

namespace {

constexpr std::size_t header_size = 14;
constexpr std::size_t track_header_size = 8;

// The chunks the header announces, against the bytes there are.
struct file_layout {
    uint32_t tracks = 0;
    uint32_t present = 0; // tracks whose chunk header is in the file
    std::string truncated;
    // Where a track should begin and another chunk does, said as a person reads it.
    std::string not_a_track;
};

// A chunk's tag as text: its letters, or its bytes in hexadecimal where they are not letters.
std::string tag_text(const uint8_t* tag) {
    std::string letters = "\"";
    for (int i = 0; i < 4; ++i) letters += char(tag[i]);
    letters += '"';
    bool printable = true;
    for (int i = 0; i < 4; ++i) printable = printable && tag[i] >= 0x20 && tag[i] < 0x7F;
    if (printable) return letters;
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", tag[0], tag[1], tag[2], tag[3]);
    return std::string("the bytes ") + text;
}

// shift: what the file's offsets add to the data's (a header longer than 6 bytes, dropped).
file_layout read_layout(const uint8_t* data, std::size_t size, std::size_t shift) {
    file_layout layout;
    layout.tracks = uint32_t(data[10]) << 8 | data[11];
    uint64_t offset = header_size;
    for (uint32_t t = 0; t < layout.tracks; ++t) {
        const std::string which = "track " + std::to_string(t + 1) + " of " + std::to_string(layout.tracks);
        if (offset >= size) {
            layout.truncated = "it ends before " + which;
            return layout;
        }
        if (size - offset < track_header_size) {
            layout.truncated = "it ends inside the header of " + which;
            return layout;
        }
        // Another chunk is the importer's to refuse, not a sign of a cut.
        if (std::memcmp(data + offset, "MTrk", 4) != 0) {
            layout.not_a_track = which + " (at byte " + std::to_string(offset + shift) + ") begins with " +
                                 tag_text(data + offset) + ", not with \"MTrk\" as a track does";
            return layout;
        }
        ++layout.present;
        const uint32_t length = chunks::read_be32(data + offset + 4);
        const uint64_t begin = offset + track_header_size;
        if (begin + length > size) {
            layout.truncated = "it ends inside " + which + ", after " + std::to_string(size - begin) + " of its " +
                               std::to_string(length) + " bytes";
            return layout;
        }
        offset = begin + length;
    }
    return layout;
}

struct tick_tempo {
    uint64_t tick;
    uint32_t micros;
};
struct tick_signature {
    uint64_t tick;
    int8_t numerator;
    int8_t denominator;
};
// A channel message as the file has it, or a General MIDI System On (no data): its tick, and
// its place in the file's order (the tracks one after the other, each in its own order).
struct tick_message {
    uint64_t tick;
    uint64_t place;
    uint8_t data[3];
};

// What the walk of the tracks finds.
struct file_events {
    std::vector<tick_tempo> tempos;
    std::vector<tick_signature> signatures;
    std::vector<tick_message> messages;
    std::vector<tick_message> resets;
    uint64_t places = 0;
    // Where the last track ends.
    uint64_t end_tick = 0;
};

// One track's bytes [pos, end), stepped through as the importer steps through them: its tempo
// and time signature events, its channel messages and its General MIDI System On messages. A
// note the track leaves sounding ends where the track ends, as the importer ends it. What
// makes the track unreadable stops the reading there and is kept as its fault: an event
// without a status byte, and, in a track whose bytes are all in the file, a delta time or an
// event that the track's end cuts (a delta with no event after it, a meta event or system
// exclusive message longer than what is left).
class track_reader {
public:
    // shift: what the file's offsets add to the data's (a header longer than 6 bytes, dropped).
    track_reader(const uint8_t* data, std::size_t pos, std::size_t end, bool whole = true, std::size_t shift = 0)
        : data_(data), pos_(pos), end_(end), whole_(whole), shift_(shift) {}

    // Returns the tick where the track ends, as the importer ends its notes there: its End of
    // Track, else where its bytes end (or its fault).
    uint64_t read(file_events& found) {
        uint8_t running = 0;
        uint64_t ticks = 0;
        open_.fill(0);
        while (pos_ < end_) {
            const std::size_t delta_at = pos_;
            uint32_t delta = 0;
            if (!number(delta, "a delta time")) break;
            ticks += delta;
            if (pos_ >= end_) {
                cut("ends in a delta time (at byte " + byte(delta_at) + ") with no event after it");
                break;
            }
            const std::size_t event_at = pos_;
            uint8_t status = data_[pos_++];
            bool have_first = false;
            if (status < 0x80) {
                if (running == 0) {
                    fault_ = "has an event at byte " + byte(event_at) + " without a status byte (it begins with " +
                             hex(status) + ", a data byte, and no event before it in the track gives one)";
                    break;
                }
                have_first = true;
                status = running;
            }
            if (status == 0xFF) {
                if (!meta(ticks, found, event_at)) break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                uint32_t length = 0;
                if (!number(length, "the length of a system exclusive message")) break;
                if (!fits(length, "a system exclusive message", event_at)) break;
                // General MIDI System On (GM 1 or 2) to any device: F0 7E <device> 09 01|03 F7.
                const uint8_t* d = data_ + pos_;
                if (status == 0xF0 && length == 5 && end_ - pos_ >= 5 && d[0] == 0x7E && d[2] == 0x09 &&
                    (d[3] == 0x01 || d[3] == 0x03) && d[4] == 0xF7)
                    found.resets.push_back({ticks, found.places++, {}});
                skip(length);
                continue;
            }
            if (status >= 0xF0) {
                skip(status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0);
                continue;
            }
            running = status;
            const uint8_t kind = status & 0xF0;
            const bool one_data_byte = kind == 0xC0 || kind == 0xD0;
            const std::size_t needed = (one_data_byte ? 1u : 2u) - (have_first ? 1u : 0u);
            if (end_ - pos_ < needed) {
                cut("ends inside the event at byte " + byte(event_at) + " (a message of status " + hex(status) +
                    " has " + std::string(one_data_byte ? "1 data byte" : "2 data bytes") + ")");
                break;
            }
            uint8_t bytes[2] = {have_first ? data_[pos_ - 1] : data_[pos_], 0};
            if (!one_data_byte) bytes[1] = data_[pos_ + (have_first ? 0 : 1)];
            pos_ += needed;
            add(found, ticks, status, bytes[0] & 0x7F, one_data_byte ? 0 : bytes[1] & 0x7F);
        }
        for (uint32_t key = 0; key < open_.size(); ++key)
            for (; open_[key] > 0; --open_[key])
                found.messages.push_back({ticks, found.places++, {uint8_t(0x80 | key >> 7), uint8_t(key & 0x7F), 0}});
        return ticks;
    }

    // What makes the track unreadable, said after "track N of M"; empty for none.
    const std::string& fault() const noexcept { return fault_; }

private:
    void add(file_events& found, uint64_t ticks, uint8_t status, uint8_t first, uint8_t second) {
        const uint8_t kind = status & 0xF0;
        const uint32_t key = uint32_t(status & 0x0F) << 7 | first;
        if (kind == 0x90 && second != 0) {
            ++open_[key];
        } else if (kind == 0x80 || kind == 0x90) {
            // A note-on of velocity 0 is a note-off.
            status = uint8_t(0x80 | (status & 0x0F));
            if (open_[key] > 0) --open_[key];
        }
        found.messages.push_back({ticks, found.places++, {status, first, second}});
    }
    // False at the track's end.
    bool meta(uint64_t ticks, file_events& found, std::size_t event_at) {
        if (pos_ >= end_) {
            cut("ends inside the meta event at byte " + byte(event_at) + ", before its type");
            return false;
        }
        const uint8_t type = data_[pos_++];
        uint32_t length = 0;
        if (!number(length, "the length of a meta event")) return false;
        if (type == 0x2F) return false;
        if (!fits(length, "a meta event (type " + hex(type) + ")", event_at)) return false;
        const std::size_t available = std::min<std::size_t>(length, end_ - pos_);
        const uint8_t* d = data_ + pos_;
        if (type == 0x51 && available >= 3) {
            const uint32_t micros = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
            if (micros != 0) found.tempos.push_back({ticks, micros});
        } else if (type == 0x58 && available >= 2 && d[0] != 0 && d[1] <= 6) {
            found.signatures.push_back({ticks, int8_t(std::min<int>(d[0], 64)), int8_t(1 << d[1])});
        }
        skip(available);
        return true;
    }
    // False at the track's end, or past the 4 bytes a number may take.
    bool number(uint32_t& value, const char* what) {
        const std::size_t at = pos_;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= end_) {
                cut("ends inside " + std::string(what) + " (at byte " + byte(at) + ")");
                return false;
            }
            const uint8_t b = data_[pos_++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        fault_ = "has " + std::string(what) + " at byte " + byte(at) + " longer than the 4 bytes a MIDI file's numbers take";
        return false;
    }
    // Whether length bytes of the event at event_at are in the track; else its fault.
    bool fits(uint32_t length, const std::string& what, std::size_t event_at) {
        if (length <= end_ - pos_) return true;
        cut("has " + what + " at byte " + byte(event_at) + " of " + std::to_string(length) +
            " bytes, longer than the " + std::to_string(end_ - pos_) + " left in the track");
        return !whole_;
    }
    // A track that the file's end cuts (a truncated file read as far as it goes) ends there.
    void cut(const std::string& what) {
        if (whole_) fault_ = what;
    }
    std::string byte(std::size_t at) const { return std::to_string(at + shift_); }
    static std::string hex(uint8_t value) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", value);
        return text;
    }
    void skip(uint64_t n) noexcept { pos_ += std::size_t(std::min<uint64_t>(n, end_ - pos_)); }

    const uint8_t* data_;
    std::size_t pos_;
    std::size_t end_;
    bool whole_;
    std::size_t shift_;
    std::string fault_;
    // Notes sounding, by channel and key.
    std::array<uint32_t, 16 * 128> open_{};
};

// Ticks a beat: the division, or for an SMPTE division (frames a second and ticks a frame)
// the ticks of half a second, the beat of the fixed 120 BPM such a file is timed at.
double ticks_per_beat(uint32_t division) {
    if (!(division & 0x8000)) return double(division);
    const int fps = -int(int8_t(uint8_t(division >> 8)));
    const double rate = fps == 29 ? 29.97 : double(fps);
    return rate * double(division & 0xFF) * 0.5;
}

// The tracks one after the other; the time map from their tempo and signature events.
file_events read_events(const uint8_t* data, std::size_t size, uint32_t tracks, double sample_rate,
                        midi_time_map& time) {
    const uint32_t division = uint32_t(data[12]) << 8 | data[13];
    const double per_beat = ticks_per_beat(division);
    file_events found;
    uint64_t offset = header_size;
    for (uint32_t t = 0; t < tracks && offset + track_header_size <= size; ++t) {
        if (std::memcmp(data + offset, "MTrk", 4) != 0) break;
        const uint64_t begin = offset + track_header_size;
        const uint64_t end = std::min<uint64_t>(begin + chunks::read_be32(data + offset + 4), size);
        found.end_tick = std::max(found.end_tick, track_reader(data, std::size_t(begin), std::size_t(end)).read(found));
        offset = begin + chunks::read_be32(data + offset + 4);
    }
    // Of events at one tick the last track's holds; within a track the later one.
    std::vector<midi_time_map::tempo_change> tempo_changes;
    // An SMPTE division times the file in seconds: its tempo events change no time.
    if (!(division & 0x8000))
        for (const tick_tempo& t : found.tempos)
            tempo_changes.push_back({double(t.tick) / per_beat, 60000000.0 / double(t.micros)});
    std::vector<midi_time_map::signature_change> signature_changes;
    for (const tick_signature& s : found.signatures)
        signature_changes.push_back({double(s.tick) / per_beat, s.numerator, s.denominator});
    time = midi_time_map(sample_rate, std::move(tempo_changes), std::move(signature_changes));
    return found;
}

// The first track that cannot be read as a whole: "track 2 of 3 ends in a delta time (at byte
// 57) with no event after it"; empty when every track reads. The last track of a truncated file
// ends where the file does. shift: as the track_reader's.
std::string first_track_fault(const uint8_t* data, std::size_t size, const file_layout& layout, std::size_t shift) {
    uint64_t offset = header_size;
    for (uint32_t t = 0; t < layout.present; ++t) {
        const uint64_t begin = offset + track_header_size;
        const uint64_t length = chunks::read_be32(data + offset + 4);
        const bool whole = begin + length <= size;
        const uint64_t end = whole ? begin + length : size;
        file_events found;
        track_reader reader(data, std::size_t(begin), std::size_t(end), whole, shift);
        reader.read(found);
        if (!reader.fault().empty())
            return "track " + std::to_string(t + 1) + " of " + std::to_string(layout.tracks) + " " + reader.fault();
        offset = begin + length;
    }
    return std::string();
}

// What the importer refused, where it is: a chunk in a track's place, or a track whose times
// pass what a tick count holds; else the importer's own words.
std::string why_not_read(const uint8_t* data, std::size_t size, const file_layout& layout, const std::string& theirs) {
    if (!layout.not_a_track.empty()) return layout.not_a_track;
    uint64_t offset = header_size;
    for (uint32_t t = 0; t < layout.present; ++t) {
        const uint64_t begin = offset + track_header_size;
        const uint64_t end = std::min<uint64_t>(begin + chunks::read_be32(data + offset + 4), size);
        file_events found;
        const uint64_t ticks = track_reader(data, std::size_t(begin), std::size_t(end)).read(found);
        if (ticks > uint64_t(std::numeric_limits<int32_t>::max()))
            return "track " + std::to_string(t + 1) + " of " + std::to_string(layout.tracks) + " lasts " +
                   std::to_string(ticks) + " ticks, more than the " +
                   std::to_string(std::numeric_limits<int32_t>::max()) + " a MIDI file can time";
        offset = begin + chunks::read_be32(data + offset + 4);
    }
    return theirs;
}

} // namespace

// ---- schedule ------------------------------------------------------------------------------------

midi_schedule schedule_midi_file(const std::string& given, double sample_rate, const std::string& name,
                                 std::size_t max_messages, bool allow_truncated) {
    const auto too_many = [&] {
        return err::runtime_error("the MIDI file " + name + " holds more than " +
                                  std::to_string(max_messages) +
                                  " MIDI messages to play, more than one render takes");
    };
    const auto not_midi = [&](const std::string& why) {
        return err::runtime_error("cannot read the MIDI file " + name + ": not a MIDI file (" + why + ")");
    };
    if (given.empty()) throw not_midi("it is empty");
    if (given.size() < 4 || given.compare(0, 4, "MThd") != 0) throw not_midi("it does not begin with \"MThd\"");
    const std::string truncated_text = "the MIDI file " + name + " is truncated: ";
    if (given.size() < header_size) throw err::runtime_error(truncated_text + "it ends inside its header");
    // A header may be longer than its 6 bytes: readers skip the rest, and so does this one.
    const uint32_t header_length = chunks::read_be32(reinterpret_cast<const uint8_t*>(given.data()) + 4);
    if (header_length < 6)
        throw not_midi("its header holds " + std::to_string(header_length) + " bytes, fewer than the 6 it needs");
    if (given.size() - 8 < header_length) throw err::runtime_error(truncated_text + "it ends inside its header");
    std::string shortened;
    if (header_length > 6) {
        shortened = given.substr(0, 8) + given.substr(8, 6) + given.substr(8 + std::size_t(header_length));
        shortened[4] = shortened[5] = shortened[6] = 0;
        shortened[7] = 6;
    }
    const std::string& bytes = header_length > 6 ? shortened : given;

    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint32_t division = uint32_t(data[12]) << 8 | data[13];
    if (division == 0)
        throw err::runtime_error("cannot read the MIDI file " + name + ": its division is 0 (no ticks a beat)");
    if ((division & 0x8000) && (division & 0xFF) == 0)
        throw err::runtime_error("cannot read the MIDI file " + name + ": its SMPTE division gives 0 ticks a frame");
    const std::size_t shift = std::size_t(header_length - 6);
    const file_layout layout = read_layout(data, bytes.size(), shift);
    if (!layout.truncated.empty() && !allow_truncated)
        throw err::runtime_error(truncated_text + layout.truncated +
                                 " (--allow-truncated plays the part that is there)");

    // A track the importer would read in part, or as other bytes than the file means, plays
    // nothing.
    if (const std::string fault = first_track_fault(data, bytes.size(), layout, shift);
        !fault.empty())
        throw err::runtime_error("cannot read the MIDI file " + name + ": " + fault);

    // A cut file is read as one of the tracks that begin in it, each to the end of the data.
    std::string readable = bytes;
    if (!layout.truncated.empty()) {
        readable[10] = char(layout.present >> 8);
        readable[11] = char(layout.present & 0xFF);
    }
    // The importer's reading refuses what is no readable MIDI file, and a file of too many
    // messages before it fills memory; the messages themselves are taken from the file as it
    // orders them.
    try {
        midi::midi_region region{int32_t(division)};
        midi_file_importer::import(readable, region, max_messages);
    } catch (const err::overflow_error&) {
        throw too_many();
    } catch (const err::exception& e) {
        throw err::runtime_error("cannot read the MIDI file " + name + ": " +
                                 why_not_read(data, bytes.size(), layout, e.what()));
    }
    midi_schedule schedule;
    schedule.truncated = layout.truncated;
    file_events found = read_events(data, bytes.size(), layout.present, sample_rate, schedule.time);
    const double per_beat = ticks_per_beat(division);
    const auto frame_of = [&](uint64_t tick) {
        return uint64_t(std::llround(schedule.time.frame_of_beat(double(tick) / per_beat)));
    };
    if (found.messages.size() > max_messages) throw too_many();
    for (const tick_message& m : found.messages)
        if ((m.data[0] & 0xF0) == 0x90) schedule.note_channels = uint16_t(schedule.note_channels | 1u << (m.data[0] & 0x0F));
    if (schedule.note_channels == 0) {
        if (!layout.truncated.empty())
            throw err::runtime_error(truncated_text + layout.truncated + ", before any note");
        throw err::runtime_error("no MIDI notes in " + name);
    }
    // The messages of one tick in the file's order, as a player sends them: a pedal before the
    // note-off it holds, an all-notes-off after the note it ends, a bank before its program, an
    // RPN's data entry after its selection, a note ended and struck again as the file has it.
    // The tracks of a file play side by side; at one tick the first track's messages go first.
    const auto in_order = [](const tick_message& a, const tick_message& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.place < b.place;
    };
    std::stable_sort(found.messages.begin(), found.messages.end(), in_order);
    schedule.messages.reserve(found.messages.size());
    for (const tick_message& m : found.messages)
        schedule.messages.push_back({frame_of(m.tick), {m.data[0], m.data[1], m.data[2]}});
    schedule.end_frame = std::max(frame_of(found.end_tick), schedule.messages.back().frame);
    // A reset keeps its place among the messages.
    std::stable_sort(found.resets.begin(), found.resets.end(), in_order);
    for (const tick_message& r : found.resets) {
        const auto after = std::lower_bound(found.messages.begin(), found.messages.end(), r, in_order);
        schedule.general_midi_resets.push_back({frame_of(r.tick), std::size_t(after - found.messages.begin())});
    }
    return schedule;
}

} // namespace vst
