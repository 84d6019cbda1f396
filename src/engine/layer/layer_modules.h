#pragma once
// What the layer's MIDI modules and MIDI-file previews (layer_modules.cpp) hand to the editor.
#include <cstdint>
#include <string>

namespace dsp::sampler {

// Which MIDI file a preview plays: an id and two texts (its folder and name, as the browser
// knows them).
struct midi_file_identity {
    int32_t id = 0;
    std::string folder;
    std::string name;
    bool operator==(const midi_file_identity&) const = default;
};

} // namespace dsp::sampler
