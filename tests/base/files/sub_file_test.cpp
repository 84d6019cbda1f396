#include "base/files/sub_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_error.h"
#include "base/files/file_test_support.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/test_temp_folder.h"

namespace {

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char('A' + (i * 7 + i / 26) % 26);
    return s;
}

using testing_support::read_bytes;

files::file_ptr memory_with(const std::string& bytes) {
    files::file_ptr f(new files::memory_file);
    uint64_t put = 0;
    f->write(bytes.data(), bytes.size(), put);
    return f;
}

TEST(SubFile, WindowReadsOnlyItsOwnBytes) {
    const std::string bytes = pattern(200);
    const files::file_ptr whole = memory_with(bytes);
    files::sub_file window(whole, 100, 10);
    EXPECT_EQ(window.size(), 10u);
    EXPECT_EQ(window.get_base_offset(), 100u);
    EXPECT_EQ(window.get_access_type(), whole->get_access_type());

    window.seek(5, files::seek_from_start);
    EXPECT_EQ(read_bytes(window, 20), bytes.substr(105, 5));
    try {
        read_bytes(window, 1);
        ADD_FAILURE() << "read at the end of the window";
    } catch (const err::logic_error& e) {
        EXPECT_STREQ(e.what(), "sub_file::read() END OF FILE! cannot read more!");
    }
    // The underlying file moved by somebody else changes nothing.
    whole->seek(0, files::seek_from_start);
    window.seek(-3, files::seek_from_end);
    EXPECT_EQ(read_bytes(window, 3), bytes.substr(107, 3));
    EXPECT_THROW(window.seek(-1, files::seek_from_start), err::logic_error);

    // A window of a window adds the offsets.
    files::file_ptr outer(new files::sub_file(whole, 50, 100));
    files::sub_file inner(outer, 20, 5);
    EXPECT_EQ(inner.get_base_offset(), 70u);
    EXPECT_EQ(read_bytes(inner, 5), bytes.substr(70, 5));
}

TEST(SubFile, WindowsOutsideTheFileAreRefusedWithAnError) {
    const files::file_ptr whole = memory_with(pattern(50));
    struct row {
        uint64_t start, size;
        bool fits;
    };
    const row rows[] = {
        {0, 50, true},          {50, 0, true},           {49, 1, true},  {40, 11, false},
        {51, 0, false},         {UINT64_MAX, 2, false},  {2, UINT64_MAX, false},
        {UINT64_MAX - 1, UINT64_MAX - 1, false},
    };
    for (const row& r : rows) {
        if (r.fits) {
            EXPECT_NO_THROW(files::sub_file(whole, r.start, r.size)) << r.start << "+" << r.size;
        } else {
            EXPECT_THROW(files::sub_file(whole, r.start, r.size), files::error::file) << r.start << "+" << r.size;
        }
    }
}

TEST(SubFile, GrowsWhileWrittenAndClonesOverDisk) {
    testing_support::temp_folder tmp;
    const files::filepath path(tmp.file("grow", "HEAD"));
    {
        files::file_ptr disk(new files::hdd_file(path, files::File_Write_Access, true));
        files::sub_file tail(disk, 4, 0);
        uint64_t put = 0;
        tail.write("0123456789", 10, put);
        EXPECT_EQ(tail.size(), 10u);
        tail.write("ab", 2, put);
        EXPECT_EQ(tail.size(), 12u);
    }
    EXPECT_EQ(testing_support::temp_folder::read(path.get_path()), "HEAD0123456789ab");

    files::file_ptr disk(new files::hdd_file(path, files::File_Read_Access));
    files::sub_file window(disk, 4, 10);
    EXPECT_EQ(read_bytes(window, 3), "012");
    const files::file_ptr copy = window.clone();
    EXPECT_EQ(copy->get_position(), 0);
    EXPECT_EQ(read_bytes(*copy, 4), "0123");
    EXPECT_EQ(read_bytes(window, 3), "345");
}

TEST(SharedFileAccess, TwoThreadsReadOneFileEachItsOwnBytes) {
    testing_support::temp_folder tmp;
    const std::string bytes = pattern(64 * 1024);
    const files::filepath path(tmp.file("package", bytes));
    // A disk file is read with positioned reads; any other source (here a window of the disk
    // file) is moved and read under the shared lock.
    for (const bool on_disk : {true, false}) {
        const files::file_ptr disk(new files::hdd_file(path, files::File_Read_Access));
        const files::file_ptr source = on_disk ? disk : files::file_ptr(new files::sub_file(disk, 0, bytes.size()));
        files::shared_ifile shared(source);
        std::atomic<int> bad{0};
        auto reader = [&](uint64_t start, uint64_t size) {
            files::shared_file_access access(&shared, start, size);
            for (int round = 0; round < 200; ++round) {
                access.seek(int64_t((round * 97) % (size - 16)), files::seek_from_start);
                const uint64_t at = uint64_t(access.get_position());
                if (read_bytes(access, 16) != bytes.substr(start + at, 16)) ++bad;
            }
        };
        std::thread a(reader, 0, 32 * 1024);
        std::thread b(reader, 32 * 1024, 32 * 1024);
        a.join();
        b.join();
        EXPECT_EQ(bad, 0) << (on_disk ? "disk" : "window");
    }
}

TEST(SharedFileAccess, RefusesWindowsOutsideTheFileAndWrites) {
    testing_support::temp_folder tmp;
    const files::filepath path(tmp.file("package", pattern(100)));
    files::shared_ifile shared(files::file_ptr(new files::hdd_file(path, files::File_Read_Access)));
    EXPECT_EQ(shared.size(), 100u);
    EXPECT_THROW(files::shared_file_access(&shared, 90, 11), files::error::file);
    EXPECT_THROW(files::shared_file_access(&shared, UINT64_MAX, 2), files::error::file);
    EXPECT_THROW(files::shared_file_access(nullptr, 0, 0), files::error::file);
    try {
        files::shared_file_access(&shared, 101, 0);
        ADD_FAILURE();
    } catch (const files::error::file& e) {
        EXPECT_STREQ(e.what(), "cannot access data area of file! the file might be corrupt!");
    }

    files::shared_file_access access(&shared, 90, 10);
    EXPECT_EQ(access.get_base_offset(), 90u);
    EXPECT_EQ(read_bytes(access, 50), pattern(100).substr(90, 10));
    try {
        read_bytes(access, 1);
        ADD_FAILURE();
    } catch (const err::exception& e) {
        EXPECT_STREQ(e.what(), "shared_file_access::read() END OF FILE! cannot read more! position: 10 size: 10");
    }
    uint64_t put = 1;
    try {
        access.write("x", 1, put);
        ADD_FAILURE();
    } catch (const err::exception& e) {
        EXPECT_STREQ(e.what(), "shared_file_access::write() writing in shared readonly files is not allowed!!!");
    }
    EXPECT_EQ(put, 0u);
    const files::file_ptr copy = access.clone();
    EXPECT_EQ(copy->size(), 10u);
    EXPECT_EQ(read_bytes(*copy, 2), pattern(100).substr(90, 2));
}

} // namespace
