// oberlune-render's command line as other tools have it: "-" is standard output, --version says
// the version, and a line it cannot take is refused with the reason and where the usage is.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/files/wave_file_writer.h"
#include "base/product_version.h"
#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

uint32_t le32(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + std::size_t(i)]);
    return value;
}

class RenderCommandLine : public ::testing::Test {
protected:
    RenderCommandLine() {
        tmp.file("samples/tone_60.wav", looped_tone(200));
        midi = tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(240, {0x80, 60, 0}) +
                                                           end_of_track()));
        options.environment["HOME"] = tmp.folder("home");
    }
    outcome render(std::vector<std::string> args) {
        args.insert(args.begin(), {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.1"});
        return run(OBERLUNE_RENDER_PROGRAM, args, options, tmp.folder("scratch"));
    }

    temp_folder tmp;
    std::string midi;
    run_options options;
};

// "-" into a pipe, as `oberlune-render ... - | sox -t wav - out.flac` has it: the reader gets the
// WAV as it is rendered, the same audio as a file gets, behind a header whose sizes are
// "unknown"; the closing line goes to the errors, not into the WAV. Into a file ("- > out.wav")
// the file gets the whole WAV.
TEST_F(RenderCommandLine, ADashWritesTheWavToStandardOutput) {
    ASSERT_EQ(render({tmp / "samples", midi, tmp / "file.wav"}).status, 0);
    const std::string file = temp_folder::read(tmp / "file.wav");
    ASSERT_GT(file.size(), std::size_t(audiofiles::wave_file_writer::header_bytes));
    const std::string audio = file.substr(audiofiles::wave_file_writer::header_bytes);

    const outcome piped =
        run("/bin/bash",
            {"-c", "set -o pipefail; \"$@\" | /bin/cat > " + tmp / "piped.wav", "bash", OBERLUNE_RENDER_PROGRAM,
             "--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.1", tmp / "samples", midi, "-"},
            options, tmp.folder("scratch"));
    ASSERT_EQ(piped.status, 0) << piped.errors;
    const std::string received = temp_folder::read(tmp / "piped.wav");
    ASSERT_EQ(received.size(), file.size());
    EXPECT_EQ(received.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(received, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le32(received, audiofiles::wave_file_writer::header_bytes - 4), 0xFFFFFFFFu);
    EXPECT_EQ(received.substr(audiofiles::wave_file_writer::header_bytes), audio);
    EXPECT_NE(piped.errors.find("oberlune-render: wrote standard output ("), std::string::npos) << piped.errors;
    EXPECT_FALSE(std::filesystem::exists(tmp / "-"));
    EXPECT_FALSE(std::filesystem::exists("/-"));

    const outcome into_file = render({tmp / "samples", midi, "-"});
    ASSERT_EQ(into_file.status, 0) << into_file.errors;
    EXPECT_EQ(into_file.out.substr(audiofiles::wave_file_writer::header_bytes), audio);
    EXPECT_NE(into_file.errors.find("oberlune-render: wrote standard output ("), std::string::npos) << into_file.errors;
}

TEST_F(RenderCommandLine, VersionAndHelpSayWhatTheyAreAskedFor) {
    const outcome version = render({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("oberlune-render ") + OBERLUNE_VERSION_TEXT + "\n");
    EXPECT_EQ(version.errors, "");
    // The help tells that a WAV sent into a pipe carries no sizes, and which output is standard output.
    const outcome help = render({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("its header carries no sizes"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("or \"-\" for standard output"), std::string::npos) << help.out;
}

// A line it cannot take: the reason and where to look, on one line, not the whole usage; status
// 2, nothing rendered.
TEST_F(RenderCommandLine, AUsageErrorSaysWhyAndWhereToLook) {
    struct row {
        std::vector<std::string> args;
        std::string said;
    };
    const row rows[] = {
        {{}, "needs an instrument, a MIDI file and an output file"},
        {{tmp / "samples", midi}, "needs an instrument, a MIDI file and an output file"},
        {{"--frobnicate", tmp / "samples", midi, tmp / "out.wav"}, "unknown option --frobnicate"},
        {{"--block", "0", tmp / "samples", midi, tmp / "out.wav"},
         "--block needs a whole number of frames from 1 to 8192, not 0"},
        {{tmp / "samples", midi, tmp / "out.wav", "--rate"}, "--rate needs a value"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.said);
        const outcome o = run(OBERLUNE_RENDER_PROGRAM, r.args, options, tmp.folder("scratch"));
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.errors, "oberlune-render: " + r.said + " (see oberlune-render --help)\n");
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(std::filesystem::exists(tmp / "out.wav"));
    }
}

} // namespace
