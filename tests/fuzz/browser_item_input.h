#pragma once
// The content browser's item readers on arbitrary bytes: the input as one file of exactly its
// length, read as a folder scan reads every file it lists.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_browser {

// In the temporary folder the fuzz run gives (TMPDIR), which it removes with whatever a
// stopped target leaves there.
inline const std::string& scratch_file() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder != nullptr && folder[0] == '/' ? folder : "/tmp") + "/oberlune-fuzz-item-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) close(fd);
        std::atexit([] { std::remove(scratch_file().c_str()); });
        return name;
    }();
    return path;
}

inline const std::string& input_file(const uint8_t* data, std::size_t size) {
    const std::string& path = scratch_file();
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size != 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    return path;
}

} // namespace fuzz_browser
