#include "controls/browser_headline.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "controls/clip_scope.h"
#include "gui/frame.h"

namespace VST::Controls {

namespace {

using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kMouseEventHandled;
using platform::gui::kRButton;

control_setup browser_headline_setup(CBitmap* headline_bitmap, const CPoint& piece_origin, uint32_t style) {
    control_setup setup;
    setup.bitmaps[1] = headline_bitmap;
    setup.bitmap_offsets[1] = piece_origin;
    setup.style = style;
    return setup;
}

platform::gui::CHoriTxtAlign headline_text_align(int32_t align) {
    if (align == browser_column::align_right) return platform::gui::kRightText;
    if (align == browser_column::align_centre) return platform::gui::kCenterText;
    return platform::gui::kLeftText;
}

} // namespace

// ---- the column menu ----------------------------------------------------------------------------

browser_config_options::browser_config_options(void* owner, browser_display_config& column_set)
    : menu_ex<int>(owner), columns(column_set) {}

browser_config_options::~browser_config_options() = default;

void browser_config_options::prepare(platform::option_menu::native_view*, const CPoint&) {
    clear_children(items().first(), nullptr);
    std::vector<browser_column> all;
    columns.get_columns(all);
    std::vector<browser_column> offered;
    for (const browser_column& c : all)
        if (!c.is_always_shown()) offered.push_back(c);
    // Byte-wise, equal titles in column order.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const browser_column& a, const browser_column& b) { return a.title < b.title; });
    for (const browser_column& c : offered)
        add_item(nullptr, c.title, c.id, c.is_visible() ? platform::option_menu::checked : 0);
}

void browser_config_options::item_selected(platform::option_menu::native_view* view,
                                           platform::option_menu::node* item) {
    if (const int* id = data_of(item)) columns.toggle_visible(*id);
    menu::item_selected(view, item);
}

// ---- the headline -------------------------------------------------------------------------------

browser_headline::browser_headline(const CRect& size, CControlListener* listener, int32_t tag,
                                   browser_display_config& column_set, CBitmap* background, CBitmap* headline_bitmap,
                                   const CPoint& background_offset, const CPoint& piece_origin, uint32_t style,
                                   int32_t caps, const CPoint& arrows, int32_t arrows_width, const std::string& font,
                                   int32_t size_of_font, const CColor& title, const CColor& sorted_title,
                                   const CColor& drop_marker, const CPoint& separator, void* menu_owner,
                                   slider_info& horizontal_scroll)
    : CVSTControl(size, listener, tag, background, browser_headline_setup(headline_bitmap, piece_origin, style)),
      columns(column_set),
      cap_width(caps),
      arrow_origin(arrows),
      arrow_width(arrows_width),
      font_name(font),
      font_size(size_of_font),
      title_colour(title),
      sorted_title_colour(sorted_title),
      drop_marker_colour(drop_marker),
      separator_origin(separator),
      column_menu(new browser_config_options(menu_owner, column_set)),
      scroll(horizontal_scroll) {
    setBackOffset(background_offset);
    scroll.set_end(columns.get_total_width());
    seen_scroll_count = scroll.change_count;
}

browser_headline::~browser_headline() = default;

// ---- drawing ------------------------------------------------------------------------------------

void browser_headline::draw_piece(CDrawContext* context, const CRect& dest, const CRect& clip, CCoord source_x,
                                  CCoord source_y) {
    CBitmap* pieces = get_bitmap(1);
    const CRect part = intersection(dest, clip);
    if (!pieces || part.isEmpty()) return;
    pieces->draw(context, part, CPoint(source_x + (part.left - dest.left), source_y + (part.top - dest.top)));
}

void browser_headline::draw_column_background(CDrawContext* context, const CRect& column, bool sorted) {
    if (column.isEmpty()) return;
    const CCoord w = std::max<CCoord>(cap_width, 1);
    const CCoord ox = bitmap_offsets[1].x;
    const CCoord oy = bitmap_offsets[1].y + (sorted ? piece_height : 0);
    const CCoord left = column.left;
    const CCoord right = column.right;
    // A column narrower than both caps: they meet in the middle.
    const CCoord middle = (left + right + 1) / 2;
    const CCoord left_end = right - left >= 2 * w ? left + w : middle;
    const CCoord right_start = right - left >= 2 * w ? right - w : middle;
    draw_piece(context, CRect(left, column.top, left_end, column.bottom), column, ox, oy);
    // The right cap is right-aligned in its piece, so both right ends meet.
    draw_piece(context, CRect(right_start, column.top, right, column.bottom), column,
               ox + 2 * w + (w - (right - right_start)), oy);
    for (CCoord x = left_end; x < right_start; x += w)
        draw_piece(context, CRect(x, column.top, std::min(x + w, right_start), column.bottom), column, ox + w, oy);
}

void browser_headline::draw_separator(CDrawContext* context, CCoord x) {
    draw_piece(context, CRect(x, size_.top, x + 1, size_.bottom), size_, separator_origin.x, separator_origin.y);
}

void browser_headline::draw_title(CDrawContext* context, const CRect& column, const browser_column& c) {
    CRect space = column;
    space.offset(0, c.title_offset_y);
    space.bound(column);
    space.left += c.title_left_inset;
    space.right -= c.title_right_inset;
    if (c.is_sorted()) space.right -= arrow_width + 1;
    if (space.width() <= 9) return;
    context->setFont(font_name, font_size);
    // Cut one character after the other with "..." appended; fewer than five are dropped.
    const std::string fitted = fit_text(context, space.width(), c.title);
    if (fitted.empty()) return;
    context->setFontColor(c.is_sorted() ? sorted_title_colour : title_colour);
    context->drawString(fitted, space, false, headline_text_align(c.title_align));
}

void browser_headline::draw(CDrawContext* context) {
    seen_scroll_count = scroll.change_count;
    std::vector<browser_column> all;
    columns.get_columns(all);
    clip_scope clip(context, size_);
    if (background_) background_->draw(context, size_, back_offset_);

    CCoord x = size_.left - scroll.position;
    bool any = false;
    std::size_t last_shown = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].is_visible()) last_shown = i;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const browser_column& c = all[i];
        if (!c.is_visible()) continue;
        if (any) draw_separator(context, x);
        CRect column(any ? x + 1 : x, size_.top, x + c.width, size_.bottom);
        if (!(i == last_shown && x + c.width == size_.right)) column.right += 1;
        draw_column_background(context, column, c.is_sorted());
        if (c.is_sorted()) {
            const CCoord arrow_right = column.right + 1 - c.title_right_inset;
            const CRect arrow(arrow_right - arrow_width, size_.top, arrow_right, size_.bottom);
            draw_piece(context, arrow, column, arrow_origin.x + (c.is_descending() ? arrow_width : 0),
                       arrow_origin.y);
        }
        draw_title(context, column, c);
        x += c.width;
        any = true;
    }
    if (x < size_.right) {
        if (any) draw_separator(context, x);
        draw_column_background(context, CRect(x + 1, size_.top, size_.right, size_.bottom), false);
    }
    if (dragging && drop_target != -1) {
        int64_t start = 0;
        int64_t end = 0;
        if (columns.get_column_range(drop_target, start, end) != -1) {
            const CCoord at = (drop_before ? start : end) + size_.left - scroll.position;
            context->setFillColor(drop_marker_colour);
            context->fillRect(CRect(at, size_.top, at + 2, size_.bottom));
        }
    }
    setDirty(false);
}

bool browser_headline::isDirty() const {
    return scroll.change_count != seen_scroll_count || CVSTControl::isDirty();
}

// ---- the mouse ----------------------------------------------------------------------------------

bool browser_headline::show_options(const CPoint& where) {
    if (!column_menu) return false;
    // A choice may close the editor: the headline and its menu live until the pop-up is over.
    platform::gui::held_views self;
    self.add(this);
    memory::intrusive_ptr<browser_config_options> held(column_menu);
    popup_active = true;
    begin_tracking();
    const bool chosen =
        frame_ && frame_->hasNativeView() ? held->popup(frame_, where) : held->popup_unavailable(frame_, where);
    end_tracking();
    popup_active = false;
    return chosen;
}

CMouseEventResult browser_headline::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (buttons & kRButton) {
        beginEdit();
        // Below the headline, as far below its bottom as the press lay below its top.
        const CPoint origin = getFrameOrigin();
        show_options(CPoint(origin.x + where.x, origin.y + size_.bottom + (where.y - size_.top)));
        scroll.set_end(columns.get_total_width());
        setDirty(true);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kLButton) == 0) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    beginEdit();
    pressed = true;
    dragging = false;
    drop_target = -1;
    down_x = content_x(where);
    pressed_id = -1;
    on_edge = false;
    columns.hit_test(down_x, pressed_id, on_edge);
    down_point = last_point = where;
    if (on_edge) {
        width_at_down = columns.get_width(pressed_id);
    } else {
        pressed_fixed = columns.is_fixed(pressed_id);
        previous_target = -1;
        moved = false;
    }
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult browser_headline::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!pressed || (buttons & kLButton) == 0 || where.x == last_point.x) return kMouseEventHandled;
    const int64_t x = content_x(where);
    if (on_edge) {
        columns.set_width(pressed_id, std::max<int64_t>(0, width_at_down + (x - down_x)));
        width_changed(pressed_id);
        scroll.set_end(columns.get_total_width());
        last_point = where;
        setDirty(true);
        return kMouseEventHandled;
    }
    if (std::llabs(x - down_x) >= drag_threshold) {
        moved = true;
        if (!pressed_fixed) dragging = true;
    }
    if (dragging) {
        int64_t start = 0;
        int64_t end = 0;
        const int32_t target = columns.column_at(x, start, end);
        if (target == pressed_id || columns.is_fixed(target)) {
            if (drop_target != -1) setDirty(true);
            drop_target = -1;
        } else {
            const bool before = end < down_x;
            if (target != drop_target || before != drop_before) setDirty(true);
            drop_target = target;
            drop_before = before;
        }
        previous_target = drop_target;
    }
    last_point = where;
    return kMouseEventHandled;
}

CMouseEventResult browser_headline::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (!pressed) return kMouseEventHandled;
    // The release point counts as the last move: a release 6 pixels away is a drag.
    onMouseMoved(where, buttons | kLButton);
    pressed = false;
    if (on_edge) {
        // The resize is done.
    } else if (dragging) {
        dragging = false;
        drop_target = -1;
        int64_t start = 0;
        int64_t end = 0;
        const int32_t target = columns.column_at(content_x(where), start, end);
        if (target != -1 && target != pressed_id && !columns.is_fixed(target)) {
            if (end < down_x)
                columns.move_before(target, pressed_id);
            else
                columns.move_after(target, pressed_id);
        }
        setDirty(true);
    } else if (!moved) {
        // Right of the last column no column is hit: nothing sorts, so the arrow stays true.
        if (pressed_id != -1) {
            const bool descending = columns.toggle_sort(pressed_id);
            sort_changed(pressed_id, descending);
        }
        setDirty(true);
    }
    endEdit();
    return kMouseEventHandled;
}

} // namespace VST::Controls
