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
constexpr int32_t largest_block = 8192;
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

    // The messages played through every plan render as one frame a block does, up to rounding.
    void renders_alike(const std::function<void(dsp::sampler::layer_audio&)>& set_up,
                       const std::vector<timed_message>& messages, int64_t length);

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

// The largest difference over frames [from, to) of both sides of two renders against the
// reference's peak over the same frames, in dB (-inf: none).
double difference_db(const std::vector<std::vector<float>>& reference, const std::vector<std::vector<float>>& other,
                     int64_t from, int64_t to) {
    double peak = 0.0, most = 0.0;
    for (std::size_t c = 0; c < reference.size(); ++c)
        for (int64_t f = from; f < to; ++f) {
            const float r = reference[c][std::size_t(f)];
            peak = std::max(peak, double(std::fabs(r)));
            most = std::max(most, double(std::fabs(r - other[c][std::size_t(f)])));
        }
    if (most == 0.0) return -INFINITY;
    return 20.0 * std::log10(most / peak);
}

// Held notes of the tone folder's key 60 and others, and the voice limits of the layer's own
// section: a note that brings a key over its voices per key, or the layer over its polyphony,
// pushes the oldest voice out. At every block plan the render is the one-frame-a-block render;
// and at every larger block the same notes without the pushing one render alike up to its frame
// (the pushed voice sounded until then, whatever block the two notes fell in) and differ from
// there (it fades).
TEST_F(HostBlockSizes, AVoiceALimitPushesOutSoundsUpToThePushingNotesFrameAndFadesFromThere) {
    struct row {
        const char* name;
        int32_t voices_per_key, polyphony;
        std::vector<timed_message> notes;
        int64_t pusher; // the frame of the note whose push is looked at: the last note-on there, left out
    };
    const auto held = [](std::initializer_list<std::pair<uint8_t, int64_t>> keys, int64_t off) {
        std::vector<timed_message> m;
        for (const auto& [key, at] : keys) m.push_back({at, 0x90, key, 100});
        for (const auto& [key, at] : keys) m.push_back({std::max(off, at + 1), 0x80, key, 0});
        return m;
    };
    // In the order of their frames, as a host sends them.
    const auto in_time = [](std::vector<timed_message> m) {
        std::stable_sort(m.begin(), m.end(), [](const timed_message& a, const timed_message& b) { return a.frame < b.frame; });
        return m;
    };
    std::vector<timed_message> phrase;
    for (int64_t i = 0; i < 40; ++i) {
        phrase.push_back({1001 + 600 * i, 0x90, 60, 100});
        phrase.push_back({1001 + 600 * i + 2400, 0x80, 60, 0});
    }
    phrase = in_time(phrase);
    const row rows[] = {
        {"five strokes of one key 200 frames apart inside one block: the fifth pushes the first", 4, 1024,
         held({{60, 1101}, {60, 1301}, {60, 1501}, {60, 1701}, {60, 1901}}, 20000), 1901},
        {"a 40-note phrase of one key: a key's release ends its earlier strokes too, the released ones are pushed",
         4, 1024, phrase, 1001 + 600 * 4},
        {"a held note pushed out by its key's fifth voice at frame 14100", 4, 1024,
         held({{60, 1001}, {60, 5000}, {60, 8000}, {60, 11000}, {60, 14100}}, 30000), 14100},
        {"the polyphony limit met: the fourth key pushes the first", 1025, 3,
         held({{60, 1101}, {62, 1301}, {64, 1501}, {67, 1701}}, 20000), 1701},
        {"four keys at one frame over a polyphony of 3: the first never sounds", 1025, 3,
         held({{60, 2001}, {62, 2001}, {64, 2001}, {67, 2001}}, 20000), 2001},
    };
    constexpr int64_t length = 33000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto limits = [&r](dsp::sampler::layer_audio& layer) {
            dsp::sampler::keygroup* section = layer.get_default_section();
            section->voices_per_key.set(r.voices_per_key);
            section->polyphony.set(r.polyphony);
        };
        std::vector<timed_message> without = r.notes;
        const auto pushing = std::find_if(without.rbegin(), without.rend(), [&r](const timed_message& m) {
            return m.frame == r.pusher && m.status == 0x90;
        });
        ASSERT_NE(pushing, without.rend());
        without.erase(std::next(pushing).base());
        std::vector<std::vector<float>> reference;
        for (const block_plan& plan : plans) {
            SCOPED_TRACE(std::string("blocks of ") + plan.name);
            open(limits);
            play(plan, r.notes, length);
            const std::vector<std::vector<float>> heard = host.heard();
            if (reference.empty()) {
                // One frame a block cannot look ahead to the pushing note.
                reference = heard;
                continue;
            }
            EXPECT_LT(difference_db(reference, heard, 0, length), -120.0);
            open(limits);
            play(plan, without, r.pusher + 4800);
            const std::vector<std::vector<float>>& unpushed = host.heard();
            EXPECT_LT(difference_db(heard, unpushed, 0, r.pusher), -120.0) << "the push changed what came before it";
            EXPECT_GT(difference_db(heard, unpushed, r.pusher, r.pusher + 4800), -40.0) << "the push changed nothing";
        }
    }
}

void HostBlockSizes::renders_alike(const std::function<void(dsp::sampler::layer_audio&)>& set_up,
                                   const std::vector<timed_message>& messages, int64_t length) {
    std::vector<std::vector<float>> reference;
    for (const block_plan& plan : plans) {
        SCOPED_TRACE(std::string("blocks of ") + plan.name);
        open(set_up);
        play(plan, messages, length);
        if (reference.empty()) reference = host.heard();
        else EXPECT_LT(difference_db(reference, host.heard(), 0, length), -120.0);
    }
}

// A section of its own for the layer's zones, its volume on CC 20 and its pan on CC 21.
void section_on_controllers(dsp::sampler::layer_audio& layer) {
    dsp::sampler::keygroup_settings settings;
    settings.name = "own";
    const int32_t own = layer.add_keygroup(std::make_unique<dsp::sampler::keygroup>(settings));
    layer.select_unassigned_zones();
    layer.assign_selected_zones_to_section(own);
    ASSERT_EQ(layer.get_first_audio_zone()->get_section_id(), own);
    dsp::sampler::automation_container items = layer.get_automation();
    for (const auto& [cc, parameter] : {std::pair{20, 14}, std::pair{21, 16}}) {
        dsp::sampler::automation_item item;
        item.kind = dsp::sampler::automation_item::kind_midi;
        item.source_number = cc;
        item.target_type = dsp::sampler::automation_item::target_section_parameter;
        item.section_id = own;
        item.parameter = parameter;
        items.add(item);
    }
    layer.set_automation(items);
    dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
    layer.rebuild_structure();
}

void mono(dsp::sampler::layer_audio& layer) { layer.set_output_configuration(dsp::sampler::audio_channel_info(0)); }

// Key 48 held, then CC 7 = 20, CC 11 = 40 and CC 10 = 0 with note 60, at one frame in either
// order, or the controllers a frame before the note (the same on a mono layer, and a section's
// own volume and pan on controllers of their own). The new note's first 5 ms, both sides, are
// those of note 60 struck long after the same controllers (the render less the same render
// without note 60): it starts at the level and pan in force at its frame, while the held note
// glides. The held note's glide starts at the controllers' frame: without note 60 the render is
// the held note's alone up to that frame, moves from the next, and stands at its new level
// 40 ms later. Each row at every block plan, against the one-frame-a-block render too.
TEST_F(HostBlockSizes, ANoteThatComesWithControllersUnderAHeldNoteStartsAtTheirLevelAndPan) {
    struct row {
        const char* name;
        int64_t controllers, note; // frames after the row's controller frame
        bool controllers_first;
    };
    const row rows[] = {
        {"the controllers, then the note at one frame", 0, 0, true},
        {"the note, then the controllers at one frame", 0, 0, false},
        {"the controllers a frame before the note", 0, 1, true},
    };
    struct controls {
        const char* name;
        std::function<void(dsp::sampler::layer_audio&)> set_up;
        std::vector<timed_message> set, back; // back: where the row's levels stand at first
    };
    const controls layer_level = {"the layer's volume, expression and pan", {},
                                  {{0, 0xB0, 7, 20}, {0, 0xB0, 11, 40}, {0, 0xB0, 10, 0}},
                                  {{0, 0xB0, 7, 100}, {0, 0xB0, 11, 127}, {0, 0xB0, 10, 64}}};
    const controls levels[] = {
        layer_level,
        {"a mono layer's volume, expression and pan", mono, layer_level.set, layer_level.back},
        {"a section's volume and pan", section_on_controllers, {{0, 0xB0, 20, 96}, {0, 0xB0, 21, 0}},
         {{0, 0xB0, 20, 116}, {0, 0xB0, 21, 64}}},
    };
    for (const controls& c : levels) {
        SCOPED_TRACE(c.name);
        const std::vector<timed_message>& set = c.set;
        const std::vector<timed_message>& back = c.back;
        constexpr int64_t slot = 14400, five_ms = 240, glide = 1764, first = 1001;
        // Slots: the reference note (the controllers set long before); then per row the held note
        // with the controllers and note 60, and the same without note 60; last the held note alone.
        constexpr int64_t at_in_slot = 4801; // the controllers' frame in a slot
        std::vector<timed_message> messages;
        const auto put = [&](timed_message m, int64_t frame) {
            m.frame = frame;
            messages.push_back(m);
        };
        for (const timed_message& m : back)
            put(m, 1);
        const int64_t reference = first;
        for (const timed_message& m : set)
            put(m, reference);
        put({0, 0x90, 60, 100}, reference + at_in_slot);
        put({0, 0x80, 60, 0}, reference + at_in_slot + 2400);
        for (const timed_message& m : back)
            put(m, reference + at_in_slot + 4800);
        const auto slot_of = [&](std::size_t row, bool with_note) {
            return first + slot * int64_t(1 + 2 * row + (with_note ? 0 : 1));
        };
        const auto held_slot = [&](int64_t base, const row* r, bool with_note) {
            put({0, 0x90, 48, 100}, base + 1000);
            const int64_t at = base + at_in_slot;
            const auto controllers = [&] {
                for (const timed_message& m : set)
                    put(m, at + r->controllers);
            };
            if (r != nullptr && r->controllers_first) controllers();
            if (with_note) put({0, 0x90, 60, 100}, at + r->note);
            if (r != nullptr && !r->controllers_first) controllers();
            if (with_note) put({0, 0x80, 60, 0}, at + r->note + 2400);
            put({0, 0x80, 48, 0}, at + 4800);
            if (r != nullptr)
                for (const timed_message& m : back)
                    put(m, at + 7200);
        };
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            held_slot(slot_of(i, true), &rows[i], true);
            held_slot(slot_of(i, false), &rows[i], false);
        }
        const int64_t alone = first + slot * int64_t(1 + 2 * std::size(rows));
        held_slot(alone, nullptr, false);
        std::stable_sort(messages.begin(), messages.end(),
                         [](const timed_message& a, const timed_message& b) { return a.frame < b.frame; });
        const int64_t length = alone + slot;

        std::vector<std::vector<float>> one_frame_blocks;
        for (const block_plan& plan : plans) {
            SCOPED_TRACE(std::string("blocks of ") + plan.name);
            open(c.set_up);
            play(plan, messages, length);
            const std::vector<std::vector<float>> heard = host.heard();
            ASSERT_EQ(heard.size(), 2u);
            if (one_frame_blocks.empty())
                one_frame_blocks = heard;
            else
                EXPECT_LT(difference_db(one_frame_blocks, heard, 0, length), -120.0);
            const auto at = [&](std::size_t side, int64_t frame) {
                return double(heard[side][std::size_t(frame)]);
            };
            double note_peak = 0.0;
            for (int64_t f = 0; f < five_ms; ++f)
                note_peak = std::max(note_peak, std::fabs(at(0, reference + at_in_slot + f)));
            ASSERT_GT(note_peak, 0.002) << "the reference note sounds";
            for (std::size_t i = 0; i < std::size(rows); ++i) {
                SCOPED_TRACE(rows[i].name);
                const int64_t with = slot_of(i, true) + at_in_slot, without = slot_of(i, false) + at_in_slot;
                double most = 0.0, right = 0.0;
                for (std::size_t side = 0; side < 2; ++side)
                    for (int64_t f = 0; f < five_ms; ++f) {
                        const int64_t k = rows[i].note + f;
                        const double note = at(side, with + k) - at(side, without + k);
                        most = std::max(most, std::fabs(note - at(side, reference + at_in_slot + f)));
                        if (side == 1) right = std::max(right, std::fabs(note));
                    }
                EXPECT_LT(most, 1e-3 * note_peak)
                    << "the new note's first 5 ms differ by up to " << most << ", its peak " << note_peak;
                EXPECT_LT(right, 1e-6) << "the new note is panned hard left from its first frame";

                // The held note without note 60, against the held note alone, on the left (the pan
                // moves towards it, so its gain there is the volumes' alone).
                const int64_t controllers = without + rows[i].controllers;
                const int64_t plain = alone + at_in_slot + rows[i].controllers;
                double before = 0.0, just_after = 0.0;
                for (int64_t f = -2000; f <= 0; ++f)
                    before = std::max(before, std::fabs(at(0, controllers + f) - at(0, plain + f)));
                for (int64_t f = 1; f <= 100; ++f)
                    just_after = std::max(just_after, std::fabs(at(0, controllers + f) - at(0, plain + f)));
                EXPECT_LT(before, 1e-6) << "the held note moved before the controllers' frame";
                EXPECT_GT(just_after, 1e-4)
                    << "the held note's glide had not begun a frame after the controllers";
                // Its new level from 40 ms on: one ratio to the held note alone, found where that
                // is loudest.
                int64_t loudest = controllers + glide;
                for (int64_t f = controllers + glide; f < controllers + glide + 400; ++f)
                    if (std::fabs(at(0, f - controllers + plain)) >
                        std::fabs(at(0, loudest - controllers + plain)))
                        loudest = f;
                const double ratio = at(0, loudest) / at(0, loudest - controllers + plain);
                EXPECT_LT(ratio, 0.5) << "the held note stands lower after the glide";
                double off = 0.0, still_gliding = 0.0;
                for (int64_t f = glide; f < glide + 600; ++f)
                    off = std::max(off, std::fabs(at(0, controllers + f) - ratio * at(0, plain + f)));
                for (int64_t f = glide - 400; f < glide - 300; ++f)
                    still_gliding =
                        std::max(still_gliding, std::fabs(at(0, controllers + f) - ratio * at(0, plain + f)));
                EXPECT_LT(off, 1e-5) << "the held note is at its new level 40 ms after the controllers";
                EXPECT_GT(still_gliding, 1e-4) << "the held note's glide ended early";
            }
        }
    }
}

// A stream of expression (CC 11) under a sustained chord, with notes struck into its glides,
// renders as one frame a block does at every block plan: with nothing after the voices (the
// notes struck into a glide start at the level in force) and with the layer's EQ on (the level
// after the EQ, where a note joins the glide).
TEST_F(HostBlockSizes, AnExpressionStreamUnderAChordRendersAlikeAtEveryBlockPlan) {
    std::vector<timed_message> messages;
    for (uint8_t key : {48, 55, 60, 64}) messages.push_back({1001, 0x90, key, 90});
    for (int64_t i = 0; i < 40; ++i) {
        const int64_t at = 2001 + 997 * i;
        messages.push_back({at, 0xB0, 11, uint8_t(30 + (i * 37) % 97)});
        if (i % 7 == 3) messages.push_back({at + (i % 3), 0x90, 67, 100});
        if (i % 7 == 5) messages.push_back({at, 0x80, 67, 0});
    }
    for (uint8_t key : {48, 55, 60, 64}) messages.push_back({44001, 0x80, key, 0});
    std::stable_sort(messages.begin(), messages.end(),
                     [](const timed_message& a, const timed_message& b) { return a.frame < b.frame; });
    constexpr int64_t length = 48000;
    struct row {
        const char* name;
        std::function<void(dsp::sampler::layer_audio&)> set_up;
    };
    const row rows[] = {
        {"nothing after the voices", {}},
        {"the layer's EQ on", [](dsp::sampler::layer_audio& layer) { layer.set_flags(0x80000000u); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        renders_alike(r.set_up, messages, length);
    }
}

// A dense stream of one controller under a chord, on the layer's expression and on a section's
// volume: a change every 5 ms, then 100 changes at one frame, then 100 changes 10 frames apart,
// with notes struck into the glides. Every change acts at its frame whatever the block size:
// each plan up to 8192 frames renders as one frame a block does.
TEST_F(HostBlockSizes, ADenseControllerStreamRendersAlikeAtEveryBlockPlan) {
    struct row {
        const char* name;
        std::function<void(dsp::sampler::layer_audio&)> set_up;
        uint8_t controller;
    };
    const row rows[] = {
        {"the layer's expression", {}, 11},
        {"a section's volume", section_on_controllers, 20},
    };
    constexpr int64_t length = 48000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<timed_message> messages;
        for (uint8_t key : {48, 55, 60, 64}) messages.push_back({1001, 0x90, key, 90});
        const auto value = [](int64_t i) { return uint8_t(40 + (i * 53) % 87); };
        for (int64_t i = 0; i < 100; ++i) messages.push_back({2001 + 240 * i, 0xB0, r.controller, value(i)});
        for (int64_t i = 0; i < 100; ++i) messages.push_back({30001, 0xB0, r.controller, value(i + 7)});
        for (int64_t i = 0; i < 100; ++i) messages.push_back({36001 + 10 * i, 0xB0, r.controller, value(i + 11)});
        for (const int64_t at : {9001, 30001, 36503}) {
            messages.push_back({at, 0x90, 67, 100});
            messages.push_back({at + 2000, 0x80, 67, 0});
        }
        for (uint8_t key : {48, 55, 60, 64}) messages.push_back({44001, 0x80, key, 0});
        std::stable_sort(messages.begin(), messages.end(),
                         [](const timed_message& a, const timed_message& b) { return a.frame < b.frame; });
        renders_alike(r.set_up, messages, length);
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
