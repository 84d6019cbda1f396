#pragma once
// Small helpers for package tests: big-endian fields, files on disk, and the error a package
// raises while it is opened and first looked up.
#include <cstdint>
#include <string>

#include "audio/packages/package_error.h"
#include "base/files/file.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"

namespace testing_support {

inline std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}
inline std::string be64(uint64_t v) { return be32(uint32_t(v >> 32)) + be32(uint32_t(v)); }

inline files::file_ptr open_for_reading(const std::string& path) {
    return files::file_ptr(new files::hdd_file(files::filepath(path), files::File_Read_Access));
}

// The whole contents of a package item (or any file), from its start.
inline std::string read_item(const files::file_ptr& item) {
    item->seek(0, files::seek_from_start);
    std::string bytes(item->size(), '\0');
    uint64_t got = 0;
    if (!bytes.empty()) item->read(bytes.data(), bytes.size(), got);
    bytes.resize(got);
    return bytes;
}

// Opens the package and looks an item up: the text of the package's error, "(accepted)" when
// there is none, or the other error marked as of the wrong class.
template <class Package, class Error>
std::string refusal_of(const std::string& path) {
    try {
        Package package(open_for_reading(path));
        package.find_item("", "x");
    } catch (const Error& e) {
        return e.what();
    } catch (const err::exception& e) {
        return std::string("wrong error class: ") + e.what();
    }
    return "(accepted)";
}

} // namespace testing_support
