#pragma once
// Forms drawn by the toolkit in a modal window over the editor: the title, the message, one
// row a field (its label, and a text field or a check box; a heading is a bold line over the
// fields it names), the caller's status line, and the buttons in order on the right, wrapping
// onto more lines where they do not fit. Tab and shift-Tab move between the fields (headings
// take no focus), space toggles a check box, Return presses the default
// button and Escape the cancel button; a closed window or a lost port gives the answer nobody
// gave (the cancel button, else the default one), the fields as they were typed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/drawn_button_row.h"
#include "gui/geometry.h"
#include "gui/line_edit.h"
#include "gui/modal_window.h"
#include "ui/back_end.h"

namespace platform::gui {

class drawn_form {
public:
    static constexpr CCoord default_width = 420;
    static constexpr CCoord margin = 16;
    static constexpr CCoord line_height = 15;
    static constexpr CCoord row_height = 28;
    static constexpr CCoord field_height = 22;
    static constexpr CCoord label_width = 170;
    static constexpr std::size_t max_message_lines = 12;

    explicit drawn_form(const ui::form_dialog& question);

    static ui::form_dialog_answer run(const ui::form_dialog& question, modal_host& host);

    void handle(const modal_event& event);
    bool done() const { return done_; }
    ui::form_dialog_answer answer() const;
    void draw(CDrawContext* context);

    CRect size() const { return CRect(0, 0, width_, height_); }
    CRect field_rect(std::size_t index) const { return fields_[index].rect; }
    CRect button_rect(std::size_t index) const { return buttons_[index].rect; }
    std::size_t focused_field() const { return focus_; }
    const std::string& status() const { return status_; }

private:
    struct field_place {
        ui::form_field field;
        line_edit edit;
        CRect rect;  // the text field, or the check box
    };
    void press(int index);
    void focus(std::size_t index);
    // The next field that takes the focus, forward or back from the focused one.
    void step_focus(bool forward);
    void update_status();
    void sync_texts();

    CCoord width_;
    CCoord height_ = 0;
    std::string title_;
    std::vector<std::string> lines_;
    std::vector<field_place> fields_;
    std::vector<drawn_button> buttons_;
    std::function<std::string(const std::vector<ui::form_field>&)> status_of_;
    std::string status_;
    CCoord status_top_ = 0;
    int default_;
    int cancel_;
    int unattended_;
    std::size_t focus_ = 0;
    int pressed_ = -1;
    int pressed_field_ = -1;
    bool done_ = false;
    int button_ = -1;
};

} // namespace platform::gui
