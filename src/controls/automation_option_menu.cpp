#include "controls/automation_option_menu.h"

#include <climits>
#include <cmath>

#include "controls/context_menu_form.h"
#include "gui/frame.h"

namespace VST::quendel {

automation_vst_option_menu::automation_vst_option_menu(
    const CRect& size, VST::Controls::CControlListener* listener, int32_t tag, CBitmap* background,
    CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style, const CColor& back_colour,
    const CColor& pressed_back_colour, const std::string& font_name, const CColor& text_colour,
    const CPoint& text_offset, int32_t font_size, int32_t text_align, platform::option_menu::menu* menu,
    const std::string& initial_text, bool drag_stepping, int32_t step_pixels, const CPoint& base_offset,
    const CPoint& pressed_offset, const CColor& pressed_text_colour, const CPoint& disabled_offset,
    const CPoint& popup_offset, automation_access* access, automation_options_ex* shared_menu,
    const automation_item& t, const CColor& assigned, const CColor& bypassed, const CColor& learn, bool custom_learn,
    bool extended_entries, bool on)
    : vst_option_menu(size, listener, tag, background, pressed_bitmap, back_offset, style, back_colour,
                      pressed_back_colour, font_name, text_colour, text_offset, font_size, text_align, menu,
                      initial_text, drag_stepping, step_pixels, base_offset, pressed_offset, pressed_text_colour,
                      disabled_offset, popup_offset, CRect()),
      engine(access), automation_menu(shared_menu), automation_menu_offset(popup_offset), target(t),
      assigned_colour(assigned), bypassed_colour(bypassed), unassigned_colour(text_colour), learn_colour(learn),
      automation_on(on), offer_custom_learn(custom_learn), offer_extended_entries(extended_entries) {}

automation_vst_option_menu::~automation_vst_option_menu() = default;

void automation_vst_option_menu::draw(CDrawContext* context) {
    if (shows_state() && engine != nullptr) {
        const automation_state state = engine->get_automation_state(target);
        if (state.learning) {
            if (!isVisible()) return;
            setDirty(false);
            draw_background(context);
            context->setFontColor(learn_colour);
            context->setFont(font_name, font_size);
            draw_fitted_text(context, "learn", text_area(), false, text_align);
            return;
        }
        text_colour = !state.assigned ? unassigned_colour : state.bypassed ? bypassed_colour : assigned_colour;
    }
    vst_option_menu::draw(context);
}

CMouseEventResult automation_vst_option_menu::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!enabled) return disabled_click();
    if (shows_state() && (buttons & platform::gui::kRButton) && automation_menu) {
        automation_menu->set_target(target, offer_custom_learn, offer_extended_entries);
        return VST::Controls::run_context_menu(*this, automation_menu.get(), automation_menu_offset, true);
    }
    return vst_option_menu::onMouseDown(where, buttons);
}

bool obl_automation_vst_option_menu::value_of_item(int32_t item_value, float& x) const {
    const double step = value_step;
    const double range = value_scale;
    if (step == 0.0 || range == 0.0 || !std::isfinite(step) || !std::isfinite(range)) return false;
    const double v = std::floor((double(item_value) - value_offset) / step + 0.5) * step / range;
    if (!std::isfinite(v)) return false;
    x = float(v);
    return true;
}

bool obl_automation_vst_option_menu::item_of_value(double v, int32_t& item_value) const {
    const double step = value_step;
    if (step == 0.0 || !std::isfinite(step)) return false;
    const double units = std::floor((v * value_scale + value_offset) / step + 0.5) * step + 0.1;
    if (!std::isfinite(units) || units <= double(INT_MIN) - 1.0 || units >= double(INT_MAX) + 1.0) return false;
    item_value = int32_t(std::trunc(units));
    return true;
}

void obl_automation_vst_option_menu::menu_item_selected(platform::option_menu::native_view*,
                                                        platform::option_menu::node* item) {
    const int* item_value = platform::option_menu::menu_ex<int>::data_of(item);
    float x = 0.0f;
    if (item_value == nullptr || !value_of_item(*item_value, x)) return;
    setValue(x);
    if (delegate) delegate->control_value_changed(this);
}

void obl_automation_vst_option_menu::setValue(float x) {
    vst_option_menu::setValue(x);
    int32_t item_value = 0;
    auto* own = dynamic_cast<platform::option_menu::option_menu_ex<int>*>(menu.get());
    if (own && item_of_value(getValue(), item_value)) own->set_value(item_value);
}

} // namespace VST::quendel
