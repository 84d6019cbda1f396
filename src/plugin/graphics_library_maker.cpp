#include "plugin/graphics_library_maker.h"

#include <atomic>

namespace oberlune {

namespace {
std::atomic<graphics_library_maker> installed{nullptr};
} // namespace

void install_graphics_library_maker(graphics_library_maker maker) noexcept { installed.store(maker); }

graphics_library_maker installed_graphics_library_maker() noexcept { return installed.load(); }

} // namespace oberlune
