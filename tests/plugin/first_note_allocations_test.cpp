// The first note of a fresh plug-in takes nothing from the heap on the audio thread and gives
// nothing back, whichever way its sample is held: streamed from disk, decoded whole into
// memory, or kept as the file's bytes and decoded page by page. Nor does a layer of many
// samples played to their ends: each sample's pages are ready for it, whatever the others
// took. The layer comes from a layer file naming WAVs the test writes, loaded as the browser
// loads one. And a host's fresh audio thread, in a host that dlopens Oberlune.so, allocates
// nothing of ours on its first block.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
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
constexpr int32_t first_key = 40;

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

// A fresh plug-in with a layer of `samples` zones, one key each from first_key up, each over a
// WAV of its own of `frames` frames, loaded from a layer file as the browser loads one.
class plugin_with_layer {
public:
    plugin_with_layer(const hold_case& c, std::size_t samples, uint64_t frames, const std::string& settings) {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", std::string("[Setup]\r\nversion = 1.0.3\r\n") + settings +
                                           "memory 32 bit mode = " + (c.memory_32_bit_mode ? "yes" : "no") + "\r\n");
        plugin = new App::CVSTEffect(&quiet_host);
        effect = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, block);
        dispatch(effMainsChanged, 1);

        // The layer file a person would have saved: one zone for each sample, the whole sample.
        {
            std::vector<std::unique_ptr<audiofiles::cache::direct_from_mem>> read;
            dsp::sampler::layer_audio saved("samples", 0);
            saved.set_data_source(c.data_source);
            for (std::size_t i = 0; i < samples; ++i) {
                const std::string wav = tmp.path() + "/tone_" + std::to_string(i) + ".wav";
                testing_support::write_stream_wav(wav, frames);
                read.push_back(std::make_unique<audiofiles::cache::direct_from_mem>(
                    testing_support::open_stream_wav(wav), memory::heap_memory::instance(), 0));
                dsp::sampler::zone_settings keys;
                keys.key_low = keys.key_high = keys.root_key = first_key + int32_t(i);
                const std::string url =
                    quendel::filez::sample_url(quendel::filez::sample_url::kind_root, wav).to_string();
                saved.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(read.back().get(), nullptr, url)));
            }
            std::string bytes;
            patch_files::create_layer_chunk(bytes, saved);
            tmp.file("samples.qwil", bytes);
        }
        quendel::filez::audio_pools& pools = plugin->get_global_data().get_audio_pools();
        quendel::filez::audio_load_context context(pools, false);
        loaded = patch_files::load_layer_file(
                     plugin->get_engine(), 0, patch_files::read_patch_file(files::filepath(tmp.path() + "/samples.qwil")),
                     "", "", &context) != 0;
        // What the load asked of the read worker is done before the host plays.
        pools.wait_until_idle();
    }
    ~plugin_with_layer() {
        dispatch(effMainsChanged, 0);
        dispatch(effClose);
    }

    intptr_t dispatch(int32_t opcode, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
    }
    dsp::sampler::layer_audio& layer() { return plugin->get_engine().get_project().get_selected_multi()[0]; }
    quendel::filez::audio_pools& pools() { return plugin->get_global_data().get_audio_pools(); }

    // One block on the host's audio thread with these notes; the block's largest magnitude.
    float play(std::vector<VstMidiEvent> notes) {
        std::vector<char> storage(sizeof(VstEvents) + notes.size() * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = int32_t(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) VstEventSlots(events)[i] = reinterpret_cast<VstEvent*>(&notes[i]);
        {
            const audio::audio_thread_scope audio_thread;
            dispatch(effProcessEvents, 0, events);
            effect->processReplacing(effect, nullptr, outputs.data(), block);
        }
        float peak = 0.0f;
        for (const auto& channel : out)
            for (float v : channel) peak = std::max(peak, std::fabs(v));
        return peak;
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    App::CVSTEffect* plugin = nullptr;
    AEffect* effect = nullptr;
    bool loaded = false;
    std::vector<std::vector<float>> out = std::vector<std::vector<float>>(2, std::vector<float>(block));
    std::vector<float*> outputs = {out[0].data(), out[1].data()};
};

TEST(FirstNoteAllocations, TheFirstNoteOfAFreshPluginAllocatesNothingOnTheAudioThread) {
    for (const hold_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three seconds: long enough to stream, several pages in every way of holding it.
        plugin_with_layer p(c, 1, 3 * 44100, "minimum mb ram to use = 16\r\n");
        ASSERT_TRUE(p.loaded);
        ASSERT_EQ(p.layer().get_zone_count(), 1u);
        ASSERT_TRUE(held_as(p.layer().get_zones()[0]->sample().get_source().get_source().get(), c.how));

        std::size_t allocations = 0, frees = 0;
        float peak = 0.0f;
        {
            testing_support::audio_thread_allocations counter;
            // The note, then a sixth of a second of it.
            for (int b = 0; b < 30; ++b) {
                std::vector<VstMidiEvent> notes;
                if (b == 0) notes.push_back(midi(0x90, first_key, 100));
                peak = std::max(peak, p.play(notes));
            }
            allocations = counter.allocations();
            frees = counter.frees();
        }
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);
        EXPECT_GT(peak, 0.01f) << "the note sounded";
        EXPECT_EQ(dsp::sampler::voice::get_failed_voice_count(), 0u);
    }
}

// One sample and many, all struck at once and each played to its end. Pages of 4096 frames, so
// that the samples hold hundreds of pages; for samples held as file bytes no top-up beyond their
// own (minimum mb ram 0), so that only what each sample holds ready for itself stands between
// the audio thread and the heap.
TEST(FirstNoteAllocations, SamplesPlayedToTheirEndsAllocateNothingOnTheAudioThread) {
    struct layer_case {
        std::size_t samples;
        uint64_t frames;
    };
    const layer_case layers[] = {{1, 3 * 44100}, {2, 13 * 44100}, {20, 3 * 44100}};
    for (const hold_case& c : cases)
        for (const layer_case& l : layers) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(l.samples) + " samples");
            const std::string top_up = c.how == held::file_bytes ? "0" : "16";
            plugin_with_layer p(c, l.samples, l.frames,
                                "rf-hdd blocksize = 4096\r\nminimum mb ram to use = " + top_up + "\r\n");
            ASSERT_TRUE(p.loaded);
            ASSERT_EQ(p.layer().get_zone_count(), l.samples);
            for (const auto& z : p.layer().get_zones())
                ASSERT_TRUE(held_as(z->sample().get_source().get_source().get(), c.how));

            const int ending_block = int(l.frames / block) - 4;
            const int most_blocks = int(l.frames / block) + 100;
            std::size_t allocations = 0, frees = 0;
            float first_peak = 0.0f, ending_peak = 0.0f;
            int blocks = 0;
            {
                testing_support::audio_thread_allocations counter;
                for (; blocks < most_blocks; ++blocks) {
                    std::vector<VstMidiEvent> notes;
                    if (blocks == 0)
                        for (std::size_t i = 0; i < l.samples; ++i)
                            notes.push_back(midi(0x90, uint8_t(first_key + i), 100));
                    const float peak = p.play(notes);
                    if (blocks == 0) first_peak = peak;
                    if (blocks == ending_block) ending_peak = peak;
                    if (blocks > ending_block && p.layer().get_voices().get_active_count() == 0) break;
                    // Real time gives the read worker a block's time: here it takes what it needs.
                    p.pools().wait_until_idle();
                }
                allocations = counter.allocations();
                frees = counter.frees();
            }
            EXPECT_EQ(allocations, 0u);
            EXPECT_EQ(frees, 0u);
            EXPECT_GT(first_peak, 0.01f) << "the notes sounded";
            EXPECT_GT(ending_peak, 0.01f) << "the samples sounded up to their ends";
            EXPECT_LT(blocks, most_blocks) << "every voice ended with its sample";
            EXPECT_EQ(dsp::sampler::voice::get_failed_voice_count(), 0u);
            EXPECT_EQ(dsp::sampler::voice::log_refused_voices(), 0u);
        }
}

// In a real host Oberlune.so is dlopen'ed and the blocks come on a thread of the host's that
// has never run our code. The host program counts every heap call on that thread from its
// first effProcessEvents on. One allocation remains, and only on the first block: the C
// library's loader makes the thread's block of Oberlune.so's thread-locals at its first touch
// of one (a dlopen'ed library's block is made per thread, on demand). Nothing of ours may add to
// it: no record for a thread-local's destructor, no cache, no buffer.
TEST(FirstNoteAllocations, AFreshAudioThreadOfAHostThatDlopensThePluginAllocatesNothingOfOurs) {
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    env.set_program_folders(tmp);
    tmp.folder("kit");
    testing_support::write_stream_wav(tmp.path() + "/kit/tone_C4.wav", 2 * 48000);

    const std::string output = tmp.path() + "/host.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = OBERLUNE_FRESH_THREAD_HOST, plugin = OBERLUNE_PLUGIN_FILE, kit = tmp.path() + "/kit";
    std::string blocks = "400";
    char* argv[] = {program.data(), plugin.data(), kit.data(), blocks.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::stringstream all;
    all << std::ifstream(output).rdbuf();
    const std::string said = all.str();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;

    struct counts {
        std::size_t allocations = 0, loader = 0, frees = 0;
    };
    auto read = [&](const char* heading) {
        counts c;
        const std::size_t at = said.find(heading);
        EXPECT_NE(at, std::string::npos) << heading << " missing from:\n" << said;
        if (at != std::string::npos) {
            EXPECT_EQ(std::sscanf(said.c_str() + at + std::strlen(heading),
                                  " %zu allocations (%zu of them the loader's), %zu frees", &c.allocations, &c.loader,
                                  &c.frees),
                      3)
                << said;
        }
        return c;
    };
    const counts first = read("first block:"), later = read("later blocks:");
    EXPECT_EQ(first.allocations - first.loader, 0u) << said;
    EXPECT_LE(first.loader, 1u) << "the thread's block of thread-locals, once\n" << said;
    EXPECT_EQ(first.frees, 0u) << said;
    EXPECT_EQ(later.allocations, 0u) << said;
    EXPECT_EQ(later.frees, 0u) << said;
    float peak = 0.0f;
    const std::size_t at = said.find("peak:");
    ASSERT_NE(at, std::string::npos) << said;
    peak = std::strtof(said.c_str() + at + 5, nullptr);
    EXPECT_GT(peak, 0.01f) << "the note sounded\n" << said;
}

} // namespace
