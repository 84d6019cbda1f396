#include "base/platform/dynamic_link_library.h"

#include <dlfcn.h>

#include <string>
#include <utility>

namespace platform {

namespace error {

cannot_open_dynamic_lib::cannot_open_dynamic_lib(const std::string& path, std::string reason)
    : err::runtime_error(with_file_path("cannot open library bundle!", path)), reason_(std::move(reason)) {}
cannot_open_dynamic_lib::~cannot_open_dynamic_lib() = default;

std::string with_file_path(const std::string& text, const std::string& path) { return text + "\n filepath: " + path; }

} // namespace error

namespace {

void* open_library(const files::filepath& path) {
    const std::string file = path.get_path();
    void* handle = file.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        const std::string text = reason != nullptr ? reason : "";
        if (!text.empty()) err::log(text, err::runtime_error_log_level, err::runtime_error_log_targets);
        throw error::cannot_open_dynamic_lib(file, text);
    }
    return handle;
}

} // namespace

dynamic_link_library::dynamic_link_library(const files::filepath& path) : path_(path), handle_(open_library(path)) {}

dynamic_link_library::~dynamic_link_library() { dlclose(handle_); }

void* dynamic_link_library::get_function(const std::string& name) const noexcept {
    return name.empty() ? nullptr : dlsym(handle_, name.c_str());
}

} // namespace platform
