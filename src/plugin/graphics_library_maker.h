#pragma once
// The process-wide state makes the graphics library (the pictures that content libraries bring
// for custom panels) at start-up and destroys it at the end, but the graphics library belongs
// to the editor, which the plug-in library does not include. The shared object's entry installs
// the maker before the first instance; the state keeps what it made behind this interface. A
// process without an editor (the plug-in library's own tests) installs none and has none.
#include <memory>

namespace files {
class file_access;
}

namespace oberlune {

// What the maker made; the editor knows its type.
class graphics_library_holder {
public:
    virtual ~graphics_library_holder() = default;
};

// Makes the library over the process's file access (which outlives it); may throw
// err::exception.
using graphics_library_maker = std::unique_ptr<graphics_library_holder> (*)(const files::file_access& access);

// Installs the maker (null removes it). Before the process-wide state is built.
void install_graphics_library_maker(graphics_library_maker maker) noexcept;
graphics_library_maker installed_graphics_library_maker() noexcept;

} // namespace oberlune
