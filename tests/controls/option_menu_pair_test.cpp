// The pair items of the editing menus: (command, id) data, their own pool, and the lookup.
#include <gtest/gtest.h>

#include <utility>

#include "controls/option_menu.h"

namespace {

using namespace platform::option_menu;
using pair_menu = menu_ex<std::pair<int, int>>;

TEST(OptionMenuPairs, FindItemByPairSearchesDepthFirstInMenuOrder) {
    pair_menu m;
    node* first = m.add_item(nullptr, "first", {1, 10});
    node* sub = m.add_submenu(nullptr, "sections 1 - 30", {2, 0});
    node* inner = m.add_item(sub, "section 7", {3, 7});
    node* deeper_sub = m.add_submenu(sub, "more", {2, 1});
    node* deep = m.add_item(deeper_sub, "section 8", {3, 8});
    node* after = m.add_item(nullptr, "same pair after the submenu", {3, 7});
    EXPECT_EQ(find_item_by_pair(m, {1, 10}), first);
    EXPECT_EQ(find_item_by_pair(m, {3, 7}), inner) << "the submenu's item comes before its next sibling";
    EXPECT_EQ(find_item_by_pair(m, {3, 8}), deep);
    EXPECT_EQ(find_item_by_pair(m, {2, 0}), sub) << "submenu titles carry pairs too";
    EXPECT_EQ(find_item_by_pair(m, {7, 3}), nullptr) << "no item: the end";
    EXPECT_EQ(find_item_by_pair(first, after, {3, 7}), inner);
    EXPECT_EQ(find_item_by_pair(after, nullptr, {1, 10}), nullptr) << "only the range given";
    EXPECT_EQ(*pair_menu::data_of(after), std::make_pair(3, 7));
}

TEST(OptionMenuPairs, PairItemsComeFromAPoolAndOtherSizesFromTheHeap) {
    using item = menu_item_ex<std::pair<int, int>>;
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
