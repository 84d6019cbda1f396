#include "base/files/file_error.h"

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

} // namespace

std::string file::compose(const std::string& message, const std::string& full_path, const std::string& name) {
    std::string text = message;
    if (!full_path.empty()) text += "\nfull path: \"" + full_path + "\"";
    if (!name.empty()) text += "\nfile/folder name: \"" + name + "\"";
    return text;
}

file::file(const std::string& message, const std::string& full_path, const std::string& name)
    : err::runtime_error(compose(message, full_path, name)), full_path_(full_path), name_(name) {}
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

cannot_open_file::cannot_open_file(const std::string& message, const std::string& full_path)
    : file(message, full_path, std::string()) {}
cannot_open_file::~cannot_open_file() = default;

file_access_error::~file_access_error() = default;

} // namespace files::error
