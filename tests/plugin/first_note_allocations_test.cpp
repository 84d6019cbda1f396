// The first note of a fresh plug-in takes nothing from the heap on the audio thread and gives
// nothing back, whichever way its sample is held: streamed from disk, decoded whole into
// memory, or kept as the file's bytes and decoded page by page. The layer comes from a layer
// file naming a WAV the test writes, loaded as the browser loads one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/cache/direct_from_mem.h"
#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/cache/stream_test_support.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "audio_thread_allocations.h"
#include "base/memory/dynamic_memory.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "plugin/global_data.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "plugin/vst_effect.h"
#include "voice/voice.h"
#include "voice/zone.h"

namespace {

intptr_t quiet_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

constexpr int32_t block = 256;
// Three seconds: long enough to stream, several pages in every way of holding it.
constexpr uint64_t sample_frames = 3 * 44100;

enum class held { streamed, whole, file_bytes };

struct hold_case {
    const char* name;
    held how;
    bool memory_32_bit_mode; // the pools decode samples wanted whole into memory
    int8_t data_source;      // the layer's: streamed from disk, or wanted whole
};

const hold_case cases[] = {
    {"streamed", held::streamed, false, dsp::sampler::layer_audio::read_from_disk},
    {"whole in memory", held::whole, true, dsp::sampler::layer_audio::read_from_ram},
    {"file bytes", held::file_bytes, false, dsp::sampler::layer_audio::read_from_ram},
};

bool held_as(const audio::audio_sample_source* source, held how) {
    const bool streamed = dynamic_cast<const quendel::filez::qw_direct_from_disk_async*>(source) != nullptr;
    const bool whole = dynamic_cast<const audiofiles::cache::direct_from_mem*>(source) != nullptr;
    switch (how) {
    case held::streamed: return streamed;
    case held::whole: return whole;
    case held::file_bytes: return source != nullptr && !streamed && !whole;
    }
    return false;
}

VstMidiEvent midi(uint8_t status, uint8_t key, uint8_t velocity) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = int32_t(sizeof e);
    e.midiData[0] = char(status);
    e.midiData[1] = char(key);
    e.midiData[2] = char(velocity);
    return e;
}

TEST(FirstNoteAllocations, TheFirstNoteOfAFreshPluginAllocatesNothingOnTheAudioThread) {
    for (const hold_case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::temp_folder tmp;
        testing_support::scoped_environment env;
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", std::string("[Setup]\r\nversion = 1.0.3\r\nminimum mb ram to use = 16\r\n") +
                                           "memory 32 bit mode = " + (c.memory_32_bit_mode ? "yes" : "no") + "\r\n");
        const std::string wav = tmp.path() + "/tone_C3.wav";
        testing_support::write_stream_wav(wav, sample_frames);

        auto* plugin = new App::CVSTEffect(&quiet_host);
        AEffect* effect = plugin->getAeffect();
        const auto dispatch = [&](int32_t opcode, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
            return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
        };
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, block);
        dispatch(effMainsChanged, 1);

        // The layer file a person would have saved: one zone over every key, the whole sample.
        {
            audiofiles::cache::direct_from_mem read(testing_support::open_stream_wav(wav), memory::heap_memory::instance(), 0);
            dsp::sampler::layer_audio saved("first note", 0);
            saved.set_data_source(c.data_source);
            dsp::sampler::zone_settings keys;
            keys.root_key = 60;
            const std::string url = quendel::filez::sample_url(quendel::filez::sample_url::kind_root, wav).to_string();
            saved.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(&read, nullptr, url)));
            std::string bytes;
            patch_files::create_layer_chunk(bytes, saved);
            tmp.file("first.qwil", bytes);
        }
        quendel::filez::audio_pools& pools = plugin->get_global_data().get_audio_pools();
        quendel::filez::audio_load_context context(pools, false);
        ASSERT_TRUE(patch_files::load_layer_file(plugin->get_engine(), files::filepath(tmp.path() + "/first.qwil"), 0,
                                                 &context));
        // What the load asked of the read worker is done before the host plays.
        pools.wait_until_idle();
        dsp::sampler::layer_audio& layer = plugin->get_engine().get_project().get_selected_multi()[0];
        ASSERT_EQ(layer.get_zone_count(), 1u);
        ASSERT_TRUE(held_as(layer.get_zones()[0]->sample().get_source().get_source().get(), c.how));

        std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(block));
        std::vector<float*> outputs;
        for (auto& channel : out) outputs.push_back(channel.data());
        std::size_t allocations = 0, frees = 0;
        float peak = 0.0f;
        {
            testing_support::audio_thread_allocations counter;
            // The host's thread: the note, then a sixth of a second of it.
            for (int b = 0; b < 30; ++b) {
                std::vector<VstMidiEvent> notes;
                if (b == 0) notes.push_back(midi(0x90, 60, 100));
                std::vector<char> storage(sizeof(VstEvents) + notes.size() * sizeof(VstEvent*));
                auto* events = reinterpret_cast<VstEvents*>(storage.data());
                events->numEvents = int32_t(notes.size());
                for (std::size_t i = 0; i < notes.size(); ++i)
                    VstEventSlots(events)[i] = reinterpret_cast<VstEvent*>(&notes[i]);
                {
                    const audio::audio_thread_scope audio_thread;
                    dispatch(effProcessEvents, 0, events);
                    effect->processReplacing(effect, nullptr, outputs.data(), block);
                }
                for (const auto& channel : out)
                    for (float v : channel) peak = std::max(peak, std::fabs(v));
            }
            allocations = counter.allocations();
            frees = counter.frees();
        }
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);
        EXPECT_GT(peak, 0.01f) << "the note sounded";
        EXPECT_EQ(dsp::sampler::voice::get_failed_voice_count(), 0u);
        dispatch(effMainsChanged, 0);
        dispatch(effClose);
    }
}

} // namespace
