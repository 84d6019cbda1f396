// How loud a folder instrument renders: at a General MIDI player's level, 20 dB below its
// samples at full velocity and volume 100, so that a mix of many channels stays below full
// scale; and what the render says of what passes it: samples above 0 dBFS that the float WAV
// keeps, samples cut at the +6 dBFS where Oberlune's output stops, and a render that is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/files/wave_channels.h"
#include "modulation/smf_writer.h"
#include "render_runner.h"

namespace {

using namespace render_testing;
using namespace smf_writer;

class RenderLevels : public ::testing::Test {
protected:
    RenderLevels() {
        // A sine near full scale (peak 0.99, RMS 0.70), looped: a held note keeps its level.
        tmp.file("loud/tone_60.wav", looped_tone(200, 32440.0));
        options.environment["HOME"] = tmp.folder("home");
    }
    // Every channel of the list plays key 60 from 0 to 1 s, with its volume set first when given.
    std::string chord(const std::vector<int>& channels, int velocity, int volume = -1) {
        std::string events;
        for (int c : channels)
            if (volume >= 0) events += event(0, {0xB0 | c, 7, volume});
        for (int c : channels) events += event(0, {0x90 | c, 60, velocity});
        for (std::size_t i = 0; i < channels.size(); ++i) events += event(i == 0 ? 960 : 0, {0x80 | channels[i], 60, 0});
        return tmp.file("chord.mid", header(0, 1, 480) + track(events + end_of_track()));
    }
    outcome render(const std::string& instrument, const std::string& midi) {
        return run(OBERLUNE_RENDER_PROGRAM,
                   {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.1", instrument, midi, tmp / "out.wav"}, options,
                   tmp.folder("scratch"));
    }
    std::vector<std::vector<float>> wav() const { return testing_support::read_wave_channels(tmp / "out.wav"); }

    temp_folder tmp;
    run_options options;
};

// One channel's note, against the sample's own RMS (0.70): 20 dB down at velocity 127 and
// volume 100, where a channel starts, and volume and velocity along 40 log10(value / 127) dB.
// Each side of a centred channel has that level.
TEST_F(RenderLevels, AChannelPlaysAtAGeneralMidiPlayersLevel) {
    struct row {
        const char* name;
        int velocity;
        int volume; // -1: the channel's start, 100
        double decibels;
    };
    const row rows[] = {
        {"velocity 127, volume 100", 127, -1, -20.0},
        {"velocity 127, volume 127", 127, 127, -20.0 + 40.0 * std::log10(127.0 / 100.0)},
        {"velocity 64, volume 100", 64, -1, -20.0 + 40.0 * std::log10(64.0 / 127.0)},
    };
    const double own = 32440.0 / 32768.0 / std::sqrt(2.0);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const outcome o = render(tmp / "loud", chord({0}, r.velocity, r.volume));
        ASSERT_EQ(o.status, 0) << o.errors;
        const auto channels = wav();
        ASSERT_EQ(channels.size(), 2u);
        for (const std::vector<float>& side : channels)
            EXPECT_NEAR(decibels(rms(side, 11025, 33075) / own), r.decibels, 0.25);
    }
}

// Thirteen channels striking one note at once, in phase, at a mix's velocity 100: the loudest a
// mix of them can be stays below full scale, and nothing is said of it.
TEST_F(RenderLevels, ThirteenChannelsInPhaseStayBelowFullScale) {
    const outcome o = render(tmp / "loud", chord({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}, 100));
    ASSERT_EQ(o.status, 0) << o.errors;
    const double loudest = std::max(peak(wav().at(0)), peak(wav().at(1)));
    EXPECT_LT(loudest, 1.0);
    EXPECT_GT(loudest, 0.5);
    EXPECT_EQ(o.errors.find("warning"), std::string::npos) << o.errors;
}

// Past full scale below Oberlune's bound the float WAV keeps the samples, and the warning says
// what converting does; at the bound they were cut, and the warning says that instead: the
// WAV keeps them distorted, lowering the WAV cannot mend them. Said once, after the render.
TEST_F(RenderLevels, WhatPassesFullScaleIsSaidAsTheWavKeepsIt) {
    struct row {
        const char* name;
        std::vector<int> channels; // each at velocity 127 and volume 127: 0.16 of full scale
        bool at_bound;
    };
    const row rows[] = {
        {"eight channels, about +2 dBFS", {0, 1, 2, 3, 4, 5, 6, 7}, false},
        {"sixteen channels, past the bound", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const outcome o = render(tmp / "loud", chord(r.channels, 127, 127));
        ASSERT_EQ(o.status, 0) << o.errors;
        const auto channels = wav();
        const double loudest = std::max(peak(channels.at(0)), peak(channels.at(1)));
        const double peak_db = decibels(loudest);
        char expected[400];
        if (r.at_bound) {
            EXPECT_EQ(loudest, 2.0);
            std::snprintf(expected, sizeof expected,
                          " reached +6.0 dBFS, where Oberlune's output stops: they were cut there, and the WAV keeps "
                          "them distorted; lower the MIDI file's velocities and channel volumes (CC 7) and render "
                          "again");
        } else {
            ASSERT_GT(peak_db, 1.0);
            ASSERT_LT(peak_db, 4.0);
            std::snprintf(expected, sizeof expected,
                          " are above 0 dBFS (peak %+.1f dBFS): the float WAV keeps them, but converting it to 16 or "
                          "24 bits clips them unless it is lowered by %.1f dB or more",
                          peak_db, std::ceil(peak_db * 10.0) / 10.0);
        }
        std::vector<std::string> warnings;
        for (const std::string& line : lines_of(o.errors))
            if (line.find("dBFS") != std::string::npos) warnings.push_back(line);
        ASSERT_EQ(warnings.size(), 1u) << o.errors;
        EXPECT_EQ(warnings[0].rfind("oberlune-render: warning: ", 0), 0u) << warnings[0];
        EXPECT_NE(warnings[0].find(" samples of " + tmp / "out.wav" + expected), std::string::npos) << warnings[0];
    }
}

// A render whose output stays below -120 dBFS is called silent, not given a level of hundreds
// of decibels below nothing.
TEST_F(RenderLevels, ASilentRenderIsCalledSilent) {
    tmp.file("quiet/tone_60.wav", looped_tone(200, 0.0));
    const outcome o = render(tmp / "quiet", chord({0}, 127));
    ASSERT_EQ(o.status, 0) << o.errors;
    EXPECT_NE(o.out.find(", silent)"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("dBFS"), std::string::npos) << o.out;
    EXPECT_EQ(lines_of(o.errors), std::vector<std::string>{"oberlune-render: warning: the WAV file " + tmp / "out.wav" +
                                                           " is silent: no sample of it reaches -120 dBFS"});
}

} // namespace
