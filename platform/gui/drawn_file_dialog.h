#pragma once
// The file dialog drawn by the toolkit, for desktops without a chooser of their own and for
// questions theirs cannot ask: a modal window over the editor with the path of the folder as
// a line that can be typed into, a button to its parent, the places (home, the program's own
// folders, the file system), the folder's entries (folders first, sorted, only the visible
// rows drawn, so a folder of tens of thousands lists at once), the file-type filter, a name
// field for saves, and the buttons. Every kind of ui::file_dialog: one file, several, a
// folder, several folders, a save with a proposed name.
//
// Keys: arrows, Home, End and the page keys move in the list (with shift they extend a
// selection of several), typed letters go to the first entry that starts with them, Return
// opens a folder or confirms, Backspace goes to the parent, Tab moves between the path, the
// list and the name, Escape cancels. A click selects, shift and ctrl extend a selection of
// several, a double click opens. A save that would replace a file asks first ("Are you sure
// to replace the existing File?"); only regular files are chosen or replaced, never a FIFO
// or a device. Paths are bytes: names that are not UTF-8 are shown with replacement marks
// and answered as they are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/folder_listing.h"
#include "gui/geometry.h"
#include "gui/line_edit.h"
#include "gui/modal_window.h"
#include "ui/back_end.h"

namespace platform::gui {

class drawn_file_dialog {
public:
    static constexpr CCoord width = 600;
    static constexpr CCoord height = 436;
    static constexpr CCoord margin = 12;
    static constexpr CCoord row_height = 18;
    static constexpr CCoord place_height = 20;
    static constexpr CCoord places_width = 132;
    static constexpr CCoord field_height = 22;
    static constexpr CCoord button_width = 84;
    static constexpr CCoord button_height = 24;
    static constexpr CCoord scroll_bar_width = 12;
    static constexpr uint32_t double_click_ms = 500;
    static constexpr uint32_t type_ahead_ms = 1000;

    // home: the user's home folder; places: the program's folders beside it.
    drawn_file_dialog(const ui::file_dialog& question, const std::vector<ui::file_place>& places,
                      const std::string& home);

    // Shows the dialog over the editor and runs until it is answered; a closed window or a
    // lost port cancels.
    static ui::file_dialog_answer run(const ui::file_dialog& question, modal_host& host);

    // Where the windows it opens itself come from (the confirmation, the filter's menu), and
    // where its own window stands on the screen.
    void attach(modal_host* host, const CPoint& origin) {
        host_ = host;
        origin_ = origin;
    }

    void handle(const modal_event& event);
    bool done() const { return done_; }
    const ui::file_dialog_answer& answer() const { return answer_; }
    void draw(CDrawContext* context);

    // What it shows and where (window coordinates).
    CRect size() const { return CRect(0, 0, width, height); }
    const std::string& folder() const { return folder_; }
    std::size_t shown_count() const { return shown_.size(); }
    const folder_entry& shown(std::size_t index) const { return listing_.entries[shown_[index]]; }
    // The row's rectangle while it is in view; an empty one otherwise.
    CRect row_rect(std::size_t index) const;
    std::size_t place_count() const { return places_.size(); }
    const ui::file_place& place(std::size_t index) const { return places_[index]; }
    CRect place_rect(std::size_t index) const;
    CRect list_rect() const;
    CRect up_rect() const { return CRect(margin, path_top(), margin + field_height + 6, path_top() + field_height); }
    CRect path_rect() const { return CRect(up_rect().right + 6, path_top(), width - margin, path_top() + field_height); }
    CRect name_rect() const;
    CRect filter_rect() const;
    CRect cancel_rect() const;
    CRect accept_rect() const;
    // The chosen rows, in list order.
    std::vector<std::size_t> selection() const;
    const std::string& status() const { return status_; }
    const std::string& name_text() const { return name_.text(); }
    std::size_t first_visible() const { return scroll_; }
    std::size_t visible_rows() const;
    int32_t rows_drawn() const { return rows_drawn_; }
    const std::string& filter_label() const { return filters_[filter_].label; }

private:
    enum class area { path, list, name };
    struct filter {
        std::string label;
        std::vector<std::string> types; // empty: every file
    };

    CCoord path_top() const { return margin + 22; }
    CCoord list_bottom() const;
    bool several() const;
    bool folders_only() const;
    bool saving() const { return kind_ == ui::dialog_kind::save_file; }

    void go_to(const std::string& path, bool report);
    void refilter();
    bool passes(const folder_entry& entry) const;
    void select_only(std::size_t index);
    void select_range(std::size_t from, std::size_t to);
    void move_cursor(long step, bool extend);
    void ensure_visible(std::size_t index);
    void scroll_by(long rows);
    void type_ahead(int32_t character, uint32_t time);
    void activate_row(std::size_t index);
    void enter_or_accept();
    void accept();
    void save_named();
    void go_to_typed_path();
    void choose(std::vector<std::string> paths);
    void cancel();
    void open_filter_menu();
    bool ask_replace(const std::string& name);
    void key(const modal_event& event);
    void press(const modal_event& event);
    void release(const modal_event& event);
    void drag(const modal_event& event);
    void draw_button(CDrawContext* context, const CRect& rect, const std::string& label, bool is_default) const;
    CRect thumb_rect() const;

    ui::dialog_kind kind_;
    std::string title_;
    std::string home_;
    std::vector<ui::file_place> places_;
    std::vector<filter> filters_;
    std::size_t filter_ = 0;
    std::string accept_label_;

    std::string folder_;
    folder_listing listing_;
    std::vector<std::size_t> shown_;   // indexes into the listing's entries
    std::vector<bool> selected_;       // one a shown row
    long cursor_ = -1;                 // the row the keys move from
    long anchor_ = -1;                 // where a shift range starts
    std::size_t scroll_ = 0;
    int32_t rows_drawn_ = 0;

    line_edit path_;
    line_edit name_;
    area focus_ = area::list;
    std::string status_;
    bool status_is_error_ = false;

    std::string typed_;                // the letters typed into the list
    uint32_t typed_time_ = 0;
    long last_press_row_ = -1;
    uint32_t last_press_time_ = 0;
    bool last_press_double_ = false;
    int pressed_ = 0;                  // what the last press hit: 1 cancel, 2 accept, 3 up, 4 thumb, 5 path, 6 name
    CCoord thumb_grab_ = 0;

    modal_host* host_ = nullptr;
    CPoint origin_;
    bool done_ = false;
    ui::file_dialog_answer answer_;
};

} // namespace platform::gui
