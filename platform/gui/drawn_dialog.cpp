#include "gui/drawn_dialog.h"

#include <algorithm>

#include "gui/draw_context.h"
#include "gui/drawn_look.h"
#include "gui/fonts.h"
#include "gui/text.h"

namespace platform::gui {

namespace {

using namespace drawn_look;
constexpr CColor default_colour{50, 100, 200, 255};
constexpr CColor list_colour{255, 255, 255, 255};
constexpr CColor chosen_colour{50, 100, 200, 255};

} // namespace

drawn_dialog::drawn_dialog(const ui::alert& question)
    : drawn_dialog(question.title, question.message, {}, false, question.buttons, question.default_button,
                   question.cancel_button) {}

drawn_dialog::drawn_dialog(const ui::list_dialog& question)
    : drawn_dialog(question.title, question.message, question.rows, true, question.buttons, question.default_button,
                   question.cancel_button) {}

drawn_dialog::drawn_dialog(const std::string& title, const std::string& message, const std::vector<std::string>& rows,
                           bool list, const std::vector<std::string>& buttons, int default_button, int cancel_button)
    : title_(title), rows_(rows), list_(list), default_(default_button), cancel_(cancel_button) {
    const int count = int(buttons.size());
    if (default_ < 0 || default_ >= count) default_ = -1;
    if (cancel_ < 0 || cancel_ >= count) cancel_ = -1;
    unattended_ = cancel_ >= 0 ? cancel_ : std::max(default_, count > 0 ? 0 : -1);

    COffscreenContext measure(1, 1);
    measure.setFont(alias_font_family, text_size);
    const drawn_button_row row(measure, buttons);
    width_ = std::clamp(row.one_line_width(margin), least_width, most_width);
    lines_ = wrap_to_width(measure, message, width_ - 2 * margin);
    // A message of any length keeps the window on the screen.
    if (lines_.size() > max_message_lines) {
        lines_.resize(max_message_lines);
        lines_.back() = "...";
    }
    CCoord y = margin + title_size + 8 + CCoord(lines_.size()) * line_height + 8;
    if (list_) {
        visible_rows_ = std::clamp(int32_t(rows_.size()), 1, max_visible_rows);
        list_rect_ = CRect(margin, y, width_ - margin, y + visible_rows_ * row_height + 2);
        y = list_rect_.bottom + 12;
    }
    height_ = row.lay(width_, margin, y, buttons_) + margin;
}

int drawn_dialog::run(const ui::alert& question, modal_host& host) {
    drawn_dialog dialog(question);
    return dialog.run_in(host);
}

ui::list_dialog_answer drawn_dialog::run(const ui::list_dialog& question, modal_host& host) {
    drawn_dialog dialog(question);
    const int button = dialog.run_in(host);
    return {button, dialog.row()};
}

int drawn_dialog::run_in(modal_host& host) {
    const CRect where = centred_over(host.owner_area(), host.screen(), width_, height_);
    std::unique_ptr<modal_window> window = host.open(where, modal_role::dialog);
    run_modal(*window, *this);
    return button_;
}

void drawn_dialog::handle(const modal_event& event) {
    if (done_) return;
    switch (event.kind) {
    case modal_event::closed:
        row_ = -1;
        button_ = unattended_;
        done_ = true;
        return;
    case modal_event::key:
        switch (event.virtual_key) {
        case VKEY_RETURN:
        case VKEY_ENTER:
            if (default_ >= 0) press(default_);
            return;
        case VKEY_ESCAPE:
            if (cancel_ >= 0) press(cancel_);
            return;
        case VKEY_DOWN:
            select_row(row_ < 0 ? 0 : row_ + 1);
            return;
        case VKEY_UP:
            select_row(row_ < 0 ? int(rows_.size()) - 1 : row_ - 1);
            return;
        default: return;
        }
    case modal_event::mouse_down: {
        pressed_ = button_at(event.where);
        const int row = row_at(event.where);
        if (row >= 0) select_row(row);
        return;
    }
    case modal_event::mouse_up: {
        const int released = button_at(event.where);
        if (released >= 0 && released == pressed_) press(released);
        pressed_ = -1;
        return;
    }
    case modal_event::wheel:
        if (list_ && list_rect_.pointInside(event.where))
            scroll_ = std::clamp(scroll_ - int32_t(event.distance * 3), 0,
                                 std::max(0, int32_t(rows_.size()) - visible_rows_));
        return;
    case modal_event::mouse_moved: return;
    }
}

void drawn_dialog::press(int index) {
    button_ = index;
    if (index == cancel_) row_ = -1;
    done_ = true;
}

void drawn_dialog::select_row(int index) {
    if (!list_ || index < 0 || index >= int(rows_.size())) return;
    row_ = index;
    if (row_ < scroll_) scroll_ = row_;
    if (row_ >= scroll_ + visible_rows_) scroll_ = row_ - visible_rows_ + 1;
}

int drawn_dialog::button_at(const CPoint& where) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].rect.pointInside(where)) return int(i);
    return -1;
}

CRect drawn_dialog::row_rect(int index) const {
    const CCoord top = list_rect_.top + 1 + (index - scroll_) * row_height;
    return CRect(list_rect_.left + 1, top, list_rect_.right - 1, top + row_height);
}

int drawn_dialog::row_at(const CPoint& where) const {
    if (!list_ || !list_rect_.pointInside(where)) return -1;
    const int row = scroll_ + int((where.y - list_rect_.top - 1) / row_height);
    return row >= 0 && row < int(rows_.size()) && row < scroll_ + visible_rows_ ? row : -1;
}

void drawn_dialog::draw(CDrawContext* context) {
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
    line = CRect(margin, margin + title_size + 8, width_ - margin, margin + title_size + 8 + line_height);
    for (const std::string& text : lines_) {
        context->drawString(cut_to_width(*context, text, line.width()), line, false, kLeftText);
        line.offset(0, line_height);
    }

    if (list_) {
        context->setFillColor(list_colour);
        context->fillRect(list_rect_);
        context->setFrameColor(border_colour);
        context->drawRect(list_rect_);
        const int end = std::min(int(rows_.size()), int(scroll_ + visible_rows_));
        for (int i = scroll_; i < end; ++i) {
            const CRect rect = row_rect(i);
            if (i == row_) {
                context->setFillColor(chosen_colour);
                context->fillRect(rect);
            }
            context->setFontColor(i == row_ ? kWhiteCColor : text_colour);
            CRect text = rect;
            text.inset(4, 0);
            context->drawString(cut_to_width(*context, rows_[std::size_t(i)], text.width()), text, false, kLeftText);
        }
    }

    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const drawn_button& b = buttons_[i];
        const bool is_default = int(i) == default_;
        context->setFillColor(is_default ? default_colour : button_colour);
        context->fillRect(b.rect);
        context->setFrameColor(border_colour);
        context->drawRect(b.rect);
        context->setFontColor(is_default ? kWhiteCColor : text_colour);
        CRect text = b.rect;
        text.inset(4, 0);
        context->drawString(cut_to_width(*context, b.label, text.width()), text, false, kCenterText);
    }
}

} // namespace platform::gui
