#include "engine/layer/layer_playback.h"

#include <algorithm>
#include <cstdlib>

namespace dsp::sampler {

namespace {

// Keys held at once before the list has to grow (the pedals can hold every key).
constexpr std::size_t reserved_keys = 256;

} // namespace

note_event_record::note_event_record() {
    sounding_.reserve(reserved_keys);
    midi::midi_message_list::reserve_nodes(int64_t(reserved_keys));
}

void note_event_record::add_note_on_event(uint8_t key, uint8_t velocity, int32_t frame_offset, uint8_t channel) {
    const uint8_t kind = sounding_.empty() ? note_event_first_on : note_event_further_on;
    events_.push_back(midi::midi_message(kind, key, velocity, 0, frame_offset));
    if (sounding_.empty()) first_note_offset_ = frame_offset;
    sounding_.push_back(int32_t(key) | int32_t(channel) << 8);
}

void note_event_record::add_note_off_event(uint8_t key, uint8_t release_velocity, int32_t frame_offset, int32_t scope) {
    sounding_.erase(std::remove_if(sounding_.begin(), sounding_.end(),
                                   [&](int32_t entry) {
                                       return (entry & 0xFF) == key && (scope == midi::every_channel || entry >> 8 == scope);
                                   }),
                    sounding_.end());
    const uint8_t kind = sounding_.empty() ? note_event_last_off : note_event_other_off;
    events_.push_back(midi::midi_message(kind, key, release_velocity, 0, frame_offset));
}

void note_event_record::end_block(int32_t frames) noexcept {
    first_note_offset_ -= frames;
    events_.clear();
}

void note_event_record::clear() noexcept {
    sounding_.clear();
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
