#include "seed_dsp_chunks.h"

#include <memory>

#include "fuzz_input.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/test_fx_modules.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/dsp_module_list.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/modulation_copy.h"
#include "modulation/test_modules.h"

namespace fuzz_seeds {

using namespace dsp::sampler;
using fuzz_input::written;

std::map<std::string, std::string> modulation_chunk_seeds() {
    media_synchronization clock;
    dsp_module_list modules;
    for (int32_t id = 1; id <= 2; ++id)
        modules.add(std::make_unique<module_test::test_module>("GLIDE # " + std::to_string(id), id, 2, &clock));
    dsp_modifier_list assignments;
    assignments.set_name("rack");
    assignments.add(std::make_unique<dsp_modifier>(1, source_glide, 2, 0, destination_pitch, 0.0f, 0.0f, 100.0f, -30.0f,
                                                   0, modifier_selected, 127, 0));
    assignments.add(std::make_unique<dsp_modifier>(2, source_mod_wheel, 0, 0, 29, 0.5f, 0.0f, 100.0f, -30.0f, 1, 0,
                                                   127, 0));
    const dsp_module& first = *modules.begin();
    const dsp_modifier& one = *assignments.begin();
    const flexible_ahdsr_dsp_module flexible("FLEXIBLE AHDSR # 1", 3, 2, flexible_ahdsr_dsp_module::default_markers(),
                                             flexible_loop, &clock);
    return {
        {"flexible.dsmd",
         written(flexible.get_chunk_size(), [&](void* b, uint32_t n) { return flexible.save_chunk(b, n); })},
        {"modules.mdlc", written(modules.chunk_size(), [&](void* b, uint32_t n) { return modules.write_chunk(b, n); })},
        {"module.dsmd", written(first.get_chunk_size(), [&](void* b, uint32_t n) { return first.save_chunk(b, n); })},
        {"assignments.dpms",
         written(assignments.chunk_size(), [&](void* b, uint32_t n) { return assignments.write_chunk(b, n); })},
        {"assignment.dpmd", written(one.get_chunk_size(), [&](void* b, uint32_t n) { return one.save_chunk(b, n); })},
        {"copy.mmco", written(modulation_copy::chunk_size(assignments, modules, false),
                              [&](void* b, uint32_t n) {
                                  return modulation_copy::write_chunk(assignments, modules, false, b, n);
                              })},
    };
}

std::map<std::string, std::string> value_markers_seeds() {
    const dsp::modifier::value_markers markers = flexible_ahdsr_dsp_module::default_markers();
    return {{"menu.vlcc", written(markers.chunk_size(), [&](void* b, uint32_t n) {
                 uint32_t size = 0;
                 return markers.write_chunk(b, n, size);
             })}};
}

std::map<std::string, std::string> effect_chunk_seeds() {
    dsp_fx_chain chain;
    chain.set_name("Lead");
    chain.add_module(std::make_unique<fx_test::gain_module>(1, 6.0f));
    chain.add_module(std::make_unique<fx_test::gain_module>(4, -3.0f));
    fx_test::gain_module single(1, -6.0f);
    six_band_parametric_eq_dsp_fx_module six_band(" 1", 1, 0);
    six_band.set_preset_url("vfs://presets/eq");
    vintage_eq_dsp_fx_module vintage(" 1", 2, 0);
    return {
        {"six_band.dfxm",
         written(six_band.get_chunk_size(), [&](void* b, uint32_t n) { return six_band.save_chunk(b, n); })},
        {"vintage.dfxm", written(vintage.get_chunk_size(), [&](void* b, uint32_t n) { return vintage.save_chunk(b, n); })},
        {"chain.mfxc", written(chain.get_chunk_size(), [&](void* b, uint32_t n) { return chain.save_chunk(b, n); })},
        {"module.dfxm", written(single.get_chunk_size(), [&](void* b, uint32_t n) { return single.save_chunk(b, n); })},
    };
}

std::map<std::string, std::string> amp_chunk_seeds() {
    // The target takes the type as 66 + the first byte modulo 7.
    auto seed_of = [](const dsp_fx_module& m) {
        const std::string whole =
            written(m.get_chunk_size(), [&](void* b, uint32_t n) { return m.save_chunk(b, n); });
        return whole.size() < 8 ? std::string() : std::string(1, char(m.get_type_id() - 66)) + whole.substr(8);
    };
    auto amp = grovik_guitar_amp_dsp_fx_module::create_default();
    amp->set_preset_url("vfs://presets/amp");
    auto cab = grovik_cab_simulation_dsp_fx_module::create_default();
    return {{"guitar_amp.dfxm", seed_of(*amp)}, {"cab_simulation.dfxm", seed_of(*cab)}};
}

} // namespace fuzz_seeds
