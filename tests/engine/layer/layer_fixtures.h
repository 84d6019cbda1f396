#pragma once
// Zones and sections for the layer tests, generated here: an audio zone over a small paged
// test sample, a MIDI-file zone, and plain sections.
#include <memory>
#include <string>

#include "modulation/midi_region_ex.h"
#include "voice/keygroup.h"
#include "voice/voice_test_sources.h"
#include "voice/zone.h"

namespace test_support {

inline dsp::sampler::zone_settings zone_keys(int32_t section, int32_t low, int32_t high) {
    dsp::sampler::zone_settings s;
    s.section_id = section;
    s.key_low = low;
    s.key_high = high;
    s.root_key = low;
    return s;
}

inline dsp::sampler::zone audio_zone(audio::audio_sample_source* source, int32_t section, int32_t low, int32_t high) {
    const dsp::sampler::zone_sample part(source, nullptr, "test sample");
    return dsp::sampler::zone(zone_keys(section, low, high), part);
}

inline dsp::sampler::zone midi_zone(int32_t low, int32_t high) {
    return dsp::sampler::zone(zone_keys(0, low, high), midi::midi_region_ex(), nullptr);
}

inline std::unique_ptr<dsp::sampler::keygroup> section(int32_t id, const std::string& name = "section") {
    dsp::sampler::keygroup_settings s;
    s.id = id;
    s.name = name;
    return std::make_unique<dsp::sampler::keygroup>(s);
}

} // namespace test_support
