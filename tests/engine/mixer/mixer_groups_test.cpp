#include "engine/mixer/mixer_groups.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/chunks/byte_order.h"
#include "engine/mixer/mixer.h"

namespace {

using dsp::mixer::channel;
using dsp::mixer::channel_group;
using dsp::mixer::channel_group_list;
using dsp::mixer::mixer;
using dsp::sampler::audio_channel_info;
using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;

channel_group named(const std::string& name, int32_t id = 1) { return {name, id, {}, 0}; }

TEST(MixerGroups, UniqueNamesCountOnPastEveryNumberInUse) {
    struct name_case {
        std::vector<std::string> names;
        std::string expected;
    };
    const name_case cases[] = {
        {{}, "group 1"},
        {{"group 1", "group 10"}, "group 11"},
        {{"group 2", "group 3"}, "group 4"},
        {{"group 1"}, "group 2"},
        {{"groupie 7", "group x"}, "group 1"},
        {{"group 99999999999999999999"}, "group 2147483647"},
    };
    for (const name_case& c : cases) {
        channel_group_list list;
        for (const std::string& n : c.names) list.get_groups().push_back(named(n));
        EXPECT_EQ(list.unique_name("group"), c.expected) << ::testing::PrintToString(c.names);
    }
}

TEST(MixerGroups, StoredFormHasItsSizesAndReadsBack) {
    channel_group_list list;
    list.set_last_id(4);
    channel_group g = named(std::string(35, 'g'), 4);
    g.flags = channel_group::flag_active;
    g.add_member(7, -3.0f);
    g.add_member(9, 1.5f);
    g.add_member(7, 0.0f);
    list.get_groups().push_back(g);
    ASSERT_EQ(list.get_chunk_size(), 44u + 128u + (128u + 2 * 12u));
    std::vector<uint8_t> bytes(list.get_chunk_size());
    EXPECT_FALSE(list.write_chunk(bytes.data(), uint32_t(bytes.size() - 1)));
    ASSERT_TRUE(list.write_chunk(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(std::memcmp(bytes.data(), "mcgc", 4), 0);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 4), bytes.size() - 8);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 16), 2u);
    const uint8_t* second = bytes.data() + 44 + 128;
    EXPECT_EQ(std::memcmp(second, "mgci", 4), 0);
    EXPECT_EQ(chunks::read_be32(second + 4), 120u + 2 * 12u);
    EXPECT_EQ(chunks::read_be32(second + 80), 2u);
    EXPECT_EQ(chunks::read_be32(second + 128), 7u);

    channel_group_list back;
    back.read_chunk(bytes.data(), bytes.size());
    ASSERT_EQ(back.get_groups().size(), 2u);
    EXPECT_EQ(back.get_last_id(), 4);
    EXPECT_EQ(back.get_groups()[0].id, channel_group::all_channels_id);
    const channel_group& read = back.get_groups()[1];
    EXPECT_EQ(read.name, std::string(31, 'g'));
    EXPECT_EQ(read.flags, channel_group::flag_active);
    ASSERT_EQ(read.members.size(), 2u);
    EXPECT_EQ(read.members[1].channel_id, 9);
    EXPECT_EQ(read.members[1].offset, 1.5f);

    // An inflated member count reads only the members the record holds; an inflated group
    // count only the records the chunk holds.
    std::vector<uint8_t> inflated = bytes;
    chunks::write_be32(inflated.data() + 16, 1000000);
    chunks::write_be32(inflated.data() + 44 + 128 + 80, 0x7FFFFFFF);
    back.read_chunk(inflated.data(), inflated.size());
    ASSERT_EQ(back.get_groups().size(), 2u);
    EXPECT_EQ(back.get_groups()[1].members.size(), 2u);

    chunks::write_be32(inflated.data() + 8, 1001);
    back.read_chunk(inflated.data(), inflated.size());
    EXPECT_TRUE(back.get_groups().empty()) << "another version: not even all channels";
}

TEST(MixerGroups, LevelsOffsetsAndActivationFollowTheChannels) {
    mixer m(1, 0, false, 0);
    m.rebuild_outputs();
    const int32_t a = m.add_bus(audio_channel_info(1));
    const int32_t b = m.add_bus(audio_channel_info(1));
    {
        hold h(m.get_lock());
        m.find_channel_held(a)->set_volume_db(-10.0f);
        m.find_channel_held(b)->set_volume_db(-20.0f);
        channel_group g = named("group 1", 1);
        g.add_member(a, 0.0f);
        g.add_member(b, 0.0f);
        m.get_groups().get_groups().push_back(g);
    }
    m.set_group_active(1, true);
    hold again(m.get_lock());
    channel_group& active = *m.get_groups().find(1);
    EXPECT_EQ(active.members[0].offset, -10.0f);
    EXPECT_EQ(active.members[1].offset, -20.0f);
    EXPECT_EQ(m.get_group_level(active), 0.0f);
    m.find_channel_held(a)->set_volume_db(-4.0f);
    EXPECT_EQ(m.get_group_level(active), 6.0f);

    // "all channels": its first member (the output at 0 dB) has offset -3, so the level is 3
    // and a new channel at -6 dB joins with offset -9.
    channel_group& all = *m.get_groups().find(channel_group::all_channels_id);
    all.members[0].offset = -3.0f;
    m.add_to_all_channels_group(99, -6.0f);
    EXPECT_EQ(all.members.back().offset, -9.0f);
}

// A copy goes to the end under the next id (the counter first); removal takes the first of an id.
TEST(MixerGroups, AppendGivesTheNextIdAndRemoveTakesTheFirstOfAnId) {
    channel_group_list list;
    list.set_last_id(6);
    channel_group g = named("group 1", 42);
    g.add_member(3, -2.0f);
    EXPECT_EQ(list.append(g), 7);
    EXPECT_EQ(list.append(named("group 2", 0)), 8);
    ASSERT_EQ(list.get_groups().size(), 3u);
    EXPECT_EQ(list.get_groups()[1].id, 7);
    EXPECT_EQ(list.get_groups()[1].members.size(), 1u);
    EXPECT_EQ(list.get_last_id(), 8);
    list.remove(99);  // none: nothing
    EXPECT_EQ(list.get_groups().size(), 3u);
    list.remove(7);
    ASSERT_EQ(list.get_groups().size(), 2u);
    EXPECT_EQ(list.get_groups()[1].name, "group 2");
    // A counter stored at the top stays there rather than wrapping onto "all channels".
    list.set_last_id(INT32_MAX);
    EXPECT_EQ(list.append(named("group 3", 0)), INT32_MAX);
}

// The surround table: a slot outside it is none, an entry past the mono outputs sends the slot
// nowhere (its buffer stays unset) instead of past the host's array.
TEST(MixerGroups, SpeakerEntriesAreBoundedBySlotAndByTheMonoOutputs) {
    mixer m(1, 8, true, 0);
    m.rebuild_outputs();
    m.set_speaker_map(3, 0, 1);
    m.set_speaker_map(0, 9, 1);
    m.set_speaker_map(-1, 0, 1);
    EXPECT_EQ(m.get_speaker_map(3, 0), -1);
    EXPECT_EQ(m.get_speaker_map(0, 9), -1);
    m.set_speaker_map(0, 0, -7);
    EXPECT_EQ(m.get_speaker_map(0, 0), -1);
    m.set_speaker_map(0, 1, 11);
    EXPECT_EQ(m.get_speaker_map(0, 1), 11);
    m.set_block_size(16);
    std::vector<std::vector<float>> buffers(2 + 8, std::vector<float>(16, 0.0f));
    std::vector<float*> outputs;
    for (auto& b : buffers) outputs.push_back(b.data());
    m.begin_block(outputs.data());
    m.process(16);
    for (const auto& b : buffers)
        for (float v : b) EXPECT_TRUE(std::isfinite(v));
}

// The surround menus write entries while blocks read them: each entry is one atomic word, so the
// reader sees an old or a new entry, never a torn one (run under ThreadSanitizer as well).
TEST(MixerGroups, SpeakerEntriesWrittenWhileBlocksRunStayWhole) {
    mixer m(1, 8, true, 0);
    m.rebuild_outputs();
    m.set_block_size(32);
    std::vector<std::vector<float>> buffers(10, std::vector<float>(32, 0.0f));
    std::vector<float*> outputs;
    for (auto& b : buffers) outputs.push_back(b.data());
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load()) {
            m.begin_block(outputs.data());
            m.process(32);
        }
    });
    for (int i = 0; i < 2000; ++i) m.set_speaker_map(i % 3, i % 9, (i % 12) - 1);
    stop = true;
    audio.join();
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 9; ++i) EXPECT_GE(m.get_speaker_map(k, i), -1);
}

} // namespace
