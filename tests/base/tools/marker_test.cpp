#include "base/tools/marker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/tools/mark_pos_list.h"

namespace {

tools::marker_ptr make(const std::string& name, int start, int end, uint32_t flags = 0, int id = 0) {
    return tools::marker_ptr(new tools::marker(name, start, start, end, flags, id));
}

TEST(MarkerLookup, AcceptsMarkersInForceAndMapsTheLastOfEachName) {
    tools::marker_list_ptr list(new tools::marker_list(1000));
    const tools::marker_ptr rows[] = {
        make("intro", 0, 100),   // accepted
        make("gone", 100, 200, tools::marker::flag_removed),
        make("empty", 200, 200), // start equals end
        make("", 200, 300),      // accepted, not named
        make("intro", 300, 400), // replaces the first "intro" in the map
        make("kept", 400, 500, 1),
    };
    for (const auto& m : rows) list->push_back(m);

    tools::marker_lookup_ptr lookup(new tools::marker_lookup(list));
    ASSERT_EQ(lookup->size(), 4u);
    EXPECT_EQ(lookup->at(0), rows[0]);
    EXPECT_EQ(lookup->at(1), rows[3]);
    EXPECT_EQ(lookup->at(2), rows[4]);
    EXPECT_EQ(lookup->at(3), rows[5]);
    EXPECT_EQ(lookup->get("intro"), rows[4]);
    EXPECT_EQ(lookup->get("kept"), rows[5]);
    EXPECT_EQ(lookup->get("gone"), nullptr);
    EXPECT_EQ(lookup->get("empty"), nullptr);
    EXPECT_EQ(lookup->get(""), nullptr);
    EXPECT_EQ(lookup->get("Intro"), nullptr) << "names match exactly";
}

TEST(MarkerLookup, OverACopyIgnoresLaterEditsOfTheOriginal) {
    tools::marker_list_ptr original(new tools::marker_list(100));
    original->push_back(make("a", 0, 10));
    tools::marker_lookup_ptr lookup(new tools::marker_lookup(tools::marker_list_ptr(new tools::marker_list(*original))));
    original->push_back(make("b", 10, 20));
    EXPECT_EQ(lookup->size(), 1u);
    EXPECT_EQ(lookup->get("b"), nullptr);
}

TEST(MarkerList, SortOrdersByStart) {
    tools::marker_list list;
    for (int start : {30, 10, 20, 0}) list.push_back(make("", start, start + 5));
    list.sort();
    std::vector<int> starts;
    for (std::size_t i = 0; i < list.size(); ++i) starts.push_back(list.at(i)->get_start());
    EXPECT_EQ(starts, (std::vector<int>{0, 10, 20, 30}));
}

TEST(MarkPosList, KeepsIdsAscendingAndRefusesARepeatedId) {
    tools::mark_pos_list list;
    for (uint64_t id : {3, 1, 2}) list.insert({id, id * 100, "m" + std::to_string(id)});
    std::vector<uint64_t> ids;
    for (const auto& e : list) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3}));

    EXPECT_THROW(list.insert({2, 999, "again"}), err::runtime_error);
    try {
        list.insert({2, 999, "again"});
    } catch (const err::exception& e) {
        EXPECT_STREQ(e.what(), "mark_pos_list::insert() the given ID already exists!");
    }
    EXPECT_EQ(list.size(), 3u);
    ASSERT_NE(list.find(2), list.end());
    EXPECT_EQ(list.find(2)->position, 200u);
    EXPECT_EQ(list.find(2)->name, "m2");
    EXPECT_EQ(list.find(7), list.end());
}

} // namespace
