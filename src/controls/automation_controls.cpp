#include "controls/automation_controls.h"

#include "gui/frame.h"

namespace VST::quendel {

namespace {

constexpr uint32_t inverted_looks = VST::Controls::style::invert_x | VST::Controls::style::invert_y;

// The base with its own strip rule, or the state strip; the bitmap decides how many frames exist.
int64_t strip_frames(CBitmap* bitmap, int32_t frame_height) {
    if (bitmap == nullptr || frame_height <= 0) return 0;
    return int64_t(bitmap->getHeight()) / frame_height;
}

} // namespace

int32_t automation_button_frame(float value, uint32_t style, const automation_state& state, bool shows_state) {
    int32_t frame;
    if (value != 0.5f && (style & inverted_looks) != 0)
        frame = value == 1.0f ? 0 : 1;
    else
        frame = value == 1.0f ? 1 : value == 0.5f ? 2 : 0;
    if (shows_state) {
        if (state.learning)
            frame += 2;
        else if (state.assigned)
            frame += state.bypassed ? 6 : 4;
    }
    return frame;
}

// ---- automation_param_display ------------------------------------------------------------------

automation_param_display::automation_param_display(
    const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine, const menu_ref& menu,
    const CPoint& menu_offset, const automation_item& target, CBitmap* background, CBitmap* bitmap0,
    double display_scale, double display_offset, double value_scale, double value_offset, double drag_step,
    CBitmap* selection_bitmap, uint32_t style, int32_t pixels_per_step, int32_t fine_pixels_per_step,
    const std::string& font_name, const CColor& font_color, const CColor& assigned, const CColor& bypassed,
    const CColor& learn, const CColor& back_color, const CColor& highlight_back_color, const CPoint& text_offset,
    int32_t font_size, int32_t alignment, VST::Controls::string_convert convert, bool enabled,
    const CPoint& background_offset, const CPoint& bitmap0_offset, const CPoint& selection_offset,
    const CColor& active_font_color, CBitmap* alt_bitmap, const CPoint& alt_offset, CBitmap* disabled_bitmap,
    const CPoint& disabled_offset, const std::string& text, int32_t max_length, const CColor& extra_color,
    int32_t font_style, int32_t font_style2, int32_t message_id, void* owner, bool offer_custom_learn,
    bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu.get(),
                      menu_offset, background, bitmap0, display_scale, display_offset, value_scale, value_offset,
                      drag_step, selection_bitmap, style, pixels_per_step, fine_pixels_per_step, font_name,
                      font_color, back_color, highlight_back_color, text_offset, font_size, alignment, convert,
                      enabled, background_offset, bitmap0_offset, selection_offset, active_font_color, alt_bitmap,
                      alt_offset, disabled_bitmap, disabled_offset, text, max_length, extra_color, font_style,
                      font_style2, message_id, owner),
      assigned_colour(assigned), bypassed_colour(bypassed), unassigned_colour(font_color), learn_colour(learn) {}

automation_param_display::~automation_param_display() = default;

void automation_param_display::draw(CDrawContext* context) {
    if (!automation_on || (style & VST::Controls::style::no_context_menu) != 0) {
        param_display_deluxe_ex::draw(context);
        return;
    }
    const automation_state state = read_state();
    const CColor shown = state.assigned ? (state.bypassed ? bypassed_colour : assigned_colour) : unassigned_colour;
    platform::gui::CFrame* frame = getFrame();
    const bool typing = frame != nullptr && frame->getFocusView() == this;
    if (!state.learning || typing) {
        // One colour per draw: a change marks the display for redraw.
        set_value_text_colour(shown);
        param_display_deluxe_ex::draw(context);
        return;
    }
    if (!isVisible()) return;
    set_value_text_colour(learn_colour);
    draw_string(context, "learn");
    setDirty(false);
}

CMouseEventResult automation_param_display::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!automation_on) return CVSTParamDisplayDeluxe::onMouseDown(where, buttons);
    return automation_form::onMouseDown(where, buttons);
}

// ---- knob, switch, step button, sliders ------------------------------------------------------------

automation_knob::automation_knob(const CRect& size, CControlListener* listener, int32_t tag,
                                 automation_access* engine, const menu_ref& menu, const CPoint& menu_offset,
                                 const automation_item& target, int32_t frame_count, int32_t frame_height,
                                 float value_scale, float value_offset, CBitmap* background, CBitmap* alternate,
                                 int32_t start_angle, int32_t end_angle, const CPoint& offset, bool transparent,
                                 uint32_t style, bool offer_custom_learn, bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu,
                      menu_offset, frame_count, frame_height, value_scale, value_offset, background, alternate,
                      start_angle, end_angle, offset, transparent, style) {}

automation_knob::~automation_knob() = default;

void automation_knob::set_automation_item(const automation_item& item) {
    target = item;
    setDirty(true);
}

automation_horizontal_switch::automation_horizontal_switch(
    const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine, const menu_ref& menu,
    const CPoint& menu_offset, const automation_item& target, int32_t positions, CBitmap* background,
    CBitmap* alternate, const CPoint& offset, const CPoint& selected_offset, uint32_t style, bool offer_custom_learn,
    bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu,
                      menu_offset, positions, background, alternate, offset, selected_offset, style) {}

automation_horizontal_switch::~automation_horizontal_switch() = default;

automation_step_button::automation_step_button(const CRect& size, CControlListener* listener, int32_t tag,
                                               automation_access* engine, const menu_ref& menu,
                                               const CPoint& menu_offset, const automation_item& target,
                                               int32_t frame_height, CBitmap* background, float value_scale,
                                               float value_offset, CBitmap* alternate, const CPoint& offset,
                                               int32_t direction, uint32_t style, bool transparent,
                                               bool offer_custom_learn, bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu,
                      menu_offset, frame_height, background, value_scale, value_offset, alternate, offset, direction,
                      style, transparent) {}

automation_step_button::~automation_step_button() = default;

automation_vertical_slider::automation_vertical_slider(
    const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine, const menu_ref& menu,
    const CPoint& menu_offset, const automation_item& target, int32_t min_position, int32_t max_position,
    float value_scale, float value_offset, CBitmap* background, CBitmap* alternate_background, CBitmap* handle,
    CBitmap* alternate_handle, const CPoint& background_offset, const CPoint& handle_offset, bool transparent,
    bool transparent_handle, uint32_t style, int32_t alpha, const CPoint& fill_offset, bool offer_custom_learn,
    bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu,
                      menu_offset, min_position, max_position, value_scale, value_offset, background,
                      alternate_background, handle, alternate_handle, background_offset, handle_offset, transparent,
                      transparent_handle, style, alpha, fill_offset) {}

automation_vertical_slider::~automation_vertical_slider() = default;

automation_horizontal_slider::automation_horizontal_slider(
    const CRect& size, CControlListener* listener, int32_t tag, automation_access* engine, const menu_ref& menu,
    const CPoint& menu_offset, const automation_item& target, int32_t min_position, int32_t max_position,
    float value_scale, float value_offset, CBitmap* background, CBitmap* alternate_background, CBitmap* handle,
    CBitmap* alternate_handle, const CPoint& background_offset, const CPoint& handle_offset, bool transparent,
    bool transparent_handle, uint32_t style, int32_t alpha, const CPoint& fill_offset, bool offer_custom_learn,
    bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu,
                      menu_offset, min_position, max_position, value_scale, value_offset, background,
                      alternate_background, handle, alternate_handle, background_offset, handle_offset, transparent,
                      transparent_handle, style, alpha, fill_offset) {}

automation_horizontal_slider::~automation_horizontal_slider() = default;

// ---- on/off and kick buttons ---------------------------------------------------------------------

automation_on_off_button::automation_on_off_button(const CRect& size, CControlListener* listener, int32_t tag,
                                                   automation_access* engine, const menu_ref& menu,
                                                   const CPoint& menu_offset, const automation_item& target,
                                                   CBitmap* background, CBitmap* alternate, uint32_t style,
                                                   const CPoint& offset, int32_t frame_height, bool transparent,
                                                   bool offer_custom_learn, bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu,
                      menu_offset, background, alternate, style, offset, frame_height, transparent) {}

automation_on_off_button::~automation_on_off_button() = default;

// Without automation the base's look, whose undecided value 0.5 takes frame 2 of its strip.
void automation_on_off_button::draw(CDrawContext* context) {
    if (!automation_on) {
        CVSTOnOffButton::draw(context);
        return;
    }
    const bool room = strip_frames(background_bitmap(), frame_height) > 2;
    const automation_state state = room ? read_state() : automation_state{};
    draw_frame(context, automation_button_frame(getValue(), style, state, room));
    setDirty(false);
}

CMouseEventResult automation_on_off_button::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!automation_on) return CVSTOnOffButton::onMouseDown(where, buttons);
    return automation_form::onMouseDown(where, buttons);
}

void automation_on_off_button::set_automation_item(const automation_item& item) {
    target = item;
    setDirty(true);
}

automation_kick_button::automation_kick_button(const CRect& size, CControlListener* listener, int32_t tag,
                                               automation_access* engine, const menu_ref& menu,
                                               const CPoint& menu_offset, const automation_item& target,
                                               int32_t frame_height, CBitmap* background, CBitmap* alternate,
                                               const CPoint& offset, uint32_t style, bool transparent,
                                               bool offer_custom_learn, bool offer_extended_entries)
    : automation_form(engine, target, offer_custom_learn, offer_extended_entries, size, listener, tag, menu,
                      menu_offset, frame_height, background, alternate, offset, style, transparent) {}

automation_kick_button::~automation_kick_button() = default;

void automation_kick_button::draw(CDrawContext* context) {
    const bool room = strip_frames(background_bitmap(), frame_height) >= 4;
    const automation_state state = room ? read_state() : automation_state{};
    draw_frame(context, automation_button_frame(getValue(), style, state, room));
    // A kick is momentary: the pressed look drawn outside a drag goes back to rest.
    if (!VST::Controls::control_tracking && getValue() != 0.0f) {
        setValue(0.0f);
        invalid();
    }
    setDirty(false);
}

void automation_kick_button::set_automation_item(const automation_item& item) {
    target = item;
    setDirty(true);
}

// ---- obl_ forms ----------------------------------------------------------------------------------

template <> struct obl_update_traits<automation_param_display> {
    static constexpr bool base_update = true;
    static constexpr bool pause_while_menu_open = true;
};
template <> struct obl_update_traits<automation_kick_button> {
    static constexpr bool base_update = false;
    static constexpr bool pause_while_menu_open = true;
};
template <> struct obl_update_traits<automation_vertical_slider> {
    static constexpr bool base_update = true;
    static constexpr bool pause_while_menu_open = false;
};

template <class Automation>
void obl_form<Automation>::update(CDrawContext* context) {
    using traits = obl_update_traits<Automation>;
    if constexpr (traits::base_update) Automation::update(context);
    if (traits::pause_while_menu_open && this->popup_active) return;
    if (this->engine == nullptr) return;
    const layer_reading r = this->engine->read_layer_value(this->target);
    if (this->target.target_type == automation_item::target_none) return;
    this->setValue(r.layer && r.has_value ? r.value : -2.0f);
}

template <class Automation>
void obl_form<Automation>::valueChanged(CDrawContext* context, platform::gui::CControl* control) {
    if (this->delegate) this->delegate->control_value_changed(this);
    if (this->engine == nullptr || !this->engine->write_layer_value(this->target, this->getValue())) return;
    if (owner) owner->valueChanged(context, control);
}

template <class Automation>
int32_t obl_form<Automation>::message(int32_t id, void* data) {
    auto* listener = dynamic_cast<VST::Controls::CVSTControlListener*>(owner);
    return listener ? listener->message(id, data) : 0;
}

template class obl_form<automation_param_display>;
template class obl_form<automation_knob>;
template class obl_form<automation_horizontal_switch>;
template class obl_form<automation_on_off_button>;
template class obl_form<automation_kick_button>;
template class obl_form<automation_step_button>;
template class obl_form<automation_vertical_slider>;
template class obl_form<automation_horizontal_slider>;

} // namespace VST::quendel
