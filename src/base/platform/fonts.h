#pragma once
// The fonts that content libraries bring along, made known to this process only.
#include "base/files/filepath.h"

namespace platform {

// Registers the fonts of the file for this process (fontconfig's application fonts). The handle
// is always 0; an invalid path registers nothing.
int register_font_file(const files::filepath& path);
// Registrations last as long as the process: this does nothing.
void unregister_font_file(int handle);

} // namespace platform
