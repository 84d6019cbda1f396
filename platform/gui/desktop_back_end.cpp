#include "gui/desktop_back_end.h"

#include "gui/drawn_dialog.h"
#include "gui/drawn_file_dialog.h"
#include "gui/drawn_form.h"
#include "gui/drawn_menu.h"

namespace platform::gui {

int desktop_back_end::show_alert(const ui::alert& question) { return drawn_dialog::run(question, host_); }

ui::list_dialog_answer desktop_back_end::show_list_dialog(const ui::list_dialog& question) {
    return drawn_dialog::run(question, host_);
}

ui::menu_choice desktop_back_end::show_pop_up_menu(const ui::pop_up_menu& menu) { return drawn_menu::run(menu, host_); }

ui::file_dialog_answer desktop_back_end::show_file_dialog(const ui::file_dialog& question) {
    if (ui::chooser_owner* owner = host_.chooser_owner()) {
        for (ui::file_chooser* chooser : choosers_) {
            const ui::chooser_outcome outcome = chooser->run(question, *owner);
            if (outcome.kind == ui::chooser_outcome::unavailable) {
                log_once("file dialogs: " + chooser->name() + " is passed over: " + outcome.why);
                continue;
            }
            last_chooser_ = chooser->name();
            log_once("file dialogs: " + chooser->name() + " serves them");
            return outcome.answer;
        }
    }
    last_chooser_ = "drawn";
    log_once("file dialogs: drawn by Oberlune");
    return drawn_file_dialog::run(question, host_);
}

ui::form_dialog_answer desktop_back_end::show_form_dialog(const ui::form_dialog& question) {
    return drawn_form::run(question, host_);
}

void desktop_back_end::log_once(const std::string& text) {
    if (!logged_.insert(text).second) return;
    if (log_) log_(text);
}

} // namespace platform::gui
