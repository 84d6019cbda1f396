// What a render says and what it refuses, as a user meets it: samples of a project that are not
// where they were, a SoundFont given as the instrument, an output the user may not write, the
// project to save, and the progress line (samples past full scale: oberlune_render_levels_test).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/files/wave_channels.h"
#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

class RenderMessages : public ::testing::Test {
protected:
    RenderMessages() {
        ::chmod(tmp.path().c_str(), 0755);
        tmp.file("samples/tone_60.wav", looped_tone(200));
        tmp.file("samples/tone_72.wav", looped_tone(100));
        midi = tmp.file("two.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(0, {0x90, 72, 100}) +
                                                             event(480, {0x80, 60, 0}) + event(0, {0x80, 72, 0}) +
                                                             end_of_track()));
        options.environment["HOME"] = tmp.folder("home");
    }
    // As the test's own user, or as options.user through the render prepared for it.
    outcome render(std::vector<std::string> args) {
        const bool other = options.user.has_value();
        args.insert(args.begin(), {"--plugin", other ? for_other.plugin : OBERLUNE_PLUGIN_FILE, "--tail", "0.1"});
        return run(other ? for_other.program : OBERLUNE_RENDER_PROGRAM, args, options, tmp.folder("scratch"));
    }

    temp_folder tmp;
    std::string midi;
    run_options options;
    render_for_another_user for_other;
};

// A project whose samples are not where they were (another home, a moved folder): the render
// plays what it has and says which samples it did not find, by their paths; the plug-in's log
// says it too. The exit status stays 0, as the README says: the WAV is written.
TEST_F(RenderMessages, SamplesOfAProjectThatAreNotFoundAreNamedAtTheEndAndInTheLog) {
    ASSERT_EQ(render({"--save-project", tmp / "two.qwip", tmp / "samples", midi, tmp / "first.wav"}).status, 0);
    const std::string logs = tmp.folder("logs");
    options.environment["OBERLUNE_LOG_DIR"] = logs;
    struct row {
        const char* name;
        std::vector<std::string> removed;
        std::string warning;
    };
    const row rows[] = {
        {"one sample moved", {"tone_72.wav"},
         "oberlune-render: warning: 1 sample of the instrument " + tmp / "two.qwip" +
             " was not found (the notes that play it are silent): " + tmp / "samples/tone_72.wav"},
        {"both moved", {"tone_60.wav", "tone_72.wav"},
         "oberlune-render: warning: 2 samples of the instrument " + tmp / "two.qwip" +
             " were not found (the notes that play them are silent): " + tmp / "samples/tone_60.wav" + " and " +
             tmp / "samples/tone_72.wav"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const std::string& name : r.removed)
            std::filesystem::rename(tmp / ("samples/" + name), tmp / ("moved " + name));
        const outcome o = render({tmp / "two.qwip", midi, tmp / "project.wav"});
        EXPECT_EQ(o.status, 0) << o.errors;
        const std::vector<std::string> said = lines_of(o.errors);
        EXPECT_NE(std::find(said.begin(), said.end(), r.warning), said.end()) << o.errors;
        EXPECT_TRUE(std::filesystem::is_regular_file(tmp / "project.wav"));
        // The plug-in's log, named by the user, holds a line for each; its name sorts by time.
        std::string logged;
        for (const std::string& name : everything_in(logs)) {
            EXPECT_EQ(name.rfind("Log_", 0), 0u) << name;
            logged += temp_folder::read(logs + "/" + name);
        }
        for (const std::string& name : r.removed)
            EXPECT_NE(logged.find("sample not found: " + tmp / ("samples/" + name)), std::string::npos) << logged;
        for (const std::string& name : r.removed)
            std::filesystem::rename(tmp / ("moved " + name), tmp / ("samples/" + name));
        std::filesystem::remove_all(logs);
        tmp.folder("logs");
    }
    // With every sample there, nothing is said.
    const outcome whole = render({tmp / "two.qwip", midi, tmp / "project.wav"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.errors.find("not found"), std::string::npos) << whole.errors;
}

// Inputs and outputs the render refuses, each with why and what to do, and nothing written.
TEST_F(RenderMessages, ASoundFontAndOutputsTheUserMayNotWriteAreRefusedSayingWhy) {
    const std::string soundfont = tmp.file("piano.sf2", "RIFF" + std::string("\x40\0\0\0", 4) + "sfbkLIST" + std::string(56, '\0'));
    const std::string kept = tmp.file("kept.wav", "the user's own take");
    ::chmod(kept.c_str(), 0444);
    const std::string kept_project = tmp.file("kept.qwip", "the user's own project");
    ::chmod(kept_project.c_str(), 0444);
    struct row {
        const char* name;
        std::vector<std::string> args;
        std::string message; // the one line said
    };
    const row rows[] = {
        {"a SoundFont", {soundfont, midi, tmp / "out.wav"},
         "oberlune-render: cannot load " + soundfont +
             ": it is a SoundFont, which Oberlune does not play; give a folder of WAV files instead, each named by "
             "its root key (\"piano_C3.wav\", see --help)"},
        {"a read-only WAV file", {tmp / "samples", midi, kept},
         "oberlune-render: cannot write the WAV file " + kept + ": it is read-only (mode 0444), so it is not replaced"},
        {"a read-only project to save", {"--save-project", kept_project, tmp / "samples", midi, tmp / "out.wav"},
         "oberlune-render: cannot write the project " + kept_project +
             ": it is read-only (mode 0444), so it is not replaced"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const outcome o = render(r.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(lines_of(o.errors), std::vector<std::string>{r.message});
        EXPECT_FALSE(std::filesystem::exists(tmp / "out.wav"));
        EXPECT_EQ(temp_folder::read(kept), "the user's own take");
        EXPECT_EQ(temp_folder::read(kept_project), "the user's own project");
    }
    // A file of another user's that this user may not write, in a folder where anyone may.
    for_other = prepare_render_for(nobody, tmp);
    if (!for_other.why_not.empty()) GTEST_SKIP() << "not run as a user without rights: " << for_other.why_not;
    const std::string shared = tmp.folder("shared");
    ::chmod(shared.c_str(), 01777);
    const std::string theirs = tmp.file("shared/theirs.wav", "root's take");
    ::chmod(theirs.c_str(), 0644);
    options.user = nobody;
    const outcome o = render({tmp / "samples", midi, theirs});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(lines_of(o.errors), std::vector<std::string>{"oberlune-render: cannot write the WAV file " + theirs +
                                                           ": you may not write it (mode 0644), so it is not replaced"});
    EXPECT_EQ(temp_folder::read(theirs), "root's take");
    // A folder the user may not write: the system's reason, without its number.
    const std::string closed = tmp.folder("closed");
    const outcome refused = render({tmp / "samples", midi, closed + "/out.wav"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(lines_of(refused.errors), std::vector<std::string>{"oberlune-render: cannot write the WAV file " + closed +
                                                                 "/out.wav: Permission denied"});
}

// Inputs the render cannot read as they are meant, refused with what is wrong and where, status
// 1 and nothing written: broken tracks that would otherwise play as other notes (a held note of
// 17 s, a meta event's bytes read as events, notes of a running status the track never set), a
// root key past the keyboard, and a file given as the plug-in that is none.
TEST_F(RenderMessages, InputsItCannotReadAreRefusedSayingWhatAndWhere) {
    const std::string note = event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0});
    const std::string first = track(note + end_of_track());
    // A second track's bytes start after the header (14), the first track and its own header (8).
    const std::size_t second = 14 + first.size() + 8;
    const std::string text_file = tmp.file("notes.so", "not a plug-in at all");
    tmp.file("keys/e_G9.wav", looped_tone(100));
    struct row {
        const char* name;
        std::vector<std::string> args; // the instrument, the MIDI file and the output, or more
        std::string message;
    };
    const auto midi_file = [&](const char* name, const std::string& bytes) { return tmp.file(name, bytes); };
    const row rows[] = {
        {"a delta time with no event after it",
         {tmp / "samples", midi_file("delta.mid", header(1, 2, 480) + first + track(note + bytes({0xFF, 0x2F}))),
          tmp / "out.wav"},
         "oberlune-render: cannot read the MIDI file " + tmp / "delta.mid" + ": track 2 of 2 ends in a delta time (at byte " +
             std::to_string(second + note.size()) + ") with no event after it"},
        {"a meta event longer than its track",
         {tmp / "samples",
          midi_file("meta.mid", header(1, 2, 480) + first + track(note + event(0, {0xFF, 0x03, 0x7F, 'p', 'a', 'd'}))),
          tmp / "out.wav"},
         "oberlune-render: cannot read the MIDI file " + tmp / "meta.mid" + ": track 2 of 2 has a meta event (type 03) at byte " +
             std::to_string(second + note.size() + 1) + " of 127 bytes, longer than the 3 left in the track"},
        {"running status with no status before it",
         {tmp / "samples", midi_file("running.mid", header(1, 2, 480) + first + track(event(0, {62, 90}) + note + end_of_track())),
          tmp / "out.wav"},
         "oberlune-render: cannot read the MIDI file " + tmp / "running.mid" + ": track 2 of 2 has an event at byte " +
             std::to_string(second + 1) +
             " without a status byte (it begins with 3E, a data byte, and no event before it in the track gives one)"},
        {"a root key past G8", {tmp / "keys", midi, tmp / "out.wav"},
         "oberlune-render: cannot load " + tmp / "keys" + ": the root key of the file " + tmp / "keys/e_G9.wav" +
             ", \"G9\", is out of range: keys go from C-2 (0) to G8 (127)"},
        {"a text file as the plug-in", {"--plugin", text_file, tmp / "samples", midi, tmp / "out.wav"},
         "oberlune-render: cannot load the plug-in " + text_file +
             ": it is not a plug-in: a VST plug-in for Linux is a shared library (.so file), and this file is none"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const outcome o = render(r.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(lines_of(o.errors), std::vector<std::string>{r.message});
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(std::filesystem::exists(tmp / "out.wav"));
    }
}

// The project to save is written once the WAV is whole, through the same safe write: a render
// that fails leaves none, one that succeeds has it, written after the WAV.
TEST_F(RenderMessages, TheProjectIsSavedOnlyOnceTheWavIsWritten) {
    const outcome failed =
        render({"--save-project", tmp / "saved.qwip", tmp / "samples", midi, tmp / "no such folder/out.wav"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(std::filesystem::exists(tmp / "saved.qwip"));
    const outcome done = render({"--save-project", tmp / "saved.qwip", tmp / "samples", midi, tmp / "out.wav"});
    ASSERT_EQ(done.status, 0) << done.errors;
    struct stat wav, project;
    ASSERT_EQ(::stat((tmp / "out.wav").c_str(), &wav), 0);
    ASSERT_EQ(::stat((tmp / "saved.qwip").c_str(), &project), 0);
    EXPECT_GE(project.st_mtim.tv_sec * 1'000'000'000LL + project.st_mtim.tv_nsec,
              wav.st_mtim.tv_sec * 1'000'000'000LL + wav.st_mtim.tv_nsec);
    // The saved project plays as the folder did.
    ASSERT_EQ(render({tmp / "saved.qwip", midi, tmp / "again.wav"}).status, 0);
    EXPECT_EQ(temp_folder::read(tmp / "again.wav"), temp_folder::read(tmp / "out.wav"));
}

// The progress line goes to a terminal only: written to a file it would be a string of carriage
// returns.
TEST_F(RenderMessages, ProgressIsShownOnATerminalOnly) {
    const outcome to_file = render({tmp / "samples", midi, tmp / "out.wav"});
    ASSERT_EQ(to_file.status, 0) << to_file.errors;
    EXPECT_EQ(to_file.errors.find('\r'), std::string::npos);
    EXPECT_EQ(to_file.errors.find('%'), std::string::npos) << to_file.errors;

    const outcome o = run_on_a_terminal(OBERLUNE_RENDER_PROGRAM, {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.1",
                                                                  tmp / "samples", midi, tmp / "tty.wav"});
    const std::string& shown = o.errors;
    EXPECT_EQ(o.status, 0) << shown;
    EXPECT_NE(shown.find("\roberlune-render: 100%"), std::string::npos) << shown;
}

} // namespace
