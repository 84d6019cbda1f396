// The custom control assignment menu on a real assignment: knobs and buttons by their
// interleaved numbers, the check with its titles and the short label shown.
#include "editor/menus/custom_ctrl_option_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "modulation/dsp_modifier.h"
#include "routing_menu_fixture.h"

namespace {

using VST::quendel::custom_ctrl_option_menu;

TEST(CustomCtrlOptionMenu, TheNumberIsShownAndCheckedByItsKnobOrButton) {
    routing_test::routing_fixture f;
    dsp::sampler::dsp_modifier modifier;
    custom_ctrl_option_menu m(nullptr, modifier);
    const struct {
        int number;
        const char* text;
        const char* kind;
        const char* range;
        const char* item;
    } rows[] = {
        {0, "k # 1", "knob ctrl #", "1 - 16", "knob # 1"},
        {8, "b # 1", "button ctrl #", "1 - 16", "button # 1"},
        {23, "k # 16", "knob ctrl #", "1 - 16", "knob # 16"},
        {40, "b # 17", "button ctrl #", "17 - 32", "button # 17"},
        {112, "k # 57", "knob ctrl #", "49 - 64", "knob # 57"},
        {127, "b # 64", "button ctrl #", "49 - 64", "button # 64"},
    };
    for (const auto& r : rows) {
        modifier.set_controller(r.number);
        EXPECT_EQ(m.get_text(), r.text) << r.number;
        const std::string tree = f.opened(m);
        const std::string expected = std::string("[x] ") + r.kind + " >\n";
        EXPECT_NE(tree.find(expected), std::string::npos) << r.number;
        EXPECT_NE(tree.find(std::string("  [x] ") + r.range + " >\n"), std::string::npos) << r.number;
        EXPECT_NE(tree.find(std::string("    [x] ") + r.item + "\n"), std::string::npos) << r.number;
        std::size_t checks = 0;
        for (std::size_t at = tree.find("[x]"); at != std::string::npos; at = tree.find("[x]", at + 1)) ++checks;
        EXPECT_EQ(checks, 3u) << r.number;
    }
}

TEST(CustomCtrlOptionMenu, EveryNumberHasOneItemAndAChoiceStoresIt) {
    routing_test::routing_fixture f;
    dsp::sampler::dsp_modifier modifier;
    custom_ctrl_option_menu m(nullptr, modifier);
    std::vector<int> seen(128, 0);
    std::size_t items = 0;
    std::function<void(platform::option_menu::node_list&)> walk = [&](platform::option_menu::node_list& level) {
        for (auto* n = level.first(); n; n = level.next_of(n)) {
            ++items;
            EXPECT_EQ(n->get()->flags & ~platform::option_menu::submenu, 0);
            const int v = *custom_ctrl_option_menu::data_of(n);
            if (v >= 0) ++seen[std::size_t(v)];
            walk(n->children());
        }
    };
    walk(m.items());
    EXPECT_EQ(items, 138u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 128);

    ASSERT_TRUE(f.choose(m, "button ctrl # / 33 - 48 / button # 33"));
    EXPECT_EQ(modifier.get_controller(), 72);
    ASSERT_TRUE(f.choose(m, "knob ctrl # / 17 - 32 / knob # 17"));
    EXPECT_EQ(modifier.get_controller(), 32);
}

} // namespace
