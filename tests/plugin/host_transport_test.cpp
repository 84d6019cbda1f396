// The plug-in in a host with a transport of its own (recording_host): whatever the host gives
// each block (its playing transport with position, bar start and signature, a loop, a stop, a
// tempo alone or nothing), the clock the layer's modules read describes that block, and the
// notes of an arpeggiator and of a step sequencer (both starting on the next beat, both sent
// to the host's MIDI input) land on the host's sixteenths to the frame. At every block plan
// the players in time (those two, an arranger, a MIDI-file zone) start on a bar line or a
// beat struck at a block's first frame, just before or after it, and stay on the host's grid
// through a change of its tempo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/media_synchronization.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/arranger_settings.h"
#include "modulation/midi_region.h"
#include "modulation/midi_region_ex.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "plugin/recording_host.h"
#include "plugin/vst_effect.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace {

using test_support::recording_host;

constexpr double transport_rate = 48000.0;
// Not a divisor of a beat's or a step's frames: steps fall inside blocks, blocks cross bars.
constexpr int32_t transport_block_frames = 441;
constexpr uint8_t arpeggiated_key = 50;  // the arpeggiator's area is 48..59
constexpr uint8_t sequenced_key = 64;    // the step sequencer's 60..71 (pattern at 60, played 4 up)
// With every player (open_every_player): each plays its own key.
constexpr uint8_t free_key = 40;         // an arpeggiator from its key, area 36..47
constexpr uint8_t arranged_key = 72;     // the arranger's area 72..83
constexpr uint8_t zone_key = 90;         // a MIDI-file zone

// A module that only looks at the clock as the layer's modules see it during each block.
class clock_probe final : public dsp::sampler::dsp_module {
public:
    struct seen {
        double block_start;
        double bar_start;
        double next_bar;
        media_synchronization::sync_mode mode;
        double tempo;
    };
    explicit clock_probe(media_synchronization* clock) : dsp_module("clock probe", 0, 0, clock) { blocks.reserve(4096); }

    int32_t get_type_id() const override { return dsp::sampler::module_lfo; }
    const char* get_type_name() const override { return "clock probe"; }
    void begin_block() override {
        const media_synchronization& c = *get_clock();
        blocks.push_back({c.get_block_start_position(), c.get_bar_start(), c.get_next_bar(), c.get_mode(), c.get_tempo()});
    }
    void end_block(int32_t) override {}
    void reset() override {}
    uint32_t get_chunk_size() const override { return 0; }
    bool save_chunk(void*, uint32_t) const override { return false; }

    std::vector<seen> blocks;

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk&) const override { return nullptr; }
    void take_settings(dsp_module&) override {}
};

class HostTransport : public ::testing::Test {
public:
    HostTransport() {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\n");
    }
    ~HostTransport() override { close(); }

    void close() {
        if (!effect) return;
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }
    // A new plug-in in a host whose transport starts as the set-up makes it.
    void open_afresh(const std::function<void(recording_host::transport_state&)>& set_up) {
        close();
        host.transport = recording_host::transport_state{};
        host.reset();
        set_up(host.transport);
        open();
    }

    // The plug-in at 48 kHz with one layer: an arpeggiator (up, one octave, sixteenths) and
    // a step sequencer (16 sounding sixteenths), both on the next beat, both to MIDI out.
    dsp::sampler::layer_audio& open(int32_t block_size = transport_block_frames) {
        plugin = new App::CVSTEffect(&recording_host::callback);
        effect = plugin->getAeffect();
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, float(transport_rate));
        effect->dispatcher(effect, effSetBlockSize, 0, block_size, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

        dsp::sampler::layer_audio* layer = plugin->get_engine().new_layer();
        layer->set_midi_input(0, -1);
        media_synchronization* clock = layer->get_host_clock();
        const int32_t arp_id = layer->add_dsp_module(arpeggiator(clock, arp::option_sync | arp::option_midi_out));
        using seq = dsp::sampler::step_sequenzer_midi_module;
        auto sequencer = seq::create_for_rack("STEP SEQ 1", clock);
        for (int32_t i = 0; i < 16; ++i) sequencer->set_step(i, 1.0f);
        sequencer->set_sequencer_flag(seq::start_on_beat, true);
        sequencer->set_sequencer_flag(seq::midi_out, true);
        sequencer->set_changed(true);
        const int32_t seq_id = layer->add_dsp_module(std::move(sequencer));
        auto made = std::make_unique<clock_probe>(clock);
        probe = made.get();
        layer->add_dsp_module(std::move(made));
        key_area(*layer, arp_id, 48, 59);
        key_area(*layer, seq_id, 60, 71);
        return *layer;
    }

    // The same with the other players in time, each on keys of its own, all to MIDI out: an
    // arranger on the next count of the signature (its pattern of sixteenths of key 72), an
    // arpeggiator running from its key, and a MIDI-file zone of a looping bar of sixteenths of
    // its key, which the layer starts on the next count. Blocks up to the largest plan's.
    void open_every_player() {
        close();
        host.reset();
        dsp::sampler::layer_audio& layer = open(test_support::largest_plan_block);
        media_synchronization* clock = layer.get_host_clock();
        key_area(layer, layer.add_dsp_module(arpeggiator(clock, arp::option_midi_out)), 36, 47);
        using arranger = dsp::sampler::arranger_dsp_module;
        auto made = std::make_unique<arranger>("ARRANGER 1", 0, dsp::sampler::module_open, clock,
                                               arranger::start_next_count,
                                               dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100),
                                               arranger::mode_single, 0, arranger::option_midi_out);
        made->set_track_region(0, arranger::single_slot_base + arranged_key, sixteenths_of(arranged_key));
        key_area(layer, layer.add_dsp_module(std::move(made)), 72, 83);
        midi::midi_region_ex region;
        region.assign_and_rebuild(sixteenths_of(zone_key));
        dsp::sampler::zone_settings keys;
        keys.key_low = keys.key_high = keys.root_key = zone_key;
        layer.add_zone(dsp::sampler::zone(keys, region, nullptr));
        layer.set_layer_value_normalized(13, 1.0f);  // the zone's key plays the zone only
        layer.set_layer_value_normalized(24, 0.5f);  // zones start on the next count
        layer.set_second_flags(layer.get_second_flags() | 0x100); // zones to MIDI out
    }

    using arp = dsp::sampler::arpeggiator_dsp_module;
    static std::unique_ptr<arp> arpeggiator(media_synchronization* clock, int32_t options) {
        return std::make_unique<arp>("ARPEGG 1", 0, 0, clock, -1, options, 0, 0.0f, 0, 1, arp::mode_up,
                                     midi::midi_region(960), std::string(), 0);
    }
    // A bar of sixteenths of the key, looping.
    static midi::midi_region sixteenths_of(uint8_t key) {
        midi::midi_region pattern(960);
        for (int32_t t = 0; t < 3840; t += 240)
            pattern.add_event(midi::region_event::kind_note, t, t + 120, 0, key, 100);
        pattern.start = 0;
        pattern.end = 3840;
        pattern.play_mode = midi::midi_region::play_loop;
        return pattern;
    }

    static void key_area(dsp::sampler::layer_audio& layer, int32_t module_id, int32_t low, int32_t high) {
        auto area = std::make_unique<dsp::sampler::dsp_modifier>();
        area->set_destination(dsp::sampler::destination_note_on);
        area->set_source_module_id(module_id);
        area->set_upper(float(high));
        area->set_lower(float(low));
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(area));
        layer.rebuild_structure();
    }

    // Both keys pressed at the next block's first frame; they stay held.
    void press() {
        host.queue_note(0x90, arpeggiated_key, 100);
        host.queue_note(0x90, sequenced_key, 100);
    }
    void play(int64_t frames) {
        for (int64_t done = 0; done < frames; done += transport_block_frames) host.play(effect, transport_block_frames);
    }
    void play_beats(double beats) { play(int64_t(beats * host.transport.frames_per_beat())); }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    recording_host host;
    App::CVSTEffect* plugin = nullptr;
    AEffect* effect = nullptr;
    clock_probe* probe = nullptr;
};

// The frames of a sixteenth at the host's tempo.
int64_t transport_sixteenth(const recording_host& host) { return int64_t(std::llround(host.transport.frames_per_beat() / 4.0)); }

// The song frames on a grid of `step` that the host's timeline passed, in the order it passed
// them, from the first time it passed `first` on.
std::vector<int64_t> grid_passed(const recording_host& host, int64_t first, int64_t step) {
    std::vector<int64_t> frames;
    bool started = false;
    for (const recording_host::segment& s : host.segments()) {
        for (int64_t g = (s.song_frame + step - 1) / step * step; g < s.song_frame + s.frames; g += step) {
            started = started || g == first;
            if (started) frames.push_back(g);
        }
    }
    return frames;
}

std::string transport_frames_text(const std::vector<int64_t>& frames, std::size_t at) {
    std::string text;
    for (std::size_t i = at > 2 ? at - 2 : 0; i < frames.size() && i < at + 3; ++i) text += std::to_string(frames[i]) + " ";
    return text;
}

// Both lists alike (each frame within `frames` of the expected one, where one is expected
// to the frame: -1 takes any), or where they part.
void expect_transport_frames(const std::vector<int64_t>& got, const std::vector<int64_t>& expected,
                             const std::string& what, int64_t frames = 0, const std::vector<bool>& any = {}) {
    std::size_t i = 0;
    while (i < got.size() && i < expected.size() &&
           ((i < any.size() && any[i]) || std::abs(got[i] - expected[i]) <= frames))
        ++i;
    EXPECT_TRUE(i == got.size() && i == expected.size())
        << what << ": " << got.size() << " note-ons, " << expected.size() << " expected; they part at " << i
        << ": got " << transport_frames_text(got, i) << "expected " << transport_frames_text(expected, i);
}

// The song frames of steps a sixteenth apart from a position (beats) on, up to a song frame.
std::vector<int64_t> sixteenths_from(const recording_host& host, double position, int64_t until) {
    std::vector<int64_t> frames;
    for (double b = position; host.transport.frame_at(b) < until; b += 0.25)
        frames.push_back(host.transport.frame_at(b));
    return frames;
}

} // namespace

// The host plays its transport: each case sets it up, presses both keys at a block start
// that lies off the grid, and plays on. The clock each block is the host's; the notes start
// on the first beat of the signature at or after the press and go on every sixteenth of the
// host's timeline, through its loop's jumps.
TEST_F(HostTransport, APlayingTransportReachesTheClockAndTheNotesLandOnItsSixteenths) {
    struct transport_case {
        const char* name;
        std::function<void(recording_host::transport_state&)> set_up;
        double beats_before_press; // after the transport starts
        double first_note;         // the expected first note, in beats
        double beats_after_press;
    };
    const transport_case cases[] = {
        {"started at beat 2.5 of a 4/4 bar", [](auto& t) { t.song_frame = 60000; }, 0.0, 3.0, 6.0},
        {"a loop from beat 4 to beat 8 that jumps back twice",
         [](auto& t) {
             t.song_frame = 72000;
             t.looping = true;
             t.loop_start = 96000;
             t.loop_end = 192000;
         },
         0.02, 4.0, 11.0},
        {"the same loop from a host that jumps only at its next block",
         [](auto& t) {
             t.song_frame = 72000;
             t.looping = true;
             t.loop_start = 96000;
             t.loop_end = 192000;
             t.cuts_at_loop_end = false;
         },
         0.02, 4.0, 11.0},
        {"a 3/4 signature, bars from 3.0 to 6.0", [](auto& t) { t.numerator = 3, t.song_frame = 108000; }, 0.1, 5.0, 5.0},
        {"a 3/4 signature from a host that gives no bar start",
         [](auto& t) { t.numerator = 3, t.song_frame = 108000, t.gives_bars = false; }, 0.1, 5.0, 5.0},
        {"a 7/8 signature: the next eighth after 4.1 is 4.5",
         [](auto& t) { t.numerator = 7, t.denominator = 8, t.song_frame = 98400; }, 0.0, 4.5, 5.0},
    };
    for (const transport_case& c : cases) {
        SCOPED_TRACE(c.name);
        open_afresh(c.set_up);
        play_beats(c.beats_before_press);
        press();
        play_beats(c.beats_after_press);

        // The clock of every block is what the host reported for it.
        const std::vector<recording_host::segment> segments = host.segments();
        ASSERT_EQ(probe->blocks.size(), segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const recording_host::segment& s = segments[i];
            const clock_probe::seen& seen = probe->blocks[i];
            ASSERT_EQ(seen.mode, media_synchronization::mode_host) << "block " << i;
            ASSERT_DOUBLE_EQ(seen.block_start, host.transport.position_of(s.song_frame)) << "block " << i;
            ASSERT_DOUBLE_EQ(seen.bar_start, s.bar_start) << "block " << i;
            ASSERT_DOUBLE_EQ(seen.next_bar, s.bar_start + host.transport.bar_length()) << "block " << i;
        }
        const int64_t first = int64_t(std::llround(c.first_note * host.transport.frames_per_beat()));
        const std::vector<int64_t> expected = grid_passed(host, first, transport_sixteenth(host));
        ASSERT_GT(expected.size(), 10u);
        expect_transport_frames(host.note_on_frames(arpeggiated_key), expected, "the arpeggiator");
        expect_transport_frames(host.note_on_frames(sequenced_key), expected, "the step sequencer");
    }
}

// Stopped, the host's position stands still and its playing flag is clear: the clock runs on
// by itself at the host's tempo (as the metronome's "only while the host plays" reads it), so
// the notes go on evenly; started again, the clock is the host's at once and the notes fall
// back onto the host's sixteenths, although the stop lasted no whole number of them.
TEST_F(HostTransport, AStoppedTransportRunsTheClockOnItsOwnAndAStartBringsTheNotesBackOntoTheHostsGrid) {
    open();
    press();
    play_beats(2.3); // the notes from beat 1 on (the next beat after the bar line), every sixteenth
    const std::size_t played_blocks = probe->blocks.size();
    const std::size_t played_notes = host.note_on_frames(arpeggiated_key).size();
    const int64_t stopped_at = host.transport.song_frame;
    host.transport.playing = false;
    play(60 * transport_block_frames); // 26460 frames: no whole number of sixteenths
    ASSERT_EQ(host.transport.song_frame, stopped_at);
    // The first block reports where the transport stopped; then it stands still and the clock
    // runs by itself.
    for (std::size_t i = played_blocks + 1; i < probe->blocks.size(); ++i) {
        EXPECT_EQ(probe->blocks[i].mode, media_synchronization::mode_own_tempo) << "block " << i;
        EXPECT_DOUBLE_EQ(probe->blocks[i].tempo, 120.0);
    }
    const std::vector<int64_t> rendered = host.note_on_rendered_frames(arpeggiated_key);
    ASSERT_GT(rendered.size(), played_notes + 1);
    for (std::size_t i = 1; i < rendered.size(); ++i)
        EXPECT_EQ(rendered[i] - rendered[i - 1], transport_sixteenth(host)) << "while stopped, note " << i;

    host.transport.playing = true;
    const std::size_t stopped_notes = host.note_on_frames(arpeggiated_key).size();
    const std::size_t stopped_sequenced = host.note_on_frames(sequenced_key).size();
    play_beats(3.0);
    const int64_t next_step = (stopped_at / transport_sixteenth(host) + 1) * transport_sixteenth(host);
    const std::vector<int64_t> expected = grid_passed(host, next_step, transport_sixteenth(host));
    for (auto [key, before] : {std::pair{arpeggiated_key, stopped_notes}, std::pair{sequenced_key, stopped_sequenced}}) {
        const std::vector<int64_t> all = host.note_on_frames(key);
        expect_transport_frames(std::vector<int64_t>(all.begin() + std::ptrdiff_t(before), all.end()), expected,
                      key == arpeggiated_key ? "the arpeggiator after the start" : "the step sequencer after the start");
    }
    EXPECT_EQ(probe->blocks.back().mode, media_synchronization::mode_host);
}

// A host that gives a tempo but no position, and one that gives nothing: the clock runs on
// its own from the plug-in's first block, at the host's tempo or the project's, and the notes
// fall on that clock's sixteenths, the first on its next beat.
TEST_F(HostTransport, WithoutAHostPositionTheClockRunsOnItsOwnAndTheNotesFallOnItsGrid) {
    struct own_case {
        const char* name;
        recording_host::giving gives;
        double tempo; // the host's, when it gives one
        double clock_tempo;
    };
    const own_case cases[] = {
        {"a host that gives only its tempo", recording_host::gives_only_tempo, 100.0, 100.0},
        {"a host that gives nothing", recording_host::gives_nothing, 100.0, 120.0},
    };
    for (const own_case& c : cases) {
        SCOPED_TRACE(c.name);
        open_afresh([&](recording_host::transport_state& t) {
            t.gives = c.gives;
            t.tempo = c.tempo;
        });
        const double frames_per_beat = transport_rate * 60.0 / c.clock_tempo;
        play(int64_t(1.3 * frames_per_beat));
        press();
        play(int64_t(4.0 * frames_per_beat));

        for (std::size_t i = 0; i < probe->blocks.size(); ++i) {
            const clock_probe::seen& seen = probe->blocks[i];
            ASSERT_EQ(seen.mode, media_synchronization::mode_own_tempo) << "block " << i;
            ASSERT_DOUBLE_EQ(seen.tempo, c.clock_tempo);
            ASSERT_NEAR(seen.block_start, double(i) * transport_block_frames / frames_per_beat, 1e-9) << "block " << i;
            ASSERT_NEAR(seen.next_bar, std::floor(seen.block_start / 4.0 + 1.0) * 4.0, 1e-9) << "block " << i;
        }
        const int64_t step = std::llround(frames_per_beat / 4.0);
        const int64_t press_frame = host.segments()[std::size_t(std::ceil(1.3 * frames_per_beat / transport_block_frames))].rendered;
        const int64_t first_beat = int64_t(std::ceil(double(press_frame) / frames_per_beat) * frames_per_beat);
        for (uint8_t key : {arpeggiated_key, sequenced_key}) {
            const std::vector<int64_t> notes = host.note_on_rendered_frames(key);
            ASSERT_GT(notes.size(), 8u);
            EXPECT_EQ(notes.front(), first_beat) << int(key);
            for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_EQ(notes[i] - notes[i - 1], step) << int(key) << " " << i;
        }
    }
}

// Keys struck on a bar line (at a host block's first frame, the first of the song, and where
// the plan puts it), a moment before and after one, on an inner beat and between beats, each
// let go 0.9 beats after its first step: at every block plan each player on the next beat or
// count starts on the beat the key belongs to (the one it struck, one just passed within the
// tolerance, or the next) but never before the key, and goes on the host's sixteenths from
// that beat; the arpeggiator that runs free starts at its key.
TEST_F(HostTransport, PlayersInTimeStartOnTheBeatTheirKeyBelongsToAtEveryBlockPlan) {
    constexpr int64_t beat = 24000, bar = 4 * beat, ms = 48, held = 21600;
    struct key_case {
        const char* name;
        int64_t press; // song frames
        int64_t beat;  // the beat it belongs to
    };
    const key_case cases[] = {
        {"on the bar line at the song's first frame", bar, bar},
        {"on a bar line", 2 * bar, 2 * bar},
        {"on an inner beat", 2 * bar + 2 * beat, 2 * bar + 2 * beat},
        {"1 ms before a bar line", 3 * bar - ms, 3 * bar},
        {"between beats", 3 * bar + beat + beat / 2, 3 * bar + 2 * beat},
        {"1 ms after a bar line", 4 * bar + ms, 4 * bar},
    };
    const auto release = [](const key_case& c) { return std::max(c.press, c.beat) + held; };
    constexpr int64_t song_start = bar;
    const int64_t end = release(cases[std::size(cases) - 1]) + beat;
    for (const test_support::block_plan& plan : test_support::host_block_plans()) {
        SCOPED_TRACE(std::string("blocks of ") + plan.name);
        host.transport = recording_host::transport_state{};
        host.transport.song_frame = song_start;
        open_every_player();
        for (const key_case& c : cases)
            for (uint8_t key : {arpeggiated_key, sequenced_key, arranged_key, zone_key, free_key}) {
                host.queue_note(0x90, key, 100, int32_t(c.press - song_start));
                host.queue_note(0x80, key, 0, int32_t(release(c) - song_start));
            }
        host.play_plan(effect, plan, end - song_start);

        std::vector<int64_t> on_the_beat, free;
        for (const key_case& c : cases) {
            // A key just after its beat sounds at once; the steps after it keep the beat's grid.
            for (int64_t f = c.beat; f < release(c); f += beat / 4) on_the_beat.push_back(std::max(f, c.press));
            for (int64_t f = c.press; f < release(c); f += beat / 4) free.push_back(f);
        }
        const std::pair<uint8_t, const char*> players[] = {{arpeggiated_key, "the arpeggiator"},
                                                           {sequenced_key, "the step sequencer"},
                                                           {arranged_key, "the arranger"},
                                                           {zone_key, "the MIDI-file zone"}};
        for (const auto& [key, name] : players) expect_transport_frames(host.note_on_frames(key), on_the_beat, name, 1);
        expect_transport_frames(host.note_on_frames(free_key), free, "the arpeggiator from its key", 1);
    }
}

// The host's tempo changes at a song frame, from 120 to 90 BPM and from 90 to 120 BPM; it
// gives each block the tempo at its first frame and the position of its own grid, so that in
// every plan but one of single frames the change falls inside a block. From the block after
// the change on, every step of every player lands within a frame of the host's grid, to 3.4 s
// (and 1.5 s) after the change. (Inside the block that holds the change the plug-in knows
// only the tempo the host gave for the block: the steps there are left out.)
TEST_F(HostTransport, StepsLandOnTheHostsGridFromTheBlockAfterATempoChangeAtEveryBlockPlan) {
    struct tempo_case {
        const char* name;
        double before, after;
        int64_t after_frames; // played after the change
    };
    const tempo_case changes[] = {{"120 to 90 BPM", 120.0, 90.0, 163200}, {"90 to 120 BPM", 90.0, 120.0, 72000}};
    constexpr int64_t press = 10007, change = 50003;
    for (const tempo_case& t : changes) {
        const int64_t length = change + t.after_frames + 4800;
        for (const test_support::block_plan& plan : test_support::host_block_plans()) {
            SCOPED_TRACE(std::string(t.name) + ", blocks of " + plan.name);
            host.transport = recording_host::transport_state{};
            host.transport.tempo = t.before;
            host.transport.tempo_change_frame = change;
            host.transport.tempo_after = t.after;
            open_every_player();
            for (uint8_t key : {arpeggiated_key, sequenced_key, arranged_key, zone_key, free_key})
                host.queue_note(0x90, key, 100, int32_t(press));
            host.play_plan(effect, plan, length);

            // The end of the block that holds the change.
            int64_t block_end = change;
            for (const recording_host::segment& s : host.segments())
                if (s.song_frame < change && change < s.song_frame + s.frames) block_end = s.song_frame + s.frames;
            const auto left_out = [&](const std::vector<int64_t>& grid) {
                std::vector<bool> any;
                for (int64_t f : grid) any.push_back(f > change && f < block_end);
                return any;
            };
            const double pressed_at = host.transport.position_of(press);
            const std::vector<int64_t> on_the_beat = sixteenths_from(host, std::ceil(pressed_at), length);
            const std::vector<int64_t> free = sixteenths_from(host, pressed_at, length);
            ASSERT_GT(on_the_beat.size(), 12u);
            const std::pair<uint8_t, const char*> players[] = {{arpeggiated_key, "the arpeggiator"},
                                                               {sequenced_key, "the step sequencer"},
                                                               {arranged_key, "the arranger"},
                                                               {zone_key, "the MIDI-file zone"}};
            for (const auto& [key, name] : players)
                expect_transport_frames(host.note_on_frames(key), on_the_beat, name, 1, left_out(on_the_beat));
            expect_transport_frames(host.note_on_frames(free_key), free, "the arpeggiator from its key", 1,
                                    left_out(free));
        }
    }
}
