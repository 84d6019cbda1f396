#pragma once
// A shared object loaded into the process (on Linux a plug-in is one), unloaded when the
// object is destroyed.
#include <string>

#include "base/err/exception.h"
#include "base/files/filepath.h"

namespace platform {

namespace error {

// "cannot open library bundle!\n filepath: path"; the loader's own reason apart, for a caller
// that says it in its own words.
class cannot_open_dynamic_lib : public err::runtime_error {
public:
    explicit cannot_open_dynamic_lib(const std::string& path, std::string reason = std::string());
    ~cannot_open_dynamic_lib() override;
    // The loader's text ("<file>: invalid ELF header"), empty when it gave none.
    const std::string& get_reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// "text\n filepath: path": the message form of the errors about one library file.
std::string with_file_path(const std::string& text, const std::string& path);

} // namespace error

class dynamic_link_library {
public:
    // Loads the file with every symbol bound now and none shared with others; throws
    // cannot_open_dynamic_lib (the loader's reason goes to the log, and with the error).
    explicit dynamic_link_library(const files::filepath& path);
    ~dynamic_link_library();
    dynamic_link_library(const dynamic_link_library&) = delete;
    dynamic_link_library& operator=(const dynamic_link_library&) = delete;

    // The address of an exported function; none for a missing or empty name.
    void* get_function(const std::string& name) const noexcept;
    const files::filepath& get_path() const noexcept { return path_; }

private:
    files::filepath path_;
    void* handle_;
};

} // namespace platform
