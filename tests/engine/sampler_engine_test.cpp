#include "engine/sampler_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/err/exception.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_job.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/sync/log_capture.h"
#include "base/test_wait.h"
#include "engine/project/project_chunk_format.h"
#include "engine_fixtures.h"
#include "counting_source.h"
#include "fake_layers.h"
#include "platform/pitchtime/allocation_probe.h"
#include "voice/voice.h"
#include "voice/zone.h"

namespace {

using dsp::sampler::layer_audio;
using dsp::sampler::multi;
using test_support::channel_row;
using test_support::eventually;
using test_support::ids_of;
using test_support::layer_channels;
using test_support::layers_of;
using test_support::set_of;

constexpr int frames = 64;

sampler_engine_settings settings_with(int32_t stereo, int32_t mono, int32_t cores = 1) {
    sampler_engine_settings settings;
    settings.stereo_outputs = stereo;
    settings.mono_outputs = mono;
    settings.cpu_cores_to_use = cores;
    return settings;
}

// Host output buffers filled with 1.0, one more channel than asked for as a canary.
struct host_buffers {
    explicit host_buffers(int channels) : samples(static_cast<std::size_t>((channels + 1) * frames), 1.0f) {
        for (int i = 0; i <= channels; ++i) pointers.push_back(samples.data() + i * frames);
    }
    bool silent(int channel) const {
        for (int i = 0; i < frames; ++i)
            if (pointers[static_cast<std::size_t>(channel)][i] != 0.0f) return false;
        return true;
    }
    bool untouched(int channel) const {
        for (int i = 0; i < frames; ++i)
            if (pointers[static_cast<std::size_t>(channel)][i] != 1.0f) return false;
        return true;
    }
    std::vector<float> samples;
    std::vector<float*> pointers;
};

// Holds the engine the way a structural edit does, on a thread of its own, until released.
class edit_in_progress {
public:
    explicit edit_in_progress(sampler_engine& engine) {
        holder_ = std::thread([this, &engine] {
            dsp::sampler::ordered_hold hold(engine.get_outer_lock(), engine.get_process_lock(), engine.get_midi_lock(),
                                            engine.get_parameter_lock(), engine.get_critical_section());
            held_.set_value();
            release_.get_future().wait();
        });
        held_.get_future().wait();
    }
    ~edit_in_progress() {
        release();
        holder_.join();
    }
    void release() {
        if (!released_.exchange(true)) release_.set_value();
    }

private:
    std::promise<void> held_;
    std::promise<void> release_;
    std::atomic<bool> released_{false};
    std::thread holder_;
};

// Runs one audio block on a thread of its own and says whether it came back while the
// caller still holds whatever it holds. The limit only keeps a broken engine from hanging
// the test run: a block that waits for the edit never comes back before its release.
bool block_returns(sampler_engine& engine, host_buffers& host) {
    auto block = std::async(std::launch::async, [&] { engine.process(host.pointers.data(), frames); });
    return block.wait_for(testing_support::hang_limit) == std::future_status::ready;
}

TEST(SamplerEngine, ANewEngineHoldsANewProjectOfSixteenEmptyLayerSets) {
    test_support::log_capture log;
    {
        sampler_engine engine(settings_with(1, 2), 48000.0f, {});
        project& p = engine.get_project();
        EXPECT_EQ(p.get_name(), "new project");
        EXPECT_EQ(p.get_multi_count(), 16u);
        for (std::size_t i = 0; i < 16; ++i) {
            multi& set = p.get_multi(i);
            EXPECT_EQ(set.size(), 0);
            EXPECT_EQ(set.get_name(), "new layer set");
            EXPECT_EQ(set.get_index(), static_cast<int32_t>(i));
            EXPECT_TRUE(set.is_set_modified());
            EXPECT_EQ(set.get_project(), &p);
            EXPECT_EQ(set.get_sample_rate(), 48000.0f);
            EXPECT_EQ(set.get_mono_outputs(), 2);
        }
        EXPECT_EQ(p.get_selected_multi_index(), 0);
        EXPECT_EQ(p.get_reference_pitch(), 440.0f);
        EXPECT_EQ(p.get_tempo(), 120.0f);
        EXPECT_EQ(p.get_flags(), 2u);
        EXPECT_EQ(p.get_sample_rate(), 48000.0f);
        EXPECT_TRUE(layer_channels(p.get_mixer()).empty());
        EXPECT_EQ(test_support::channel_names(p.get_mixer()),
                  (std::vector<std::string>{"St. Out 01", "Mono Out 01", "Mono Out 02"}));
        EXPECT_EQ(engine.get_change_counter(), 0);
        EXPECT_EQ(engine.get_midi_port_mask(), 1u);
        EXPECT_EQ(engine.get_output_channel_count(), -1);
        EXPECT_EQ(engine.get_sample_rate(), 48000.0f);
        EXPECT_TRUE(engine.get_job_task().is_running());
        EXPECT_EQ(engine.get_layer(0), nullptr);
    }
    const std::vector<test_support::log_entry> lines = log.at_level(8);
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.message);
    EXPECT_EQ(texts, (std::vector<std::string>{"sampler engine initialized", "delete sampler engine",
                                               "stop async jobs task", "async jobs stopped"}));
}

TEST(SamplerEngine, WhileAnEditHoldsTheEngineABlockIsSilentAtOnce) {
    sampler_engine engine(settings_with(1, 1), 44100.0f, {});
    host_buffers host(3);
    {
        edit_in_progress edit(engine);
        const bool returned = block_returns(engine, host);
        EXPECT_TRUE(returned) << "the block waited for the edit";
        if (!returned) edit.release();
    }
    for (int channel = 0; channel < 3; ++channel) EXPECT_TRUE(host.silent(channel)) << "channel " << channel;
    EXPECT_TRUE(host.untouched(3)) << "exactly mono + 2 x stereo channels";
    EXPECT_EQ(engine.get_project().get_largest_block(), 0u) << "the project did not run";

    host_buffers after(3);
    engine.process(after.pointers.data(), frames);
    EXPECT_EQ(engine.get_project().get_largest_block(), static_cast<uint64_t>(frames));
    for (int channel = 0; channel < 3; ++channel) EXPECT_TRUE(after.silent(channel));
}

TEST(SamplerEngine, HousekeepingLogsFailedRendersAndFreesWhatTheBlockLetGo) {
    test_support::log_capture log;
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    engine.set_block_size(frames);
    engine.add_layer(std::make_unique<test_support::counting_layer>(test_support::counting_layer::failure::corvath_error));
    test_support::counting_source released;
    engine.get_project().get_release_queue().push(&released);
    host_buffers host(2);
    engine.process(host.pointers.data(), frames);

    const auto failure_lines = [&] {
        std::size_t n = 0;
        for (const auto& e : log.at_level(err::log_level_error))
            n += e.message.find("a layer failed to render: counting_layer::process_block() failed on purpose") !=
                 std::string::npos;
        return n;
    };
    EXPECT_EQ(failure_lines(), 0u) << "the block only notes";
    EXPECT_EQ(released.clears, 0) << "the block frees nothing";
    engine.housekeeping();
    EXPECT_EQ(failure_lines(), 1u);
    EXPECT_EQ(released.clears, 1) << "nobody else held the sample: its data went";
    EXPECT_EQ(released.get_reference_count(), 0);
    engine.housekeeping();
    EXPECT_EQ(failure_lines(), 1u) << "logged once";
}

// A note that finds the voice pools empty is dropped, not made from the heap on the audio
// thread; the housekeeping logs the shortfall once and grows the pools, and the next note sounds.
TEST(SamplerEngine, ANoteThatFindsTheVoicePoolsEmptyIsDroppedLoggedAndTheNextOneSounds) {
    test_support::log_capture log;
    // The sample outlives the engine whose zone holds it.
    std::vector<float> data(20000, 0.25f);
    float* channels[1] = {data.data()};
    audio::static_buffer_sample_source source(channels, int64_t(data.size()), 1, 0, 44100.0f);
    const dsp::sampler::zone_sample part(&source, nullptr, "flat");
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    engine.set_block_size(frames);
    layer_audio* layer = engine.new_layer();
    {
        dsp::sampler::zone_settings keys;
        keys.key_low = 0;
        keys.key_high = 127;
        keys.root_key = 60;
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        layer->add_zone(dsp::sampler::zone(keys, part));
    }
    host_buffers host(2);
    const auto block = [&](uint8_t status, uint8_t key) {
        engine.receive_midi(0, midi::midi_message(status, key, status == 0x90 ? 100 : 0, 0, 0));
        engine.process(host.pointers.data(), frames);
        return layer->get_voices().get_active_count();
    };
    const auto shortfall_lines = [&] {
        std::size_t n = 0;
        for (const auto& e : log.at_level(err::log_level_error))
            n += e.message.find("found the voice pools empty and did not start 1 voice") != std::string::npos;
        return n;
    };
    // Every voice of the pool held elsewhere, as a burst of notes on other layers would hold them.
    dsp::sampler::zone_sample held_part(&source, nullptr, "held");
    std::vector<std::unique_ptr<dsp::sampler::voice>> held;
    while (dsp::sampler::voice::pool_has_free_block())
        held.push_back(std::make_unique<dsp::sampler::voice>(dsp::sampler::voice_settings{}, held_part));
    ASSERT_FALSE(dsp::sampler::voice::can_start(part));

    EXPECT_EQ(block(0x90, 60), 0) << "no voice without a pool block";
    EXPECT_FALSE(dsp::sampler::voice::pool_has_free_block()) << "the block grew no pool";
    EXPECT_EQ(shortfall_lines(), 0u) << "the block only counts";
    engine.housekeeping();
    EXPECT_EQ(shortfall_lines(), 1u);
    EXPECT_TRUE(dsp::sampler::voice::can_start(part)) << "the housekeeping grew the pools";
    engine.housekeeping();
    EXPECT_EQ(shortfall_lines(), 1u) << "logged once";
    EXPECT_EQ(block(0x80, 60), 0);
    EXPECT_EQ(block(0x90, 62), 1) << "the next note sounds";
    held.clear();
}

TEST(SamplerEngine, ASilentBlockWritesNoMoreChannelsThanTheHostHas) {
    sampler_engine engine(settings_with(2, 1), 44100.0f, {});
    engine.set_output_channel_count(2);
    std::vector<float> left(frames, 1.0f), right(frames, 1.0f);
    float* outputs[2] = {left.data(), right.data()}; // what this host hands over, and no more
    {
        edit_in_progress edit(engine);
        engine.process(outputs, frames);
    }
    EXPECT_EQ(left[0], 0.0f);
    EXPECT_EQ(right[frames - 1], 0.0f);
    EXPECT_EQ(engine.get_project().get_mixer().get_stereo_outputs(), 1);
    EXPECT_EQ(engine.get_project().get_mixer().get_mono_outputs(), 0);
    engine.process(nullptr, frames); // a host without buffers gets nothing written
}

TEST(SamplerEngine, TheProgramChangeScanWaitsForNoEdit) {
    test_support::fake_program_loader loader;
    sampler_engine engine(settings_with(1, 0), 44100.0f, {{}, &loader});
    layer_audio* layer = engine.new_layer();
    layer->set_midi_input(3, 9);
    layer->set_pending_bank(2);
    layer->set_pending_program(5);
    host_buffers host(2);
    {
        edit_in_progress edit(engine);
        EXPECT_TRUE(block_returns(engine, host));
        EXPECT_EQ(engine.get_program_changes().size(), 0u) << "skipped this block";
    }
    EXPECT_EQ(layer->get_pending_program(), 5) << "the change keeps its mark for a later block";

    engine.process(host.pointers.data(), frames);
    EXPECT_EQ(layer->get_pending_program(), -1);
    // The block only requested the load; the queue's poster makes the job.
    ASSERT_TRUE(eventually([&] { return engine.get_program_changes().has_finished(); }));
    EXPECT_EQ(engine.get_program_changes().size(), 1u);
    EXPECT_EQ(loader.last_bank.load(), 2);
    EXPECT_EQ(loader.last_program.load(), 5);

    const int32_t counter = engine.get_change_counter();
    engine.get_program_changes().install_finished();
    EXPECT_EQ(engine.get_program_changes().size(), 0u);
    multi& set = engine.get_project().get_multi(0);
    ASSERT_EQ(set.size(), 1);
    layer_audio& loaded = set[0];
    EXPECT_EQ(loaded.get_name(), "program 5");
    EXPECT_EQ(loaded.get_id(), 2);
    EXPECT_EQ(loaded.get_midi_input_port(), 3) << "the old layer's input";
    EXPECT_EQ(loaded.get_midi_input_channel(), 9);
    EXPECT_TRUE(loaded.is_selected()) << "the old layer's selected mark";
    EXPECT_FALSE(loaded.ignores_program_changes());
    EXPECT_FALSE(loaded.is_modified());
    EXPECT_EQ(engine.get_change_counter(), counter + 1);
    EXPECT_EQ(layer_channels(engine.get_project().get_mixer()),
              (std::vector<channel_row>{{0, 2, 0, "A layer 01"}}));
}

TEST(SamplerEngine, ProgramChangesALayerCannotTakeAreDropped) {
    test_support::fake_program_loader loader;
    sampler_engine engine(settings_with(1, 0), 44100.0f, {{}, &loader});
    layer_audio* ignoring = engine.new_layer();
    layer_audio* plain = engine.new_layer();
    ignoring->set_flags(layer_audio::flag_ignore_program_changes);
    ignoring->set_pending_program(1);
    host_buffers host(2);
    engine.process(host.pointers.data(), frames);
    EXPECT_EQ(ignoring->get_pending_program(), -1) << "cleared all the same, so the scan ends";
    EXPECT_EQ(engine.get_program_changes().size(), 0u);

    struct load_case {
        int32_t bank, program;
        bool flag_after_queueing;
        int calls;
        int32_t loaded_bank;
        bool project_off = false;
    };
    const load_case cases[] = {
        {20000, 3, false, 1, 0}, // banks past 16383 count as 0
        {-1, 3, false, 1, 0},    // no bank selected: bank 0
        {4, 128, false, 0, -1},  // no such program
        {4, 7, true, 0, -1},     // the layer starts to ignore program changes before the load
        {4, 7, false, 0, -1, true}, // the project's program changes are off
    };
    loader.finds_nothing = true;
    for (const load_case& c : cases) {
        loader.calls = 0;
        loader.last_bank = -1;
        plain->clear_flags(layer_audio::flag_ignore_program_changes);
        // The project's option bit 0x20 turns program changes off.
        const uint32_t project_flags = engine.get_project().get_flags();
        engine.get_project().set_flags(c.project_off ? project_flags | 0x20u : project_flags & ~0x20u);
        {
            // The load reads the layer under the section this edit holds, so the flag below
            // lands before the load looks.
            edit_in_progress edit(engine);
            engine.get_program_changes().queue(plain->get_id(), c.bank, c.program);
            if (c.flag_after_queueing) plain->set_flags(layer_audio::flag_ignore_program_changes);
        }
        ASSERT_TRUE(eventually([&] {
            engine.get_program_changes().has_finished();
            return engine.get_program_changes().size() == 0;
        }));
        EXPECT_EQ(loader.calls.load(), c.calls) << "bank " << c.bank << " program " << c.program;
        EXPECT_EQ(loader.last_bank.load(), c.loaded_bank);
    }
}

// Keeps the job task busy until released, so jobs queued meanwhile wait their turn.
class blocking_job : public synchronization::async_job {
public:
    explicit blocking_job(std::shared_future<void> release) : release_(std::move(release)) {}
    void execute() override { release_.wait(); }

private:
    std::shared_future<void> release_;
};

// A block with program changes waiting allocates nothing and posts nothing: it writes
// requests into the ring made with the queue. A full ring keeps the rest for later blocks.
TEST(SamplerEngine, ProgramChangesAreRequestedFromTheBlockWithoutAllocating) {
    test_support::fake_program_loader loader;
    sampler_engine engine(settings_with(1, 0), 44100.0f, {{}, &loader});
    engine.get_program_changes().stop_posting(); // the test posts by hand
    engine.set_block_size(frames);
    constexpr std::size_t layers = dsp::sampler::program_change_queue::request_capacity + 10;
    for (std::size_t i = 0; i < layers; ++i) engine.add_layer(std::make_unique<layer_audio>("layer", 0));
    multi& set = engine.get_project().get_multi(0);
    for (std::size_t i = 0; i < layers; ++i) set[i].set_pending_program(static_cast<int32_t>(i % 128));

    host_buffers host(2);
    engine.process(host.pointers.data(), frames); // the first block may touch memory once
    std::size_t allocations = 0;
    {
        pitchtime_fixture::allocation_probe probe;
        engine.process(host.pointers.data(), frames);
        allocations = probe.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(engine.get_program_changes().get_request_count(), dsp::sampler::program_change_queue::request_capacity);
    EXPECT_EQ(engine.get_program_changes().size(), 0u) << "no job made on the audio thread";
    EXPECT_EQ(set[layers - 1].get_pending_program(), static_cast<int32_t>((layers - 1) % 128))
        << "a change that found the ring full keeps its mark";

    EXPECT_EQ(engine.get_program_changes().post_requests(), dsp::sampler::program_change_queue::request_capacity);
    engine.process(host.pointers.data(), frames);
    EXPECT_EQ(engine.get_program_changes().post_requests(), 10u);
    for (std::size_t i = 0; i < layers; ++i) ASSERT_EQ(set[i].get_pending_program(), -1) << i;
    ASSERT_TRUE(eventually([&] { return loader.calls.load() == static_cast<int>(layers); }));
}

TEST(SamplerEngine, ANewerProgramChangeCancelsTheOneNotYetLoaded) {
    test_support::fake_program_loader loader;
    sampler_engine engine(settings_with(1, 0), 44100.0f, {{}, &loader});
    const int32_t id = engine.new_layer()->get_id();
    std::promise<void> release;
    engine.get_job_task().add_job(
        memory::intrusive_ptr<synchronization::async_job>(new blocking_job(release.get_future().share())));
    engine.get_program_changes().queue(id, 0, 1);
    engine.get_program_changes().queue(id, 0, 2);
    release.set_value();
    ASSERT_TRUE(eventually([&] { return engine.get_program_changes().has_finished(); }));
    EXPECT_EQ(loader.calls.load(), 1);
    EXPECT_EQ(loader.last_program.load(), 2);
    engine.get_program_changes().install_finished();
    EXPECT_EQ(engine.get_project().get_multi(0)[0].get_name(), "program 2");

    loader.fails = true;
    engine.get_program_changes().queue(engine.get_project().get_multi(0)[0].get_id(), 0, 3);
    ASSERT_TRUE(eventually([&] {
        engine.get_program_changes().has_finished();
        return engine.get_program_changes().size() == 0;
    })) << "a failed load leaves no layer and goes";
    EXPECT_EQ(engine.get_project().get_multi(0)[0].get_name(), "program 2");
}

// Loads every program as a layer named after it; the program the test names waits inside
// the load until the test lets it go.
class gated_program_loader : public dsp::sampler::program_change_loader {
public:
    explicit gated_program_loader(int32_t gated) : gated_(gated), gate_(release_.get_future().share()) {}
    std::unique_ptr<layer_audio> load_program(const std::string&, int32_t, int32_t program) override {
        if (program == gated_) {
            inside_.store(true);
            gate_.wait();
        }
        loaded_.fetch_add(1);
        return std::make_unique<layer_audio>("program " + std::to_string(program), 0);
    }
    void open_gate() {
        if (!opened_.exchange(true)) release_.set_value();
    }
    std::atomic<bool> inside_{false};
    std::atomic<int> loaded_{0};

private:
    int32_t gated_;
    std::promise<void> release_;
    std::shared_future<void> gate_;
    std::atomic<bool> opened_{false};
};

// Program change 1, then 2 for the same layer: the last one received wins, wherever the
// second meets the first. A cancelled load is never installed; a change still addressed to
// a layer that the first program's layer replaced replaces that layer.
TEST(SamplerEngine, TheLastProgramChangeWinsWhereverItMeetsTheEarlierOne) {
    enum class meets { loading, loaded, installed };
    for (const meets when : {meets::loading, meets::loaded, meets::installed}) {
        SCOPED_TRACE(int(when));
        gated_program_loader loader(when == meets::loading ? 1 : -1);
        sampler_engine engine(settings_with(1, 0), 44100.0f, {{}, &loader});
        dsp::sampler::program_change_queue& changes = engine.get_program_changes();
        changes.stop_posting(); // the test posts and installs by hand
        const int32_t id = engine.new_layer()->get_id();
        const auto install_all = [&] {
            return eventually([&] {
                changes.install_finished();
                return changes.size() == 0;
            });
        };
        changes.queue(id, 0, 1);
        switch (when) {
        case meets::loading:
            ASSERT_TRUE(eventually([&] { return loader.inside_.load(); }));
            changes.queue(id, 0, 2);
            loader.open_gate();
            break;
        case meets::loaded:
            ASSERT_TRUE(eventually([&] { return loader.loaded_.load() == 1 && changes.has_finished(); }));
            changes.queue(id, 0, 2);
            break;
        case meets::installed:
            // The block asked for program 2 of the old layer before program 1 took its place.
            ASSERT_TRUE(changes.request(id, 0, 2));
            ASSERT_TRUE(eventually([&] { return changes.has_finished(); }));
            ASSERT_TRUE(install_all());
            ASSERT_EQ(engine.get_project().get_multi(0)[0].get_name(), "program 1");
            EXPECT_EQ(changes.post_requests(), 1u);
            break;
        }
        ASSERT_TRUE(eventually([&] { return loader.loaded_.load() == 2; }));
        ASSERT_TRUE(install_all());
        EXPECT_EQ(engine.get_project().get_multi(0).get_layer_count(), 1u);
        EXPECT_EQ(engine.get_project().get_multi(0)[0].get_name(), "program 2");
        loader.open_gate();
    }
}

// Offline, a program change is in place at its frame: the block renders up to it, the
// program loads there and renders the rest, and the messages after the change (at its frame
// and later) reach the new layer. Each row sends its messages for one block of 64 frames, in
// the order given, and renders the block in the calls given (a host cutting its block at a
// loop's end makes two); the layer at the end, the frames it rendered since its first note
// (the note's frame) and the keys it holds. A live block renders whole on the layer it has:
// the program goes in after a later block.
TEST(SamplerEngine, OfflineAProgramChangeIsInPlaceAtItsFrameWithTheMessagesAfterIt) {
    const auto change = [](int32_t program, int32_t at) { return midi::midi_message(0xC0, uint8_t(program), 0, 0, at); };
    const auto note = [](int32_t key, int32_t at) { return midi::midi_message(0x90, uint8_t(key), 100, 0, at); };
    struct row {
        const char* name;
        std::vector<midi::midi_message> messages;
        std::vector<int32_t> calls; // frames of each process call
        bool offline;
        const char* layer;
        int32_t since_note;
        int32_t held, not_held;
    };
    const row rows[] = {
        {"a change inside the block, a note after it", {change(1, 30), note(60, 30)}, {64}, true, "program 1", 34, 60, -1},
        {"a note before the change at its frame goes with the layer before",
         {note(61, 30), change(1, 30), note(60, 40)}, {64}, true, "program 1", 24, 60, 61},
        {"two changes, each with its note",
         {change(1, 20), note(60, 20), change(2, 50), note(62, 50)}, {64}, true, "program 2", 14, 62, 60},
        {"a change at the block's first frame", {change(3, 0), note(64, 0)}, {64}, true, "program 3", 64, 64, -1},
        {"two changes at one frame", {change(1, 10), note(60, 10), change(2, 10), note(65, 10)}, {64}, true,
         "program 2", 54, 65, 60},
        {"a change in the second of two calls", {change(4, 40), note(66, 40)}, {30, 34}, true, "program 4", 24, 66, -1},
        {"live: the block renders on the layer it has", {change(1, 30), note(60, 30)}, {64}, false, "new layer", 34,
         60, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_support::fake_program_loader loader;
        sampler_engine engine(settings_with(1, 0), 44100.0f, {{}, &loader});
        engine.set_block_size(frames);
        engine.new_layer();
        for (const midi::midi_message& m : r.messages) engine.receive_midi(0, m);
        host_buffers host(2);
        int32_t done = 0;
        for (const int32_t n : r.calls) {
            std::vector<float*> from;
            for (float* channel : host.pointers) from.push_back(channel + done);
            engine.process(from.data(), n, r.offline);
            done += n;
        }
        layer_audio& now = engine.get_project().get_multi(0)[0];
        EXPECT_EQ(now.get_name(), r.layer);
        EXPECT_EQ(now.get_frame_counter(), r.since_note);
        EXPECT_TRUE(now.is_key_held(r.held));
        if (r.not_held >= 0) {
            EXPECT_FALSE(now.is_key_held(r.not_held));
        }
        if (r.offline) {
            EXPECT_EQ(engine.get_program_changes().size(), 0u) << "nothing left for the worker";
        }
    }
}

// Host messages never wait for an edit: one that meets an edit holding the MIDI lock waits
// in the engine's queue and comes first in the next block that can take it. Its own block
// passed meanwhile, so it comes at that block's start, and a note-off that came later (at an
// offset before the note-on's own) still ends the note.
TEST(SamplerEngine, HostMessagesThatMeetAnEditWaitAndComeFirstInOrder) {
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    engine.set_block_size(frames);
    layer_audio* layer = engine.new_layer();
    host_buffers host(2);
    {
        edit_in_progress edit(engine);
        auto call = std::async(std::launch::async,
                               [&] { engine.receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 40)); });
        const bool returned = call.wait_for(testing_support::hang_limit) == std::future_status::ready;
        EXPECT_TRUE(returned) << "the host's call waited for the edit";
        if (!returned) edit.release();
        EXPECT_EQ(engine.get_waiting_midi_count(), 1u);
        engine.process(host.pointers.data(), frames); // silent: the edit holds the engine
        EXPECT_EQ(engine.get_waiting_midi_count(), 1u);
    }
    engine.receive_midi(0, midi::midi_message(0x80, 60, 0, 0, 10));
    EXPECT_EQ(engine.get_waiting_midi_count(), 0u) << "the call that found the lock free handed it on";
    engine.process(host.pointers.data(), frames);
    EXPECT_FALSE(layer->is_key_held(60)) << "the note-off overtook its note-on";
    EXPECT_EQ(layer->get_frame_counter(), frames) << "the late note-on came at the block's start";

    // A message that waited while its own block is still to come keeps its place in it.
    {
        edit_in_progress edit(engine);
        engine.receive_midi(0, midi::midi_message(0x90, 62, 100, 0, 40));
    }
    engine.process(host.pointers.data(), frames);
    EXPECT_TRUE(layer->is_key_held(62));
    EXPECT_EQ(layer->get_frame_counter(), frames - 40);
}

// A layer that notes whether any engine lock was held when it was deleted.
class lock_watching_layer : public layer_audio {
public:
    lock_watching_layer(sampler_engine& engine, std::atomic<int>& deleted, std::atomic<int>& under_lock)
        : layer_audio("watching", 0), engine_(engine), deleted_(deleted), under_lock_(under_lock) {}
    ~lock_watching_layer() override {
        if (engine_.get_outer_lock().is_locked() || engine_.get_process_lock().is_locked() ||
            engine_.get_midi_lock().is_locked() || engine_.get_parameter_lock().is_locked() ||
            engine_.get_critical_section().is_busy())
            under_lock_.fetch_add(1);
        deleted_.fetch_add(1);
    }

private:
    sampler_engine& engine_;
    std::atomic<int>& deleted_;
    std::atomic<int>& under_lock_;
};

// What an edit removes is deleted once the edit let go of the engine's locks, so a block or
// a host message never waits while memory is freed.
TEST(SamplerEngine, EditsDeleteWhatTheyRemoveOnlyAfterTheirLocks) {
    struct row {
        const char* edit;
        std::function<void(sampler_engine&, std::unique_ptr<layer_audio>)> place;
        std::function<void(sampler_engine&)> remove;
    };
    const auto set_holding = [](std::unique_ptr<layer_audio> layer) {
        auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
        set->append_layer(std::move(layer));
        return set;
    };
    const row rows[] = {
        {"deleting the selected layers",
         [](sampler_engine& e, std::unique_ptr<layer_audio> layer) {
             layer->set_selected(true);
             e.add_layer(std::move(layer));
         },
         [](sampler_engine& e) { e.delete_selected_layers(); }},
        {"replacing its layer set",
         [&](sampler_engine& e, std::unique_ptr<layer_audio> layer) { e.replace_layer_set(0, set_holding(std::move(layer))); },
         [](sampler_engine& e) { e.replace_layer_set(0, set_of(1)); }},
        {"installing another project",
         [&](sampler_engine& e, std::unique_ptr<layer_audio> layer) {
             auto p = std::make_unique<project>(project::values{}, settings_with(1, 0), dsp::sampler::multi_host_objects{});
             p->append_multi(set_holding(std::move(layer)));
             e.assign_project(std::move(p));
         },
         [](sampler_engine& e) {
             e.assign_project(std::make_unique<project>(project::values{}, settings_with(1, 0),
                                                        dsp::sampler::multi_host_objects{}));
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.edit);
        std::atomic<int> deleted{0};
        std::atomic<int> under_lock{0};
        sampler_engine engine(settings_with(1, 0), 44100.0f, {});
        r.place(engine, std::make_unique<lock_watching_layer>(engine, deleted, under_lock));
        ASSERT_EQ(deleted.load(), 0);
        r.remove(engine);
        // Deleted layers go on the job task, as replaced ones do.
        EXPECT_TRUE(eventually([&] { return deleted.load() == 1; }));
        EXPECT_EQ(under_lock.load(), 0) << "deleted while the edit held the engine";
    }
}

// With an interval, the engine frees what its blocks let go of without anyone asking.
TEST(SamplerEngine, TheHousekeeperFreesWithoutBeingAsked) {
    sampler_engine::services with;
    with.housekeeping_interval_ms = 5;
    sampler_engine engine(settings_with(1, 0), 44100.0f, with);
    test_support::counting_source released;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        engine.get_project().get_release_queue().push(&released);
    }
    host_buffers host(2);
    engine.process(host.pointers.data(), frames);
    EXPECT_TRUE(eventually([&] {
        // Housekeeping frees inside the critical section.
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine.get_critical_section());
        return released.clears == 1;
    }));
}

TEST(SamplerEngine, NewLayersTakeTheFirstFreeInputAndAChannel) {
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    layer_audio* first = engine.new_layer();
    EXPECT_EQ(first->get_name(), "new layer");
    EXPECT_EQ(first->get_id(), 1);
    EXPECT_EQ(first->get_layer_set(), &engine.get_project().get_multi(0));
    EXPECT_EQ(first->get_midi_input_port(), 0);
    EXPECT_EQ(first->get_midi_input_channel(), 0);
    EXPECT_TRUE(first->is_selected());
    EXPECT_FALSE(first->is_modified());
    EXPECT_EQ(engine.get_change_counter(), 2);
    EXPECT_EQ(engine.get_layer(1), first);
    EXPECT_EQ(engine.get_layer(0), first) << "the only selected layer";

    layer_audio* second = engine.new_layer();
    EXPECT_EQ(second->get_id(), 2);
    EXPECT_EQ(second->get_midi_input_channel(), 1);
    EXPECT_EQ(engine.get_layer(0), nullptr) << "two selected";
    EXPECT_EQ(layer_channels(engine.get_project().get_mixer()),
              (std::vector<channel_row>{{0, 1, 0, "A layer 01"}, {0, 2, 0, "A layer 02"}}));
}

// A layer found by id is the one the sets hold after every change that adds, frees, replaces or
// moves a layer, or replaces a set or the project: looked for anew, or answered from a lookup
// kept from before the change. A kept answer of a freed layer would be read after it was freed
// (AddressSanitizer, by the id read below).
TEST(SamplerEngine, ALayerFoundByIdIsTheOneTheSetsHoldAfterEveryChange) {
    const auto only_selected = [](sampler_engine& e, int32_t id) {
        for (std::size_t s = 0; s < e.get_project().get_multi_count(); ++s)
            for (layer_audio* layer : layers_of(e.get_project().get_multi(s))) layer->set_selected(layer->get_id() == id);
    };
    const struct {
        const char* change;
        std::function<void(sampler_engine&)> make;
    } rows[] = {
        {"nothing", [](sampler_engine&) {}},
        {"a layer deleted", [&](sampler_engine& e) {
             only_selected(e, 2);
             e.delete_selected_layers();
         }},
        {"a layer replaced by another", [](sampler_engine& e) {
             e.insert_layer(2, std::make_unique<layer_audio>("replacement", 0));
         }},
        {"a layer added in another set", [](sampler_engine& e) {
             e.get_project().set_selected_multi(3);
             e.new_layer();
         }},
        {"the selection changed", [&](sampler_engine& e) { only_selected(e, 3); }},
        {"the first set replaced", [](sampler_engine& e) { e.replace_layer_set(0, set_of(2)); }},
        {"a set merged into the first", [](sampler_engine& e) { e.append_layer_set(0, set_of(2)); }},
        {"another project with layers of the same ids installed", [](sampler_engine& e) {
             auto other = std::make_unique<project>(project::values{}, settings_with(1, 0),
                                                    dsp::sampler::multi_host_objects{});
             other->append_multi(set_of(3));
             e.assign_project(std::move(other));
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.change);
        sampler_engine engine(settings_with(1, 0), 44100.0f, {});
        for (int i = 0; i < 3; ++i) engine.new_layer();
        engine.get_project().set_selected_multi(2);
        engine.new_layer();
        engine.get_project().set_selected_multi(0);
        constexpr int32_t ids = 8;
        dsp::sampler::layer_lookup kept[ids];
        for (int32_t id = 1; id < ids; ++id)
            ASSERT_EQ(engine.get_layer(id, kept[id]), engine.get_project().find_layer(id)) << "id " << id;
        r.make(engine);
        for (int32_t id = 1; id < ids; ++id) {
            layer_audio* held = engine.get_project().find_layer(id);
            EXPECT_EQ(engine.get_layer(id), held) << "id " << id;
            layer_audio* found = engine.get_layer(id, kept[id]);
            EXPECT_EQ(found, held) << "id " << id << ", kept";
            if (found != nullptr) {
                EXPECT_EQ(found->get_id(), id);
            }
        }
    }
}

TEST(SamplerEngine, TheFreeMidiInputIsTheFirstOfTheEnabledPorts) {
    struct input_case {
        uint32_t ports;
        int32_t used_ports; // every channel of ports 0 .. used_ports - 1 in use
        int32_t used_channels; // then channels 0 .. used_channels - 1 of the next port
        std::pair<int32_t, int32_t> free;
    };
    const input_case cases[] = {
        {0x1, 0, 0, {0, 0}},   {0x1, 0, 5, {0, 5}},   {0x1, 1, 0, {0, 15}}, {0x2, 0, 0, {1, 0}},
        {0x0, 0, 0, {0, 15}},  {0xFFFFFFFF, 32, 0, {0, 15}}, {0xFFFFFFFF, 2, 3, {2, 3}},
    };
    for (const input_case& c : cases) {
        sampler_engine engine(settings_with(1, 0), 44100.0f, {});
        for (int32_t port = 0; port < 32; ++port) engine.set_midi_port_enabled(port, (c.ports >> port) & 1u);
        multi& set = engine.get_project().get_multi(1);
        auto use = [&](int32_t port, int32_t channel) {
            auto layer = std::make_unique<layer_audio>("busy", 0);
            layer->set_midi_input(port, channel);
            set.append_layer(std::move(layer));
        };
        for (int32_t port = 0; port < c.used_ports; ++port)
            for (int32_t channel = 0; channel < 16; ++channel) use(port, channel);
        for (int32_t channel = 0; channel < c.used_channels; ++channel) use(c.used_ports, channel);
        EXPECT_EQ(engine.find_free_midi_channel(), c.free) << "ports " << c.ports << " used " << c.used_ports;
    }
}

TEST(SamplerEngine, MidiPortsAreEnabledOneByOne) {
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    engine.set_midi_port_enabled(3, true);
    engine.set_midi_port_enabled(0, false);
    engine.set_midi_port_enabled(32, true);
    engine.set_midi_port_enabled(-1, true);
    EXPECT_EQ(engine.get_midi_port_mask(), 0x8u);
    EXPECT_TRUE(engine.is_midi_port_enabled(3));
    EXPECT_FALSE(engine.is_midi_port_enabled(0));
    EXPECT_FALSE(engine.is_midi_port_enabled(40));
}

TEST(SamplerEngine, AnInsertedLayerReplacesItsLayerWhereverItIs) {
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    project& p = engine.get_project();
    engine.new_layer();
    p.set_selected_multi(3);
    std::atomic<bool> deleted{false};
    std::atomic<std::thread::id> deleted_on{};
    engine.add_layer(std::make_unique<test_support::watched_layer>(&deleted, &deleted_on));
    p.set_selected_multi(0);
    ASSERT_EQ(ids_of(p.get_multi(3)), (std::vector<int32_t>{2}));

    auto replacement = std::make_unique<layer_audio>("replacement", 0);
    replacement->set_modified(true);
    layer_audio* placed = replacement.get();
    const int32_t counter = engine.get_change_counter();
    engine.insert_layer(2, std::move(replacement));
    EXPECT_EQ(layers_of(p.get_multi(3)), (std::vector<layer_audio*>{placed}));
    EXPECT_EQ(placed->get_id(), 3);
    EXPECT_EQ(placed->get_layer_set(), &p.get_multi(3));
    EXPECT_FALSE(placed->is_modified());
    EXPECT_EQ(engine.get_change_counter(), counter + 1);
    EXPECT_TRUE(eventually([&] { return deleted.load(); }));
    EXPECT_NE(deleted_on.load(), std::this_thread::get_id()) << "deleted on the job task";
    EXPECT_EQ(layer_channels(p.get_mixer()),
              (std::vector<channel_row>{{0, 1, 0, "A layer 01"}, {3, 3, 0, "D layer 02"}}));

    std::atomic<bool> stray_deleted{false};
    std::atomic<std::thread::id> stray_deleted_on{};
    engine.insert_layer(42, std::make_unique<test_support::watched_layer>(&stray_deleted, &stray_deleted_on));
    EXPECT_TRUE(eventually([&] { return stray_deleted.load(); }));
    EXPECT_NE(stray_deleted_on.load(), std::this_thread::get_id());
    EXPECT_EQ(p.get_layer_count(), 2u);
    EXPECT_EQ(layer_channels(p.get_mixer()).size(), 2u);
    EXPECT_TRUE(test_support::ids_unique_with_channels(p));
}

TEST(SamplerEngine, LayerSetsAreReplacedAndMergedUnderTheEngine) {
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    project& p = engine.get_project();
    engine.replace_layer_set(0, set_of(2));
    EXPECT_EQ(engine.get_change_counter(), 1);
    EXPECT_EQ(ids_of(p.get_multi(0)), (std::vector<int32_t>{1, 2}));
    engine.append_layer_set(0, set_of(1));
    EXPECT_EQ(engine.get_change_counter(), 2);
    EXPECT_EQ(ids_of(p.get_multi(0)), (std::vector<int32_t>{1, 2, 3}));
    engine.append_layer_set(16, set_of(1));
    EXPECT_EQ(p.get_multi_count(), 17u);
    EXPECT_EQ(p.get_multi(16).get_index(), 16);
    engine.replace_layer_set(0, nullptr);
    EXPECT_EQ(engine.get_change_counter(), 3) << "nothing to put in: no edit";
    EXPECT_TRUE(test_support::ids_unique_with_channels(p));

    for (layer_audio* layer : layers_of(p.get_multi(0))) layer->set_selected(layer->get_id() != 2);
    engine.delete_selected_layers();
    EXPECT_EQ(ids_of(p.get_multi(0)), (std::vector<int32_t>{2}));
    EXPECT_EQ(engine.get_change_counter(), 4);
    EXPECT_TRUE(test_support::ids_unique_with_channels(p));
    EXPECT_EQ(layer_channels(p.get_mixer()).size(), 2u);
}

TEST(SamplerEngine, ResetsReachEveryLayer) {
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    auto resetting = std::make_unique<test_support::resetting_layer>();
    auto* layer = resetting.get();
    engine.add_layer(std::move(resetting));
    engine.reset_hard();
    engine.reset_all_layers();
    EXPECT_EQ(layer->hard.load(), 1);
    EXPECT_EQ(layer->soft.load(), 1);
}

TEST(SamplerEngine, AnAssignedProjectTakesTheEnginesOutputsAndTheOldOneGoes) {
    sampler_engine engine(settings_with(2, 1), 48000.0f, {});
    std::atomic<bool> deleted{false};
    std::atomic<std::thread::id> deleted_on{};
    engine.add_layer(std::make_unique<test_support::watched_layer>(&deleted, &deleted_on));
    engine.set_output_channel_count(3);
    const int32_t counter = engine.get_change_counter();

    project::values values;
    values.name = "loaded";
    auto loaded = std::make_unique<project>(values, settings_with(5, 5), dsp::sampler::multi_host_objects{});
    loaded->append_multi(set_of(1));
    project* installed = loaded.get();
    engine.assign_project(std::move(loaded));
    EXPECT_EQ(&engine.get_project(), installed);
    EXPECT_TRUE(deleted.load()) << "the old project is gone";
    EXPECT_EQ(engine.get_change_counter(), counter + 1);
    EXPECT_EQ(installed->get_sample_rate(), 48000.0f);
    EXPECT_EQ(installed->get_multi(0).get_sample_rate(), 48000.0f);
    EXPECT_EQ(installed->get_stereo_outputs(), 2);
    EXPECT_EQ(installed->get_mono_outputs(), 1);
    EXPECT_EQ(test_support::channel_names(installed->get_mixer()),
              (std::vector<std::string>{"A layer 01", "St. Out 01", "Mono Out 01"}))
        << "outputs built, then fitted to the host's three channels";

    engine.assign_project(nullptr);
    EXPECT_EQ(&engine.get_project(), installed);
}

class fake_chunk_format : public project_chunk_format {
public:
    std::unique_ptr<project> read_project(sampler_engine& engine, std::string_view bytes) override {
        ++reads;
        if (bytes == "broken") throw err::runtime_error("project_patch_reader::read() not a project chunk!");
        project::values values;
        values.name = std::string(bytes);
        return std::make_unique<project>(values, sampler_engine_settings{},
                                         engine.get_project().get_host_objects());
    }
    std::size_t append_project(project& source, std::string& out) override {
        const std::string chunk = "chunk:" + source.get_name();
        out += chunk;
        return chunk.size();
    }
    int reads = 0;
};

TEST(SamplerEngine, ProjectChunksLoadAndSaveThroughTheFormat) {
    sampler_engine engine(settings_with(1, 0), 44100.0f, {});
    fake_chunk_format format;
    engine.load_project_chunk("", format);
    EXPECT_EQ(format.reads, 0);
    EXPECT_EQ(engine.get_change_counter(), 0) << "empty bytes change nothing";

    std::string saved = "left over";
    EXPECT_EQ(engine.save_project_chunk(saved, format), 17u);
    EXPECT_EQ(saved, "chunk:new project");
    EXPECT_GE(saved.capacity(), sampler_engine::project_chunk_reserve);

    engine.set_output_channel_count(4);
    engine.load_project_chunk("song", format);
    EXPECT_EQ(engine.get_project().get_name(), "song");
    EXPECT_EQ(engine.get_change_counter(), 2) << "installed, then loaded";
    EXPECT_EQ(engine.get_project().get_mixer().get_stereo_outputs(), 2) << "fitted to the host";

    try {
        engine.load_project_chunk("broken", format);
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "project_patch_reader::read() not a project chunk!");
    }
    EXPECT_EQ(engine.get_project().get_name(), "song");
    EXPECT_EQ(engine.get_change_counter(), 2);
    EXPECT_FALSE(engine.get_outer_lock().is_locked());
    EXPECT_FALSE(engine.get_process_lock().is_locked());
}

TEST(SamplerEngine, RecentSearchTextsKeepTheLatestTwentyMostRecentFirst) {
    struct search_case {
        std::vector<std::string> typed;
        std::vector<std::string> recent;
    };
    std::vector<std::string> many, kept;
    for (int i = 1; i <= 22; ++i) many.push_back("t" + std::to_string(i));
    for (int i = 22; i >= 3; --i) kept.push_back("t" + std::to_string(i));
    const search_case cases[] = {
        {{"piano", "strings", "piano", "", "choir"}, {"choir", "piano", "strings"}},
        {{"a", "a", "a"}, {"a"}},
        {{"a", "b", "c", "b"}, {"b", "c", "a"}},
        {many, kept},
    };
    for (const search_case& c : cases) {
        sampler_engine engine(settings_with(1, 0), 44100.0f, {});
        for (const std::string& text : c.typed) engine.set_search_text(text);
        EXPECT_EQ(engine.get_recent_search_texts(), c.recent);
        EXPECT_EQ(engine.get_search_text(), c.typed.back());
    }
}

TEST(SamplerEngine, DestructionWaitsForTheJobTask) {
    std::atomic<bool> deleted{false};
    std::atomic<std::thread::id> deleted_on{};
    {
        sampler_engine engine(settings_with(1, 0), 44100.0f, {});
        engine.add_layer(std::make_unique<test_support::watched_layer>(&deleted, &deleted_on));
        engine.insert_layer(1, std::make_unique<layer_audio>("replacement", 0));
    }
    EXPECT_TRUE(deleted.load()) << "the replaced layer is deleted before the engine is gone";
}

// Edits on one thread, blocks on another, queries on a third: run under ThreadSanitizer.
TEST(SamplerEngine, EditsAndBlocksRunSideBySide) {
    test_support::fake_program_loader loader;
    sampler_engine engine(settings_with(1, 1, 2), 44100.0f, {{}, &loader});
    std::atomic<bool> editing{true};
    std::atomic<int> blocks{0};

    // As the plug-in object runs it: a block, then the program changes loaded meanwhile, then
    // a pause until the next period (without it, two spinning threads starve the editor of the
    // locks on a machine of few cores).
    std::thread audio([&] {
        host_buffers host(3);
        while (editing.load(std::memory_order_acquire) || blocks.load() < 50) {
            engine.process(host.pointers.data(), frames);
            if (engine.get_program_changes().has_finished()) engine.get_program_changes().install_finished();
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });
    std::thread viewer([&] {
        while (editing.load(std::memory_order_acquire)) {
            (void)engine.get_layer(0);
            (void)engine.find_free_midi_channel();
            (void)engine.get_change_counter();
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 20; ++round) {
        layer_audio* added = engine.new_layer();
        engine.insert_layer(added->get_id(), std::make_unique<layer_audio>("replacement", 0));
        engine.replace_layer_set(1, set_of(2));
        engine.append_layer_set(2, set_of(1));
        {
            // Program changes arrive while blocks run: marked under the process lock as a
            // layer's block marks them.
            dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(engine.get_process_lock());
            engine.get_project().get_multi(1)[0].set_pending_program(round);
        }
        if (round % 5 == 4) {
            auto fresh = std::make_unique<project>(project::values{}, settings_with(1, 1),
                                                   engine.get_project().get_host_objects());
            fresh->append_multi(set_of(1));
            engine.assign_project(std::move(fresh));
        }
        engine.delete_selected_layers();
    }
    editing.store(false, std::memory_order_release);
    audio.join();
    viewer.join();
    EXPECT_GE(blocks.load(), 50);
    EXPECT_TRUE(test_support::ids_unique_with_channels(engine.get_project()));
}

} // namespace
