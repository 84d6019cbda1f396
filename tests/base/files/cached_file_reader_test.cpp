#include "base/files/cached_file_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/err/exception.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/files/sub_file.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"

namespace {

static_assert(files::page_cached_file_reader::page_size == 4096);

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char(i * 31 + i / 251);
    return s;
}

// A file over a string that records every read it serves as (position, count) and can stand
// for a window at any offset of a physical file. At its end it delivers 0 bytes.
class recording_file : public files::file {
public:
    explicit recording_file(std::string bytes, uint64_t base_offset = 0)
        : file(files::File_Read_Access), bytes(std::move(bytes)), base_offset_(base_offset) {}

    void seek(int64_t offset, int32_t origin) override { position_ = seek_target(offset, origin); }
    void read(void* destination, uint64_t count, uint64_t& got) override {
        reads.emplace_back(uint64_t(position_), count);
        const uint64_t at = uint64_t(position_);
        got = at >= bytes.size() ? 0 : std::min<uint64_t>(count, bytes.size() - at);
        if (got) std::memcpy(destination, bytes.data() + at, got);
        position_ += int64_t(got);
    }
    void write(const void*, uint64_t, uint64_t& put) override {
        put = 0;
        throw err::exception("recording_file is read-only");
    }
    uint64_t size() override { return bytes.size(); }
    files::file_ptr clone() override { return files::file_ptr(new recording_file(bytes, base_offset_)); }
    uint64_t get_base_offset() override { return base_offset_; }

    std::string bytes;
    std::vector<std::pair<uint64_t, uint64_t>> reads;

private:
    uint64_t base_offset_;
};

using reads = std::vector<std::pair<uint64_t, uint64_t>>;

using testing_support::error_text;

std::string text_of(const memory::data_ptr& d) {
    return d ? std::string(reinterpret_cast<const char*>(d->get_data()), d->get_size()) : std::string("(null)");
}

std::string read_string(files::basic_cached_file_reader& reader, uint64_t count) {
    std::string out(count, '?');
    uint64_t got = 0;
    reader.read(out.data(), count, got);
    out.resize(got);
    return out;
}

TEST(CachedFileReader, PagesFollowThePhysicalFileNotTheWindow) {
    struct geometry_case {
        const char* what;
        uint64_t size;
        uint64_t base_offset;
        int64_t position;
        uint64_t start, end; // end 0: no page
    } cases[] = {
        {"whole file, first byte", 20000, 0, 0, 0, 4096},
        {"whole file, last byte of the first page", 20000, 0, 4095, 0, 4096},
        {"whole file, second page", 20000, 0, 4096, 4096, 8192},
        {"whole file, short last page", 20000, 0, 19999, 16384, 20000},
        {"whole file, the end itself", 20000, 0, 20000, 0, 0},
        {"negative position", 20000, 0, -1, 0, 0},
        {"window at 100, first page is short", 10000, 100, 0, 0, 3996},
        {"window at 100, last byte of the first page", 10000, 100, 3995, 0, 3996},
        {"window at 100, second page", 10000, 100, 3996, 3996, 8092},
        {"window at 100, last page cut by the window", 10000, 100, 9999, 8092, 10000},
        {"window on a page boundary", 5000, 8192, 4096, 4096, 5000},
        {"one-byte file", 1, 0, 0, 0, 1},
    };
    for (const geometry_case& c : cases) {
        auto* file = new recording_file(pattern(std::size_t(c.size)), c.base_offset);
        files::cached_file_reader_ptr reader(new files::page_cached_file_reader(files::file_ptr(file)));
        const memory::data_page_ptr page = reader->get_page(c.position);
        if (c.end == 0) {
            EXPECT_FALSE(page) << c.what;
            EXPECT_TRUE(file->reads.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(page) << c.what;
        EXPECT_EQ(page->get_start(), c.start) << c.what;
        EXPECT_EQ(page->get_end(), c.end) << c.what;
        EXPECT_EQ(file->reads, (reads{{c.start, c.end - c.start}})) << c.what;
        EXPECT_EQ(text_of(page->get_data()), file->bytes.substr(c.start, c.end - c.start)) << c.what;
        EXPECT_EQ(reader->get_page(c.position), page) << c.what << ": asked again, the same page";
        EXPECT_EQ(file->reads.size(), 1u) << c.what;
    }
}

TEST(CachedFileReader, SubFileAtOffset100) {
    const std::string bytes = pattern(12000);
    files::file_ptr whole(new files::memory_file);
    uint64_t put = 0;
    whole->write(bytes.data(), bytes.size(), put);
    files::cached_file_reader_ptr reader(
        new files::page_cached_file_reader(files::file_ptr(new files::sub_file(whole, 100, 10000))));
    EXPECT_EQ(reader->size(), 10000u);

    const memory::data_page_ptr first = reader->get_page(0);
    EXPECT_EQ(first->get_start(), 0u);
    EXPECT_EQ(first->get_end(), 3996u);
    const memory::data_page_ptr second = reader->get_page(3996);
    EXPECT_EQ(second->get_start(), 3996u);
    EXPECT_EQ(second->get_end(), 8092u);
    EXPECT_EQ(text_of(second->get_data()), bytes.substr(100 + 3996, 4096));

    reader->seek(3990, files::seek_from_start);
    EXPECT_EQ(read_string(*reader, 12), bytes.substr(100 + 3990, 12)) << "across the page boundary";
}

TEST(CachedFileReader, SeekKeepsInsideTheFile) {
    const std::string overflow = "cached_file_reader::seek() Overflow Error!";
    const std::string underflow = "cached_file_reader::seek() Underflow Error!";
    struct seek_case {
        int64_t start;
        int64_t offset;
        int32_t origin;
        std::string error; // empty: lands at position
        int64_t position;
    } cases[] = {
        {0, 999, files::seek_from_start, "", 999},
        {0, 1000, files::seek_from_start, overflow, 0},
        {0, -1, files::seek_from_start, underflow, 0},
        {0, -1, files::seek_from_end, "", 999},
        {0, 0, files::seek_from_end, overflow, 0},
        {0, -1000, files::seek_from_end, "", 0},
        {0, -1001, files::seek_from_end, underflow, 0},
        {500, 499, files::seek_from_current, "", 999},
        {500, 500, files::seek_from_current, overflow, 500},
        {500, -501, files::seek_from_current, underflow, 500},
        {500, INT64_MAX, files::seek_from_current, overflow, 500},
        {0, INT64_MIN, files::seek_from_end, underflow, 0},
        {500, 7, 42, "", 7},
    };
    for (const seek_case& c : cases) {
        files::page_cached_file_reader reader(files::file_ptr(new recording_file(pattern(1000))));
        reader.seek(c.start, files::seek_from_start);
        EXPECT_EQ(error_text([&] { reader.seek(c.offset, c.origin); }), c.error.empty() ? "(no error)" : c.error)
            << c.start << " " << c.offset << " " << c.origin;
        EXPECT_EQ(reader.get_position(), c.position) << c.start << " " << c.offset << " " << c.origin;
    }

    files::page_cached_file_reader empty(files::file_ptr(new recording_file("")));
    EXPECT_EQ(error_text([&] { empty.seek(0, files::seek_from_start); }), overflow);
    EXPECT_EQ(read_string(empty, 10), "");
    EXPECT_FALSE(empty.read_data(10));

    const std::string bytes = pattern(1000);
    files::page_cached_file_reader reader(files::file_ptr(new recording_file(bytes)));
    reader.seek(-1, files::seek_from_end);
    EXPECT_EQ(read_string(reader, 10), bytes.substr(999)) << "one byte was left";
    EXPECT_EQ(reader.get_position(), 1000);
    EXPECT_EQ(read_string(reader, 10), "") << "nothing at the end";
}

TEST(CachedFileReader, LargeReadGoesStraightToTheFileAndCachesTheLastPage) {
    const std::string bytes = pattern(20000);
    auto* file = new recording_file(bytes);
    files::page_cached_file_reader reader{files::file_ptr(file)};

    EXPECT_EQ(read_string(reader, 10000), bytes.substr(0, 10000));
    EXPECT_EQ(file->reads, (reads{{0, 8192}, {8192, 4096}})) << "8192 bytes direct, then the page of byte 9999";
    ASSERT_TRUE(reader.get_current_page());
    EXPECT_EQ(reader.get_current_page()->get_start(), 8192u);
    EXPECT_EQ(reader.get_current_page()->get_end(), 12288u);
    EXPECT_EQ(reader.get_position(), 10000);

    file->reads.clear();
    EXPECT_EQ(read_string(reader, 100), bytes.substr(10000, 100));
    EXPECT_TRUE(file->reads.empty()) << "small reads hit the cached page";

    // 2188 bytes from the page, then the page 12288..16384 for the rest.
    EXPECT_EQ(read_string(reader, 5000), bytes.substr(10100, 5000));
    EXPECT_EQ(file->reads, (reads{{12288, 4096}}));

    // Head from the page, whole pages direct, tail from the last page (which is short).
    file->reads.clear();
    EXPECT_EQ(read_string(reader, 100000), bytes.substr(15100));
    EXPECT_EQ(file->reads, (reads{{16384, 3616}}));
    EXPECT_EQ(reader.get_position(), 20000);

    // A read that starts in no page and ends inside the first.
    file->reads.clear();
    reader.seek(10, files::seek_from_start);
    EXPECT_EQ(read_string(reader, 20), bytes.substr(10, 20));
    EXPECT_EQ(file->reads, (reads{{0, 4096}}));
}

TEST(CachedFileReader, ReadDataSharesThePageWhenItCan) {
    const std::string bytes = pattern(20000);
    auto* file = new recording_file(bytes);
    files::page_cached_file_reader reader{files::file_ptr(file)};

    // Inside a page not yet cached: the page is loaded and a view handed out.
    reader.seek(100, files::seek_from_start);
    const memory::data_ptr first = reader.read_data(16);
    EXPECT_EQ(text_of(first), bytes.substr(100, 16));
    EXPECT_EQ(file->reads, (reads{{0, 4096}}));
    const auto* view = dynamic_cast<const memory::child_data_reference*>(first.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_parent(), reader.get_current_page()->get_data());

    // Inside the current page: a view, and no read at all.
    const memory::data_ptr second = reader.read_data(16);
    EXPECT_EQ(text_of(second), bytes.substr(116, 16));
    EXPECT_NE(dynamic_cast<const memory::child_data_reference*>(second.get()), nullptr);
    EXPECT_EQ(file->reads.size(), 1u);
    EXPECT_EQ(reader.get_position(), 132);

    // Across a page boundary: a new buffer of exactly those bytes.
    reader.seek(4090, files::seek_from_start);
    const memory::data_ptr across = reader.read_data(16);
    EXPECT_EQ(text_of(across), bytes.substr(4090, 16));
    EXPECT_EQ(across->get_size(), 16u);
    EXPECT_EQ(dynamic_cast<const memory::child_data_reference*>(across.get()), nullptr);
    EXPECT_EQ(reader.get_position(), 4106);

    // Clipped at the end, then null.
    reader.seek(19990, files::seek_from_start);
    EXPECT_EQ(text_of(reader.read_data(100)), bytes.substr(19990));
    EXPECT_FALSE(reader.read_data(1));
}

TEST(CachedFileReader, PagesAndViewsOutliveTheReader) {
    const std::string bytes = pattern(5000);
    memory::data_page_ptr page;
    memory::data_ptr view;
    {
        files::cached_file_reader_ptr reader(
            new files::page_cached_file_reader(files::file_ptr(new recording_file(bytes))));
        page = reader->get_page(4500);
        reader->seek(10, files::seek_from_start);
        view = reader->read_data(5);
    }
    EXPECT_EQ(text_of(page->get_data()), bytes.substr(4096));
    EXPECT_EQ(text_of(view), bytes.substr(10, 5));
    page.reset();
    EXPECT_EQ(text_of(view), bytes.substr(10, 5)) << "the view keeps the page buffer alive";
}

TEST(CachedFileReader, AFileThatShrankFailsTheReadsItCannotServe) {
    const std::string read_failed = "cached_file_reader::read failed!";
    const std::string read_data_failed = "cached_file_reader::read_data failed!";
    struct shrink_case {
        const char* what;
        uint64_t shrunk_to;
        int64_t position;
        uint64_t count;
        bool as_data;
        std::string error;
    } cases[] = {
        {"tail page cut short", 9000, 8192, 1000, false, read_failed},
        {"tail page cut short, as data", 9000, 8192, 1000, true, read_data_failed},
        {"tail page gone", 8192, 8192, 100, false, read_failed},
        {"tail page gone, as data", 8192, 8192, 100, true, read_data_failed},
        {"direct part cut short", 3000, 0, 6000, false, read_failed},
        {"spanning data cut short", 4000, 4000, 200, true, read_failed},
        {"still there", 9000, 0, 8000, false, ""},
    };
    for (const shrink_case& c : cases) {
        auto* file = new recording_file(pattern(10000));
        files::page_cached_file_reader reader{files::file_ptr(file)};
        file->bytes.resize(std::size_t(c.shrunk_to));
        reader.seek(c.position, files::seek_from_start);
        EXPECT_EQ(error_text([&] {
                      if (c.as_data)
                          reader.read_data(c.count);
                      else
                          read_string(reader, c.count);
                  }),
                  c.error.empty() ? "(no error)" : c.error)
            << c.what;
    }
}

TEST(CachedFileReader, DiskFileThroughASubFile) {
    testing_support::temp_folder tmp;
    const std::string bytes = pattern(9000);
    files::file_ptr disk(new files::hdd_file(files::filepath(tmp.file("data", bytes)), files::File_Read_Access));
    files::cached_file_reader_ptr reader(
        new files::page_cached_file_reader(files::file_ptr(new files::sub_file(disk, 100, 8800))));
    reader->seek(3990, files::seek_from_start);
    EXPECT_EQ(read_string(*reader, 4200), bytes.substr(100 + 3990, 4200));
    EXPECT_EQ(reader->get_page(8100)->get_start(), 8092u);
    reader->seek(-1, files::seek_from_end);
    EXPECT_EQ(text_of(reader->read_data(8)), bytes.substr(8899, 1));
}

} // namespace
