#include "engine/layer/layer_playback.h"

#include <algorithm>
#include <cstdlib>

namespace dsp::sampler {

namespace {

// Events of one block in the shared node pool: a block's notes, each pedal's release standing
// as two.
constexpr std::size_t reserved_events = 256;

} // namespace

note_event_record::note_event_record() { midi::midi_message_list::reserve_nodes(int64_t(reserved_events)); }

void note_event_record::add_note_on_event(uint8_t key, uint8_t velocity, int32_t frame_offset, uint8_t channel) {
    const uint8_t kind = sounding_total_ == 0 ? note_event_first_on : note_event_further_on;
    events_.push_back(midi::midi_message(kind, key, velocity, 0, frame_offset));
    if (sounding_total_ == 0) first_note_offset_ = frame_offset;
    uint32_t& count = sounding_[key & 0x7F][slot(channel)];
    if (count == UINT32_MAX) return;
    ++count;
    ++sounding_total_;
}

void note_event_record::add_note_off_event(uint8_t key, uint8_t release_velocity, int32_t frame_offset, int32_t scope) {
    std::array<uint32_t, channel_slots>& counts = sounding_[key & 0x7F];
    const auto end = [&](uint32_t& count) {
        sounding_total_ -= count;
        count = 0;
    };
    if (scope == midi::every_channel) {
        for (uint32_t& count : counts) end(count);
    } else if (scope >= 0 && scope < 16) {
        end(counts[std::size_t(scope)]);
    }
    const uint8_t kind = sounding_total_ == 0 ? note_event_last_off : note_event_other_off;
    if (kind == note_event_other_off && !events_.empty() && kind_of(events_.back()) == note_event_other_off &&
        events_.back().offset == frame_offset)
        return;
    events_.push_back(midi::midi_message(kind, key, release_velocity, 0, frame_offset));
}

void note_event_record::end_block(int32_t frames) noexcept {
    first_note_offset_ -= frames;
    events_.clear();
}

void note_event_record::clear() noexcept {
    for (auto& counts : sounding_) counts.fill(0);
    sounding_total_ = 0;
    events_.clear();
}

version_record parse_version(std::string_view text) {
    version_record v;
    std::size_t field = 0;
    while (!text.empty() && field < v.fields.size()) {
        const std::size_t dot = text.find('.');
        const std::string piece(text.substr(0, dot));
        v.fields[field++] = std::atoi(piece.c_str());
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return v;
}

std::string format_version(const version_record& version) {
    std::string out;
    for (std::size_t i = 0; i < version.fields.size(); ++i) {
        if (i != 0) out += '.';
        out += std::to_string(version.fields[i]);
    }
    return out;
}

} // namespace dsp::sampler
