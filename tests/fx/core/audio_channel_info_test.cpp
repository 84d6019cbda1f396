#include "fx/core/audio_channel_info.h"

#include <gtest/gtest.h>

using dsp::sampler::audio_channel_info;

TEST(audio_channel_info, channel_counts_of_layouts) {
    struct row {
        int32_t layout, channels;
    };
    for (const row& r : {row{0, 1}, row{1, 2}, row{2, 1}, row{3, 3}, row{17, 6}, row{25, 8}, row{28, 9}, row{29, 1},
                         row{60, 32}, row{65, 2}, row{79, 9}, row{81, 11}, row{84, 7}, row{85, 0}, row{-1, 0}})
        EXPECT_EQ(audio_channel_info(r.layout).get_channel_count(), r.channels) << r.layout;
    EXPECT_EQ(audio_channel_info().get_layout_id(), 1);
    EXPECT_EQ(audio_channel_info().get_channel_count(), 2);
}

TEST(audio_channel_info, from_channel_count) {
    const int32_t layouts[] = {0, 1, 4, 14, 16, 22, 24, 25, 79};
    for (int32_t c = 1; c <= 9; ++c) {
        const audio_channel_info info = audio_channel_info::from_channel_count(c);
        EXPECT_EQ(info.get_layout_id(), layouts[c - 1]);
        EXPECT_EQ(info.get_channel_count(), c);
    }
    for (int32_t c : {0, -3, 10}) {
        EXPECT_EQ(audio_channel_info::from_channel_count(c).get_layout_id(), -1);
        EXPECT_EQ(audio_channel_info::from_channel_count(c).get_channel_count(), 0);
    }
}
