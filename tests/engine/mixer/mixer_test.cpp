#include "engine/mixer/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/chunks/byte_order.h"
#include "engine/engine_fixtures.h"
#include "engine/engine_locks.h"
#include "fx/utility/volume_dsp_fx_module.h"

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
    ASSERT_NE(m.find_output(channel::output_stereo, 0)->get_buffers(), nullptr)
        << "mixes in its own buffers; the host's are written once, exactly n frames";
    EXPECT_EQ(m.find_output(channel::output_stereo, 0)->get_buffers()->count(), 2u);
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

// A layer's block goes into its section's custom channel, else its own channel, and the layer's
// memory of that channel follows every change: two layers swapping their ids, a named channel
// that is not a custom one, a removed channel (a stale answer would write into a freed one).
TEST(Mixer, ALayersBlockFindsItsChannelAfterIdsSwapAndChannelsGo) {
    mixer m(1, 0, false, 0);
    m.rebuild_outputs();
    m.set_block_size(8);
    const int32_t first = m.add_channel(layer_channel(0, 1));
    const int32_t second = m.add_channel(layer_channel(0, 2));
    const int32_t custom = m.add_custom_channel(audio_channel_info(1));
    const int32_t bus = m.add_bus(audio_channel_info(1));
    const std::vector<float> ones(8, 1.0f);
    const float* source[2] = {ones.data(), ones.data()};
    const auto write = [&](dsp::mixer::layer_output_lookup& lookup, int32_t custom_id, int32_t set, int32_t layer) {
        m.begin_block(nullptr);
        const bool written =
            m.write_layer_output(lookup, custom_id, set, layer, source, audio_channel_info(1), 8, {1.0f, 1.0f}, {0.0f, 0.0f});
        std::vector<int32_t> fed;
        m.for_each_channel([&](const channel& c) {
            if (c.has_input()) fed.push_back(c.get_id());
        });
        EXPECT_EQ(written, !fed.empty());
        return fed;
    };
    using ids = std::vector<int32_t>;
    dsp::mixer::layer_output_lookup a, b;
    EXPECT_EQ(write(a, 0, 0, 1), ids{first});
    EXPECT_EQ(write(a, 0, 0, 1), ids{first}) << "answered again";
    EXPECT_EQ(write(b, 0, 0, 2), ids{second});
    EXPECT_EQ(write(a, custom, 0, 1), ids{custom}) << "the section's custom channel";
    EXPECT_EQ(write(a, bus, 0, 1), ids{first}) << "a bus is no section output";
    // The layers swap ids; each one's memory must follow its own channel.
    m.remap_layer_channel_ids(0, {{1, 2}, {2, 1}});
    EXPECT_EQ(write(a, 0, 0, 1), ids{second});
    EXPECT_EQ(write(b, 0, 0, 2), ids{first});
    EXPECT_TRUE(m.set_layer_channel_id(0, 2, 7));
    EXPECT_EQ(write(b, 0, 0, 2), ids{}) << "renumbered away";
    m.remove_layer_channel(0, 1, 0);
    EXPECT_EQ(write(a, 0, 0, 1), ids{}) << "removed";
    EXPECT_EQ(write(a, 0, dsp::mixer::layer_output_lookup::no_set, 7), ids{}) << "a layer in no set has no channel";
    EXPECT_EQ(write(a, 0, 0, 7), ids{first});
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

// ---- buses, custom channels and the stored form --------------------------------------------

namespace {

using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;

std::vector<uint8_t> written(mixer& m) {
    std::vector<uint8_t> bytes(m.get_chunk_size());
    EXPECT_FALSE(m.write_chunk(bytes.data(), uint32_t(bytes.size() - 1)));
    EXPECT_TRUE(m.write_chunk(bytes.data(), uint32_t(bytes.size())));
    return bytes;
}

void read_into(mixer& m, const std::vector<uint8_t>& bytes) {
    chunks::mutable_chunk stored(chunks::make_tag("mxer"));
    if (!bytes.empty()) stored.append_data(bytes.data(), bytes.size());
    m.read_chunk(stored.get_data(), dsp::sampler::fx_load_context{});
}

// Outputs, a bus with a send from a layer, a custom channel: the fixture every stored-form
// test starts from.
struct stored_mixer {
    mixer m{1, 2, true, 0};
    int32_t layer = 0, bus = 0, custom = 0;
    stored_mixer() {
        m.rebuild_outputs();
        bus = m.add_bus(audio_channel_info(1));
        custom = m.add_custom_channel(audio_channel_info(0));
        layer = m.add_channel(layer_channel(0, 3));
        hold h(m.get_lock());
        channel* c = m.find_channel_held(layer);
        dsp::sampler::smoothed_volume_init(c->get_send(0), bus, dsp::sampler::smoothed_volume::pre_fader, -7.5f);
        c->set_volume_db(-12.0f);
        c->set_pan(-40.0f);
        m.set_midi(2, 5);
        m.set_group_edit_flags(mixer::edit_link_mute);
        m.set_speaker_map(1, 4, 1);
    }
};

} // namespace

TEST(Mixer, BusesAndCustomChannelsAreNumberedPlacedAndRouted) {
    mixer bare(0, 0, false, 0);
    const int32_t first = bare.add_bus(audio_channel_info(1));
    EXPECT_EQ(bare.find_channel(first)->get_target_id(), 0) << "no output to go to";
    EXPECT_EQ(channel_names(bare), (std::vector<std::string>{"BUS 1"}));

    mixer m(1, 1, false, 0);
    m.rebuild_outputs();
    m.add_bus(audio_channel_info(1));
    const int32_t mono = m.add_bus(audio_channel_info(0));
    m.add_custom_channel(audio_channel_info(1));
    m.add_custom_channel(audio_channel_info(1));
    m.add_channel(layer_channel(0, 1));
    EXPECT_EQ(channel_names(m), (std::vector<std::string>{"L0.1", "Custom 1", "Custom 2", "BUS 1", "BUS 2",
                                                          "St. Out 01", "Mono Out 01"}));
    EXPECT_EQ(m.find_channel(mono)->get_target_id(), m.find_output(channel::output_mono, 0)->get_id());
    EXPECT_EQ(m.find_bus(2)->get_id(), mono);
    EXPECT_EQ(m.find_custom_channel(2)->get_name(), "Custom 2");

    const int32_t used = m.find_bus(1)->get_id();
    hold h(m.get_lock());
    m.find_channel_held(1)->get_send(0).target_id = used;
    EXPECT_TRUE(m.is_bus_used({}, used));
    EXPECT_FALSE(m.is_bus_used({}, mono));
    EXPECT_TRUE(m.is_bus_used([mono](int32_t id) { return id == mono; }, mono));
}

TEST(Mixer, RemovedChannelsLeaveAllChannelsAndUnusedOnesGo) {
    stored_mixer s;
    const int32_t spare = s.m.add_bus(audio_channel_info(1));
    s.m.remove_unused_buses({});
    EXPECT_EQ(s.m.find_channel(spare), nullptr);
    EXPECT_NE(s.m.find_channel(s.bus), nullptr) << "the layer's send uses it";
    s.m.remove_layer_channels(0, 3);
    s.m.remove_unused_buses({});
    EXPECT_EQ(s.m.find_channel(s.bus), nullptr);
    hold h(s.m.get_lock());
    const auto& all = s.m.get_groups().find(dsp::mixer::channel_group::all_channels_id)->members;
    for (int32_t gone : {spare, s.bus, s.layer})
        EXPECT_TRUE(std::none_of(all.begin(), all.end(), [gone](const auto& x) { return x.channel_id == gone; }));
}

TEST(Mixer, StoredFormHasItsLayout) {
    stored_mixer s;
    const std::vector<uint8_t> bytes = written(s.m);
    const uint8_t* p = bytes.data();
    EXPECT_EQ(std::memcmp(p, "mxer", 4), 0);
    EXPECT_EQ(chunks::read_be32(p + 4), bytes.size() - 8);
    EXPECT_EQ(chunks::read_be32(p + 8), 2000u);
    EXPECT_EQ(chunks::read_be32(p + 20), 9u) << "3 stereo and mono, 3 surround, bus, custom, layer";
    EXPECT_EQ(p[64], 2);
    EXPECT_EQ(chunks::read_be32(p + 66), uint32_t(mixer::edit_link_mute));
    EXPECT_EQ(chunks::read_be32(p + 202), 17u) << "surround output 2's layout";
    EXPECT_EQ(chunks::read_be32(p + 206 + 4 * 4), 1u) << "its speaker 4";
    EXPECT_EQ(std::memcmp(p + 1024, "mcgc", 4), 0);

    // 1024 + groups + for every channel 1048 + its (empty) insert chain.
    dsp::sampler::dsp_fx_chain empty;
    const uint32_t groups = chunks::read_be32(p + 1024 + 4) + 8;
    EXPECT_EQ(bytes.size(), 1024 + groups + 9 * (1048 + empty.get_chunk_size()));

    // The layer channel comes first; its route and first send in place.
    const uint8_t* chnl = p + 1024 + groups;
    EXPECT_EQ(std::memcmp(chnl, "chnl", 4), 0);
    EXPECT_EQ(chunks::read_be32(chnl + 4), 1040 + empty.get_chunk_size());
    EXPECT_EQ(chunks::read_be32(chnl + 12), uint32_t(s.layer));
    EXPECT_EQ(chunks::read_be32(chnl + 460), uint32_t(channel::route_to_channel));
    EXPECT_EQ(chunks::read_be32(chnl + 204), 1000u);
    EXPECT_EQ(chunks::read_be32(chnl + 208), uint32_t(s.bus));
    EXPECT_EQ(std::bit_cast<float>(chunks::read_be32(chnl + 212)), -7.5f);
    EXPECT_EQ(chunks::read_be32(chnl + 216), 1u);
    EXPECT_EQ(std::memcmp(chnl + 1048, "mfxc", 4), 0);
}

// The state a host saves (and the editor compares on its idle pass) is written without holding
// up a block for longer than a copy: the block's lock covers one channel's settings at a time,
// never an insert chain (written under its own lock) nor the walk.
TEST(Mixer, TheStoredFormHoldsTheBlocksLockOnlyToCopyAChannelsSettings) {
    if (!dsp::sampler::lock_order_checked) GTEST_SKIP() << "the lock ranks are kept in debug builds only";
    struct watched_volume : dsp::sampler::volume_dsp_fx_module {
        watched_volume() : volume_dsp_fx_module("volume", 0, 2, -3.0f) {}
        bool save_chunk(void* buffer, uint32_t capacity) const override {
            ++saves;
            under_block_lock = under_block_lock || dsp::sampler::holds_lock_rank(dsp::sampler::lock_rank::mixer);
            return volume_dsp_fx_module::save_chunk(buffer, capacity);
        }
        mutable int saves = 0;
        mutable bool under_block_lock = false;
    };
    stored_mixer s;
    auto module = std::make_unique<watched_volume>();
    const watched_volume& watched = *module;
    s.m.find_channel(s.bus)->get_chain().add_module(std::move(module));
    const std::vector<uint8_t> bytes = written(s.m);
    EXPECT_EQ(watched.saves, 1) << "written once, into room enough";
    EXPECT_FALSE(watched.under_block_lock);

    mixer again{1, 2, true, 0};
    read_into(again, bytes);
    EXPECT_EQ(written(again), bytes) << "what was written reads back whole";
}

TEST(Mixer, StoredFormReadsBackInEveryVersion) {
    stored_mixer s;
    const std::vector<uint8_t> bytes = written(s.m);
    const std::vector<std::string> names = channel_names(s.m);

    mixer back(1, 2, true, 0);
    read_into(back, bytes);
    EXPECT_EQ(channel_names(back), names);
    EXPECT_TRUE(back.is_changed());
    {
        hold h(back.get_lock());
        const channel* c = back.find_channel_held(s.layer);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->get_volume_db(), -12.0f);
        EXPECT_EQ(c->get_pan(), -40.0f);
        EXPECT_EQ(c->get_route_kind(), channel::route_to_channel);
        EXPECT_EQ(c->get_send(0).target_id, s.bus);
        EXPECT_EQ(c->get_send(0).level.get_db(), -7.5f);
        EXPECT_EQ(back.get_midi_channel(), 5);
        EXPECT_EQ(back.get_speaker_map(1, 4), 1);
        EXPECT_EQ(back.get_groups().get_groups().size(), 1u);
        EXPECT_EQ(back.find_channel_held(s.bus)->get_number(), 1);
    }
    EXPECT_EQ(back.find_output(channel::output_stereo, 0)->get_buffers()->count(), 2u);
    EXPECT_EQ(back.find_output(channel::output_surround, 2)->get_buffers()->count(), 8u);
    EXPECT_GT(back.add_bus(audio_channel_info(1)), s.layer) << "ids go on past the stored ones";

    // Versions 1000 and 1001: a 128-byte header, no surround configuration; 1000 without the
    // MIDI settings. A version 1000 channel is routed to its stored target.
    for (uint32_t version : {1000u, 1001u}) {
        std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 128);
        if (version == 1000) std::fill(old.begin() + 64, old.end(), 0);
        std::fill(old.begin() + std::min<std::ptrdiff_t>(70, old.size()), old.end(), 0);
        old.insert(old.end(), bytes.begin() + 1024, bytes.end());
        chunks::write_be32(old.data() + 4, uint32_t(old.size() - 8));
        chunks::write_be32(old.data() + 8, version);
        const uint32_t groups = chunks::read_be32(old.data() + 128 + 4) + 8;
        uint8_t* chnl = old.data() + 128 + groups;
        chunks::write_be32(chnl + 8, 1000);
        chunks::write_be32(chnl + 460, 0);
        mixer older(1, 2, true, 0);
        read_into(older, old);
        EXPECT_EQ(channel_names(older), names) << version;
        hold h(older.get_lock());
        EXPECT_EQ(older.get_midi_channel(), version == 1001 ? 5 : -1) << version;
        EXPECT_EQ(older.get_speaker_map(1, 4), -1) << version << " keeps its maps";
        EXPECT_EQ(older.find_channel_held(s.layer)->get_route_kind(), channel::route_to_channel) << version;
    }

    std::vector<uint8_t> newer = bytes;
    chunks::write_be32(newer.data() + 8, 2001);
    mixer none(1, 2, true, 0);
    read_into(none, newer);
    EXPECT_TRUE(channel_names(none).empty());
}

TEST(Mixer, TruncatedAndInflatedStoredFormsReadOnlyWhatTheyHold) {
    stored_mixer s;
    const std::vector<uint8_t> bytes = written(s.m);
    for (std::size_t cut = 0; cut < bytes.size(); cut += 211) {
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        mixer m(1, 2, true, 0);
        read_into(m, truncated);
        EXPECT_LE(channel_names(m).size(), 9u) << cut;
    }
    std::vector<uint8_t> inflated = bytes;
    chunks::write_be32(inflated.data() + 20, 0x7FFFFFFF);
    mixer counted(1, 2, true, 0);
    read_into(counted, inflated);
    EXPECT_EQ(channel_names(counted).size(), 9u);

    // A channel chunk claiming more than the mixer chunk holds ends the reading.
    const uint32_t groups = chunks::read_be32(inflated.data() + 1024 + 4) + 8;
    chunks::write_be32(inflated.data() + 1024 + groups + 4, 0xFFFFFFF0u);
    mixer sized(1, 2, true, 0);
    read_into(sized, inflated);
    EXPECT_TRUE(channel_names(sized).empty());

    // A stored output naming an index the host does not have gets no host buffers.
    std::vector<uint8_t> far = bytes;
    uint8_t* at = far.data() + 1024 + groups;
    while (chunks::read_be32(at + 16) != uint32_t(channel::kind_output)) at += chunks::read_be32(at + 4) + 8;
    ASSERT_EQ(chunks::read_be32(at + 186), uint32_t(channel::output_stereo));
    chunks::write_be32(at + 190, 7);
    mixer unbuilt(1, 2, true, 0);
    read_into(unbuilt, far);
    std::vector<float> host(4 * 64, 5.0f);
    float* outputs[4] = {&host[0], &host[64], &host[128], &host[192]};
    unbuilt.set_block_size(64);
    unbuilt.begin_block(outputs);
    unbuilt.process(64);
    EXPECT_EQ(host[0], 5.0f) << "stereo output 8 of 1 writes nowhere";
    EXPECT_EQ(host[128], 0.0f) << "the mono outputs are still cleared";

    // A name of 40 characters is stored as its first 31.
    std::vector<uint8_t> long_name = bytes;
    std::memset(long_name.data() + 1024 + groups + 42, 'n', 64);
    mixer named(1, 2, true, 0);
    read_into(named, long_name);
    EXPECT_EQ(channel_names(named).front(), std::string(64, 'n')) << "what the field holds, no more";
    stored_mixer again;
    {
        hold h(again.m.get_lock());
        std::vector<uint8_t> one(again.m.find_channel_held(again.layer)->get_chunk_size());
        auto c = std::make_unique<channel>(channel::kind_bus, channel::keys{}, 0, 0, std::string(40, 'x'),
                                           audio_channel_info(1));
        ASSERT_TRUE(c->write_chunk(one.data(), uint32_t(one.size())));
        EXPECT_EQ(one[42 + 30], 'x');
        EXPECT_EQ(one[42 + 31], 0);
    }
}

// Stored ids that leave no room for the next channel's id: a counter above the bound refuses
// the stored form, a channel with such an id (or none) is left out, and new channels still get
// ids of their own.
TEST(Mixer, StoredIdsThatLeaveNoRoomForNewOnesAreRefused) {
    stored_mixer s;
    const std::vector<uint8_t> bytes = written(s.m);
    const uint32_t groups = chunks::read_be32(bytes.data() + 1024 + 4) + 8;
    struct row {
        uint32_t counter, first_id;
        std::size_t channels;
    };
    const row rows[] = {
        {0x7FFFFFFF, 0, 0},
        {uint32_t(mixer::max_channel_id) + 1, 0, 0},
        {0xFFFFFFFF, 0, 0},
        {uint32_t(mixer::max_channel_id), 0, 9},
        {0, 0x7FFFFFFF, 8},
        {0, 0, 8},
        {0, 0x80000000, 8},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> patched = bytes;
        if (r.counter != 0) chunks::write_be32(patched.data() + 12, r.counter);
        if (r.first_id != 0 || r.channels == 8) chunks::write_be32(patched.data() + 1024 + groups + 12, r.first_id);
        mixer m(1, 2, true, 0);
        read_into(m, patched);
        EXPECT_EQ(channel_names(m).size(), r.channels) << r.counter << " " << r.first_id;
        const int32_t added = m.add_bus(audio_channel_info(1));
        EXPECT_GE(added, 1);
        EXPECT_LE(added, mixer::max_channel_id + 1);
    }
}

TEST(Mixer, SurroundConfigurationHasItsOwnStoredForm) {
    mixer m(1, 4, true, 0);
    m.rebuild_outputs();
    m.set_surround_layout(2, audio_channel_info(16));
    m.set_speaker_map(0, 3, 2);
    std::vector<uint8_t> bytes(mixer::get_surround_chunk_size());
    ASSERT_EQ(bytes.size(), 588u);
    EXPECT_FALSE(m.write_surround_chunk(bytes.data(), 587));
    ASSERT_TRUE(m.write_surround_chunk(bytes.data(), 588));
    EXPECT_EQ(std::memcmp(bytes.data(), "srcf", 4), 0);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 4), 580u);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 192), 16u);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 324), 17u);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 456), 16u);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 196 + 12), 2u);

    mixer other(1, 4, true, 0);
    other.rebuild_outputs();
    other.read_surround_chunk(bytes.data(), bytes.size());
    EXPECT_EQ(other.get_speaker_map(0, 3), 2);
    EXPECT_EQ(other.find_output(channel::output_surround, 2)->get_channel_count(), 5);

    chunks::write_be32(bytes.data() + 8, 1001);
    mixer ignored(1, 4, true, 0);
    ignored.read_surround_chunk(bytes.data(), bytes.size());
    EXPECT_EQ(ignored.get_speaker_map(0, 3), 3);
}

// ---- edits while the block runs ----------------------------------------------------------------

namespace {

// Seconds of the stress below: short in CI; OBERLUNE_MIXER_STRESS_SECONDS gives the 10.
double stress_seconds() {
    const char* text = std::getenv("OBERLUNE_MIXER_STRESS_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 0.25;
}

} // namespace

// A thread adds and removes a bus every 2 ms, each fed by a send of a layer, while the audio
// thread renders 256-frame blocks. The block meets the edits only for their pointer swaps (the
// thread sanitizer sees every shared access); the buses go to the mono output, so the stereo
// output keeps the sum of the layers throughout.
TEST(Mixer, BusesComeAndGoEveryTwoMillisecondsWhileBlocksRender) {
    constexpr int32_t frames = 256;
    constexpr int32_t layers = 8;
    mixer m(1, 1, false, 0);
    m.rebuild_outputs();
    m.set_block_size(frames);
    std::vector<channel*> sources;
    for (int32_t l = 0; l < layers; ++l) sources.push_back(m.find_channel(m.add_channel(layer_channel(0, l + 1))));
    channel* sending = sources.back();
    std::vector<float> left(frames, 0.125f), right(frames, -0.125f);
    const float* input[2] = {left.data(), right.data()};
    std::vector<float> out_left(frames), out_right(frames), mono(frames);
    float* outputs[3] = {out_left.data(), out_right.data(), mono.data()};

    std::atomic<bool> done{false};
    std::atomic<int> edits{0};
    std::thread editor([&] {
        while (!done.load()) {
            const int32_t bus = m.add_bus(audio_channel_info(0));
            {
                hold h(m.get_lock());
                dsp::sampler::smoothed_volume_init(sending->get_send(0), bus, 0, -6.0f);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            {
                hold h(m.get_lock());
                dsp::sampler::smoothed_volume_init(sending->get_send(0), 0, 0, 0.0f);
            }
            m.remove_unused_buses({});
            edits.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stress_seconds());
    int blocks = 0;
    while (std::chrono::steady_clock::now() < end || edits.load() < 4) {
        m.begin_block(outputs);
        for (channel* c : sources) c->write_input(input, c->get_configuration(), frames, {1.0f, 1.0f}, {0.0f, 0.0f});
        m.process(frames);
        ++blocks;
        for (int32_t f = 0; f < frames; f += 51) {
            ASSERT_EQ(out_left[std::size_t(f)], layers * 0.125f) << "block " << blocks;
            ASSERT_EQ(out_right[std::size_t(f)], layers * -0.125f) << "block " << blocks;
            ASSERT_TRUE(mono[std::size_t(f)] >= 0.0f && mono[std::size_t(f)] <= 0.0f + 0.125f) << "block " << blocks;
        }
    }
    done = true;
    editor.join();
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(m.find_bus(edits.load()), nullptr) << "every bus went again";
}

// The block walks an array of the channels that edits rebuild: one thread adds layer channels
// by the hundred, each routed to the stereo output, and removes them again, while blocks
// render. The array grows aside and its old room goes after the lock (the address sanitizer
// sees a block reading freed room); every block sums exactly the channels linked when it ran.
TEST(Mixer, TheBlocksOrderGrowsAndShrinksWhileBlocksRender) {
    constexpr int32_t frames = 64;
    constexpr int32_t added = 300;
    mixer m(1, 0, false, 0);
    m.rebuild_outputs();
    m.set_block_size(frames);
    std::vector<float> out_left(frames), out_right(frames);
    float* outputs[2] = {out_left.data(), out_right.data()};
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread editor([&] {
        while (!done.load()) {
            for (int32_t l = 0; l < added; ++l) m.add_channel(layer_channel(1, l + 1));
            m.remove_layer_set_channels(1);
            rounds.fetch_add(1);
        }
    });
    // No channel writes input: each added one that the block meets passes nothing on. A pause
    // after each block, as between a host's periods, lets the editor's edits in.
    int blocks = 0;
    while (rounds.load() < 3) {
        m.begin_block(outputs);
        m.process(frames);
        ++blocks;
        ASSERT_EQ(out_left[0], 0.0f) << "block " << blocks;
        std::this_thread::yield();
    }
    done = true;
    editor.join();
    EXPECT_EQ(m.get_channel_count(), 1u) << "the output alone";
    // And a block after it all still reaches a channel linked last.
    const int32_t last = m.add_channel(layer_channel(2, 1));
    const float left[frames] = {0.5f}, right[frames] = {0.25f};
    const float* input[2] = {left, right};
    m.begin_block(outputs);
    m.find_channel(last)->write_input(input, audio_channel_info(1), frames, {1.0f, 1.0f}, {0.0f, 0.0f});
    m.process(frames);
    EXPECT_EQ(out_left[0], 0.5f);
    EXPECT_EQ(out_right[0], 0.25f);
}

namespace mixer_strip_edit_tests {

using dsp::mixer::channel;
using dsp::mixer::mixer;
using dsp::sampler::audio_channel_info;
using test_support::channel_names;

TEST(Mixer, AChannelMovesBeforeOrAfterAnotherAndNothingElseMoves) {
    const struct {
        const char* what;
        int moving, next_to;  // places in the list before the move
        bool after;
        bool moved;
        std::vector<std::string> names;
    } rows[] = {
        {"before the first", 2, 0, false, true, {"BUS 3", "BUS 1", "BUS 2"}},
        {"after the last", 0, 2, true, true, {"BUS 2", "BUS 3", "BUS 1"}},
        {"onto itself", 1, 1, true, false, {"BUS 1", "BUS 2", "BUS 3"}},
        {"next to a channel that is gone", 1, -1, false, false, {"BUS 1", "BUS 2", "BUS 3"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        mixer m(0, 0, false, 0);
        const std::vector<int32_t> ids{m.add_bus(audio_channel_info(1)), m.add_bus(audio_channel_info(1)),
                                       m.add_bus(audio_channel_info(1))};
        m.clear_changed();
        const int32_t next_to = r.next_to < 0 ? 999 : ids[std::size_t(r.next_to)];
        EXPECT_EQ(m.move_channel(ids[std::size_t(r.moving)], next_to, r.after), r.moved);
        EXPECT_EQ(channel_names(m), r.names);
        // The row that moved it mirrors the move itself: no rebuild is asked for.
        EXPECT_FALSE(m.is_changed());
    }
}

TEST(Mixer, TheChangedMarkIsTakenOnceAndFlagBitsKeepTheOthers) {
    mixer m(0, 0, false, 0);
    const int32_t id = m.add_bus(audio_channel_info(1));
    EXPECT_TRUE(m.take_changed());
    EXPECT_FALSE(m.take_changed());
    channel* c = m.find_channel(id);
    c->take_changed();
    c->set_flags(channel::flag_selected);
    c->set_flag_bits(channel::flag_mute, true);
    EXPECT_EQ(c->get_flags(), channel::flag_selected | channel::flag_mute);
    EXPECT_TRUE(c->take_changed());
    EXPECT_FALSE(c->take_changed());
    // Muted, the gains go to silence.
    EXPECT_EQ(c->get_main_gain().get_pending_target(), 0.0f);
    c->set_flag_bits(channel::flag_selected, false);
    EXPECT_EQ(c->get_flags(), channel::flag_mute);
}

TEST(Mixer, FlagBitsSetFromTwoThreadsAreNeverLost) {
    mixer m(0, 0, false, 0);
    channel* c = m.find_channel(m.add_bus(audio_channel_info(1)));
    c->set_flag_bits(channel::flag_mute, true);
    // Each thread ends with its own bit cleared: a write that carried the other's stale bit
    // back would leave it set.
    std::thread other([c] {
        for (int i = 0; i <= 20000; ++i) c->set_flag_bits(channel::flag_selected, i % 2 == 1);
    });
    for (int i = 0; i <= 20000; ++i) c->set_flag_bits(channel::flag_inserts_bypassed, i % 2 == 1);
    other.join();
    EXPECT_EQ(c->get_flags(), channel::flag_mute);
}

// The edits a channel strip makes (volume, pan, mute and solo with the solo state, send levels
// and switches, selection) while another thread processes blocks: every field the block reads
// is written whole or under the mixer's lock, so this runs clean under ThreadSanitizer.
TEST(Mixer, StripEditsWhileBlocksRunAreWholeAndFinite) {
    constexpr int frames = 64;
    mixer m(1, 1, false, 0);
    m.rebuild_outputs();
    const int32_t bus = m.add_bus(audio_channel_info(1));
    const int32_t custom = m.add_custom_channel(audio_channel_info(1));
    m.set_block_size(frames);
    std::vector<float> host(3 * frames, 0.0f);
    float* outputs[3] = {host.data(), host.data() + frames, host.data() + 2 * frames};
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        while (!stop.load()) {
            m.begin_block(outputs);
            m.process(frames);
            for (float x : host)
                if (!std::isfinite(x)) finite.store(false);
            blocks.fetch_add(1);
        }
    });
    channel* c = m.find_channel(custom);
    for (int i = 0; i < 2000; ++i) {
        const float v = float(i % 11) / 10.0f;
        {
            hold h(m.get_lock());
            c->set_volume_db(v * 132.0f - 120.0f);
            c->set_flag_bits(channel::flag_mute, i % 2 == 0);
            c->set_flag_bits(channel::flag_solo, i % 3 == 0);
            m.update_solo();
            dsp::sampler::smoothed_volume& send = c->get_send(0);
            send.target_id = bus;
            send.level.set_normalized(v);
            send.gain.set_target(send.level.get_gain());
            send.flags ^= dsp::sampler::smoothed_volume::off;
        }
        c->set_pan_normalized(v);
        c->set_flag_bits(channel::flag_selected, i % 2 == 1);
        c->set_flag_bits(0x10, i % 5 == 0);
        c->take_changed();
        m.take_changed();
        (void)c->get_peak();
    }
    while (blocks.load() < 10) std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
}

} // namespace mixer_strip_edit_tests
