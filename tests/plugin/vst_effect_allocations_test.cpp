// The plug-in's render takes nothing from the heap once the host has set the sample rate and
// the block size: every note, voice, modulator, crossfade build and streamed page it needs comes
// from pools filled outside the audio thread. Counted on every thread that renders (the host's
// audio thread here and the engine's worker), for every allocation, not only operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/direct_from_mem.h"
#include "audio/cache/paged_memory.h"
#include "audio/cache/stream_test_support.h"
#include "audio_thread_allocations.h"
#include "base/test_environment.h"
#include "engine/automation/automation_item.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_waveforms.h"
#include "plugin/vst_effect.h"
#include "voice/keygroup.h"
#include "voice/voice.h"
#include "voice/zone.h"

namespace {

intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A host that names itself Ardour, which takes edits on its audio thread; it counts them.
std::atomic<int> ardour_edit_calls{0};
intptr_t ardour_named_host(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "Ardour"); return 1;
    case audioMasterBeginEdit:
    case audioMasterAutomate:
    case audioMasterEndEdit: ardour_edit_calls.fetch_add(1); return 0;
    default: return 0;
    }
}

constexpr uint64_t sample_frames = 60000;
constexpr int32_t block = 256;
constexpr int32_t zone_keys = 16;

struct zone_plan {
    bool streamed;
    audio::loop_region loop;
    int32_t play_mode;
    bool reverse;
    bool pitch_and_time;
};

// Eight zones of sixteen keys each: looped with crossfades, streamed and in memory, reversed and
// forward, two of them pitch-and-time. The loops lie where held notes reach their ends.
const zone_plan plans[] = {
    {false, audio::loop_region(1, 2000, 8000, 1500, 0), dsp::sampler::zone::play_loop_forward, false, false},
    {true, audio::loop_region(1, 2000, 8000, 1500, 0), dsp::sampler::zone::play_loop_forward, false, false},
    {false, audio::loop_region(1, 40000, 58000, 1500, 0), dsp::sampler::zone::play_loop_forward, true, false},
    {true, audio::loop_region(1, 40000, 58000, 1500, 0), dsp::sampler::zone::play_loop_forward, true, false},
    {false, audio::loop_region(1, 2000, 9000, 1000, 0), dsp::sampler::zone::play_loop_forward, false, true},
    {true, audio::loop_region(1, 2000, 9000, 1000, 0), dsp::sampler::zone::play_loop_forward, false, true},
    {true, audio::loop_region(2, 3000, 9000, 0, 0), dsp::sampler::zone::play_loop_forward_backward, false, false},
    {false, audio::loop_region(0, 0, 0, 0, 0), dsp::sampler::zone::play_sample, true, false},
};

class VstEffectAllocations : public ::testing::Test {
protected:
    VstEffectAllocations() {
        env.set_program_folders(tmp);
        // A worker renders beside the host's thread.
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\ncpu cores to use = 2\r\n");
        disk.run();
    }
    ~VstEffectAllocations() override { disk.stop(); }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // The layer a load would make: the zones over the two samples, an LFO on every voice's
    // pitch and volume.
    std::unique_ptr<dsp::sampler::layer_audio> make_layer() {
        auto layer = std::make_unique<dsp::sampler::layer_audio>("allocations", 0);
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        for (std::size_t i = 0; i < std::size(plans); ++i) {
            const zone_plan& p = plans[i];
            dsp::sampler::zone_sample part(p.streamed ? static_cast<audio::audio_sample_source*>(&streamed)
                                                      : static_cast<audio::audio_sample_source*>(&whole),
                                           nullptr, p.streamed ? "streamed" : "in memory");
            part.set_loop(p.loop);
            if (p.pitch_and_time) part.set_elastique_mode(1);
            dsp::sampler::zone_settings s;
            s.key_low = int32_t(i) * zone_keys;
            s.key_high = s.key_low + zone_keys - 1;
            s.root_key = s.key_low + zone_keys / 2;
            s.play_mode = p.play_mode;
            s.flags = p.reverse ? dsp::sampler::zone::flag_reverse : 0;
            layer->add_zone(dsp::sampler::zone(s, part));
        }
        layer->get_modules().add(std::make_unique<dsp::sampler::lfo_dsp_module>(
            "LFO", 1, 0, dsp::waveform_sine, 0, 5.0f, 50.0f, 0.0f, 100.0f, 21, nullptr));
        for (int32_t destination : {dsp::sampler::destination_pitch, dsp::sampler::destination_volume}) {
            auto a = std::make_unique<dsp::sampler::dsp_modifier>();
            a->set_id(destination);
            a->set_source_kind(dsp::sampler::source_lfo);
            a->set_source_module_id(1);
            a->set_destination(destination);
            a->set_lower(destination == dsp::sampler::destination_pitch ? -0.5f : -6.0f);
            a->set_upper(destination == dsp::sampler::destination_pitch ? 0.5f : 0.0f);
            layer->get_default_section()->modifiers().add(std::move(a));
        }
        return layer;
    }

    // A fresh plug-in as a host starts it: rate, block size, on.
    App::CVSTEffect* open_plugin(audioMasterCallback host = &quiet_host) {
        auto* plugin = new App::CVSTEffect(host);
        effect = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
        return plugin;
    }

    // The host's thread: notes and the block, each marked as the audio thread.
    void send(std::vector<VstMidiEvent>& notes) {
        std::vector<char> storage(sizeof(VstEvents) + notes.size() * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = int32_t(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) VstEventSlots(events)[i] = reinterpret_cast<VstEvent*>(&notes[i]);
        const audio::audio_thread_scope audio_thread;
        dispatch(effProcessEvents, 0, 0, events);
    }
    void render(float** outputs) {
        const audio::audio_thread_scope audio_thread;
        effect->processReplacing(effect, nullptr, outputs, block);
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    synchronization::async_task disk{1024};
    quendel::filez::paged_memory pages{4096};
    audiofiles::cache::direct_from_disk_async_ex streamed{disk, testing_support::memory_stream_wav(sample_frames, 2),
                                                          pages, 4096, 0};
    audiofiles::cache::direct_from_mem whole{testing_support::memory_stream_wav(sample_frames, 2),
                                             memory::heap_memory::instance(), 0};
    AEffect* effect = nullptr;
};

VstMidiEvent note(uint8_t status, uint8_t key, uint8_t velocity, int32_t offset) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = int32_t(sizeof e);
    e.deltaFrames = offset;
    e.midiData[0] = char(status);
    e.midiData[1] = char(key);
    e.midiData[2] = char(velocity);
    return e;
}

// The counter sees malloc and operator new on a thread inside the scope, and nothing outside it.
TEST(AudioThreadAllocations, CountsEveryHeapCallInsideTheScopeOnly) {
    testing_support::audio_thread_allocations counter;
    void* outside = std::malloc(24);
    std::free(outside);
    std::thread([] {
        const audio::audio_thread_scope audio_thread;
        void* p = std::malloc(24);
        p = std::realloc(p, 4000);
        std::free(p);
        delete new std::string(100, 'x');
    }).join();
    EXPECT_GE(counter.allocations(), 3u);
    EXPECT_GE(counter.frees(), 2u);
}

TEST_F(VstEffectAllocations, AThousandBlocksOfTwoThousandNotesAllocateNothingOnTheAudioThread) {
    App::CVSTEffect* plugin = open_plugin();

    // What a load does off the audio thread: the streamed sample's pages read and its pools
    // topped up, the layer made and installed.
    streamed.pre_read(0, int64_t(sample_frames), true);
    while (streamed.get_resident_pages() < streamed.get_page_count()) std::this_thread::yield();
    audiofiles::cache::direct_from_disk_async_ex::reserve_pools(256);
    plugin->get_engine().add_layer(make_layer());
    ASSERT_EQ(plugin->get_engine().get_project().get_layer_count(), 1u);

    std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(block));
    std::vector<float*> outputs;
    for (auto& c : out) outputs.push_back(c.data());
    std::size_t allocations = 0, frees = 0, notes_sent = 0;
    float peak = 0.0f;
    bool finite = true;
    {
        testing_support::audio_thread_allocations counter;
        for (int b = 0; b < 1000; ++b) {
            // Two notes a block, each held for 40 blocks (past its zone's loop end), walking
            // over every zone's keys.
            std::vector<VstMidiEvent> notes;
            for (int k = 0; k < 2; ++k) {
                const int n = 2 * b + k;
                notes.push_back(note(0x90, uint8_t((n * 37) % 128), uint8_t(40 + n % 80), 17 + 100 * k));
                if (b >= 40) notes.push_back(note(0x80, uint8_t(((n - 80) * 37) % 128), 64, 60 + 100 * k));
                ++notes_sent;
            }
            send(notes);
            render(outputs.data());
            for (const auto& c : out)
                for (float v : c) {
                    finite = finite && std::isfinite(v);
                    peak = std::max(peak, std::fabs(v));
                }
        }
        allocations = counter.allocations();
        frees = counter.frees();
    }
    EXPECT_EQ(notes_sent, 2000u);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_EQ(dsp::sampler::voice::log_refused_voices(), 0u) << "every note found its voice";
    EXPECT_EQ(dsp::sampler::voice::get_failed_voice_count(), 0u);
    // The voices reached their loops' crossfades: the audio thread queued the pages, the
    // builder made them.
    dsp::sampler::layer_audio& layer = plugin->get_engine().get_project().get_selected_multi()[0];
    std::size_t with_pages = 0;
    for (const auto& z : layer.get_zones()) {
        z->sample().get_source().wait_for_builds();
        with_pages += z->sample().get_source().get_current_page_count() != 0 ? 1 : 0;
    }
    EXPECT_EQ(with_pages, 6u) << "every zone with a crossfade";
    EXPECT_TRUE(finite);
    EXPECT_GT(peak, 0.05f) << "the notes sounded";
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

// A sustain pedal holding thousands of notes: every note struck and let go under it, eight a
// block, then the pedal up in one block, releasing them all. Whatever the count, the audio
// thread takes nothing from the heap: 2,000 notes over every key of one channel, 300 notes on
// 8 keys, and 2,000 notes on 125 keys of 16 channels of a layer that hears every channel (each
// channel's pedal holds its own). The layer's polyphony of 64 keeps the voices few.
TEST_F(VstEffectAllocations, APedalHoldingThousandsOfNotesAndLetGoTakesNothingFromTheHeapOnTheAudioThread) {
    struct row {
        const char* name;
        int notes, keys, channels;
    };
    const row rows[] = {
        {"2,000 notes on every key of one channel", 2000, 128, 1},
        {"300 notes on 8 keys", 300, 8, 1},
        {"2,000 notes on 125 keys of 16 channels", 2000, 125, 16},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        App::CVSTEffect* plugin = open_plugin();
        auto layer = std::make_unique<dsp::sampler::layer_audio>("pedal", 0);
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            dsp::sampler::zone_sample part(&whole, nullptr, "in memory");
            layer->add_zone(dsp::sampler::zone(dsp::sampler::zone_settings{}, part));
            layer->get_default_section()->polyphony.set(64);
        }
        layer->set_midi_input(0, r.channels > 1 ? -1 : 0);
        dsp::sampler::layer_audio& playing = *layer;
        plugin->get_engine().add_layer(std::move(layer));
        std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(block));
        std::vector<float*> outputs;
        for (auto& c : out) outputs.push_back(c.data());
        const auto pedal = [&](uint8_t value) {
            std::vector<VstMidiEvent> events;
            for (int channel = 0; channel < r.channels; ++channel)
                events.push_back(note(uint8_t(0xB0 | channel), 64, value, 100));
            return events;
        };
        // Once before the count: a note and the pedal, as any session begins.
        std::vector<VstMidiEvent> first = pedal(127);
        first.push_back(note(0x90, 60, 100, 120));
        first.push_back(note(0x80, 60, 0, 130));
        send(first);
        render(outputs.data());
        std::vector<VstMidiEvent> up = pedal(0);
        send(up);
        render(outputs.data());

        std::size_t allocations = 0, frees = 0, held = 0;
        {
            testing_support::audio_thread_allocations counter;
            std::vector<VstMidiEvent> down = pedal(127);
            send(down);
            render(outputs.data());
            for (int n = 0; n < r.notes; n += 8) {
                std::vector<VstMidiEvent> notes;
                for (int k = n; k < std::min(n + 8, r.notes); ++k) {
                    const uint8_t key = uint8_t(r.keys == 128 ? (k * 37) % 128 : k % r.keys);
                    const uint8_t channel = uint8_t(k / r.keys % r.channels);
                    notes.push_back(note(uint8_t(0x90 | channel), key, 100, 10 * (k - n)));
                    notes.push_back(note(uint8_t(0x80 | channel), key, 0, 10 * (k - n) + 5));
                }
                send(notes);
                render(outputs.data());
            }
            held = playing.get_held_notes().size();
            std::vector<VstMidiEvent> lifted = pedal(0);
            send(lifted);
            for (int b = 0; b < 8; ++b) render(outputs.data());
            allocations = counter.allocations();
            frees = counter.frees();
        }
        EXPECT_EQ(held, std::size_t(std::min(r.notes, r.keys * r.channels))) << "the pedal held every key struck";
        EXPECT_EQ(playing.get_held_notes().size(), 0u) << "the pedal let go of every note";
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
    }
}

// Controllers moving the layer's volume and pan, its layer section's volume and another
// section's volume and pan, densely (a change every 16 frames of each, and 50 at one frame),
// with notes struck into their glides: the changes' log and the curves were sized with the
// block size, and the audio thread takes nothing from the heap.
TEST_F(VstEffectAllocations, ADenseStreamOfLevelControllersAllocatesNothingOnTheAudioThread) {
    App::CVSTEffect* plugin = open_plugin();
    streamed.pre_read(0, int64_t(sample_frames), true);
    while (streamed.get_resident_pages() < streamed.get_page_count()) std::this_thread::yield();
    audiofiles::cache::direct_from_disk_async_ex::reserve_pools(256);
    std::unique_ptr<dsp::sampler::layer_audio> made = make_layer();
    dsp::sampler::keygroup_settings settings;
    settings.name = "own";
    const int32_t own = made->add_keygroup(std::make_unique<dsp::sampler::keygroup>(settings));
    made->select_unassigned_zones();
    made->assign_selected_zones_to_section(own);
    dsp::sampler::automation_container items;
    struct target {
        int32_t cc, type, section, parameter;
    };
    for (const target& t : {target{20, dsp::sampler::automation_item::target_section_parameter, own, 14},
                            target{21, dsp::sampler::automation_item::target_section_parameter, own, 16},
                            target{22, dsp::sampler::automation_item::target_layer_value, 0, 0},
                            target{23, dsp::sampler::automation_item::target_layer_value, 0, 1},
                            target{24, dsp::sampler::automation_item::target_section_parameter,
                                   dsp::sampler::keygroup::layer_section_id, 14}}) {
        dsp::sampler::automation_item item;
        item.kind = dsp::sampler::automation_item::kind_midi;
        item.source_number = t.cc;
        item.target_type = t.type;
        item.section_id = t.section;
        item.parameter = t.parameter;
        items.add(item);
    }
    made->set_automation(items);
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(made->get_layer_lock());
        made->rebuild_structure();
    }
    plugin->get_engine().add_layer(std::move(made));

    std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(block));
    std::vector<float*> outputs;
    for (auto& c : out) outputs.push_back(c.data());
    std::size_t allocations = 0, frees = 0;
    float peak = 0.0f;
    {
        testing_support::audio_thread_allocations counter;
        for (int b = 0; b < 400; ++b) {
            std::vector<VstMidiEvent> events;
            for (int32_t at = 0; at < block; at += 16)
                for (uint8_t cc = 20; cc <= 24; ++cc)
                    events.push_back(note(0xB0, cc, uint8_t(40 + (b * 7 + at + cc * 13) % 88), at + cc - 20));
            if (b % 10 == 5)
                for (int i = 0; i < 50; ++i) events.push_back(note(0xB0, 20, uint8_t(40 + i), 100));
            if (b % 4 == 0) events.push_back(note(0x90, uint8_t(20 + (b * 5) % 100), 100, 101));
            if (b % 4 == 2) events.push_back(note(0x80, uint8_t(20 + ((b - 2) * 5) % 100), 64, 33));
            std::stable_sort(events.begin(), events.end(),
                             [](const VstMidiEvent& x, const VstMidiEvent& y) { return x.deltaFrames < y.deltaFrames; });
            send(events);
            render(outputs.data());
            for (const auto& c : out)
                for (float v : c) peak = std::max(peak, std::fabs(v));
        }
        allocations = counter.allocations();
        frees = counter.frees();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_GT(peak, 0.001f) << "the notes sounded";
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

// In Ardour the editor's edits and the values fed back wait for the audio thread, which sends
// them after its block: handed over and sent, they take nothing from the heap there.
TEST_F(VstEffectAllocations, EditsSentAfterTheBlockAllocateNothingOnTheAudioThread) {
    App::CVSTEffect* plugin = open_plugin(&ardour_named_host);
    std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(block));
    std::vector<float*> outputs;
    for (auto& c : out) outputs.push_back(c.data());
    render(outputs.data());
    ardour_edit_calls = 0;
    std::size_t allocations = 0, frees = 0;
    {
        testing_support::audio_thread_allocations counter;
        for (int b = 0; b < 200; ++b) {
            // The editor's thread: a drag of parameter b % 128 over two blocks; the engine's
            // feedback of another parameter on the audio thread.
            const int32_t dragged = b / 2 % 128;
            if (b % 2 == 0) plugin->beginEdit(dragged);
            plugin->get_receiver().host_parameter_changed(dragged, float(b % 100) / 100.0f);
            if (b % 2 == 1) plugin->endEdit(dragged);
            {
                const audio::audio_thread_scope audio_thread;
                plugin->get_receiver().host_parameter_changed(127 - dragged, 0.5f);
            }
            render(outputs.data());
        }
        allocations = counter.allocations();
        frees = counter.frees();
    }
    // Each drag's begin, two values and end, and each fed-back value.
    EXPECT_EQ(ardour_edit_calls.load(), 100 * 4 + 200);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

// A host's idle calls top the voice pools up as their spare runs low: notes struck a few at a
// time until more voices sound than the pools could make when the host began, then a chord
// on top, all start, and the audio thread takes nothing from the heap. Two layers of eight
// stacked zones: every note starts sixteen voices.
TEST_F(VstEffectAllocations, TheIdleTopsTheVoicePoolsUpAheadOfAChordThatNeedsMoreThanTheyHeld) {
    App::CVSTEffect* plugin = open_plugin();
    constexpr int zones = 8;
    for (int l = 0; l < 2; ++l) {
        auto layer = std::make_unique<dsp::sampler::layer_audio>("stacked", 0);
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            for (int z = 0; z < zones; ++z) {
                dsp::sampler::zone_sample part(&whole, nullptr, "in memory");
                part.set_loop(audio::loop_region(1, 2000, 50000, 0, 0));
                dsp::sampler::zone_settings s;
                s.play_mode = dsp::sampler::zone::play_loop_forward;
                layer->add_zone(dsp::sampler::zone(s, part));
            }
        }
        plugin->get_engine().add_layer(std::move(layer));
    }
    const int64_t held_at_start = dsp::sampler::voice::get_free_pool_voices();
    const uint64_t refused_before = dsp::sampler::voice::get_refused_voice_total();
    ASSERT_GT(held_at_start, 0);
    const int64_t voices_per_note = 2 * zones;
    // Struck two at a time, the host idling every fourth block; then an eight-note chord.
    const int keys = int(std::min<int64_t>((held_at_start + 256) / voices_per_note, 120 - 8));
    ASSERT_GT(int64_t(keys + 8) * voices_per_note, held_at_start) << "the chord needs more than the pools held";

    std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(block));
    std::vector<float*> outputs;
    for (auto& c : out) outputs.push_back(c.data());
    std::size_t allocations = 0, frees = 0;
    {
        testing_support::audio_thread_allocations counter;
        int key = 0;
        for (int b = 0; key < keys; ++b) {
            std::vector<VstMidiEvent> notes;
            for (int k = 0; k < 2 && key < keys; ++k) notes.push_back(note(0x90, uint8_t(key++), 100, 10 * k));
            send(notes);
            render(outputs.data());
            if (b % 4 == 3) dispatch(effIdle);
        }
        dispatch(effIdle);
        std::vector<VstMidiEvent> chord;
        for (int k = 0; k < 8; ++k) chord.push_back(note(0x90, uint8_t(key++), 100, 0));
        send(chord);
        for (int b = 0; b < 4; ++b) render(outputs.data());
        allocations = counter.allocations();
        frees = counter.frees();
    }
    int32_t sounding = 0;
    for (std::size_t l = 0; l < 2; ++l) sounding += plugin->get_engine().get_project().get_selected_multi()[l].get_voices().get_active_count();
    EXPECT_EQ(dsp::sampler::voice::get_refused_voice_total(), refused_before) << "no note found the pools empty";
    EXPECT_EQ(int64_t(sounding), int64_t(keys + 8) * voices_per_note) << "every note's voices sound";
    EXPECT_GT(int64_t(sounding), held_at_start);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose);
}

} // namespace
