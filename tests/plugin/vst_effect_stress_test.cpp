// The plug-in as busy hosts drive it, all at once through its entries: an audio thread sends
// notes and renders 64-frame blocks, a GUI thread restores and saves states, another sends
// program changes and another sets parameters; and effClose while another host thread is in a
// long load. Run it under AddressSanitizer and under ThreadSanitizer. The threads run until
// each has had its turns, however slow the machine; OBERLUNE_PLUGIN_STRESS_SECONDS keeps them
// at it for at least that long (scripts/soak: 10 s). OBERLUNE_CLOSE_RACE_ROUNDS sets how many
// instances effClose ends mid-load (16 unless said; scripts/soak runs 200).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "plugin/layer_patch.h"
#include "plugin/project_patch.h"
#include "vst_test_host.h"

namespace {

using dsp::sampler::layer_audio;

int close_race_rounds() {
    const char* text = std::getenv("OBERLUNE_CLOSE_RACE_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 16;
}

double stress_seconds() {
    const char* text = std::getenv("OBERLUNE_PLUGIN_STRESS_SECONDS");
    return text != nullptr ? std::max(std::atof(text), 0.0) : 0.0;
}

// The turns each thread has before the stress ends: enough for every kind of call to meet the
// others many times over.
struct stress_turns {
    int blocks = 400;
    int restores = 8;
    int program_changes = 16;
    int parameter_calls = 2000;
};

class VstEffectStress : public test_support::VstTestHost {
public:
    // The layers of every set; the engine's critical section keeps the tree still meanwhile.
    template <class Visit>
    void for_each_layer(Visit&& visit) {
        sampler_engine& engine = plugin->get_engine();
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        project& p = engine.get_project();
        for (std::size_t i = 0; i < p.get_multi_count(); ++i) p.get_multi(i).for_each_layer(visit);
    }
    std::size_t layer_count() {
        std::size_t n = 0;
        for_each_layer([&](layer_audio&) { ++n; });
        return n;
    }
    // A program's layer file: the first layer, renamed.
    std::string program_file(const std::string& name) {
        std::string bytes;
        bool done = false;
        for_each_layer([&](layer_audio& layer) {
            if (done) return;
            const std::string kept = layer.get_name();
            layer.set_name(name);
            patch_files::create_layer_chunk(bytes, layer);
            layer.set_name(kept);
            done = true;
        });
        return bytes;
    }
    // The number of layers a saved state holds, read back as a host's next session would;
    // 0 when it does not read.
    std::size_t layers_in(const std::string& state) {
        project_patch_reader reader(state, plugin->get_engine().get_settings(), host_objects, true, nullptr);
        return reader.failed() ? 0 : std::size_t(reader.release_project()->get_layer_count());
    }

    // The same for every project of the instance.
    dsp::sampler::multi_host_objects host_objects;
};

TEST_F(VstEffectStress, EveryEntryAtOnceKeepsTheStateWholeAndEndsEveryNote) {
    const std::string kit = make_kit(44100);
    open();
    host_objects = plugin->get_engine().get_project().get_host_objects();
    ASSERT_EQ(load(kit), 1) << request_error();
    const std::string one_layer = chunk();
    tmp.file("docs/HOLVO/Oberlune/layers/midi programs/Bank 000/000 first.qwil", program_file("program 0"));
    tmp.file("docs/HOLVO/Oberlune/layers/midi programs/Bank 000/001 second.qwil", program_file("program 1"));
    ASSERT_EQ(load(kit), 1) << request_error();
    const std::string two_layers = chunk();
    ASSERT_EQ(layers_in(one_layer), 1u);
    ASSERT_EQ(layers_in(two_layers), 2u);

    std::atomic<bool> running{true};
    std::atomic<int> restores{0};
    std::atomic<int> refused{0};
    std::atomic<int> broken_states{0};
    std::atomic<int> program_changes{0};
    std::atomic<int> parameter_calls{0};

    std::thread gui([&] {
        for (int i = 0; running.load(); ++i) {
            const std::string& state = i % 2 == 0 ? one_layer : two_layers;
            if (set_chunk(state) != 1) refused.fetch_add(1);
            restores.fetch_add(1);
            const std::string saved = chunk();
            const std::size_t layers = layers_in(saved);
            if (layers != 1 && layers != 2) broken_states.fetch_add(1);
            dispatch(effIdle);
            VstPinProperties pin{};
            dispatch(effGetOutputProperties, 1, 0, &pin);
        }
    });
    std::thread programs([&] {
        test_support::host_events change[2];
        change[0].add(0xC0, 0, 0);
        change[1].add(0xC0, 1, 0);
        for (int i = 0; running.load(); ++i) {
            send(change[i % 2]);
            program_changes.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    std::thread parameters([&] {
        std::minstd_rand random(7);
        while (running.load()) {
            const auto index = int32_t(random() % 128);
            effect->setParameter(effect, index, float(random() % 1000) / 999.0f);
            (void)effect->getParameter(effect, index);
            parameter_calls.fetch_add(1);
            if (parameter_calls.load() % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // This thread is the host's audio thread. It runs until every thread has had its turns
    // (and the soak's time is up); the guard only ends a run that hangs.
    std::minstd_rand random(3);
    uint8_t sounding[128] = {};
    const stress_turns turns;
    const auto began = std::chrono::steady_clock::now();
    const auto soak_until = began + std::chrono::duration<double>(stress_seconds());
    const auto hang_guard = began + std::chrono::duration<double>(stress_seconds()) + std::chrono::minutes(5);
    int blocks = 0;
    const auto had_turns = [&] {
        return blocks >= turns.blocks && restores.load() >= turns.restores &&
               program_changes.load() >= turns.program_changes && parameter_calls.load() >= turns.parameter_calls;
    };
    bool hung = false;
    while (!had_turns() || std::chrono::steady_clock::now() < soak_until) {
        if (std::chrono::steady_clock::now() > hang_guard) {
            hung = true;
            break;
        }
        test_support::host_events events;
        for (int n = int(random() % 4); n > 0; --n) {
            const auto key = uint8_t(36 + random() % 48);
            events.add(sounding[key] ? 0x80 : 0x90, key, uint8_t(1 + random() % 127), int32_t(random() % 64));
            sounding[key] ^= 1;
        }
        send(events);
        block(64);
        ++blocks;
    }
    running.store(false);
    gui.join();
    programs.join();
    parameters.join();
    ASSERT_FALSE(hung) << "the threads had no turns for minutes: " << blocks << " blocks, " << restores.load()
                       << " restores, " << program_changes.load() << " program changes, " << parameter_calls.load()
                       << " parameter calls";

    // The final all-notes-off: every note ends, in whatever project the threads left.
    test_support::host_events off;
    off.add(0xB0, 123, 0);
    send(off);
    peak_of_blocks(40, 64);
    EXPECT_EQ(peak_of_blocks(4, 64), 0.0f) << "a note still sounds";
    for_each_layer([&](layer_audio& layer) {
        EXPECT_EQ(layer.get_held_notes().size(), 0u) << layer.get_name();
        EXPECT_EQ(layer.get_voices().count_active(), 0) << layer.get_name();
    });
    EXPECT_EQ(refused.load(), 0) << request_error();
    EXPECT_EQ(broken_states.load(), 0);
    const std::size_t layers = layer_count();
    EXPECT_TRUE(layers == 1 || layers == 2) << layers;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("stress: %.1f s, %d blocks, %d restores, %d program changes, %d parameter calls\n", took, blocks,
                restores.load(), program_changes.load(), parameter_calls.load());
}

// The host's main thread ends the instance while its other thread is inside a load of 40
// samples: a folder load ('Oblu' 'load') or a state restore (effSetChunk). effClose comes once
// the load's call is under way, at a point that moves from round to round; the load ends
// (done or refused) and the instance goes without freeing what the load still uses.
TEST_F(VstEffectStress, EffCloseWhileAnotherThreadLoadsFortySamplesFreesNothingInUse) {
    tmp.folder("forty");
    const std::vector<float> samples(2205, 0.25f);
    for (int key = 36; key < 76; ++key) {
        audiofiles::wave_file_writer writer(tmp / ("forty/tone " + std::to_string(key) + ".wav"), 1, 44100);
        const float* channels[] = {samples.data()};
        writer.write(channels, samples.size());
        writer.finish();
    }
    const std::string folder = tmp / "forty";
    open();
    const auto load_began = std::chrono::steady_clock::now();
    ASSERT_EQ(load(folder), 1) << request_error();
    // Where the closes fall: from the load's start to past its end.
    const auto load_took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - load_began);
    std::string state = chunk();
    close();
    ASSERT_FALSE(state.empty());

    std::minstd_rand random(11);
    int completed = 0;
    std::chrono::microseconds longest_close{0};
    for (int round = 0; round < close_race_rounds(); ++round) {
        open();
        AEffect* const instance = effect;
        App::CVSTEffect* const object = plugin;
        const bool restore = round % 2 == 1;
        std::atomic<intptr_t> answer{-1};
        std::thread loader([&] {
            answer.store(restore ? instance->dispatcher(instance, effSetChunk, 0, intptr_t(state.size()), state.data(), 0.0f)
                                 : instance->dispatcher(instance, effVendorSpecific, vst::oberlune_request::vendor,
                                                        vst::oberlune_request::load_file, const_cast<char*>(folder.c_str()),
                                                        0.0f));
        });
        // The load's call is inside the instance before the close begins.
        while (object->calls_in_flight() == 0 && answer.load() == -1) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (load_took.count() * 3 / 2 + 1)));
        const auto close_began = std::chrono::steady_clock::now();
        close();
        longest_close = std::max(longest_close, std::chrono::duration_cast<std::chrono::microseconds>(
                                                    std::chrono::steady_clock::now() - close_began));
        loader.join();
        EXPECT_TRUE(answer.load() == 0 || answer.load() == 1) << answer.load();
        if (answer.load() == 1) ++completed;
    }
    std::printf("close race: %d rounds, %d loads done before the close; a load %.1f ms, the longest close %.1f ms\n",
                close_race_rounds(), completed, double(load_took.count()) / 1000.0, double(longest_close.count()) / 1000.0);
}

} // namespace
