#include "engine/project.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/err/exception.h"
#include "engine/layer_audio.h"

namespace {

using dsp::sampler::layer_audio;
using dsp::sampler::multi;

TEST(Project, LinkedSetsJoinTheProjectAndAreFoundByIndex) {
    project owner;
    auto set = std::make_unique<multi>(dsp::sampler::multi_host_objects{});
    multi* linked = set.get();
    owner.link_multi(std::move(set));
    EXPECT_EQ(owner.get_multi_count(), 1u);
    EXPECT_EQ(&owner.get_multi(0), linked);
    EXPECT_EQ(linked->get_project(), &owner);
    try {
        owner.get_multi(1);
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "project::get_multi() tried to get a non existent layer!");
    }
}

TEST(Project, FreeLayerIdsAndLayerNumbers) {
    project owner;
    EXPECT_EQ(owner.next_free_layer_id(1), 1);
    EXPECT_EQ(owner.next_layer_number(), 1) << "an empty project counts from 1";
    EXPECT_EQ(owner.next_layer_number(), 2);

    project filled;
    filled.link_multi(std::make_unique<multi>(dsp::sampler::multi_host_objects{}));
    filled.link_multi(std::make_unique<multi>(dsp::sampler::multi_host_objects{}));
    for (int i = 0; i < 3; ++i) filled.get_multi(1).append_layer(std::make_unique<layer_audio>("layer", 0));
    EXPECT_EQ(filled.next_free_layer_id(1), 4);
    EXPECT_EQ(filled.next_free_layer_id(10), 10);
    EXPECT_EQ(filled.next_layer_number(), 4) << "the first number follows the highest id";
    EXPECT_EQ(filled.next_layer_number(), 5) << "then the counter goes on by itself";
}

} // namespace
