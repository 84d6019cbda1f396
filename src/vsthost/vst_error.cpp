#include "vsthost/vst_error.h"

#include "base/platform/dynamic_link_library.h"

namespace vst::error {

using platform::error::with_file_path;

vst_runtime_error::~vst_runtime_error() = default;
vst_library_runtime_error::~vst_library_runtime_error() = default;

cannot_find_vst_plugin_entry::cannot_find_vst_plugin_entry(const std::string& path)
    : vst_library_runtime_error(with_file_path("cannot find a valid extern entry function!", path)) {}
cannot_find_vst_plugin_entry::~cannot_find_vst_plugin_entry() = default;

cannot_create_vst_plugin_instance::cannot_create_vst_plugin_instance(const std::string& path)
    : vst_library_runtime_error(with_file_path("cannot create vst plugin instance!", path)) {}
cannot_create_vst_plugin_instance::~cannot_create_vst_plugin_instance() = default;

} // namespace vst::error
