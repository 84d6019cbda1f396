#pragma once
// What the cabinet, microphone and bass preamp modelers' panels share: the preset menu, the
// model menu (tag 11), the output gain's display and knob (61, 62), the model's picture (10,
// frame = the leading whole number of the module's picture text, held to the strip) and, for
// the cabinet and the preamp, the colour's display and knob (3, 4). The panel reads the
// module's strings as copies taken under its lock; 0x10048 from the model menu refreshes it.
#include <cstdint>
#include <string>

#include "editor/effects/fx_edit_view_list.h"

namespace platform::option_menu {
class menu;
}
namespace VST::Controls {
class CVSTPictureControl;
class dynamic_option_menu_ex;
class vst_option_menu;
} // namespace VST::Controls
namespace dsp::sampler {
class impulse_model_dsp_fx_module;
}

namespace VST::quendel {

struct impulse_panel_table {
    int32_t type = 0;
    int32_t open_height = 132;
    const char* preset_folder = "";
    CRect gain_display;
    CPoint gain_knob;
    CRect picture;
    int32_t picture_frames = 22;
    int32_t picture_frame_height = 103;
    bool has_color = false;
    // What the colour display shows: value x scale + offset, in steps over 0..1.
    double color_scale = 200.0;
    double color_offset = -100.0;
    double color_steps = 2000.0;
};

// The picture text's frame: its leading whole number (blanks and a sign allowed, 0 without a
// digit), held to 0 .. frames - 1.
int32_t picture_frame_of(const std::string& text, int32_t frames);

class impulse_model_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t tag_color_display = 3;
    static constexpr int32_t tag_color_knob = 4;
    static constexpr int32_t tag_picture = 10;
    static constexpr int32_t tag_model_menu = 11;
    static constexpr int32_t tag_gain_display = 61;
    static constexpr int32_t tag_gain_knob = 62;

    void update_controls() override;
    // 0x10048: a model was loaded into the module.
    int32_t message(int32_t id, void* data) override;
    void show_controls();
    void set_default_values();

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::vst_option_menu* get_model_menu() const { return model_menu; }
    VST::Controls::CVSTPictureControl* get_picture() const { return picture; }
    VST::Controls::CVSTControl* get_gain_display() const { return gain_display; }
    VST::Controls::CVSTControl* get_gain_knob() const { return gain_knob; }
    VST::Controls::CVSTControl* get_color_display() const { return color_display; }
    VST::Controls::CVSTControl* get_color_knob() const { return color_knob; }

protected:
    impulse_model_edit_view(const fx_view_args& args, dsp::sampler::impulse_model_dsp_fx_module& module,
                            const impulse_panel_table& table);
    // The controls, in their order, over the panel's model menu (the control takes its own
    // reference); then shown, reset and read.
    void build(const fx_view_args& args, platform::option_menu::menu* models);
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::impulse_model_dsp_fx_module* model;
    impulse_panel_table table;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    VST::Controls::vst_option_menu* model_menu = nullptr;
    VST::Controls::CVSTControl* gain_display = nullptr;
    VST::Controls::CVSTControl* gain_knob = nullptr;
    VST::Controls::CVSTPictureControl* picture = nullptr;
    VST::Controls::CVSTControl* color_display = nullptr;
    VST::Controls::CVSTControl* color_knob = nullptr;
};

} // namespace VST::quendel
