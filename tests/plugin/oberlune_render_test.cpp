// The whole chain a user runs: the demo instrument, a MIDI file, oberlune-render and
// Oberlune.so, checked by analysing the WAV it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/files/wave_channels.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "modulation/smf_writer.h"

namespace {

using testing_support::temp_folder;
using namespace smf_writer;

constexpr double rate = 44100.0;
constexpr double frames_per_tick = 45.9375; // 480 ticks a beat at 120 BPM

// The frequency whose period best repeats the signal at start: normalised autocorrelation
// over lags within 10 % of the expected period, refined by a parabola through the peak.
double measured_frequency(const std::vector<float>& x, std::size_t start, double expected) {
    const std::size_t window = 8192;
    const double period = rate / expected;
    const auto correlation = [&](std::size_t lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            xy += double(x[i]) * x[i + lag];
            xx += double(x[i]) * x[i];
            yy += double(x[i + lag]) * x[i + lag];
        }
        return xy / std::sqrt(xx * yy + 1e-30);
    };
    std::size_t best = std::size_t(period * 0.9);
    double best_value = -2.0;
    for (std::size_t lag = std::size_t(period * 0.9); lag <= std::size_t(period * 1.1) + 1; ++lag)
        if (const double c = correlation(lag); c > best_value) {
            best_value = c;
            best = lag;
        }
    const double a = correlation(best - 1), b = best_value, c = correlation(best + 1);
    const double shift = (a - c) / (2.0 * (a - 2.0 * b + c));
    return rate / (double(best) + shift);
}

class OberluneRender : public ::testing::Test {
protected:
    OberluneRender() {
        env.set("OBERLUNE_PREFS_DIR", tmp.folder("prefs"));
        env.set("OBERLUNE_LOG_DIR", tmp.folder("logs"));
        env.set("OBERLUNE_CONTENT_DIR", tmp.folder("content"));
        env.set("OBERLUNE_DOCUMENTS_DIR", tmp.folder("docs"));
    }
    // The program's exit status; its output goes to the test's log.
    static int run(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }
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

TEST_F(OberluneRender, FailuresExitNonZeroWithoutAWav) {
    const std::string midi = tmp.file("one.mid", header(0, 1, 480) + track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + end_of_track()));
    const std::string no_notes = tmp.file("none.mid", header(0, 1, 480) + track(event(0, {0xB0, 7, 100}) + end_of_track()));
    tmp.folder("empty");
    struct failure {
        const char* name;
        std::string instrument, midi, plugin_option;
    };
    const failure table[] = {
        {"missing plug-in", "-", midi, "--plugin " + quoted(tmp / "none.so")},
        {"unreadable instrument", tmp / "nothing.qwip", midi, ""},
        {"folder without samples", tmp / "empty", midi, ""},
        {"no MIDI notes", "-", no_notes, ""},
        {"missing MIDI file", "-", tmp / "gone.mid", ""},
    };
    for (const failure& f : table) {
        SCOPED_TRACE(f.name);
        const std::string out = tmp / "out.wav";
        EXPECT_EQ(render(f.plugin_option, f.instrument, f.midi, out), 1);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_EQ(run(quoted(OBERLUNE_RENDER_PROGRAM) + " --bogus x y z 2>/dev/null"), 2);
}

} // namespace
