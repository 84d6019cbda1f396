#pragma once
// The layer's level over a block: the layer's volume times the layer section's, and the layer's
// pan plus the layer section's (heard as a balance), four glides that a controller starts at its
// own frame (level_glides). Every other section keeps a level of its own volume and pan.
#include <cstdint>

#include "voice/level_glides.h"

namespace dsp::sampler {

class layer_level : public level_glides {
public:
    enum glide : uint8_t { layer_volume, section_volume, layer_pan, section_pan };

    layer_level() noexcept : level_glides(2, 2) {}
};

} // namespace dsp::sampler
