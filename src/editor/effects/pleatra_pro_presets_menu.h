#pragma once
// The pro convolution reverb's preset menu: the standard effect preset menu with "keep
// dry/wet" before "save as...", a check item that switches the module's keep-dry/wet bit
// (bit 8 of its option word). While the bit is set a loaded or pasted preset keeps the
// module's dry and wet gains. The check mark and "paste" are worked out at every pop-up.
#include "editor/menus/standard_presets_menu.h"

namespace dsp::sampler {
class pleatra_pro_dsp_fx_module;
}

namespace VST::quendel {

class pleatra_pro_presets_menu_ex : public standard_presets_menu_ex {
public:
    static constexpr int32_t kind_keep_dry_wet = -4711;
    static constexpr const char* keep_dry_wet_title = "keep dry/wet";

    pleatra_pro_presets_menu_ex(sampler_engine& engine, dsp::sampler::dsp_fx_chain& chain,
                                dsp::sampler::pleatra_pro_dsp_fx_module& module,
                                VST::Controls::CVSTControlListener* listener, void* owner);

    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, node* item) override;

private:
    dsp::sampler::pleatra_pro_dsp_fx_module* module;
};

} // namespace VST::quendel
