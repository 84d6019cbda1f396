#include "vsthost/midi_schedule.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstring>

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

file_layout read_layout(const uint8_t* data, std::size_t size) {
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
            layout.not_a_track = which + " (at byte " + std::to_string(offset) + ") begins with " +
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

// A General MIDI System On: its tick, and how many channel events the importer took before it
// (its ids count them in the same walk), which places it among the events of its tick.
struct tick_reset {
    uint64_t tick;
    int32_t events_before;
};

// One track's bytes [pos, end), stepped through as the importer steps through them, for the
// tempo and time signature events with their ticks.
class meta_reader {
public:
    meta_reader(const uint8_t* data, std::size_t pos, std::size_t end) : data_(data), pos_(pos), end_(end) {}

    // events: the importer's count of the channel events it takes (all but note-offs), on from
    // the tracks before. Returns the tick where the track ends, as the importer ends its notes
    // there: its End of Track, else where its bytes end.
    uint64_t read(std::vector<tick_tempo>& tempos, std::vector<tick_signature>& signatures,
                  std::vector<tick_reset>& resets, int32_t& events) {
        uint8_t running = 0;
        uint64_t ticks = 0;
        while (pos_ < end_) {
            uint32_t delta = 0;
            if (!number(delta)) return ticks;
            ticks += delta;
            if (pos_ >= end_) return ticks;
            uint8_t status = data_[pos_++];
            bool have_first = false;
            if (status < 0x80) {
                if (running == 0) continue;
                have_first = true;
                status = running;
            }
            if (status == 0xFF) {
                if (!meta(ticks, tempos, signatures)) return ticks;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                uint32_t length = 0;
                if (!number(length)) return ticks;
                // General MIDI System On (GM 1 or 2) to any device: F0 7E <device> 09 01|03 F7.
                const uint8_t* d = data_ + pos_;
                if (status == 0xF0 && length == 5 && end_ - pos_ >= 5 && d[0] == 0x7E && d[2] == 0x09 &&
                    (d[3] == 0x01 || d[3] == 0x03) && d[4] == 0xF7)
                    resets.push_back({ticks, events});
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
            // A note-off (or a note-on of velocity 0) closes a note; every other event is one.
            const std::size_t velocity_at = pos_ + (have_first ? 0 : 1);
            if (kind != 0x80 && !(kind == 0x90 && velocity_at < end_ && data_[velocity_at] == 0) &&
                pos_ + (one_data_byte ? 1u : 2u) - (have_first ? 1u : 0u) <= end_)
                ++events;
            skip((one_data_byte ? 1u : 2u) - (have_first ? 1u : 0u));
        }
        return ticks;
    }

private:
    // False at the track's end.
    bool meta(uint64_t ticks, std::vector<tick_tempo>& tempos, std::vector<tick_signature>& signatures) {
        if (pos_ >= end_) return false;
        const uint8_t type = data_[pos_++];
        uint32_t length = 0;
        if (!number(length)) return false;
        const std::size_t available = std::min<std::size_t>(length, end_ - pos_);
        const uint8_t* d = data_ + pos_;
        if (type == 0x2F) return false;
        if (type == 0x51 && available >= 3) {
            const uint32_t micros = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
            if (micros != 0) tempos.push_back({ticks, micros});
        } else if (type == 0x58 && available >= 2 && d[0] != 0 && d[1] <= 6) {
            signatures.push_back({ticks, int8_t(std::min<int>(d[0], 64)), int8_t(1 << d[1])});
        }
        skip(available);
        return true;
    }
    bool number(uint32_t& value) noexcept {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= end_) return false;
            const uint8_t b = data_[pos_++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    void skip(uint64_t n) noexcept { pos_ += std::size_t(std::min<uint64_t>(n, end_ - pos_)); }

    const uint8_t* data_;
    std::size_t pos_;
    std::size_t end_;
};

// Ticks a beat: the division, or for an SMPTE division (frames a second and ticks a frame)
// the ticks of half a second, the beat of the fixed 120 BPM such a file is timed at.
double ticks_per_beat(uint32_t division) {
    if (!(division & 0x8000)) return double(division);
    const int fps = -int(int8_t(uint8_t(division >> 8)));
    const double rate = fps == 29 ? 29.97 : double(fps);
    return rate * double(division & 0xFF) * 0.5;
}

// end_tick: where the last track ends.
midi_time_map read_time_map(const uint8_t* data, std::size_t size, uint32_t tracks, double sample_rate,
                            std::vector<tick_reset>& resets, uint64_t& end_tick) {
    const uint32_t division = uint32_t(data[12]) << 8 | data[13];
    const double per_beat = ticks_per_beat(division);
    std::vector<tick_tempo> tempos;
    std::vector<tick_signature> signatures;
    uint64_t offset = header_size;
    int32_t events = 0;
    for (uint32_t t = 0; t < tracks && offset + track_header_size <= size; ++t) {
        if (std::memcmp(data + offset, "MTrk", 4) != 0) break;
        const uint64_t begin = offset + track_header_size;
        const uint64_t end = std::min<uint64_t>(begin + chunks::read_be32(data + offset + 4), size);
        end_tick = std::max(end_tick,
                            meta_reader(data, std::size_t(begin), std::size_t(end)).read(tempos, signatures, resets, events));
        offset = begin + chunks::read_be32(data + offset + 4);
    }
    // Of events at one tick the last track's holds; within a track the later one.
    std::vector<midi_time_map::tempo_change> tempo_changes;
    // An SMPTE division times the file in seconds: its tempo events change no time.
    if (!(division & 0x8000))
        for (const tick_tempo& t : tempos) tempo_changes.push_back({double(t.tick) / per_beat, 60000000.0 / double(t.micros)});
    std::vector<midi_time_map::signature_change> signature_changes;
    for (const tick_signature& s : signatures)
        signature_changes.push_back({double(s.tick) / per_beat, s.numerator, s.denominator});
    return midi_time_map(sample_rate, std::move(tempo_changes), std::move(signature_changes));
}

// What the importer refused, where it is: a chunk in a track's place, or a track whose times
// pass what a tick count holds; else the importer's own words.
std::string why_not_read(const uint8_t* data, std::size_t size, const file_layout& layout, const std::string& theirs) {
    if (!layout.not_a_track.empty()) return layout.not_a_track;
    uint64_t offset = header_size;
    for (uint32_t t = 0; t < layout.present; ++t) {
        const uint64_t begin = offset + track_header_size;
        const uint64_t end = std::min<uint64_t>(begin + chunks::read_be32(data + offset + 4), size);
        std::vector<tick_tempo> tempos;
        std::vector<tick_signature> signatures;
        std::vector<tick_reset> resets;
        int32_t events = 0;
        const uint64_t ticks =
            meta_reader(data, std::size_t(begin), std::size_t(end)).read(tempos, signatures, resets, events);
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
    const file_layout layout = read_layout(data, bytes.size());
    if (!layout.truncated.empty() && !allow_truncated)
        throw err::runtime_error(truncated_text + layout.truncated +
                                 " (--allow-truncated plays the part that is there)");

    // A cut file is read as one of the tracks that begin in it, each to the end of the data.
    std::string readable = bytes;
    if (!layout.truncated.empty()) {
        readable[10] = char(layout.present >> 8);
        readable[11] = char(layout.present & 0xFF);
    }
    // At the file's own division the region's ticks are the file's.
    midi::midi_region region{int32_t(division)};
    try {
        midi_file_importer::import(readable, region, max_messages);
    } catch (const err::overflow_error&) {
        throw too_many();
    } catch (const err::exception& e) {
        throw err::runtime_error("cannot read the MIDI file " + name + ": " +
                                 why_not_read(data, bytes.size(), layout, e.what()));
    }
    midi_schedule schedule;
    schedule.truncated = layout.truncated;
    std::vector<tick_reset> resets;
    uint64_t end_tick = 0;
    schedule.time = read_time_map(data, bytes.size(), layout.present, sample_rate, resets, end_tick);
    const double per_beat = ticks_per_beat(division);
    const auto frame_of = [&](int32_t tick) {
        return uint64_t(std::llround(schedule.time.frame_of_beat(double(std::max(tick, 0)) / per_beat)));
    };
    const auto frame_of_file_tick = [&](uint64_t tick) {
        return frame_of(int32_t(std::min<uint64_t>(tick, uint64_t(std::numeric_limits<int32_t>::max()))));
    };

    const auto& events = region.get_events();
    // The importer ends open notes with their track; one still open ends with the file.
    int32_t last_tick = 0;
    std::size_t message_count = 0;
    for (const midi::region_event& e : events) {
        last_tick = std::max({last_tick, e.start, e.end});
        message_count += e.kind == midi::region_event::kind_note ? 2 : 1;
    }
    if (message_count > max_messages) throw too_many();
    // At one frame: note-offs, so that a note played again right after its end starts anew;
    // then controllers, programs and bends, so that the notes start with them; then note-ons;
    // last the ends of notes that start at that frame too. Of one kind, in the file's order
    // (the importer's ids count the events as read; the region keeps the last of a tick first):
    // an RPN's data entry after its selection, a program change after its bank.
    struct ordered {
        timed_midi_message message;
        int order;
        int32_t id;
    };
    std::vector<ordered> all;
    for (const midi::region_event& e : events) {
        const uint8_t status = midi::region_event::status_of_kind(e.kind);
        if (status == 0 || status >= 0xF0) continue;
        const uint8_t channel = uint8_t(e.channel & 0x0F);
        timed_midi_message m;
        m.frame = frame_of(e.start);
        m.data[0] = uint8_t(status | channel);
        m.data[1] = uint8_t(e.data1 & 0x7F);
        m.data[2] = uint8_t(e.data2 & 0x7F);
        if (e.kind != midi::region_event::kind_note) {
            all.push_back({m, 1, e.id});
            continue;
        }
        if (m.data[2] == 0) continue;
        schedule.note_channels = uint16_t(schedule.note_channels | 1u << channel);
        all.push_back({m, 2, e.id});
        timed_midi_message off;
        off.frame = frame_of(e.end < 0 ? last_tick : std::max(e.end, e.start));
        off.data[0] = uint8_t(0x80 | channel);
        off.data[1] = m.data[1];
        off.data[2] = uint8_t(e.data3 & 0x7F);
        all.push_back({off, off.frame == m.frame ? 3 : 0, e.id});
    }
    if (schedule.note_channels == 0) {
        if (!layout.truncated.empty())
            throw err::runtime_error(truncated_text + layout.truncated + ", before any note");
        throw err::runtime_error("no MIDI notes in " + name);
    }
    std::stable_sort(all.begin(), all.end(), [](const ordered& a, const ordered& b) {
        if (a.message.frame != b.message.frame) return a.message.frame < b.message.frame;
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    schedule.messages.reserve(all.size());
    for (const ordered& o : all) schedule.messages.push_back(o.message);
    schedule.end_frame = std::max(frame_of_file_tick(end_tick), schedule.messages.back().frame);
    // A reset goes before the first message of a later frame, or of its frame and no note-off
    // that the file has after it.
    for (const tick_reset& r : resets) {
        const uint64_t frame = frame_of_file_tick(r.tick);
        const auto after = std::find_if(all.begin(), all.end(), [&](const ordered& o) {
            return o.message.frame > frame || (o.message.frame == frame && o.order >= 1 && o.id > r.events_before);
        });
        schedule.general_midi_resets.push_back({frame, std::size_t(after - all.begin())});
    }
    std::stable_sort(schedule.general_midi_resets.begin(), schedule.general_midi_resets.end(),
                     [](const midi_schedule::reset& a, const midi_schedule::reset& b) { return a.before < b.before; });
    return schedule;
}

} // namespace vst
