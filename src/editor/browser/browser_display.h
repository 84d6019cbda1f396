#pragma once
// The list view of every content browser: the visible list of one browser information drawn
// as rows with one cell per shown column, folder icons and indentation; presses select rows,
// open folders in place, step into folders and choose files; the wheel and a drag over its top
// or bottom scroll it. It redraws when the information's list, a scroll model or the column
// set changed, which the editor's idle asks through isDirty; no other thread touches it.
//
// A press acts on the row the user saw: the display hit-tests the copy it drew last and hands
// the information that row, which acts on the row's node wherever it stands now, or not at all
// when the node is gone. The copy holds its items, so it stays readable whatever the worker
// does to the tree meanwhile. All times come from the toolkit's clock.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/browser_display_config.h"
#include "controls/clip_scope.h"
#include "controls/slider_info.h"
#include "controls/vst_control.h"
#include "editor/browser/browser_date_text.h"
#include "editor/browser/browser_tree.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "gui/view.h"

namespace quendel {

using VST::Controls::CBitmap;
using VST::Controls::CCoord;
using VST::Controls::CColor;
using VST::Controls::CMouseEventResult;
using VST::Controls::CDrawContext;
using VST::Controls::CPoint;
using VST::Controls::CRect;

// The eight colours of a browser list, in the order the editor hands them over.
struct browser_list_colours {
    CColor line;
    CColor background;
    CColor selected_background;
    CColor text;
    CColor selected_text;
    CColor separator_row;
    CColor disabled_row;
    CColor disabled_text;
};

// The folder part of an item path: up to its last "/", "/" when that is empty or there is none.
std::string browser_item_folder(const std::string& path);

template <class Info>
class basic_browser_display : public VST::Controls::CVSTControl {
public:
    using row_type = typename Info::info_type;
    using column = VST::Controls::browser_column;

    static constexpr int32_t row_height = 16;
    static constexpr int32_t double_press_ms = 399;
    static constexpr CCoord auto_scroll_zone = 20;
    static constexpr int32_t auto_scroll_step_ms = 5;

    basic_browser_display(const CRect& size, VST::Controls::CControlListener* listener, CBitmap* icon_bitmap,
                          const CPoint& background_offset, uint32_t style, const std::string& font,
                          const browser_list_colours& list_colours, int32_t size_of_font, Info& browser_info,
                          int32_t folder_message, VST::Controls::browser_display_config& column_set,
                          bool background_bitmap)
        : CVSTControl(size, listener, 0, icon_bitmap),
          info(browser_info),
          font_name(font),
          font_size(size_of_font),
          colours(list_colours),
          folder_message_id(folder_message),
          columns(column_set),
          horizontal_scroll(browser_info.horizontal_scroll),
          vertical_scroll(browser_info.vertical_scroll),
          background_bitmap_mode(background_bitmap) {
        setBackOffset(background_offset);
        this->style = style;
        horizontal_scroll.set_page_size(size.width());
        horizontal_scroll.set_end(std::max<int64_t>(horizontal_scroll.end_position, size.width()));
        vertical_scroll.set_page_size(size.height());
        vertical_scroll.set_end(std::max<int64_t>(vertical_scroll.end_position, size.height()));
    }
    ~basic_browser_display() override = default;

    // ---- the toolkit's operations ---------------------------------------------------------------
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint&, const int32_t&) override { return platform::gui::kMouseEventHandled; }
    CMouseEventResult onMouseMoved(CPoint&, const int32_t&) override { return platform::gui::kMouseEventHandled; }
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    bool onDrop(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {
        auto_scroll = 0;
        return false;
    }
    void onDragEnter(CDrawContext*, platform::gui::CDragContainer*, const CPoint& where) override {
        set_auto_scroll(where);
    }
    void onDragMove(CDrawContext*, platform::gui::CDragContainer*, const CPoint& where) override {
        set_auto_scroll(where);
    }
    void onDragLeave(CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override { auto_scroll = 0; }
    void update(CDrawContext* context) override;

    // ---- the kinds' operations --------------------------------------------------------------------
    virtual int32_t get_row_height() const { return row_height; }
    virtual int32_t get_item_height(const row_type&) const { return row_height; }
    virtual void draw_item_row(CDrawContext* context, const CRect& rect, const std::vector<column>& all,
                               const row_type& row);
    virtual void draw_column_separators(CDrawContext* context, const CRect& rect, const std::vector<column>& all);
    virtual void draw_folder_icon(CDrawContext* context, const CRect& cell, const row_type& row);
    virtual void draw_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const std::string& text,
                                int32_t align, const column& c);
    virtual void get_item_name(const row_type& row, std::string& text) const { text = row.item->name; }
    virtual void get_item_folder(const row_type& row, std::string& text) const {
        text = browser_item_folder(row.item->path);
    }
    virtual void get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row, const column& c);
    virtual void draw_row(CDrawContext* context, const CRect& rect, const std::vector<column>& all,
                          const row_type& row);
    virtual void select_row(int32_t row) { info.select_row(row, seen_row(row)); }
    virtual void toggle_row_selection(int32_t row) { info.toggle_row_selection(row, seen_row(row)); }
    virtual void select_range(int32_t row) {
        if (info.get_anchor_row() == -1)
            info.select_row(row, seen_row(row));
        else
            info.extend_selection(row, seen_row(row));
    }
    virtual void begin_drag(const CPoint& /*where*/) {}
    virtual void preview_item(int32_t /*row*/) {}
    virtual void on_file_clicked(int32_t /*row*/) {}
    virtual void on_item_chosen(int32_t /*row*/, int32_t /*buttons*/) {}
    virtual void on_selection_click(int32_t /*row*/) {}
    // A line drawn after the rows, which no click reaches (what a search could not do, say);
    // none when empty.
    virtual std::string get_list_note() const { return std::string(); }

    // The row under a y (the view's parent coordinates) in the rows last drawn; -1 for none and
    // for a row that is not selectable.
    int32_t row_at(CCoord y) const;
    // Waits for the left button's release or a move of more than 4 pixels (then begin_drag),
    // polling the frame's pointer; ends at once on a closed frame.
    void track_drag(const CPoint& where);
    // The rows as last drawn.
    const std::vector<row_type>& get_rows() const noexcept { return rows; }

    Info& info; // not owned
    std::string font_name;
    int32_t font_size;
    browser_list_colours colours;
    int32_t last_press_time = 0;
    int32_t last_press_row = -1;
    const int32_t indent = 12;
    const int32_t folder_icon_width = 27;
    int32_t folder_message_id;
    VST::Controls::browser_display_config& columns; // not owned
    int32_t list_counter = -1;
    std::vector<row_type> rows;
    VST::Controls::slider_info& horizontal_scroll;
    VST::Controls::slider_info& vertical_scroll;
    int32_t seen_horizontal_count = 0;
    int32_t seen_vertical_count = 0;
    int32_t seen_columns_count = 0;
    int32_t auto_scroll = 0; // 1 up, 2 down
    int32_t last_scroll_time = 0;
    bool background_bitmap_mode;

protected:
    // The row as drawn, for the information to find it again; null outside the rows.
    const row_type* seen_row(int32_t row) const {
        return row >= 0 && std::size_t(row) < rows.size() ? &rows[std::size_t(row)] : nullptr;
    }
    int32_t now() const { return platform::gui::current_ticks(); }
    // The numbered message to the editor (a listener that takes them); 0 without one.
    int32_t tell_listener(int32_t id, void* data) {
        auto* editor = dynamic_cast<VST::Controls::CVSTControlListener*>(listener_);
        return editor ? editor->message(id, data) : 0;
    }

private:
    void set_auto_scroll(const CPoint& where);
    void fill_background(CDrawContext* context, const CRect& rect, CCoord offset_y);
    void draw_list_note(CDrawContext* context, const CRect& rect, const std::string& note);
};

// ---- drawing ------------------------------------------------------------------------------------

template <class Info>
void basic_browser_display<Info>::fill_background(CDrawContext* context, const CRect& rect, CCoord offset_y) {
    if (background_bitmap_mode && background_) {
        background_->draw(context, rect, CPoint(back_offset_.x, back_offset_.y + offset_y));
        return;
    }
    context->setFillColor(colours.background);
    context->fillRect(rect);
}

template <class Info>
void basic_browser_display<Info>::draw_list_note(CDrawContext* context, const CRect& rect, const std::string& note) {
    fill_background(context, rect, rect.top - size_.top);
    CRect space = rect;
    space.left += 5;
    space.right -= 5;
    space.bound(size_);
    if (space.width() < 10) return;
    context->setFont(font_name, font_size);
    context->setFontColor(colours.disabled_text);
    context->drawString(fit_text(context, space.width(), note), space, false, platform::gui::kLeftText);
}

template <class Info>
void basic_browser_display<Info>::draw(CDrawContext* context) {
    seen_horizontal_count = horizontal_scroll.change_count;
    seen_vertical_count = vertical_scroll.change_count;
    seen_columns_count = columns.get_change_count();
    VST::Controls::clip_scope clip(context, size_);
    std::vector<column> all;
    columns.get_columns(all);
    list_counter = info.get_visible_list(rows);
    CCoord top = size_.top - vertical_scroll.position;
    CCoord total = 0;
    for (const row_type& row : rows) {
        const CCoord height = get_item_height(row);
        const CRect rect(size_.left, top, size_.right, top + height);
        // Only rows in view are drawn; every row is measured.
        if (rect.bottom > size_.top && rect.top < size_.bottom) draw_row(context, rect, all, row);
        top += height;
        total += height;
    }
    if (const std::string note = get_list_note(); !note.empty()) {
        const CRect rect(size_.left, top, size_.right, top + row_height);
        if (rect.bottom > size_.top && rect.top < size_.bottom) draw_list_note(context, rect, note);
        top += row_height;
        total += row_height;
    }
    if (top < size_.bottom)
        fill_background(context, CRect(size_.left, std::max(top, size_.top), size_.right, size_.bottom), total + 1);
    const int64_t position = vertical_scroll.position;
    vertical_scroll.set_end(std::max<CCoord>(total, size_.height()));
    // A new end that left the position where it was needs no second drawing.
    if (vertical_scroll.position == position) seen_vertical_count = vertical_scroll.change_count;
    setDirty(false);
}

template <class Info>
void basic_browser_display<Info>::draw_row(CDrawContext* context, const CRect& rect, const std::vector<column>& all,
                                           const row_type& row) {
    draw_item_row(context, rect, all, row);
    CCoord x = rect.left - horizontal_scroll.position;
    for (const column& c : all) {
        if (!c.is_visible()) continue;
        CRect cell(x, rect.top, x + c.width, rect.bottom);
        if (c.id == 0) {
            cell.left += CCoord(indent) * row.depth;
            if (row.is_folder()) {
                draw_folder_icon(context, cell, row);
                cell.left += folder_icon_width;
            }
        }
        get_cell_text(context, cell, row, c);
        x += c.width;
    }
}

template <class Info>
void basic_browser_display<Info>::draw_item_row(CDrawContext* context, const CRect& rect, const std::vector<column>& all,
                                                const row_type& row) {
    if (row.flags & files::browser_flag_separator_line) {
        context->setFillColor(colours.separator_row);
        context->fillRect(rect);
    } else if (row.flags & files::browser_flag_not_selectable) {
        context->setFillColor(colours.disabled_row);
        context->fillRect(rect);
    } else if (row.flags & files::browser_flag_selected) {
        context->setFillColor(colours.selected_background);
        context->fillRect(rect);
    } else {
        fill_background(context, rect, rect.top - size_.top);
    }
    context->setFillColor(colours.line);
    context->fillRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom));
    if (!(row.flags & (files::browser_flag_separator_line | files::browser_flag_not_selectable)))
        draw_column_separators(context, rect, all);
}

template <class Info>
void basic_browser_display<Info>::draw_column_separators(CDrawContext* context, const CRect& rect,
                                                         const std::vector<column>& all) {
    context->setFillColor(colours.line);
    CCoord x = rect.left - horizontal_scroll.position;
    for (const column& c : all) {
        if (!c.is_visible()) continue;
        x += c.width;
        context->fillRect(CRect(x, rect.top, x + 1, rect.bottom));
    }
}

template <class Info>
void basic_browser_display<Info>::draw_folder_icon(CDrawContext* context, const CRect& cell, const row_type& row) {
    CBitmap* icons = background_;
    if (!icons || size_.height() <= 0) return;
    CRect target(cell.left + 3, cell.top + 2, cell.left + 3 + 27, cell.top + 2 + 11);
    CPoint source((row.flags & files::browser_flag_open) ? 1 : 29, (row.flags & files::browser_flag_selected) ? 13 : 1);
    target.bottom = std::min(target.bottom, size_.bottom);
    if (target.top < size_.top) {
        source.y += size_.top - target.top;
        target.top = size_.top;
    }
    if (target.isEmpty()) return;
    icons->drawTransparent(context, target, source);
}

template <class Info>
void basic_browser_display<Info>::get_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                                const column& c) {
    if (row.flags & files::browser_flag_separator_line) return;
    const bool disabled = (row.flags & files::browser_flag_not_selectable) != 0;
    std::string text;
    CRect space = cell;
    switch (c.id) {
    case 0:
        get_item_name(row, text);
        space.left += row.is_folder() ? 5 : 14;
        break;
    case 1:
        if (disabled || !info.show_details) return;
        text = format_date(row.item->modified, info.reference_date);
        break;
    case 10:
        if (disabled || !info.show_details) return;
        get_item_folder(row, text);
        break;
    default:
        return;
    }
    draw_cell_text(context, space, row, text, c.cell_align, c);
}

template <class Info>
void basic_browser_display<Info>::draw_cell_text(CDrawContext* context, const CRect& cell, const row_type& row,
                                                 const std::string& text, int32_t align, const column& c) {
    CRect space = cell;
    space.offset(0, c.cell_offset_y - 1);
    space.bound(cell);
    space.left += c.cell_left_inset;
    space.right -= c.cell_right_inset;
    if (space.width() < 10) return;
    context->setFont(font_name, font_size);
    const std::string fitted = fit_text(context, space.width(), text);
    if (fitted.empty()) return;
    if (row.flags & files::browser_flag_not_selectable)
        context->setFontColor(colours.disabled_text);
    else if (row.flags & files::browser_flag_selected)
        context->setFontColor(colours.selected_text);
    else
        context->setFontColor(colours.text);
    const auto alignment = align == column::align_right    ? platform::gui::kRightText
                           : align == column::align_centre ? platform::gui::kCenterText
                                                           : platform::gui::kLeftText;
    context->drawString(fitted, space, false, alignment);
}

template <class Info>
bool basic_browser_display<Info>::isDirty() const {
    return info.list_counter != list_counter || info.get_change_count() != list_counter ||
           horizontal_scroll.change_count != seen_horizontal_count ||
           vertical_scroll.change_count != seen_vertical_count || columns.get_change_count() != seen_columns_count ||
           CVSTControl::isDirty();
}

// ---- the mouse and the drags --------------------------------------------------------------------

template <class Info>
int32_t basic_browser_display<Info>::row_at(CCoord y) const {
    const CCoord position = y - size_.top + vertical_scroll.position;
    CCoord sum = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CCoord next = sum + get_item_height(rows[i]);
        if (position >= sum && position < next)
            return (rows[i].flags & files::browser_flag_not_selectable) ? -1 : int32_t(i);
        sum = next;
    }
    return -1;
}

template <class Info>
CMouseEventResult basic_browser_display<Info>::onMouseDown(CPoint& where, const int32_t& buttons) {
    // What a choice starts (a load, a message to the editor) may take the display out of its view.
    platform::gui::held_views self;
    self.add(this);
    beginEdit();
    const int32_t row = row_at(where.y);
    const int32_t time = now();
    const bool double_press = platform::gui::ticks_between(last_press_time, time) <= double_press_ms &&
                              row == last_press_row;
    last_press_time = time;
    last_press_row = row;
    const bool command = (buttons & platform::gui::kCommand) != 0;
    const bool shift = (buttons & platform::gui::kShift) != 0;
    if (row < 0 || std::size_t(row) >= rows.size()) {
        info.clear_selection();
        info.set_anchor_row(-1);
    } else if ((buttons & platform::gui::kRButton) && !double_press) {
        select_row(row);
        preview_item(row);
    } else if (const row_type seen = rows[std::size_t(row)]; !seen.is_folder()) {
        if (double_press) {
            on_item_chosen(row, buttons);
        } else if (command) {
            toggle_row_selection(row);
            on_selection_click(row);
        } else if (shift) {
            select_range(row);
        } else {
            if (!(seen.flags & files::browser_flag_selected)) select_row(row);
            on_file_clicked(row);
            track_drag(where);
        }
    } else {
        const CCoord x = where.x - size_.left;
        const CCoord at = CCoord(indent) * seen.depth;
        if (x >= at + 3 && x < at + 30) {
            info.toggle_folder(row, &seen);
        } else if (double_press) {
            last_press_row = -1;
            info.open_folder_row(row, &seen);
            tell_listener(folder_message_id, this);
        } else if (shift) {
            select_range(row);
        } else if (command) {
            toggle_row_selection(row);
            on_selection_click(row);
        } else {
            if (!(seen.flags & files::browser_flag_selected)) select_row(row);
            on_selection_click(row);
            track_drag(where);
        }
    }
    setDirty(true);
    endEdit();
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

template <class Info>
void basic_browser_display<Info>::track_drag(const CPoint& where) {
    for (int i = 0; i < 2; ++i) {
        setDirty(true);
        if (frame_ && !frame_->isClosed()) frame_->doIdleStuff();
    }
    if (!frame_ || frame_->isClosed()) return;
    CPoint first;
    frame_->getCurrentMouseLocation(first);
    while (frame_ && !frame_->isClosed() && frame_->getPort()) {
        if ((frame_->getCurrentMouseButtons() & platform::gui::kLButton) == 0) return;
        CPoint at;
        frame_->getCurrentMouseLocation(at);
        if (std::llabs(at.x - first.x) > 4 || std::llabs(at.y - first.y) > 4) {
            begin_drag(where);
            return;
        }
        frame_->doIdleStuff();
    }
}

template <class Info>
bool basic_browser_display<Info>::onWheel(const CPoint&, int32_t, float distance, int32_t) {
    std::vector<row_type> list;
    info.get_visible_list(list);
    const int64_t position = vertical_scroll.position;
    CCoord sum = 0;
    for (const row_type& row : list) {
        const CCoord height = get_item_height(row);
        if (position >= sum && position < sum + height) {
            // A positive distance scrolls towards the top.
            vertical_scroll.set_position(position - int64_t(double(height) * double(distance)));
            break;
        }
        sum += height;
    }
    return true;
}

template <class Info>
void basic_browser_display<Info>::set_auto_scroll(const CPoint& where) {
    const CCoord y = where.y - size_.top;
    const int32_t direction = y < auto_scroll_zone ? 1 : (y >= size_.height() - auto_scroll_zone ? 2 : 0);
    if (direction != 0 && direction != auto_scroll) last_scroll_time = now();
    auto_scroll = direction;
}

template <class Info>
void basic_browser_display<Info>::update(CDrawContext*) {
    if (auto_scroll == 0) return;
    const int32_t elapsed = platform::gui::ticks_between(last_scroll_time, now());
    if (elapsed <= auto_scroll_step_ms) return;
    const int32_t steps = elapsed / auto_scroll_step_ms;
    last_scroll_time += auto_scroll_step_ms * steps;
    vertical_scroll.set_position(vertical_scroll.position + (auto_scroll == 1 ? -steps : steps));
    setDirty(true);
}

} // namespace quendel
