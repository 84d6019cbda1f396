#pragma once
// Opens every item of a sample package and reads it whole: the directory, the item windows
// and, through them, the container's bounds.
#include <cstdint>
#include <vector>

#include "base/err/exception.h"
#include "base/files/packed_dir.h"

namespace fuzz_input {

inline void read_every_item(files::package::packed_dir& package) {
    try {
        package.find_item("", "sample.wav"); // expands the directory
    } catch (const err::exception&) {
        return;
    }
    std::vector<char> bytes(1 << 16);
    const auto items = package.get_items();
    for (const auto& item : items) {
        try {
            const files::file_ptr f = package.open_file({item.folder_id, item.key});
            if (!f) continue;
            f->seek(0, files::seek_from_start);
            uint64_t got = 0;
            do {
                f->read(bytes.data(), bytes.size(), got);
            } while (got == bytes.size());
        } catch (const err::exception&) {
        }
    }
}

} // namespace fuzz_input
