#include "base/files/hdd_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/files/file_error.h"
#include "base/platform/folders.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"

namespace {

using files::filepath;
using files::hdd_file;

using testing_support::error_text;

TEST(HddFile, ShortFileReadsWhatItHoldsThenThrows) {
    testing_support::temp_folder tmp;
    const filepath path(tmp.file("ten", "0123456789"));
    hdd_file f(path, files::File_Read_Access);
    EXPECT_EQ(f.size(), 10u);
    char buffer[100] = {};
    uint64_t got = 0;
    f.read(buffer, 100, got);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(f.get_position(), 10);
    EXPECT_EQ(error_text([&] { f.read(buffer, 1, got); }),
              "hdd_file::read() cannot read from file!\nfull path: \"" + path.get_path() +
                  "\"\nreason: nothing left to read at byte 10");

    // Seeks: to the current position is no change; before the start is refused.
    f.seek(-4, files::seek_from_end);
    f.read(buffer, 2, got);
    EXPECT_EQ(std::string(buffer, 2), "67");
    f.seek(1, files::seek_from_current);
    f.read(buffer, 1, got);
    EXPECT_EQ(buffer[0], '9');
    f.seek(10, files::seek_from_start);
    EXPECT_EQ(error_text([&] { f.seek(-1, files::seek_from_start); }), "hdd_file::seek() FAILED! Position: -1");
    EXPECT_EQ(f.get_position(), 10);
}

TEST(HddFile, ClonesReadIndependently) {
    testing_support::temp_folder tmp;
    hdd_file f(filepath(tmp.file("abc", "abcdef")), files::File_Read_Access);
    char c = 0;
    uint64_t got = 0;
    f.read(&c, 1, got);
    const files::file_ptr copy = f.clone();
    EXPECT_EQ(copy->get_position(), 0);
    copy->read(&c, 1, got);
    EXPECT_EQ(c, 'a');
    f.read(&c, 1, got);
    EXPECT_EQ(c, 'b');
}

TEST(HddFile, OpeningFailuresNameTheFile) {
    testing_support::temp_folder tmp;
    const filepath path(tmp.file("gone", "x"));
    unlink(path.get_path().c_str());
    try {
        hdd_file f(path, files::File_Read_Access);
        ADD_FAILURE() << "opened a deleted file";
    } catch (const files::error::cannot_open_file& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open the file for reading!\nfull path: \"" + path.get_path() +
                                             "\"\nreason: No such file or directory (error id 2)");
    }
    // Permission is told apart from absence (root reads every file, so only as a user).
    if (geteuid() != 0) {
        const filepath locked(tmp.file("locked", "x"));
        chmod(locked.get_path().c_str(), 0);
        EXPECT_NE(error_text([&] { hdd_file f(locked, files::File_Read_Access); }).find("\nreason: Permission denied"),
                  std::string::npos);
    }
    EXPECT_THROW(hdd_file(filepath(), files::File_Read_Access), files::error::cannot_open_file);
    EXPECT_THROW(hdd_file(filepath(), files::File_Write_Access), files::error::cannot_open_file);
    EXPECT_THROW(hdd_file(filepath(tmp.folder("dir")), files::File_Write_Access), files::error::cannot_open_file);
}

TEST(HddFile, ReadingRefusesEverythingButRegularFilesAtOnce) {
    // A pipe without a writer would block open() for ever; a device or socket is no file to
    // read. Each is refused before anything waits, naming the file and what it is.
    testing_support::temp_folder tmp;
    const std::string fifo = tmp / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socket_path = tmp / "socket.wav";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string link_to_pipe = tmp / "link.wav";
    ASSERT_EQ(symlink(fifo.c_str(), link_to_pipe.c_str()), 0);
    struct {
        std::string path;
        const char* kind;
    } const cases[] = {
        {fifo, "a named pipe"},
        {link_to_pipe, "a named pipe"},
        {socket_path, "a socket"},
        {"/dev/null", "a device"},
        {"/dev/zero", "a device"},
        {tmp.folder("folder.wav"), "a folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_text([&] { hdd_file f(filepath(c.path), files::File_Read_Access); }),
                  std::string("cannot open the file! it is ") + c.kind + ", not a regular file\nfull path: \"" +
                      c.path + "\"")
            << c.path;
        EXPECT_FALSE(files::is_regular_file(c.path)) << c.path;
    }
    ::close(sock);
    EXPECT_TRUE(files::is_regular_file(tmp.file("plain.wav", "RIFF")));
}

TEST(HddFile, NewFilesGetReadAndWriteModeLessTheUmask) {
    testing_support::temp_folder tmp;
    const filepath path(tmp.file("new", ""));
    unlink(path.get_path().c_str());
    const mode_t old_mask = umask(027);
    {
        hdd_file f(path, files::File_Write_Access);
        uint64_t put = 0;
        f.write("x", 1, put);
    }
    umask(old_mask);
    struct stat info;
    ASSERT_EQ(stat(path.get_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << std::oct << (info.st_mode & 07777);
}

TEST(HddFile, WritingTruncatesUnlessAppendingAndStartsAtZero) {
    testing_support::temp_folder tmp;
    const filepath path(tmp.file("w", "old contents"));
    uint64_t put = 0;
    {
        hdd_file f(path, files::File_Write_Access, true);
        f.write("NEW", 3, put);
        EXPECT_EQ(put, 3u);
    }
    EXPECT_EQ(testing_support::temp_folder::read(path.get_path()), "NEW contents");
    {
        hdd_file f(path, files::File_Write_Access);
        f.write("abc", 3, put);
        f.seek(5, files::seek_from_start);
        f.write("z", 1, put);
        EXPECT_EQ(f.size(), 6u);
    }
    EXPECT_EQ(testing_support::temp_folder::read(path.get_path()), std::string("abc\0\0z", 6));
}

TEST(HddFile, DescriptorZeroIsAValidDescriptor) {
    testing_support::temp_folder tmp;
    const filepath path(tmp.file("zero", "zero"));
    const int saved_stdin = dup(0);
    ASSERT_GE(saved_stdin, 0);
    close(0);
    std::string read_back;
    {
        hdd_file f(path, files::File_Read_Access); // takes descriptor 0
        char buffer[4];
        uint64_t got = 0;
        f.read(buffer, 4, got);
        read_back.assign(buffer, got);
        EXPECT_EQ(f.size(), 4u);
    }
    const bool zero_closed = fcntl(0, F_GETFD) < 0;
    dup2(saved_stdin, 0);
    close(saved_stdin);
    EXPECT_EQ(read_back, "zero");
    EXPECT_TRUE(zero_closed) << "descriptor 0 was closed with the file";
}

void on_signal(int) {}

TEST(HddFile, InterruptedAndPartialWritesComplete) {
    // A pipe takes a write in pieces, and signals without SA_RESTART interrupt both sides; every
    // byte must still go in one write. (Reading takes regular files only, so the reading side is
    // the plain system call.)
    testing_support::temp_folder tmp;
    const std::string fifo = tmp / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct sigaction action {}, old_action{};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &old_action);

    std::vector<char> sent(1 << 20);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = char(i * 131 + (i >> 9));
    std::vector<char> received(sent.size() + 16);
    uint64_t written = 0, got = 0;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<pthread_t> writer_thread{}, reader_thread{};

    std::thread writer([&] {
        writer_thread = pthread_self();
        try {
            hdd_file out(filepath(fifo), files::File_Write_Access);
            out.write(sent.data(), sent.size(), written);
        } catch (const err::exception&) {
            ++failures;
        }
    });
    std::thread reader([&] {
        reader_thread = pthread_self();
        int fd;
        while ((fd = ::open(fifo.c_str(), O_RDONLY)) < 0 && errno == EINTR) {
        }
        if (fd < 0) ++failures;
        while (fd >= 0 && got < received.size()) {
            const ssize_t n = ::read(fd, received.data() + got, received.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += uint64_t(n);
        }
        if (fd >= 0) ::close(fd);
        done = true;
    });
    // Interrupts both sides while they open, wait and transfer (bounded: at most ~0.3 s).
    for (int i = 0; i < 3000 && !done; ++i) {
        if (pthread_t w = writer_thread.load()) pthread_kill(w, SIGUSR1);
        if (pthread_t r = reader_thread.load()) pthread_kill(r, SIGUSR1);
        usleep(100);
    }
    writer.join();
    reader.join();
    sigaction(SIGUSR1, &old_action, nullptr);
    EXPECT_EQ(failures, 0);

    EXPECT_EQ(written, sent.size());
    ASSERT_EQ(got, sent.size()) << "the read stops only at the end of the data";
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), received.begin()));
}

TEST(ResourceFile, OpensFromTheResourcesFolder) {
    testing_support::temp_folder tmp;
    tmp.file("res/fonts.cfg", "font=1");
    const char* old = std::getenv("OBERLUNE_RESOURCES_DIR");
    const std::string saved = old ? old : "";
    setenv("OBERLUNE_RESOURCES_DIR", (tmp / "res").c_str(), 1);

    files::resource_file f(platform::bundle_identifier, "fonts.cfg");
    char buffer[6];
    uint64_t got = 0;
    f.read(buffer, 6, got);
    EXPECT_EQ(std::string(buffer, got), "font=1");
    const files::file_ptr copy = f.clone();
    EXPECT_NE(dynamic_cast<files::resource_file*>(copy.get()), nullptr);
    EXPECT_EQ(copy->size(), 6u);
    EXPECT_THROW(files::resource_file(platform::bundle_identifier, "missing.cfg"), files::error::file_path);
    EXPECT_THROW(files::resource_file(platform::bundle_identifier, "../res/fonts.cfg"), files::error::file_path);
    EXPECT_THROW(files::resource_file("com.other.bundle", "fonts.cfg"), files::error::folder_not_found);

    if (old)
        setenv("OBERLUNE_RESOURCES_DIR", saved.c_str(), 1);
    else
        unsetenv("OBERLUNE_RESOURCES_DIR");
}

} // namespace
