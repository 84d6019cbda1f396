// A library's "library.xml" from outside bytes: its folder names must never lead out of the
// library folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/files/path_checks.h"
#include "plugin/oberlune_libraries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quendel::settings::oberlune_library library;
    library.name = "folder";
    quendel::settings::oberlune_libraries::read_library_text(std::string(reinterpret_cast<const char*>(data), size),
                                                             library);
    if (!library.content_path.empty() && !files::stays_inside_folder(library.content_path)) std::abort();
    if (!library.user_folder_name.empty() && !files::is_plain_name(library.user_folder_name)) std::abort();
    return 0;
}
