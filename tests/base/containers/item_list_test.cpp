#include "base/containers/item_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/containers/secure_iterator.h"
#include "base/containers/tree.h"
#include "base/memory/reference_counter.h"

namespace {

std::vector<int> g_destroyed;

struct element {
    explicit element(int v) : value(v) {}
    virtual ~element() { g_destroyed.push_back(value); }
    int value;
};

struct counted_element : memory::reference_counter_ex {
    explicit counted_element(int v) : value(v) {}
    ~counted_element() { g_destroyed.push_back(value); }
    int value;
};

template <class List>
std::vector<int> values(List& list) {
    std::vector<int> out;
    for (auto& e : list) out.push_back(e.value);
    return out;
}

TEST(ItemList, OwningListDeletesEachElementOnceInListOrder) {
    g_destroyed.clear();
    {
        Container::owning_list<element> list;
        list.push_back(std::make_unique<element>(2));
        list.push_back(std::make_unique<element>(3));
        list.push_front(std::make_unique<element>(1));
        EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(list.size(), 3u);

        list.erase(list.find(&*++list.begin()));
        EXPECT_EQ(g_destroyed, std::vector<int>{2});
        list.clear();
        EXPECT_EQ(g_destroyed, (std::vector<int>{2, 1, 3}));
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(list.begin() == list.end()) << "the sentinel links to itself";

        list.push_back(std::make_unique<element>(4));
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{2, 1, 3, 4})) << "the destructor clears";
}

TEST(ItemList, SpliceMovesNodesBetweenListsAndWithinOne) {
    using list = Container::owning_list<element>;
    const auto make = [](std::initializer_list<int> items) {
        auto l = std::make_unique<list>();
        for (int v : items) l->push_back(std::make_unique<element>(v));
        return l;
    };
    g_destroyed.clear();
    {
        auto a = make({1, 2, 3});
        auto b = make({7, 8});

        a->splice(a->end(), *a); // a list into itself: nothing moves, and the call returns
        EXPECT_EQ(values(*a), (std::vector<int>{1, 2, 3}));
        a->splice(a->begin(), *a);
        EXPECT_EQ(values(*a), (std::vector<int>{1, 2, 3}));

        a->splice(a->begin(), *b, b->end()); // other's end is no node
        EXPECT_EQ(values(*a), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(values(*b), (std::vector<int>{7, 8}));

        a->splice(++a->begin(), *b, ++b->begin());
        EXPECT_EQ(values(*a), (std::vector<int>{1, 8, 2, 3}));
        EXPECT_EQ(values(*b), (std::vector<int>{7}));

        a->splice(a->begin(), *a, --a->end()); // within one list
        EXPECT_EQ(values(*a), (std::vector<int>{3, 1, 8, 2}));

        b->push_back(std::make_unique<element>(9));
        a->splice(a->end(), *b);
        EXPECT_EQ(values(*a), (std::vector<int>{3, 1, 8, 2, 7, 9}));
        EXPECT_TRUE(b->empty());
    }
    EXPECT_EQ(g_destroyed.size(), 6u) << "every element destroyed once";
}

TEST(ItemList, PointingListLeavesElementsAlive) {
    g_destroyed.clear();
    element a(1), b(2);
    {
        Container::pointing_list<element> list;
        list.push_back(memory::weak_ptr<element>(&a));
        list.push_back(memory::weak_ptr<element>(&b));
        list.erase(list.begin());
        EXPECT_EQ(values(list), std::vector<int>{2});
    }
    EXPECT_TRUE(g_destroyed.empty());
}

TEST(ItemList, CountingListDropsItsReferencesInOrder) {
    g_destroyed.clear();
    memory::intrusive_ptr<counted_element> kept(new counted_element(7));
    {
        Container::counting_list<counted_element> list;
        list.push_back(memory::intrusive_ptr<counted_element>(new counted_element(5)));
        list.push_back(kept);
        list.push_back(memory::intrusive_ptr<counted_element>(new counted_element(6)));
        EXPECT_EQ(kept->get_reference_count(), 2);

        // Take the first holder out before its node goes, as a worker does with its jobs.
        memory::intrusive_ptr<counted_element> first = std::move(list.first_node()->holder());
        list.pop_front();
        EXPECT_TRUE(g_destroyed.empty());
        first.reset();
        EXPECT_EQ(g_destroyed, std::vector<int>{5});
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{5, 6}));
    EXPECT_EQ(kept->get_reference_count(), 1);
}

TEST(ItemList, InlineNodesAndInsertBefore) {
    struct item {
        int value;
    };
    Container::value_list<item> list;
    list.push_back(item{1});
    list.push_back(item{3});
    list.insert(++list.begin(), item{2});
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.back().value, 3);
}

TEST(ItemList, NodesMoveBetweenListsWithTheirElements) {
    g_destroyed.clear();
    {
        Container::owning_list<element> from, to;
        for (int v : {1, 2, 3}) from.push_back(std::make_unique<element>(v));
        to.push_back(std::make_unique<element>(9));

        auto* moved = decltype(from)::unlink_node(++from.begin());
        EXPECT_EQ(values(from), (std::vector<int>{1, 3}));
        to.link_node(to.begin(), moved);
        EXPECT_EQ(values(to), (std::vector<int>{2, 9}));

        // Within one list: out of its place and in again behind the last.
        to.link_node(to.end(), decltype(to)::unlink_node(to.begin()));
        EXPECT_EQ(values(to), (std::vector<int>{9, 2}));
        EXPECT_TRUE(g_destroyed.empty()) << "moving never destroys";
    }
    EXPECT_EQ(g_destroyed, (std::vector<int>{9, 2, 1, 3}));
}

TEST(ItemList, NodesComeFromTheirPool) {
    using node = Container::owning_node<element>;
    auto& pool = memory::static_quick_allocator<node>::pool();
    const int64_t before = pool.get_bytes_in_use();
    Container::owning_list<element> list;
    list.push_back(std::make_unique<element>(1));
    EXPECT_GT(pool.get_bytes_in_use(), before);
    list.clear();
    EXPECT_EQ(pool.get_bytes_in_use(), before);
}

struct menu_item {
    explicit menu_item(std::string t) : title(std::move(t)) {}
    virtual ~menu_item() { g_destroyed.push_back(static_cast<int>(title.size())); }
    std::string title;
};

TEST(Tree, ChildrenKnowTheirParentWhereverTheyAreInserted) {
    Container::tree_list<menu_item> root;
    auto* file = root.append(std::make_unique<menu_item>("file"));
    EXPECT_EQ(file->get_parent(), nullptr);

    auto* save = file->children().append(std::make_unique<menu_item>("save"));
    auto* open = file->children().insert_before(save, std::make_unique<menu_item>("open"));
    auto* last = file->children().insert_before(nullptr, std::make_unique<menu_item>("close"));
    EXPECT_EQ(open->get_parent(), file) << "inserted before the first child";
    EXPECT_EQ(save->get_parent(), file);
    EXPECT_EQ(last->get_parent(), file);
    EXPECT_EQ(file->children().first(), open);
    EXPECT_EQ(file->children().next_of(open), save);
    EXPECT_EQ(file->children().size(), 3u);

    auto* recent = open->children().append(std::make_unique<menu_item>("recent"));
    EXPECT_EQ(recent->get_parent(), open);

    g_destroyed.clear();
    root.clear();
    EXPECT_EQ(g_destroyed.size(), 5u) << "a node deletes its element and all its children";
}

struct fake_ticket_lock {
    int readers = 0;
    int turns = 0;
    void lock_shared() {
        ++readers;
        ++turns;
    }
    void unlock_shared() { --readers; }
};

struct guarded_list : Container::owning_list<element> {
    fake_ticket_lock lock;
    fake_ticket_lock& get_lock() { return lock; }
};

TEST(SecureIterator, HoldsAReadTurnForItsLifetime) {
    guarded_list list;
    list.push_back(std::make_unique<element>(1));
    list.push_back(std::make_unique<element>(2));
    std::vector<int> seen;
    {
        Container::secure_iterator<guarded_list> it(list);
        EXPECT_EQ(list.lock.readers, 1);
        for (; !it.at_end(); it.advance()) seen.push_back((*it).value);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.lock.readers, 0);
    EXPECT_EQ(list.lock.turns, 1);
}

TEST(SecureIterator, CopiesHoldTurnsOfTheirOwnAndUnlockGivesOneBack) {
    guarded_list list;
    list.push_back(std::make_unique<element>(1));
    list.push_back(std::make_unique<element>(2));
    guarded_list other;
    other.push_back(std::make_unique<element>(3));
    {
        Container::secure_iterator<guarded_list> it(list);
        it.advance();
        Container::secure_iterator<guarded_list> copy(it);
        EXPECT_EQ(list.lock.readers, 2);
        EXPECT_EQ((*copy).value, 2) << "the copy starts where the original stands";
        it.unlock();
        it.unlock();
        EXPECT_EQ(list.lock.readers, 1) << "unlock gives back one turn, once";

        Container::secure_iterator<guarded_list> elsewhere(other);
        elsewhere = copy;
        EXPECT_EQ(other.lock.readers, 0) << "assignment lets go of the old list";
        EXPECT_EQ(list.lock.readers, 2);
        EXPECT_EQ((*elsewhere).value, 2);
    }
    EXPECT_EQ(list.lock.readers, 0);
    EXPECT_EQ(other.lock.readers, 0);
}

} // namespace
