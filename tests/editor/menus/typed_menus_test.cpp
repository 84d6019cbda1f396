// The typed menus: their item pools, the pre-order searches with the match each menu makes, the
// MIDI input menu's selection and the submenu paths of the insert-effect chooser.
#include "editor/menus/typed_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using dsp::sampler::audio_channel_connection;
using dsp::sampler::midi_connect;
using platform::option_menu::find_item_by_audio_channel_connection;
using platform::option_menu::find_item_by_char_value;
using platform::option_menu::find_item_by_midi_connect;
using platform::option_menu::find_item_by_pair;
using platform::option_menu::menu_ex;
using platform::option_menu::node;
using platform::option_menu::option_menu_ex;
using platform::option_menu::pair_menu;
using VST::quendel::modifier_preset_item;

// Labels of the tree, one line each, indented by depth, "*" for a check mark.
std::string dump(const platform::option_menu::node_list& list, int depth = 0) {
    std::string out;
    for (node* n = list.first(); n; n = list.next_of(n)) {
        out += std::string(std::size_t(depth) * 2, ' ') + n->get()->label;
        if (n->get()->flags & platform::option_menu::checked) out += " *";
        out += "\n" + dump(n->children(), depth + 1);
    }
    return out;
}

TEST(TypedMenus, ThePreOrderSearchFindsAnItemBeforeItsChildrenAndTheFirstMatchWins) {
    pair_menu m;
    node* outer = m.add_submenu(nullptr, "outer", {1, 1});
    node* inner = m.add_item(outer, "inner", {1, 1});
    node* later = m.add_item(nullptr, "later", {1, 1});
    node* deep = m.add_item(m.add_submenu(nullptr, "sub", {2, 0}), "deep", {3, 4});
    EXPECT_EQ(find_item_by_pair(m.items().first(), nullptr, {1, 1}), outer);
    EXPECT_EQ(find_item_by_pair(outer->children().first(), nullptr, {1, 1}), inner);
    EXPECT_EQ(find_item_by_pair(later, nullptr, {1, 1}), later);
    EXPECT_EQ(find_item_by_pair(m.items().first(), nullptr, {3, 4}), deep);
    EXPECT_EQ(find_item_by_pair(m.items().first(), nullptr, {4, 3}), nullptr);
    // The end of the range stops the walk: "later" lies past it.
    EXPECT_EQ(find_item_by_pair(m.items().first(), later, {3, 4}), nullptr);
    // The predicate forms hand the key on.
    EXPECT_EQ(platform::option_menu::find_item_if(m.items().first(), nullptr, 3,
                                                  [](const std::pair<int, int>& v, int k) { return v.first == k; }),
              deep);
    const int key = 2;
    EXPECT_EQ(platform::option_menu::find_item_if_ref(m.items().first(), nullptr, &key,
                                                      [](const std::pair<int, int>& v, const int* k) { return v.first == *k; }),
              deep->get_parent());
}

TEST(TypedMenus, EachValueTypeHasItsSearch) {
    menu_ex<int> ints;
    ints.add_item(nullptr, "zero", 0);
    node* minus_one = ints.add_item(nullptr, "minus one", -1);
    node* all_ones = ints.add_item(nullptr, "255", 255);
    EXPECT_EQ(find_item_by_char_value(ints.items().first(), nullptr, int8_t(0xFF)), minus_one);
    EXPECT_NE(find_item_by_char_value(ints.items().first(), nullptr, int8_t(0xFF)), all_ones);

    menu_ex<audio_channel_connection> routes;
    routes.add_item(nullptr, "off", {0, 0});
    node* bus = routes.add_item(nullptr, "BUS 1", {3, 7});
    EXPECT_EQ(find_item_by_audio_channel_connection(routes.items().first(), nullptr, {3, 7}), bus);
    EXPECT_EQ(find_item_by_audio_channel_connection(routes.items().first(), nullptr, {7, 3}), nullptr);

    menu_ex<modifier_preset_item> rack;
    rack.add_item(nullptr, "new", {-1, 0, ""});
    node* preset = rack.add_item(nullptr, "Wobble", {0, 5, "com.files.home/presets/Wobble.qwp"});
    EXPECT_EQ(platform::option_menu::find_modifier_item_by_url_if(rack.items().first(), nullptr,
                                                                  "COM.FILES.HOME/presets/wobble.QWP",
                                                                  VST::quendel::modifier_preset_item_url_equals),
              preset);
    EXPECT_EQ(platform::option_menu::find_item_by_int_if(rack.items().first(), nullptr, 0,
                                                         VST::quendel::modifier_preset_item_id_equals),
              preset);
    // A search passes over items of other value types.
    EXPECT_EQ(platform::option_menu::find_item_by_int(rack, 0), nullptr);
}

TEST(TypedMenus, TheMidiInputMenuChecksAndShowsOnlyAPairAnItemHolds) {
    option_menu_ex<midi_connect> m;
    node* port = m.add_submenu(nullptr, "Port 01", {0, -2});
    m.add_item(port, "all channels", "01 / all", {0, -1});
    m.add_item(port, "channel 02", "01 / 02", {0, 1});
    m.selected = {5, 5};
    m.prepare(nullptr, {});
    EXPECT_EQ(dump(m.items()), "Port 01\n  all channels\n  channel 02\n");

    // An unknown pair keeps selection and text.
    m.set_value({0, 1});
    EXPECT_EQ(m.get_text(), "01 / 02");
    m.set_value({9, 9});
    EXPECT_EQ(m.get_text(), "01 / 02");
    EXPECT_EQ(m.selected, (midi_connect{0, 1}));
    m.prepare(nullptr, {});
    EXPECT_EQ(dump(m.items()), "Port 01 *\n  all channels\n  channel 02 *\n");
    m.set_value({0, -1});
    m.prepare(nullptr, {});
    EXPECT_EQ(dump(m.items()), "Port 01 *\n  all channels *\n  channel 02\n");
    EXPECT_EQ(m.get_text(), "01 / all");
}

TEST(TypedMenus, PathsMakeEachLevelOnceAndMatchLabelsWithoutCase) {
    pair_menu m;
    node* ab = platform::option_menu::find_or_add_path(m, "a//b");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(platform::option_menu::find_or_add_path(m, "a/b"), ab);
    EXPECT_EQ(platform::option_menu::find_or_add_path(m, "/a/b/"), ab);
    EXPECT_EQ(dump(m.items()), "a\n  b\n");
    EXPECT_EQ(ab->get()->flags, platform::option_menu::submenu);
    EXPECT_EQ(*pair_menu::data_of(ab), (std::pair<int, int>{0, 0}));

    node* filter = m.add_submenu(nullptr, "filter", {1, 0});
    node* eq = m.add_submenu(filter, "eq", {1, 1});
    EXPECT_EQ(platform::option_menu::find_or_add_path(m, "Filter/EQ"), eq);
    EXPECT_EQ(platform::option_menu::find_or_add_path(m, ""), nullptr);
    EXPECT_EQ(dump(m.items()), "a\n  b\nfilter\n  eq\n");
}

TEST(TypedMenus, ItemsOfEveryValueTypeComeFromTheirPools) {
    // Made and destroyed many times over, as every pop-up of a rebuilding menu does.
    for (int round = 0; round < 3; ++round) {
        menu_ex<modifier_preset_item> rack;
        pair_menu pairs;
        for (int i = 0; i < 2000; ++i) {
            rack.add_item(nullptr, "p", {i, i, std::string(40, 'u')});
            pairs.add_item(nullptr, "q", {i, -i});
        }
        EXPECT_EQ(rack.items().size(), 2000u);
        EXPECT_EQ(*pair_menu::data_of(pairs.items().last()), (std::pair<int, int>{1999, -1999}));
    }
}

// Pair items of the editing menus ((command, id), as the section and alternate menus hold
// them): the search runs depth first in menu order, submenu titles included.
TEST(TypedMenus, PairSearchesRunDepthFirstInMenuOrder) {
    pair_menu m;
    node* first = m.add_item(nullptr, "first", {1, 10});
    node* sub = m.add_submenu(nullptr, "sections 1 - 30", {2, 0});
    node* inner = m.add_item(sub, "section 7", {3, 7});
    node* deeper_sub = m.add_submenu(sub, "more", {2, 1});
    node* deep = m.add_item(deeper_sub, "section 8", {3, 8});
    node* after = m.add_item(nullptr, "same pair after the submenu", {3, 7});
    node* all = m.items().first();
    EXPECT_EQ(find_item_by_pair(all, nullptr, {1, 10}), first);
    EXPECT_EQ(find_item_by_pair(all, nullptr, {3, 7}), inner) << "the submenu's item comes before its next sibling";
    EXPECT_EQ(find_item_by_pair(all, nullptr, {3, 8}), deep);
    EXPECT_EQ(find_item_by_pair(all, nullptr, {2, 0}), sub) << "submenu titles carry pairs too";
    EXPECT_EQ(find_item_by_pair(all, nullptr, {7, 3}), nullptr) << "no item: the end";
    EXPECT_EQ(find_item_by_pair(first, after, {3, 7}), inner);
    EXPECT_EQ(find_item_by_pair(after, nullptr, {1, 10}), nullptr) << "only the range given";
    EXPECT_EQ(*pair_menu::data_of(after), std::make_pair(3, 7));
}

TEST(TypedMenus, PairItemsComeFromAPoolAndOtherSizesFromTheHeap) {
    using item = platform::option_menu::menu_item_ex<std::pair<int, int>>;
    // Items freed go back to the pool and are handed out again.
    void* block = nullptr;
    {
        auto a = std::make_unique<item>("a", 0, std::make_pair(1, 2));
        block = a.get();
    }
    auto b = std::make_unique<item>("b", 0, std::make_pair(3, 4));
    EXPECT_EQ(static_cast<void*>(b.get()), block);
    // A larger object of a class derived from the item is not the pool's size.
    struct bigger : item {
        bigger() : item("c", 0, {5, 6}) {}
        char extra[64] = {};
    };
    auto c = std::make_unique<bigger>();
    EXPECT_EQ(c->data, std::make_pair(5, 6));
}

} // namespace
