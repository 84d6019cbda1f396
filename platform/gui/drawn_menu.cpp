#include "gui/drawn_menu.h"

#include <algorithm>

#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "gui/text.h"

namespace platform::gui {

namespace {

constexpr CColor panel_colour{240, 240, 240, 255};
constexpr CColor border_colour{120, 120, 120, 255};
constexpr CColor text_colour{20, 20, 20, 255};
constexpr CColor disabled_colour{160, 160, 160, 255};
constexpr CColor hot_colour{50, 100, 200, 255};
constexpr CColor line_colour{200, 200, 200, 255};

bool selectable(const ui::menu_item& item) { return !item.separator && item.enabled; }
bool opens(const ui::menu_item& item) { return item.submenu || !item.children.empty(); }

// Keeps a rectangle on the screen, moving it; a rectangle larger than the screen keeps its
// top-left corner on it.
CRect keep_on_screen(CRect rect, const CRect& screen) {
    if (rect.right > screen.right) rect.offset(screen.right - rect.right, 0);
    if (rect.left < screen.left) rect.offset(screen.left - rect.left, 0);
    if (rect.bottom > screen.bottom) rect.offset(0, screen.bottom - rect.bottom);
    if (rect.top < screen.top) rect.offset(0, screen.top - rect.top);
    return rect;
}

} // namespace

drawn_menu::drawn_menu(const ui::pop_up_menu& menu, const CRect& screen)
    : menu_(menu), screen_(screen), font_size_(menu.font_size > 0 ? menu.font_size : 11) {
    open_level(menu_.items, CPoint(menu_.x, menu_.y), nullptr);
}

ui::menu_choice drawn_menu::run(const ui::pop_up_menu& menu, modal_host& host) {
    drawn_menu drawn(menu, host.screen());
    CRect shown = drawn.bounds();
    std::vector<CRect> parts = drawn.panels();
    std::unique_ptr<modal_window> window = host.open(shown);
    while (!drawn.done()) {
        // Submenus that open or close change the window: it covers the open panels alone.
        if (drawn.panels() != parts) {
            parts = drawn.panels();
            shown = drawn.bounds();
            window->reshape(shown, parts);
        }
        if (CDrawContext* surface = window->surface()) {
            surface->setOffset(CPoint(-shown.left, -shown.top));
            surface->resetClipRect();
            drawn.draw(surface);
        }
        window->show();
        modal_event event;
        if (!window->wait_event(event)) event.kind = modal_event::closed;
        // Events come in the window's coordinates, the menu's are the screen's.
        event.where.offset(shown.left, shown.top);
        drawn.handle(event);
    }
    return drawn.choice();
}

std::vector<CRect> drawn_menu::panels() const {
    std::vector<CRect> rects;
    for (const level& l : levels_) rects.push_back(l.rect);
    return rects;
}

CRect drawn_menu::bounds() const {
    CRect all = levels_.front().rect;
    for (const level& l : levels_) {
        all.left = std::min(all.left, l.rect.left);
        all.top = std::min(all.top, l.rect.top);
        all.right = std::max(all.right, l.rect.right);
        all.bottom = std::max(all.bottom, l.rect.bottom);
    }
    return all;
}

CCoord drawn_menu::panel_width(const std::vector<ui::menu_item>& items) {
    COffscreenContext measure(1, 1);
    measure.setFont(alias_font_family, CCoord(font_size_));
    CCoord widest = 0;
    for (const ui::menu_item& item : items)
        if (!item.separator)
            widest = std::max(widest, std::min(max_label_width, measure.getStringWidth(valid_utf8(item.title))));
    return std::max<CCoord>(80, widest + mark_column + arrow_column + 2 * border);
}

void drawn_menu::open_level(const std::vector<ui::menu_item>& items, CPoint at, const CRect* parent_row) {
    level l{&items, {}, -1, 0, 0, false};
    const CCoord width = panel_width(items);
    const int32_t count = int32_t(items.size());
    const CCoord room = screen_.height() - 2 * border;
    l.scrolls = CCoord(count) * row_height > room;
    const CCoord rows_room = l.scrolls ? room - 2 * arrow_height : room;
    const int32_t fit = int32_t(std::max<CCoord>(1, rows_room / row_height));
    l.visible_rows = std::max(1, std::min(count, fit));
    const CCoord height = l.visible_rows * row_height + 2 * border + (l.scrolls ? 2 * arrow_height : 0);
    CRect rect(at.x, at.y, at.x + width, at.y + height);
    if (parent_row) {
        if (rect.right > screen_.right) // no room on the right: open to the left
            rect.moveTo(parent_row->left - width + border, rect.top);
    } else {
        // Where the screen ends below or right of the point, the menu opens above or left of
        // it, as long as it fits there.
        if (rect.bottom > screen_.bottom && at.y - height >= screen_.top) rect.moveTo(rect.left, at.y - height);
        if (rect.right > screen_.right && at.x - width >= screen_.left) rect.moveTo(at.x - width, rect.top);
    }
    l.rect = keep_on_screen(rect, screen_);
    // A menu that scrolls opens with its checked row in view (the value the control shows).
    const auto checked = std::find_if(items.begin(), items.end(), [](const ui::menu_item& i) { return i.checked; });
    const int32_t at_row = int32_t(checked - items.begin());
    if (l.scrolls && checked != items.end() && at_row >= l.visible_rows)
        l.scroll = std::clamp(at_row - l.visible_rows / 2, 0, count - l.visible_rows);
    levels_.push_back(l);
}

void drawn_menu::handle(const modal_event& event) {
    if (done_) return;
    std::size_t depth = 0;
    int32_t row = -1;
    switch (event.kind) {
    case modal_event::closed:
        dismiss();
        return;
    case modal_event::key: {
        level& deepest = levels_.back();
        switch (event.virtual_key) {
        case VKEY_ESCAPE: dismiss(); return;
        case VKEY_DOWN: move_hot(+1); return;
        case VKEY_UP: move_hot(-1); return;
        case VKEY_LEFT:
            if (levels_.size() > 1) close_levels_below(levels_.size() - 1);
            return;
        case VKEY_RIGHT: open_submenu_of_hot(); return;
        case VKEY_RETURN:
        case VKEY_ENTER:
            if (deepest.hot < 0) return;
            if (opens((*deepest.items)[std::size_t(deepest.hot)]))
                open_submenu_of_hot();
            else
                choose(levels_.size() - 1);
            return;
        default: return;
        }
    }
    case modal_event::mouse_down: {
        int32_t arrow = 0;
        if (!row_at(event.where, depth, row, &arrow)) {
            dismiss();
            return;
        }
        if (arrow != 0) {
            level& l = levels_[depth];
            scroll(l, arrow * std::max(1, l.visible_rows - 1));
            return;
        }
        hover(depth, row);
        return;
    }
    case modal_event::mouse_moved:
        if (row_at(event.where, depth, row)) hover(depth, row);
        return;
    case modal_event::mouse_up:
        if (!armed_ || !row_at(event.where, depth, row) || row < 0) return;
        if (levels_[depth].hot != row) return;
        if (!opens((*levels_[depth].items)[std::size_t(row)])) {
            close_levels_below(depth + 1);
            choose(depth);
        }
        return;
    case modal_event::wheel:
        if (row_at(event.where, depth, row)) scroll(levels_[depth], -int32_t(event.distance * 3));
        return;
    }
}

void drawn_menu::hover(std::size_t depth, int32_t row) {
    armed_ = true;
    if (levels_[depth].hot == row && levels_.size() > depth + 1) return; // its submenu is open
    close_levels_below(depth + 1);
    const bool takes = row >= 0 && selectable((*levels_[depth].items)[std::size_t(row)]);
    levels_[depth].hot = takes ? row : -1;
    if (takes && opens((*levels_[depth].items)[std::size_t(row)])) open_submenu_of_hot();
}

void drawn_menu::open_submenu_of_hot() {
    level& l = levels_.back();
    if (l.hot < 0) return;
    const ui::menu_item& item = (*l.items)[std::size_t(l.hot)];
    if (!selectable(item) || !opens(item)) return;
    const CRect row = row_rect(l, l.hot);
    open_level(item.children, CPoint(l.rect.right - border, row.top - border), &row);
    level& child = levels_.back();
    for (int32_t i = 0; i < int32_t(child.items->size()); ++i)
        if (selectable((*child.items)[std::size_t(i)])) {
            child.hot = i;
            break;
        }
    ensure_visible(child);
}

void drawn_menu::close_levels_below(std::size_t keep) {
    if (levels_.size() > keep) levels_.resize(std::max<std::size_t>(keep, 1));
}

void drawn_menu::move_hot(int32_t step) {
    level& l = levels_.back();
    const int32_t count = int32_t(l.items->size());
    int32_t at = l.hot >= 0 ? l.hot + step : (step > 0 ? 0 : count - 1);
    while (at >= 0 && at < count && !selectable((*l.items)[std::size_t(at)])) at += step;
    if (at < 0 || at >= count) return; // nothing further that way
    l.hot = at;
    ensure_visible(l);
}

void drawn_menu::ensure_visible(level& l) {
    if (l.hot < 0) return;
    if (l.hot < l.scroll) l.scroll = l.hot;
    if (l.hot >= l.scroll + l.visible_rows) l.scroll = l.hot - l.visible_rows + 1;
}

void drawn_menu::scroll(level& l, int32_t rows) {
    const int32_t last_start = std::max(0, int32_t(l.items->size()) - l.visible_rows);
    l.scroll = std::clamp(l.scroll + rows, 0, last_start);
    close_levels_below(std::size_t(&l - levels_.data()) + 1);
}

void drawn_menu::choose(std::size_t depth) {
    choice_.clear();
    for (std::size_t i = 0; i <= depth; ++i) choice_.push_back(levels_[i].hot);
    done_ = true;
}

void drawn_menu::dismiss() {
    choice_.clear();
    done_ = true;
}

bool drawn_menu::row_at(const CPoint& where, std::size_t& depth, int32_t& row, int32_t* arrow) const {
    // The deepest panel is on top.
    for (std::size_t i = levels_.size(); i-- > 0;) {
        const level& l = levels_[i];
        if (!l.rect.pointInside(where)) continue;
        depth = i;
        const CCoord y = where.y - rows_top(l);
        const CCoord rows_end = CCoord(l.visible_rows) * row_height;
        const int32_t at = y < 0 ? -1 : l.scroll + int32_t(y / row_height);
        row = at >= 0 && at < int32_t(l.items->size()) && at < l.scroll + l.visible_rows ? at : -1;
        if (arrow) *arrow = !l.scrolls ? 0 : y < 0 ? -1 : y >= rows_end ? 1 : 0;
        return true;
    }
    return false;
}

CCoord drawn_menu::rows_top(const level& l) const { return l.rect.top + border + (l.scrolls ? arrow_height : 0); }

CRect drawn_menu::row_rect(const level& l, int32_t row) const {
    const CCoord top = rows_top(l) + (row - l.scroll) * row_height;
    return CRect(l.rect.left + border, top, l.rect.right - border, top + row_height);
}

// A triangle in the strip above or below the rows, pointing the way there is more to see; grey
// when that end is reached.
void drawn_menu::draw_arrow(CDrawContext* context, const level& l, int32_t direction) const {
    const bool more = direction < 0 ? l.scroll > 0 : l.scroll + l.visible_rows < int32_t(l.items->size());
    const CCoord top = direction < 0 ? l.rect.top + border : rows_top(l) + CCoord(l.visible_rows) * row_height;
    const CCoord middle = (l.rect.left + l.rect.right) / 2;
    const CCoord tip = direction < 0 ? top + 3 : top + arrow_height - 4;
    const CCoord base = direction < 0 ? top + arrow_height - 4 : top + 3;
    const CPoint triangle[] = {CPoint(middle - 5, base), CPoint(middle + 5, base), CPoint(middle, tip)};
    context->setFillColor(more ? text_colour : line_colour);
    context->drawPolygon(triangle, 3, kDrawFilled);
}

void drawn_menu::draw(CDrawContext* context) {
    rows_drawn_ = 0;
    context->setFont(alias_font_family, CCoord(font_size_));
    for (const level& l : levels_) {
        context->setFillColor(panel_colour);
        context->fillRect(l.rect);
        context->setFrameColor(border_colour);
        context->drawRect(l.rect);
        if (l.scrolls) {
            draw_arrow(context, l, -1);
            draw_arrow(context, l, +1);
        }
        const int32_t end = std::min(int32_t(l.items->size()), l.scroll + l.visible_rows);
        for (int32_t row = l.scroll; row < end; ++row) {
            const ui::menu_item& item = (*l.items)[std::size_t(row)];
            const CRect rect = row_rect(l, row);
            ++rows_drawn_;
            if (item.separator) {
                const CCoord y = rect.top + row_height / 2;
                context->setFrameColor(line_colour);
                context->drawLine(CPoint(rect.left + 4, y), CPoint(rect.right - 5, y));
                continue;
            }
            const bool hot = row == l.hot;
            if (hot) {
                context->setFillColor(hot_colour);
                context->fillRect(rect);
            }
            const CColor ink = !item.enabled ? disabled_colour : hot ? kWhiteCColor : text_colour;
            context->setFontColor(ink);
            context->setFrameColor(ink);
            context->setFillColor(ink);
            if (item.checked) {
                const CPoint mark[] = {CPoint(rect.left + 5, rect.top + 9), CPoint(rect.left + 8, rect.top + 12),
                                       CPoint(rect.left + 13, rect.top + 5)};
                context->drawLines(mark, 3);
            }
            CRect label(rect.left + mark_column, rect.top, rect.right - arrow_column, rect.bottom);
            context->drawString(cut_to_width(*context, item.title, label.width()), label, false, kLeftText);
            if (opens(item)) {
                const CPoint arrow[] = {CPoint(rect.right - 12, rect.top + 5), CPoint(rect.right - 7, rect.top + 9),
                                        CPoint(rect.right - 12, rect.top + 13)};
                context->drawPolygon(arrow, 3, kDrawFilled);
            }
        }
    }
}

} // namespace platform::gui
