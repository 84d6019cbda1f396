#pragma once
// What the editor asks of an insert-effect list (the section page's, a mixer strip's): show a
// chain, show nothing, re-read every view, scroll to the end after an insertion, and lay the
// views out again after one was folded. The effect list implements it; the editor holds it
// by pointer (null while no list is built). GUI thread only.
#include <cstdint>

#include "engine/automation/automation_item.h"

namespace dsp::sampler {
class dsp_fx_chain;
}

namespace VST::quendel {

class insert_effect_list {
public:
    // flag: 1 on the main page, 0 in the mixer (what the views' automation menus offer).
    virtual void set_modules(dsp::sampler::dsp_fx_chain* chain, const dsp::sampler::automation_item& address,
                             uint8_t flag) = 0;
    // Lets go of every view and chain pointer without touching a module: call it before the
    // chain it shows can go.
    virtual void clear_modules() = 0;
    virtual void refresh_views() = 0;
    virtual void clamp_scroll() = 0;
    // After 0x1002B: an effect view was folded or unfolded.
    virtual void set_list_dirty() = 0;

protected:
    ~insert_effect_list() = default;
};

} // namespace VST::quendel
