#pragma once
// The VST slot's view (type 57): the hosted plug-in's name and the button that opens and
// closes its own editor in a window of its own (the window host of the instance). The button
// follows the window at every update, so a window closed by its close box, or by another
// plug-in's window taking its place, shows here at once. A slot whose plug-in is missing shows
// its name in the unavailable colour. The slot has no presets.
#include <cstdint>

#include "editor/effects/fx_edit_view_list.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace VST::Controls {
class CVSTOnOffButton;
class text_edit;
}

namespace VST::quendel {

class vst_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::vst_dsp_fx_module::type_id;
    static constexpr int32_t open_height_pixels = 43;
    // The look lies under page 4's picture in the same bitmap.
    static constexpr CPoint look_origin{0, 592};
    enum tag : int32_t { tag_editor = 3, tag_name = 100 };

    static module_fx_edit_view* create(const fx_view_args& args);
    vst_module_edit_view(const fx_view_args& args, dsp::sampler::vst_dsp_fx_module& slot);

    void update(CDrawContext* context) override;
    void update_controls() override;

    VST::Controls::CVSTOnOffButton* get_editor_button() const { return editor_button; }
    VST::Controls::text_edit* get_name_field() const { return name_field; }
    bool shows_available() const { return available_shown; }
    const CColor& get_available_colour() const { return available; }
    const CColor& get_unavailable_colour() const { return unavailable; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    void show_controls();

    dsp::sampler::vst_dsp_fx_module* slot;
    VST::Controls::CVSTOnOffButton* editor_button = nullptr;
    VST::Controls::text_edit* name_field = nullptr;
    bool available_shown = true;
    CColor available;
    CColor unavailable;
};

} // namespace VST::quendel
