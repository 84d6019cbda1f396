#pragma once
// The host's objects a new layer takes.
class automation_receiver;
class media_synchronization;

namespace oberlune {
class global_data;
}
namespace vst {
class vst_master;
class vst_library_pool;
} // namespace vst
namespace quendel::filez {
class audio_pools;
}

namespace dsp::sampler {

class layer_update_source;
class obl_gui_vst_fx_gui;

// What a set hands to every layer it creates; the set only passes them through.
struct multi_host_objects {
    oberlune::global_data* global_data = nullptr;
    automation_receiver* automation = nullptr;
    media_synchronization* clock = nullptr;
    vst::vst_master* plugin_host = nullptr;
    obl_gui_vst_fx_gui* effect_windows = nullptr;
    vst::vst_library_pool* plugin_libraries = nullptr;
    // The process-wide audio pools the layers' own reverbs read their impulses through.
    quendel::filez::audio_pools* audio_pools = nullptr;
    // The products' layer updates; none: layers are taken in as they are.
    layer_update_source* layer_updates = nullptr;
};

} // namespace dsp::sampler
