// A folder instrument's parts against what a General MIDI player gives for the same messages.
// The expected values are worked out from General MIDI practice, not from another player:
// channel volume (CC 7) and expression (CC 11) each scale the level by 40 log10(value / 127) dB
// (volume 100 being where a channel starts), 0 is silence; RPN 0 sets the bend range in
// semitones and cents; Reset All Controllers sets expression back to 127, bend to the centre and
// deselects the RPN, but keeps volume and the bend range; General MIDI System On sets every
// channel back to volume 100 and a bend range of 2 semitones; program 0 is the one sound.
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

TEST(RenderGeneralMidi, LevelsAndPitchesFollowTheControllersAsAGeneralMidiPlayerDoes) {
    temp_folder tmp;
    tmp.file("samples/tone_69.wav", looped_tone(100)); // 441 Hz
    using message = std::vector<int>;
    struct row {
        const char* name;
        int channel;                  // 1..16, each row its own
        std::vector<message> before;  // on the row's channel, 50 ms before its note
        double level_db;              // against the first row's note; NaN: silent
        double cents;                 // against the first row's note
    };
    const message bend_full_up = {0xE0, 0x7F, 0x7F}, bend_half_up = {0xE0, 0x00, 0x60};
    const message gm_system_on = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const auto rpn_0 = [](int semitones, int cents) {
        return std::vector<message>{{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, semitones}, {0xB0, 38, cents}};
    };
    const auto with = [](std::vector<message> a, const std::vector<message>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<row> table = {
        {"as a channel starts: volume 100, expression 127", 1, {}, 0.0, 0.0},
        {"volume 127", 2, {{0xB0, 7, 127}}, 4.15, 0.0},
        {"volume 64", 3, {{0xB0, 7, 64}}, -7.75, 0.0},
        {"volume 16", 4, {{0xB0, 7, 16}}, -31.84, 0.0},
        {"volume 1", 5, {{0xB0, 7, 1}}, -80.0, 0.0},
        {"volume 0", 6, {{0xB0, 7, 0}}, NAN, 0.0},
        {"expression 40", 7, {{0xB0, 11, 40}}, -20.07, 0.0},
        {"volume 64 and expression 64", 8, {{0xB0, 7, 64}, {0xB0, 11, 64}}, -19.66, 0.0},
        {"reset all controllers after volume 64 and expression 40", 9,
         {{0xB0, 7, 64}, {0xB0, 11, 40}, {0xB0, 121, 0}}, -7.75, 0.0},
        {"RPN 0 of 12 semitones, bent halfway up", 11, with(rpn_0(12, 0), {bend_half_up}), 0.0, 600.0},
        {"RPN 0 of 1 semitone 50 cents, bent fully up", 12, with(rpn_0(1, 50), {bend_full_up}), 0.0, 150.0},
        {"data entry after an NRPN, bent fully up", 13,
         {{0xB0, 99, 0}, {0xB0, 98, 0}, {0xB0, 6, 12}, bend_full_up}, 0.0, 200.0},
        {"RPN 0 of 12 kept by reset all controllers, which deselects it", 14,
         with(rpn_0(12, 0), {{0xB0, 121, 0}, {0xB0, 6, 5}, bend_full_up}), 0.0, 1200.0},
        {"General MIDI System On after volume 64 and RPN 0 of 12", 15,
         with(with({{0xB0, 7, 64}}, rpn_0(12, 0)), {gm_system_on, bend_full_up}), 0.0, 200.0},
        {"program 0", 16, {{0xC0, 0}}, 0.0, 0.0},
    };
    constexpr uint32_t step = 480, note_at = 48, note_off = 384; // ticks: 0.5 s a row
    std::string events;
    uint32_t delta = 0;
    for (const row& r : table) {
        for (const message& m : r.before) {
            const int status = m[0] >= 0xF0 ? m[0] : m[0] | (r.channel - 1);
            std::string bytes = number(delta) + char(status);
            for (std::size_t i = 1; i < m.size(); ++i) bytes += char(m[i]);
            events += bytes;
            delta = 0;
        }
        events += event(delta + note_at, {0x90 | (r.channel - 1), 69, 100}) +
                  event(note_off - note_at, {0x80 | (r.channel - 1), 69, 0});
        delta = step - note_off;
    }
    const std::string midi = tmp.file("parts.mid", header(0, 1, 480) + track(events + end_of_track()));
    run_options options;
    options.environment["HOME"] = tmp.folder("home");
    const outcome o = run(OBERLUNE_RENDER_PROGRAM,
                          {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.2", tmp / "samples", midi, tmp / "parts.wav"},
                          options, tmp.folder("scratch"));
    ASSERT_EQ(o.status, 0) << o.errors;
    // Program 0 is the folder's one sound: nothing to warn of.
    EXPECT_EQ(o.errors.find("warning"), std::string::npos) << o.errors;

    const std::vector<float> left = testing_support::read_wave_channels(tmp / "parts.wav").at(0);
    const auto window_start = [&](std::size_t i) {
        return std::size_t(std::llround((double(i * step + note_at) + 96.0) * frames_per_tick));
    };
    const std::size_t window = 8192;
    const double reference = rms(left, window_start(0), window_start(0) + window);
    ASSERT_GT(reference, 0.01);
    const double reference_hz = measured_frequency(left, window_start(0), 441.0);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const row& r = table[i];
        SCOPED_TRACE(r.name);
        const std::size_t from = window_start(i);
        ASSERT_LT(from + window, left.size());
        const double level = rms(left, from, from + window);
        if (std::isnan(r.level_db)) {
            EXPECT_EQ(level, 0.0);
            continue;
        }
        EXPECT_NEAR(decibels(level / reference), r.level_db, 0.15);
        const double hz = measured_frequency(left, from, reference_hz * std::pow(2.0, r.cents / 1200.0));
        EXPECT_NEAR(1200.0 * std::log2(hz / reference_hz), r.cents, 2.0);
    }
}

} // namespace
