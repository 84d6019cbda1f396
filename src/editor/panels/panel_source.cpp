#include "editor/panels/panel_source.h"

#include "engine/layer/layer_audio.h"

namespace quendel {

std::string panel_product_name(const dsp::sampler::layer_audio& layer) {
    const std::string& configured = layer.get_info().get(product_config_text);
    return configured.empty() ? layer.get_product_tag() : configured;
}

} // namespace quendel
