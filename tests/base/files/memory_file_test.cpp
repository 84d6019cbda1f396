#include "base/files/memory_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::write_bytes;

TEST(MemoryFile, GrowsByWritesAndSharesItsBytesWithClones) {
    files::memory_file f;
    EXPECT_EQ(f.get_access_type(), files::File_Write_Access);
    EXPECT_EQ(f.size(), 0u);
    write_bytes(f, "hello");
    write_bytes(f, "abc");
    EXPECT_EQ(f.size(), 8u);

    const files::file_ptr copy = f.clone();
    EXPECT_EQ(copy->get_position(), 0);
    EXPECT_EQ(read_bytes(*copy, 8), "helloabc");

    // A read past the size is cut; one that starts at the size fails.
    f.seek(6, files::seek_from_start);
    EXPECT_EQ(read_bytes(f, 8), "bc");
    try {
        read_bytes(f, 1);
        ADD_FAILURE() << "read at the size";
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "paged_memory_vector::get() can't get the requested page!");
    }
    f.seek(-1, files::seek_from_start);
    EXPECT_THROW(read_bytes(f, 1), err::runtime_error);

    // Writes through the clone are seen by the original.
    copy->seek(0, files::seek_from_end);
    write_bytes(*copy, "!");
    EXPECT_EQ(f.size(), 9u);
}

TEST(MemoryFile, GapAfterSeekingPastTheEndReadsAsZeros) {
    files::memory_file f;
    write_bytes(f, "ab");
    f.seek(10, files::seek_from_end); // 12
    write_bytes(f, "z");
    EXPECT_EQ(f.size(), 13u);
    f.seek(0, files::seek_from_start);
    EXPECT_EQ(read_bytes(f, 13), std::string("ab") + std::string(10, '\0') + "z");

    // Also across a page boundary well past the end.
    f.seek(100000, files::seek_from_start);
    write_bytes(f, "end");
    f.seek(13, files::seek_from_start);
    const std::string gap = read_bytes(f, 100000 - 13);
    EXPECT_EQ(gap, std::string(100000 - 13, '\0'));
    EXPECT_EQ(read_bytes(f, 10), "end");
}

TEST(MemoryFile, ManySmallWritesReadBackAcrossPages) {
    files::memory_file f;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        write_bytes(f, piece);
        expected += piece;
    }
    EXPECT_EQ(f.size(), expected.size());
    f.seek(0, files::seek_from_start);
    EXPECT_EQ(read_bytes(f, expected.size()), expected);
    f.seek(-6, files::seek_from_end);
    EXPECT_EQ(read_bytes(f, 100), "19999,");
}

TEST(MemoryFile, StorageLivesWhileAnyCloneDoes) {
    files::file_ptr survivor;
    {
        files::file_ptr original(new files::memory_file);
        write_bytes(*original, "kept");
        survivor = original->clone();
    }
    EXPECT_EQ(read_bytes(*survivor, 4), "kept");
}

TEST(MemoryFile, ClonesReadWhileAnotherAppends) {
    files::file_ptr writer(new files::memory_file);
    write_bytes(*writer, std::string(64, 'x'));
    const files::file_ptr reader = writer->clone();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread t([&] {
        while (!stop) {
            reader->seek(0, files::seek_from_start);
            if (read_bytes(*reader, 64) != std::string(64, 'x')) ++bad;
        }
    });
    for (int i = 0; i < 3000; ++i) write_bytes(*writer, "yyyyyyyy");
    stop = true;
    t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(writer->size(), 64u + 3000 * 8);
}

} // namespace
