#pragma once
// The view of the convolution reverb "pleatra le" (type 36): three pages in one 330-pixel
// panel. The impulse page shapes the impulse (pre delay -300..300 ms, size, tail, curve, hi
// cut) over its waveform, sets the four-band EQ and the dry, wet and output faders; the
// position page places the source in the room picture; the info page keeps five lines of
// notes, the last of which opens as a web address. The impulse comes from the impulse menu,
// the file dialog or a dropped audio file.
#include "editor/effects/pleatra_view_parts.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"

namespace VST::quendel {

class pleatra_module_edit_view : public pleatra_panel {
public:
    static constexpr int32_t effect_type = dsp::sampler::pleatra_dsp_fx_module::type_id;

    static module_fx_edit_view* create(const fx_view_args& args);
    pleatra_module_edit_view(const fx_view_args& args, dsp::sampler::pleatra_dsp_fx_module& reverb);

    void update_controls() override;
    void update_visibility() override;

    dsp::sampler::pleatra_dsp_fx_module* get_typed_module() const { return module; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { update_visibility(); }
    void after_impulse_loaded() override;

private:
    dsp::sampler::pleatra_dsp_fx_module* module;
};

} // namespace VST::quendel
