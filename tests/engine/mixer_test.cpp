#include "engine/mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_fixtures.h"

namespace {

using dsp::mixer::channel;
using dsp::mixer::mixer;
using dsp::sampler::audio_channel_info;
using test_support::channel_names;

std::unique_ptr<channel> layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key = 0,
                                       int32_t layout = 1) {
    return std::make_unique<channel>(channel::kind_layer, channel::keys{set_index, layer_id, section_key},
                                     channel::output_stereo, 1,
                                     "L" + std::to_string(set_index) + "." + std::to_string(layer_id) +
                                         (section_key != 0 ? "." + std::to_string(section_key) : ""),
                                     audio_channel_info(layout));
}

TEST(Mixer, OutputsAreBuiltNamedAndRemovedWithTheirCounts) {
    mixer m(2, 3, false, 0);
    EXPECT_TRUE(channel_names(m).empty()) << "no channels before the first rebuild";
    m.rebuild_outputs();
    EXPECT_EQ(channel_names(m),
              (std::vector<std::string>{"St. Out 01", "St. Out 02", "Mono Out 01", "Mono Out 02", "Mono Out 03"}));
    EXPECT_EQ(m.find_output(channel::output_stereo, 0)->get_id(), 1);
    EXPECT_EQ(m.find_output(channel::output_mono, 2)->get_id(), 5);
    EXPECT_EQ(m.find_output(channel::output_stereo, 0)->get_buffers(), nullptr) << "writes into the host's";
    EXPECT_EQ(m.get_speaker_map(0, 2), 2);
    EXPECT_EQ(m.get_speaker_map(2, 3), -1);

    m.set_outputs(1, 1, true);
    m.rebuild_outputs();
    EXPECT_EQ(channel_names(m),
              (std::vector<std::string>{"St. Out 01", "Mono Out 01", "Surr. Out 1", "Surr. Out 2", "Surr. Out 3"}));
    EXPECT_EQ(m.find_output(channel::output_stereo, 0)->get_id(), 1) << "kept outputs keep their ids";
    const int32_t surround_channels[] = {5, 6, 8};
    for (int32_t k = 0; k < 3; ++k) {
        channel* surround = m.find_output(channel::output_surround, k);
        ASSERT_NE(surround, nullptr);
        EXPECT_EQ(surround->get_channel_count(), surround_channels[k]);
        ASSERT_NE(surround->get_buffers(), nullptr) << "a surround output mixes in its own buffers";
        EXPECT_EQ(surround->get_buffers()->count(), static_cast<uint64_t>(surround_channels[k]));
    }
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(m.get_speaker_map(k, 0), 0);
        EXPECT_EQ(m.get_speaker_map(k, 1), -1) << "speakers of removed mono outputs are unmapped";
    }

    m.set_outputs(1, 1, false);
    m.rebuild_outputs();
    EXPECT_EQ(channel_names(m), (std::vector<std::string>{"St. Out 01", "Mono Out 01"}));
}

TEST(Mixer, OutputCountsFitTheHostsChannelCount) {
    struct fit_case {
        int32_t stereo, mono, host;
        int32_t fitted_stereo, fitted_mono;
    };
    const fit_case cases[] = {
        {8, 0, 20, 8, 4}, {8, 8, 3, 1, 1}, {1, 0, 2, 1, 0}, {0, 0, 2, 1, 0},
        {2, 0, 1, 0, 1},  {1, 0, 40, 8, 8}, {4, 4, 0, 0, 0},
    };
    for (const fit_case& c : cases) {
        mixer m(c.stereo, c.mono, false, 0);
        m.rebuild_outputs();
        m.set_output_channel_count(c.host);
        EXPECT_EQ(m.get_stereo_outputs(), c.fitted_stereo) << c.stereo << "/" << c.mono << " to " << c.host;
        EXPECT_EQ(m.get_mono_outputs(), c.fitted_mono) << c.stereo << "/" << c.mono << " to " << c.host;
        EXPECT_EQ(channel_names(m).size(), static_cast<std::size_t>(c.fitted_stereo + c.fitted_mono));
    }
}

TEST(Mixer, LayerChannelsSitBesideTheirSetAndFindTheirOutput) {
    mixer m(1, 0, false, 0);
    m.rebuild_outputs();
    const int32_t stereo_out = m.find_output(channel::output_stereo, 0)->get_id();
    for (auto* c : {layer_channel(1, 5).release(), layer_channel(0, 1).release(), layer_channel(2, 7).release(),
                    layer_channel(0, 2).release(), layer_channel(1, 6).release(), layer_channel(0, 1, 3).release()})
        EXPECT_GT(m.add_channel(std::unique_ptr<channel>(c)), stereo_out);
    EXPECT_EQ(channel_names(m),
              (std::vector<std::string>{"L0.1", "L0.1.3", "L0.2", "L1.5", "L1.6", "L2.7", "St. Out 01"}));
    EXPECT_EQ(m.find_layer_channel(2, 7)->get_route_kind(), channel::route_to_channel);
    EXPECT_EQ(m.find_layer_channel(2, 7)->get_target_id(), stereo_out);
    EXPECT_EQ(m.add_channel(nullptr), 0);
}

TEST(Mixer, ANewLayerChannelsOutputFollowsTheSettingAndItsLayout) {
    struct target_case {
        int32_t stereo, mono;
        bool surround;
        int32_t standard_output;
        int32_t layout;
        int32_t expected_type; // -1: no target
        int32_t expected_index;
    };
    const target_case cases[] = {
        {1, 0, false, 0, 1, channel::output_stereo, 0},
        {0, 2, false, 0, 1, -1, 0},                          // no stereo output: no target
        {0, 2, false, 0, 0, channel::output_mono, 0},        // a mono layer goes to the first mono output
        {1, 0, false, 2, 1, channel::output_stereo, 0},      // surround asked for but off
        {1, 1, true, 2, 1, channel::output_surround, 1},     // surround output 2
        {0, 0, true, -1, 16, channel::output_surround, 0},   // a surround layer to the first surround output
    };
    for (const target_case& c : cases) {
        mixer m(c.stereo, c.mono, c.surround, c.standard_output);
        m.rebuild_outputs();
        m.add_channel(layer_channel(0, 1, 0, c.layout));
        channel* added = m.find_layer_channel(0, 1);
        ASSERT_NE(added, nullptr);
        if (c.expected_type < 0) {
            EXPECT_EQ(added->get_route_kind(), channel::route_outputs);
            EXPECT_EQ(added->get_target_id(), 0);
        } else {
            EXPECT_EQ(added->get_route_kind(), channel::route_to_channel);
            EXPECT_EQ(added->get_target_id(), m.find_output(c.expected_type, c.expected_index)->get_id());
        }
    }
}

TEST(Mixer, ChannelsAreFoundRenumberedAndRemovedByTheirKeys) {
    mixer m(1, 0, false, 0);
    for (auto keys : {channel::keys{0, 1, 0}, channel::keys{0, 1, 3}, channel::keys{0, 1, 3}, channel::keys{0, 2, 0},
                      channel::keys{1, 1, 0}})
        m.add_channel(layer_channel(keys.set_index, keys.layer_id, keys.section_key));
    EXPECT_EQ(m.find_layer_channel(0, 1)->get_keys(), (channel::keys{0, 1, 0}));
    EXPECT_EQ(m.find_layer_channel(0, 1, 3)->get_keys(), (channel::keys{0, 1, 3}));
    EXPECT_EQ(m.find_layer_channel(1, 2), nullptr);
    const int32_t id = m.find_layer_channel(1, 1)->get_id();
    EXPECT_EQ(m.find_channel(id), m.find_layer_channel(1, 1));
    EXPECT_EQ(m.find_channel(999), nullptr);

    EXPECT_TRUE(m.set_layer_channel_id(1, 1, 4));
    EXPECT_EQ(m.find_layer_channel(1, 4)->get_id(), id);
    EXPECT_FALSE(m.set_layer_channel_id(1, 1, 5));

    m.clear_changed();
    m.remove_layer_channel(0, 1, 3);
    EXPECT_TRUE(m.is_changed());
    EXPECT_EQ(channel_names(m), (std::vector<std::string>{"L0.1", "L0.1.3", "L0.2", "L1.1"})) << "the first only";
    m.remove_layer_channels(0, 1);
    EXPECT_EQ(channel_names(m), (std::vector<std::string>{"L0.2", "L1.1"})) << "every section key";
    m.remove_layer_set_channels(0);
    EXPECT_EQ(channel_names(m), (std::vector<std::string>{"L1.1"}));
}

TEST(Mixer, ABlockClearsTheHostOutputsItWasGiven) {
    constexpr int frames = 32;
    mixer m(2, 1, false, 0);
    m.rebuild_outputs();
    std::vector<float> host(6 * 2 * frames, 1.0f);
    float* outputs[6];
    for (int i = 0; i < 6; ++i) outputs[i] = host.data() + i * 2 * frames;
    outputs[3] = nullptr; // the host left out the second stereo pair's right channel

    m.set_block_size(frames);
    m.begin_block(outputs);
    m.process(frames);
    for (int channel_index : {0, 1, 4})
        for (int i = 0; i < 2 * frames; ++i)
            EXPECT_EQ(outputs[channel_index][i], i < frames ? 0.0f : 1.0f) << "channel " << channel_index;
    EXPECT_EQ(outputs[2][0], 1.0f) << "a stereo output missing a buffer is skipped";
    EXPECT_EQ(outputs[5][0], 1.0f) << "beyond the outputs: untouched";

    m.begin_block(nullptr);
    m.process(frames); // no host buffers: nothing to write, nothing to crash
}

TEST(Mixer, OwnBuffersGrowWithTheBlockAndTheLayout) {
    mixer m(1, 0, false, 0);
    m.add_channel(layer_channel(0, 1));
    channel* c = m.find_layer_channel(0, 1);
    ASSERT_NE(c->get_buffers(), nullptr);
    EXPECT_EQ(c->get_buffers()->size(), channel::initial_frames);
    EXPECT_EQ(c->get_buffers()->count(), 2u);

    m.set_block_size(4096);
    EXPECT_EQ(c->get_buffers()->size(), 4096u);
    m.set_block_size(512);
    EXPECT_EQ(c->get_buffers()->size(), 4096u) << "never shrinks";
    m.add_channel(layer_channel(0, 2));
    EXPECT_GE(m.find_layer_channel(0, 2)->get_buffers()->size(), 512u) << "a new channel takes the block size";

    c->set_channel_info(audio_channel_info(16));
    EXPECT_EQ(c->get_channel_count(), 5);
    EXPECT_EQ(c->get_buffers()->count(), 5u);
    EXPECT_EQ(c->get_buffers()->size(), 4096u);

    m.set_sample_rate(48000.0f);
    EXPECT_EQ(c->get_sample_rate(), 48000.0f);
}

} // namespace
