#include "controls/option_menu_control.h"

#include <algorithm>
#include <cstdlib>

#include "controls/context_menu_form.h"
#include "controls/control_bounds.h"
#include "gui/frame.h"
#include "gui/ticks.h"

namespace VST::Controls {

using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kMouseEventNotImplemented;

namespace {

control_setup option_menu_setup(CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style,
                                const CPoint& text_offset, const CPoint& base_offset, const CPoint& pressed_offset) {
    control_setup setup;
    setup.bitmaps[3] = pressed_bitmap;
    setup.bitmap_offsets = {bounds::offset(back_offset), bounds::offset(text_offset), bounds::offset(base_offset),
                            bounds::offset(pressed_offset)};
    setup.style = style;
    return setup;
}

} // namespace

// ---- dynamic_option_menu_ex ------------------------------------------------------------------

dynamic_option_menu_ex::dynamic_option_menu_ex(
    const CRect& size, CControlListener* listener, int32_t tag, platform::option_menu::menu* shared_menu,
    CBitmap* background, CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style_word,
    const CColor& back, const CColor& pressed_back, const std::string& font, const CColor& text_col,
    const CPoint& text_offset, int32_t size_of_font, int32_t align, const CPoint& base_offset,
    const CPoint& pressed_offset, const CColor& pressed_text, const CPoint& disabled, const CPoint& popup_at)
    : CVSTControl(size, listener, tag, background,
                  option_menu_setup(pressed_bitmap, back_offset, style_word, text_offset, base_offset, pressed_offset)),
      menu(shared_menu),
      back_colour(back),
      pressed_back_colour(pressed_back),
      font_name(font),
      text_colour(text_col),
      font_size(bounds::font_size(size_of_font)),
      text_align(align),
      pressed_text_colour(pressed_text),
      disabled_offset(bounds::offset(disabled)),
      popup_offset(bounds::offset(popup_at)) {
    value_step = 1.0;
}

dynamic_option_menu_ex::~dynamic_option_menu_ex() = default;

bool dynamic_option_menu_ex::popup_menu() {
    return menu && popup_below(*menu, *this, popup_offset);
}

void dynamic_option_menu_ex::draw_background(CDrawContext* context) {
    CBitmap* pressed_bitmap = get_bitmap(3);
    CBitmap* bitmap = popup_active && pressed_bitmap ? pressed_bitmap : background_;
    if (bitmap) {
        CPoint offset = popup_active ? bitmap_offsets[3] : bitmap_offsets[0];
        if (!enabled && (style & style::disabled_look)) offset = disabled_offset;
        bitmap->draw(context, size_, offset);
    } else {
        context->setFillColor(popup_active ? pressed_back_colour : back_colour);
        context->fillRect(size_);
    }
}

void dynamic_option_menu_ex::draw(CDrawContext* context) {
    draw_background(context);
    setDirty(false);
}

bool dynamic_option_menu_ex::run_popup() {
    // An item action may remove the control from its container.
    platform::gui::held_views self;
    self.add(this);
    memory::intrusive_ptr<platform::option_menu::menu> held(menu);
    popup_active = true;
    begin_tracking();
    if (frame_) frame_->setFocusView(this);
    const bool chosen = popup_menu();
    end_tracking();
    popup_active = false;
    // A control that an item action took out of the tree tells nobody.
    if (chosen && parent_ && listener_) listener_->valueChanged(nullptr, this);
    setDirty(true);
    return chosen;
}

CMouseEventResult dynamic_option_menu_ex::onMouseDown(CPoint&, const int32_t&) {
    if (!enabled) return disabled_click();
    run_popup();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult dynamic_option_menu_ex::onMouseUp(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult dynamic_option_menu_ex::onMouseMoved(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult dynamic_option_menu_ex::onMouseEntered(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult dynamic_option_menu_ex::onMouseExited(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }

void dynamic_option_menu_ex::update(CDrawContext*) {
    if (menu) menu->update();
}

int32_t dynamic_option_menu_ex::onArrowKey(VstKeyCode&) { return -1; }

// ---- vst_option_menu -------------------------------------------------------------------------

vst_option_menu::vst_option_menu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                                 CBitmap* pressed_bitmap, const CPoint& back_offset, uint32_t style_word,
                                 const CColor& back, const CColor& pressed_back, const std::string& font,
                                 const CColor& text_col, const CPoint& text_offset, int32_t size_of_font,
                                 int32_t align, platform::option_menu::menu* shared_menu,
                                 const std::string& initial_text, bool stepping, int32_t pixels_per_step,
                                 const CPoint& base_offset, const CPoint& pressed_offset, const CColor& pressed_text,
                                 const CPoint& disabled, const CPoint& popup_at, const CRect& rect_of_text)
    : dynamic_option_menu_ex(size, listener, tag, shared_menu, background, pressed_bitmap, back_offset, style_word,
                             back, pressed_back, font, text_col, text_offset, size_of_font, align, base_offset,
                             pressed_offset, pressed_text, disabled, popup_at),
      text(initial_text),
      drag_stepping(stepping),
      step_pixels(bounds::pixels(pixels_per_step)),
      text_rect(bounds::rect(rect_of_text)) {
    if (menu) text = menu->get_text();
}

vst_option_menu::~vst_option_menu() = default;

class vst_option_menu::waiting_watch {
public:
    explicit waiting_watch(const vst_option_menu& m) : menu_(m), was_(waiting(m)) {}
    ~waiting_watch() {
        if (waiting(menu_) != was_) pollNeedChanged();
    }
    waiting_watch(const waiting_watch&) = delete;
    waiting_watch& operator=(const waiting_watch&) = delete;

private:
    static bool waiting(const vst_option_menu& m) { return m.click_pending || m.popup_pending; }
    const vst_option_menu& menu_;
    bool was_;
};

bool vst_option_menu::hold_expired() const {
    return platform::gui::ticks_between(hold_deadline, platform::gui::current_ticks()) >= 0;
}

CMouseEventResult vst_option_menu::onMouseDown(CPoint& where, const int32_t& buttons) {
    const waiting_watch watch(*this);
    if (!enabled) return disabled_click();
    if (style & style::no_mouse) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if ((style & style::mouseable_area_only) && !mouseable_.pointInside(where))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (buttons == (platform::gui::kLButton | platform::gui::kCommand) && !(style & style::no_default_click)) {
        if (menu) menu->select_default();
        if (listener_) listener_->valueChanged(nullptr, this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    setDirty(true);
    popup_pending = false;
    dragging = false;
    hold_deadline = platform::gui::ticks_between(0, int32_t(uint32_t(platform::gui::current_ticks()) + hold_ms));
    down_point = where;
    if (drag_stepping && !(buttons & platform::gui::kAlt)) {
        click_pending = true;
        return onMouseMoved(where, buttons);
    }
    popup_pending = true;
    click_pending = false;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult vst_option_menu::onMouseMoved(CPoint& where, const int32_t& buttons) {
    const waiting_watch watch(*this);
    if (!(buttons & platform::gui::kLButton)) return kMouseEventHandled;
    if (click_pending) {
        if (hold_expired()) {
            popup_pending = true;
            click_pending = false;
        } else if (std::llabs(where.y - down_point.y) >= drag_start_pixels) {
            popup_active = true;
            begin_tracking();
            beginEdit();
            // The travel that started the drag counts towards the first steps.
            last_point = down_point;
            dragging = true;
            click_pending = false;
        }
    }
    if (dragging && where.y != last_point.y) {
        const CCoord d = last_point.y - where.y;  // up is positive
        const CCoord per_step = step_pixels > 0 ? step_pixels : 1;
        if (std::llabs(d) >= per_step) {
            int32_t n = int32_t(std::clamp<CCoord>(d / per_step, -1000000, 1000000));
            last_point = where;
            if (style & style::reverse_drag) n = -n;
            step(n);
            if (listener_) listener_->valueChanged(nullptr, this);
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

void vst_option_menu::step(int32_t n) {
    if (n == 0 || !menu) return;
    if (style & style::reverse_steps) n = -n;
    for (; n > 0; --n) menu->select_next();
    for (; n < 0; ++n) menu->select_previous();
}

CMouseEventResult vst_option_menu::onMouseUp(CPoint&, const int32_t&) {
    const waiting_watch watch(*this);
    if (click_pending) {
        popup_pending = true;
        click_pending = false;
    }
    if (dragging) {
        endEdit();
        end_tracking();
        popup_active = false;
        setDirty(true);
    }
    return kMouseEventHandled;
}

void vst_option_menu::gesture_cancelled() {
    const waiting_watch watch(*this);
    const bool was_dragging = dragging && owns_tracking();
    click_pending = false;
    popup_pending = false;
    dragging = false;
    popup_active = false;
    end_tracking();
    if (was_dragging) endEdit();
}

CMouseEventResult vst_option_menu::onMouseEntered(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }
CMouseEventResult vst_option_menu::onMouseExited(CPoint&, const int32_t&) { return kMouseEventNotImplemented; }

void vst_option_menu::update(CDrawContext*) {
    if (menu) {
        menu->update();
        std::string now = menu->get_text();
        if (now.empty()) now = empty_text;
        if (now != text) {
            text = std::move(now);
            setDirty(true);
        }
    }
    if (click_pending && hold_expired()) {
        popup_pending = true;
        click_pending = false;
    }
    if (!popup_pending) return;
    // Cleared before the modal menu: a nested update pass while it is open opens no second one.
    click_pending = false;
    dragging = false;
    popup_pending = false;
    pollNeedChanged();
    run_popup();
}

CRect vst_option_menu::text_area() const {
    if (text_rect.width() != 0 && text_rect.height() != 0) return text_rect;
    CRect area = size_;
    area.offset(bitmap_offsets[1].x, bitmap_offsets[1].y);
    return area.bound(size_);
}

void vst_option_menu::draw(CDrawContext* context) {
    setDirty(false);
    draw_background(context);
    if (text.empty() || (style & style::no_text_at_all)) return;
    context->setFontColor(popup_active ? pressed_text_colour : text_colour);
    context->setFont(font_name, font_size);
    draw_fitted_text(context, text, text_area(), false, text_align);
}

void vst_option_menu::draw_fitted_text(CDrawContext* context, std::string_view whole, const CRect& rect, bool opaque,
                                       int32_t align) {
    const auto alignment = platform::gui::CHoriTxtAlign(align);
    const CCoord room = rect.width();
    if (whole.empty() || context->getStringWidth(whole) <= room) {
        context->drawString(whole, rect, opaque, alignment);
        return;
    }
    const std::vector<size_t> starts = utf8_character_starts(whole);
    const bool cut_front = (style & style::cut_text_front) != 0;
    for (size_t keep = starts.size() - 1; keep > 0; --keep) {
        const std::string candidate = cut_front ? "..." + std::string(whole.substr(starts[starts.size() - keep]))
                                                : std::string(whole.substr(0, starts[keep])) + "...";
        if (context->getStringWidth(candidate) <= room) {
            context->drawString(candidate, rect, opaque, alignment);
            return;
        }
    }
}

} // namespace VST::Controls
