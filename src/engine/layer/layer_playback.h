#pragma once
// Small records a layer keeps while it plays: the block's note events with the keys they leave
// sounding (which the layer-wide modulators of insert effects follow), and version numbers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modulation/layer_note_events.h"
#include "modulation/note_list.h"

namespace dsp::sampler {

// The note events of the running block and the keys still sounding from earlier note-ons.
// Touched only by the thread that renders the layer. The sounding notes are counted per key and
// channel, so that any number of them fit, and a note-on or a note-off takes the same short
// time however many sound; nothing allocates after construction.
class note_event_record {
public:
    note_event_record();

    // Kind 2 while other keys sound, else 1; the key then sounds on its channel (the offset is
    // remembered when it is the first).
    void add_note_on_event(uint8_t key, uint8_t velocity, int32_t frame_offset,
                           uint8_t channel = midi::held_note::no_channel);
    // Every sounding entry of the key in the scope (its channel on a layer that hears every
    // channel) goes first; kind 4 while others still sound, else 3. Kind 4 moves no follower:
    // one of them stands for all at its frame (a pedal's release of hundreds of notes).
    void add_note_off_event(uint8_t key, uint8_t release_velocity, int32_t frame_offset,
                            int32_t scope = midi::every_channel);
    // The block's end: the first-note offset moves back by the block, the events go.
    void end_block(int32_t frames) noexcept;
    void clear() noexcept;

    const note_event_list& get_events() const noexcept { return events_; }
    std::size_t get_sounding_count() const noexcept { return sounding_total_; }
    int32_t get_first_note_offset() const noexcept { return first_note_offset_; }

private:
    // Sixteen channels, then the notes without one.
    static constexpr std::size_t channel_slots = 17;
    static std::size_t slot(uint8_t channel) noexcept { return channel < 16 ? channel : channel_slots - 1; }

    note_event_list events_;
    // Notes sounding, by key and channel slot.
    std::array<std::array<uint32_t, channel_slots>, 128> sounding_{};
    std::size_t sounding_total_ = 0;
    int32_t first_note_offset_ = 0;
};

// Four numbers written "a.b.c.d".
struct version_record {
    std::array<int32_t, 4> fields{};
    bool operator==(const version_record&) const = default;
};

// Up to four "."-separated pieces read as atoi does; missing fields stay 0.
version_record parse_version(std::string_view text);
std::string format_version(const version_record& version);

// One layer update of a library product: a Lua script that layers of older update versions
// run once, in ascending version order.
struct layer_update_entry {
    version_record version;
    std::string file_url;
    bool encrypted = false;
};

} // namespace dsp::sampler
