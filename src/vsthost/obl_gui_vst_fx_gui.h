#pragma once
// What a VST effect slot asks of the host of hosted plug-ins' editor windows. The window host
// itself lives with the editor toolkit; the slots, the load context and the engine hold only
// this interface.
#include <cstdint>

namespace vst {
class vst_plugin;
}

namespace dsp::sampler {

class obl_gui_vst_fx_gui {
public:
    virtual ~obl_gui_vst_fx_gui() = default;
    virtual void open(vst::vst_plugin& plugin) = 0;
    virtual void close(vst::vst_plugin& plugin) = 0;
    // The open window shows this instance; compared by address only, so the instance may be
    // gone already.
    virtual bool is_open(const vst::vst_plugin* identity) const = 0;
    // The plug-in asked for another editor size.
    virtual void resize(vst::vst_plugin& plugin, int32_t width, int32_t height) = 0;
    virtual void close_window() = 0;
    virtual bool has_window() const = 0;
    // The GUI thread's idle pass gives the open window its time.
    virtual void idle() {}
};

} // namespace dsp::sampler
