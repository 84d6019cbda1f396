// What a render tells a user about the files it is given, in the user's terms and in time: a
// single WAV file given as the instrument, a sample whose data chunk says more than the file
// holds, a MIDI file with a broken track; warnings known before the render said before its
// first block; the user's own folder of the plug-in read, never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

class RenderNotices : public ::testing::Test {
protected:
    RenderNotices() {
        tmp.file("samples/tone_60.wav", looped_tone(200));
        midi = tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) +
                                                           end_of_track()));
        home = tmp.folder("home");
        options.environment["HOME"] = home;
    }
    outcome render(const std::string& instrument, const std::string& midi_file) {
        return run(OBERLUNE_RENDER_PROGRAM,
                   {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.1", instrument, midi_file, tmp / "out.wav"}, options,
                   tmp.folder("scratch"));
    }

    temp_folder tmp;
    std::string midi, home;
    run_options options;
};

// Inputs refused with what is wrong and where, as the other refusals say it; nothing written.
TEST_F(RenderNotices, AWavFileAsTheInstrumentAndABrokenTrackAreRefusedSayingWhatIsWrong) {
    const std::string one_track = track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + end_of_track());
    const std::string broken = tmp.file("broken.mid", header(1, 2, 480) + one_track + "MTrx" + be32(4) +
                                                          end_of_track());
    struct row {
        const char* name;
        std::string instrument, midi_file, said;
    };
    const row rows[] = {
        {"a single WAV file", tmp / "samples/tone_60.wav", midi,
         "oberlune-render: cannot load " + tmp / "samples/tone_60.wav" +
             ": it is a single WAV file; an instrument of WAV files is a folder: put the file in a folder of its own, "
             "its name ending with its root key (\"piano_C3.wav\", see --help), and give the folder"},
        {"a track chunk of another name", tmp / "samples", broken,
         "oberlune-render: cannot read the MIDI file " + broken + ": track 2 of 2 (at byte " +
             std::to_string(14 + one_track.size()) + ") begins with \"MTrx\", not with \"MTrk\" as a track does"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const outcome o = render(r.instrument, r.midi_file);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(lines_of(o.errors), std::vector<std::string>{r.said});
        EXPECT_FALSE(std::filesystem::exists(tmp / "out.wav"));
    }
}

// A sample whose data chunk claims more than the file holds (a recording cut short) plays what
// is there, and the render says so, with the length that is there.
TEST_F(RenderNotices, ASampleCutShortIsWarnedOf) {
    std::string cut = looped_tone(200);
    // The data chunk is the last: its size says 1000 bytes more than follow it.
    const std::size_t data = cut.rfind("data");
    ASSERT_NE(data, std::string::npos);
    const uint32_t claimed = uint32_t(cut.size() - data - 8) + 1000;
    for (int i = 0; i < 4; ++i) cut[data + 4 + std::size_t(i)] = char(claimed >> (8 * i) & 0xFF);
    const std::string file = tmp.file("cut/tone_60.wav", cut);
    const outcome o = render(tmp / "cut", midi);
    ASSERT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(lines_of(o.errors),
              std::vector<std::string>{"oberlune-render: warning: the sample " + file +
                                       " is cut short: its data chunk claims 1000 bytes more than the file holds; its "
                                       "notes play the 0.250 s that are there"});
}

// What is known of the file and the instrument before the render is said before its first
// block, where a user watching the progress line sees it, not after the render.
TEST_F(RenderNotices, WarningsKnownBeforeTheRenderComeBeforeItsProgress) {
    const std::string drums = tmp.file("drums.mid", header(0, 1, 480) + track(event(0, {0x99, 60, 100}) +
                                                                             event(480, {0x89, 60, 0}) + end_of_track()));
    const outcome o = run_on_a_terminal(OBERLUNE_RENDER_PROGRAM,
                                        {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.1", tmp / "samples", drums,
                                         tmp / "out.wav"},
                                        home);
    const std::string& shown = o.errors;
    EXPECT_EQ(o.status, 0) << shown;
    const std::size_t warning = shown.find("has notes on channel 10 (drums in General MIDI)");
    const std::size_t progress = shown.find("%");
    ASSERT_NE(warning, std::string::npos) << shown;
    ASSERT_NE(progress, std::string::npos) << shown;
    EXPECT_LT(warning, progress) << shown;
}

// A user folder of the plug-in in the home: the render reads it (a project's samples may lie
// in it) and makes nothing there, none of the folders the plug-in makes in a live host.
TEST_F(RenderNotices, TheUsersOwnFolderIsReadNeverWritten) {
    tmp.file("home/Documents/HOLVO/Oberlune/layers/my layer.qwil", "the user's own");
    const std::vector<std::string> before = everything_in(home);
    // As find -newer: nothing in the home changed since this stamp.
    const std::string stamp = tmp.file("stamp", "");
    ASSERT_EQ(render(tmp / "samples", midi).status, 0);
    EXPECT_EQ(everything_in(home), before);
    const auto stamped = std::filesystem::last_write_time(stamp);
    for (const std::string& item : everything_in(home))
        EXPECT_LE(std::filesystem::last_write_time(home + "/" + item), stamped) << item;
}

} // namespace
