// The text/uri-list reader on arbitrary bytes (drops and the clipboard come from other
// programs): it never crashes, and every path it gives back survives writing and reading again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gui/uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto paths = platform::gui::paths_from_uri_list(text);
    for (const std::string& path : paths)
        if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) __builtin_trap();
    if (platform::gui::paths_from_uri_list(platform::gui::uri_list_from_paths(paths)) != paths) __builtin_trap();
    return 0;
}
