#pragma once
// The fonts that content libraries bring along, made known to this process only.
#include "base/files/filepath.h"

namespace platform {

// Registers the fonts of the file for this process (fontconfig's application fonts). The handle
// is always 0; an invalid path registers nothing.
int register_font_file(const files::filepath& path);
// Registrations last as long as the process: this does nothing.
void unregister_font_file(int handle);

// Where font files are registered. The process's own (the two functions above) serves until
// the editor toolkit brings one of its own; tests count with a fake.
class font_registry {
public:
    virtual ~font_registry() = default;
    virtual int register_font(const files::filepath& path) = 0;
    virtual void unregister_font(int handle) noexcept = 0;
};

// register_font_file and unregister_font_file; lives as long as the process.
font_registry& get_process_font_registry() noexcept;

// One registration: gives its handle back to the registry when it goes.
class font_resource {
public:
    font_resource(font_registry& registry, int handle) noexcept : registry_(&registry), handle_(handle) {}
    font_resource(const font_resource&) = delete;
    font_resource& operator=(const font_resource&) = delete;
    ~font_resource() { registry_->unregister_font(handle_); }

    int get_handle() const noexcept { return handle_; }

private:
    font_registry* registry_;
    int handle_;
};

} // namespace platform
