// How a render ends: at the MIDI file's end the pedals go up and the notes end on every channel,
// as a player stops; the render goes on until the sound has died away, within --tail, and what
// still sounds when the tail is over fades out instead of stopping with a click.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/files/wave_channels.h"
#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

class RenderEnd : public ::testing::Test {
protected:
    RenderEnd() { tmp.file("samples/tone_60.wav", looped_tone(200)); }

    std::vector<float> render(const std::string& events, const std::string& tail, const std::string& block = "256") {
        const std::string midi = tmp.file("end.mid", header(0, 1, 480) + track(events + end_of_track()));
        run_options options;
        options.environment["HOME"] = tmp.folder("home");
        const outcome o = run(OBERLUNE_RENDER_PROGRAM,
                              {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", tail, "--block", block, tmp / "samples", midi,
                               tmp / "end.wav"},
                              options, tmp.folder("scratch"));
        EXPECT_EQ(o.status, 0) << o.errors;
        return testing_support::read_wave_channels(tmp / "end.wav").at(0);
    }

    temp_folder tmp;
};

// Notes the file leaves sounding at its end: under a pedal that never goes up, on one channel or
// on two, or never ended at all. Each sounds up to the file's last event (tick 480, 0.5 s), and
// the render ends in silence well before the tail's 2 s are over.
TEST_F(RenderEnd, NotesLeftSoundingAtTheFilesEndEndInSilenceWithinTheTail) {
    struct row {
        const char* name;
        std::string events; // the last one at tick 480
    };
    const row rows[] = {
        {"held by the pedal", event(0, {0xB0, 64, 127}) + event(0, {0x90, 60, 100}) + event(240, {0x80, 60, 0}) +
                                  event(240, {0xB0, 1, 0})},
        {"held by the pedals of two channels", event(0, {0xB0, 64, 127}) + event(0, {0xB3, 64, 127}) +
                                                   event(0, {0x90, 60, 100}) + event(0, {0x93, 67, 100}) +
                                                   event(240, {0x80, 60, 0}) + event(0, {0x83, 67, 0}) +
                                                   event(240, {0xB3, 1, 0})},
        {"held by sostenuto", event(0, {0x90, 60, 100}) + event(10, {0xB0, 66, 127}) + event(230, {0x80, 60, 0}) +
                                  event(240, {0xB0, 1, 0})},
    };
    const std::size_t file_end = std::size_t(std::llround(480 * frames_per_tick)) + 1;
    const std::size_t bound = file_end + std::size_t(2.0 * rate);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<float> left = render(r.events, "2");
        ASSERT_GT(left.size(), file_end);
        // Sounding at the file's end, not after the folder's release (30 ms) and the half
        // second of silence that ends a render, and never up to the tail's end.
        EXPECT_GT(rms(left, file_end - 2205, file_end), 0.005);
        EXPECT_LT(left.size(), file_end + std::size_t(0.6 * rate));
        EXPECT_LE(left.size(), bound);
        const double loudest = peak(left);
        const std::size_t last_10_ms = std::size_t(0.01 * rate);
        std::vector<float> end(left.end() - std::ptrdiff_t(last_10_ms), left.end());
        EXPECT_LT(decibels(peak(end) / loudest), -60.0);
        // The release after the file's end is the folder's own: silent 40 ms on.
        for (std::size_t k = file_end + std::size_t(0.04 * rate); k < left.size(); ++k) ASSERT_EQ(left[k], 0.0f) << k;
    }
}

// A tail of 0 ends the render at the file's last event, with the note still sounding there: the
// last 0.1 s fade out to nothing, smoothly, where the render once stopped at full level.
TEST_F(RenderEnd, WhatStillSoundsWhenTheTailIsOverFadesOut) {
    const std::vector<float> left =
        render(event(0, {0x90, 60, 100}) + event(960, {0x80, 60, 0}), "0");
    const std::size_t file_end = std::size_t(std::llround(960 * frames_per_tick)) + 1;
    ASSERT_EQ(left.size(), file_end);
    EXPECT_EQ(left.back(), 0.0f);
    const std::size_t fade = std::size_t(0.1 * rate);
    const double full = rms(left, file_end - 2 * fade, file_end - fade);
    ASSERT_GT(full, 0.005);
    // A quarter of the way in, halfway and at three quarters: the raised cosine's levels.
    const struct {
        double at;   // of the fade
        double gain; // of a raised cosine from 1 to 0
    } points[] = {{0.25, 0.854}, {0.5, 0.5}, {0.75, 0.146}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.at);
        const std::size_t centre = file_end - fade + std::size_t(p.at * double(fade));
        EXPECT_NEAR(rms(left, centre - 200, centre + 200) / full, p.gain, 0.03);
    }
    // No step at the end larger than the tone's own (a 220 Hz sine of this level).
    double largest = 0.0;
    for (std::size_t k = file_end - fade; k < file_end; ++k) largest = std::max(largest, double(std::fabs(left[k] - left[k - 1])));
    EXPECT_LT(largest, 2.0 * M_PI * 220.5 / rate * full * std::sqrt(2.0) * 1.05);
}

// The half second of silence that ends a render is counted to the frame, not to the block: the
// same file lasts as long, and sounds the same, at every block size.
TEST_F(RenderEnd, TheRenderLastsAsLongAtEveryBlockSize) {
    const std::string events = event(0, {0x90, 60, 100}) + event(300, {0xB0, 64, 127}) + event(20, {0x80, 60, 0}) +
                               event(160, {0xB0, 64, 0});
    const std::vector<float> by_one = render(events, "2", "1");
    const std::size_t file_end = std::size_t(std::llround(480 * frames_per_tick)) + 1;
    // The pedal lets the note go at the file's end; the folder's release is over within 40 ms.
    EXPECT_GE(by_one.size(), file_end + std::size_t(0.5 * rate));
    EXPECT_LE(by_one.size(), file_end + std::size_t(0.54 * rate));
    for (const char* block : {"64", "256", "1000", "8192"}) {
        SCOPED_TRACE(block);
        const std::vector<float> left = render(events, "2", block);
        EXPECT_EQ(left.size(), by_one.size());
        EXPECT_EQ(left, by_one);
    }
}

// A file that goes on after its last note (a song ending on a rest, a bar left to ring) lasts
// to its last End of Track, in whichever track that is: the render goes that far, then on until
// the sound has been silent for half a second, as at any file's end.
TEST_F(RenderEnd, AFileLastsToItsLastEndOfTrack) {
    const std::string note = event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0});
    struct row {
        const char* name;
        std::string file;
        uint32_t end_tick; // of the file
    };
    const row rows[] = {
        {"its one track ends 3.5 s after the note", header(0, 1, 480) + track(note + end_of_track(3360)), 3840},
        {"a later track ends last",
         header(1, 2, 480) + track(note + end_of_track(480)) + track(event(0, {0xB1, 7, 100}) + end_of_track(3840)),
         3840},
        {"the note's own end is the last", header(0, 1, 480) + track(note + end_of_track()), 480},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string midi = tmp.file("rest.mid", r.file);
        run_options options;
        options.environment["HOME"] = tmp.folder("home");
        const outcome o = run(OBERLUNE_RENDER_PROGRAM,
                              {"--plugin", OBERLUNE_PLUGIN_FILE, tmp / "samples", midi, tmp / "rest.wav"}, options,
                              tmp.folder("scratch"));
        ASSERT_EQ(o.status, 0) << o.errors;
        const std::vector<float> left = testing_support::read_wave_channels(tmp / "rest.wav").at(0);
        // The file's end, then the half second of silence that ends a render (after the
        // folder's release of 30 ms where the note ends there), to the block.
        const std::size_t file_end = std::size_t(std::llround(r.end_tick * frames_per_tick)) + 1;
        EXPECT_GE(left.size(), file_end + std::size_t(0.5 * rate));
        EXPECT_LE(left.size(), file_end + std::size_t(0.54 * rate) + 256);
        // The note sounded over its half second, and was over long before the end.
        EXPECT_GT(rms(left, 2205, 19845), 0.005);
        EXPECT_EQ(peak(std::vector<float>(left.begin() + std::ptrdiff_t(std::llround(480 * frames_per_tick) + 4410),
                                          left.end())),
                  0.0);
    }
}

} // namespace
