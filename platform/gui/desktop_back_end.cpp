#include "gui/desktop_back_end.h"

#include <sys/stat.h>

#include "gui/drawn_dialog.h"
#include "gui/drawn_file_dialog.h"
#include "gui/drawn_form.h"
#include "gui/drawn_menu.h"

namespace platform::gui {

namespace {

bool ends_with_no_case(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char a = text[text.size() - end.size() + i], b = end[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

} // namespace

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
            return typed_save(question, only_fitting(question, outcome.answer));
        }
    }
    last_chooser_ = "drawn";
    log_once("file dialogs: drawn by Oberlune");
    return drawn_file_dialog::run(question, host_);
}

ui::form_dialog_answer desktop_back_end::show_form_dialog(const ui::form_dialog& question) {
    return drawn_form::run(question, host_);
}

ui::file_dialog_answer desktop_back_end::only_fitting(const ui::file_dialog& question, ui::file_dialog_answer answer) {
    if (!answer.confirmed || question.kind == ui::dialog_kind::save_file) return answer;
    const bool folders =
        question.kind == ui::dialog_kind::choose_folder || question.kind == ui::dialog_kind::choose_folders;
    std::vector<std::string> kept;
    for (std::string& path : answer.paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
            kept.push_back(std::move(path));
    }
    if (kept.empty()) return {};
    answer.paths = std::move(kept);
    return answer;
}

ui::file_dialog_answer desktop_back_end::typed_save(const ui::file_dialog& question, ui::file_dialog_answer answer) {
    if (question.kind != ui::dialog_kind::save_file || question.file_types.empty() || !answer.confirmed ||
        answer.paths.size() != 1)
        return answer;
    // The chooser confirmed the name as typed; the file gets the type's extension, and a file
    // of that name was never shown to the person: ask before it is replaced.
    std::string extension(".");
    extension.append(question.file_types.front());
    std::string& path = answer.paths.front();
    if (ends_with_no_case(path, extension)) return answer;
    path += extension;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return answer;
    // A folder, FIFO or device of that name is never written over.
    if (!S_ISREG(st.st_mode)) return {};
    ui::alert replace;
    replace.title = ui::default_title(question);
    // Appended piece by piece: g++ 12's optimiser warns falsely about a chain of temporaries.
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string message("\"");
    message.append(name).append("\" already exists.\nAre you sure to replace the existing File?");
    replace.message = std::move(message);
    replace.buttons = {"OK", "Cancel"};
    replace.cancel_button = 1;
    replace.parent = question.parent;
    if (show_alert(replace) != 0) return {};
    return answer;
}

void desktop_back_end::log_once(const std::string& text) {
    if (!logged_.insert(text).second) return;
    if (log_) log_(text);
}

} // namespace platform::gui
