#include "seed_patch_files.h"

#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "plain_layer_chunks.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_fixtures.h"

namespace fuzz_seeds {

std::vector<std::tuple<std::string, std::string, std::string>> patch_file_seeds() {
    std::vector<std::tuple<std::string, std::string, std::string>> out;
    auto layer = patch_testing::rich_layer("seed layer");
    std::string bytes;
    patch_files::create_layer_chunk(bytes, *layer);
    out.emplace_back("layer_patch", "rich", bytes);
    out.emplace_back("layer_file_info", "rich", bytes);
    dsp::sampler::layer_audio plain("plain", 0);
    bytes.clear();
    patch_files::create_layer_chunk(bytes, plain);
    out.emplace_back("layer_patch", "plain", bytes);
    out.emplace_back("layer_file_info", "plain", bytes);
    // A library product's layer with its reverb switched on.
    auto product = patch_testing::rich_layer("product layer");
    product->set_product_tag("Strings");
    product->set_update_version("1.2.0.0");
    product->get_convolution().set_flag(dsp::sampler::fx_bypassed, false);
    product->get_convolution().set_parameter(1, 0.3f);
    bytes.clear();
    patch_files::create_layer_chunk(bytes, *product);
    out.emplace_back("layer_patch", "product_reverb", bytes);
    // A layer rendering in 5.1: its values record carries the layout.
    auto surround = patch_testing::rich_layer("surround layer");
    surround->set_output_configuration(dsp::sampler::audio_channel_info::from_channel_count(6));
    bytes.clear();
    patch_files::create_layer_chunk(bytes, *surround);
    out.emplace_back("layer_patch", "surround", bytes);
    bytes.clear();
    patch_files::create_section_file_chunk(bytes, *layer, 101);
    out.emplace_back("section_file_patch", "one", bytes);
    auto set = patch_testing::rich_set("seed set", 2, 100);
    bytes.clear();
    patch_files::create_layer_set_chunk(bytes, *set);
    out.emplace_back("layer_set_patch", "two_layers", bytes);
    auto project = patch_testing::named_project("seed project");
    project->append_multi(patch_testing::rich_set("a", 1, 100));
    bytes.clear();
    patch_files::create_project_chunk(bytes, *project);
    out.emplace_back("project_patch", "one_set", bytes);
    // The plaintext targets' seeds: the same files with their layer chunks unscrambled.
    const std::size_t written = out.size();
    for (std::size_t i = 0; i < written; ++i) {
        const auto [target, name, scrambled] = out[i];
        if (target != "layer_patch" && target != "section_file_patch" && target != "layer_set_patch" &&
            target != "project_patch")
            continue;
        std::string plain = scrambled;
        fuzz_plain::toggle_layer_chunk_scrambling(plain);
        out.emplace_back(target + "_plain", name, plain);
    }
    // A layer in the Saro form, its payload as stored: the reader converts it.
    dsp::sampler::layer_audio saro("saro seed", 0);
    saro.add_saro_default_modules();
    bytes.clear();
    patch_files::create_layer_chunk(bytes, saro, patch_files::layer_form::saro);
    out.emplace_back("layer_patch", "saro", bytes);
    return out;
}

} // namespace fuzz_seeds
