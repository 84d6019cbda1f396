// The MIDI input menus on a real engine: the items from the enabled ports, the layer's and the
// mixer's input shown by short label and checked, and the choice that resets the layer.
#include "editor/menus/midi_in_menu.h"

#include <gtest/gtest.h>

#include "engine/mixer/mixer.h"
#include "routing_menu_fixture.h"

namespace {

using VST::quendel::midi_in_menu;
using VST::quendel::mixer_midi_in_menu;

struct midi_in_case : routing_test::routing_fixture {
    void ports(uint32_t mask) {
        for (int32_t p = 0; p < 32; ++p) engine.set_midi_port_enabled(p, (mask >> p) & 1u);
    }
    std::string top(midi_in_menu& m) {
        std::string out;
        for (auto* n = m.items().first(); n; n = m.items().next_of(n)) out += n->get()->label + ";";
        return out;
    }
};

std::string midi_in_flat() {
    std::string out = "All;";
    for (int c = 1; c <= 16; ++c) out += (c < 10 ? "0" : "") + std::to_string(c) + ";";
    return out;
}

TEST(MidiInMenu, TheItemsFollowThePortMaskOfConstruction) {
    const struct {
        uint32_t mask;
        std::string top;
    } rows[] = {
        {0x1, midi_in_flat()},
        {0x5, "Port 01;Port 03;"},
        {0x2, "Port 02;"},
        {0x80000000u, "Port 32;"},
        {0x0, ""},
    };
    for (const auto& r : rows) {
        midi_in_case f;
        f.ports(r.mask);
        midi_in_menu m(f.engine, nullptr, 0);
        EXPECT_EQ(f.top(m), r.top) << r.mask;
    }
    midi_in_case f;
    f.ports(0x5);
    midi_in_menu m(f.engine, nullptr, 0);
    auto* p3 = routing_test::item_at(m, "Port 03 / 07");
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->get()->short_label, "P 03 - 07");
    EXPECT_EQ(routing_test::item_at(m, "Port 03 / All")->get()->short_label, "P 03 - All");
    f.ports(0x1);
    EXPECT_EQ(f.top(m), "Port 01;Port 03;") << "built once";
}

TEST(MidiInMenu, TheLayersInputIsShownAndCheckedWhenTheMenuHoldsIt) {
    midi_in_case f;
    f.ports(0x5);
    midi_in_menu m(f.engine, nullptr, 0);
    const struct {
        int32_t port;
        int32_t channel;
        const char* text;
        const char* checked; // the checked lines of the tree, "" for none
    } rows[] = {
        {2, 6, "P 03 - 07", "[x] Port 03 >\n  [x] 07\n"},
        {0, -1, "P 01 - All", "[x] Port 01 >\n  [x] All\n"},
        {1, 3, "P 01 - All", "[x] Port 01 >\n  [x] All\n"},  // a port the menu lacks
        {0, -2, "P 01 - All", "[x] Port 01 >\n  [x] All\n"}, // a channel from a broken project
        {40, 0, "P 01 - All", "[x] Port 01 >\n  [x] All\n"},
    };
    for (const auto& r : rows) {
        f.layer->set_midi_input(r.port, r.channel);
        m.update();
        EXPECT_EQ(m.get_text(), r.text) << r.port << "/" << r.channel;
        std::string checked;
        const std::string tree = f.opened(m);
        for (std::size_t at = 0; at < tree.size();) {
            const std::size_t end = tree.find('\n', at);
            const std::string line = tree.substr(at, end - at + 1);
            if (line.find("[x]") != std::string::npos) checked += line;
            at = end + 1;
        }
        EXPECT_EQ(checked, r.checked) << r.port << "/" << r.channel;
    }
}

TEST(MidiInMenu, TheFlatListShowsChannelsAlone) {
    midi_in_case f;
    midi_in_menu m(f.engine, nullptr, 0);
    f.layer->set_midi_input(0, 4);
    m.update();
    EXPECT_EQ(m.get_text(), "05");
    f.layer->set_midi_input(0, -1);
    m.update();
    EXPECT_EQ(m.get_text(), "All");
    ASSERT_TRUE(f.choose(m, "12"));
    EXPECT_EQ(f.layer->get_midi_input_channel(), 11);
}

TEST(MidiInMenu, WithoutASingleLayerNothingIsShownOrChanged) {
    midi_in_case f;
    midi_in_menu m(f.engine, nullptr, 0);
    f.layer->set_midi_input(0, 2);
    m.update();
    EXPECT_EQ(m.get_text(), "03");
    f.layer->set_selected(false);
    m.update();
    EXPECT_EQ(m.get_text(), "");
    EXPECT_EQ(f.opened(m).find("[x]"), std::string::npos);
    ASSERT_TRUE(f.choose(m, "09"));
    EXPECT_EQ(f.layer->get_midi_input_channel(), 2);
    f.layer->set_selected(true);
    m.update();
    EXPECT_EQ(m.get_text(), "03") << "the selection was forgotten";
}

TEST(MidiInMenu, ChoosingTheLayersOwnPairStillResetsIt) {
    midi_in_case f;
    midi_in_menu m(f.engine, nullptr, f.layer->get_id());
    f.layer->set_midi_input(0, 4);
    for (auto& s : f.layer->get_sections()) s.reset_mark = 0;
    ASSERT_TRUE(f.choose(m, "05"));
    for (auto& s : f.layer->get_sections()) EXPECT_EQ(s.reset_mark, 1);
    EXPECT_EQ(f.layer->get_midi_input_channel(), 4);
}

TEST(MixerMidiInMenu, TheMixersInputIsShownAndSetWithoutTouchingTheLayer) {
    midi_in_case f;
    f.ports(0x5);
    mixer_midi_in_menu m(f.engine, nullptr);
    f.layer->set_midi_input(0, 3);
    f.mixer().set_midi(0, 9);
    m.update();
    EXPECT_EQ(m.get_text(), "P 01 - 10");
    ASSERT_TRUE(f.choose(m, "Port 03 / All"));
    EXPECT_EQ(f.mixer().get_midi_port(), 2);
    EXPECT_EQ(f.mixer().get_midi_channel(), -1);
    m.update();
    EXPECT_EQ(m.get_text(), "P 03 - All");
    EXPECT_EQ(f.layer->get_midi_input_channel(), 3);
    f.layer->set_selected(false);
    m.update();
    EXPECT_EQ(m.get_text(), "P 03 - All") << "the mixer needs no layer";
}

} // namespace
