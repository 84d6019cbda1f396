// The whole chain a user runs: the demo instrument, a MIDI file, oberlune-render and
// Oberlune.so, checked by analysing the WAV it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/files/wave_channels.h"
#include "audio/files/wave_writer.h"
#include "base/private_mounts.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "base/test_wait.h"
#include "engine/layer/layer_audio.h"
#include "modulation/smf_writer.h"
#include "plugin/layer_patch.h"
#include "plugin/vst_effect.h"
#include "plugin/vst_test_host.h"
#include "tools/render_runner.h"
#include "vsthost/oberlune_requests.h"

namespace {

using testing_support::temp_folder;
using namespace smf_writer;
using render_testing::decibels;
using render_testing::frames_per_tick;
using render_testing::looped_tone;
using render_testing::measured_frequency;
using render_testing::rate;
using render_testing::rms;

// A mono 16-bit WAV of a sine of a whole-frame period that decays over its length, unlooped: long
// enough that a project streams it from disk.
std::string decaying_tone(uint32_t period, uint32_t frames) {
    std::string data;
    for (uint32_t f = 0; f < frames; ++f) {
        const double level = 12000.0 * std::exp(-3.0 * double(f) / double(frames));
        data += testing_support::sample_bytes(
            uint16_t(int16_t(std::lround(level * std::sin(2.0 * M_PI * double(f % period) / double(period))))), 2);
    }
    return testing_support::riff(testing_support::chunk("fmt ", testing_support::fmt_payload(1, 1, 44100, 16)) +
                                 testing_support::chunk("data", data));
}

// A mono 16-bit WAV of a constant, 0.25 s long, its last 4800 frames looped: a held note sounds
// at one level until its release, whatever the rate it is played at.
std::string looped_constant(uint16_t level = 12000) {
    constexpr uint32_t frames = 11025, loop_start = frames - 4800;
    std::string data;
    for (uint32_t f = 0; f < frames; ++f) data += testing_support::sample_bytes(level, 2);
    return testing_support::riff(testing_support::chunk("fmt ", testing_support::fmt_payload(1, 1, 44100, 16)) +
                                 testing_support::chunk("smpl", testing_support::smpl_payload({{0, loop_start, frames - 1}})) +
                                 testing_support::chunk("data", data));
}

// The layer file the plug-in saves of a folder of WAVs it loads (a plug-in of its own, opened
// for it and closed), the layer named so.
std::string saved_layer_of_folder(const std::string& folder, const std::string& name) {
    App::CVSTEffect* plugin = new App::CVSTEffect(&test_support::host_callback);
    AEffect* effect = plugin->getAeffect();
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    std::string path = folder;
    std::string bytes;
    if (effect->dispatcher(effect, effVendorSpecific, vst::oberlune_request::vendor, vst::oberlune_request::load_file,
                           path.data(), 0.0f) == 1) {
        project& p = plugin->get_engine().get_project();
        for (std::size_t i = 0; i < p.get_multi_count(); ++i)
            p.get_multi(i).for_each_layer([&](dsp::sampler::layer_audio& layer) {
                layer.set_name(name);
                patch_files::create_layer_chunk(bytes, layer);
            });
    }
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    return bytes;
}

class OberluneRender : public ::testing::Test {
protected:
    OberluneRender() {
        env.set_program_folders(tmp);
    }
    // The program's exit status; its output goes to the test's log.
    static int run(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }
    // The exit status, and what the program wrote to its error output.
    struct outcome {
        int status;
        std::string errors;
    };
    outcome run_capturing(const std::string& command) {
        const std::string errors = tmp / "errors.txt";
        const int status = run(command + " 2> " + quoted(errors));
        return {status, temp_folder::read(errors)};
    }
    std::string program() const { return quoted(OBERLUNE_RENDER_PROGRAM) + " --quiet --plugin " + quoted(OBERLUNE_PLUGIN_FILE); }
    int render(const std::string& options, const std::string& instrument, const std::string& midi, const std::string& out) {
        return run(quoted(OBERLUNE_RENDER_PROGRAM) + " --quiet --plugin " + quoted(OBERLUNE_PLUGIN_FILE) + " " + options +
                   " " + quoted(instrument) + " " + quoted(midi) + " " + quoted(out));
    }

    temp_folder tmp;
    testing_support::scoped_environment env;
};

TEST_F(OberluneRender, TheDemoInstrumentPlaysEachNoteAtItsFrameAndPitch) {
    ASSERT_EQ(run(quoted(OBERLUNE_DEMO_PROGRAM) + " " + quoted(tmp / "demo")), 0);
    // Keys on a sample's root and between roots, up and down; two seconds apart, so that each
    // plucked sample (1.5 s) has ended before the next note starts.
    struct note {
        int key;
        uint32_t tick;
    };
    const note notes[] = {{60, 101}, {67, 2050}, {45, 4003}, {81, 5999}, {36, 8000}};
    std::string events;
    uint32_t at = 0;
    for (const note& n : notes) {
        events += event(n.tick - at, {0x90, n.key, 100}) + event(480, {0x80, n.key, 0});
        at = n.tick + 480;
    }
    const std::string midi = tmp.file("notes.mid", header(0, 1, 480) + track(tempo(0, 500000) + events + end_of_track()));

    ASSERT_EQ(render("--threads 1", tmp / "demo/instrument", midi, tmp / "one.wav"), 0);
    ASSERT_EQ(render("--threads 4 --block 256", tmp / "demo/instrument", midi, tmp / "four.wav"), 0);
    // The dispatcher's threads change where layers render, never what they render.
    EXPECT_EQ(temp_folder::read(tmp / "one.wav"), temp_folder::read(tmp / "four.wav"));

    const std::vector<float> left = testing_support::read_wave_channels(tmp / "one.wav").at(0);
    for (const note& n : notes) {
        SCOPED_TRACE(n.key);
        const std::size_t expected = std::size_t(std::llround(n.tick * frames_per_tick));
        ASSERT_LT(expected + 20000, left.size());
        // Silence up to the note, sound from its frame on.
        std::size_t onset = expected - 4000;
        while (onset < expected + 4000 && std::fabs(left[onset]) < 1e-4f) ++onset;
        EXPECT_NEAR(double(onset), double(expected), 8.0);
        const double frequency = 440.0 * std::pow(2.0, (n.key - 69) / 12.0);
        // Within 5 cents of the key's pitch.
        EXPECT_NEAR(1200.0 * std::log2(measured_frequency(left, expected + 2000, frequency) / frequency), 0.0, 5.0);
    }
}

// Each bad input: its exit status, its message, every line of it once, and no output left
// (nor an input overwritten).
TEST_F(OberluneRender, FailuresExitNonZeroWithTheirMessageAndWithoutAWav) {
    const std::string whole = header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + end_of_track());
    const std::string midi = tmp.file("one.mid", whole);
    const std::string no_notes = tmp.file("none.mid", header(0, 1, 480) + track(event(0, {0xB0, 7, 100}) + end_of_track()));
    const std::string empty_midi = tmp.file("empty.mid", "");
    const std::string cut_midi = tmp.file("cut.mid", whole.substr(0, whole.size() - 5));
    const std::string wav = tmp.file("samples/tone_60.wav", looped_tone(200));
    const std::string not_wav = tmp.file("bad/tone_60.wav", "not a WAV file at all");
    const std::string division_0 = tmp.file("division 0.mid", header(0, 1, 0) + whole.substr(14));
    tmp.folder("empty");
    tmp.folder("folder.mid");
    const std::string out = tmp / "out.wav";
    // A usage error: the reason and where to look, not the usage.
    const auto usage_error = [](const std::string& reason) { return "oberlune-render: " + reason + " (see oberlune-render --help)"; };
    struct failure {
        const char* name;
        std::string options, instrument, midi, output;
        int status;
        std::string message; // a line of the error output
    };
    const failure table[] = {
        {"missing plug-in", "--plugin " + quoted(tmp / "none.so"), "-", midi, out, 1,
         "no plug-in at " + tmp / "none.so" + " (name it with --plugin <file> or the OBERLUNE_PLUGIN variable)"},
        {"unreadable instrument", "", tmp / "nothing.qwip", midi, out, 1,
         "cannot load " + tmp / "nothing.qwip" + ": no such file or folder"},
        {"folder without samples", "", tmp / "empty", midi, out, 1,
         "cannot load " + tmp / "empty" + ": no WAV file in the folder"},
        {"no MIDI notes", "", "-", no_notes, out, 1, "no MIDI notes in " + no_notes},
        {"missing MIDI file", "", "-", tmp / "gone.mid", out, 1,
         "cannot read the MIDI file " + tmp / "gone.mid" + ": No such file or directory"},
        {"a folder as the MIDI file", "", "-", tmp / "folder.mid", out, 1,
         "cannot read the MIDI file " + tmp / "folder.mid" + ": it is a folder, not a file"},
        {"a MIDI file of division 0", "", "-", division_0, out, 1,
         "cannot read the MIDI file " + division_0 + ": its division is 0 (no ticks a beat)"},
        {"a sample that is no WAV file", "", tmp / "bad", midi, out, 1,
         "cannot load " + tmp / "bad" + ": cannot read the sample " + not_wav + ": it is not a WAV file (no RIFF WAVE header)"},
        {"an output name too long for the folder", "", tmp / "samples", midi, tmp / (std::string(300, 'n') + ".wav"), 1,
         "cannot write the WAV file " + tmp / (std::string(300, 'n') + ".wav") + ": File name too long"},
        {"a rate past 32 bits", "--rate 4294975296", "-", midi, out, 2,
         usage_error("--rate needs a whole number of Hz from 8000 to 768000, not 4294975296")},
        {"a MIDI file of no bytes", "", "-", empty_midi, out, 1,
         "cannot read the MIDI file " + empty_midi + ": not a MIDI file (it is empty)"},
        {"a truncated MIDI file", "", "-", cut_midi, out, 1,
         "the MIDI file " + cut_midi + " is truncated: it ends inside track 1 of 1, after " +
             std::to_string(whole.size() - 22 - 5) + " of its " + std::to_string(whole.size() - 22) +
             " bytes (--allow-truncated plays the part that is there)"},
        {"the output is the MIDI file", "", tmp / "samples", midi, midi, 1,
         "the output " + midi + " is the MIDI file the render reads; name another file"},
        {"the output is a file of the instrument", "", tmp / "samples", midi, tmp / "samples/../samples/tone_60.wav", 1,
         "the output " + wav + " is a file of the instrument the render reads; name another file"},
        {"the project saved over the MIDI file", "--save-project " + quoted(midi), tmp / "samples", midi, out, 1,
         "the project to save " + midi + " is the MIDI file the render reads; name another file"},
        {"no threads", "--threads 0", "-", midi, out, 2, usage_error("--threads needs a count of 1 or more")},
        {"fewer than no threads", "--threads -1", "-", midi, out, 2, usage_error("--threads needs a count of 1 or more")},
        {"part of a thread", "--threads 1.5", "-", midi, out, 2, usage_error("--threads needs a count of 1 or more")},
        {"an unknown option", "--bogus", "-", midi, out, 2, usage_error("unknown option --bogus")},
    };
    for (const failure& f : table) {
        SCOPED_TRACE(f.name);
        const std::string midi_before = temp_folder::read(midi), wav_before = temp_folder::read(wav);
        const outcome o = run_capturing(program() + " " + f.options + " " + quoted(f.instrument) + " " + quoted(f.midi) +
                                        " " + quoted(f.output));
        EXPECT_EQ(o.status, f.status);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < o.errors.size();) {
            const std::size_t end = std::min(o.errors.find('\n', at), o.errors.size());
            if (end > at) lines.push_back(o.errors.substr(at, end - at));
            at = end + 1;
        }
        const std::string wanted = f.status == 1 ? "oberlune-render: " + f.message : f.message;
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << o.errors;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[i]), 1) << lines[i];
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(temp_folder::read(midi), midi_before);
        EXPECT_EQ(temp_folder::read(wav), wav_before);
    }
    // The part of the truncated file that is there, when asked for, with a warning.
    const outcome allowed = run_capturing(program() + " --allow-truncated " + quoted(tmp / "samples") + " " +
                                          quoted(cut_midi) + " " + quoted(out));
    EXPECT_EQ(allowed.status, 0);
    EXPECT_NE(allowed.errors.find("oberlune-render: warning: the MIDI file " + cut_midi + " is truncated"),
              std::string::npos)
        << allowed.errors;
    EXPECT_TRUE(std::filesystem::exists(out));
}

// Paths as a person types them: "." and "..", relative to the working folder, also in the
// folders the plug-in takes from the environment.
TEST_F(OberluneRender, RelativePathsWithDotsAreTakenFromTheWorkingFolder) {
    tmp.file("work/samples/tone_60.wav", looped_tone(200));
    tmp.file("work/midi/one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + end_of_track()));
    tmp.folder("work/out");
    tmp.folder("work/documents");
    env.set("OBERLUNE_PREFS_DIR", "./settings/../prefs");
    env.set("OBERLUNE_DOCUMENTS_DIR", "../work/./documents");
    const outcome o = run_capturing("cd " + quoted(tmp / "work") + " && " + program() +
                                    " ./samples midi/../midi/./one.mid ./out/../out/one.wav");
    EXPECT_EQ(o.status, 0) << o.errors;
    EXPECT_TRUE(std::filesystem::exists(tmp / "work/out/one.wav"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "work/prefs"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "work/settings"));
    // The plug-in found its documents folder: nothing logged about it.
    for (const auto& log : std::filesystem::directory_iterator(tmp / "logs"))
        EXPECT_EQ(temp_folder::read(log.path()).find("no default user folder"), std::string::npos);
}

// The shape of a dense multi-channel file through a folder of looped WAVs: one note on each of
// 15 channels (10 left out), each held by its channel's pedal well past its file's end
// (0.25 s), then let go. Every channel sounds, the loop carries each note, every note ends
// within the folder's release, and nothing steps where a note ends.
TEST_F(OberluneRender, AFolderOfLoopedWavsPlaysEveryChannelWithHeldNotes) {
    tmp.file("samples/tone_45.wav", looped_tone(400));
    tmp.file("samples/tone_57.wav", looped_tone(200));
    tmp.file("samples/tone_69.wav", looped_tone(100));
    constexpr uint32_t step = 480; // ticks between notes: 0.5 s at 120 BPM
    std::string events;
    uint32_t at = 0;
    std::vector<uint64_t> starts;
    for (int channel = 0; channel < 16; ++channel) {
        if (channel == 9) continue;
        const uint32_t start = uint32_t(starts.size()) * step;
        const int key = 45 + int(starts.size()) * 2;
        events += event(start - at, {0xB0 | channel, 64, 127}) + event(0, {0x90 | channel, key, 100}) +
                  event(48, {0x80 | channel, key, 0}) + event(336, {0xB0 | channel, 64, 0});
        at = start + 384; // the pedal goes up 0.4 s in
        starts.push_back(uint64_t(std::llround(start * frames_per_tick)));
    }
    const std::string midi = tmp.file("dense.mid", header(0, 1, 480) + track(events + end_of_track()));
    const outcome o = run_capturing(program() + " --tail 0.2 " + quoted(tmp / "samples") + " " + quoted(midi) + " " +
                                    quoted(tmp / "dense.wav"));
    ASSERT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(o.errors.find("warning"), std::string::npos) << o.errors;
    const std::vector<float> left = testing_support::read_wave_channels(tmp / "dense.wav").at(0);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::size_t start = std::size_t(starts[i]);
        ASSERT_LT(start + 22050, left.size());
        // 0.3 to 0.35 s in, past the file's 0.25 s: the loop sounds (at a General MIDI part's
        // level, 0.017).
        EXPECT_GT(rms(left, start + 13230, start + 15435), 0.005);
        // 30 ms of release after the pedal at 0.4 s (and a fade of 5 ms at most): silent by 0.46 s.
        for (std::size_t k = start + 20286; k < start + 22050; ++k) ASSERT_EQ(left[k], 0.0f) << k;
    }
    // The highest tone (556 Hz at 0.04, a part's level) moves at most 0.0032 a frame: a cut
    // would step further.
    std::size_t largest_step = 1;
    for (std::size_t k = 1; k < left.size(); ++k)
        if (std::fabs(left[k] - left[k - 1]) > std::fabs(left[largest_step] - left[largest_step - 1])) largest_step = k;
    EXPECT_LT(std::fabs(left[largest_step] - left[largest_step - 1]), 0.005f) << "at frame " << largest_step;
}

// --rate sets the host's rate before the instrument loads, as a host does: a folder's notes
// release over their 30 ms at every rate.
TEST_F(OberluneRender, AFolderReleasesOverItsMillisecondsAtEveryRate) {
    tmp.file("samples/flat_60.wav", looped_constant());
    // Held half a second at 120 BPM.
    const std::string midi =
        tmp.file("held.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + end_of_track()));
    for (const uint32_t hz : {22050u, 48000u, 96000u, 192000u}) {
        SCOPED_TRACE(hz);
        const std::string out = tmp / ("held " + std::to_string(hz) + ".wav");
        const outcome o = run_capturing(program() + " --rate " + std::to_string(hz) + " --tail 0.2 " +
                                        quoted(tmp / "samples") + " " + quoted(midi) + " " + quoted(out));
        ASSERT_EQ(o.status, 0) << o.errors;
        const std::vector<float> left = testing_support::read_wave_channels(out).at(0);
        const std::size_t off = hz / 2;
        ASSERT_LT(off, left.size());
        ASSERT_GT(std::fabs(left[off - 1]), 0.01f) << "the note sounds until its note-off";
        std::size_t end = left.size();
        while (end > off && left[end - 1] == 0.0f) --end;
        EXPECT_NEAR(double(end - off), 0.03 * hz, 1.0);
    }
}

// A layer that listens on channel 1 only hears nothing of channels 3 and 5: said, and the
// render goes on.
TEST_F(OberluneRender, NotesOnChannelsNoLayerHearsAreWarnedOf) {
    dsp::sampler::layer_audio layer("channel one", 0);
    layer.set_midi_input(0, 0);
    std::string bytes;
    patch_files::create_layer_chunk(bytes, layer);
    const std::string instrument = tmp.file("channel one.qwil", bytes);
    const std::string midi =
        tmp.file("three.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(0, {0x92, 62, 100}) +
                                                        event(0, {0x94, 64, 100}) + event(480, {0x80, 60, 0}) +
                                                        event(0, {0x82, 62, 0}) + event(0, {0x84, 64, 0}) + end_of_track()));
    const outcome o = run_capturing(program() + " --tail 0 " + quoted(instrument) + " " + quoted(midi) + " " +
                                    quoted(tmp / "three.wav"));
    EXPECT_EQ(o.status, 0) << o.errors;
    EXPECT_NE(o.errors.find("oberlune-render: warning: the MIDI file " + midi +
                            " has notes on channels 3 and 5 that no layer of the instrument listens on"),
              std::string::npos)
        << o.errors;

    // A folder of WAVs hears them all, also saved as a project and loaded from it.
    tmp.file("samples/tone_60.wav", looped_tone(200));
    for (const std::string& instrument : {tmp / "samples", tmp / "samples.qwip"}) {
        SCOPED_TRACE(instrument);
        const std::string save = instrument == tmp / "samples" ? " --save-project " + quoted(tmp / "samples.qwip") : "";
        const outcome all = run_capturing(program() + save + " --tail 0 " + quoted(instrument) + " " + quoted(midi) +
                                          " " + quoted(tmp / "three.wav"));
        EXPECT_EQ(all.status, 0) << all.errors;
        EXPECT_EQ(all.errors.find("listens on"), std::string::npos) << all.errors;
    }
}

// One note after each change a General MIDI player follows, on channels of their own, each change
// undone after its note.
TEST_F(OberluneRender, AFolderInstrumentFollowsTheControllersAsAGeneralMidiPart) {
    tmp.file("samples/tone_69.wav", looped_tone(100)); // 441 Hz, looped
    struct change {
        const char* name;
        int channel;
        std::vector<int> message; // sent just before the note (empty: none)
        std::vector<int> undo;    // sent after it
        int velocity;
        double level_db;  // the note's level against the first one
        double tolerance_db;
        double cents;     // its pitch against the first one
    };
    const change table[] = {
        {"as it comes", 0, {}, {}, 100, 0.0, 0.01, 0.0},
        {"velocity 20 instead of 100", 1, {}, {}, 20, -27.96, 0.5, 0.0},
        {"channel volume 64", 2, {0xB2, 7, 64}, {0xB2, 7, 100}, 100, -7.5, 1.5, 0.0},
        {"expression 40", 3, {0xB3, 11, 40}, {0xB3, 11, 127}, 100, -18.6, 1.5, 0.0},
        {"full pitch bend up", 4, {0xE4, 0x7F, 0x7F}, {0xE4, 0x00, 0x40}, 100, 0.0, 0.5, 200.0},
        {"channel volume 100 again", 5, {}, {}, 100, 0.0, 0.1, 0.0},
        {"pan 0", 6, {0xB6, 10, 0}, {0xB6, 10, 64}, 100, NAN, 0.0, 0.0},
    };
    constexpr uint32_t step = 480; // 0.5 s
    std::string events;
    for (const change& c : table) {
        std::string before;
        if (!c.message.empty()) before = event(0, {c.message[0], c.message[1], c.message[2]});
        const std::string after = c.undo.empty() ? event(0, {0xB0, 1, 0}) : event(0, {c.undo[0], c.undo[1], c.undo[2]});
        events += before + event(0, {0x90 | c.channel, 69, c.velocity}) + event(384, {0x80 | c.channel, 69, 0}) +
                  event(step - 384, {0xB0, 1, 0}) + after;
    }
    const std::string midi = tmp.file("changes.mid", header(0, 1, 480) + track(events + end_of_track()));
    const outcome o = run_capturing(program() + " --tail 0.1 " + quoted(tmp / "samples") + " " + quoted(midi) + " " +
                                    quoted(tmp / "changes.wav"));
    ASSERT_EQ(o.status, 0) << o.errors;
    const auto channels = testing_support::read_wave_channels(tmp / "changes.wav");
    const std::vector<float>& left = channels.at(0);
    const std::vector<float>& right = channels.at(1);
    const auto window_start = [&](std::size_t i) { return std::size_t(std::llround((i * step + 96) * frames_per_tick)); };
    const std::size_t window = 8192;
    const double reference = rms(left, window_start(0), window_start(0) + window);
    ASSERT_GT(reference, 0.01);
    const double reference_hz = measured_frequency(left, window_start(0), 441.0);
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const change& c = table[i];
        SCOPED_TRACE(c.name);
        const std::size_t from = window_start(i);
        ASSERT_LT(from + 2 * window, left.size());
        const double l = rms(left, from, from + window), r = rms(right, from, from + window);
        if (std::isnan(c.level_db)) {
            // Hard left: the right side is silent, the left sounds.
            EXPECT_GT(l, 0.5 * reference);
            EXPECT_LT(r, 1e-4 * l);
            continue;
        }
        EXPECT_NEAR(decibels(l / reference), c.level_db, c.tolerance_db);
        EXPECT_NEAR(decibels(r / l), 0.0, 0.1) << "centred";
        const double hz = measured_frequency(left, from, reference_hz * std::pow(2.0, c.cents / 1200.0));
        EXPECT_NEAR(1200.0 * std::log2(hz / reference_hz), c.cents, 5.0);
    }
}

// A General MIDI player's parts: each channel's controllers act on that channel's notes alone.
// Notes on channels 1 to 3 in turn, each after or during another channel's changes, which are
// never undone: channel 1 keeps its level, pitch and place, and notes end when their own
// channel's pedal lets them.
TEST_F(OberluneRender, EachChannelOfAFolderInstrumentFollowsOnlyItsOwnControllers) {
    tmp.file("samples/tone_69.wav", looped_tone(100)); // 441 Hz, looped
    using message = std::vector<int>;
    struct step {
        const char* name;
        int channel;
        std::vector<message> before; // just before the note
        std::vector<message> during; // 25 ms into it
        std::vector<message> after;  // at the end of the step
        double level_db;             // against the first note; NaN: silent
        double cents;
        bool held;                   // still sounding well after its note-off
    };
    const step table[] = {
        {"channel 1 as it comes", 0, {}, {}, {}, 0.0, 0.0, false},
        {"channel 2 after its volume went to 0", 1, {{0xB1, 7, 0}}, {}, {}, NAN, 0.0, false},
        {"channel 1 after channel 2's volume 0", 0, {}, {}, {}, 0.0, 0.0, false},
        {"channel 2 at volume 100 bent a whole tone up", 1, {{0xB1, 7, 100}, {0xE1, 0x7F, 0x7F}}, {}, {}, 0.0, 200.0, false},
        {"channel 1 after channel 2's bend", 0, {}, {}, {}, 0.0, 0.0, false},
        {"channel 2's volume, expression, pan and bend during channel 1's note", 0, {},
         {{0xB1, 7, 0}, {0xB1, 11, 0}, {0xB1, 10, 0}, {0xE1, 0, 0}}, {}, 0.0, 0.0, false},
        {"channel 1 while channel 3's pedal is down", 0, {{0xB2, 64, 127}}, {}, {}, 0.0, 0.0, false},
        {"channel 3 held by its own pedal", 2, {}, {}, {{0xB2, 64, 0}}, 0.0, 0.0, true},
        {"channel 1 after channel 3's pedal", 0, {}, {}, {}, 0.0, 0.0, false},
    };
    constexpr uint32_t length = 480, during = 24, off = 300; // ticks: 0.5 s a step, the note 0.3125 s
    std::string events;
    const auto add = [&](uint32_t delta, const std::vector<message>& messages) {
        for (const message& m : messages) {
            events += event(delta, {m[0], m[1], m[2]});
            delta = 0;
        }
        return delta;
    };
    uint32_t delta = 0;
    for (const step& s : table) {
        delta = add(delta, s.before);
        events += event(delta, {0x90 | s.channel, 69, 100});
        delta = add(during, s.during);
        events += event(delta + off - during, {0x80 | s.channel, 69, 0});
        delta = add(length - off, s.after);
    }
    const std::string midi = tmp.file("parts.mid", header(0, 1, 480) + track(events + end_of_track()));
    const outcome o = run_capturing(program() + " --threads 1 --tail 0.5 " + quoted(tmp / "samples") + " " +
                                    quoted(midi) + " " + quoted(tmp / "parts.wav"));
    ASSERT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(o.errors.find("warning"), std::string::npos) << o.errors;
    // The parts render on any of the threads, into the same file.
    ASSERT_EQ(render("--threads 3 --tail 0.5", tmp / "samples", midi, tmp / "three threads.wav"), 0);
    EXPECT_EQ(temp_folder::read(tmp / "parts.wav"), temp_folder::read(tmp / "three threads.wav"));
    const auto channels = testing_support::read_wave_channels(tmp / "parts.wav");
    const std::vector<float>& left = channels.at(0);
    const std::vector<float>& right = channels.at(1);
    // The note's level from 0.1 s in, and what sounds from 0.36 s in (past its release).
    const auto at = [&](std::size_t i, uint32_t tick) { return std::size_t(std::llround((i * length + tick) * frames_per_tick)); };
    const std::size_t window = 8192;
    const double reference = rms(left, at(0, 96), at(0, 96) + window);
    ASSERT_GT(reference, 0.01);
    const double reference_hz = measured_frequency(left, at(0, 96), 441.0);
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const step& s = table[i];
        SCOPED_TRACE(s.name);
        const std::size_t from = at(i, 96), late = at(i, 360), end = at(i, 470);
        ASSERT_LT(end, left.size());
        const double l = rms(left, from, from + window), r = rms(right, from, from + window);
        if (std::isnan(s.level_db)) {
            EXPECT_LT(decibels(l / reference), -50.0);
        } else {
            EXPECT_NEAR(decibels(l / reference), s.level_db, 0.1);
            EXPECT_NEAR(decibels(r / l), 0.0, 0.1) << "centred";
            const double hz = measured_frequency(left, from, reference_hz * std::pow(2.0, s.cents / 1200.0));
            EXPECT_NEAR(1200.0 * std::log2(hz / reference_hz), s.cents, 5.0);
        }
        const double after_off = rms(left, late, end);
        if (s.held) {
            EXPECT_GT(after_off, 0.5 * reference);
        } else {
            EXPECT_EQ(after_off, 0.0);
        }
    }
}

// A saved project streams its samples from disk: rendered offline, every block waits for the
// pages it needs, so ten renders are one and the same file.
TEST_F(OberluneRender, TenRendersOfAStreamedProjectAreByteIdentical) {
    // Low roots played high: a voice runs through its sample up to 16 times as fast as it
    // plays, so its pages are asked for faster than any real-time player would.
    for (int key : {24, 30, 36})
        tmp.file("samples/tone_" + std::to_string(key) + ".wav", decaying_tone(uint32_t(400 - 4 * key), 176400));
    // Two new notes every 50 ms, each held 0.5 s, in large blocks: many pages asked for at once.
    std::string events;
    std::vector<std::pair<uint32_t, std::vector<int>>> timeline;
    for (int n = 0; n < 60; ++n) {
        const uint32_t at = uint32_t(n) * 48;
        for (int k = 0; k < 2; ++k) {
            const int key = 72 + (n * 5 + k * 7) % 13;
            timeline.push_back({at, {0x90 | k, key, 100}});
            timeline.push_back({at + 480, {0x80 | k, key, 0}});
        }
    }
    std::stable_sort(timeline.begin(), timeline.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    uint32_t now = 0;
    for (const auto& [at, message] : timeline) {
        events += event(at - now, {message[0], message[1], message[2]});
        now = at;
    }
    const std::string midi = tmp.file("held.mid", header(0, 1, 480) + track(events + end_of_track()));
    const std::string options = "--block 8192 --tail 0.1";
    ASSERT_EQ(render(options + " --save-project " + quoted(tmp / "streamed.qwip"), tmp / "samples", midi, tmp / "folder.wav"), 0);
    const std::string folder = temp_folder::read(tmp / "folder.wav");
    int differing = 0;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(render(options, tmp / "streamed.qwip", midi, tmp / "project.wav"), 0);
        if (temp_folder::read(tmp / "project.wav") != folder) ++differing;
    }
    EXPECT_EQ(differing, 0) << "of ten renders of the project, against the folder's render";
}

// Program changes that load layers from "Bank NNN" folders while notes sound, in a render of
// the tool: each program's layer is in place from its change's frame (the note after the
// change at that frame sounds at the program's level from there, the layer before and its
// note gone), and renders are the same to the byte, twice in blocks of 8192 and in blocks of
// 100. The layer's samples are at 12000, program 1's at 6000, program 2's at 3000.
TEST_F(OberluneRender, ProgramChangesAreInPlaceAtTheirFramesAndRendersAreByteIdentical) {
    const std::pair<const char*, uint16_t> kits[] = {{"kit", 12000}, {"one", 6000}, {"two", 3000}};
    for (const auto& [folder, level] : kits) tmp.file(std::string(folder) + "/tone_60.wav", looped_constant(level));
    const std::string instrument = tmp.file("kit.qwil", saved_layer_of_folder(tmp / "kit", "kit"));
    const std::string programs = "docs/HOLVO/Oberlune/layers/midi programs/Bank 000/";
    tmp.file(programs + "001 one.qwil", saved_layer_of_folder(tmp / "one", "program 1"));
    tmp.file(programs + "002 two.qwil", saved_layer_of_folder(tmp / "two", "program 2"));
    // Beats 1 and 2 (frames 22050 and 44100): a program change, then a note.
    const std::string midi = tmp.file(
        "programs.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480, {0xC0, 1}) +
                                                  event(0, {0x90, 62, 100}) + event(480, {0xC0, 2}) +
                                                  event(0, {0x90, 64, 100}) + event(480, {0x80, 62, 0}) +
                                                  event(0, {0x80, 64, 0}) + end_of_track()));
    std::vector<std::string> rendered;
    for (const char* block : {"8192", "8192", "100"}) {
        const std::string out = tmp / ("programs_" + std::to_string(rendered.size()) + ".wav");
        const outcome o = run_capturing(program() + " --tail 0 --block " + block + " " + quoted(instrument) + " " +
                                        quoted(midi) + " " + quoted(out));
        ASSERT_EQ(o.status, 0) << o.errors;
        rendered.push_back(temp_folder::read(out));
    }
    EXPECT_EQ(rendered[0], rendered[1]) << "two renders in blocks of 8192";
    EXPECT_EQ(rendered[0], rendered[2]) << "blocks of 8192 and of 100";
    const std::vector<float> left = testing_support::read_wave_channels(tmp / "programs_0.wav").at(0);
    ASSERT_GT(left.size(), 60000u);
    const double gain = left[1000] / 12000.0;
    ASSERT_GT(gain, 0.0);
    const auto level = [&](std::size_t frame) { return left[frame] / gain; };
    const std::pair<std::size_t, double> levels[] = {
        {22049, 12000.0}, {22050, 6000.0}, {44099, 6000.0}, {44100, 3000.0}, {60000, 3000.0}};
    for (const auto& [frame, expected] : levels) EXPECT_NEAR(level(frame), expected, 1.0) << "at frame " << frame;
}

// Sustained notes piling up, then a chord of more voices than the pools have spare, past what
// they hold when the render begins: offline the pools grow before the block (and the voice)
// that needs them, so every note starts (no refusal in the plug-in's log, no warning), whatever
// the worker threads. Nine parts of one looped tone under the pedal: 720 notes struck 60 at a
// time, then 432 at once.
TEST_F(OberluneRender, NotesPilingUpPastTheVoicePoolsAllStartOfflineAtAnyThreadCount) {
    tmp.file("samples/tone_60.wav", looped_tone(200));
    std::vector<std::vector<int>> notes;
    for (int key = 0; key < 128; ++key)
        for (int channel = 0; channel < 9; ++channel) notes.push_back({0x90 | channel, key, 6});
    std::string events;
    for (int channel = 0; channel < 9; ++channel) events += event(0, {0xB0 | channel, 64, 127});
    const std::size_t first_notes = 720;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // 60 notes every 24 ticks (25 ms); the rest together, 24 ticks after the others.
        const bool step = i != 0 && (i < first_notes ? i % 60 == 0 : i == first_notes);
        events += event(step ? 24 : 0, {notes[i][0], notes[i][1], notes[i][2]});
    }
    events += event(480, {0xB0, 64, 127});
    const std::string midi = tmp.file("piled.mid", header(0, 1, 480) + track(events + end_of_track()));
    std::vector<std::string> rendered;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const std::string out = tmp / ("piled_" + std::to_string(threads) + ".wav");
        const outcome o = run_capturing(program() + " --tail 0.1 --threads " + std::to_string(threads) + " " +
                                        quoted(tmp / "samples") + " " + quoted(midi) + " " + quoted(out));
        ASSERT_EQ(o.status, 0) << o.errors;
        EXPECT_EQ(o.errors.find("warning"), std::string::npos) << o.errors;
        rendered.push_back(temp_folder::read(out));
    }
    EXPECT_EQ(rendered[0], rendered[1]) << "one and three threads render the same bytes";
    for (const auto& entry : std::filesystem::directory_iterator(tmp / "logs"))
        EXPECT_EQ(temp_folder::read(entry.path().string()).find("did not start"), std::string::npos)
            << entry.path() << ": " << temp_folder::read(entry.path().string());
}

// Where the WAV and the project go: a regular or missing file is replaced (keeping its mode), a
// link keeps pointing at its file, a pipe and a device get the bytes and stay what they are.
TEST_F(OberluneRender, OutputsReplaceOnlyFilesAndWriteThroughPipesAndDevices) {
    tmp.file("samples/tone_60.wav", looped_tone(200));
    const std::string midi = tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(48, {0x80, 60, 0}) + end_of_track()));
    tmp.file("old.wav", "old");
    ::chmod((tmp / "old.wav").c_str(), 0640);
    tmp.file("linked/real.wav", "old");
    ASSERT_EQ(::symlink("linked/real.wav", (tmp / "link.wav").c_str()), 0);
    ASSERT_EQ(::mkfifo((tmp / "pipe.wav").c_str(), 0600), 0);
    const bool device = ::mknod((tmp / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct target {
        const char* name;
        std::string output;
        std::string holder; // the file that holds the WAV afterwards ("": none to read)
        mode_t kind;        // what the output path is afterwards
        mode_t mode;        // the holder's mode afterwards (0: not checked)
    };
    std::vector<target> table = {
        {"missing", tmp / "new.wav", tmp / "new.wav", S_IFREG, 0},
        {"regular, mode 0640", tmp / "old.wav", tmp / "old.wav", S_IFREG, 0640},
        {"symbolic link", tmp / "link.wav", tmp / "linked/real.wav", S_IFLNK, 0},
        {"named pipe", tmp / "pipe.wav", "", S_IFIFO, 0},
        {"/dev/null", "/dev/null", "", S_IFCHR, 0},
    };
    if (device) table.push_back({"a device made here", tmp / "null", "", S_IFCHR, 0});
    for (const target& t : table) {
        SCOPED_TRACE(t.name);
        std::string heard;
        std::thread reader;
        if (t.kind == S_IFIFO) reader = std::thread([&] { heard = temp_folder::read(t.output); });
        const outcome o = run_capturing(program() + " --tail 0 " + quoted(tmp / "samples") + " " + quoted(midi) + " " +
                                        quoted(t.output));
        if (reader.joinable()) reader.join();
        EXPECT_EQ(o.status, 0) << o.errors;
        struct stat info;
        ASSERT_EQ(::lstat(t.output.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, t.kind);
        if (t.kind == S_IFIFO) {
            EXPECT_EQ(heard.substr(0, 4), "RIFF");
        }
        if (!t.holder.empty()) {
            EXPECT_EQ(temp_folder::read(t.holder).substr(0, 4), "RIFF");
            if (t.mode != 0) {
                ASSERT_EQ(::stat(t.holder.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 07777, t.mode);
            }
        }
    }
    // Standard output through a pipe: the WAV and nothing after it.
    ASSERT_EQ(run(program() + " --tail 0 " + quoted(tmp / "samples") + " " + quoted(midi) + " /dev/stdout | cat > " +
                  quoted(tmp / "piped.wav")),
              0);
    const std::string piped = temp_folder::read(tmp / "piped.wav");
    ASSERT_GE(piped.size(), 8u);
    EXPECT_EQ(piped.substr(0, 4), "RIFF");
    // As long as the same WAV in a file: written as it came, its header's sizes "unknown".
    ASSERT_EQ(render("--tail 0", tmp / "samples", midi, tmp / "filed.wav"), 0);
    EXPECT_EQ(piped.size(), temp_folder::read(tmp / "filed.wav").size());
    EXPECT_EQ(piped.substr(4, 4), std::string(4, '\xFF'));
    std::filesystem::remove(tmp / "filed.wav");
    // The project to save follows a link too.
    ASSERT_EQ(::symlink("linked/saved.qwip", (tmp / "project link.qwip").c_str()), 0);
    EXPECT_EQ(render("--tail 0 --save-project " + quoted(tmp / "project link.qwip"), tmp / "samples", midi, "/dev/null"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "project link.qwip"));
    EXPECT_TRUE(std::filesystem::is_regular_file(tmp / "linked/saved.qwip"));
    // Nothing hidden left beside any of them.
    for (const auto& item : std::filesystem::recursive_directory_iterator(tmp.path()))
        EXPECT_NE(item.path().filename().string()[0], '.') << item.path();
}

// A disk that fills during the render: the WAV file, not the hidden one, and the system's reason,
// on one line; nothing left behind.
TEST_F(OberluneRender, AFullDiskIsSaidWithTheOutputAndTheReason) {
    tmp.file("samples/tone_60.wav", looped_tone(200));
    const std::string midi = tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(48, {0x80, 60, 0}) + end_of_track()));
    const std::string full = tmp.folder("full");
    const testing_support::small_folder small(full, 64 * 1024);
    if (!small.made()) GTEST_SKIP() << "no small file system can be mounted here";
    const outcome o = run_capturing(program() + " --tail 2 " + quoted(tmp / "samples") + " " + quoted(midi) + " " +
                                    quoted(full + "/out.wav"));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.errors, "oberlune-render: cannot write the WAV file " + full + "/out.wav: the disk is full\n");
    EXPECT_TRUE(std::filesystem::is_empty(full));
}

// Ctrl-C and SIGTERM in the middle of a render: no hidden WAV left beside the output, no project
// saved, no folder of the render's own left in the temporary folder, and the shell's exit status
// for the signal.
TEST_F(OberluneRender, SignalsStopTheRenderAndLeaveNothingBehind) {
    tmp.file("samples/tone_60.wav", looped_tone(200));
    // A looped note held for an hour: the render is still writing when the signal comes.
    const std::string midi =
        tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480 * 7200, {0x80, 60, 0}) + end_of_track()));
    const std::string private_tmp = tmp.folder("private tmp");
    env.set("TMPDIR", private_tmp);
    tmp.folder("out");
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        const std::string out = tmp / "out/long.wav";
        // The project to save is not written either: it would come after the WAV.
        std::vector<std::string> args = {OBERLUNE_RENDER_PROGRAM, "--quiet", "--plugin", OBERLUNE_PLUGIN_FILE,
                                         "--threads", "2", "--tail", "3600", "--save-project", tmp / "out/saved.qwip",
                                         tmp / "samples", midi, out};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // Until the hidden WAV is being written beside the output.
        const bool writing = testing_support::wait_until(
            [&] {
                for (const auto& item : std::filesystem::directory_iterator(tmp / "out"))
                    if (item.path().filename().string()[0] == '.') return true;
                return false;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        ASSERT_TRUE(writing);
        ::kill(child, signal);
        int wait_status = 0;
        ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
        ASSERT_TRUE(WIFEXITED(wait_status));
        EXPECT_EQ(WEXITSTATUS(wait_status), status);
        EXPECT_TRUE(std::filesystem::is_empty(tmp / "out"));
        EXPECT_TRUE(std::filesystem::is_empty(private_tmp));
    }
}

// What the render says at its end: the output's peak, samples past full scale counted, and once
// each what a folder instrument cannot follow; a project follows program changes itself.
TEST_F(OberluneRender, TheEndSaysThePeakAndWarnsOfClippingAndOfWhatAFolderCannotFollow) {
    tmp.file("samples/tone_69.wav", looped_tone(100, 32000.0));
    std::string events;
    // Eight channels on one key at once, at full volume: in phase, the sum passes full scale.
    for (int c = 0; c < 8; ++c)
        events += event(0, {0xC0 | c, 5}) + event(0, {0xB0 | c, 7, 127}) + event(0, {0x90 | c, 69, 127});
    events += event(0, {0x99, 38, 100}) + event(0, {0xC1, 7});
    for (int c = 0; c < 8; ++c) events += event(c == 0 ? 480 : 0, {0x80 | c, 69, 0});
    events += event(0, {0x89, 38, 0});
    // A header longer than 6 bytes, as the format allows.
    const std::string file = "MThd" + std::string("\0\0\0\x08", 4) +
                             std::string("\0\0\0\x01\x01\xE0\0\0", 8) + track(events + end_of_track());
    const std::string midi = tmp.file("loud.mid", file);
    const std::string stdout_file = tmp / "said.txt";
    const outcome o = run_capturing(program() + " --tail 0 --save-project " + quoted(tmp / "loud.qwip") + " " +
                                    quoted(tmp / "samples") + " " + quoted(midi) + " " + quoted(tmp / "loud.wav") + " > " +
                                    quoted(stdout_file));
    ASSERT_EQ(o.status, 0) << o.errors;
    const std::string said = temp_folder::read(stdout_file);
    EXPECT_NE(said.find("dBFS)"), std::string::npos) << said;
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = o.errors.find(text); at != std::string::npos; at = o.errors.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(" are above 0 dBFS (peak +"), 1u) << o.errors;
    EXPECT_EQ(count("has notes on channel 10 (drums in General MIDI)"), 1u) << o.errors;
    EXPECT_EQ(count("changes programs (channels 1, 2, 3, 4, 5, 6, 7, 8)"), 1u) << o.errors;
    const outcome project = run_capturing(program() + " --tail 0 " + quoted(tmp / "loud.qwip") + " " + quoted(midi) + " " +
                                          quoted(tmp / "loud.wav"));
    EXPECT_EQ(project.status, 0) << project.errors;
    EXPECT_EQ(project.errors.find("changes programs"), std::string::npos) << project.errors;
}

} // namespace
