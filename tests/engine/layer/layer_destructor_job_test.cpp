#include "engine/layer/layer_destructor_job.h"

#include <gtest/gtest.h>

#include <memory>

#include "audio/pools/pools_test_support.h"
#include "engine/fake_layers.h"
#include "engine/sampler_engine.h"

namespace {

using quendel::filez::counted_source;
using quendel::filez::sample_url;

// A replaced layer is deleted on the engine's job task; then the samples that only the pools
// still hold go.
TEST(LayerDestructorJob, DeletesItsLayersThenPurgesThePools) {
    testing_support::content_tree content;
    content.audio_file("kick.wav", 2000);
    quendel::filez::audio_pools& pools = content.make_pools();
    {
        const counted_source used = pools.get_source(sample_url("com.files.audio/kick.wav"), false);
    }
    pools.wait_until_idle();
    ASSERT_EQ(pools.get_source_count(), 1u) << "nobody holds it, the pools keep it";

    sampler_engine::services services;
    services.pools = &pools;
    sampler_engine engine({}, 44100.0f, services);
    const int32_t old_id = engine.new_layer()->get_id();
    engine.insert_layer(old_id, std::make_unique<dsp::sampler::layer_audio>("new", 0));
    EXPECT_TRUE(test_support::eventually([&] { return pools.get_source_count() == 0; }));
    EXPECT_EQ(engine.get_project().get_multi(0).size(), 1);
}

// Without an engine (or pools) the job only deletes; dropped unrun, it deletes all the same.
TEST(LayerDestructorJob, DeletesItsLayersRunOrNot) {
    for (const bool run : {true, false}) {
        dsp::sampler::layer_list loose;
        loose.push_back(std::make_unique<dsp::sampler::layer_audio>("gone", 0));
        memory::intrusive_ptr<dsp::sampler::layer_destructor_job> job(new dsp::sampler::layer_destructor_job(nullptr));
        job->take_layer(dsp::sampler::layer_list::unlink_node(loose.begin()));
        EXPECT_EQ(job->size(), 1u);
        if (run) {
            job->execute();
            EXPECT_EQ(job->size(), 0u);
        }
    }
}

} // namespace
