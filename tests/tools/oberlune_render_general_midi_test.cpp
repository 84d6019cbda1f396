// A folder instrument's parts against what a General MIDI player gives for the same messages.
// The expected values are worked out from General MIDI practice, not from another player:
// channel volume (CC 7) and expression (CC 11) each scale the level by 40 log10(value / 127) dB
// (volume 100 being where a channel starts), 0 is silence; RPN 0 sets the bend range in
// semitones and cents; Reset All Controllers sets expression back to 127, bend to the centre and
// deselects the RPN, but keeps volume and the bend range; General MIDI System On sets every
// channel back to volume 100 and a bend range of 2 semitones; program 0 is the one sound.
#include <gtest/gtest.h>

#include <algorithm>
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

// A file as a list of timed messages (ticks at 480 a beat), in the order given at each tick.
struct timed_bytes {
    uint32_t tick;
    std::vector<int> bytes; // a status of 0xF0 writes a system exclusive as given
};

std::string file_of(std::vector<timed_bytes> messages) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const timed_bytes& a, const timed_bytes& b) { return a.tick < b.tick; });
    std::string events;
    uint32_t at = 0;
    for (const timed_bytes& m : messages) {
        events += number(m.tick - at);
        for (int b : m.bytes) events += char(uint8_t(b));
        at = m.tick;
    }
    return header(0, 1, 480) + track(events + end_of_track());
}

// Renders the file with the folder's samples in host blocks of that many frames (0: the
// tool's own); both channels of the WAV.
std::vector<std::vector<float>> render_with(temp_folder& tmp, const std::string& midi_bytes, const std::string& name,
                                            int block = 0) {
    const std::string midi = tmp.file(name + ".mid", midi_bytes);
    run_options options;
    options.environment["HOME"] = tmp.folder("home");
    std::vector<std::string> arguments = {"--plugin", OBERLUNE_PLUGIN_FILE, "--tail", "0.2"};
    if (block > 0) arguments.insert(arguments.end(), {"--block", std::to_string(block)});
    arguments.insert(arguments.end(), {tmp / "samples", midi, tmp / (name + ".wav")});
    const outcome o = run(OBERLUNE_RENDER_PROGRAM, arguments, options, tmp.folder("scratch"));
    EXPECT_EQ(o.status, 0) << o.errors;
    return testing_support::read_wave_channels(tmp / (name + ".wav"));
}

std::size_t frame_of_tick(uint32_t tick) { return std::size_t(std::llround(double(tick) * frames_per_tick)); }

// The frequency of a tone over a few of its periods: upward zero crossings, interpolated.
double crossing_frequency(const std::vector<float>& x, std::size_t from, std::size_t frames) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = from + 1; i < from + frames; ++i) {
        if (!(x[i - 1] < 0.0f && x[i] >= 0.0f)) continue;
        const double at = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
        if (first < 0.0) first = at;
        last = at;
        ++count;
    }
    return count > 1 ? rate * double(count - 1) / (last - first) : 0.0;
}

// Controllers that come with a note, at its own tick (before or after its note-on in the file)
// or shortly before it, are where the note starts: its first 5 ms are at the level, pan and
// pitch they set, as a General MIDI player plays them, not a glide towards them.
TEST(RenderGeneralMidi, ControllersThatComeWithANoteAreWhereItStarts) {
    temp_folder tmp;
    tmp.file("samples/tone_69.wav", looped_tone(20)); // 2205 Hz: eleven periods in 5 ms
    enum when { with_the_note, after_its_note_on, before_it };
    struct row {
        const char* name;
        std::vector<int> controller; // on the row's channel; empty: none
        when at;
        double level_db;  // of the first 5 ms against the plain note's; NaN: silent
        int silent_side;  // -1 none, 0 left, 1 right
        double cents;     // of the first 5 ms against the plain note's
    };
    const row rows[] = {
        {"a plain note", {}, with_the_note, 0.0, -1, 0.0},
        {"volume 0 with the note", {0xB0, 7, 0}, with_the_note, NAN, -1, 0.0},
        {"volume 0 after its note-on", {0xB0, 7, 0}, after_its_note_on, NAN, -1, 0.0},
        {"volume 20 with the note", {0xB0, 7, 20}, with_the_note, 40.0 * std::log10(20.0 / 100.0), -1, 0.0},
        {"volume 20 after its note-on", {0xB0, 7, 20}, after_its_note_on, 40.0 * std::log10(20.0 / 100.0), -1, 0.0},
        {"volume 20 just before", {0xB0, 7, 20}, before_it, 40.0 * std::log10(20.0 / 100.0), -1, 0.0},
        {"expression 40 with the note", {0xB0, 11, 40}, with_the_note, 40.0 * std::log10(40.0 / 127.0), -1, 0.0},
        {"pan hard left with the note", {0xB0, 10, 0}, with_the_note, 0.0, 1, 0.0},
        {"pan hard right after its note-on", {0xB0, 10, 127}, after_its_note_on, 0.0, 0, 0.0},
        {"bend fully up with the note", {0xE0, 0x7F, 0x7F}, with_the_note, 0.0, -1, 200.0},
        {"bend fully up after its note-on", {0xE0, 0x7F, 0x7F}, after_its_note_on, 0.0, -1, 200.0},
        {"bend fully up just before", {0xE0, 0x7F, 0x7F}, before_it, 0.0, -1, 200.0},
        {"volume 0 just before", {0xB0, 7, 0}, before_it, NAN, -1, 0.0},
        {"expression 40 just before", {0xB0, 11, 40}, before_it, 40.0 * std::log10(40.0 / 127.0), -1, 0.0},
        {"pan hard left just before", {0xB0, 10, 0}, before_it, 0.0, 1, 0.0},
    };
    constexpr uint32_t step = 480, first_note = 240, length = 240, early = 12; // ticks: 12 is 12.5 ms
    std::vector<timed_bytes> messages;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const int channel = int(i);
        const uint32_t note = first_note + uint32_t(i) * step;
        std::vector<int> controller = r.controller;
        if (!controller.empty()) controller[0] |= channel;
        if (!controller.empty() && r.at != after_its_note_on) messages.push_back({r.at == before_it ? note - early : note, controller});
        messages.push_back({note, {0x90 | channel, 69, 100}});
        if (!controller.empty() && r.at == after_its_note_on) messages.push_back({note, controller});
        messages.push_back({note + length, {0x80 | channel, 69, 0}});
    }
    // At the tool's own block size (256) and at sizes whose boundaries fall elsewhere around the
    // notes (one frame a block is heard through the plug-in's own entry, in the host's test).
    for (const int block : {0, 17, 1024}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        const std::vector<std::vector<float>> heard = render_with(tmp, file_of(messages), "with", block);
        ASSERT_EQ(heard.size(), 2u);
        constexpr std::size_t five_ms = 220;
        const auto level = [&](int side, std::size_t from) { return rms(heard[std::size_t(side)], from, from + five_ms); };
        const std::size_t reference_at = frame_of_tick(first_note);
        const double reference = level(0, reference_at);
        ASSERT_GT(reference, 0.01);
        const double reference_hz = crossing_frequency(heard[0], reference_at, five_ms);
        ASSERT_NEAR(reference_hz, 2205.0, 20.0);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const row& r = rows[i];
            SCOPED_TRACE(r.name);
            const std::size_t from = frame_of_tick(first_note + uint32_t(i) * step);
            ASSERT_LT(from + five_ms, heard[0].size());
            if (std::isnan(r.level_db)) {
                EXPECT_EQ(level(0, from), 0.0);
                EXPECT_EQ(level(1, from), 0.0);
                continue;
            }
            const int heard_side = r.silent_side == 0 ? 1 : 0;
            EXPECT_NEAR(decibels(level(heard_side, from) / reference), r.level_db, 0.2);
            if (r.silent_side >= 0) {
                EXPECT_EQ(level(r.silent_side, from), 0.0);
            }
            const double hz = crossing_frequency(heard[std::size_t(heard_side)], from, five_ms);
            EXPECT_NEAR(1200.0 * std::log2(hz / reference_hz), r.cents, 15.0);
        }
    }
}

// A tone's pitch period by period: each pair of upward zero crossings gives the frequency at its
// middle, in cents against reference_hz.
struct pitch_point {
    double frame;  // the period's middle
    double frames; // its length
    double cents;
};
std::vector<pitch_point> pitch_curve(const std::vector<float>& x, std::size_t from, std::size_t to, double reference_hz) {
    std::vector<pitch_point> curve;
    double previous = -1.0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (!(x[i - 1] < 0.0f && x[i] >= 0.0f)) continue;
        const double at = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
        if (previous >= 0.0)
            curve.push_back({(previous + at) / 2.0, at - previous, 1200.0 * std::log2(rate / (at - previous) / reference_hz)});
        previous = at;
    }
    return curve;
}

// A bend reaches the sounding notes within a few milliseconds, as in a General MIDI player: a
// step up by the whole range is there within 10 ms, and a wheel vibrato of 5 Hz and 200 cents,
// recorded as a bend every 5 ticks (5.2 ms), sounds at its depth within 5 % and at most 10 ms
// behind the bends (a layer of the plug-in glides over 100 ms instead: 61 cents, 39 ms late).
TEST(RenderGeneralMidi, BendsReachTheSoundingNotesWithinMilliseconds) {
    temp_folder tmp;
    tmp.file("samples/tone_69.wav", looped_tone(100)); // 441 Hz
    constexpr uint32_t step_at = 480, vibrato_at = 2400, vibrato_ticks = 960, every = 5;
    constexpr double depth_cents = 200.0 * 8191.0 / 8192.0, vibrato_hz = 5.0;
    std::vector<timed_bytes> messages = {{0, {0x90, 69, 100}}, {step_at, {0xE0, 0x7F, 0x7F}}, {1440, {0x80, 69, 0}},
                                         {1680, {0xE0, 0x00, 0x40}}, {1920, {0x90, 69, 100}}};
    const auto seconds_of = [](uint32_t ticks) { return double(ticks) * frames_per_tick / rate; };
    for (uint32_t t = 0; t < vibrato_ticks; t += every) {
        const int value = 8192 + int(std::lround(8191.0 * std::sin(2.0 * M_PI * vibrato_hz * seconds_of(t))));
        messages.push_back({vibrato_at + t, {0xE0, value & 0x7F, value >> 7}});
    }
    messages.push_back({vibrato_at + vibrato_ticks, {0xE0, 0x00, 0x40}});
    messages.push_back({vibrato_at + vibrato_ticks + 240, {0x80, 69, 0}});
    for (const int block : {0, 17}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        const std::vector<float> left = render_with(tmp, file_of(messages), "bends", block).at(0);
        ASSERT_GT(left.size(), frame_of_tick(vibrato_at + vibrato_ticks));

        const std::size_t step = frame_of_tick(step_at), ten_ms = std::size_t(0.01 * rate);
        for (const pitch_point& p : pitch_curve(left, frame_of_tick(96), frame_of_tick(1400), 441.0)) {
            if (p.frame + p.frames / 2.0 <= double(step)) {
                ASSERT_NEAR(p.cents, 0.0, 3.0) << "before the step, frame " << p.frame;
            } else if (p.frame - p.frames / 2.0 >= double(step + ten_ms)) {
                ASSERT_NEAR(p.cents, depth_cents, 0.05 * depth_cents) << "10 ms after the step, frame " << p.frame;
            }
        }

        // The measured curve against depth sin(2 pi f (t - lag)), over four whole cycles from
        // 0.1 s in: its parts in phase and in quadrature, each period weighted by its length.
        const double start = double(frame_of_tick(vibrato_at)), omega = 2.0 * M_PI * vibrato_hz / rate;
        const std::size_t from = std::size_t(start + 0.1 * rate), to = std::size_t(start + 0.9 * rate);
        double in_phase = 0.0, quadrature = 0.0, covered = 0.0;
        for (const pitch_point& p : pitch_curve(left, from, to, 441.0)) {
            in_phase += p.cents * std::sin(omega * (p.frame - start)) * p.frames;
            quadrature += p.cents * std::cos(omega * (p.frame - start)) * p.frames;
            covered += p.frames;
        }
        ASSERT_GT(covered, 0.75 * rate);
        in_phase *= 2.0 / covered;
        quadrature *= 2.0 / covered;
        const double depth = std::hypot(in_phase, quadrature);
        const double lag_ms = std::atan2(-quadrature, in_phase) / omega / rate * 1000.0;
        EXPECT_NEAR(depth, depth_cents, 0.05 * depth_cents);
        EXPECT_GE(lag_ms, 0.0);
        EXPECT_LE(lag_ms, 10.0);
    }
}

// What comes while a note sounds reaches it as a General MIDI player has it: a bend range set
// by RPN 0 bends it further at once; General MIDI System On stops it (over the parts' release);
// and a pan of 64 is the middle, both sides alike.
TEST(RenderGeneralMidi, RpnZeroAndSystemOnReachSoundingNotesAndPan64IsTheMiddle) {
    temp_folder tmp;
    tmp.file("samples/tone_69.wav", looped_tone(100)); // 441 Hz
    const std::vector<int> gm_system_on = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    std::vector<timed_bytes> messages = {
        // Channel 1: bent fully up at 2 semitones, then RPN 0 of 12 semitones under the note.
        {0, {0xE0, 0x7F, 0x7F}},
        {0, {0x90, 69, 100}},
        {240, {0xB0, 101, 0}},
        {240, {0xB0, 100, 0}},
        {240, {0xB0, 6, 12}},
        {240, {0xB0, 38, 0}},
        {960, {0x80, 69, 0}},
        // Channel 2: pan 64, a note alone.
        {1440, {0xB1, 10, 64}},
        {1440, {0x91, 69, 100}},
        {2400, {0x81, 69, 0}},
        // Channel 3: a note held for 2 beats, General MIDI System On after half a beat.
        {2880, {0x92, 69, 100}},
        {3120, gm_system_on},
        {3840, {0x82, 69, 0}},
    };
    for (const int block : {0, 17, 1024}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        const std::vector<std::vector<float>> heard = render_with(tmp, file_of(messages), "sounding", block);
        ASSERT_EQ(heard.size(), 2u);
        const std::vector<float>& left = heard[0];
        const std::size_t window = 8192;
        const double unbent_hz = 441.0;
        const double before = measured_frequency(left, frame_of_tick(24), unbent_hz * std::pow(2.0, 2.0 / 12.0));
        EXPECT_NEAR(1200.0 * std::log2(before / unbent_hz), 200.0, 3.0) << "2 semitones up before RPN 0";
        const double after = measured_frequency(left, frame_of_tick(288), unbent_hz * 2.0);
        EXPECT_NEAR(1200.0 * std::log2(after / unbent_hz), 1200.0, 3.0) << "12 semitones up once RPN 0 sets them";

        const std::size_t centre = frame_of_tick(1536);
        const double left_level = rms(heard[0], centre, centre + window), right_level = rms(heard[1], centre, centre + window);
        ASSERT_GT(left_level, 0.01);
        EXPECT_NEAR(decibels(left_level / right_level), 0.0, 0.01) << "pan 64 is the middle";

        const std::size_t held = frame_of_tick(2976), stopped = frame_of_tick(3120) + 4410;
        EXPECT_GT(rms(left, held, held + 2048), 0.01) << "sounding before System On";
        EXPECT_EQ(rms(left, stopped, stopped + window), 0.0) << "silent 100 ms after it";
    }
}

// Messages of one tick play in the order the file has them, as a player sends them: whichever
// comes first acts first. Each row holds key 69 from tick 0 of its slot, sends its two messages
// at tick 240 in the order given and, where the pedal went down, lifts it at tick 720.
TEST(RenderGeneralMidi, MessagesOfOneTickActInTheFilesOrder) {
    temp_folder tmp;
    tmp.file("samples/tone_69.wav", looped_tone(100));
    struct row {
        const char* name;
        std::vector<std::vector<int>> at_240; // on the row's channel
        bool sounds_after;                    // 100 ms after tick 240
    };
    const std::vector<int> pedal_down = {0xB0, 64, 127}, note_off = {0x80, 69, 0}, note_on = {0x90, 69, 100},
                           all_notes_off = {0xB0, 123, 0};
    const row rows[] = {
        {"pedal down, then the note-off: the pedal holds the note", {pedal_down, note_off}, true},
        {"the note-off, then pedal down: the note has ended", {note_off, pedal_down}, false},
        {"a note-on, then all notes off: it ends at once", {note_on, all_notes_off}, false},
        {"all notes off, then a note-on: it plays", {all_notes_off, note_on}, true},
        {"the key's note-off, then its note-on: it plays again", {note_off, note_on}, true},
        {"the key's note-on, then its note-off: the note-off ends it", {note_on, note_off}, false},
    };
    constexpr uint32_t slot = 960;
    std::vector<timed_bytes> messages;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const int channel = int(i);
        const uint32_t start = uint32_t(i) * slot;
        messages.push_back({start, {0x90 | channel, 69, 100}});
        for (std::vector<int> m : rows[i].at_240) {
            m[0] |= channel;
            messages.push_back({start + 240, m});
        }
        messages.push_back({start + 720, {0xB0 | channel, 64, 0}});
        messages.push_back({start + 720, {0x80 | channel, 69, 0}});
    }
    for (const int block : {0, 17, 1024}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        const std::vector<float> left = render_with(tmp, file_of(messages), "order", block).at(0);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].name);
            const std::size_t before = frame_of_tick(uint32_t(i) * slot + 96), after = frame_of_tick(uint32_t(i) * slot + 336);
            ASSERT_LT(after + 2048, left.size());
            EXPECT_GT(rms(left, before, before + 2048), 0.01) << "the held note sounds before tick 240";
            if (rows[i].sounds_after) {
                EXPECT_GT(rms(left, after, after + 2048), 0.01);
            } else {
                EXPECT_EQ(rms(left, after, after + 2048), 0.0);
            }
        }
    }
}

} // namespace
