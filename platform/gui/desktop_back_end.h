#pragma once
// The back-end of a desktop session, on the toolkit: alerts, list dialogs and forms as drawn
// modal windows of the host, pop-up menus as the drawn menu, and file dialogs by the
// desktop's own choosers first (in the order given: the portal, zenity, kdialog), by the drawn
// file dialog where none can serve the question or none starts. Which chooser served, and why
// one was passed over, is logged once. The pasteboard is the in-process one here; the X11
// port's back-end (gui/x11/x11_registry.h) puts it on the system clipboard.
#include <set>
#include <string>
#include <vector>

#include "gui/modal_window.h"
#include "ui/back_end.h"
#include "ui/file_chooser.h"

namespace platform::gui {

class desktop_back_end : public ui::back_end {
public:
    // The host makes the windows; it, the log and the choosers outlive the back-end.
    desktop_back_end(modal_host& host, ui::question_log log, std::vector<ui::file_chooser*> choosers = {})
        : host_(host), log_(log), unattended_(log), choosers_(std::move(choosers)) {}

    int show_alert(const ui::alert& question) override;
    ui::list_dialog_answer show_list_dialog(const ui::list_dialog& question) override;
    // The point of the menu is taken in the host's screen coordinates.
    ui::menu_choice show_pop_up_menu(const ui::pop_up_menu& menu) override;
    ui::file_dialog_answer show_file_dialog(const ui::file_dialog& question) override;
    ui::form_dialog_answer show_form_dialog(const ui::form_dialog& question) override;

    void set_choosers(std::vector<ui::file_chooser*> choosers) { choosers_ = std::move(choosers); }
    // The name of the chooser that answered the last file dialog ("drawn" for the drawn one).
    const std::string& last_chooser() const { return last_chooser_; }

protected:
    modal_host& host() { return host_; }
    ui::headless_back_end& unattended() { return unattended_; }

private:
    // What a desktop chooser chose, kept to what the question asks for: regular files for the
    // open dialogs (never a FIFO, device or socket), folders for the folder dialogs; nothing
    // left counts as cancelled.
    ui::file_dialog_answer only_fitting(const ui::file_dialog& question, ui::file_dialog_answer answer);
    // A save answered by a desktop chooser, with the type's extension added the way the
    // caller will add it; replacing a file the chooser never showed is asked first.
    ui::file_dialog_answer typed_save(const ui::file_dialog& question, ui::file_dialog_answer answer);
    void log_once(const std::string& text);

    modal_host& host_;
    ui::question_log log_;
    ui::headless_back_end unattended_;
    std::vector<ui::file_chooser*> choosers_;
    std::set<std::string> logged_;
    std::string last_chooser_;
};

} // namespace platform::gui
