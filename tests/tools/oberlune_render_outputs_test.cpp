// Where a render's WAV and project go, as a user names them: a file, a pipe with a reader or
// without one, a reader that stops early, a full device, standard output into a file, a folder
// that is not there. Each output is opened before the render (one that cannot be written is
// refused before any block, an old file left as it was), a pipe or device gets the WAV as the
// render goes, and nothing is left in the temporary folder or the home.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/files/wave_channels.h"
#include "audio/files/wave_file_writer.h"
#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

constexpr uint32_t streamed_size = 0xFFFFFFFF;

uint32_t le32(const std::string& bytes, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + std::size_t(i)]);
    return v;
}

// A named pipe the test reads: its read end, and a write end of the test's own, so that the
// reader sees the end of the data only once the test lets go of it (after the render).
class fifo_reader {
public:
    explicit fifo_reader(const std::string& path) {
        if (::mkfifo(path.c_str(), 0600) != 0) return;
        read_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        write_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (read_ >= 0) ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) & ~O_NONBLOCK);
    }
    ~fifo_reader() {
        close_write();
        if (thread_.joinable()) thread_.join();
        if (read_ >= 0) ::close(read_);
    }
    bool ready() const noexcept { return read_ >= 0 && write_ >= 0; }
    int read_end() const noexcept { return read_; }

    // Reads everything, or the first `most` bytes and then closes the read end.
    void start(std::size_t most = std::string::npos) {
        thread_ = std::thread([this, most] {
            char piece[65536];
            while (got_.size() < most) {
                const ssize_t n = ::read(read_, piece, std::min(sizeof piece, most - got_.size()));
                if (n <= 0) break;
                got_.append(piece, std::size_t(n));
            }
            if (most != std::string::npos) {
                ::close(read_);
                read_ = -1;
            }
        });
    }
    // After the render: the data's end, then what was read.
    const std::string& finish() {
        close_write();
        if (thread_.joinable()) thread_.join();
        return got_;
    }

private:
    void close_write() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }
    int read_ = -1;
    int write_ = -1;
    std::thread thread_;
    std::string got_;
};

class RenderOutputs : public ::testing::Test {
protected:
    RenderOutputs() {
        tmp.file("samples/tone_60.wav", looped_tone(200));
        // Half a second of one note.
        midi = tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) +
                                                           end_of_track()));
        home = tmp.folder("home");
        tmpdir = tmp.folder("tmpdir");
        out = tmp.folder("out");
        options.environment["HOME"] = home;
        options.environment["TMPDIR"] = tmpdir;
    }
    std::vector<std::string> args(std::vector<std::string> given) const {
        given.insert(given.begin(), {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.1"});
        return given;
    }
    outcome render(const std::vector<std::string>& given) {
        return run(OBERLUNE_RENDER_PROGRAM, args(given), options, tmp.folder("scratch"));
    }
    // The render left nothing behind: no file of its own in the temporary folder or the home.
    void expect_nothing_left() const {
        EXPECT_EQ(everything_in(tmpdir), std::vector<std::string>{});
        EXPECT_EQ(everything_in(home), std::vector<std::string>{});
    }

    temp_folder tmp;
    std::string midi, home, tmpdir, out;
    run_options options;
};

TEST_F(RenderOutputs, EachOutputIsWrittenAsItGoesOrRefusedBeforeTheRender) {
    // The WAV a regular file gets, for the pipes to be compared with.
    const outcome reference = render({tmp / "samples", midi, out + "/reference.wav"});
    ASSERT_EQ(reference.status, 0) << reference.errors;
    const std::string whole = temp_folder::read(out + "/reference.wav");
    ASSERT_GT(whole.size(), std::size_t(audiofiles::wave_file_writer::header_bytes));
    const std::string audio = whole.substr(audiofiles::wave_file_writer::header_bytes);
    std::filesystem::remove(out + "/reference.wav");
    tmp.file("out/old.wav", "the user's earlier take");

    enum class ending { written, streamed, refused };
    struct row {
        const char* name;
        std::function<std::vector<std::string>()> outputs; // the outputs' arguments, made ready
        int status;
        std::string said; // the error line, or a part of the line that says where the WAV went
        ending end;
    };
    std::unique_ptr<fifo_reader> reader;
    const std::string pipe = tmp / "out/pipe.wav";
    const std::string missing = tmp / "no folder";
    const row rows[] = {
        {"a regular file", [&] { return std::vector<std::string>{out + "/new.wav"}; }, 0, "wrote " + out + "/new.wav",
         ending::written},
        {"a pipe with a reader",
         [&] {
             reader = std::make_unique<fifo_reader>(pipe);
             reader->start();
             return std::vector<std::string>{pipe};
         },
         0, "wrote " + pipe, ending::streamed},
        {"a pipe without a reader",
         [&] {
             ::mkfifo(pipe.c_str(), 0600);
             return std::vector<std::string>{pipe};
         },
         1, "oberlune-render: cannot write the WAV file " + pipe + ": it is a pipe that nobody reads (start its reader first)",
         ending::refused},
        {"a reader that closes the pipe early",
         [&] {
             reader = std::make_unique<fifo_reader>(pipe);
             reader->start(100);
             return std::vector<std::string>{pipe};
         },
         1, "oberlune-render: cannot write the WAV file " + pipe + ": its reader closed it before the end", ending::refused},
        {"a full device", [&] { return std::vector<std::string>{"/dev/full"}; }, 1,
         "oberlune-render: cannot write the WAV file /dev/full: No space left on device", ending::refused},
        {"a missing folder for the WAV", [&] { return std::vector<std::string>{missing + "/out.wav"}; }, 1,
         "oberlune-render: cannot write the WAV file " + missing + "/out.wav: the folder " + missing + " does not exist",
         ending::refused},
        {"a missing folder for the project",
         [&] { return std::vector<std::string>{"--save-project", missing + "/saved.qwip", out + "/old.wav"}; }, 1,
         "oberlune-render: cannot write the project " + missing + "/saved.qwip: the folder " + missing +
             " does not exist",
         ending::refused},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> outputs = r.outputs();
        std::vector<std::string> line = {tmp / "samples", midi};
        // --save-project comes first, the WAV last.
        if (outputs.size() > 1) line.insert(line.begin(), outputs.begin(), outputs.end() - 1);
        line.push_back(outputs.back());
        const outcome o = render(line);
        EXPECT_EQ(o.status, r.status) << o.errors;
        const std::string received = reader ? reader->finish() : std::string();
        switch (r.end) {
        case ending::written:
            EXPECT_NE(o.out.find(r.said), std::string::npos) << o.out;
            EXPECT_EQ(temp_folder::read(outputs.back()), whole);
            std::filesystem::remove(outputs.back());
            break;
        case ending::streamed:
            // The same audio, after a header whose sizes say "unknown": it was written as it came.
            EXPECT_NE(o.out.find(r.said), std::string::npos) << o.out;
            ASSERT_EQ(received.size(), whole.size());
            EXPECT_EQ(received.substr(0, 4), "RIFF");
            EXPECT_EQ(le32(received, 4), streamed_size);
            EXPECT_EQ(le32(received, audiofiles::wave_file_writer::header_bytes - 4), streamed_size);
            EXPECT_EQ(received.substr(audiofiles::wave_file_writer::header_bytes), audio);
            break;
        case ending::refused:
            EXPECT_EQ(lines_of(o.errors), std::vector<std::string>{r.said});
            EXPECT_EQ(o.out, "");
            break;
        }
        // The earlier take stays where a later output is refused.
        EXPECT_EQ(temp_folder::read(out + "/old.wav"), "the user's earlier take");
        EXPECT_FALSE(std::filesystem::exists(missing));
        expect_nothing_left();
        reader.reset();
        ::unlink(pipe.c_str());
        EXPECT_EQ(everything_in(out), std::vector<std::string>{"old.wav"});
    }
}

// "/dev/stdout" with standard output going to a file: the file gets the whole WAV, and the
// line that says it was written goes to the errors, not into the WAV.
TEST_F(RenderOutputs, StandardOutputIntoAFileGetsTheWholeWav) {
    const outcome o = render({tmp / "samples", midi, "/dev/stdout"});
    ASSERT_EQ(o.status, 0) << o.errors;
    const std::string wav = tmp.file("from stdout.wav", o.out);
    const auto channels = testing_support::read_wave_channels(wav);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_GT(rms(channels[0], 0, 11025), 0.005);
    EXPECT_NE(o.errors.find("wrote /dev/stdout"), std::string::npos) << o.errors;
    expect_nothing_left();
}

// Ctrl-C while the write waits for a reader that reads nothing: the render stops there, says so
// and removes what it made, instead of waiting for the reader or for its own forced end.
TEST_F(RenderOutputs, AStopWhileTheWriteWaitsEndsTheRenderThere) {
    const std::string pipe = tmp / "out/pipe.wav";
    fifo_reader reader(pipe);
    ASSERT_TRUE(reader.ready());
    // A long render, so that it is still writing when the pipe is full.
    const std::string long_midi = tmp.file("long.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) +
                                                                                event(48000, {0x80, 60, 0}) +
                                                                                end_of_track()));
    const std::vector<std::string> line = args({tmp / "samples", long_midi, pipe});
    const std::string errors = tmp.folder("scratch") + "/stderr.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int err_fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err_fd < 0 || ::dup2(err_fd, 2) < 0) _exit(127);
        std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home, "TMPDIR=" + tmpdir};
        for (const char* kept : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(kept)) environment.push_back(std::string(kept) + "=" + value);
        std::vector<std::string> all = {OBERLUNE_RENDER_PROGRAM};
        all.insert(all.end(), line.begin(), line.end());
        std::vector<char*> argv, envp;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The pipe full, as full as blocks of 2 KB fill it: the render waits in its write.
    const int capacity = ::fcntl(reader.read_end(), F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    int status = 0;
    for (;;) {
        int queued = 0;
        ASSERT_EQ(::ioctl(reader.read_end(), FIONREAD, &queued), 0);
        if (queued + 2048 > capacity) break;
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the render ended before the pipe was full: "
                                                         << temp_folder::read(errors);
        ::poll(nullptr, 0, 1);
    }
    ASSERT_EQ(::kill(child, SIGINT), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    // The render's own words, not those of the forced end that follows a stop it did not see.
    EXPECT_EQ(lines_of(temp_folder::read(errors)),
              std::vector<std::string>{"oberlune-render: stopped by signal 2: the WAV is written only in part"});
    expect_nothing_left();
}

} // namespace
