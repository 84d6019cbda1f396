#include "fx/core/audio_channel_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

TEST(audio_channel_info, set_none) {
    audio_channel_info info(17);
    info.set_none();
    EXPECT_EQ(info, audio_channel_info(-1, 0));
}

// The two speaker tables are inverse to each other for every layout, and no layout carries a
// position twice.
TEST(audio_channel_info, speaker_tables_are_inverse) {
    for (int32_t layout = 0; layout < audio_channel_info::layout_count; ++layout) {
        const int32_t n = audio_channel_info::channels_of_layout(layout);
        int32_t carried = 0;
        for (int32_t c = 0; c < audio_channel_info::position_count; ++c) {
            const int32_t p = audio_channel_info::position_of_channel(layout, c);
            if (c >= n) {
                EXPECT_EQ(p, -1) << layout << " channel " << c;
                continue;
            }
            ASSERT_GE(p, 0) << layout;
            EXPECT_EQ(audio_channel_info::channel_of_position(layout, p), c) << layout << " channel " << c;
        }
        for (int32_t p = 0; p < audio_channel_info::position_count; ++p) {
            const int32_t c = audio_channel_info::channel_of_position(layout, p);
            if (c == -1) continue;
            ++carried;
            EXPECT_EQ(audio_channel_info::position_of_channel(layout, c), p) << layout << " position " << p;
        }
        EXPECT_EQ(carried, n) << layout;
    }
    for (int32_t bad : {-1, 85})
        EXPECT_EQ(audio_channel_info::channel_of_position(bad, 0), -1);
    EXPECT_EQ(audio_channel_info::channel_of_position(1, audio_channel_info::position_left_and_right), -1);
    EXPECT_EQ(audio_channel_info::position_of_channel(1, -1), -1);
}

// The channel order of a named layout is the speaker list in its long name after " - " ("+"
// is not a speaker, "S" and "Cs" are the same position). Layout 28's name lists Rs where its
// ninth channel is the centre surround.
TEST(audio_channel_info, channel_orders_follow_the_names) {
    for (int32_t layout = 0; layout < audio_channel_info::layout_count; ++layout) {
        std::string name = audio_channel_info::long_name(layout);
        const std::size_t dash = name.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream words(name.substr(dash + 3));
        std::vector<std::string> speakers;
        for (std::string w; words >> w;)
            if (w != "+") speakers.push_back(w == "S" || w == "Cs" ? "Cs/S" : w);
        if (layout == 28) speakers.back() = "Cs/S";
        ASSERT_EQ(int32_t(speakers.size()), audio_channel_info::channels_of_layout(layout)) << name;
        for (std::size_t c = 0; c < speakers.size(); ++c)
            EXPECT_EQ(audio_channel_info::position_name(audio_channel_info::position_of_channel(layout, int32_t(c))),
                      speakers[c])
                << name << " channel " << c;
    }
}

TEST(audio_channel_info, orders_of_layouts_without_a_speaker_list) {
    struct row {
        int32_t layout;
        std::vector<int32_t> positions;
    };
    const row rows[] = {
        {0, {2}},
        {2, {2}},
        {1, {0, 1}},
        {29, {11}},
        {31, {11, 12, 13}},
        {81, {0, 1, 2, 3, 4, 5, 8, 6, 7, 9, 10}},
    };
    for (const row& r : rows)
        for (std::size_t c = 0; c < r.positions.size(); ++c)
            EXPECT_EQ(audio_channel_info::position_of_channel(r.layout, int32_t(c)), r.positions[c]) << r.layout;
    EXPECT_EQ(audio_channel_info::position_of_channel(60, 31), 42);
}

TEST(audio_channel_info, routing_by_position) {
    struct row {
        int32_t source, destination;
        std::vector<int32_t> channels;
    };
    const row rows[] = {
        {17, 21, {0, 2, 1, 5, 3, 4}}, // L C R Ls Rs LFE into L R C LFE Ls Rs
        {0, 1, {-1, -1}},             // mono carries only C
        {1, 0, {-1}},
        {17, 1, {0, 2}},
        {16, 25, {0, -1, 1, -1, 2, 3, 4, -1}},
        {17, 29, {-1}},
        {30, 31, {0, 1, -1}},
    };
    for (const row& r : rows)
        for (std::size_t i = 0; i < r.channels.size(); ++i)
            EXPECT_EQ(audio_channel_info::routed_channel(r.source, r.destination, int32_t(i)), r.channels[i])
                << r.source << " -> " << r.destination << " channel " << i;
}

TEST(audio_channel_info, names) {
    struct row {
        int32_t layout;
        const char* long_name;
        const char* short_name;
    };
    const row rows[] = {
        {0, "Mono", "Mono"},
        {15, "4.1 Quadraphonic + LFE - L R Ls Rs + LFE", "4.1 Quad+LFE"},
        {29, "1 channel", "1 channel"},
        {30, "2 channels", "2 channels"},
        {60, "32 channels", "32 channels"},
        {61, "2.0 Stereo - L R", "LR"},
        {81, "10.1 VST compatibility", "10.1 VST"},
        {84, "7.0 Audio Units ITU Front - L R Ls Rs C Lc Rc", "7.0 AU ITU Front"},
        {85, "", ""},
        {-1, "", ""},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(audio_channel_info::long_name(r.layout), r.long_name);
        EXPECT_STREQ(audio_channel_info::short_name(r.layout), r.short_name);
    }
    const std::pair<int32_t, const char*> positions[] = {{0, "L"}, {3, "LFE"}, {8, "Cs/S"}, {10, "Rc"}, {11, "Ch. 1"},
                                                         {42, "Ch. 32"}, {43, "L + R"}, {44, ""}, {-1, ""}};
    for (const auto& [p, text] : positions) EXPECT_STREQ(audio_channel_info::position_name(p), text) << p;
}

// Every arrangement type leads to a layout that asks for that type again, is hosted as itself
// and has the type's channel count.
TEST(audio_channel_info, vst_arrangements_round_trip) {
    for (int32_t type = kSpeakerArrMono; type <= kSpeakerArr81Music; ++type) {
        const audio_channel_info layout = audio_channel_info::layout_of_vst_arrangement(type);
        ASSERT_GE(layout.get_layout_id(), 0) << type;
        EXPECT_EQ(audio_channel_info::vst_arrangement_of(layout.get_layout_id()), type);
        EXPECT_EQ(audio_channel_info::hosted_layout_of(layout.get_layout_id()), layout.get_layout_id());
        dsp::sampler::vst_speaker_arrangement_storage storage{};
        ASSERT_TRUE(dsp::sampler::build_vst_arrangement(type, storage));
        EXPECT_EQ(storage.record.numChannels, layout.get_channel_count()) << type;
    }
    for (int32_t type : {int32_t(kSpeakerArr102), int32_t(kSpeakerArrEmpty), int32_t(kSpeakerArrUserDefined), 99})
        EXPECT_EQ(audio_channel_info::layout_of_vst_arrangement(type), audio_channel_info(-1, 0)) << type;

    struct row {
        int32_t layout, type, hosted;
    };
    for (const row& r : {row{3, 6, 3}, row{4, 6, 6}, row{9, 9, 66}, row{16, 14, 20}, row{28, 27, 80},
                         row{29, kSpeakerArrEmpty, -1}, row{81, kSpeakerArrEmpty, -1}, row{84, kSpeakerArrEmpty, -1},
                         row{85, kSpeakerArrEmpty, -1}}) {
        EXPECT_EQ(audio_channel_info::vst_arrangement_of(r.layout), r.type) << r.layout;
        EXPECT_EQ(audio_channel_info::hosted_layout_of(r.layout), r.hosted) << r.layout;
    }
}

TEST(audio_channel_info, speaker_arrangement_records) {
    dsp::sampler::vst_speaker_arrangement_storage storage;
    std::memset(&storage, 0xab, sizeof storage);
    ASSERT_TRUE(dsp::sampler::build_vst_arrangement(kSpeakerArr81Music, storage));
    EXPECT_EQ(storage.record.type, kSpeakerArr81Music);
    EXPECT_EQ(storage.record.numChannels, 9);
    const VstSpeakerProperties* s = &storage.record.speakers[0];
    const std::pair<int32_t, const char*> expected[] = {
        {kSpeakerL, "left"},           {kSpeakerR, "right"},         {kSpeakerC, "center"},
        {kSpeakerLfe, "LFE"},          {kSpeakerLs, "left surround"}, {kSpeakerRs, "right surround"},
        {kSpeakerCs, "center surround"}, {kSpeakerSl, "side left"},   {kSpeakerSr, "side right"}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s[i].type, expected[i].first) << i;
        EXPECT_STREQ(s[i].name, expected[i].second) << i;
        EXPECT_EQ(s[i].azimuth, 0.0f);
        EXPECT_EQ(s[i].reserved, 0.0f);
        EXPECT_EQ(s[i].name[63], 0);
        EXPECT_EQ(s[i].future[27], 0);
    }

    ASSERT_TRUE(dsp::sampler::build_vst_arrangement(kSpeakerArrMono, storage));
    EXPECT_EQ(s[0].type, kSpeakerM);
    EXPECT_STREQ(s[0].name, "mono");
    ASSERT_TRUE(dsp::sampler::build_vst_arrangement(kSpeakerArr31Music, storage));
    EXPECT_EQ(s[3].type, kSpeakerS);
    EXPECT_STREQ(s[3].name, "surround");

    // Types without speakers, and a record too small for nine, are left as they were.
    VstSpeakerArrangement small;
    std::memset(&small, 0x5a, sizeof small);
    const VstSpeakerArrangement before = small;
    EXPECT_FALSE(dsp::sampler::build_vst_arrangement(kSpeakerArr102, &small, 8));
    EXPECT_FALSE(dsp::sampler::build_vst_arrangement(kSpeakerArr81Cine, &small, 8));
    EXPECT_FALSE(dsp::sampler::build_vst_arrangement(-1, &small, 8));
    EXPECT_EQ(std::memcmp(&small, &before, sizeof small), 0);
    EXPECT_TRUE(dsp::sampler::build_vst_arrangement(kSpeakerArr80Music, &small, 8));
}
