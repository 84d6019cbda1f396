#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "fx/core/render_buffers.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arrange_engine.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_region_ex.h"
#include "modulation/play_back_list.h"
#include "voice/voice.h"

using dsp::sampler::layer_audio;
using midi::midi_message;

namespace {

constexpr int32_t block_frames = 256;
constexpr uint32_t layer_flag_zones_consume_keys = 0x08000000;

// A region of eighth notes (tick, key) in a bar, played once.
midi::midi_region_ex region_of(std::initializer_list<std::pair<int32_t, int32_t>> notes) {
    midi::midi_region r(960);
    for (const auto& [tick, key] : notes) r.add_event(midi::region_event::kind_note, tick, tick + 480, 0, uint8_t(key), 100);
    r.start = 0;
    r.end = 3840;
    r.play_mode = 1;
    r.tempo = 120.0;
    midi::midi_region_ex region;
    region.assign_and_rebuild(r);
    return region;
}

// A layer on a clock at 120 bpm with one looping audio zone over every key; modules and
// MIDI-file zones are added by the tests. Blocks run as the project runs them: the clock's
// block size first, the clock's advance after.
struct module_layer {
    module_layer() : data(40000, 0.5f), scratch(block_frames) {
        clock.set_sample_rate(44100.0);
        clock.set_tempo(120.0);
        channels[0] = data.data();
        source = std::make_unique<audio::static_buffer_sample_source>(channels, int64_t(data.size()), 1, 0, 44100.0f);
        dsp::sampler::multi_host_objects host;
        host.clock = &clock;
        layer = std::make_unique<layer_audio>("modules", 0, host, nullptr);
        dsp::sampler::zone_settings s;
        s.play_mode = dsp::sampler::zone::play_loop_forward;
        hold([&] { layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source.get(), nullptr, "flat"))); });
    }
    ~module_layer() { hold([&] { layer->reset_hard(); }); }

    template <class F>
    void hold(F f) {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> lock(layer->get_layer_lock());
        f();
    }

    // An arpeggiator (mode up, one octave) whose key area is low..high.
    dsp::sampler::arpeggiator_dsp_module& add_arpeggiator(int32_t low, int32_t high) {
        auto made = std::make_unique<dsp::sampler::arpeggiator_dsp_module>(
            "ARPEGGIATOR", 7, 0, &clock, -1, 0, 0, 0.0f, 0, 1, dsp::sampler::arpeggiator_dsp_module::mode_up,
            midi::midi_region(960), "", 0);
        auto& arp = static_cast<dsp::sampler::arpeggiator_dsp_module&>(layer->get_modules().add(std::move(made)));
        add_key_area(arp.get_module_id(), low, high);
        return arp;
    }
    void add_key_area(int32_t module_id, int32_t low, int32_t high) {
        auto area = std::make_unique<dsp::sampler::dsp_modifier>();
        area->set_destination(dsp::sampler::destination_note_on);
        area->set_source_module_id(module_id);
        area->set_upper(float(high));
        area->set_lower(float(low));
        hold([&] {
            layer->add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(area));
            layer->rebuild_structure();
        });
    }
    // A MIDI-file zone over low..high (root 60) whose region plays the notes (tick, key) for an
    // eighth note each, once.
    void add_midi_zone(int32_t low, int32_t high, std::initializer_list<std::pair<int32_t, int32_t>> notes) {
        const midi::midi_region_ex region = region_of(notes);
        dsp::sampler::zone_settings s;
        s.key_low = low;
        s.key_high = high;
        s.root_key = 60;
        hold([&] { layer->add_zone(dsp::sampler::zone(s, region, nullptr)); });
    }

    void send(uint8_t status, uint8_t key, uint8_t velocity = 100) {
        layer->receive_midi_message(midi_message(status, key, velocity, 0, 0), false);
    }
    // Runs blocks for about `seconds`, gathering the keys of every voice that sounded.
    void run(double seconds) {
        for (int64_t done = 0; done < int64_t(seconds * 44100.0); done += block_frames) {
            clock.set_block_size(block_frames);
            layer->process_block(block_frames, scratch);
            clock.advance();
            for (dsp::sampler::voice& v : layer->get_voices().get_list()) keys.insert(v.get_limit_key());
        }
    }

    media_synchronization clock;
    std::vector<float> data;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
    std::unique_ptr<layer_audio> layer;
    dsp::sampler::render_buffers scratch;
    std::set<int32_t> keys;
};

} // namespace

TEST(LayerModules, AnArpeggiatorTakesTheKeysOfItsAreaAndPlaysThem) {
    module_layer l;
    l.add_arpeggiator(48, 72);
    l.send(0x90, 60);
    l.run(1.0);
    // A sixteenth step at 120 bpm: about eight steps in a second, each a note-on and a note-off.
    EXPECT_GE(l.layer->get_note_serial(), 12) << "the arpeggiator's notes reach the layer";
    EXPECT_EQ(l.keys, (std::set<int32_t>{60}));
    EXPECT_EQ(l.layer->get_arrange_engine()->size(), 1u);

    l.send(0x90, 80);
    l.run(0.01);
    EXPECT_TRUE(l.keys.contains(80)) << "a key outside the area plays the sections";
}

TEST(LayerModules, AMidiFileZonePlaysItsRegionTransposedAndConsumesWithBit27) {
    struct row {
        bool consume;
        int32_t key;
        std::set<int32_t> expected;
    };
    const row rows[] = {
        {true, 62, {66, 69}},     // transposed by 62 - 60; the key itself is taken
        {false, 62, {62, 66, 69}}, // the key plays the sections too
        {true, 50, {50}},          // outside the zone: nothing starts
    };
    for (const row& r : rows) {
        module_layer l;
        if (r.consume) l.layer->set_flags(layer_flag_zones_consume_keys);
        l.add_midi_zone(60, 72, {{0, 64}, {480, 67}});
        l.send(0x90, uint8_t(r.key));
        l.run(0.6);
        EXPECT_EQ(l.keys, r.expected) << r.key << (r.consume ? " consumed" : "");
    }
}

TEST(LayerModules, NotesOutsideTheKeyRangeAreMarkedAndOfferedToNothing) {
    module_layer l;
    l.add_arpeggiator(0, 127);
    l.layer->set_key_range_low(40);
    l.layer->set_key_range_high(80);
    midi::held_note inside{60, 60, 0, 0, 0, 100};
    midi::held_note outside{90, 90, 0, 0, 0, 100};
    EXPECT_TRUE(l.layer->module_note_on(inside, 0));
    EXPECT_FALSE(l.layer->module_note_on(outside, 0));
    EXPECT_EQ(outside.flags & 0x20, 0x20);
    EXPECT_EQ(inside.flags & 0x20, 0);
}

TEST(LayerModules, TracksStopBeforeTheirModuleGoes) {
    module_layer l;
    l.add_arpeggiator(48, 72);
    l.send(0x90, 60);
    l.run(0.2);
    ASSERT_EQ(l.layer->get_arrange_engine()->size(), 1u);
    // Its key area names it only as a destination, so the module counts as unused.
    l.hold([&] { l.layer->remove_orphaned_modules(); });
    EXPECT_EQ(l.layer->get_modules().size(), 0u);
    EXPECT_EQ(l.layer->get_arrange_engine()->size(), 0u);
    l.run(0.2); // nothing reads the module any more (the sanitizers watch)
}

TEST(LayerModules, AllSoundOffAndTheHardResetStopEveryTrack) {
    module_layer l;
    l.add_midi_zone(60, 72, {{0, 64}});
    for (uint8_t last : {uint8_t(0x78), uint8_t(0)}) {
        l.send(0x90, 62);
        l.run(0.05);
        ASSERT_EQ(l.layer->get_arrange_engine()->size(), 1u);
        if (last != 0) l.send(0xB0, last, 0); // all sound off
        else l.hold([&] { l.layer->reset_hard(); });
        l.run(0.02);
        EXPECT_EQ(l.layer->get_arrange_engine()->size(), 0u);
        EXPECT_EQ(l.layer->get_play_back_list()->size(), 0u);
    }
}

// On a layer that hears every channel a MIDI-file zone's track belongs to the channel of its
// key: another channel's release or all-sound-off leaves it playing, its own ends it.
TEST(LayerModules, OnALayerOnEveryChannelAZoneTrackEndsWithItsOwnChannel) {
    module_layer l;
    l.layer->set_midi_input(0, -1);
    l.add_midi_zone(60, 72, {{0, 64}});
    l.send(0x90, 62);
    l.send(0x91, 62);
    l.run(0.05);
    const midi::arrange_engine* engine = l.layer->get_arrange_engine();
    ASSERT_NE(engine, nullptr);
    const struct {
        uint8_t status, data1;
        std::size_t tracks_left;
    } steps[] = {
        {0x81, 62, 1},   // channel 2 lets go of the key: channel 1's track plays on
        {0xB2, 120, 1},  // all-sound-off on channel 3, which holds nothing
        {0xB1, 120, 1},  // nor does channel 2 any more
        {0xB0, 120, 0},  // channel 1's own all-sound-off
    };
    ASSERT_EQ(engine->size(), 2u);
    for (const auto& step : steps) {
        l.send(step.status, step.data1, 0);
        l.run(0.02);
        EXPECT_EQ(engine->size(), step.tracks_left) << std::hex << int(step.status);
    }
    EXPECT_EQ(l.layer->get_play_back_list()->size(), 0u);
}

TEST(LayerModules, AMidiFilePreviewTogglesPerFile) {
    module_layer l;
    const midi::midi_region_ex first = region_of({{0, 64}});
    const midi::midi_region_ex second = region_of({{0, 71}});
    const dsp::sampler::midi_file_identity one{1, "grooves", "one.mid"};
    const dsp::sampler::midi_file_identity two{1, "grooves", "two.mid"};

    l.layer->toggle_midi_file_preview(first, one, true);
    l.run(0.1);
    EXPECT_TRUE(l.layer->is_previewing_midi_file(one));
    EXPECT_FALSE(l.layer->is_previewing_midi_file(two));
    EXPECT_EQ(l.keys, (std::set<int32_t>{64}));

    l.layer->toggle_midi_file_preview(second, two, true);
    l.keys.clear();
    l.run(0.1);
    EXPECT_TRUE(l.layer->is_previewing_midi_file(two)) << "another file restarts the preview with it";
    EXPECT_FALSE(l.layer->is_previewing_midi_file(one));
    EXPECT_TRUE(l.keys.contains(71));

    l.layer->toggle_midi_file_preview(second, two, true);
    l.run(0.05);
    EXPECT_FALSE(l.layer->is_previewing_midi_file(two)) << "the same file again stops it";
}

TEST(LayerModules, APlayedRegionIsNoFilePreview) {
    module_layer l;
    midi::midi_region_ex region = region_of({{0, 67}});
    l.layer->play_midi_region(nullptr);
    EXPECT_EQ(l.layer->get_arrange_engine(), nullptr) << "nothing for a missing region";
    l.layer->play_midi_region(&region);
    l.run(0.1);
    EXPECT_EQ(l.keys, (std::set<int32_t>{67}));
    EXPECT_FALSE(l.layer->is_previewing_midi_file({1, "grooves", "one.mid"}));
}
