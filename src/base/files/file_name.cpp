#include "base/files/file_name.h"

#include "base/strings/conversions.h"

namespace files {

file_name::file_name(const std::string& name_or_path) {
    const std::size_t separator = name_or_path.find_last_of("/\\");
    file_name_ = separator == std::string::npos ? name_or_path : name_or_path.substr(separator + 1);
    const std::size_t dot = file_name_.rfind('.');
    if (dot == std::string::npos) {
        base_name_ = file_name_;
    } else {
        base_name_ = file_name_.substr(0, dot);
        extension_ = file_name_.substr(dot + 1);
    }
}

void file_name::ensure_extension(const std::string& extension) {
    if (strings::compare_no_case(extension_, extension) == 0) return;
    base_name_ = file_name_;
    extension_ = extension;
    rebuild();
}

void file_name::rebuild() { file_name_ = extension_.empty() ? base_name_ : base_name_ + "." + extension_; }

} // namespace files

namespace strings {

void remove_extension(std::string& text) {
    const std::size_t dot = text.rfind('.');
    if (dot != std::string::npos) text.erase(dot);
}

} // namespace strings
