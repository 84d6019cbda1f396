#pragma once
// Errors of the host side for other makers' plug-ins. The library errors carry the plug-in's
// path in their message, so a person can tell which file failed.
#include <string>

#include "base/err/exception.h"

namespace vst::error {

class vst_runtime_error : public err::runtime_error {
public:
    using err::runtime_error::runtime_error;
    ~vst_runtime_error() override;
};

class vst_library_runtime_error : public err::runtime_error {
public:
    using err::runtime_error::runtime_error;
    ~vst_library_runtime_error() override;
};

class cannot_find_vst_plugin_entry : public vst_library_runtime_error {
public:
    explicit cannot_find_vst_plugin_entry(const std::string& path);
    ~cannot_find_vst_plugin_entry() override;
};

class cannot_create_vst_plugin_instance : public vst_library_runtime_error {
public:
    explicit cannot_create_vst_plugin_instance(const std::string& path);
    ~cannot_create_vst_plugin_instance() override;
};

} // namespace vst::error
