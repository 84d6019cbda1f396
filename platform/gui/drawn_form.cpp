#include "gui/drawn_form.h"

#include <algorithm>

#include "gui/draw_context.h"
#include "gui/drawn_look.h"
#include "gui/fonts.h"
#include "gui/text.h"
#include "vst/vst_interface.h"

namespace platform::gui {

namespace {

using namespace drawn_look;
constexpr CColor default_colour{50, 100, 200, 255};
constexpr CColor box_colour{255, 255, 255, 255};
constexpr CCoord box_side = 14;

} // namespace

drawn_form::drawn_form(const ui::form_dialog& question)
    : width_(question.width > 0 ? std::clamp<CCoord>(question.width, 320, 720) : default_width),
      title_(question.title), status_of_(question.status), default_(question.default_button),
      cancel_(question.cancel_button) {
    const int count = int(question.buttons.size());
    if (default_ < 0 || default_ >= count) default_ = -1;
    if (cancel_ < 0 || cancel_ >= count) cancel_ = -1;
    unattended_ = cancel_ >= 0 ? cancel_ : std::max(default_, count > 0 ? 0 : -1);

    COffscreenContext measure(1, 1);
    measure.setFont(alias_font_family, text_size);
    if (!question.message.empty()) lines_ = wrap_to_width(measure, question.message, width_ - 2 * margin);
    if (lines_.size() > max_message_lines) {
        lines_.resize(max_message_lines);
        lines_.back() = "...";
    }
    CCoord y = margin + title_size + 10 + CCoord(lines_.size()) * line_height + (lines_.empty() ? 0 : 8);
    for (const ui::form_field& field : question.fields) {
        field_place place{field, line_edit(field.text), {}};
        const CCoord top = y + (row_height - field_height) / 2;
        place.rect = field.is_heading ? CRect(margin, top, width_ - margin, top + field_height)
                     : field.is_switch ? CRect(margin + label_width, top + (field_height - box_side) / 2,
                                               margin + label_width + box_side, top + (field_height + box_side) / 2)
                                       : CRect(margin + label_width, top, width_ - margin, top + field_height);
        fields_.push_back(std::move(place));
        y += row_height;
    }
    status_top_ = y + 4;
    if (status_of_) y += line_height + 8;
    // The buttons in order, right-aligned, onto as many lines as they need.
    const drawn_button_row row(measure, question.buttons);
    height_ = (question.buttons.empty() ? y : row.lay(width_, margin, y + 8, buttons_)) + margin;
    if (question.height > height_) height_ = std::min<CCoord>(question.height, 720);
    // The first text field takes the typing, its text chosen; without one the first field
    // that is no heading has the focus.
    bool typing = false;
    for (std::size_t i = 0; i < fields_.size() && !typing; ++i)
        if (!fields_[i].field.is_switch && !fields_[i].field.is_heading) {
            focus(i);
            typing = true;
        }
    if (!typing && !fields_.empty() && fields_[focus_].field.is_heading) step_focus(true);
    update_status();
}

ui::form_dialog_answer drawn_form::run(const ui::form_dialog& question, modal_host& host) {
    drawn_form form(question);
    const CRect where = centred_over(host.owner_area(), host.screen(), form.width_, form.height_);
    std::unique_ptr<modal_window> window = host.open(where, modal_role::dialog);
    run_modal(*window, form);
    return form.answer();
}

ui::form_dialog_answer drawn_form::answer() const {
    ui::form_dialog_answer answer;
    answer.button = button_;
    for (const field_place& place : fields_) answer.fields.push_back(place.field);
    return answer;
}

void drawn_form::sync_texts() {
    for (field_place& place : fields_)
        if (!place.field.is_switch && !place.field.is_heading) place.field.text = place.edit.text();
}

void drawn_form::update_status() {
    sync_texts();
    if (!status_of_) return;
    std::vector<ui::form_field> now;
    for (const field_place& place : fields_) now.push_back(place.field);
    status_ = status_of_(now);
}

void drawn_form::focus(std::size_t index) {
    if (index >= fields_.size()) return;
    focus_ = index;
    if (!fields_[index].field.is_switch) fields_[index].edit.select_all();
}

void drawn_form::step_focus(bool forward) {
    const std::size_t n = fields_.size();
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t i = forward ? (focus_ + step) % n : (focus_ + n - step) % n;
        if (!fields_[i].field.is_heading) return focus(i);
    }
}

void drawn_form::press(int index) {
    sync_texts();
    button_ = index;
    done_ = true;
}

void drawn_form::handle(const modal_event& event) {
    if (done_) return;
    switch (event.kind) {
    case modal_event::closed:
        sync_texts();
        button_ = unattended_;
        done_ = true;
        return;
    case modal_event::key: {
        const bool shift = (event.modifiers & MODIFIER_SHIFT) != 0;
        switch (event.virtual_key) {
        case VKEY_RETURN:
        case VKEY_ENTER:
            if (default_ >= 0) press(default_);
            return;
        case VKEY_ESCAPE:
            if (cancel_ >= 0) press(cancel_);
            return;
        case VKEY_TAB:
            if (!fields_.empty()) step_focus(!shift);
            return;
        default: break;
        }
        if (fields_.empty()) return;
        field_place& place = fields_[focus_];
        if (place.field.is_heading) return;
        if (place.field.is_switch) {
            if (event.virtual_key == VKEY_SPACE || event.character == ' ') place.field.on = !place.field.on;
            else if (event.virtual_key == VKEY_DOWN) step_focus(true);
            else if (event.virtual_key == VKEY_UP) step_focus(false);
        } else {
            place.edit.key(event);
        }
        update_status();
        return;
    }
    case modal_event::mouse_down: {
        pressed_ = -1;
        pressed_field_ = -1;
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i].rect.pointInside(event.where)) pressed_ = int(i);
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            field_place& place = fields_[i];
            if (place.field.is_heading) continue;
            CRect hit = place.rect;
            // A check box answers its label too.
            if (place.field.is_switch) hit.left = margin;
            if (!hit.pointInside(event.where)) continue;
            focus_ = i;
            if (place.field.is_switch) {
                place.field.on = !place.field.on;
            } else {
                pressed_field_ = int(i);
                place.edit.press(event, place.rect, (event.buttons & kDoubleClick) != 0);
            }
            update_status();
        }
        return;
    }
    case modal_event::mouse_moved:
        if (pressed_field_ >= 0 && (event.buttons & kLButton))
            fields_[std::size_t(pressed_field_)].edit.drag(event, fields_[std::size_t(pressed_field_)].rect);
        return;
    case modal_event::mouse_up: {
        const int pressed = pressed_;
        pressed_ = -1;
        pressed_field_ = -1;
        if (pressed >= 0 && buttons_[std::size_t(pressed)].rect.pointInside(event.where)) press(pressed);
        return;
    }
    case modal_event::wheel: return;
    }
}

void drawn_form::draw(CDrawContext* context) {
    const CRect whole = size();
    context->setFillColor(window_colour);
    context->fillRect(whole);
    context->setFrameColor(border_colour);
    context->drawRect(whole);

    context->setFontColor(text_colour);
    context->setFont(alias_font_family, title_size, kBoldFace);
    CRect line(margin, margin, width_ - margin, margin + title_size + 4);
    context->drawString(cut_to_width(*context, title_, line.width()), line, false, kLeftText);
    context->setFont(alias_font_family, text_size);
    line = CRect(margin, margin + title_size + 10, width_ - margin, margin + title_size + 10 + line_height);
    for (const std::string& text : lines_) {
        context->drawString(cut_to_width(*context, text, line.width()), line, false, kLeftText);
        line.offset(0, line_height);
    }

    for (std::size_t i = 0; i < fields_.size(); ++i) {
        field_place& place = fields_[i];
        const bool focused = i == focus_;
        context->setFont(alias_font_family, text_size);
        context->setFontColor(text_colour);
        if (place.field.is_heading) {
            context->setFont(alias_font_family, text_size, kBoldFace);
            context->drawString(cut_to_width(*context, place.field.label, place.rect.width()), place.rect, false,
                                kLeftText);
            continue;
        }
        const CRect label(margin, place.rect.top - (place.field.is_switch ? 4 : 0), margin + label_width - 8,
                          place.rect.bottom + (place.field.is_switch ? 4 : 0));
        context->drawString(cut_to_width(*context, place.field.label, label.width()), label, false, kLeftText);
        if (place.field.is_switch) {
            context->setFillColor(box_colour);
            context->fillRect(place.rect);
            context->setFrameColor(focused ? default_colour : border_colour);
            context->drawRect(place.rect);
            if (place.field.on) {
                const CRect& b = place.rect;
                const CPoint tick[] = {CPoint(b.left + 3, b.top + 7), CPoint(b.left + 6, b.bottom - 4),
                                       CPoint(b.right - 3, b.top + 3)};
                context->setFrameColor(text_colour);
                context->drawLines(tick, 3);
            }
        } else {
            place.edit.draw(context, place.rect, focused);
        }
    }
    if (!status_.empty()) {
        context->setFont(alias_font_family, text_size);
        context->setFontColor(text_colour);
        const CRect status(margin, status_top_, width_ - margin, status_top_ + line_height);
        context->drawString(cut_to_width(*context, status_, status.width()), status, false, kLeftText);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const drawn_button& b = buttons_[i];
        const bool is_default = int(i) == default_;
        context->setFillColor(is_default ? default_colour : button_colour);
        context->fillRect(b.rect);
        context->setFrameColor(border_colour);
        context->drawRect(b.rect);
        context->setFontColor(is_default ? kWhiteCColor : text_colour);
        context->setFont(alias_font_family, text_size);
        CRect text = b.rect;
        text.inset(4, 0);
        context->drawString(cut_to_width(*context, b.label, text.width()), text, false, kCenterText);
    }
}

} // namespace platform::gui
