// The send and custom channel menus on a real mixer: buses and custom channels listed by
// number with their layouts, new channels of any layout routed to at once, pre, post and
// bypass on the send's flags, and the sections' common output.
#include "editor/menus/bus_send_options.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "routing_menu_fixture.h"

namespace {

using VST::quendel::bus_send_options;
using VST::quendel::custom_output_options;

// The top level only: the layout submenus are checked on their own.
std::string send_top(const std::string& tree) {
    std::string out;
    std::size_t start = 0;
    while (start < tree.size()) {
        const std::size_t end = tree.find('\n', start);
        if (tree[start] != ' ') out += tree.substr(start, end - start + 1);
        start = end + 1;
    }
    return out;
}

struct bus_send_case : routing_test::routing_fixture {
    bus_send_case() { strip = mixer().find_channel(mixer().add_custom_channel(dsp::sampler::audio_channel_info(1))); }
    std::unique_ptr<bus_send_options> make(int32_t send = 2) {
        return std::make_unique<bus_send_options>(mixer(), &listener, nullptr, strip, send);
    }
    int32_t bus(const std::string& name, int32_t layout) {
        const int32_t id = mixer().add_bus(dsp::sampler::audio_channel_info(layout));
        if (!name.empty()) mixer().find_channel(id)->set_name(name);
        return id;
    }
    dsp::sampler::smoothed_volume& send(int32_t k = 2) { return strip->get_send(k); }
    dsp::mixer::channel* strip = nullptr;
};

TEST(BusSendOptions, WithoutBusesTheMenuHasNoEmptyListBetweenItsSeparators) {
    bus_send_case f;
    auto m = f.make();
    EXPECT_EQ(send_top(f.opened(*m)), "[x] off\n-----\n[ ] pre\n[x] post\n-----\n[ ] new bus >\n-----\n[ ] bypass\n");
    EXPECT_EQ(m->get_text(), " -- ");
}

TEST(BusSendOptions, BusesAreListedByNumberWithCutNamesAndLayouts) {
    bus_send_case f;
    const int32_t drums = f.bus("Drum Group Left", 1);
    const int32_t gone = f.bus("", 1);
    f.bus("Drümme Gruppe", 0);
    f.bus("Music", 21);
    f.bus("Eight ch", 29);
    f.bus("Broken", 1);
    f.mixer().find_bus(6)->set_channel_info(dsp::sampler::audio_channel_info(-1, 0));
    f.mixer().remove_unused_buses([&](int32_t id) { return id != gone; });
    auto m = f.make();
    EXPECT_EQ(send_top(f.opened(*m)),
              "[x] off\n-----\n[ ] pre\n[x] post\n-----\n"
              "[ ] Drum Gro... (stereo)\n[ ] Drümme G... (mono)\n[ ] Music (5.1 Music)\n[ ] Eight ch (1 channel)\n"
              "[ ] Broken\n-----\n[ ] new bus >\n-----\n[ ] bypass\n");
    EXPECT_EQ(routing_test::item_at(*m, "Drum Gro... (stereo)")->get()->short_label, "Drum Gro...");
    EXPECT_EQ(routing_test::item_at(*m, "off")->get()->short_label, " -- ");

    ASSERT_TRUE(f.choose(*m, "Drum Gro... (stereo)"));
    EXPECT_EQ(f.send().target_id, drums);
    EXPECT_EQ(m->get_text(), "Drum Group Left");
    EXPECT_NE(f.opened(*m).find("[x] Drum Gro... (stereo)\n"), std::string::npos);
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST(BusSendOptions, TheLayoutSubmenuOffersTheNineGroupsOfSurroundLayouts) {
    bus_send_case f;
    auto m = f.make();
    f.opened(*m);
    auto* bus = routing_test::item_at(*m, "new bus");
    ASSERT_NE(bus, nullptr);
    std::vector<std::pair<int, int>> values;
    int separators = 0;
    const auto* surround = routing_test::item_at(*m, "new bus / surround");
    ASSERT_NE(surround, nullptr);
    for (auto* n = surround->children().first(); n; n = surround->children().next_of(n)) {
        if (n->get()->flags & platform::option_menu::separator)
            ++separators;
        else
            values.push_back(*bus_send_options::data_of(n));
    }
    EXPECT_EQ(separators, 8);
    ASSERT_EQ(values.size(), 46u);
    EXPECT_EQ(values.front(), std::make_pair(-8, 2));
    EXPECT_EQ(values.back(), std::make_pair(-8, 80));
    const struct {
        const char* path;
        const char* short_label;
        std::pair<int, int> value;
    } rows[] = {
        {"new bus / mono", "mono", {-8, 0}},
        {"new bus / stereo", "stereo", {-8, 1}},
        {"new bus / surround / Center Only", "Center Only", {-8, 2}},
        {"new bus / surround / 5.1 Music - L R C LFE Ls Rs", "5.1 Music", {-8, 21}},
        {"new bus / surround / 7.1 Music - L R C LFE Ls Rs L2 R2", "7.1 Music 2", {-8, 76}},
        {"new bus / surround / 8.1 Music - L R C LFE Ls Rs Cs L2 R2", "8.1 Music", {-8, 80}},
    };
    for (const auto& r : rows) {
        auto* n = routing_test::item_at(*m, r.path);
        ASSERT_NE(n, nullptr) << r.path;
        EXPECT_EQ(n->get()->short_label, r.short_label) << r.path;
        EXPECT_EQ(*bus_send_options::data_of(n), r.value) << r.path;
    }
}

TEST(BusSendOptions, ANewBusBecomesTheTargetAndTheMixerIsRefreshed) {
    bus_send_case f;
    f.bus("", 1);
    f.bus("", 1);
    f.bus("", 1);
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "new bus / surround / 5.1 Music - L R C LFE Ls Rs"));
    dsp::mixer::channel* made = f.mixer().find_bus(4);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_name(), "BUS 4");
    EXPECT_EQ(made->get_configuration().get_layout_id(), 21);
    EXPECT_EQ(f.send().target_id, made->get_id());
    EXPECT_EQ(f.listener.messages, std::vector<int32_t>{0x10029});
    EXPECT_NE(f.opened(*m).find("[x] BUS 4 (5.1 Music)\n"), std::string::npos);
    EXPECT_EQ(m->get_text(), "BUS 4");

    ASSERT_TRUE(f.choose(*m, "new bus / stereo"));
    EXPECT_EQ(f.mixer().find_bus(5)->get_configuration().get_layout_id(), 1);
}

TEST(BusSendOptions, PrePostAndBypassEditOnlyTheirBits) {
    bus_send_case f;
    auto m = f.make();
    f.send().target_id = 0;
    f.send().flags = 0x40; // a bit the menu does not own
    const struct {
        const char* choice;
        int32_t flags;
        const char* pre_post;
        bool bypass_checked;
        std::vector<int32_t> messages;
    } rows[] = {
        {"pre", 0x41, "[x] pre\n[ ] post\n", false, {}},
        {"bypass", 0x43, "[x] pre\n[ ] post\n", true, {0x1004D}},
        {"post", 0x42, "[ ] pre\n[x] post\n", true, {0x1004D}},
        {"bypass", 0x40, "[ ] pre\n[x] post\n", false, {0x1004D, 0x1004D}},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(f.choose(*m, r.choice)) << r.choice;
        EXPECT_EQ(f.send().flags, r.flags) << r.choice;
        const std::string tree = f.opened(*m);
        EXPECT_NE(tree.find(r.pre_post), std::string::npos) << r.choice << "\n" << tree;
        EXPECT_EQ(tree.find("[x] bypass") != std::string::npos, r.bypass_checked) << r.choice;
        EXPECT_EQ(f.listener.messages, r.messages) << r.choice;
    }
    EXPECT_EQ(f.send().target_id, 0);
}

TEST(BusSendOptions, AGoneStripOrAWrongSendChangesNothing) {
    bus_send_case f;
    const int32_t bus = f.bus("", 1);
    auto wrong = f.make(8);
    EXPECT_EQ(wrong->get_text(), " -- ");
    ASSERT_TRUE(f.choose(*wrong, "new bus / mono"));
    EXPECT_EQ(f.mixer().get_bus_counter(), 1);

    auto m = f.make();
    f.send().target_id = bus;
    const int32_t strip_id = f.strip->get_id();
    f.mixer().remove_unused_custom_channels([&](int32_t id) { return id != strip_id; });
    ASSERT_EQ(f.mixer().find_channel(strip_id), nullptr);
    EXPECT_EQ(m->get_text(), " -- ");
    EXPECT_EQ(send_top(f.opened(*m)).find("[x]"), std::string::npos);
    ASSERT_TRUE(f.choose(*m, "new bus / stereo"));
    ASSERT_TRUE(f.choose(*m, "bypass"));
    EXPECT_EQ(f.mixer().get_bus_counter(), 1);
    EXPECT_TRUE(f.listener.messages.empty());
}

// The shown name follows the mixer after it was read: each pass reads it, and a strip or a
// target gone since is not read where it was (AddressSanitizer shows a read of a freed one).
TEST(BusSendOptions, TheShownTargetFollowsTheMixerAfterEachRead) {
    bus_send_case f;
    const int32_t drums = f.bus("Drums", 1);
    const int32_t bass = f.bus("Bass", 1);
    auto m = f.make();
    const struct {
        const char* change;
        std::function<void()> make;
        const char* shown;
    } rows[] = {
        {"a target", [&] { f.send().target_id = drums; }, "Drums"},
        {"the target renamed", [&] { f.mixer().find_channel(drums)->set_name("Kit"); }, "Kit"},
        {"another target", [&] { f.send().target_id = bass; }, "Bass"},
        {"the first target removed, the send pointed at it again",
         [&] {
             f.mixer().remove_unused_buses([&](int32_t id) { return id == bass; });
             ASSERT_EQ(f.mixer().find_channel(drums), nullptr);
             f.send().target_id = drums;
         },
         " -- "},
        {"a new bus in its place", [&] { f.send().target_id = f.bus("Keys", 1); }, "Keys"},
        {"the strip removed",
         [&] {
             const int32_t strip_id = f.strip->get_id();
             f.mixer().remove_unused_custom_channels([&](int32_t id) { return id != strip_id; });
             ASSERT_EQ(f.mixer().find_channel(strip_id), nullptr);
         },
         " -- "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.change);
        r.make();
        EXPECT_EQ(m->get_text(), r.shown);
        EXPECT_EQ(m->get_text(), r.shown) << "read again";
    }
}

// ---- custom channels --------------------------------------------------------------------------

struct custom_output_case : routing_test::routing_fixture {
    custom_output_case() { select_sections({a, b}); }
    int32_t custom(const std::string& name) {
        const int32_t id = mixer().add_custom_channel(dsp::sampler::audio_channel_info(1));
        mixer().find_channel(id)->set_name(name);
        return id;
    }
};

TEST(CustomOutputOptions, TheSectionsCommonOutputIsCheckedAndShown) {
    custom_output_case f;
    const int32_t strings = f.custom("Strings and Brass Together");
    const int32_t perc = f.custom("Percussion");
    custom_output_options m(nullptr, f.engine);
    EXPECT_EQ(m.get_text(), " -- ");
    EXPECT_EQ(send_top(f.opened(m)),
              "[x] off (layer output)\n-----\n[ ] Strings and Brass Together (stereo)\n[ ] Percussion (stereo)\n"
              "-----\n[ ] new custom channel >\n");

    f.section(f.a).output_channel = strings;
    f.section(f.b).output_channel = perc;
    EXPECT_EQ(m.get_text(), " -- ");
    EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos);

    ASSERT_TRUE(f.choose(m, "Percussion (stereo)"));
    EXPECT_EQ(f.section(f.a).output_channel, perc);
    EXPECT_EQ(f.section(f.b).output_channel, perc);
    EXPECT_EQ(m.get_text(), "Percussion");
    EXPECT_NE(f.opened(m).find("[x] Percussion (stereo)\n"), std::string::npos);

    f.select_sections({});
    EXPECT_EQ(m.get_text(), " -- ");
    EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos);
}

TEST(CustomOutputOptions, ANewChannelIsMadeAndRoutedToInOneStep) {
    custom_output_case f;
    f.custom("First");
    custom_output_options m(nullptr, f.engine);
    ASSERT_TRUE(f.choose(m, "new custom channel / mono"));
    dsp::mixer::channel* made = f.mixer().find_custom_channel(2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_name(), "Custom 2");
    EXPECT_EQ(made->get_configuration().get_layout_id(), 0);
    EXPECT_EQ(f.section(f.a).output_channel, made->get_id());
    EXPECT_EQ(f.section(f.b).output_channel, made->get_id());
    EXPECT_EQ(m.get_text(), "Custom 2");
    ASSERT_TRUE(f.choose(m, "off (layer output)"));
    EXPECT_EQ(f.section(f.a).output_channel, 0);
    EXPECT_EQ(m.get_text(), " -- ");
}

TEST(CustomOutputOptions, WithoutASingleLayerNothingChangesAndTheLastItemsStay) {
    custom_output_case f;
    f.custom("Keep");
    custom_output_options m(nullptr, f.engine);
    const std::string before = f.opened(m);
    f.layer->set_selected(false);
    EXPECT_EQ(m.get_text(), "");
    EXPECT_EQ(f.opened(m), before);
    ASSERT_TRUE(f.choose(m, "new custom channel / stereo"));
    ASSERT_TRUE(f.choose(m, "Keep (stereo)"));
    EXPECT_EQ(f.mixer().get_custom_counter(), 1);
    EXPECT_EQ(f.section(f.a).output_channel, 0);

    custom_output_options fresh(nullptr, f.engine);
    EXPECT_EQ(f.opened(fresh), "");
}

} // namespace
