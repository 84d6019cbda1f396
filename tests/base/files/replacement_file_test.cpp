#include "base/files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/special_files.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"

namespace {

using testing_support::temp_folder;

// Writes bytes through a replacement of target and puts them in its place.
bool replace_with(const std::string& target, const std::string& bytes, int* error = nullptr) {
    files::replacement_file replacement(target);
    if (!replacement.is_open()) {
        if (error) *error = errno;
        return false;
    }
    {
        const int fd = ::open(replacement.get_path().c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return false;
        ::close(fd);
    }
    const bool replaced = replacement.replace_target();
    if (error) *error = replaced ? 0 : errno;
    return replaced;
}

mode_t kind_of(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

std::size_t entries_in(const std::string& folder) {
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// A regular or missing file is replaced whole; a link stays a link and its file is replaced; the
// replaced file keeps its mode. Nothing is left beside the target.
TEST(ReplacementFile, ReplacesOnlyRegularOrMissingFilesFollowingLinksAndKeepingTheMode) {
    struct row {
        const char* name;
        const char* target;     // what is written to
        const char* changed;    // the file that must hold the new bytes
        mode_t target_kind;     // what the target is afterwards
        mode_t mode;            // the changed file's mode afterwards (0: not checked)
    };
    const row rows[] = {
        {"missing", "out.wav", "out.wav", S_IFREG, 0},
        {"regular, mode 0640", "old.wav", "old.wav", S_IFREG, 0640},
        {"link to a regular file", "link.wav", "real/file.wav", S_IFLNK, 0604},
        {"link to a link to a regular file", "link2.wav", "real/file.wav", S_IFLNK, 0604},
        {"dangling link", "dangling.wav", "real/new.wav", S_IFLNK, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_folder tmp;
        tmp.file("old.wav", "old");
        ::chmod((tmp / "old.wav").c_str(), 0640);
        tmp.folder("real");
        tmp.file("real/file.wav", "old");
        ::chmod((tmp / "real/file.wav").c_str(), 0604);
        ASSERT_EQ(::symlink("real/file.wav", (tmp / "link.wav").c_str()), 0);
        ASSERT_EQ(::symlink("link.wav", (tmp / "link2.wav").c_str()), 0);
        ASSERT_EQ(::symlink("real/new.wav", (tmp / "dangling.wav").c_str()), 0);
        const std::size_t before = entries_in(tmp.path()) + entries_in(tmp / "real");

        ASSERT_TRUE(replace_with(tmp / r.target, "new bytes"));
        EXPECT_EQ(temp_folder::read(tmp / r.changed), "new bytes");
        EXPECT_EQ(kind_of(tmp / r.target), r.target_kind);
        if (r.mode != 0) {
            struct stat info;
            ASSERT_EQ(::stat((tmp / r.changed).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, r.mode);
        }
        const bool made_one = std::string(r.name) == "missing" || std::string(r.name) == "dangling link";
        EXPECT_EQ(entries_in(tmp.path()) + entries_in(tmp / "real"), before + (made_one ? 1 : 0));
    }
}

// A pipe with a reader and a device get the bytes written through and stay what they are; a
// pipe that nobody reads and a socket refuse at once and stay too.
TEST(ReplacementFile, WritesPipesAndDevicesThroughAndNeverRenamesOntoThem) {
    temp_folder tmp;
    testing_support::special_files specials;
    // Where the bytes for a device are gathered: it must be empty afterwards.
    const std::string gathering = tmp.folder("gathering");
    const char* const old_tmpdir = std::getenv("TMPDIR");
    const std::string saved_tmpdir = old_tmpdir ? old_tmpdir : "";
    ::setenv("TMPDIR", gathering.c_str(), 1);

    const std::string pipe = tmp / "pipe";
    ASSERT_TRUE(specials.make(testing_support::special_kind::fifo, pipe));
    std::string heard;
    std::thread reader([&] { heard = temp_folder::read(pipe); });
    // The write goes through once the reader waits in open; until then it finds no reader.
    int refusal = 0;
    EXPECT_TRUE(testing_support::wait_until([&] {
        int error = 0;
        if (replace_with(pipe, "through the pipe", &error)) return true;
        if (error != ENXIO) refusal = error;
        return refusal != 0;
    }));
    EXPECT_EQ(refusal, 0);
    reader.join();
    EXPECT_EQ(heard, "through the pipe");
    EXPECT_EQ(kind_of(pipe), S_IFIFO);

    int error = 0;
    testing_support::within_bound("a pipe without a reader", [&] { EXPECT_FALSE(replace_with(pipe, "x", &error)); });
    EXPECT_EQ(error, ENXIO);
    EXPECT_EQ(kind_of(pipe), S_IFIFO);

    const std::string socket = tmp / "socket";
    ASSERT_TRUE(specials.make(testing_support::special_kind::socket, socket));
    EXPECT_FALSE(replace_with(socket, "x"));
    EXPECT_EQ(kind_of(socket), S_IFSOCK);

    // /dev/null itself, and a node of its own where this process may make one.
    EXPECT_TRUE(replace_with("/dev/null", "into nothing"));
    EXPECT_EQ(kind_of("/dev/null"), S_IFCHR);
    const std::string device = tmp / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_TRUE(replace_with(device, "into nothing"));
        EXPECT_EQ(kind_of(device), S_IFCHR);
    }
    EXPECT_EQ(entries_in(gathering), 0u);
    if (old_tmpdir)
        ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(ReplacementFile, RefusesAFolderAndANameTooLongBeforeAnyByteIsWritten) {
    temp_folder tmp;
    tmp.folder("folder");
    int error = 0;
    EXPECT_FALSE(replace_with(tmp / "folder", "x", &error));
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "folder"));

    files::replacement_file long_name(tmp / (std::string(300, 'n') + ".wav"));
    EXPECT_FALSE(long_name.is_open());
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(entries_in(tmp.path()), 1u);
}

} // namespace
