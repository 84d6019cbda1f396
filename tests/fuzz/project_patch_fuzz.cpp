// A project file (the plug-in's state chunk) on arbitrary bytes: read into a new project or
// refused; what reads is written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/project_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    project_patch_reader reader(std::string_view(reinterpret_cast<const char*>(data), size), {}, {}, false, nullptr);
    if (auto loaded = reader.release_project()) {
        std::string out;
        patch_files::create_project_chunk(out, *loaded);
    }
    return 0;
}
