// The channel-layout menus on a real engine, settings record and convolution modules: the lists
// each filter gives, the short name and check of the target's layout, and what a choice writes
// and tells.
#include "editor/effects/channel_output_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/menus/routing_menu_fixture.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/selected_layer.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "plugin/global_settings.h"

namespace {

using dsp::sampler::audio_channel_info;
using namespace VST::quendel;

// The layout ids of a level in order, -1 for a separator, -2 for the "surround" title.
std::vector<int32_t> layouts_of(const platform::option_menu::node_list& level) {
    std::vector<int32_t> out;
    for (const platform::option_menu::node* n = level.first(); n; n = level.next_of(n)) {
        const int32_t flags = n->get()->flags;
        if (flags & platform::option_menu::separator)
            out.push_back(-1);
        else if (flags & platform::option_menu::submenu)
            out.push_back(-2);
        else
            out.push_back(channel_output_options::data_of(const_cast<platform::option_menu::node*>(n))
                              ->get_layout_id());
    }
    return out;
}

struct channel_fixture : routing_test::routing_fixture {
    channel_fixture() { select_sections({a}); }
    void set_layout(int32_t id) {
        in_engine_section(engine, [&] {
            return engine.get_project().set_selected_layer_channel_info(audio_channel_info(id));
        });
    }
    ::quendel::settings::global_settings settings;
};

TEST(ChannelOutputOptions, EachFilterGivesItsList) {
    struct list_case {
        int32_t filter;
        std::vector<int32_t> items;
    } cases[] = {
        {3, {3, -1, 4, 6, 8}},
        {4, {5, 7, 9, 66, -1, 10, 12, -1, 14}},
        {5, {11, 13, 67, -1, 15, 68, -1, 16, 18, 20}},
        {6, {17, 19, 21, -1, 22, 70, 69}},
        {7, {23, 72, 71, -1, 24, 26, 73, 74}},
        {8, {25, 27, 75, 76, -1, 77, 78}},
        {9, {79, 80}},
        {2, {}},
        {10, {}},
        {0, {}},
    };
    channel_fixture f;
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.filter);
        import_type_channels_options m(&f.engine, &f.listener, nullptr, &f.settings, c.filter);
        EXPECT_EQ(layouts_of(m.items()), c.items);
    }
    // The whole list: mono, stereo, then nine groups in the submenu, nothing of 28 to 60 or 81 to 84.
    layer_output_channels_options all(&f.engine, &f.listener, nullptr);
    EXPECT_EQ(layouts_of(all.items()), (std::vector<int32_t>{0, 1, -1, -2}));
    const std::vector<int32_t> groups{2,  -1, 61, 3,  62, 63, 64, 65, -1, 4,  5,  6,  7,  8,  9,  66, -1, 10,
                                      11, 12, 13, 67, -1, 14, 15, 68, -1, 16, 17, 18, 19, 20, 21, -1, 22, 23,
                                      70, 72, 69, 71, -1, 24, 25, 26, 27, 73, 75, 74, 76, -1, 77, 79, 78, 80};
    EXPECT_EQ(layouts_of(routing_test::item_at(all, "surround")->children()), groups);
    // The surround outputs start with the surround layouts at the top level.
    surround_out_type_channels_options out(&f.engine, &f.listener, nullptr, 1);
    EXPECT_EQ(layouts_of(out.items()), groups);
    EXPECT_EQ(out.items().first()->get()->label, "Center Only");
    EXPECT_EQ(out.items().next_of(out.items().next_of(out.items().first()))->get()->label,
              "2.0 Stereo - L R");
    // The 4-channel list by the names a person reads.
    import_type_channels_options four(&f.engine, &f.listener, nullptr, &f.settings, 4);
    std::string names;
    for (const auto* n = four.items().first(); n; n = four.items().next_of(n))
        names += n->get()->label + "\n";
    EXPECT_EQ(names,
              "3.1 Cinema Stereo - L C R + LFE\n3.1 Cinema Stereo Alt. - L R C + LFE\n"
              "3.1 Pro Logic w/o Center - L R S + LFE\n3.1 Pro Logic w/o Center Alt. - L R LFE S\n---------\n"
              "4.0 Dolby Surround / Pro Logic - L C R S\n4.0 Dolby Surround / Pro Logic Alt. - L R C S\n"
              "---------\n4.0 Quadraphonic - L R Ls Rs\n");
}

TEST(ChannelOutputOptions, TheLayerMenuShowsAndChecksTheSelectedLayersLayout) {
    channel_fixture f;
    layer_output_channels_options m(&f.engine, &f.listener, nullptr);
    EXPECT_EQ(m.get_text(), "Stereo");
    std::string tree = f.opened(m);
    EXPECT_EQ(tree.rfind("[ ] mono\n[x] stereo\n-----\n[ ] surround >\n", 0), 0u) << tree;

    ASSERT_TRUE(f.choose(m, "surround / 5.1 Music - L R C LFE Ls Rs"));
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x1003A}));
    EXPECT_EQ(f.layer->get_output_configuration(), audio_channel_info(21, 6));
    EXPECT_EQ(f.section(f.a).effects().get_channel_info(), audio_channel_info(21, 6)) << "its chains follow";
    const dsp::mixer::channel* strip =
        f.mixer().find_layer_channel(f.layer->get_layer_set()->get_index(), f.layer->get_id());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->get_configuration(), audio_channel_info(21, 6)) << "and its mixer channel";
    EXPECT_EQ(m.get_text(), "5.1 Music");
    tree = f.opened(m);
    EXPECT_NE(tree.find("[ ] stereo\n-----\n[x] surround >\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  [x] 5.1 Music - L R C LFE Ls Rs\n"), std::string::npos) << tree;
    EXPECT_EQ(std::count(tree.begin(), tree.end(), 'x'), 2) << tree;

    // Without a single selected layer: nothing shown, nothing checked, nothing written.
    f.layer->set_selected(false);
    EXPECT_EQ(m.get_text(), " -- ");
    tree = f.opened(m);
    EXPECT_EQ(tree.find("[x]"), std::string::npos) << tree;
    ASSERT_TRUE(f.choose(m, "mono"));
    f.layer->set_selected(true);
    EXPECT_EQ(f.layer->get_output_configuration().get_layout_id(), 21);
}

TEST(ChannelOutputOptions, EachTargetIsWrittenAndTold) {
    channel_fixture f;
    import_type_channels_options import4(&f.engine, &f.listener, nullptr, &f.settings, 4);
    ASSERT_TRUE(f.choose(import4, "4.0 Quadraphonic - L R Ls Rs"));
    EXPECT_EQ(f.settings.get_import_layout(4), 14);
    EXPECT_EQ(import4.get_text(), "4.0 Quad");
    EXPECT_TRUE(f.listener.messages.empty()) << "the import layouts tell nobody";

    surround_out_type_channels_options out2(&f.engine, &f.listener, nullptr, 2);
    ASSERT_TRUE(f.choose(out2, "7.1 Music - L R C LFE Ls Rs L2 R2"));
    EXPECT_EQ(f.mixer().get_surround_layout(1).get_layout_id(), 76);
    EXPECT_EQ(out2.get_text(), "7.1 Music 2");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10047}));
    surround_out_type_channels_options out4(&f.engine, &f.listener, nullptr, 4);
    EXPECT_EQ(out4.get_text(), " -- ");

    auto le = dsp::sampler::pleatra_dsp_fx_module::create_insert(nullptr);
    pleatra_le_channels_options le_menu(&f.engine, &f.listener, nullptr, le.get());
    ASSERT_TRUE(f.choose(le_menu, "surround / 5.0 Music - L R C Ls Rs"));
    EXPECT_EQ(le->get_impulse_channel_info(), audio_channel_info(20, 5));
    auto pro = dsp::sampler::pleatra_pro_dsp_fx_module::create_insert(nullptr, nullptr);
    pleatra_pro_channels_options pro_menu(&f.engine, &f.listener, nullptr, pro.get());
    ASSERT_TRUE(f.choose(pro_menu, "mono"));
    EXPECT_EQ(pro->get_impulse_channel_info(), audio_channel_info(0, 1));
    EXPECT_EQ(pro_menu.get_text(), "Mono");
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x10047, 0x10048, 0x10048}));
}

TEST(ChannelOutputOptions, LayoutsPastTheTableShowNothingAndSeparatorsCannotBeChosen) {
    struct text_case {
        int32_t layout;
        const char* text;
    } cases[] = {{81, "10.1 VST"}, {84, "7.0 AU ITU Front"}, {85, " -- "}, {90, " -- "}, {-1, " -- "}};
    channel_fixture f;
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.layout);
        f.mixer().set_surround_layout(0, audio_channel_info(c.layout, 2));
        surround_out_type_channels_options m(&f.engine, &f.listener, nullptr, 1);
        EXPECT_EQ(m.get_text(), c.text);
        EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos);
    }
    layer_output_channels_options m(&f.engine, &f.listener, nullptr);
    m.item_selected(f.frame.frame, routing_test::item_at(m, "surround"));
    m.item_selected(f.frame.frame, m.items().next_of(m.items().next_of(m.items().first())));
    EXPECT_TRUE(f.listener.messages.empty());
    EXPECT_EQ(f.layer->get_output_configuration().get_layout_id(), 1);
}

TEST(ChannelOutputOptions, EveryLayoutHasItsTwoNames) {
    // Every layout by id: the pop-up's name and the control's.
    struct name_row {
        int32_t id;
        const char* long_name;
        const char* short_name;
    } rows[] = {
        {0, "Mono", "Mono"},
        {1, "Stereo", "Stereo"},
        {2, "Center Only", "Center Only"},
        {3, "2.1 Stereo - L R + LFE", "LR + LFE"},
        {4, "3.0 Cinema Stereo - L C R", "LCR"},
        {5, "3.1 Cinema Stereo - L C R + LFE", "LCR + LFE"},
        {6, "3.0 Cinema Stereo Alt. - L R C", "LRC"},
        {7, "3.1 Cinema Stereo Alt. - L R C + LFE", "LRC + LFE"},
        {8, "3.0 Pro Logic w/o Center - L R S", "LRS"},
        {9, "3.1 Pro Logic w/o Center - L R S + LFE", "LRS + LFE"},
        {10, "4.0 Dolby Surround / Pro Logic - L C R S", "LCRS"},
        {11, "4.1 Dolby Surround / Pro Logic - L C R S + LFE", "LCRS + LFE"},
        {12, "4.0 Dolby Surround / Pro Logic Alt. - L R C S", "LRCS"},
        {13, "4.1 Dolby Surround / Pro Logic Alt. - L R C S + LFE", "LRCS + LFE"},
        {14, "4.0 Quadraphonic - L R Ls Rs", "4.0 Quad"},
        {15, "4.1 Quadraphonic + LFE - L R Ls Rs + LFE", "4.1 Quad+LFE"},
        {16, "5.0 Dolby Digital / Film - L C R Ls Rs", "5.0 DD Film"},
        {17, "5.1 Dolby Digital / Film - L C R Ls Rs LFE", "5.1 DD Film"},
        {18, "5.0 DTS / Film - L R Ls Rs C", "5.0 DTS Film"},
        {19, "5.1 DTS / Film - L R Ls Rs C LFE", "5.1 DTS Film"},
        {20, "5.0 Music - L R C Ls Rs", "5.0 Music"},
        {21, "5.1 Music - L R C LFE Ls Rs", "5.1 Music"},
        {22, "6.0 Dolby Surround EX - L C R Ls Cs Rs", "6.0 DS EX"},
        {23, "6.1 Dolby Surround EX - L C R Ls Cs Rs LFE", "6.1 DS EX"},
        {24, "7.0 SDDS Film - L Lc C Rc R Ls Rs", "7.0 Film"},
        {25, "7.1 SDDS Film - L Lc C Rc R Ls Rs LFE", "7.1 Film"},
        {26, "7.0 SDDS Music - L C R Ls Rs L2 R2", "7.0 Music"},
        {27, "7.1 SDDS Music - L C R Ls Rs L2 R2 LFE", "7.1 Music"},
        {28, "8.1 Reserved - L C R Ls Rs L2 R2 LFE Rs", "8.1 Reserved"},
        {29, "1 channel", "1 channel"},
        {30, "2 channels", "2 channels"},
        {31, "3 channels", "3 channels"},
        {32, "4 channels", "4 channels"},
        {33, "5 channels", "5 channels"},
        {34, "6 channels", "6 channels"},
        {35, "7 channels", "7 channels"},
        {36, "8 channels", "8 channels"},
        {37, "9 channels", "9 channels"},
        {38, "10 channels", "10 channels"},
        {39, "11 channels", "11 channels"},
        {40, "12 channels", "12 channels"},
        {41, "13 channels", "13 channels"},
        {42, "14 channels", "14 channels"},
        {43, "15 channels", "15 channels"},
        {44, "16 channels", "16 channels"},
        {45, "17 channels", "17 channels"},
        {46, "18 channels", "18 channels"},
        {47, "19 channels", "19 channels"},
        {48, "20 channels", "20 channels"},
        {49, "21 channels", "21 channels"},
        {50, "22 channels", "22 channels"},
        {51, "23 channels", "23 channels"},
        {52, "24 channels", "24 channels"},
        {53, "25 channels", "25 channels"},
        {54, "26 channels", "26 channels"},
        {55, "27 channels", "27 channels"},
        {56, "28 channels", "28 channels"},
        {57, "29 channels", "29 channels"},
        {58, "30 channels", "30 channels"},
        {59, "31 channels", "31 channels"},
        {60, "32 channels", "32 channels"},
        {61, "2.0 Stereo - L R", "LR"},
        {62, "2.0 Stereo - Ls Rs", "Ls Rs"},
        {63, "2.0 Stereo - Lc Rc", "Lc Rc"},
        {64, "2.0 Stereo - L2 R2", "L2 R2"},
        {65, "2.0 Stereo - C + LFE", "C + LFE"},
        {66, "3.1 Pro Logic w/o Center Alt. - L R LFE S", "LR LFE S"},
        {67, "4.1 Dolby Surround / Pro Logic Alt. - L R C LFE S", "LR C LFE S"},
        {68, "4.1 Quadraphonic + LFE Alt. - L R LFE Ls Rs", "LR LFE Ls Rs"},
        {69, "6.0 Film - L R C Ls Rs Cs", "6.0 Film"},
        {70, "6.0 Music - L R Ls Rs L2 R2", "6.0 Music"},
        {71, "6.1 Film - L R C LFE Ls Rs Cs", "6.1 Film"},
        {72, "6.1 Music - L R LFE Ls Rs L2 R2", "6.1 Music"},
        {73, "7.0 Film - L R C Ls Rs Lc Rc", "7.0 Film 2"},
        {74, "7.0 Music - L R C Ls Rs L2 R2", "7.0 Music 2"},
        {75, "7.1 Film - L R C LFE Ls Rs Lc Rc", "7.1 Film 2"},
        {76, "7.1 Music - L R C LFE Ls Rs L2 R2", "7.1 Music 2"},
        {77, "8.0 Film - L R C Ls Rs Lc Rc Cs", "8.0 Film"},
        {78, "8.0 Music - L R C Ls Rs Cs L2 R2", "8.0 Music"},
        {79, "8.1 Film - L R C LFE Ls Rs Lc Rc Cs", "8.1 Film"},
        {80, "8.1 Music - L R C LFE Ls Rs Cs L2 R2", "8.1 Music"},
        {81, "10.1 VST compatibility", "10.1 VST"},
        {82, "6.0 Audio Units ITU - L R Ls Rs C Cs", "6.0 AU ITU"},
        {83, "7.0 Audio Units ITU - L R Ls Rs C L2 R2", "7.0 AU ITU"},
        {84, "7.0 Audio Units ITU Front - L R Ls Rs C Lc Rc", "7.0 AU ITU Front"},
    };
    ASSERT_EQ(std::size(rows), std::size_t(audio_channel_info::layout_count));
    for (const name_row& r : rows) {
        EXPECT_STREQ(audio_channel_info::long_name(r.id), r.long_name) << r.id;
        EXPECT_STREQ(audio_channel_info::short_name(r.id), r.short_name) << r.id;
    }
    EXPECT_STREQ(audio_channel_info::short_name(85), "");
}

} // namespace
