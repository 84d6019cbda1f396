#include "base/files/replacement_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/non_regular_files.h"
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

// TMPDIR names the folder while the object lives, as it did before afterwards.
class temporary_folder_set {
public:
    explicit temporary_folder_set(const std::string& folder) {
        if (const char* set = std::getenv("TMPDIR")) before_ = set;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~temporary_folder_set() {
        if (before_) ::setenv("TMPDIR", before_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    temporary_folder_set(const temporary_folder_set&) = delete;
    temporary_folder_set& operator=(const temporary_folder_set&) = delete;

private:
    std::optional<std::string> before_;
};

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
    const temporary_folder_set during(gathering);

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

// Written as the caller goes (devices_streamed): a pipe or device is opened at once, a pipe
// that nobody reads and a socket refused there, and nothing is gathered in the temporary
// folder; the bytes reach the reader before the replacement ends.
TEST(ReplacementFile, StreamedDevicesAreOpenedAtOnceAndWrittenAsTheCallerGoes) {
    temp_folder tmp;
    testing_support::special_files specials;
    const std::string gathering = tmp.folder("gathering");
    const temporary_folder_set during(gathering);

    const std::string pipe = tmp / "pipe";
    ASSERT_TRUE(specials.make(testing_support::special_kind::fifo, pipe));
    {
        files::replacement_file nobody(pipe, files::replacement_file::devices_streamed);
        EXPECT_FALSE(nobody.is_open());
        EXPECT_EQ(errno, ENXIO);
        EXPECT_EQ(files::replacement_file::reason(pipe, ENXIO), "it is a pipe that nobody reads (start its reader first)");
    }
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        files::replacement_file streamed(pipe, files::replacement_file::devices_streamed);
        ASSERT_TRUE(streamed.is_open());
        EXPECT_TRUE(streamed.streams());
        EXPECT_TRUE(streamed.get_path().empty());
        ASSERT_TRUE(streamed.write_stream("first", 5));
        char got[16] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 5);
        EXPECT_EQ(std::string(got, 5), "first");
        EXPECT_TRUE(streamed.replace_target());
    }
    ::close(reader);

    const std::string socket = tmp / "socket";
    ASSERT_TRUE(specials.make(testing_support::special_kind::socket, socket));
    files::replacement_file to_socket(socket, files::replacement_file::devices_streamed);
    EXPECT_FALSE(to_socket.is_open());
    EXPECT_EQ(files::replacement_file::reason(socket, errno), "it is a socket, which takes no file");

    files::replacement_file full("/dev/full", files::replacement_file::devices_streamed);
    ASSERT_TRUE(full.streams());
    EXPECT_FALSE(full.write_stream("x", 1));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(kind_of(pipe), S_IFIFO);
    EXPECT_EQ(entries_in(gathering), 0u);
}

// A reader that goes fails the write with EPIPE, said in words, and raises no SIGPIPE (which
// would end this program); a stop made readable ends a write that waits for room.
TEST(ReplacementFile, AStreamedWriteEndsWhenItsReaderGoesOrTheStopComes) {
    temp_folder tmp;
    const std::string pipe = tmp / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string lots(1 << 20, 'x');
    {
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        files::replacement_file streamed(pipe, files::replacement_file::devices_streamed);
        ASSERT_TRUE(streamed.streams());
        ::close(reader);
        EXPECT_FALSE(streamed.write_stream(lots.data(), lots.size()));
        EXPECT_EQ(errno, EPIPE);
        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
        EXPECT_EQ(files::replacement_file::reason(pipe, EPIPE), "its reader closed it before the end");
    }
    {
        // Nobody reads what the reader holds: the pipe fills and the write waits, until the stop.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        files::replacement_file streamed(pipe, files::replacement_file::devices_streamed);
        ASSERT_TRUE(streamed.streams());
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        ASSERT_EQ(::write(stop[1], "s", 1), 1);
        EXPECT_FALSE(streamed.write_stream(lots.data(), lots.size(), stop[0]));
        EXPECT_EQ(errno, ECANCELED);
        ::close(stop[0]);
        ::close(stop[1]);
        ::close(reader);
    }
}

// A program that must end at once removes the new files still in the making, and only those:
// a replacement that has taken its target's place is the target now.
TEST(ReplacementFile, RemoveUnfinishedTakesOnlyNewFilesInTheMaking) {
    temp_folder tmp;
    const std::string done = tmp / "done.wav";
    files::replacement_file finished(done);
    ASSERT_TRUE(finished.replace_target());
    const std::string target = tmp.file("take.wav", "the old take");
    files::replacement_file unfinished(target);
    ASSERT_TRUE(std::filesystem::exists(unfinished.get_path()));
    EXPECT_EQ(entries_in(tmp.path()), 3u);
    files::replacement_file::remove_unfinished();
    EXPECT_FALSE(std::filesystem::exists(unfinished.get_path()));
    EXPECT_TRUE(std::filesystem::exists(done));
    EXPECT_EQ(temp_folder::read(target), "the old take");
    EXPECT_EQ(entries_in(tmp.path()), 2u);
}

} // namespace
