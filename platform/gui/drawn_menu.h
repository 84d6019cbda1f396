#pragma once
// A pop-up menu drawn by the toolkit, for back-ends without a native one. Each open level is a
// panel of rows in the alias font: separators, check marks, greyed disabled rows and submenu
// arrows. Submenus open on hover and on the right arrow; up and down skip separators and
// disabled rows; left closes a submenu; Return chooses; Escape, a press outside every panel,
// a closed frame or a lost port dismiss. The top level opens at its point, below and right of
// it, flipped above or left of it where the screen ends there, and shifted where even that does
// not fit; submenus open beside their row. A menu taller than the screen scrolls: arrows above
// and below its rows show that there is more (a press on one pages, as do the wheel and the
// keys), it opens with its checked row in view, and only its visible rows are drawn. Labels are drawn valid and cut with "...", never
// changed in the menu.
//
// It runs in a window of the port exactly over its open panels: nothing else of the screen is
// covered.
#include <cstdint>
#include <vector>

#include "gui/geometry.h"
#include "gui/modal_window.h"
#include "ui/back_end.h"

namespace platform::gui {

class drawn_menu {
public:
    static constexpr CCoord row_height = 18;
    static constexpr CCoord border = 2;
    static constexpr CCoord mark_column = 18;  // the check mark, left of the label
    static constexpr CCoord arrow_column = 18; // the submenu arrow, right of the label
    static constexpr CCoord max_label_width = 300;
    static constexpr CCoord arrow_height = 12;  // the scroll arrows of a menu that scrolls

    // Opens the top level at the menu's point; all coordinates are the screen's.
    // The menu is copied: the panels point into the copy.
    drawn_menu(const ui::pop_up_menu& menu, const CRect& screen);
    drawn_menu(const drawn_menu&) = delete;
    drawn_menu& operator=(const drawn_menu&) = delete;

    // Shows the menu in a window of the host over its open panels and runs until it is done.
    static ui::menu_choice run(const ui::pop_up_menu& menu, modal_host& host);

    void handle(const modal_event& event);
    bool done() const { return done_; }
    // The index path chosen; empty when dismissed or not done.
    const ui::menu_choice& choice() const { return choice_; }

    // Draws the open panels into a context whose origin is the screen's top-left.
    void draw(CDrawContext* context);
    // Rows the last draw drew, over all panels.
    int32_t rows_drawn() const { return rows_drawn_; }

    std::size_t open_levels() const { return levels_.size(); }
    const CRect& panel(std::size_t level) const { return levels_[level].rect; }
    // Every open panel, top level first, and the rectangle around them.
    std::vector<CRect> panels() const;
    CRect bounds() const;
    // Whether the level scrolls (it shows its arrows).
    bool scrolls(std::size_t level) const { return levels_[level].scrolls; }
    int32_t hot_row(std::size_t level) const { return levels_[level].hot; }
    int32_t first_visible_row(std::size_t level) const { return levels_[level].scroll; }

private:
    struct level {
        const std::vector<ui::menu_item>* items;
        CRect rect;
        int32_t hot = -1;
        int32_t scroll = 0;
        int32_t visible_rows = 0;
        bool scrolls = false;
    };

    void open_level(const std::vector<ui::menu_item>& items, CPoint at, const CRect* parent_row);
    // The pointer is over the row (-1: the panel's border) of the level.
    void hover(std::size_t depth, int32_t row);
    void open_submenu_of_hot();
    void close_levels_below(std::size_t keep);
    void move_hot(int32_t step);
    void ensure_visible(level& l);
    void scroll(level& l, int32_t rows);
    void choose(std::size_t depth);
    void dismiss();
    // The level and row under the point; false when it is outside every panel. Over a scroll
    // arrow the row is -1 and arrow is -1 (up) or +1 (down); elsewhere arrow is 0.
    bool row_at(const CPoint& where, std::size_t& depth, int32_t& row, int32_t* arrow = nullptr) const;
    CRect row_rect(const level& l, int32_t row) const;
    // The top of the first visible row.
    CCoord rows_top(const level& l) const;
    void draw_arrow(CDrawContext* context, const level& l, int32_t direction) const;
    CCoord panel_width(const std::vector<ui::menu_item>& items);

    ui::pop_up_menu menu_;
    CRect screen_;
    int32_t font_size_;
    std::vector<level> levels_;
    bool done_ = false;
    bool armed_ = false; // a release chooses only after a press or a move inside the menu
    ui::menu_choice choice_;
    int32_t rows_drawn_ = 0;
};

} // namespace platform::gui
