#include "base/files/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/test_temp_folder.h"

namespace {

using testing_support::temp_folder;

// Bytes and the buffer that views them, alive together.
struct text_buffer {
    explicit text_buffer(std::string bytes) : text(std::move(bytes)), data(text.data(), text.size()) {}
    std::string text;
    memory::data data;
};

std::size_t entries_in(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(WholeFile, WriteReplacesAndAppendAddsAndEmptyBuffersBehave) {
    temp_folder tmp;
    const files::filepath path(tmp.file("f", "old"));
    struct row {
        bool append;
        std::string buffer, expected;
    };
    const row rows[] = {
        {true, "", "old"},        {true, "+more", "old+more"}, {false, "new", "new"},
        {false, "", ""},          {true, "x", "x"},
    };
    for (const row& r : rows) {
        const text_buffer buffer(r.buffer);
        if (r.append)
            files::append_data_to_file(path, buffer.data);
        else
            files::write_data_to_file(path, buffer.data);
        EXPECT_EQ(temp_folder::read(path.get_path()), r.expected);
    }
    EXPECT_EQ(entries_in(tmp.path()), 1u) << "no temporary file is left behind";
}

TEST(WholeFile, ReplacingKeepsModeAndLinks) {
    temp_folder tmp;
    const std::string target = tmp.file("data/target", "old");
    chmod(target.c_str(), 0604);
    symlink(target.c_str(), (tmp / "link").c_str());
    const files::filepath link(tmp / "link");
    const text_buffer buffer("new contents");
    files::write_data_to_file(link, buffer.data);

    EXPECT_TRUE(files::filepath(tmp / "link").is_alias()) << "the link still is a link";
    EXPECT_EQ(temp_folder::read(target), "new contents");
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(entries_in(tmp / "data"), 1u);
}

TEST(WholeFile, AFailedReplaceLeavesTheOldContents) {
    // A file size limit makes the write fail half-way, as a full disk would.
    temp_folder tmp;
    const std::string file = tmp.file("f", "precious");
    const files::filepath path(file);
    struct sigaction ignore {}, old_action{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old_action);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);

    const text_buffer buffer("replacement text");
    EXPECT_THROW(files::write_data_to_file(path, buffer.data), err::runtime_error);

    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &old_action, nullptr);
    EXPECT_EQ(temp_folder::read(file), "precious");
    EXPECT_EQ(entries_in(tmp.path()), 1u) << "the partial new file is gone";
}

TEST(WholeFile, NewFilesOfAReplaceGetReadAndWriteModeLessTheUmask) {
    temp_folder tmp;
    const files::filepath path(tmp.file("f", "x"));
    unlink(path.get_path().c_str()); // the file went away after the path was made
    const mode_t old_mask = umask(022);
    const text_buffer buffer("y");
    files::write_data_to_file(path, buffer.data);
    umask(old_mask);
    struct stat info;
    ASSERT_EQ(stat(path.get_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(WholeFile, ReadWholeFileReadsFromTheStart) {
    temp_folder tmp;
    files::hdd_file disk(files::filepath(tmp.file("f", "0123456789")), files::File_Read_Access);
    disk.seek(7, files::seek_from_start);
    const memory::data_ptr all = files::read_whole_file(disk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all->get_data()), all->get_size()), "0123456789");

    files::hdd_file nothing(files::filepath(tmp.file("empty", "")), files::File_Read_Access);
    EXPECT_EQ(files::read_whole_file(nothing)->get_size(), 0u);

    files::memory_file memory;
    uint64_t put = 0;
    memory.write("abc", 3, put);
    const memory::data_ptr copy = files::read_whole_file(memory);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy->get_data()), copy->get_size()), "abc");
}

} // namespace
