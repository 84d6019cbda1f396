#pragma once
// The automation-aware controls: knobs, switches, buttons, sliders and value displays that
// stand for an automatable parameter. Each keeps a copy of its target's automation address;
// every mouse-down hands the address and the current value to the shared automation menu, so
// that the right click that follows shows that control's entries. The value display and the
// on/off and kick buttons show the target's automation state.
//
// The obl_ forms write every value change into the target on the selected layer and read the
// target back on every idle; they are their own listener and tell their owner afterwards.
// GUI thread only.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "controls/automation_access.h"
#include "controls/automation_options.h"
#include "controls/buttons.h"
#include "controls/horizontal_slider.h"
#include "controls/knob.h"
#include "controls/param_display_deluxe.h"
#include "controls/switches.h"
#include "controls/vertical_slider.h"

namespace VST::quendel {

using VST::Controls::CBitmap;
using VST::Controls::CColor;
using VST::Controls::CControlListener;
using VST::Controls::CDrawContext;
using VST::Controls::CMouseEventResult;
using VST::Controls::CPoint;
using VST::Controls::CRect;
using VST::Controls::menu_ref;

// What every automation_ control adds to its `_ex` base.
template <class Base>
class automation_form : public Base, public automated_control {
public:
    template <class... BaseArgs>
    automation_form(automation_access* access, const automation_item& t, bool custom_learn, bool extended_entries,
                    BaseArgs&&... base_args)
        : Base(std::forward<BaseArgs>(base_args)...), engine(access), target(t), offer_custom_learn(custom_learn),
          offer_extended_entries(extended_entries) {}

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override {
        retarget_menu();
        return Base::onMouseDown(where, buttons);
    }

    // The current value into the address, then the shared menu retargeted to it.
    void retarget_menu() {
        target.value = this->getValue();
        if (auto* options = dynamic_cast<automation_options_ex*>(this->menu.get()))
            options->set_target(target, offer_custom_learn, offer_extended_entries);
    }

    automation_state read_state() const {
        return engine != nullptr ? engine->get_automation_state(target) : automation_state{};
    }
    const automation_item& get_automation_target() const override { return target; }

    automation_access* engine;
    automation_item target;
    bool offer_custom_learn;
    bool offer_extended_entries;
};

class automation_param_display : public automation_form<VST::Controls::param_display_deluxe_ex> {
public:
    automation_param_display(const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine,
                             const menu_ref& menu, const CPoint& menu_offset, const automation_item& target,
                             CBitmap* background, CBitmap* bitmap0, double display_scale, double display_offset,
                             double value_scale, double value_offset, double drag_step, CBitmap* selection_bitmap,
                             uint32_t style, int32_t pixels_per_step, int32_t fine_pixels_per_step,
                             const std::string& font_name, const CColor& font_color, const CColor& assigned_colour,
                             const CColor& bypassed_colour, const CColor& learn_colour, const CColor& back_color,
                             const CColor& highlight_back_color, const CPoint& text_offset, int32_t font_size,
                             int32_t alignment, VST::Controls::string_convert convert, bool enabled,
                             const CPoint& background_offset, const CPoint& bitmap0_offset,
                             const CPoint& selection_offset, const CColor& active_font_color, CBitmap* alt_bitmap,
                             const CPoint& alt_offset, CBitmap* disabled_bitmap, const CPoint& disabled_offset,
                             const std::string& text, int32_t max_length, const CColor& extra_color,
                             int32_t font_style, int32_t font_style2, int32_t message_id, void* owner,
                             bool offer_custom_learn, bool offer_extended_entries);
    ~automation_param_display() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    CColor assigned_colour;
    CColor bypassed_colour;
    CColor unassigned_colour;
    CColor learn_colour;
    bool automation_on = true;
};

class automation_knob : public automation_form<VST::Controls::knob_ex> {
public:
    automation_knob(const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine,
                    const menu_ref& menu, const CPoint& menu_offset, const automation_item& target,
                    int32_t frame_count, int32_t frame_height, float value_scale, float value_offset,
                    CBitmap* background, CBitmap* alternate, int32_t start_angle, int32_t end_angle,
                    const CPoint& offset, bool transparent, uint32_t style, bool offer_custom_learn,
                    bool offer_extended_entries);
    ~automation_knob() override;

    void set_automation_item(const automation_item& item);
};

class automation_horizontal_switch : public automation_form<VST::Controls::horizontal_switch_ex> {
public:
    automation_horizontal_switch(const CRect& size, CControlListener* listener, int32_t tag,
                                 automation_access* engine, const menu_ref& menu, const CPoint& menu_offset,
                                 const automation_item& target, int32_t positions, CBitmap* background,
                                 CBitmap* alternate, const CPoint& offset, const CPoint& selected_offset,
                                 uint32_t style, bool offer_custom_learn, bool offer_extended_entries);
    ~automation_horizontal_switch() override;
};

// The strip rule of the state-showing buttons: frames 0/1 off and on, 2/3 learning, 4/5
// assigned, 6/7 assigned but bypassed, shown when the strip holds more than two frames (on/off)
// or at least four (kick).
int32_t automation_button_frame(float value, uint32_t style, const automation_state& state, bool shows_state);

class automation_on_off_button : public automation_form<VST::Controls::on_off_button_ex> {
public:
    automation_on_off_button(const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine,
                             const menu_ref& menu, const CPoint& menu_offset, const automation_item& target,
                             CBitmap* background, CBitmap* alternate, uint32_t style, const CPoint& offset,
                             int32_t frame_height, bool transparent, bool offer_custom_learn,
                             bool offer_extended_entries);
    ~automation_on_off_button() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    void set_automation_item(const automation_item& item);
    void set_automation_enabled(bool on) { automation_on = on; }

    bool automation_on = true;
};

class automation_kick_button : public automation_form<VST::Controls::kick_button_ex> {
public:
    automation_kick_button(const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine,
                           const menu_ref& menu, const CPoint& menu_offset, const automation_item& target,
                           int32_t frame_height, CBitmap* background, CBitmap* alternate, const CPoint& offset,
                           uint32_t style, bool transparent, bool offer_custom_learn, bool offer_extended_entries);
    ~automation_kick_button() override;

    void draw(CDrawContext* context) override;

    void set_automation_item(const automation_item& item);
};

class automation_step_button : public automation_form<VST::Controls::step_button_ex> {
public:
    automation_step_button(const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine,
                           const menu_ref& menu, const CPoint& menu_offset, const automation_item& target,
                           int32_t frame_height, CBitmap* background, float value_scale, float value_offset,
                           CBitmap* alternate, const CPoint& offset, int32_t direction, uint32_t style,
                           bool transparent, bool offer_custom_learn, bool offer_extended_entries);
    ~automation_step_button() override;
};

class automation_vertical_slider : public automation_form<VST::Controls::vertical_slider_ex> {
public:
    automation_vertical_slider(const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine,
                               const menu_ref& menu, const CPoint& menu_offset, const automation_item& target,
                               int32_t min_position, int32_t max_position, float value_scale, float value_offset,
                               CBitmap* background, CBitmap* alternate_background, CBitmap* handle,
                               CBitmap* alternate_handle, const CPoint& background_offset,
                               const CPoint& handle_offset, bool transparent, bool transparent_handle,
                               uint32_t style, int32_t alpha, const CPoint& fill_offset, bool offer_custom_learn,
                               bool offer_extended_entries);
    ~automation_vertical_slider() override;
};

class automation_horizontal_slider : public automation_form<VST::Controls::horizontal_slider_ex> {
public:
    automation_horizontal_slider(const CRect& size, CControlListener* listener, int32_t tag,
                                 automation_access* engine, const menu_ref& menu, const CPoint& menu_offset,
                                 const automation_item& target, int32_t min_position, int32_t max_position,
                                 float value_scale, float value_offset, CBitmap* background,
                                 CBitmap* alternate_background, CBitmap* handle, CBitmap* alternate_handle,
                                 const CPoint& background_offset, const CPoint& handle_offset, bool transparent,
                                 bool transparent_handle, uint32_t style, int32_t alpha, const CPoint& fill_offset,
                                 bool offer_custom_learn, bool offer_extended_entries);
    ~automation_horizontal_slider() override;
};

// The obl_ value flow over an automation_ class. The listener part comes first so that it
// exists when the control is handed it as its listener.
template <class Automation>
class obl_form : public VST::Controls::CVSTControlListener, public Automation {
public:
    template <class... Rest>
    obl_form(const CRect& size, CControlListener* listener, Rest&&... rest)
        : Automation(size, static_cast<VST::Controls::CVSTControlListener*>(this), std::forward<Rest>(rest)...),
          owner(listener) {}

    void update(CDrawContext* context) override;
    bool pollsOnlyWhatItShows() const override { return of_exact_class(this) && reads_only_its_target(); }
    // Whether update does no more than read the target (and a text field's base is at rest):
    // for subclasses that only draw differently.
    bool reads_only_its_target() const {
        if constexpr (std::is_base_of_v<VST::Controls::text_edit, Automation>)
            return this->at_rest();
        else
            return true;
    }
    // The control's own listener entry: delegate, the selected layer's target, then the owner.
    void valueChanged(CDrawContext* context, platform::gui::CControl* control) override;
    int32_t message(int32_t id, void* data) override;

    CControlListener* owner;
};

// Which obl_ forms run their base's update first, and which pause while their menu is open.
template <class Automation> struct obl_update_traits {
    static constexpr bool base_update = false;
    static constexpr bool pause_while_menu_open = false;
};

using obl_automation_param_display = obl_form<automation_param_display>;
using obl_automation_knob = obl_form<automation_knob>;
using obl_automation_horizontal_switch = obl_form<automation_horizontal_switch>;
using obl_automation_on_off_button = obl_form<automation_on_off_button>;
using obl_automation_kick_button = obl_form<automation_kick_button>;
using obl_automation_step_button = obl_form<automation_step_button>;
using obl_automation_vertical_slider = obl_form<automation_vertical_slider>;
using obl_automation_horizontal_slider = obl_form<automation_horizontal_slider>;

extern template class obl_form<automation_param_display>;
extern template class obl_form<automation_knob>;
extern template class obl_form<automation_horizontal_switch>;
extern template class obl_form<automation_on_off_button>;
extern template class obl_form<automation_kick_button>;
extern template class obl_form<automation_step_button>;
extern template class obl_form<automation_vertical_slider>;
extern template class obl_form<automation_horizontal_slider>;

} // namespace VST::quendel
