#include "base/platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include "base/files/hdd_file.h"

namespace platform {

int register_font_file(const files::filepath& path) {
    // The font library opens what it is given and waits on a pipe: regular files only.
    if (!path.is_valid() || !files::is_regular_file(path.get_path())) return 0;
    // The result is not looked at: a file without fonts simply adds none.
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.get_path().c_str()));
    return 0;
}

void unregister_font_file(int) {}

namespace {

class process_font_registry final : public font_registry {
public:
    int register_font(const files::filepath& path) override { return register_font_file(path); }
    void unregister_font(int handle) noexcept override { unregister_font_file(handle); }
};

} // namespace

font_registry& get_process_font_registry() noexcept {
    static process_font_registry registry;
    return registry;
}

} // namespace platform
