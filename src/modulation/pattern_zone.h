#pragma once
// The MIDI-file zone that holds one arranger pattern, as the arranger sees it. Zones belong to
// the voice layer, which sits above this one; the few operations the arranger needs are
// declared here and defined beside the zone (voice/pattern_zone.cpp).
//
// A pattern_zone holds one reference to its zone; copies share it.
#include <cstdint>
#include <string>

#include "base/chunks/chunk.h"

namespace midi {
class midi_region_ex;
}

namespace dsp::sampler {

class zone;

class pattern_zone {
public:
    pattern_zone() noexcept = default;
    pattern_zone(const pattern_zone& other) noexcept;
    pattern_zone(pattern_zone&& other) noexcept : zone_(other.zone_) { other.zone_ = nullptr; }
    pattern_zone& operator=(pattern_zone other) noexcept {
        std::swap(zone_, other.zone_);
        return *this;
    }
    ~pattern_zone();

    // A MIDI-file zone around a copy of the region that shares its play list: key range
    // 0..127, root 0, the region's name as the zone's name.
    static pattern_zone around(const midi::midi_region_ex& region);
    // A zone read from a "zone" chunk; throws err::runtime_error for a bad chunk and for a
    // zone that holds no MIDI file.
    static pattern_zone load(const chunks::chunk& zone_chunk);

    explicit operator bool() const noexcept { return zone_ != nullptr; }
    const zone* get() const noexcept { return zone_; }
    midi::midi_region_ex* region() const noexcept;
    std::string name() const;
    // The zone's "zone" chunk appended to out (copy and paste); returns its size.
    uint64_t write_raw(std::string& out) const;

private:
    explicit pattern_zone(zone* adopted) noexcept : zone_(adopted) {}
    zone* zone_ = nullptr;
};

} // namespace dsp::sampler
