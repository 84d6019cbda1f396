#pragma once
// The base of the module editor views in the modulation page's rack: one view edits one layer
// module (an envelope, an LFO, the glide, the note-off time, ...). A view is a container of the
// module's controls under a header line (bypass switch, fold arrow, preset menu and the
// module's name); it listens to its controls and writes what they change into the module
// itself. Open, selected and bypassed are the module's own flags, so a view built anew for a
// module shows it as it was left.
//
// The module and its node are not owned: the rack's list that owns the view drops it before
// any module of the layer can go (module_edit_view_list). GUI thread only; what a view writes
// are the module's shared fields, which the audio thread reads as they are.
#include <array>
#include <cstdint>
#include <string>

#include "controls/automation_access.h"
#include "controls/automation_options.h"
#include "controls/value_formatters.h"
#include "controls/vst_control.h"
#include "gui/view_container.h"
#include "modulation/dsp_module_list.h"

class sampler_engine;

namespace VST::Controls {
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class dynamic_option_menu_ex;
class vst_option_menu;
}

namespace VST::quendel {

class automation_on_off_button;
class automation_param_display;
struct module_display_spec;

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CDrawContext;
using platform::gui::CMouseEventResult;
using platform::gui::CPoint;
using platform::gui::CRect;

// The numbered messages of the module views.
inline constexpr int32_t message_module_view_changed = 0x10027;  // to the editor: opened or folded
inline constexpr int32_t message_module_preset_loaded = 0x1003D; // from a view's own menus

// The editor's module-view settings: integer entries that the module views keep between
// openings (the step views' zooms and the like).
struct module_view_settings {
    std::array<int32_t, 12> entries{};
};

// What the automated controls of a view go through: the engine's automation, the shared
// automation menu, and the colours of an assigned, a bypassed and a learning target.
struct module_view_automation {
    automation_access* access = nullptr;
    automation_options_ex* menu = nullptr;
    std::array<CColor, 3> colours{};
};

// What the factory hands a view's creator: the common head, then what the view's type row
// passes (left empty where it passes nothing).
struct module_view_args {
    dsp::sampler::dsp_module* module = nullptr;
    dsp::sampler::dsp_module_list::node_type* module_node = nullptr;
    CRect rect{0, 0, 334, 18};
    VST::Controls::CVSTControlListener* listener = nullptr;
    CBitmap* background = nullptr;
    CBitmap* shared_bitmap = nullptr;
    CPoint background_offset;
    CPoint second_offset;
    int32_t integer = 0;
    std::string font_name = "DAZEvorAderizezu";
    int32_t font_size = 8;
    CColor value_colour;
    // The tail.
    void* menu_owner = nullptr;
    CColor envelope_a, envelope_b, envelope_c;
    CColor display_colour;
    CColor name_colour;
    sampler_engine* engine = nullptr;
    module_view_automation automation;
    module_view_settings* settings = nullptr;
    // The envelope and step views': the scroller's handle bitmap, the envelope's curve and
    // grid colours, the step displays' line and shadow colours and the colour table's entries
    // 0 to 6 that the step displays read.
    CBitmap* handle_bitmap = nullptr;
    CColor curve_colour;
    CColor grid_colour;
    CColor line_colour;
    CColor line_shadow_colour;
    std::array<CColor, 7> step_colours{};
    // The MIDI-file controls' text colours: normal and bypassed.
    std::array<CColor, 2> midi_file_colours{};
};

class module_edit_view : public platform::gui::CViewContainer, public VST::Controls::CVSTControlListener {
public:
    static constexpr int32_t folded_height = 18;
    static constexpr int32_t tag_bypass = 0;
    static constexpr int32_t tag_fold = 1;
    static constexpr CPoint bypass_look{507, 67};
    static constexpr CPoint fold_look{519, 1};
    static constexpr CPoint preset_look{41, 1};
    static constexpr CPoint preset_pressed_look{41, 15};
    static constexpr CPoint selection_overlay{0, 240};
    static constexpr CRect name_rect{34, 2, 100, 13};

    // open_height: the view's height while open; selected_looks: its background holds the two
    // selected looks below the open and folded ones. The header's bypass switch is bound to
    // the module's bypass parameter.
    module_edit_view(const module_view_args& args, int32_t open_height, bool selected_looks,
                     int32_t bypass_parameter);
    ~module_edit_view() override;

    // ---- the view's operations -------------------------------------------------------------------
    // The module into every control, shown and hidden ones alike (values held to 0..1).
    virtual void update_controls();
    // Shows the controls of the open state and of the module's settings, hides the others.
    virtual void enable_controls() {}
    // The open height while the module is open, else 18.
    virtual int32_t get_height() const;
    // The view's top plus half its height, in the rack's coordinates.
    virtual CCoord get_center() const;
    virtual bool is_selected() const;
    // The module's selected flag; no redraw of its own.
    virtual void set_selected(bool selected);

    // ---- the toolkit ---------------------------------------------------------------------------
    // The container, then the selection frame over the whole view while selected.
    void draw(CDrawContext* context) override;
    // The look of the open or folded, plain or selected state, and the module's name.
    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    // Dirty when marked, when its height no longer matches the open flag, or when a shown
    // control is.
    bool isDirty() const override;
    // The controls' own update (the automated ones read their targets, the menus their texts),
    // then the module's values and what they show, so that a change made elsewhere shows.
    void update(CDrawContext* context) override;

    // ---- the listener of its controls ----------------------------------------------------------
    // Tags 0 and 1 for every view, the others to control_changed.
    void valueChanged(CDrawContext* context, platform::gui::CControl* control) override;
    // 0x1003D (a preset loaded, a menu changed the module): the controls read the module.
    int32_t message(int32_t id, void* data) override;

    // A shown control that takes the mouse lies under the point (the rack's coordinates).
    bool hit_child(const CPoint& where);

    dsp::sampler::dsp_module* get_module() const { return module; }
    dsp::sampler::dsp_module_list::node_type* get_module_node() const { return module_node; }
    CBitmap* get_shared_bitmap() const { return shared_bitmap; }
    VST::Controls::CVSTControlListener* get_editor_listener() const { return editor_listener; }
    int32_t get_open_height() const { return open_height; }
    automation_on_off_button* get_bypass_button() const { return bypass_button; }
    VST::Controls::CVSTOnOffButton* get_fold_button() const { return fold_button; }
    VST::Controls::dynamic_option_menu_ex* get_preset_control() const { return preset_control; }
    const std::string& get_name_font() const { return name_font; }
    // The control with that tag, or null.
    VST::Controls::CVSTControl* control_of(int32_t tag) const;

    // A module value as a control value: 0..1, NaN as 0.
    static float unit(double x);
    // A switch's value: exactly 1 is on.
    static bool is_on(float value) { return value == 1.0f; }

protected:
    // Takes the view's reference to a new control (in view coordinates): it becomes a child, in
    // drawing order. A control that cannot be added is released and the error passes on.
    template <class Control>
    Control* add_control(Control* control) {
        adopt(control);
        return control;
    }
    // The preset control in the header: the preset menu of the module's kind (its folder under
    // "com.files.main/presets/", its type id as the category), 0x1003D back to the view.
    void add_preset_control(const CRect& rect, int32_t tag, const std::string& folder_word,
                            const CPoint& look = preset_look, const CPoint& pressed_look = preset_pressed_look);
    // The header's loop menu at (224, 1) beside the presets, headed "loop". The menu is shared:
    // the control takes its own reference.
    VST::Controls::vst_option_menu* add_loop_menu(int32_t tag, platform::option_menu::menu* menu);
    // The automation address of one of the module's parameters: a layer module's parameter,
    // range 0 to 1.
    automation_item address_of(int32_t parameter) const;
    // A value display of the header's family, in view coordinates: automated (it writes its
    // parameter on the selected layer and then tells the view), or plain.
    automation_param_display* make_display(const module_display_spec& spec);
    VST::Controls::CVSTParamDisplayDeluxe* make_plain_display(const module_display_spec& spec);
    // Tags from 2 upward.
    virtual void control_changed(platform::gui::CControl* control) { (void)control; }
    bool is_open() const;
    // Sets tags 0 and 1 from the module's flags.
    void update_header();

    dsp::sampler::dsp_module_list::node_type* module_node;
    dsp::sampler::dsp_module* module;
    CBitmap* shared_bitmap;
    VST::Controls::CVSTControlListener* editor_listener;
    std::string name_font;
    CColor name_colour;
    int32_t name_font_size;
    CColor value_colour;
    CColor display_colour;
    void* menu_owner;
    sampler_engine* engine;
    module_view_automation automation;
    automation_on_off_button* bypass_button = nullptr;
    VST::Controls::CVSTOnOffButton* fold_button = nullptr;
    VST::Controls::dynamic_option_menu_ex* preset_control = nullptr;

private:
    void adopt(platform::gui::CView* control);

    const int32_t open_height;
    const bool selected_looks;
};

// A control's look points in the shared bitmap: the well, its look while dragged or pointed
// at, and while typed into.
struct display_looks {
    CPoint well;
    CPoint dragged;
    CPoint typed;
};

// What a view's value displays are made of besides their place and tag.
struct module_display_spec {
    CRect rect;
    int32_t tag = 0;
    int32_t parameter = 0;   // -1: no automation address (a plain value display)
    double range = 1.0;      // shown value = value x range + minimum
    double minimum = 0.0;
    double steps = 1.0;      // steps over 0..1
    double drag_step = 10.0; // steps per drag unit
    VST::Controls::string_convert format = nullptr;
    display_looks looks;
    CPoint text_offset{-3, -1};
    CColor extra_colour{0, 0, 0, 255};  // the two remaining colours
};

} // namespace VST::quendel
