#include "base/files/file_error.h"

#include <cerrno>

#include <cstring>

namespace files::error {

namespace {

// First pass of a path error: message, path and name lines, then the error id when set.
// The file part then appends the path and name lines once more.
std::string compose_path_error(const std::string& message, const std::string& full_path, const std::string& name,
                               int32_t error_id) {
    std::string text = file::compose(message, full_path, name);
    if (error_id != 0) text += "\nerror id: " + std::to_string(error_id);
    return text;
}

// Appended, not added: g++ 12's optimiser warns falsely about "text" + string temporaries.
std::string system_reason_line(int system_error) {
    std::string line("reason: ");
    // Said as such: the system's own text ("No space left on device") does not say "disk".
    if (system_error == ENOSPC || system_error == EDQUOT) line.append("the disk is full: ");
    line.append(system_reason(system_error));
    return line;
}

} // namespace

std::string file::compose(const std::string& message, const std::string& full_path, const std::string& name) {
    std::string text = message;
    if (!full_path.empty()) text += "\nfull path: \"" + full_path + "\"";
    if (!name.empty()) text += "\nfile/folder name: \"" + name + "\"";
    return text;
}

file::file(const std::string& message, const std::string& full_path, const std::string& name)
    : err::runtime_error(compose(message, full_path, name)), full_path_(full_path), name_(name) {}
file::file(composed_text text, const std::string& full_path, const std::string& name)
    : err::runtime_error(text.text), full_path_(full_path), name_(name) {}
file::~file() = default;

file_path::file_path(const std::string& message, const std::string& full_path, const std::string& name,
                     int32_t error_id)
    : file(compose_path_error(message, full_path, name, error_id), full_path, name), error_id_(error_id) {}
file_path::~file_path() = default;

cannot_resolve_file::cannot_resolve_file(const std::string& message, const std::string& full_path,
                                         const std::string& name)
    : file_path(message, full_path, name) {}
cannot_resolve_file::~cannot_resolve_file() = default;

file_not_found::file_not_found(const std::string& message, const std::string& full_path, const std::string& name)
    : file_path(message, full_path, name) {}
file_not_found::~file_not_found() = default;

folder_not_found::folder_not_found(const std::string& message, const std::string& full_path,
                                   const std::string& name)
    : file_path(message, full_path, name) {}
folder_not_found::~folder_not_found() = default;

cannot_open_file::cannot_open_file(const std::string& message, const std::string& full_path, int system_error)
    : file(composed_text{with_path_and_reason(message, full_path, system_error)}, full_path, std::string()) {}
cannot_open_file::~cannot_open_file() = default;

cannot_list_folder::cannot_list_folder(const std::string& message, const std::string& full_path, int system_error)
    : file(composed_text{with_path_and_reason(message, full_path, system_error)}, full_path, std::string()) {}
cannot_list_folder::~cannot_list_folder() = default;

file_access_error::~file_access_error() = default;

std::string system_reason(int system_error) {
    char buffer[256];
    // The GNU form returns the text, which need not be in the buffer.
    const char* text = ::strerror_r(system_error, buffer, sizeof buffer);
    std::string reason(text);
    reason.append(" (error id ").append(std::to_string(system_error)).append(")");
    return reason;
}

std::string reason_in(const std::string& text) {
    const std::string tag = "\nreason: ";
    const std::size_t at = text.find(tag);
    if (at == std::string::npos) return text;
    const std::size_t start = at + tag.size();
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string with_path_and_reason(const std::string& message, const std::string& full_path, int system_error) {
    std::string text = file::compose(message, full_path, std::string());
    if (system_error != 0) text.append("\n").append(system_reason_line(system_error));
    return text;
}

} // namespace files::error
