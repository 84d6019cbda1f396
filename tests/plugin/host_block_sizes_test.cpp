// The plug-in in a host of our own (recording_host) that plays the same MIDI and transport in
// blocks of 1, 17, 64, 256 and 1024 frames and in blocks whose size changes every block: what
// the host hears is the same at every size. Notes sound from the frames their events give,
// the notes of the MIDI modules land on the frames the transport gives them, and a layer with
// an LFO, a glide and a filter envelope renders as it does at one frame a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/files/wave_writer.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_waveforms.h"
#include "modulation/midi_region.h"
#include "modulation/midi_region_ex.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "plugin/recording_host.h"
#include "plugin/vst_effect.h"
#include "voice/keygroup.h"
#include "voice/zone.h"
#include "vsthost/oberlune_requests.h"

namespace host_block_sizes {

using test_support::block_plan;
using test_support::recording_host;

constexpr double sample_rate = 48000.0;
constexpr int32_t largest_block = 4096;
const std::vector<block_plan> plans = test_support::host_block_plans(largest_block);

// A mono 16-bit WAV at 48 kHz of a cosine whose period is whole frames, its first frame at the
// peak (so a note is heard from its first frame on), its last 4800 frames a seamless loop.
std::string looped_cosine(uint32_t period) {
    constexpr uint32_t frames = 24000, loop_start = frames - 4800;
    std::string data;
    for (uint32_t f = 0; f < frames; ++f)
        data += testing_support::sample_bytes(
            uint16_t(int16_t(std::lround(16000.0 * std::cos(2.0 * M_PI * double(f % period) / double(period))))), 2);
    return testing_support::riff(testing_support::chunk("fmt ", testing_support::fmt_payload(1, 1, 48000, 16)) +
                                 testing_support::chunk("smpl", testing_support::smpl_payload({{0, loop_start, frames - 1}})) +
                                 testing_support::chunk("data", data));
}

// A mono 16-bit WAV at 48 kHz of one click and silence after it: each note is heard as a click
// on its first frame.
std::string click() {
    std::string data = testing_support::sample_bytes(uint16_t(30000), 2);
    for (int f = 1; f < 256; ++f) data += testing_support::sample_bytes(0, 2);
    return testing_support::riff(testing_support::chunk("fmt ", testing_support::fmt_payload(1, 1, 48000, 16)) +
                                 testing_support::chunk("data", data));
}

// The frames where a click starts: a sound after at least four silent frames.
std::vector<int64_t> clicks_in(const std::vector<float>& heard) {
    std::vector<int64_t> found;
    int64_t silent = 4;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (std::fabs(heard[i]) < 1e-4f) {
            ++silent;
            continue;
        }
        if (silent >= 4) found.push_back(int64_t(i));
        silent = 0;
    }
    return found;
}

struct timed_message {
    int64_t frame;
    uint8_t status, data1, data2;
};

class HostBlockSizes : public ::testing::Test {
public:
    HostBlockSizes() {
        env.set_program_folders(tmp);
        // One layer: rendered on the host's thread, block after block, without waking workers.
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\ncpu cores to use = 1\r\n");
        tmp.file("tone/tone_60.wav", looped_cosine(96)); // 500 Hz at key 60
        tmp.file("click/click_60.wav", click());
    }
    ~HostBlockSizes() override { close(); }

    void close() {
        if (!effect) return;
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }

    // A new plug-in at 48 kHz with a folder of one sample as its layer, which set_up shapes.
    dsp::sampler::layer_audio& open(const std::function<void(dsp::sampler::layer_audio&)>& set_up,
                                    const std::string& instrument = "tone") {
        close();
        host.transport = recording_host::transport_state{};
        host.reset();
        host.keeps_audio = true;
        plugin = new App::CVSTEffect(&recording_host::callback);
        effect = plugin->getAeffect();
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, float(sample_rate));
        effect->dispatcher(effect, effSetBlockSize, 0, largest_block, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        std::string folder = tmp / instrument;
        EXPECT_EQ(effect->dispatcher(effect, effVendorSpecific, vst::oberlune_request::vendor,
                                     vst::oberlune_request::load_file, folder.data(), 0.0f),
                  1);
        dsp::sampler::layer_audio* layer = nullptr;
        project& p = plugin->get_engine().get_project();
        for (std::size_t i = 0; i < p.get_multi_count(); ++i)
            p.get_multi(i).for_each_layer([&](dsp::sampler::layer_audio& l) { layer = &l; });
        EXPECT_NE(layer, nullptr);
        if (set_up) set_up(*layer);
        return *layer;
    }

    // The messages (at song frames) played through the plan's blocks for that many frames;
    // what the first output heard.
    std::vector<float> play(const block_plan& plan, const std::vector<timed_message>& messages, int64_t frames) {
        for (const timed_message& m : messages) host.queue_note(m.status, m.data1, m.data2, int32_t(m.frame));
        host.play_plan(effect, plan, frames);
        return host.heard().at(0);
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    recording_host host;
    App::CVSTEffect* plugin = nullptr;
    AEffect* effect = nullptr;
};

// An assignment of the layer section from a module (or a source of its own) to a destination;
// for a MIDI module's key area (destination note-on) the keys from lower to upper.
void assign(dsp::sampler::layer_audio& layer, int32_t source, int32_t module_id, int32_t destination, float lower,
            float upper) {
    auto a = std::make_unique<dsp::sampler::dsp_modifier>();
    a->set_source_kind(source);
    a->set_source_module_id(module_id);
    a->set_destination(destination);
    a->set_lower(lower);
    a->set_upper(upper);
    dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
    layer.add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(a));
    layer.rebuild_structure();
}

// The largest difference between two renders against the first's peak, in dB (-inf: none).
double difference_db(const std::vector<float>& reference, const std::vector<float>& other) {
    double peak = 0.0, most = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        peak = std::max(peak, double(std::fabs(reference[i])));
        most = std::max(most, double(std::fabs(reference[i] - (i < other.size() ? other[i] : 0.0f))));
    }
    return 20.0 * std::log10(most / peak);
}

// The notes of a phrase at frames no block size divides, overlapping so that each glides from
// the one before, and bends; an LFO of 2 Hz on the pitch, a glide of 100 ms, and an envelope on
// the voices' filter. At every size the render is the one-frame-a-block render, up to rounding.
TEST_F(HostBlockSizes, ALayerWithAnLfoAGlideAndAFilterEnvelopeRendersAlikeAtEveryBlockSize) {
    const auto shape = [](dsp::sampler::layer_audio& layer) {
        auto lfo = dsp::sampler::lfo_dsp_module::create_for_rack("LFO 1", dsp::waveform_sine, layer.get_host_clock());
        lfo->set_frequency(2.0f);
        lfo->set_flag(dsp::sampler::module_restart_per_note, false);
        const int32_t lfo_id = layer.add_dsp_module(std::move(lfo));
        const int32_t glide_id =
            layer.add_dsp_module(dsp::sampler::glide_dsp_module::create_for_rack("GLIDE 1", layer.get_host_clock()));
        dsp::sampler::ahdsr_settings envelope = dsp::sampler::ahdsr_settings::menu_defaults();
        envelope.attack.set(30.0f);
        const int32_t envelope_id = layer.add_dsp_module(std::make_unique<dsp::sampler::ahdsr_dsp_module>(
            "AHDSR 1", 0, dsp::sampler::module_open, envelope, 0, layer.get_host_clock()));
        assign(layer, dsp::sampler::source_lfo, lfo_id, dsp::sampler::destination_pitch, -0.5f, 0.5f);
        assign(layer, dsp::sampler::source_glide, glide_id, dsp::sampler::destination_pitch, 0.0f, 0.0f);
        assign(layer, dsp::sampler::source_ahdsr, envelope_id, dsp::sampler::destination_filter_frequency, 0.0f, 60.0f);
        dsp::sampler::keygroup* section = layer.get_default_section();
        section->set_flag(dsp::sampler::keygroup::flag_filter_on, true);
        section->set_cutoff(300.0f);
    };
    // The folder's layer bends its notes 2 semitones either way: a bend under a note, its ramp
    // crossing blocks, and one back that comes with a note.
    const std::vector<timed_message> phrase = {
        {1001, 0x90, 60, 100}, {9603, 0x90, 64, 90},  {12345, 0x80, 60, 0},   {15001, 0xE0, 0x00, 0x60},
        {20001, 0x90, 67, 80}, {24777, 0x80, 64, 0},  {27333, 0x80, 67, 0},   {30019, 0xE0, 0x00, 0x40},
        {30019, 0x90, 62, 110}, {38234, 0x80, 62, 0},
    };
    constexpr int64_t length = 42000;
    std::vector<float> reference;
    for (const block_plan& plan : plans) {
        SCOPED_TRACE(plan.name);
        open(shape);
        const std::vector<float> heard = play(plan, phrase, length);
        ASSERT_EQ(heard.size(), std::size_t(length));
        if (reference.empty()) {
            reference = heard;
            continue;
        }
        EXPECT_LT(difference_db(reference, heard), -120.0);
    }
}

// What plays the notes of a timing case: the key pressed (held from the press on) and the
// module that takes it, in a layer of the click.
struct note_maker {
    const char* name;
    std::vector<int64_t> presses; // frames after the first press: further presses of the key
    std::function<void(dsp::sampler::layer_audio&)> set_up;
    // Song frames of the notes for a press at song frame `press`, up to `end`.
    std::function<std::vector<int64_t>(int64_t press, int64_t end)> expected;
};

constexpr int64_t beat_frames = 24000; // 120 BPM at 48 kHz
constexpr int64_t sixteenth = beat_frames / 4;

// The sixteenths of the host's grid from the first beat at or after the press.
std::vector<int64_t> sixteenths_from_the_next_beat(int64_t press, int64_t end) {
    std::vector<int64_t> frames;
    for (int64_t f = (press + beat_frames - 1) / beat_frames * beat_frames; f < end; f += sixteenth) frames.push_back(f);
    return frames;
}

void take_keys(dsp::sampler::layer_audio& layer, int32_t module_id, int32_t low, int32_t high) {
    assign(layer, 0, module_id, dsp::sampler::destination_note_on, float(low), float(high));
}

std::vector<note_maker> note_makers() {
    using arp = dsp::sampler::arpeggiator_dsp_module;
    const auto arpeggiator = [](int32_t options) {
        return [options](dsp::sampler::layer_audio& layer) {
            const int32_t id = layer.add_dsp_module(std::make_unique<arp>("ARPEGG 1", 0, 0, layer.get_host_clock(), -1,
                                                                          options, 0, 0.0f, 0, 1, arp::mode_up,
                                                                          midi::midi_region(960), std::string(), 0));
            take_keys(layer, id, 0, 127);
        };
    };
    // Sixteenths of key 60 over a bar, looping.
    const auto sixteenths_of_60 = [] {
        midi::midi_region pattern(960);
        for (int32_t t = 0; t < 3840; t += 240) pattern.add_event(midi::region_event::kind_note, t, t + 120, 0, 60, 100);
        pattern.start = 0;
        pattern.end = 3840;
        pattern.play_mode = midi::midi_region::play_loop;
        return pattern;
    };
    return {
        {"host notes at frames no block size divides", {4801, 9999, 12346}, [](dsp::sampler::layer_audio&) {},
         [](int64_t press, int64_t) { return std::vector<int64_t>{press, press + 4801, press + 9999, press + 12346}; }},
        {"arpeggiator on the host's grid", {}, arpeggiator(arp::option_sync), sixteenths_from_the_next_beat},
        {"arpeggiator running free from its key", {}, arpeggiator(0),
         [](int64_t press, int64_t end) {
             std::vector<int64_t> frames;
             for (int64_t f = press; f < end; f += sixteenth) frames.push_back(f);
             return frames;
         }},
        {"step sequencer from the next beat", {},
         [](dsp::sampler::layer_audio& layer) {
             using seq = dsp::sampler::step_sequenzer_midi_module;
             auto sequencer = seq::create_for_rack("STEP SEQ 1", layer.get_host_clock());
             for (int32_t i = 0; i < 16; ++i) sequencer->set_step(i, 1.0f);
             sequencer->set_sequencer_flag(seq::start_on_beat, true);
             sequencer->set_changed(true);
             take_keys(layer, layer.add_dsp_module(std::move(sequencer)), 0, 127);
         },
         sixteenths_from_the_next_beat},
        {"MIDI-file zone from its key", {},
         [sixteenths_of_60](dsp::sampler::layer_audio& layer) {
             midi::midi_region_ex region;
             region.assign_and_rebuild(sixteenths_of_60());
             dsp::sampler::zone_settings keys;
             keys.key_low = keys.key_high = keys.root_key = 60;
             layer.add_zone(dsp::sampler::zone(keys, region, nullptr));
             layer.set_layer_value_normalized(13, 1.0f); // the zone's key plays the zone only
         },
         [](int64_t press, int64_t end) {
             std::vector<int64_t> frames;
             for (int64_t f = press; f < end; f += sixteenth) frames.push_back(f);
             return frames;
         }},
        {"arranger from the next beat", {},
         [sixteenths_of_60](dsp::sampler::layer_audio& layer) {
             using arranger = dsp::sampler::arranger_dsp_module;
             auto made = std::make_unique<arranger>("ARRANGER 1", 0, dsp::sampler::module_open, layer.get_host_clock(),
                                                    arranger::start_next_beat,
                                                    dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100),
                                                    arranger::mode_single, 0, 0);
             // In the slot of key 60 alone.
             made->set_track_region(0, arranger::single_slot_base + 60, sixteenths_of_60());
             take_keys(layer, layer.add_dsp_module(std::move(made)), 0, 127);
         },
         sixteenths_from_the_next_beat},
    };
}

// Each note maker in a host whose transport plays from an odd song frame, the key pressed at
// a frame off the grid, at every block size: every note is heard within a frame of where the
// MIDI or the transport puts it, and the renders agree to the frame.
TEST_F(HostBlockSizes, NotesAndTheMidiModulesStepsSoundOnTheFramesTheTransportGives) {
    // Four notes of each maker: the last sixteenth from the next beat is due at frame 30000.
    constexpr int64_t song_start = 60001, press_after = 10007, length = 30400;
    for (const note_maker& maker : note_makers()) {
        for (const block_plan& plan : plans) {
            SCOPED_TRACE(std::string(maker.name) + ", blocks of " + plan.name);
            open(maker.set_up, "click");
            host.transport.song_frame = song_start;
            std::vector<timed_message> presses = {{press_after, 0x90, 60, 100}};
            for (int64_t later : maker.presses) presses.push_back({press_after + later, 0x90, 60, 100});
            const std::vector<float> heard = play(plan, presses, length);
            std::vector<int64_t> expected;
            for (int64_t f : maker.expected(song_start + press_after, song_start + length - 256)) expected.push_back(f - song_start);
            const std::vector<int64_t> found = clicks_in(heard);
            ASSERT_GE(found.size(), expected.size());
            ASSERT_GE(expected.size(), 4u);
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_LE(std::abs(found[i] - expected[i]), 1) << "note " << i << " at " << found[i] << ", expected "
                                                               << expected[i];
        }
    }
}

// Messages of one frame act in the order the host sends them, at every block size: each row
// holds key 60, sends its two messages at one frame, and lifts pedal and key 300 ms later.
TEST_F(HostBlockSizes, MessagesOfOneFrameActInTheOrderTheHostSendsThem) {
    struct row {
        const char* name;
        std::vector<timed_message> at_once; // frames unused: all at the row's frame
        bool sounds_after;                  // 100 ms after it
    };
    const timed_message pedal_down = {0, 0xB0, 64, 127}, note_off = {0, 0x80, 60, 0}, note_on = {0, 0x90, 60, 100},
                        all_notes_off = {0, 0xB0, 123, 0};
    const row rows[] = {
        {"pedal down, then the note-off: the pedal holds the note", {pedal_down, note_off}, true},
        {"the note-off, then pedal down: the note has ended", {note_off, pedal_down}, false},
        {"a note-on, then all notes off: it ends at once", {note_on, all_notes_off}, false},
        {"all notes off, then a note-on: it plays", {all_notes_off, note_on}, true},
        {"the key's note-off, then its note-on: it plays again", {note_off, note_on}, true},
        {"the key's note-on, then its note-off: the note-off ends it", {note_on, note_off}, false},
    };
    constexpr int64_t slot = 28800, first = 1001, at = 4801, lift = 19201, listen = 4800, window = 2048;
    std::vector<timed_message> messages;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const int64_t start = first + int64_t(i) * slot;
        messages.push_back({start, 0x90, 60, 100});
        for (timed_message m : rows[i].at_once) {
            m.frame = start + at;
            messages.push_back(m);
        }
        messages.push_back({start + lift, 0xB0, 64, 0});
        messages.push_back({start + lift, 0x80, 60, 0});
    }
    const int64_t length = first + int64_t(std::size(rows)) * slot;
    const auto rms = [](const std::vector<float>& x, int64_t from) {
        double sum = 0.0;
        for (int64_t i = from; i < from + window; ++i) sum += double(x[std::size_t(i)]) * double(x[std::size_t(i)]);
        return std::sqrt(sum / double(window));
    };
    for (const block_plan& plan : plans) {
        SCOPED_TRACE(std::string("blocks of ") + plan.name);
        open({});
        const std::vector<float> heard = play(plan, messages, length);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].name);
            const int64_t start = first + int64_t(i) * slot;
            EXPECT_GT(rms(heard, start + 2400), 0.01) << "the held note sounds before";
            if (rows[i].sounds_after) {
                EXPECT_GT(rms(heard, start + at + listen), 0.01);
            } else {
                EXPECT_EQ(rms(heard, start + at + listen), 0.0);
            }
        }
    }
}

// Controllers that come with a note, before or after its note-on at its frame, are where it
// starts, at every block size: its first 5 ms, both sides, are those of the same note with the
// controller set long before, not a glide from the value before.
TEST_F(HostBlockSizes, ControllersThatComeWithANoteAreWhereItStarts) {
    struct row {
        const char* name;
        timed_message set, back; // the controller, and the value a channel starts with
    };
    const row rows[] = {
        {"volume 20", {0, 0xB0, 7, 20}, {0, 0xB0, 7, 100}},
        {"volume 0", {0, 0xB0, 7, 0}, {0, 0xB0, 7, 100}},
        {"expression 40", {0, 0xB0, 11, 40}, {0, 0xB0, 11, 127}},
        {"pan hard left", {0, 0xB0, 10, 0}, {0, 0xB0, 10, 64}},
        {"bend fully up", {0, 0xE0, 0x7F, 0x7F}, {0, 0xE0, 0x00, 0x40}},
    };
    // In units of 100 ms: the controller, the note with it set long before; back; the note with
    // the controller just before its note-on; back; the note with it just after; back.
    constexpr int64_t unit = 4800, note_length = 1200, five_ms = 240, first = 1001;
    constexpr int64_t set_long_before = 0, long_before = 2 * unit, back_1 = 3 * unit, before = 5 * unit + 7,
                      back_2 = 6 * unit, after = 8 * unit + 13, back_3 = 9 * unit, row_length = 12 * unit;
    std::vector<timed_message> messages;
    const auto at = [&](timed_message m, int64_t frame) {
        m.frame = frame;
        messages.push_back(m);
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const int64_t base = first + int64_t(i) * row_length;
        at(r.set, base + set_long_before);
        at({0, 0x90, 60, 100}, base + long_before);
        at({0, 0x80, 60, 0}, base + long_before + note_length);
        at(r.back, base + back_1);
        at(r.set, base + before);
        at({0, 0x90, 60, 100}, base + before);
        at({0, 0x80, 60, 0}, base + before + note_length);
        at(r.back, base + back_2);
        at({0, 0x90, 60, 100}, base + after);
        at(r.set, base + after);
        at({0, 0x80, 60, 0}, base + after + note_length);
        at(r.back, base + back_3);
    }
    const int64_t length = first + int64_t(std::size(rows)) * row_length;
    for (const block_plan& plan : plans) {
        SCOPED_TRACE(std::string("blocks of ") + plan.name);
        open({});
        play(plan, messages, length);
        const std::vector<std::vector<float>>& heard = host.heard();
        ASSERT_EQ(heard.size(), 2u);
        // The peak of a note's first 5 ms, both sides.
        const auto peak_at = [&](int64_t from) {
            double peak = 0.0;
            for (const std::vector<float>& side : heard)
                for (int64_t f = from; f < from + five_ms; ++f) peak = std::max(peak, double(std::fabs(side[std::size_t(f)])));
            return peak;
        };
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].name);
            const int64_t base = first + int64_t(i) * row_length;
            if (rows[i].set.data1 == 7 && rows[i].set.data2 == 0) {
                // The layer's volume curve comes to -55 dB at 0 (the General MIDI parts of
                // the render tool are silent there).
                EXPECT_LT(peak_at(base + long_before), 0.001) << "volume 0 is the layer's quietest";
            } else {
                EXPECT_GT(peak_at(base + long_before), 0.002) << "the note set long before sounds";
            }
            for (const int64_t start : {base + before, base + after}) {
                SCOPED_TRACE(start == base + before ? "set just before its note-on" : "set just after its note-on");
                double most = 0.0;
                for (std::size_t c = 0; c < 2; ++c)
                    for (int64_t f = 0; f < five_ms; ++f)
                        most = std::max(most, double(std::fabs(heard[c][std::size_t(start + f)] -
                                                               heard[c][std::size_t(base + long_before + f)])));
                EXPECT_LT(most, 1e-3) << "the first 5 ms differ by up to " << most << ", the note's peak "
                                      << peak_at(base + long_before);
            }
        }
    }
}

} // namespace host_block_sizes
