#pragma once
// The layout the amplifier models' panels share (types 66 to 72): a title with the module's
// name, then per parameter a label, a value field and a knob on a grid of five columns 60
// pixels apart and rows 100 apart. The panel reads and writes its module only through
// get_parameter and set_parameter, in normalised units; each knob follows a power law of its
// own towards the module (v = k^e in double precision, stored as float) and the inverse back,
// so that both controls of a pair reset to the same module value. The look comes from the
// panel bitmap all these models share; the folded strip lies 497 rows below the look's origin.
#include <cstdint>
#include <vector>

#include "editor/effects/fx_edit_view_list.h"
#include "fx/core/dsp_fx_module.h"

namespace VST::Controls {
class CVSTControl;
class dynamic_option_menu_ex;
class text_edit;
class vst_option_menu;
} // namespace VST::Controls

namespace VST::quendel {

// One parameter of a panel: where it stands, its tags, its field's steps, its knob law and its
// reset value. The field shows what the module's parameter table says of the value (its
// shown scale and offset), as a host reads it too.
struct amp_pair_row {
    const char* label = "";
    int32_t parameter = 0;
    int32_t row = 0;
    int32_t column = 0;
    int32_t field_tag = 0;
    int32_t knob_tag = 0;
    double field_steps = 1000.0;
    double field_step_offset = 0.0;
    double knob_steps = 1000.0;
    double knob_step_offset = 0.0;
    // Knob to module v = k^exponent; module to knob k = v^inverse (both 1: linear).
    double exponent = 1.0;
    double inverse = 1.0;
    // The field's reset value v; the knob's is its law of it.
    float reset = 0.0f;
    // A model menu in place of the value display: its XML description and its top value.
    const char* menu_xml = nullptr;
    int32_t menu_top = 0;
    // A selector knob: the jump flag, the module storing whole positions.
    bool selector = false;
};

struct amp_panel_table {
    int32_t type = 0;
    int32_t open_height = 97;
    const char* preset_folder = "";
    // The tag of the title and the labels: static text, no case in the value handling.
    int32_t text_tag = 41;
    std::vector<amp_pair_row> pairs;
};

// The knob laws. A value outside 0..1 or not finite is taken as its nearest end (NaN as 0)
// before any power or root.
float amp_knob_to_module(float knob, double exponent);
float amp_module_to_knob(float value, double inverse);

class amp_model_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t folded_look_offset = 497;
    // Where the amplifier models' look starts in the shared panel bitmap: below the side-chain
    // gate's, which shares the bitmap.
    static constexpr CPoint look_origin{0, 140};

    amp_model_edit_view(const fx_view_args& args, dsp::sampler::dsp_fx_module_ex& module, const amp_panel_table& table);

    void update_controls() override;
    // The labels, fields and knobs follow the open flag; title and preset menu stay.
    void show_controls();
    void set_default_values();

    VST::Controls::dynamic_option_menu_ex* get_preset_menu() const { return preset_menu; }
    VST::Controls::text_edit* get_title() const { return title; }
    const std::vector<VST::Controls::text_edit*>& get_labels() const { return labels; }
    // The field or knob of a tag; null for none.
    VST::Controls::CVSTControl* find_control(int32_t tag) const;
    const amp_panel_table& get_table() const { return table; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { show_controls(); }

private:
    dsp::sampler::dsp_fx_module_ex* params;
    amp_panel_table table;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    VST::Controls::text_edit* title = nullptr;
    std::vector<VST::Controls::text_edit*> labels;
    std::vector<VST::Controls::CVSTControl*> fields;
    std::vector<VST::Controls::CVSTControl*> knobs;
};

} // namespace VST::quendel
