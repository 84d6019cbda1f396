#pragma once
// Alerts, file dialogs and the pasteboard, through the installed user-interface back-end
// (platform/ui): headless unless a desktop back-end is installed, scripted in tests. The
// parent is the editor's frame the question comes from (null: the editor last used): a
// desktop back-end opens its window over that editor.
#include <string>
#include <vector>

#include "base/files/filepath.h"

namespace platform {

// The title of nearly every alert.
inline constexpr const char* alert_title = "Holvo Oberlune";

// One "OK" button, critical.
void message_box(const std::string& message, const std::string& title, const void* parent = nullptr);
// "OK" and "Cancel", critical; true for "OK".
bool message_box_ok_cancel(const std::string& message, const std::string& title, const void* parent = nullptr);
// "Yes" and "No", informational; true for "Yes".
bool message_box_yes_no(const std::string& message, const std::string& title, const void* parent = nullptr);
// "Save" (default), "Don't Save" and "Cancel" (the cancel button), informational: 1 for
// "Save", 2 for "Don't Save", 0 for "Cancel" and for any other answer.
int ask_save_changes(const std::string& title, const std::string& message, const void* parent = nullptr);

// The open dialogs: the start folder is used when it is valid; each file type is offered as a
// filter of its own, then "all files". out_folder, when given and something was chosen,
// receives the parent of the (first) choice. A cancelled dialog changes nothing.
files::filepath open_file_dialog(const std::string& title, const files::filepath& start_folder,
                                 const std::vector<std::string>& file_types, files::filepath* out_folder = nullptr,
                                 const void* parent = nullptr);
void open_files_dialog(std::vector<files::filepath>& result, const std::string& title,
                       const files::filepath& start_folder, const std::vector<std::string>& file_types,
                       files::filepath* out_folder = nullptr, const void* parent = nullptr);
// File types offered together under one name ("audio files"), ahead of "all files".
struct file_type_group {
    std::string name;
    std::vector<std::string> types;
};
void open_files_of_types(std::vector<files::filepath>& result, const std::string& title,
                         const files::filepath& start_folder, const file_type_group& types,
                         files::filepath* out_folder = nullptr, const void* parent = nullptr);
files::filepath choose_folder_dialog(const std::string& title, const files::filepath& start_folder,
                                     const std::vector<std::string>& file_types,
                                     files::filepath* out_folder = nullptr, const void* parent = nullptr);
void choose_folders_dialog(std::vector<files::filepath>& result, const std::string& title,
                           const files::filepath& start_folder, const std::vector<std::string>& file_types,
                           files::filepath* out_folder = nullptr, const void* parent = nullptr);
// On confirmation: true, folder becomes the chosen folder and file_name the chosen name (with
// the file type as its extension when one is given); otherwise false and nothing changes.
bool save_file_dialog(const std::string& title, files::filepath& folder, std::string& file_name,
                      const std::string& file_type, const void* parent = nullptr);

void copy_text_to_pasteboard(const std::string& text);
// The pasteboard's text, or empty when it holds none.
std::string paste_text_from_pasteboard();
void copy_file_to_pasteboard(const files::filepath& path);
// The first file on the pasteboard, or the empty path; a file that cannot be found throws
// the path error.
files::filepath paste_file_from_pasteboard();

} // namespace platform
