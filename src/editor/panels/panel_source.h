#pragma once
// Where a layer's custom panel comes from: the product configuration its patch information
// names (text 7), or, for a layer whose information has none, the library product its file
// records. And the title the panel's alerts carry.
#include <cstdint>
#include <string>

namespace dsp::sampler {
class layer_audio;
}

namespace quendel {

inline constexpr const char* panel_alert_title = "Alert!";
// The picture of the panel's page while no panel picture covers it (the construction's).
inline constexpr uint32_t panel_page_picture = 7;
inline constexpr std::size_t product_config_text = 7;

std::string panel_product_name(const dsp::sampler::layer_audio& layer);

} // namespace quendel
