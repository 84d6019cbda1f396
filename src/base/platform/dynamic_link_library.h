#pragma once
// A shared object loaded into the process (on Linux a plug-in is one), unloaded when the
// object is destroyed.
#include <string>

#include "base/err/exception.h"
#include "base/files/filepath.h"

namespace platform {

namespace error {

// "cannot open library bundle!\n filepath: path"
class cannot_open_dynamic_lib : public err::runtime_error {
public:
    explicit cannot_open_dynamic_lib(const std::string& path);
    ~cannot_open_dynamic_lib() override;
};

// "text\n filepath: path": the message form of the errors about one library file.
std::string with_file_path(const std::string& text, const std::string& path);

} // namespace error

class dynamic_link_library {
public:
    // Loads the file with every symbol bound now and none shared with others; throws
    // cannot_open_dynamic_lib (the loader's reason goes to the log).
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
