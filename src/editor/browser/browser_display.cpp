#include "editor/browser/browser_display.h"

namespace quendel {

std::string browser_item_folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace quendel
