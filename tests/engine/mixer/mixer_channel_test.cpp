#include "engine/mixer/mixer_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/mixer/mixer.h"
#include "fx/core/layout_mixing.h"
#include "platform/pitchtime/allocation_probe.h"

namespace {

using dsp::mixer::channel;
using dsp::mixer::mixer;
using dsp::sampler::audio_channel_info;

constexpr int32_t block = 256;
constexpr int32_t largest_block = 2048;

// A host with stereo and mono outputs whose buffers the mixer writes, and layers that write a
// constant signal into their channels.
struct fake_host {
    mixer m;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> pointers;
    std::vector<float> source;

    fake_host(int32_t stereo, int32_t mono, bool surround = false, int32_t standard = 0)
        : m(stereo, mono, surround, standard), outputs(std::size_t(2 * stereo + mono), std::vector<float>(largest_block, 9.0f)),
          source(largest_block) {
        for (auto& o : outputs) pointers.push_back(o.data());
        m.rebuild_outputs();
        m.set_block_size(largest_block);
    }
    int32_t add_layer(int32_t layer_id, int32_t layout = 1) {
        return m.add_channel(std::make_unique<channel>(channel::kind_layer, channel::keys{0, layer_id, 0},
                                                       channel::output_stereo, 1, "A layer", audio_channel_info(layout)));
    }
    // value: what every channel of the layer writes this block; none for no input.
    void run(const std::vector<std::pair<int32_t, float>>& inputs, int32_t frames = block) {
        m.begin_block(pointers.data());
        for (const auto& [id, value] : inputs) {
            std::fill(source.begin(), source.end(), value);
            const float* channels[9];
            for (auto& c : channels) c = source.data();
            channel* c = m.find_channel(id);
            c->write_input(channels, c->get_configuration(), uint64_t(frames), {1.0f, 1.0f}, {0.0f, 0.0f});
        }
        m.process(frames);
    }
    void settle(const std::vector<std::pair<int32_t, float>>& inputs = {}) {
        for (int32_t i = 0; i < 8; ++i) run(inputs);
    }
    float out(std::size_t i, std::size_t frame = block - 1) const { return outputs[i][frame]; }
};

TEST(MixerProcessing, LayersReachTheirOutputsThroughBusesWithPreAndPostFaderSends) {
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    const int32_t post = host.m.add_bus(audio_channel_info(1));
    const int32_t pre = host.m.add_bus(audio_channel_info(1));
    channel* c = host.m.find_channel(layer);
    dsp::sampler::smoothed_volume_init(c->get_send(0), post, 0, 0.0f);
    dsp::sampler::smoothed_volume_init(c->get_send(1), pre, dsp::sampler::smoothed_volume::pre_fader, 0.0f);
    {
        auto h = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>(host.m.get_lock());
        c->set_volume_db(-6.0f);
    }
    host.settle({{layer, 0.5f}});
    // Input 0.5 at -6 dB: the layer 0.25, the post-fader bus 0.25, the pre-fader bus 0.5,
    // each bus back into the output.
    EXPECT_FLOAT_EQ(host.m.find_channel(post)->get_buffers()->get(0)[10], 0.25f);
    EXPECT_FLOAT_EQ(host.m.find_channel(pre)->get_buffers()->get(0)[10], 0.5f);
    EXPECT_FLOAT_EQ(host.out(0), 0.25f + 0.25f + 0.5f);
    EXPECT_FLOAT_EQ(host.out(1), 0.25f + 0.25f + 0.5f);

    // No input and no inserts: the layer sends nothing, not even pre-fader; the outputs clear.
    host.run({});
    EXPECT_EQ(host.out(0, 0), 0.0f);
    EXPECT_EQ(host.out(1), 0.0f);
}

TEST(MixerProcessing, TargetsFollowRemovedAndNewChannels) {
    // The block remembers where each channel and send goes; a removed target must not be fed
    // (the sanitizer sees a write into it) and a new route is taken at once.
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    const int32_t middle = host.add_layer(2);
    channel* c = host.m.find_channel(layer);
    dsp::sampler::smoothed_volume_init(c->get_send(0), middle, dsp::sampler::smoothed_volume::pre_fader, 0.0f);
    c->set_route(channel::route_to_channel, middle);
    host.settle({{layer, 0.5f}});
    EXPECT_FLOAT_EQ(host.out(0), 1.0f) << "through the second layer's channel by route and by send";

    host.m.remove_layer_channel(0, 2, 0);
    ASSERT_EQ(host.m.find_channel(middle), nullptr);
    host.run({{layer, 0.5f}});
    EXPECT_EQ(host.out(0), 0.0f) << "nothing goes to a channel that is gone";

    const int32_t bus = host.m.add_bus(audio_channel_info(1));
    c->set_route(channel::route_to_channel, bus);
    host.settle({{layer, 0.5f}});
    EXPECT_FLOAT_EQ(host.out(0), 0.5f) << "a new route is taken at once";
    c->set_route(channel::route_to_channel, host.m.find_output(channel::output_stereo, 0)->get_id());
    host.settle({{layer, 0.25f}});
    EXPECT_FLOAT_EQ(host.out(0), 0.25f) << "straight to the output";
}

TEST(MixerProcessing, AMutedChannelsSendsFadeWithItOrStopWithIt) {
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    const int32_t post = host.m.add_bus(audio_channel_info(1));
    const int32_t pre = host.m.add_bus(audio_channel_info(1));
    channel* c = host.m.find_channel(layer);
    dsp::sampler::smoothed_volume_init(c->get_send(0), post, 0, 0.0f);
    dsp::sampler::smoothed_volume_init(c->get_send(1), pre, dsp::sampler::smoothed_volume::pre_fader, 0.0f);
    host.settle({{layer, 1.0f}});
    host.m.set_automation_value({layer, 0, 1}, 1.0f);
    const auto bus_at = [&](int32_t id, std::size_t frame) { return host.m.find_channel(id)->get_buffers()->get(0)[frame]; };
    host.run({{layer, 1.0f}}, 1000);
    EXPECT_NEAR(bus_at(post, 999), 1.0f - 1000.0f / 1764.0f, 1e-3f) << "fading with the channel";
    EXPECT_EQ(bus_at(pre, 999), 1.0f) << "pre-fader: full level while the channel fades";
    host.run({{layer, 1.0f}}, 764);
    EXPECT_NEAR(bus_at(post, 763), 0.0f, 1e-3f);
    EXPECT_EQ(bus_at(pre, 763), 1.0f);
    host.run({{layer, 1.0f}});
    EXPECT_FALSE(host.m.find_channel(pre)->has_input()) << "all gains at 0: the channel stops, sends and all";
    EXPECT_EQ(host.out(0), 0.0f);
}

TEST(MixerProcessing, StereoAndMonoOutputsAreLimitedSurroundOutputsAreNot) {
    fake_host host(1, 6, true, 1);
    const int32_t stereo = host.add_layer(1, 1);
    const int32_t surround = host.add_layer(2, 16);
    ASSERT_EQ(host.m.find_channel(surround)->get_target_id(),
              host.m.find_output(channel::output_surround, 0)->get_id());
    ASSERT_EQ(host.m.find_channel(stereo)->get_target_id(), host.m.find_channel(surround)->get_target_id())
        << "the standard output channel setting sends every layer to surround output 1";
    host.m.find_channel(stereo)->set_route(channel::route_to_channel, host.m.find_output(channel::output_stereo, 0)->get_id());
    host.settle({{stereo, 3.0f}, {surround, -3.0f}});
    EXPECT_EQ(host.out(0), 2.0f);
    EXPECT_EQ(host.out(1), 2.0f);
    for (std::size_t speaker = 0; speaker < 5; ++speaker)
        EXPECT_EQ(host.out(2 + speaker), -3.0f) << "speaker " << speaker << " unlimited";
    EXPECT_EQ(host.out(7), 0.0f) << "a mono output no speaker feeds is cleared";
    EXPECT_EQ(host.m.find_output(channel::output_surround, 0)->get_pending_peak(0), 2.0f)
        << "the surround output's own signal is limited after it is added";
}

TEST(MixerProcessing, GainsGlideOver1764FramesAtEveryRateAndBlockSplit) {
    struct glide_case {
        float rate;
        int32_t frames;
    };
    for (const glide_case& g : {glide_case{44100.0f, 256}, glide_case{96000.0f, 64}, glide_case{22050.0f, 100}}) {
        fake_host host(1, 0);
        host.m.set_sample_rate(g.rate);
        const int32_t layer = host.add_layer(1);
        channel* c = host.m.find_channel(layer);
        host.m.set_automation_value({layer, 0, 0}, 0.0f);
        int32_t done = 0;
        while (done + g.frames < 1764) {
            host.run({{layer, 1.0f}}, g.frames);
            done += g.frames;
            ASSERT_GT(c->get_main_gain().get_current(), 0.0f) << g.rate << " after " << done;
        }
        host.run({{layer, 1.0f}}, 1764 - done);
        EXPECT_EQ(c->get_main_gain().get_current(), 0.0f) << g.rate;
        EXPECT_EQ(c->get_left_gain().get_frames_left(), 0u);
    }
}

TEST(MixerProcessing, ANewVolumeMidRampRestartsFromTheCurrentValue) {
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    channel* c = host.m.find_channel(layer);
    host.m.set_automation_value({layer, 0, 0}, 0.0f);
    host.run({}, 882);
    const float halfway = c->get_main_gain().get_current();
    EXPECT_NEAR(halfway, 0.5f, 1e-6f);
    host.m.set_automation_value({layer, 0, 0}, 120.0f / 132.0f);
    host.run({}, 100);
    EXPECT_EQ(c->get_main_gain().get_frames_left(), 1664u);
    EXPECT_NEAR(c->get_main_gain().get_current(), halfway + (1.0f - halfway) * 100.0f / 1764.0f, 1e-6f);
}

TEST(MixerProcessing, MetersRefreshEveryThirtiethOfASecondAndDecay) {
    fake_host host(1, 0);
    host.m.set_sample_rate(48000.0f);
    const int32_t layer = host.add_layer(1);
    host.run({{layer, 0.5f}});
    EXPECT_EQ(host.m.get_meter_countdown(), 1600 - block) << "(int)(48000 x 0.033333335) - n";
    const channel* c = host.m.find_channel(layer);
    EXPECT_EQ(c->get_pending_peak(0), 0.5f) << "gathered for the next refresh";
    for (int32_t i = 0; i < 5; ++i) host.run({{layer, 0.5f}});
    EXPECT_EQ(host.m.get_meter_countdown(), 1344 - 5 * block) << "no refresh yet";
    EXPECT_EQ(c->get_meter(0).get_maximum(), 0.0f);
    host.run({});
    EXPECT_EQ(host.m.get_meter_countdown(), 1600 - block) << "refreshed, the countdown restarts";
    EXPECT_EQ(c->get_meter(0).get_maximum(), 0.5f);
    EXPECT_EQ(c->get_pending_peak(0), 0.0f) << "a block without input has no peak";

    // The next refresh lets the held value fall by 33 / 800 of full scale before the new peak.
    audio::level_meter reference(800.0f);
    reference.decay(33.0f);
    reference.set_level(0.5f);
    reference.decay(33.0f);
    reference.set_level(0.0f);
    for (int32_t i = 0; i < 7; ++i) host.run({});
    EXPECT_EQ(host.m.get_meter_countdown(), 1600 - 2 * block);
    EXPECT_FLOAT_EQ(c->get_meter(0).get_peak(), reference.get_peak());
}

TEST(MixerProcessing, MutedOutputsAndTargetsStaySilent) {
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    channel* out = host.m.find_output(channel::output_stereo, 0);
    host.m.set_automation_value({out->get_id(), 0, 1}, 1.0f);
    host.settle({{layer, 1.0f}});
    EXPECT_EQ(host.out(0), 0.0f);
    EXPECT_EQ(host.out(1, 0), 0.0f);
}

// A custom channel comes after the layer channels: what it routes into one of them arrives
// after that layer channel was processed and is overwritten by its next first writer.
TEST(MixerProcessing, WritesIntoAChannelAlreadyProcessedAreLostNotMixedLater) {
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    const int32_t custom = host.m.add_custom_channel(audio_channel_info(1));
    host.m.find_channel(custom)->set_route(channel::route_to_channel, layer);
    host.settle({{layer, 0.25f}, {custom, 0.5f}});
    EXPECT_EQ(host.out(0), 0.25f) << "the layer's own input only";
    host.run({{custom, 0.5f}});
    EXPECT_EQ(host.out(0), 0.0f) << "nothing of the custom channel's block reaches the output";
    EXPECT_EQ(host.m.find_channel(layer)->get_buffers()->get(0)[0], 0.5f)
        << "it lies in the layer channel's buffers until the next block's first writer";
}

TEST(MixerProcessing, ABlockAllocatesNothingOnceTheBlockSizeIsSet) {
    fake_host host(1, 6, true, 0);
    const int32_t layer = host.add_layer(1);
    const int32_t bus = host.m.add_bus(audio_channel_info(16));
    dsp::sampler::smoothed_volume_init(host.m.find_channel(layer)->get_send(0), bus, 0, -3.0f);
    host.m.set_automation_value({layer, 0, 0}, 0.3f);
    const std::vector<std::pair<int32_t, float>> input{{layer, 0.5f}};
    std::size_t allocations = 0;
    {
        pitchtime_fixture::allocation_probe probe;
        host.run(input, largest_block);
        host.run(input, 3000);
        allocations = probe.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(host.m.find_channel(layer)->get_buffers()->size(), uint64_t(largest_block))
        << "a longer block than announced is cut, never grown into";
}

// The host's buffers are exactly as long as the block and need not be aligned: every block
// writes n frames into them, no more, whatever the gains and routes. The heap buffers here end
// at the block's end, so the address sanitizer sees a frame written past it; one float off
// alignment as a split block hands them over.
TEST(MixerProcessing, HostBuffersAreWrittenExactlyNFramesAtAnyAlignment) {
    for (int32_t n : {1, 3, 250, 257}) {
        for (std::size_t offset : {0u, 1u}) {
            mixer m(1, 1, false, 0);
            m.rebuild_outputs();
            m.set_block_size(257);
            const int32_t stereo = m.add_channel(std::make_unique<channel>(
                channel::kind_layer, channel::keys{0, 1, 0}, channel::output_stereo, 1, "A layer", audio_channel_info(1)));
            const int32_t mono = m.add_channel(std::make_unique<channel>(
                channel::kind_layer, channel::keys{0, 2, 0}, channel::output_stereo, 1, "B layer", audio_channel_info(0)));
            const int32_t mono_out = m.find_output(channel::output_mono, 0)->get_id();
            m.find_channel(mono)->set_route(channel::route_to_channel, mono_out);
            // Equal constant gains on the main route, and a send straight into an output.
            dsp::sampler::smoothed_volume_init(m.find_channel(stereo)->get_send(0), mono_out, 0, 0.0f);
            std::vector<std::unique_ptr<float[]>> blocks;
            float* outputs[3];
            for (float*& o : outputs) {
                blocks.emplace_back(new float[std::size_t(n) + offset]);
                o = blocks.back().get() + offset;
                std::fill_n(o, n, 9.0f);
            }
            // The layers' own buffers, padded as the project's are.
            memory::buffers<float> half(257, 1), quarter(257, 1);
            std::fill_n(half[0], 260, 0.5f);
            std::fill_n(quarter[0], 260, 0.25f);
            const float* pair[2] = {half[0], half[0]};
            const float* one[1] = {quarter[0]};
            for (int b = 0; b < 2; ++b) {
                m.begin_block(outputs);
                m.find_channel(stereo)->write_input(pair, audio_channel_info(1), uint64_t(n), {1.0f, 1.0f}, {0.0f, 0.0f});
                m.find_channel(mono)->write_input(one, audio_channel_info(0), uint64_t(n), {1.0f, 1.0f}, {0.0f, 0.0f});
                m.process(n);
            }
            for (int32_t f = 0; f < n; ++f) {
                ASSERT_EQ(outputs[0][f], 0.5f) << "n " << n << " offset " << offset << " frame " << f;
                ASSERT_EQ(outputs[1][f], 0.5f) << "n " << n << " offset " << offset << " frame " << f;
                ASSERT_EQ(outputs[2][f], 1.25f) << "the send's two sides and the mono layer, frame " << f;
            }
        }
    }
}

// Nothing that is not a number leaves the plug-in: the outputs' limit turns NaN into silence
// and holds infinities at the limit, on every kind of output.
TEST(MixerProcessing, OutputsTurnNaNIntoSilenceAndHoldInfinitiesAtTheLimit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    fake_host host(1, 6, true, 0);
    const int32_t stereo = host.add_layer(1, 1);
    const int32_t surround = host.add_layer(2, 16);
    host.m.find_channel(surround)->set_route(channel::route_to_channel,
                                             host.m.find_output(channel::output_surround, 0)->get_id());
    for (float bad : {nan, -nan, inf, -inf}) {
        host.run({{stereo, bad}, {surround, bad}});
        const float want = std::isnan(bad) ? 0.0f : std::copysign(2.0f, bad);
        EXPECT_EQ(host.out(0), want) << bad;
        EXPECT_EQ(host.out(1, 0), want) << bad;
        for (std::size_t speaker = 0; speaker < 5; ++speaker) {
            EXPECT_TRUE(std::isfinite(host.out(2 + speaker))) << "speaker " << speaker << " of " << bad;
            EXPECT_EQ(host.out(2 + speaker), std::isnan(bad) ? 0.0f : std::copysign(std::numeric_limits<float>::max(), bad));
        }
        EXPECT_EQ(host.m.find_output(channel::output_stereo, 0)->get_pending_peak(0), std::isnan(bad) ? 0.0f : 2.0f);
    }
}

TEST(MixerProcessing, TwoWritersInOneBlockReplaceThenAdd) {
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    host.settle({{layer, 0.25f}, {layer, 0.5f}});
    EXPECT_EQ(host.out(0), 0.75f);
}

// Stereo writes at one gain go straight to the kernels: what they leave in the channels, the
// bus and the host's outputs, and the peaks they take, is what the layout mixing leaves, bit for
// bit. Rows: the two writes into the first layer (gain start and end, balance) and its volume;
// the second layer writes once at unity and keeps 0 dB.
TEST(MixerProcessing, StereoWritesAtOneGainEqualTheLayoutMixingBitForBit) {
    struct write {
        float from;
        float to;
        float balance;
    };
    struct row {
        write first;
        write second;
        float volume_db;
    };
    const row rows[] = {
        {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 0.0f},
        {{0.7f, 0.7f, -0.4f}, {1.3f, 1.3f, 0.6f}, -4.5f},
        {{0.5f, 0.5f, 1.0f}, {0.25f, 0.25f, -1.0f}, 3.0f},
        {{0.5f, 0.9f, 0.0f}, {1.0f, 1.0f, 0.2f}, -12.0f},
    };
    const auto noise = [](uint32_t seed) {
        std::vector<float> v(largest_block);
        for (float& x : v) {
            seed = seed * 1664525u + 1013904223u;
            x = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23) * 0.7f;
        }
        return v;
    };
    const std::vector<float> sources[3][2] = {{noise(1), noise(2)}, {noise(3), noise(4)}, {noise(5), noise(6)}};
    const float* pairs[3][2];
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 2; ++j) pairs[i][j] = sources[i][j].data();
    const audio_channel_info stereo(1);
    const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    for (const row& r : rows) {
        fake_host host(1, 0);
        const int32_t a = host.add_layer(1);
        const int32_t b = host.add_layer(2);
        const int32_t bus = host.m.add_bus(stereo);
        host.m.find_channel(a)->set_route(channel::route_to_channel, bus);
        host.m.find_channel(b)->set_route(channel::route_to_channel, bus);
        channel* first = host.m.find_channel(a);
        {
            auto h = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>(host.m.get_lock());
            first->set_volume_db(r.volume_db);
        }
        // Enough blocks for the volume's glide to come to rest.
        for (int32_t k = 0; k < 12; ++k) {
            host.m.begin_block(host.pointers.data());
            channel* ca = host.m.find_channel(a);
            ca->write_input(pairs[0], stereo, block, {r.first.from, r.first.to}, {r.first.balance, r.first.balance});
            ca->write_input(pairs[1], stereo, block, {r.second.from, r.second.to}, {r.second.balance, r.second.balance});
            host.m.find_channel(b)->write_input(pairs[2], stereo, block, {1.0f, 1.0f}, {0.0f, 0.0f});
            host.m.process(block);
        }
        const channel* ca = host.m.find_channel(a);
        ASSERT_TRUE(ca->get_left_gain().is_resting());
        const float gain = ca->get_left_gain().get_current();

        memory::buffers<float> want_a(largest_block, 2), want_b(largest_block, 2), want_bus(largest_block, 2);
        dsp::sampler::mix_copy_ramp(want_a.channels(), stereo, pairs[0], stereo, block, {r.first.from, r.first.to},
                                    {r.first.balance, r.first.balance});
        dsp::sampler::mix_add_ramp(want_a.channels(), stereo, pairs[1], stereo, block, {r.second.from, r.second.to},
                                   {r.second.balance, r.second.balance});
        dsp::sampler::mix_copy_ramp(want_b.channels(), stereo, pairs[2], stereo, block, {1.0f, 1.0f}, {0.0f, 0.0f});
        float peaks_a[2] = {}, peaks_b[2] = {};
        dsp::sampler::source_peaks pa{peaks_a, 2, 0}, pb{peaks_b, 2, 0};
        dsp::sampler::mix_copy(want_bus.channels(), stereo, want_a.channels(), stereo, block, gain, 0.0f, &pa);
        dsp::sampler::mix_add(want_bus.channels(), stereo, want_b.channels(), stereo, block, 1.0f, 0.0f, &pb);
        for (std::size_t side = 0; side < 2; ++side) {
            const float* got_a = ca->get_buffers()->get(side);
            const float* got_bus = host.m.find_channel(bus)->get_buffers()->get(side);
            for (int32_t f = 0; f < block; ++f) {
                ASSERT_EQ(bits(got_a[f]), bits(want_a[side][f])) << "layer, gain " << r.first.from << " side " << side << " frame " << f;
                ASSERT_EQ(bits(got_bus[f]), bits(want_bus[side][f])) << "bus, gain " << r.first.from << " side " << side << " frame " << f;
                ASSERT_EQ(bits(host.out(side, std::size_t(f))), bits(std::clamp(want_bus[side][f], -2.0f, 2.0f)))
                    << "output, gain " << r.first.from << " side " << side << " frame " << f;
            }
            EXPECT_EQ(bits(ca->get_pending_peak(int32_t(side))), bits(peaks_a[side])) << "side " << side;
            EXPECT_EQ(bits(host.m.find_channel(b)->get_pending_peak(int32_t(side))), bits(peaks_b[side])) << "side " << side;
        }
    }
}

// A send that fed nothing for many blocks is taken up in the block after an edit reaches it,
// through the send itself or through its level's automation, and let go when it feeds nothing.
TEST(MixerProcessing, IdleSendsAreTakenUpAgainByTheirEdits) {
    fake_host host(1, 0);
    const int32_t layer = host.add_layer(1);
    const int32_t bus = host.m.add_bus(audio_channel_info(1));
    host.m.find_channel(bus)->set_route(channel::route_to_channel, 0);
    channel* c = host.m.find_channel(layer);
    const auto bus_at = [&](std::size_t frame) {
        const channel* b = host.m.find_channel(bus);
        return b->has_input() ? b->get_buffers()->get(0)[frame] : 0.0f;
    };
    const auto locked = [&](auto&& edit) {
        auto h = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>(host.m.get_lock());
        edit();
    };
    host.settle({{layer, 0.5f}});
    EXPECT_EQ(bus_at(0), 0.0f);
    locked([&] { dsp::sampler::smoothed_volume_init(c->get_send(3), bus, dsp::sampler::smoothed_volume::pre_fader, 0.0f); });
    host.run({{layer, 0.5f}});
    EXPECT_EQ(bus_at(0), 0.5f) << "a send set after idle blocks feeds at once";
    locked([&] { dsp::sampler::smoothed_volume_init(c->get_send(3), 0, 0, 0.0f); });
    host.settle({{layer, 0.5f}});
    EXPECT_EQ(bus_at(0), 0.0f) << "and stops when it has no target";
    // Send 1's level glides while the send has no target; given one later, it stands where
    // the glide went on to.
    host.m.set_automation_value({layer, 0, 4}, 0.0f);
    host.run({{layer, 0.5f}}, 1000);
    host.run({{layer, 0.5f}}, 500);
    locked([&] { c->get_send(0).target_id = bus; });
    host.run({{layer, 0.5f}}, 100);
    EXPECT_NEAR(bus_at(99), 0.5f * (1.0f - 1599.0f / 1764.0f), 1e-4f) << "the glide went on while the send fed nothing";
}

// ---- parameters, pan and solo ------------------------------------------------------------------

TEST(MixerParameters, VolumeAndPanMapToGainsAndReadBack) {
    fake_host host(1, 1);
    const int32_t layer = host.add_layer(1);
    channel* c = host.m.find_channel(layer);
    host.m.set_automation_value({layer, 0, 0}, 0.5f);
    EXPECT_FLOAT_EQ(c->get_volume_db(), -54.0f);
    float v = 0.0f;
    ASSERT_TRUE(host.m.get_automation_value({layer, 0, 0}, v));
    EXPECT_FLOAT_EQ(v, 0.5f);
    const float gain = std::exp2(-54.0f / 6.0f);

    struct pan_case {
        float normalized, left, right;
    };
    for (const pan_case& p : {pan_case{0.75f, 0.5f, 1.0f}, pan_case{0.0f, 1.0f, 0.0f}, pan_case{0.5f, 1.0f, 1.0f}}) {
        host.m.set_automation_value({layer, 0, 3}, p.normalized);
        EXPECT_NEAR(c->get_left_gain().get_pending_target(), p.left * gain, 1e-9f) << p.normalized;
        EXPECT_NEAR(c->get_right_gain().get_pending_target(), p.right * gain, 1e-9f) << p.normalized;
        ASSERT_TRUE(host.m.get_automation_value({layer, 0, 3}, v));
        EXPECT_FLOAT_EQ(v, p.normalized);
    }

    EXPECT_TRUE(host.m.can_automate({layer, 0, 8}));
    EXPECT_FALSE(host.m.can_automate({layer, 0, 9}));
    EXPECT_FALSE(host.m.get_automation_value({layer, 0, 9}, v));
    EXPECT_FALSE(host.m.can_automate({999, 0, 0}));
    host.m.set_automation_value({layer, 0, 4}, 0.5f);
    EXPECT_FLOAT_EQ(c->get_send(0).level.get_db(), -54.0f);
    EXPECT_FLOAT_EQ(c->get_send(0).gain.get_pending_target(), gain);
}

TEST(MixerParameters, AMonoChannelIsPannedOnlyIntoAStereoTarget) {
    fake_host host(1, 1);
    const int32_t mono_bus = host.m.add_bus(audio_channel_info(0));
    const int32_t layer = host.add_layer(1, 0);
    channel* c = host.m.find_channel(layer);
    c->set_route(channel::route_to_channel, mono_bus);
    host.m.set_automation_value({layer, 0, 3}, 0.75f);
    EXPECT_FLOAT_EQ(c->get_left_gain().get_pending_target(), 1.0f) << "a mono target takes the volume only";
    c->set_route(channel::route_to_channel, host.m.find_output(channel::output_stereo, 0)->get_id());
    host.m.set_automation_value({layer, 0, 3}, 0.75f);
    EXPECT_FLOAT_EQ(c->get_left_gain().get_pending_target(), 0.5f);
    EXPECT_NE(mono_bus, 0);
}

TEST(MixerParameters, SoloAndMuteFollowTheirTable) {
    fake_host host(1, 0);
    const int32_t a = host.add_layer(1);
    const int32_t b = host.add_layer(2);
    const int32_t custom = host.m.add_custom_channel(audio_channel_info(1));
    const int32_t bus = host.m.add_bus(audio_channel_info(1));
    const int32_t out = host.m.find_output(channel::output_stereo, 0)->get_id();
    struct solo_case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> sets; // (id, parameter 1 mute / 2 solo)
        std::vector<int32_t> silent;
    };
    const solo_case cases[] = {
        {"nothing", {}, {}},
        {"solo a layer", {{a, 2}}, {b, custom}},
        {"solo the custom channel", {{custom, 2}}, {a, b}},
        {"solo a bus leaves the sources", {{bus, 2}}, {}},
        {"muted and soloed", {{a, 2}, {a, 1}}, {a, b, custom}},
        {"solo an output changes nothing", {{out, 2}}, {}},
        {"mute an output", {{out, 1}}, {out}},
    };
    for (const solo_case& sc : cases) {
        for (int32_t id : {a, b, custom, bus, out}) {
            host.m.set_automation_value({id, 0, 1}, 0.0f);
            host.m.set_automation_value({id, 0, 2}, 0.0f);
        }
        for (const auto& [id, parameter] : sc.sets) host.m.set_automation_value({id, 0, parameter}, 1.0f);
        for (int32_t id : {a, b, custom, bus, out}) {
            const bool silent = std::find(sc.silent.begin(), sc.silent.end(), id) != sc.silent.end();
            EXPECT_EQ(host.m.find_channel(id)->get_main_gain().get_pending_target(), silent ? 0.0f : 1.0f)
                << sc.what << ": channel " << id;
        }
    }
}

} // namespace
