#pragma once
// Standard MIDI Files built byte by byte for the importer's tests and fuzz seeds.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace smf_writer {

inline std::string number(uint32_t value) {
    std::string out(1, char(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), char(0x80 | (value & 0x7F)));
    return out;
}

inline std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += char(uint8_t(b));
    return out;
}

inline std::string be32(uint32_t v) { return bytes({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}); }

inline std::string header(int format, int tracks, int division) {
    return "MThd" + be32(6) + bytes({format >> 8, format & 255, tracks >> 8, tracks & 255, division >> 8, division & 255});
}

inline std::string track(const std::string& events) { return "MTrk" + be32(uint32_t(events.size())) + events; }

// One event: delta time, then the bytes as given.
inline std::string event(uint32_t delta, std::initializer_list<int> data) { return number(delta) + bytes(data); }

inline std::string end_of_track(uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }

inline std::string tempo(uint32_t delta, uint32_t micros) {
    return event(delta, {0xFF, 0x51, 0x03, int(micros >> 16), int(micros >> 8 & 255), int(micros & 255)});
}

} // namespace smf_writer
