#include "base/files/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/files/replacement_file.h"
#include "base/private_mounts.h"
#include "base/test_file_size_limit.h"
#include "base/test_temp_folder.h"
#include "base/test_without_dac_override.h"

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
    {
        testing_support::scoped_file_size_limit limit(4);
        const text_buffer buffer("replacement text");
        EXPECT_THROW(files::write_data_to_file(path, buffer.data), err::runtime_error);
    }
    EXPECT_EQ(temp_folder::read(file), "precious");
    EXPECT_EQ(entries_in(tmp.path()), 1u) << "the partial new file is gone";
}

// A write that a full disk stops: the error names the file replaced or made, the one the
// person knows, never the hidden one beside it, with the disk's reason; the old file stays
// whole and nothing is left beside it.
TEST(WholeFile, AFullDiskNamesTheFileAndLeavesNothingBeside) {
    struct row {
        const char* name;
        bool exists;
    };
    for (const row r : {row{"settings.cfg", true}, row{"Evening.qwip", false}}) {
        SCOPED_TRACE(r.name);
        temp_folder tmp;
        const std::string folder = tmp.folder("full");
        if (r.exists) tmp.file(std::string("full/") + r.name, "precious");
        const std::string target = folder + "/" + r.name;
        std::string message;
        {
            testing_support::full_folder full(folder);
            ASSERT_TRUE(full.made());
            const std::string bytes(20000, 'x');
            try {
                files::write_data_to_file(target, bytes.data(), bytes.size());
            } catch (const files::error::cannot_open_file& e) {
                message = e.what();
            }
            EXPECT_EQ(full.files(), r.exists ? std::vector<std::string>{r.name} : std::vector<std::string>{});
            if (r.exists) {
                EXPECT_EQ(temp_folder::read(target), "precious");
            }
            if (full.really_full()) {
                EXPECT_NE(message.find("reason: the disk is full"), std::string::npos) << message;
            }
        }
        EXPECT_NE(message.find("full path: \"" + target + "\""), std::string::npos) << message;
        EXPECT_EQ(message.find("/." + std::string(r.name)), std::string::npos) << message;
    }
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

// Names near the system's limit of 255 bytes leave no room for a temporary name built from
// the whole name; the temporary name stays short.
TEST(WholeFile, NamesNearTheLengthLimitAreReplacedToo) {
    for (const std::size_t length : {std::size_t(200), std::size_t(234), std::size_t(240), std::size_t(255)}) {
        temp_folder tmp;
        const files::filepath path(tmp.file(std::string(length, 'n'), "old"));
        const text_buffer buffer("new");
        ASSERT_NO_THROW(files::write_data_to_file(path, buffer.data)) << length;
        EXPECT_EQ(temp_folder::read(path.get_path()), "new") << length;
        EXPECT_EQ(entries_in(tmp.path()), 1u) << length;
    }
    // The kept part of the name never ends in half a character.
    const std::string name = std::string(31, 'a') + "\xC3\xA9";
    EXPECT_EQ(files::replacement_file::hidden_prefix("/x/" + name), "/x/." + std::string(31, 'a') + ".");
    EXPECT_EQ(files::replacement_file::hidden_prefix("f"), ".f.");
}

// A folder that takes no new file may still hold a file that can be written: rewriting it in
// place would leave it half-written after a crash, so the write is refused and the file kept.
TEST(WholeFile, AReadOnlyFolderHoldingAWritableFileIsRefusedAndKept) {
    temp_folder tmp;
    const std::string folder = tmp.folder("locked");
    const std::string file = tmp.file("locked/f", "precious");
    chmod(file.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    std::string message;
    bool skipped = false;
    {
        testing_support::scoped_without_dac_override unprivileged;
        const std::string probe = folder + "/probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
            skipped = true;
        } else {
            const text_buffer replacement("replacement text");
            try {
                files::write_data_to_file(files::filepath(file), replacement.data);
            } catch (const err::runtime_error& e) {
                message = e.what();
            }
        }
    }
    chmod(folder.c_str(), 0755);
    if (skipped) GTEST_SKIP() << "this process writes into folders whatever their modes";
    EXPECT_NE(message.find("write_data_to_file() cannot create a new file beside the file to replace it safely!"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_EQ(temp_folder::read(file), "precious");
    EXPECT_EQ(entries_in(folder), 1u);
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

TEST(WholeFile, ReadFileToStringTakesEveryByteAndAnEmptyFileGivesNothing) {
    temp_folder tmp;
    EXPECT_EQ(files::read_file_to_string(files::filepath(tmp.file("bytes", std::string("a\0b\xff", 4)))),
              std::string("a\0b\xff", 4));
    EXPECT_EQ(files::read_file_to_string(files::filepath(tmp.file("empty", ""))), "");
    const files::filepath gone(tmp.file("gone", "x"));
    std::filesystem::remove(tmp / "gone");
    EXPECT_THROW(files::read_file_to_string(gone), err::exception);
}

} // namespace
