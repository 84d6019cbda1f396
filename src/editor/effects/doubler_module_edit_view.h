#pragma once
// The doubler's view: the delay (a linear pair over 0..5000 ms, giving way to the note-value
// menu while synced), the sync button, the copy's panorama (stereo chains only, on the second
// knob strip), the dry/wet bar with its display and the polarity button. Every change of delay,
// sync or polarity has the module rebuild its delay before its next block.
#include "editor/effects/modulation_view_controls.h"
#include "fx/delay/doubler_dsp_fx_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
}

namespace VST::quendel {

class doubler_module_edit_view : public fx_paired_view<dsp::sampler::doubler_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 122;
    static constexpr int32_t effect_type = dsp::sampler::doubler_dsp_fx_module::type_id;
    static constexpr int32_t default_note_position = 11; // "1 / 4"
    static constexpr CPoint polarity_look{187, 1};
    enum tag : int32_t {
        tag_delay_display = 11,
        tag_tempo_menu = 15,
        tag_panorama_display = 16,
        tag_sync_button = 18,
        tag_delay_knob = 21,
        tag_panorama_knob = 22,
        tag_dry_wet_display = 23,
        tag_dry_wet_bar = 24,
        tag_polarity_button = 25,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    doubler_module_edit_view(const fx_view_args& args, dsp::sampler::doubler_dsp_fx_module& doubler);

    void update_controls() override;

protected:
    bool synced() const override;
    void control_changed(platform::gui::CControl* control) override;

private:
    VST::Controls::CVSTOnOffButton* polarity_button = nullptr;
};

} // namespace VST::quendel
