#pragma once
// Reading and writing file objects as strings in tests.
#include <gtest/gtest.h>

#include <string>

#include "base/files/file.h"

namespace testing_support {

// Up to count bytes from the file's position.
inline std::string read_bytes(files::file& f, uint64_t count) {
    std::string out(count, '?');
    uint64_t got = 0;
    f.read(out.data(), count, got);
    out.resize(got);
    return out;
}

inline void write_bytes(files::file& f, const std::string& bytes) {
    uint64_t put = 0;
    f.write(bytes.data(), bytes.size(), put);
    EXPECT_EQ(put, bytes.size());
}

} // namespace testing_support
