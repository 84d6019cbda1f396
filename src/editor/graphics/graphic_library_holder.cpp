#include "editor/graphics/graphic_library_holder.h"

namespace quendel::filez {

std::unique_ptr<oberlune::graphics_library_holder> make_graphic_library(const files::file_access& file_access) {
    return std::make_unique<graphic_library_holder>(file_access);
}

graphic_library* graphic_library_in(oberlune::graphics_library_holder* holder) noexcept {
    auto* ours = dynamic_cast<graphic_library_holder*>(holder);
    return ours ? &ours->library() : nullptr;
}

} // namespace quendel::filez
