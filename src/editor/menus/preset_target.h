#pragma once
// The module a preset menu or step button works on, and the target paths that name one in the
// selected layer ("layer/filter", "section/Strings/fx/delay 1", "module/LFO # 1"). A target is
// reached afresh for every operation and never outlives it: an effect of a chain is touched
// only inside the chain's lock, the layer's own modules inside the layer's lock.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/chunks/chunk.h"
#include "engine/layer/layer_audio.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "modulation/dsp_module_list.h"
#include "voice/keygroup.h"

namespace dsp::sampler {
class dsp_fx_chain;
}

namespace VST::quendel {

class preset_target {
public:
    virtual ~preset_target();
    // The URL of the preset file it was last loaded from or saved to.
    virtual std::string get_preset_url() = 0;
    virtual void set_preset_url(const std::string& url) = 0;
    // Its whole state chunk; throws err::runtime_error when it cannot be written.
    virtual std::string save_chunk() = 0;
    // A chunk of its own kind (the caller checked); false when the module did not take it.
    virtual bool load_chunk(const chunks::chunk& chunk) = 0;
};
using preset_target_ptr = std::unique_ptr<preset_target>;

// A module the caller holds and keeps alive (a module view's own).
preset_target_ptr module_target(dsp::sampler::module_interface& module);
// The module with that id in the layer's rack, reached under the layer's lock (exclusive for a
// load, so that no block renders it meanwhile).
preset_target_ptr rack_module_target(dsp::sampler::layer_audio& layer, int32_t module_id);
// The volume envelope of the layer's section that owns it, found afresh under the layer's lock
// for every access (the pointer is only its identity: the section may have been deleted or the
// layer replaced); exclusive for a load, since voices read the envelope as they start. None
// when no section of the layer owns it.
preset_target_ptr section_envelope_target(dsp::sampler::layer_audio& layer, const dsp::sampler::volume_ahdsr* envelope);
// The effect with that id in a chain, reached under the chain's lock; with a layer, under the
// layer's lock too (a section's chain goes with its section).
preset_target_ptr chain_target(dsp::sampler::layer_audio* layer, int32_t section_id, dsp::sampler::dsp_fx_chain* chain,
                               int32_t module_id, const dsp::sampler::fx_load_context& effects);

// What effects made from a preset read through: the engine's host objects and audio pools.
dsp::sampler::fx_load_context effects_context_of(const dsp::sampler::multi_host_objects& host,
                                                 ::quendel::filez::audio_pools* pools);

// The module a target path names in the layer; none for an unknown keyword, a missing name or
// no match. Keywords ignore ASCII case, section and alternate names do not, module names do.
preset_target_ptr resolve_target_path(dsp::sampler::layer_audio& layer, const std::string& path,
                                      const dsp::sampler::fx_load_context& effects);

// Why a preset file does not fit the module whose own chunk is `own`: another tag, for "dfxm"
// and "dsmd" another type id (byte 12) or fewer than 16 bytes, or a newer version; "" when it
// fits.
std::string preset_mismatch(std::string_view own, std::string_view preset);

// ---- searches of a layer's lists --------------------------------------------------------------
// The first section whose name is exactly name, letter case included.
dsp::sampler::keygroup* find_section_by_name(dsp::sampler::keygroups& sections, const std::string& name);
// The first module whose name equals name, ASCII case ignored.
dsp::sampler::dsp_module* find_module_by_name(dsp::sampler::dsp_module_list& modules, const std::string& name);

} // namespace VST::quendel

namespace VST::quendel {

// Loads a preset file's bytes into the target and gives it the file's URL. A file of another
// kind or a newer version, a damaged one or one the module refuses throws err::runtime_error
// naming the file; the target then keeps its settings and its URL.
// keep_url: a pasted file leaves the URL as it was.
void load_preset_bytes(preset_target& target, std::string_view bytes, const std::string& url, bool keep_url = false);
// The target's chunk written to the file at path (a new file renamed into place); the URL is
// given only once the file is whole. Errors throw; the old file and URL stay.
void save_preset_to(preset_target& target, const std::string& path, const std::string& url);

} // namespace VST::quendel
