#include "gui/desktop_back_end.h"

#include "gui/drawn_dialog.h"
#include "gui/drawn_menu.h"

namespace platform::gui {

int desktop_back_end::show_alert(const ui::alert& question) { return drawn_dialog::run(question, host_); }

ui::list_dialog_answer desktop_back_end::show_list_dialog(const ui::list_dialog& question) {
    return drawn_dialog::run(question, host_);
}

ui::menu_choice desktop_back_end::show_pop_up_menu(const ui::pop_up_menu& menu) { return drawn_menu::run(menu, host_); }

ui::file_dialog_answer desktop_back_end::show_file_dialog(const ui::file_dialog& question) {
    return unattended_.show_file_dialog(question);
}

ui::form_dialog_answer desktop_back_end::show_form_dialog(const ui::form_dialog& question) {
    return unattended_.show_form_dialog(question);
}

} // namespace platform::gui
