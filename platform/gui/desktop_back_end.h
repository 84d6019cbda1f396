#pragma once
// The back-end of a desktop session, on the toolkit: alerts and list dialogs as drawn modal
// windows of the port, pop-up menus as the drawn menu. File dialogs and forms are answered as
// the headless back-end answers them, and logged, until the desktop has a file chooser. The
// pasteboard is the in-process one here; the X11 port's back-end (gui/x11/x11_registry.h)
// puts it on the system clipboard.
#include "gui/modal_window.h"
#include "ui/back_end.h"

namespace platform::gui {

class desktop_back_end : public ui::back_end {
public:
    // The host makes the windows; both it and the log outlive the back-end.
    desktop_back_end(modal_host& host, ui::question_log log) noexcept : host_(host), unattended_(log) {}

    int show_alert(const ui::alert& question) override;
    ui::list_dialog_answer show_list_dialog(const ui::list_dialog& question) override;
    // The point of the menu is taken in the host's screen coordinates.
    ui::menu_choice show_pop_up_menu(const ui::pop_up_menu& menu) override;
    ui::file_dialog_answer show_file_dialog(const ui::file_dialog& question) override;
    ui::form_dialog_answer show_form_dialog(const ui::form_dialog& question) override;

private:
    modal_host& host_;
    ui::headless_back_end unattended_;
};

} // namespace platform::gui
