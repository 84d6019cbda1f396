// The drawn file dialog's picture: only the rows in view are drawn.
#include "gui/draw_context.h"
#include "gui/drawn_file_dialog.h"
#include "gui/drawn_look.h"
#include "gui/fonts.h"
#include "gui/text.h"

namespace platform::gui {

namespace {

using namespace drawn_look;
constexpr CColor places_colour{226, 226, 226, 255};
constexpr CColor list_colour{255, 255, 255, 255};
constexpr CColor chosen_colour{50, 100, 200, 255};
constexpr CColor cursor_colour{200, 215, 240, 255};
constexpr CColor folder_colour{200, 160, 60, 255};
constexpr CColor error_colour{180, 30, 30, 255};
constexpr CColor bar_colour{215, 215, 215, 255};
constexpr CColor thumb_colour{150, 150, 150, 255};

} // namespace

void drawn_file_dialog::draw_button(CDrawContext* context, const CRect& rect, const std::string& label,
                                    bool is_default) const {
    context->setFillColor(is_default ? chosen_colour : button_colour);
    context->fillRect(rect);
    context->setFrameColor(border_colour);
    context->drawRect(rect);
    context->setFontColor(is_default ? kWhiteCColor : text_colour);
    context->setFont(alias_font_family, text_size);
    CRect text = rect;
    text.inset(4, 0);
    context->drawString(cut_to_width(*context, label, text.width()), text, false, kCenterText);
}

void drawn_file_dialog::draw(CDrawContext* context) {
    const CRect whole = size();
    context->setFillColor(window_colour);
    context->fillRect(whole);
    context->setFrameColor(border_colour);
    context->drawRect(whole);

    context->setFontColor(text_colour);
    context->setFont(alias_font_family, title_size, kBoldFace);
    const CRect title(margin, margin - 2, width - margin, margin + title_size + 4);
    context->drawString(cut_to_width(*context, title_, title.width()), title, false, kLeftText);

    // The parent button: an arrow up.
    const CRect up = up_rect();
    context->setFillColor(button_colour);
    context->fillRect(up);
    context->setFrameColor(border_colour);
    context->drawRect(up);
    const CCoord cx = (up.left + up.right) / 2, cy = (up.top + up.bottom) / 2;
    const CPoint arrow[] = {CPoint(cx - 6, cy + 3), CPoint(cx, cy - 4), CPoint(cx + 6, cy + 3)};
    context->setFillColor(text_colour);
    context->drawPolygon(arrow, 3, kDrawFilled);
    path_.draw(context, path_rect(), focus_ == area::path);

    // The places.
    const CRect list = list_rect();
    const CRect places(margin, list.top, margin + places_width, list.bottom);
    context->setFillColor(places_colour);
    context->fillRect(places);
    context->setFrameColor(border_colour);
    context->drawRect(places);
    context->setFont(alias_font_family, text_size);
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const CRect r = place_rect(i);
        if (r.bottom > places.bottom) break;
        const bool here = places_[i].path == folder_;
        if (here) {
            context->setFillColor(cursor_colour);
            context->fillRect(r);
        }
        context->setFontColor(text_colour);
        CRect text = r;
        text.inset(6, 0);
        context->drawString(cut_to_width(*context, places_[i].name, text.width()), text, false, kLeftText);
    }

    // The entries: only the rows in view.
    context->setFillColor(list_colour);
    context->fillRect(list);
    context->setFrameColor(focus_ == area::list ? chosen_colour : border_colour);
    context->drawRect(list);
    rows_drawn_ = 0;
    const std::size_t end = std::min(shown_.size(), scroll_ + visible_rows());
    for (std::size_t i = scroll_; i < end; ++i) {
        const CRect r = row_rect(i);
        const bool chosen = selected_[i];
        if (chosen || long(i) == cursor_) {
            context->setFillColor(chosen ? chosen_colour : cursor_colour);
            context->fillRect(r);
        }
        const folder_entry& entry = shown(i);
        if (entry.folder) {
            const CRect icon(r.left + 5, r.top + 5, r.left + 17, r.bottom - 4);
            context->setFillColor(chosen ? kWhiteCColor : folder_colour);
            context->fillRect(icon);
            context->fillRect(CRect(icon.left, icon.top - 2, icon.left + 5, icon.top));
        }
        context->setFontColor(chosen ? kWhiteCColor : text_colour);
        CRect text(r.left + 22, r.top, r.right - 4, r.bottom);
        context->drawString(cut_to_width(*context, entry.name, text.width()), text, false, kLeftText);
        ++rows_drawn_;
    }
    if (shown_.empty()) {
        context->setFontColor(CColor{130, 130, 130, 255});
        CRect text(list.left + 8, list.top + 4, list.right - 8, list.top + 4 + row_height);
        context->drawString(listing_.readable ? "(nothing here)" : "(cannot be read)", text, false, kLeftText);
    }
    if (const CRect bar = thumb_rect(); !bar.isEmpty()) {
        context->setFillColor(bar_colour);
        context->fillRect(CRect(bar.left, list.top + 1, bar.right, list.bottom - 1));
        context->setFillColor(thumb_colour);
        context->fillRect(bar);
    }

    if (saving()) {
        const CRect name = name_rect();
        context->setFontColor(text_colour);
        context->setFont(alias_font_family, text_size);
        context->drawString("name:", CRect(list.left, name.top, name.left - 4, name.bottom), false, kLeftText);
        name_.draw(context, name, focus_ == area::name);
    }
    if (!status_.empty()) {
        context->setFontColor(status_is_error_ ? error_colour : text_colour);
        context->setFont(alias_font_family, text_size);
        const CCoord top = accept_rect().top - 20;
        const CRect line(margin, top, width - margin, top + 16);
        context->drawString(cut_to_width(*context, status_, line.width()), line, false, kLeftText);
    }

    if (!folders_only()) {
        const CRect f = filter_rect();
        draw_button(context, f, "", false);
        context->setFontColor(text_colour);
        CRect text(f.left + 8, f.top, f.right - 20, f.bottom);
        context->drawString(cut_to_width(*context, "show: " + filters_[filter_].label, text.width()), text, false,
                            kLeftText);
        if (filters_.size() > 1) {
            const CCoord ax = f.right - 12, ay = (f.top + f.bottom) / 2;
            const CPoint down[] = {CPoint(ax - 4, ay - 2), CPoint(ax + 4, ay - 2), CPoint(ax, ay + 3)};
            context->setFillColor(text_colour);
            context->drawPolygon(down, 3, kDrawFilled);
        }
    }
    draw_button(context, cancel_rect(), "Cancel", false);
    draw_button(context, accept_rect(), accept_label_, true);
}

} // namespace platform::gui
