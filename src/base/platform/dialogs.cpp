#include "base/platform/dialogs.h"

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "ui/back_end.h"

namespace platform {

namespace {

// Questions that nobody can answer are errors worth reading in the log.
void log_question(const std::string& text) { err::log(text, err::log_level_error, err::log_file_and_console); }

ui::back_end& user_interface() {
    static const bool logging_installed = (ui::set_question_log(&log_question), true);
    (void)logging_installed;
    return ui::get_back_end();
}

int ask(const std::string& message, const std::string& title, std::vector<std::string> buttons, ui::alert_style style,
        int cancel_button, const void* parent = nullptr) {
    ui::alert question;
    question.parent = parent;
    question.title = title;
    question.message = message;
    question.buttons = std::move(buttons);
    question.style = style;
    question.default_button = 0;
    question.cancel_button = cancel_button;
    return user_interface().show_alert(question);
}

// The paths of a confirmed dialog that still name items, nothing for a cancelled one; the
// folder of the first goes to out_folder when there is one.
std::vector<files::filepath> run_dialog(ui::dialog_kind kind, const std::string& title,
                                        const files::filepath& start_folder,
                                        const std::vector<std::string>& file_types, files::filepath* out_folder,
                                        const void* parent, const std::string& types_name = std::string()) {
    ui::file_dialog question;
    question.parent = parent;
    question.kind = kind;
    question.title = title;
    question.start_folder = start_folder.get_path();
    question.file_types = file_types;
    question.types_name = types_name;
    const ui::file_dialog_answer answer = user_interface().show_file_dialog(question);
    std::vector<files::filepath> chosen;
    if (!answer.confirmed) return chosen;
    for (const std::string& path : answer.paths) {
        try {
            chosen.emplace_back(path);
        } catch (const err::exception&) {
            // Gone since it was chosen: left out.
        }
    }
    if (out_folder && !chosen.empty()) *out_folder = chosen.front().parent();
    return chosen;
}

files::filepath first_of(const std::vector<files::filepath>& chosen) {
    return chosen.empty() ? files::filepath() : chosen.front();
}

void append_to(std::vector<files::filepath>& result, const std::vector<files::filepath>& chosen) {
    result.insert(result.end(), chosen.begin(), chosen.end());
}

} // namespace

void message_box(const std::string& message, const std::string& title, const void* parent) {
    ask(message, title, {"OK"}, ui::alert_style::critical, -1, parent);
}

bool message_box_ok_cancel(const std::string& message, const std::string& title, const void* parent) {
    return ask(message, title, {"OK", "Cancel"}, ui::alert_style::critical, 1, parent) == 0;
}

bool message_box_yes_no(const std::string& message, const std::string& title, const void* parent) {
    return ask(message, title, {"Yes", "No"}, ui::alert_style::informational, 1, parent) == 0;
}

int ask_save_changes(const std::string& title, const std::string& message, const void* parent) {
    switch (ask(message, title, {"Save", "Don't Save", "Cancel"}, ui::alert_style::informational, 2, parent)) {
    case 0: return 1;
    case 1: return 2;
    default: return 0; // "Cancel", and whatever else a back-end answers
    }
}

files::filepath open_file_dialog(const std::string& title, const files::filepath& start_folder,
                                 const std::vector<std::string>& file_types, files::filepath* out_folder,
                                 const void* parent) {
    return first_of(run_dialog(ui::dialog_kind::open_file, title, start_folder, file_types, out_folder, parent));
}

void open_files_dialog(std::vector<files::filepath>& result, const std::string& title,
                       const files::filepath& start_folder, const std::vector<std::string>& file_types,
                       files::filepath* out_folder, const void* parent) {
    append_to(result, run_dialog(ui::dialog_kind::open_files, title, start_folder, file_types, out_folder, parent));
}

void open_files_of_types(std::vector<files::filepath>& result, const std::string& title,
                         const files::filepath& start_folder, const file_type_group& types,
                         files::filepath* out_folder, const void* parent) {
    append_to(result, run_dialog(ui::dialog_kind::open_files, title, start_folder, types.types, out_folder, parent,
                                 types.name));
}

files::filepath choose_folder_dialog(const std::string& title, const files::filepath& start_folder,
                                     const std::vector<std::string>& file_types, files::filepath* out_folder,
                                     const void* parent) {
    return first_of(run_dialog(ui::dialog_kind::choose_folder, title, start_folder, file_types, out_folder, parent));
}

void choose_folders_dialog(std::vector<files::filepath>& result, const std::string& title,
                           const files::filepath& start_folder, const std::vector<std::string>& file_types,
                           files::filepath* out_folder, const void* parent) {
    append_to(result, run_dialog(ui::dialog_kind::choose_folders, title, start_folder, file_types, out_folder, parent));
}

bool save_file_dialog(const std::string& title, files::filepath& folder, std::string& file_name,
                      const std::string& file_type, const void* parent) {
    ui::file_dialog question;
    question.parent = parent;
    question.kind = ui::dialog_kind::save_file;
    question.title = title;
    question.start_folder = folder.get_path();
    if (!file_type.empty()) question.file_types.push_back(file_type);
    files::file_name proposed(file_name);
    if (!file_name.empty() && !file_type.empty()) proposed.ensure_extension(file_type);
    question.file_name = file_name.empty() ? std::string() : proposed.get_file_name();

    const ui::file_dialog_answer answer = user_interface().show_file_dialog(question);
    if (!answer.confirmed || answer.paths.empty()) return false;
    const std::string& path = answer.paths.front();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    files::file_name chosen(path.substr(slash + 1));
    if (!file_type.empty()) chosen.ensure_extension(file_type);
    try {
        files::filepath chosen_folder(slash == 0 ? std::string("/") : path.substr(0, slash));
        folder = chosen_folder;
    } catch (const err::exception&) {
        return false;
    }
    file_name = chosen.get_file_name();
    return true;
}

void copy_text_to_pasteboard(const std::string& text) {
    ui::pasteboard_content content;
    content.has_text = true;
    content.text = text;
    user_interface().set_pasteboard(content);
}

std::string paste_text_from_pasteboard() {
    const ui::pasteboard_content content = user_interface().get_pasteboard();
    return content.has_text ? content.text : std::string();
}

void copy_file_to_pasteboard(const files::filepath& path) {
    ui::pasteboard_content content;
    content.has_files = true;
    content.files.push_back(path.get_path());
    user_interface().set_pasteboard(content);
}

files::filepath paste_file_from_pasteboard() {
    const ui::pasteboard_content content = user_interface().get_pasteboard();
    if (!content.has_files) return files::filepath();
    for (const std::string& entry : content.files)
        if (!entry.empty()) return files::filepath(entry);
    return files::filepath();
}

} // namespace platform
