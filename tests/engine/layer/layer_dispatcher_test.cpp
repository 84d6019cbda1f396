#include "engine/layer/layer_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/sync/log_capture.h"
#include "base/test_wait.h"
#include "engine/fake_layers.h"
#include "sys/scheduling.h"

#include <pthread.h>
#include <sched.h>

namespace {

using dsp::sampler::layer_dispatcher;
using dsp::sampler::layer_work_item;
using test_support::counting_layer;
using test_support::item_counting_layer;

std::vector<std::unique_ptr<counting_layer>> make_layers(std::size_t count) {
    std::vector<std::unique_ptr<counting_layer>> layers;
    layers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) layers.push_back(std::make_unique<counting_layer>());
    return layers;
}

using test_support::eventually;

TEST(LayerDispatcher, StartsOneWorkerFewerThanItsProcessors) {
    for (std::size_t processors : {0u, 1u, 2u, 4u}) {
        layer_dispatcher dispatcher(processors);
        const std::size_t expected = processors < 1 ? 1 : processors;
        EXPECT_EQ(dispatcher.get_processor_count(), expected);
        EXPECT_EQ(dispatcher.get_worker_count(), expected - 1);
        EXPECT_EQ(dispatcher.get_scratch().get_frames(), layer_dispatcher::initial_scratch_frames);
        for (std::size_t w = 0; w < dispatcher.get_worker_count(); ++w)
            EXPECT_EQ(dispatcher.get_worker(w).get_scratch_frames(), layer_dispatcher::initial_scratch_frames);
    }
}

class LayerDispatcherThreads : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LayerDispatcherThreads, RendersEveryPushedItemExactlyOncePerBlock) {
    layer_dispatcher dispatcher(GetParam());
    // Item i of a block goes to layer i % 64 with frames that tell it apart there and change
    // from block to block, so that each item, up to a full ring, is seen on its own.
    constexpr std::size_t layer_count = 64;
    std::vector<std::unique_ptr<item_counting_layer>> layers;
    for (std::size_t i = 0; i < layer_count; ++i) layers.push_back(std::make_unique<item_counting_layer>());
    const auto frames_of = [](std::size_t item, int block) {
        return int32_t(1 + item / layer_count + 65 * std::size_t(block % 3));
    };
    static_assert(1 + (layer_dispatcher::ring_capacity - 1) / layer_count + 65 * 2 < item_counting_layer::frame_limit);
    int block = 0;
    for (std::size_t count : {1u, 2u, 3u, 7u, 64u, 513u, 4095u, 4096u}) {
        ASSERT_LE(count, layer_dispatcher::ring_capacity);
        for (int repeat = 0; repeat < 2; ++repeat, ++block) {
            dispatcher.begin_block();
            // Every third item idles: both kinds are shared out the same way.
            for (std::size_t i = 0; i < count; ++i)
                dispatcher.push({layers[i % layer_count].get(), i % 3 == 2 ? layer_work_item::idle : layer_work_item::render,
                                 frames_of(i, block)});
            ASSERT_EQ(dispatcher.get_pending_count(), count);
            dispatcher.run();
            EXPECT_EQ(dispatcher.get_pending_count(), 0u);

            int calls = 0;
            for (const auto& layer : layers) calls += layer->calls();
            ASSERT_EQ(calls, int(count)) << count << " items: one call each, none for items never pushed";
            for (std::size_t i = 0; i < count; ++i) {
                item_counting_layer& layer = *layers[i % layer_count];
                const auto f = std::size_t(frames_of(i, block));
                ASSERT_EQ(layer.renders[f] + layer.idles[f], 1) << count << " items, item " << i;
                EXPECT_EQ(layer.idles[f], i % 3 == 2 ? 1 : 0) << count << " items, item " << i;
            }
            for (const auto& layer : layers) layer->clear();
        }
    }
    EXPECT_EQ(dispatcher.get_failure_count(), 0u);
    EXPECT_EQ(dispatcher.get_late_block_count(), 0u);
}

TEST_P(LayerDispatcherThreads, AThrowingRenderLeavesOnlyItsLayerSilent) {
    layer_dispatcher dispatcher(GetParam());
    test_support::log_capture log;
    std::vector<std::unique_ptr<counting_layer>> layers;
    using failure = counting_layer::failure;
    for (int i = 0; i < 40; ++i) {
        const failure kinds[] = {failure::none, failure::corvath_error, failure::none, failure::std_error, failure::other};
        layers.push_back(std::make_unique<counting_layer>(kinds[i % 5]));
    }
    for (int block = 0; block < 3; ++block) {
        dispatcher.begin_block();
        for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 64});
        dispatcher.run();
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i]->renders, 3) << "every layer was still rendered, item " << i;
        EXPECT_EQ(layers[i]->output, i % 5 == 0 || i % 5 == 2 ? 1.0f : 0.0f) << "item " << i;
    }
    EXPECT_EQ(dispatcher.get_failure_count(), 3u * 24u);

    // The failures are logged outside the audio thread, once for the lot.
    EXPECT_TRUE(log.at_level(4).empty());
    dispatcher.log_failures();
    const auto lines = log.at_level(4);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("layer_dispatcher::run() a layer failed to render"), std::string::npos);
    EXPECT_NE(lines[0].message.find("(72 times)"), std::string::npos) << lines[0].message;
    EXPECT_EQ(dispatcher.get_failure_count(), 0u);
    dispatcher.log_failures();
    EXPECT_EQ(log.at_level(4).size(), 1u) << "nothing new, nothing logged";
}

TEST_P(LayerDispatcherThreads, AnEmptyRingStillEndsTheBlock) {
    layer_dispatcher dispatcher(GetParam());
    for (int block = 0; block < 50; ++block) dispatcher.run();
    EXPECT_EQ(dispatcher.get_late_block_count(), 0u);
}

TEST_P(LayerDispatcherThreads, ScratchGrowsBeforeTheLongerBlockIsRendered) {
    layer_dispatcher dispatcher(GetParam());
    auto layers = make_layers(64);
    auto render_block = [&](int frames) {
        dispatcher.begin_block();
        for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, frames});
        dispatcher.run();
    };
    render_block(512);
    dispatcher.resize(4096);
    render_block(4096);
    for (auto& layer : layers) EXPECT_GE(layer->scratch_frames, 4096u);
    EXPECT_GE(dispatcher.get_scratch().get_frames(), 4096u);

    dispatcher.resize(1024);
    render_block(1024);
    for (auto& layer : layers) EXPECT_GE(layer->scratch_frames, 4096u) << "scratch never shrinks";
}

INSTANTIATE_TEST_SUITE_P(Threads, LayerDispatcherThreads, ::testing::Values(1u, 2u, 4u),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

// Pushes that say how many voices each layer renders: a worker is woken only for work that pays
// for its wake-up (a share of voice_frames_per_worker voice frames past the audio thread's own),
// never for layers without voices; more than that is shared out as before.
TEST(LayerDispatcher, WorkersAreWokenOnlyForWorkThatPaysForTheirWakeUp) {
    constexpr std::size_t share = layer_dispatcher::voice_frames_per_worker;
    struct row {
        const char* name;
        std::size_t layers, voices; // voices of each layer
        int32_t frames;
        bool shared;                // some layer renders on a worker
    };
    const row table[] = {
        {"no voices", 8, 0, 64, false},
        {"a few voices in each of 8 layers", 8, 3, 256, false},
        {"just under two shares", 8, (2 * share - 1) / (8 * 256), 256, false},
        {"two shares", 8, 2 * share / (8 * 256), 256, true},
        {"one layer of many voices: the audio thread's own", 1, 1024, 256, false},
        {"many voices in each of 8 layers", 8, 1024, 64, true},
        {"one voice each in long blocks", 8, 1, 8192, true},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        layer_dispatcher dispatcher(4);
        dispatcher.resize(std::size_t(r.frames));
        auto layers = make_layers(r.layers);
        std::set<std::thread::id> threads;
        for (int block = 0; block < (r.shared ? 2000 : 50) && threads.size() < 2; ++block) {
            dispatcher.begin_block();
            for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, r.frames}, r.voices);
            dispatcher.run();
            for (auto& layer : layers) threads.insert(layer->thread.load());
        }
        if (r.shared) {
            EXPECT_GE(threads.size(), 2u);
        } else {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

TEST(LayerDispatcher, OneProcessorRendersEverythingOnTheCallingThread) {
    layer_dispatcher dispatcher(1);
    auto layers = make_layers(100);
    for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 32});
    dispatcher.run();
    for (auto& layer : layers) EXPECT_EQ(layer->thread.load(), std::this_thread::get_id());
}

TEST(LayerDispatcher, ItemsOfOtherKindsAreTakenButNotProcessed) {
    layer_dispatcher dispatcher(2);
    counting_layer layer;
    dispatcher.push({&layer, 7, 32});
    dispatcher.push({&layer, layer_work_item::none, 32});
    dispatcher.run();
    EXPECT_EQ(layer.renders + layer.idles, 0);
    EXPECT_EQ(dispatcher.get_pending_count(), 0u);
}

TEST(LayerDispatcher, ARingLeftFullByAFailedBlockIsClearedByTheNextOne) {
    layer_dispatcher dispatcher(2);
    // Ten layers first, then one layer for the rest of the ring: what was left over must not
    // be rendered, neither the filler nor the ten pushed again.
    auto layers = make_layers(10);
    counting_layer filler, extra;
    for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 64});
    while (dispatcher.get_pending_count() < layer_dispatcher::ring_capacity)
        dispatcher.push({&filler, layer_work_item::render, 64});
    try {
        dispatcher.push({&extra, layer_work_item::render, 64});
        FAIL() << "a full ring takes no more";
    } catch (const Container::error::fifo_stack_overflow& e) {
        EXPECT_STREQ(e.what(), "fifo_stack::push() stack is full! cannot append anything!");
    }
    EXPECT_EQ(dispatcher.get_pending_count(), layer_dispatcher::ring_capacity) << "the pushed items stay";

    // The block was abandoned; the next one starts from an empty ring.
    dispatcher.begin_block();
    EXPECT_EQ(dispatcher.get_pending_count(), 0u);
    for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 64});
    dispatcher.run();
    for (std::size_t i = 0; i < layers.size(); ++i) ASSERT_EQ(layers[i]->renders, 1) << "item " << i;
    EXPECT_EQ(filler.renders, 0);
    EXPECT_EQ(extra.renders, 0);
}

using test_support::gate_layer;
using test_support::stuck_layer;

// Blocks the one worker of a two-processor dispatcher inside the stuck layer, past the wait
// limit.
void make_worker_late(layer_dispatcher& dispatcher, gate_layer& gate, stuck_layer& stuck) {
    dispatcher.set_wait_limit(20);
    dispatcher.begin_block();
    dispatcher.push({&gate, layer_work_item::render, 64});
    dispatcher.push({&stuck, layer_work_item::render, 64});
    dispatcher.run();
    ASSERT_FALSE(gate.timed_out.load());
    ASSERT_EQ(dispatcher.get_late_block_count(), 1u);
    ASSERT_EQ(dispatcher.get_busy_worker_count(), 1u);
}

TEST(LayerDispatcher, ALateWorkerIsNeitherWokenNorWaitedForAndItsLayerIsSkipped) {
    layer_dispatcher dispatcher(2);
    stuck_layer stuck;
    gate_layer gate(stuck);
    auto layers = make_layers(20);
    make_worker_late(dispatcher, gate, stuck);

    // Later blocks while the worker is still stuck: a limit long enough that any wait for
    // the late worker would end in a late block.
    dispatcher.set_wait_limit(500);
    for (int block = 0; block < 3; ++block) {
        dispatcher.begin_block();
        // Pushed again, first and last (render and idle): never entered a second time.
        dispatcher.push({&stuck, layer_work_item::render, 64});
        for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 64});
        dispatcher.push({&stuck, layer_work_item::idle, 64});
        dispatcher.run();
    }
    for (auto& layer : layers) {
        EXPECT_EQ(layer->renders, 3);
        EXPECT_EQ(layer->thread.load(), std::this_thread::get_id()) << "the late worker took nothing";
    }
    EXPECT_EQ(stuck.renders, 1);
    EXPECT_EQ(stuck.idles, 0);
    EXPECT_EQ(dispatcher.get_skipped_count(), 6u);
    EXPECT_EQ(dispatcher.get_late_block_count(), 1u) << "only the block the worker overran";

    // Once free, the worker takes nothing of the blocks it overran and serves the next ones.
    stuck.released = true;
    dispatcher.wait_for_late_workers();
    EXPECT_EQ(dispatcher.get_busy_worker_count(), 0u);
    std::set<std::thread::id> threads;
    for (int block = 0; block < 200 && threads.size() < 2; ++block) {
        dispatcher.begin_block();
        dispatcher.push({&stuck, layer_work_item::idle, 64});
        for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 64});
        dispatcher.run();
        for (auto& layer : layers) threads.insert(layer->thread.load());
        EXPECT_EQ(stuck.idles, block + 1) << "no longer skipped";
    }
    EXPECT_EQ(stuck.renders, 1);
    EXPECT_EQ(dispatcher.get_late_block_count(), 1u);

    test_support::log_capture log;
    dispatcher.log_failures();
    std::vector<std::string> lines;
    for (const auto& entry : log.at_level(4)) lines.push_back(entry.message);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "layer_dispatcher::run() a worker did not finish within 500 ms (1 block)",
                         "layer_dispatcher::run() a layer a late worker was still rendering was skipped (6 times)"}));
}

TEST(LayerDispatcher, WaitingForLateWorkersReturnsOnlyOnceTheyLeaveTheirLayer) {
    layer_dispatcher dispatcher(2);
    stuck_layer stuck;
    gate_layer gate(stuck);
    make_worker_late(dispatcher, gate, stuck);

    std::atomic<bool> inside_when_returned{true};
    EXPECT_TRUE(test_support::waits_for_release(stuck, [&] {
        dispatcher.wait_for_late_workers();
        inside_when_returned = stuck.inside.load();
    }));
    EXPECT_FALSE(inside_when_returned.load());
    EXPECT_EQ(dispatcher.get_busy_worker_count(), 0u);
}

TEST(LayerDispatcher, ResizeWaitsForLateWorkersAndGrowsEveryScratch) {
    layer_dispatcher dispatcher(3);
    dispatcher.resize(4096);
    EXPECT_EQ(dispatcher.get_scratch().get_frames(), 4096u);
    for (std::size_t w = 0; w < dispatcher.get_worker_count(); ++w)
        EXPECT_EQ(dispatcher.get_worker(w).get_scratch_frames(), 4096u) << "grown here, not on the worker";
    dispatcher.resize(512);
    EXPECT_EQ(dispatcher.get_scratch().get_frames(), 4096u) << "never shrinks";
}

TEST(LayerDispatcher, DestructionEndsSleepingWorkersWithoutRenderingAnything) {
    counting_layer layer;
    {
        layer_dispatcher dispatcher(4);
        dispatcher.push({&layer, layer_work_item::render, 64}); // pushed, never run
    }
    EXPECT_EQ(layer.renders, 0);
}

TEST(LayerDispatcher, RefusedRealTimePriorityIsLoggedAtMostOnce) {
    test_support::log_capture log;
    auto layers = make_layers(8);
    for (int round = 0; round < 3; ++round) {
        layer_dispatcher dispatcher(3);
        for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 64});
        dispatcher.run();
        // The housekeeping says it, not the audio thread that met it.
        dispatcher.log_failures();
    }
    for (auto& layer : layers) EXPECT_EQ(layer->renders, 3) << "workers run at whatever priority they got";
    std::size_t refusals = 0;
    for (const auto& entry : log.at_level(5))
        if (entry.message.find("real-time priority refused") != std::string::npos) ++refusals;
    EXPECT_LE(refusals, 1u);
}

// A layer that notes the scheduling of each thread that renders it. On the audio thread it
// waits until the workers have rendered as many layers as blocks began, so that the woken
// workers take items of every block however slowly they wake.
class scheduling_layer : public counting_layer {
public:
    struct block_count {
        std::atomic<std::thread::id> audio{};
        std::atomic<int> blocks{0};
        std::atomic<int> by_workers{0};
    };
    explicit scheduling_layer(block_count& count) : count_(count) {}
    void process_block(int32_t frames, dsp::sampler::render_buffers& scratch) override {
        const platform::sys::audio_scheduling now = platform::sys::get_thread_scheduling(pthread_self());
        {
            std::lock_guard<std::mutex> hold(lock);
            seen.push_back({std::this_thread::get_id(), now});
        }
        if (std::this_thread::get_id() != count_.audio.load()) {
            count_.by_workers.fetch_add(1);
        } else {
            const int blocks = count_.blocks.load();
            testing_support::wait_until([&] { return count_.by_workers.load() >= blocks; },
                                        [] { std::this_thread::yield(); });
        }
        counting_layer::process_block(frames, scratch);
    }
    std::mutex lock;
    std::vector<std::pair<std::thread::id, platform::sys::audio_scheduling>> seen;

private:
    block_count& count_;
};

// The workers render for the audio thread while it waits: they take its priority, never one
// above it, and follow a host whose audio thread runs at normal priority back down.
TEST(LayerDispatcher, WorkersTakeThePriorityOfTheAudioThreadThatRunsTheBlocks) {
    using platform::sys::audio_scheduling;
    const int fifo_low = sched_get_priority_min(SCHED_FIFO);
    struct row {
        const char* what;
        audio_scheduling audio;
    };
    const row rows[] = {
        {"real-time audio thread", {SCHED_FIFO, fifo_low + 19}},
        {"a second, higher one", {SCHED_FIFO, fifo_low + 29}},
        {"normal priority", {SCHED_OTHER, 0}},
    };
    layer_dispatcher dispatcher(3);
    scheduling_layer::block_count count;
    std::vector<std::unique_ptr<scheduling_layer>> layers;
    for (int i = 0; i < 32; ++i) layers.push_back(std::make_unique<scheduling_layer>(count));
    for (const row& r : rows) {
        for (auto& layer : layers) layer->seen.clear();
        count.blocks = 0;
        count.by_workers = 0;
        std::thread::id audio_id;
        int refused = 0;
        // A new thread for each row, as a host that restarts its audio engine has.
        std::thread audio([&] {
            audio_id = std::this_thread::get_id();
            count.audio = audio_id;
            if (r.audio.policy != SCHED_OTHER) {
                sched_param param{};
                param.sched_priority = r.audio.priority;
                refused = pthread_setschedparam(pthread_self(), r.audio.policy, &param);
                if (refused != 0) return;
            }
            for (int block = 0; block < 20; ++block) {
                dispatcher.begin_block();
                count.blocks.fetch_add(1);
                for (auto& layer : layers) dispatcher.push({layer.get(), layer_work_item::render, 64});
                dispatcher.run();
            }
        });
        audio.join();
        if (refused != 0) {
            std::printf("%s: skipped, real-time scheduling refused here (%d)\n", r.what, refused);
            continue;
        }
        int by_workers = 0;
        for (auto& layer : layers)
            for (const auto& [thread, scheduling] : layer->seen) {
                // The first block's items may have gone to workers before they heard.
                if (thread == audio_id) continue;
                ++by_workers;
                EXPECT_LE(scheduling.priority, r.audio.priority) << r.what << ": a worker above the audio thread";
            }
        EXPECT_GT(by_workers, 0) << r.what;
        // After the first block, every worker runs as the audio thread does.
        int matching = 0;
        for (auto& layer : layers)
            for (std::size_t i = 1; i < layer->seen.size(); ++i)
                if (layer->seen[i].first != audio_id) matching += layer->seen[i].second == r.audio ? 1 : 0;
        EXPECT_GT(matching, 0) << r.what;
        for (auto& layer : layers)
            for (std::size_t i = 1; i < layer->seen.size(); ++i)
                if (layer->seen[i].first != audio_id) {
                    EXPECT_TRUE(layer->seen[i].second == r.audio)
                        << r.what << ": a worker at policy " << layer->seen[i].second.policy << " priority "
                        << layer->seen[i].second.priority;
                }
    }
}

} // namespace
