#pragma once
// What the editor asks of the module rack of the modulation page: show the modules a scope's
// modulation list uses, show nothing, scroll to the end after a module was added or to one
// module, and lay the views out again after one was folded or opened (0x10027). The rack
// implements it; the editor holds it by pointer (null while no rack is built). GUI thread only.
#include <cstdint>

namespace dsp::sampler {
class dsp_modifier_list;
class dsp_module_list;
}

namespace VST::quendel {

class module_rack {
public:
    // The modules of the list that the filter uses (all of them without a filter). Both lists
    // are borrowed: clear the rack before either can go.
    virtual void set_modules(const dsp::sampler::dsp_modifier_list* filter, dsp::sampler::dsp_module_list* modules) = 0;
    // Lets go of every view and list pointer without touching a module.
    virtual void clear() = 0;
    virtual void scroll_to_end() = 0;
    virtual void scroll_to_module(int32_t module_id) = 0;
    virtual void set_rack_dirty() = 0;

protected:
    ~module_rack() = default;
};

} // namespace VST::quendel
