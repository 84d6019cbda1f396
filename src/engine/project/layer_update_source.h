#pragma once
// What a layer set asks of the installed content when it takes a layer in: the update scripts
// of the layer's library product. The plug-in shell answers from its product configuration;
// tests answer with their own.
#include <string>
#include <vector>

#include "engine/layer/layer_playback.h"

namespace files {
class file_access;
}

namespace dsp::sampler {

class layer_update_source {
public:
    virtual ~layer_update_source() = default;
    // The product's updates in ascending version order; none for a product the content does
    // not know. Called on the thread that adds the layer.
    virtual std::vector<layer_update_entry> get_layer_updates(const std::string& product_tag) const = 0;
    // Where the entries' file references are read; null reads nothing (each entry then counts
    // as applied, as a missing file does).
    virtual const files::file_access* get_update_files() const = 0;
};

} // namespace dsp::sampler
