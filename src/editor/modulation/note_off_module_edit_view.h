#pragma once
// The note-off time modulator's view in the module rack: the mode menu (which two note
// events the module measures between) and the minimum and maximum times it maps onto 0..1.
// Open 45 rows, folded 18; its ground has no selected looks. GUI thread only.
#include <cstdint>
#include <string>

#include "controls/option_menu.h"
#include "editor/modulation/module_edit_view.h"
#include "modulation/note_off_dsp_module.h"

namespace VST::Controls {
class vst_option_menu;
}

namespace VST::quendel {

class automation_param_display;

// The modes, with a short label for the control: "poly note on - note off" / "poly note on -
// off" (0) to "mono note off - note on" / "mono note off - on" (4). It reads and writes the
// module's mode itself.
class note_off_module_option_menu : public platform::option_menu::menu_ex<int> {
public:
    note_off_module_option_menu(void* owner, dsp::sampler::note_off_dsp_module* module,
                                VST::Controls::CVSTControlListener* view);

    // The short label of the module's mode; empty when no item has it.
    std::string get_text() override;
    // Only the module's mode checked.
    void prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) override;
    void item_selected(platform::option_menu::native_view* view, platform::option_menu::node* item) override;

    dsp::sampler::note_off_dsp_module* const module;
    VST::Controls::CVSTControlListener* const view;
};

class note_off_module_edit_view : public module_edit_view {
public:
    static constexpr int32_t open_height_pixels = 45;
    static constexpr int32_t tag_minimum = 2;
    static constexpr int32_t tag_maximum = 3;
    static constexpr int32_t tag_mode = 4;
    static constexpr int32_t tag_presets = 7;
    static constexpr int32_t bypass_parameter = 2;
    // 10000 ms.
    static constexpr float maximum_default = 0.10101009f;

    // The view of a module of type 8 that is a note-off module; none otherwise.
    static module_edit_view* create(const module_view_args& args);
    note_off_module_edit_view(const module_view_args& args, dsp::sampler::note_off_dsp_module& module);

    void update_controls() override;
    void enable_controls() override;

    automation_param_display* get_minimum() const { return minimum; }
    automation_param_display* get_maximum() const { return maximum; }
    VST::Controls::vst_option_menu* get_mode_menu() const { return mode_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;

private:
    dsp::sampler::note_off_dsp_module& note_off;
    automation_param_display* minimum = nullptr;
    automation_param_display* maximum = nullptr;
    VST::Controls::vst_option_menu* mode_menu = nullptr;
};

} // namespace VST::quendel
