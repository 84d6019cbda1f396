#pragma once
// The process's graphics library as the process-wide state holds it: the shared object's entry
// installs make_graphic_library as the state's maker (plugin/graphics_library_maker.h), and the
// editor finds the library in the state through graphic_library_in.
#include <memory>

#include "editor/graphics/graphic_library.h"
#include "plugin/graphics_library_maker.h"

namespace quendel::filez {

class graphic_library_holder : public oberlune::graphics_library_holder {
public:
    // file_access must outlive the holder.
    explicit graphic_library_holder(const files::file_access& file_access) : library_(file_access) {}
    graphic_library& library() noexcept { return library_; }

private:
    graphic_library library_;
};

// The maker the entry installs.
std::unique_ptr<oberlune::graphics_library_holder> make_graphic_library(const files::file_access& file_access);

// The library in the state's holder; null when there is none or another maker made it.
graphic_library* graphic_library_in(oberlune::graphics_library_holder* holder) noexcept;

} // namespace quendel::filez
