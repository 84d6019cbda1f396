#pragma once
// Alerts and list dialogs drawn by the toolkit in a modal window of the port: the title in
// bold, the message wrapped to the width, the rows of a list (scrolling, one chosen with a
// click or the arrow keys), and the buttons in order on the right of the bottom line. The
// window widens until its buttons fit on that line, up to a width that stays within the
// editor's; more buttons than that go onto lines of their own, so every one shows. Return
// presses the default button, Escape the cancel button; a closed window or a lost port gives
// the answer nobody gave (the cancel button, else the default one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/drawn_button_row.h"
#include "gui/geometry.h"
#include "gui/modal_window.h"
#include "ui/back_end.h"

namespace platform::gui {

class drawn_dialog {
public:
    static constexpr CCoord least_width = 380;
    static constexpr CCoord most_width = 640;
    static constexpr CCoord margin = 16;
    static constexpr CCoord line_height = 15;
    static constexpr CCoord row_height = 18;
    static constexpr int32_t max_visible_rows = 8;
    static constexpr std::size_t max_message_lines = 16;

    explicit drawn_dialog(const ui::alert& question);
    explicit drawn_dialog(const ui::list_dialog& question);

    // Shows the dialog in a window centred over the editor and runs until answered.
    static int run(const ui::alert& question, modal_host& host);
    static ui::list_dialog_answer run(const ui::list_dialog& question, modal_host& host);

    void handle(const modal_event& event);
    bool done() const { return done_; }
    int button() const { return button_; }
    int row() const { return row_; }

    // Window coordinates.
    CRect size() const { return CRect(0, 0, width_, height_); }
    std::size_t button_count() const { return buttons_.size(); }
    CRect button_rect(int index) const { return buttons_[std::size_t(index)].rect; }
    CRect row_rect(int index) const;
    void draw(CDrawContext* context);

private:
    drawn_dialog(const std::string& title, const std::string& message, const std::vector<std::string>& rows,
                 bool list, const std::vector<std::string>& buttons, int default_button, int cancel_button);
    int run_in(modal_host& host);
    void press(int index);
    void select_row(int index);
    int button_at(const CPoint& where) const;
    int row_at(const CPoint& where) const;

    std::string title_;
    std::vector<std::string> lines_; // the message, wrapped
    std::vector<std::string> rows_;
    bool list_;
    std::vector<drawn_button> buttons_;
    int default_;
    int cancel_;
    int unattended_;
    CRect list_rect_;
    CCoord width_ = least_width;
    int32_t visible_rows_ = 0;
    int32_t scroll_ = 0;
    CCoord height_ = 0;
    int pressed_ = -1; // the button under the last press
    bool done_ = false;
    int button_ = -1;
    int row_ = -1;
};

} // namespace platform::gui
