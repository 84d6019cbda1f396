#include "base/platform/fonts.h"

#include <fontconfig/fontconfig.h>

namespace platform {

int register_font_file(const files::filepath& path) {
    if (!path.is_valid()) return 0;
    // The result is not looked at: a file without fonts simply adds none.
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.get_path().c_str()));
    return 0;
}

void unregister_font_file(int) {}

} // namespace platform
