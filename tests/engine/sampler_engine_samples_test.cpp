// The engine's sample reloads and purges on real pools: every zone loads again from its
// layer's data source, what the RAM cleaner released stays out, and the audio thread keeps
// rendering (silence while the reload holds the engine) without ever reading a freed sample.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/pools/audio_load_context.h"
#include "audio/pools/pools_test_support.h"
#include "audio/url/sample_url.h"
#include "base/test_wait.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_fixtures.h"
#include "engine/sampler_engine.h"
#include "modulation/midi_message.h"
#include "ui/scripted_back_end.h"
#include "voice/zone.h"

namespace {

using dsp::sampler::layer_audio;

constexpr int samples_frames = 64;

struct samples_case {
    samples_case() : pools(tree.make_pools(no_top_up())), engine(test_support::one_stereo_output(), 44100.0f, services()) {
        layer = engine.new_layer();
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            const std::string path = tree.audio_file(name, 44100);
            const quendel::filez::sample_url url(files::filepath(path), *tree.access);
            dsp::sampler::zone_settings keys = test_support::zone_keys(0, 0, 127);
            keys.name = name;
            layer->add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, url.to_string())));
        }
        reload();
    }
    static quendel::filez::audio_pools_settings no_top_up() {
        quendel::filez::audio_pools_settings s;
        s.top_up_megabytes = 0;
        return s;
    }
    sampler_engine::services services() {
        sampler_engine::services s;
        s.pools = &pools;
        return s;
    }
    void reload() {
        quendel::filez::audio_load_context context(pools, false);
        engine.reload_samples(context);
    }
    dsp::sampler::zone& at(std::size_t i) { return *layer->get_zones()[i]; }
    int loaded() {
        int n = 0;
        for (const auto& z : layer->get_zones()) n += z->sample().has_source() ? 1 : 0;
        return n;
    }
    bool streamed(std::size_t i) {
        const auto inner = at(i).sample().get_source().get_source();
        return dynamic_cast<const quendel::filez::qw_direct_from_disk_async*>(inner.get()) != nullptr;
    }

    testing_support::content_tree tree;
    quendel::filez::audio_pools& pools;
    sampler_engine engine;
    layer_audio* layer = nullptr;
};

TEST(SamplerEngineSamples, EveryZoneLoadsAgainFromItsLayersDataSource) {
    samples_case f;
    EXPECT_EQ(f.loaded(), 3);
    EXPECT_TRUE(f.streamed(0));
    f.layer->set_data_source(layer_audio::read_from_ram);
    f.reload();
    EXPECT_EQ(f.loaded(), 3);
    EXPECT_FALSE(f.streamed(0) || f.streamed(1) || f.streamed(2)) << "the pools made memory sources anew";
    f.layer->set_data_source(layer_audio::read_from_disk);
    f.reload();
    EXPECT_TRUE(f.streamed(0) && f.streamed(1) && f.streamed(2));
}

// With the cleaner on only played zones come back; the purge then drops what no zone holds.
TEST(SamplerEngineSamples, TheRamCleanerKeepsUnplayedZonesOutAndThePurgeDropsTheirFiles) {
    samples_case f;
    const std::size_t files = f.pools.get_cached_file_count();
    EXPECT_EQ(files, 3u);
    f.at(1).sample().count_play();
    f.layer->set_flags(layer_audio::flag_auto_ram_cleaner);
    f.layer->release_unused_zone_samples();
    EXPECT_EQ(f.loaded(), 1);
    EXPECT_TRUE(f.at(1).sample().has_source());
    f.engine.purge_unused_samples();
    EXPECT_EQ(f.pools.get_cached_file_count(), 1u);
    f.reload();
    EXPECT_EQ(f.loaded(), 1) << "a reload leaves the released zones out";
    f.layer->clear_flags(layer_audio::flag_auto_ram_cleaner);
    f.reload();
    EXPECT_EQ(f.loaded(), 3);
}

// The audio thread renders and takes notes all along; every block returns and stays finite,
// and no sample it plays is freed under it (the sanitizers watch the reads).
TEST(SamplerEngineSamples, TheAudioThreadRendersOnWhileSamplesReload) {
    samples_case f;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(samples_frames), right(samples_frames);
        float* outputs[] = {left.data(), right.data()};
        for (int i = 0; !stop.load(); ++i) {
            const uint8_t key = uint8_t(48 + i % 24);
            f.engine.receive_midi(0, midi::midi_message(0x90, key, 100, 0, 0));
            f.engine.process(outputs, samples_frames);
            f.engine.receive_midi(0, midi::midi_message(0x80, key, 0, 0, 0));
            for (float v : left) finite = finite && std::isfinite(v);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 12; ++round) {
        f.layer->set_data_source(round % 2 ? layer_audio::read_from_ram : layer_audio::read_from_disk);
        f.reload();
        if (round % 4 == 3) f.engine.purge_unused_samples();
        f.engine.housekeeping();
    }
    const int before = blocks.load();
    while (blocks.load() < before + 4) std::this_thread::yield(); // the locks are free again
    stop = true;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(f.loaded(), 3);
}

// The person behind the sample-not-found question: it answers (Ignore, the unattended answer)
// once the audio thread has rendered `blocks` more blocks since it was asked (or at the hang
// limit: blocks that wait for the question never come).
class slow_person : public platform::ui::scripted_back_end {
public:
    explicit slow_person(std::function<int()> rendered) : rendered_(std::move(rendered)) {}
    int show_alert(const platform::ui::alert& question) override {
        const int asked_at = rendered_();
        testing_support::wait_until([&] { return rendered_() >= asked_at + blocks; });
        const int during = rendered_() - asked_at;
        fewest_ = questions_++ == 0 ? during : std::min(fewest_, during);
        return scripted_back_end::show_alert(question);
    }
    static constexpr int blocks = 40;
    int questions() const { return questions_; }
    // The fewest blocks rendered while one question was open.
    int fewest_blocks_during_a_question() const { return fewest_; }

private:
    std::function<int()> rendered_;
    int questions_ = 0;
    int fewest_ = 0;
};

// A muted and a playing layer, each with a sample that is there and one that went missing: the
// question about the missing one stays open while the audio thread renders on, whichever layer
// reloads (the data-mode menu's reload of one layer, or the engine's of all). No block waits
// for the files or for the person.
TEST(SamplerEngineSamples, NoBlockWaitsWhileAReloadAsksWhereASampleWent) {
    testing_support::content_tree tree;
    quendel::filez::audio_pools& pools = tree.make_pools(samples_case::no_top_up());
    sampler_engine::services services;
    services.pools = &pools;
    sampler_engine engine(test_support::one_stereo_output(), 44100.0f, services);
    layer_audio* layers[2] = {engine.new_layer(), engine.new_layer()};
    for (layer_audio* layer : layers) {
        for (const char* name : {"here.wav", "gone.wav"}) {
            const std::string path = tree.audio_file(std::to_string(layer->get_id()) + name, 44100);
            const quendel::filez::sample_url url(files::filepath(path), *tree.access);
            layer->add_zone(dsp::sampler::zone(test_support::zone_keys(0, 0, 127),
                                               dsp::sampler::zone_sample(nullptr, nullptr, url.to_string())));
            if (std::string(name) == "gone.wav") std::remove(path.c_str());
        }
    }
    layers[0]->set_layer_disabled(true);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(samples_frames), right(samples_frames);
        float* outputs[] = {left.data(), right.data()};
        for (int i = 0; !stop.load(); ++i) {
            const uint8_t key = uint8_t(48 + i % 24);
            for (uint8_t channel : {0, 1}) engine.receive_midi(0, midi::midi_message(0x90 | channel, key, 100, 0, 0));
            engine.process(outputs, samples_frames);
            for (uint8_t channel : {0, 1}) engine.receive_midi(0, midi::midi_message(0x80 | channel, key, 0, 0, 0));
            blocks.fetch_add(1);
        }
    });
    const struct {
        const char* what;
        std::function<void(quendel::filez::audio_load_context&)> reload;
    } rows[] = {
        {"the muted layer's own reload", [&](auto& context) { layers[0]->reload_zone_samples(context, false); }},
        {"the playing layer's own reload", [&](auto& context) { layers[1]->reload_zone_samples(context, false); }},
        {"the engine's reload of every layer", [&](auto& context) { engine.reload_samples(context); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (layer_audio* layer : layers) layer->release_zone_samples();
        slow_person person([&] { return blocks.load(); });
        platform::ui::scoped_back_end asking(person);
        quendel::filez::audio_load_context context(pools, true);
        r.reload(context);
        ASSERT_GE(person.questions(), 1);
        EXPECT_GE(person.fewest_blocks_during_a_question(), slow_person::blocks)
            << "a block waited for the question";
        const int reloaded = r.what == rows[2].what ? 2 : 1;
        int here = 0;
        for (layer_audio* layer : layers)
            for (const auto& z : layer->get_zones()) here += z->sample().has_source() ? 1 : 0;
        EXPECT_EQ(here, reloaded) << "the sample that is there came back, the missing one did not";
    }
    stop = true;
    audio.join();
}

// The person behind the question of a reload of every layer: while it is open, another thread
// (the host's, saving the state or asking a parameter's name) reads what the engine's section
// and a layer set's list section guard, and gets it. The reload asks with no region held.
class person_while_the_host_reads : public platform::ui::scripted_back_end {
public:
    explicit person_while_the_host_reads(sampler_engine& engine) : engine_(engine) {}
    ~person_while_the_host_reads() override { join(); }
    int show_alert(const platform::ui::alert& question) override {
        ++questions;
        auto read = std::make_shared<std::promise<void>>();
        std::future<void> done = read->get_future();
        readers_.emplace_back([this, read] {
            engine_.host_assignment_digest();
            engine_.get_project().get_multi(0).for_each_layer([](layer_audio&) {});
            read->set_value();
        });
        // A minute only keeps a broken reload from holding the run: the read waits for no one.
        // A read that waits for the question goes on once it is answered; it is joined after.
        reads_while_asked += done.wait_for(std::chrono::minutes(1)) == std::future_status::ready ? 1 : 0;
        return scripted_back_end::show_alert(question);
    }
    void join() {
        for (std::thread& reader : readers_) reader.join();
        readers_.clear();
    }
    int questions = 0;
    int reads_while_asked = 0;

private:
    sampler_engine& engine_;
    std::vector<std::thread> readers_;
};

TEST(SamplerEngineSamples, TheHostReadsTheEngineWhileAReloadOfEveryLayerAsksWhereASampleWent) {
    testing_support::content_tree tree;
    quendel::filez::audio_pools& pools = tree.make_pools(samples_case::no_top_up());
    sampler_engine::services services;
    services.pools = &pools;
    sampler_engine engine(test_support::one_stereo_output(), 44100.0f, services);
    layer_audio* layer = engine.new_layer();
    for (const char* name : {"here.wav", "gone.wav"}) {
        const std::string path = tree.audio_file(name, 44100);
        const quendel::filez::sample_url url(files::filepath(path), *tree.access);
        layer->add_zone(dsp::sampler::zone(test_support::zone_keys(0, 0, 127),
                                           dsp::sampler::zone_sample(nullptr, nullptr, url.to_string())));
        if (std::string(name) == "gone.wav") std::remove(path.c_str());
    }
    person_while_the_host_reads person(engine);
    platform::ui::scoped_back_end asking(person);
    quendel::filez::audio_load_context context(pools, true);
    engine.reload_samples(context);
    person.join();
    ASSERT_GE(person.questions, 1);
    EXPECT_EQ(person.reads_while_asked, person.questions) << "the host's read waited for the question";
    int here = 0;
    for (const auto& z : layer->get_zones()) here += z->sample().has_source() ? 1 : 0;
    EXPECT_EQ(here, 1) << "the sample that is there came back, the missing one did not";
}

} // namespace
