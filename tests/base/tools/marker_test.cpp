#include "base/tools/marker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "base/test_error_text.h"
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


// (start, end, flags, id) of every marker, removed ones included.
std::vector<std::vector<int>> rows_of(const tools::marker_list& list) {
    std::vector<std::vector<int>> rows;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& m = list.at(i);
        rows.push_back({m->get_start(), m->get_end(), int(m->get_flags()), m->get_id()});
    }
    return rows;
}

TEST(MarkerList, AddGivesIdsFromOneAndDefaultNamesThenSortsAndEnds) {
    tools::marker_list list(1000);
    EXPECT_EQ(list.add(tools::marker("", 5, 500, 0, 0, 0)), 1) << "after -1 the next id is 1";
    EXPECT_EQ(list.add(tools::marker("intro", 0, 0, 0, 0, 0)), 2);
    EXPECT_EQ(list.append(-1, 800, 0, ""), 3) << "appended, not sorted";
    EXPECT_EQ(list.get_last_id(), 3);
    EXPECT_EQ(list.at(0)->get_name(), "intro");
    EXPECT_EQ(list.at(1)->get_name(), "Marker1");
    EXPECT_EQ(list.at(2)->get_name(), "Marker3");
    EXPECT_EQ(rows_of(list), (std::vector<std::vector<int>>{{0, 500, 0, 2}, {500, 1000, 0, 1}, {800, 800, 0, 3}}));
    list.update_ends();
    EXPECT_EQ(rows_of(list), (std::vector<std::vector<int>>{{0, 500, 0, 2}, {500, 800, 0, 1}, {800, 1000, 0, 3}}));

    tools::marker_list wrapped;
    wrapped.set_last_id(INT32_MAX);
    EXPECT_EQ(wrapped.append(0, 0, 0, ""), 1) << "ids never overflow into negatives or 0";
}

TEST(MarkerList, UpdateEndsSkipsRemovedMarkersAndReplacesChangedOnesByCopies) {
    tools::marker_list list(900);
    list.push_back(make("a", 0, 0));
    const tools::marker_ptr gone = make("b", 300, 400, tools::marker::flag_removed);
    list.push_back(gone);
    const tools::marker_ptr last = make("c", 600, 900);
    list.push_back(last);
    const tools::marker_ptr first_before = list.at(0);
    list.update_ends();
    EXPECT_EQ(rows_of(list), (std::vector<std::vector<int>>{{0, 600, 0, 0}, {300, 400, 2, 0}, {600, 900, 0, 0}}));
    EXPECT_NE(list.at(0), first_before) << "a shared marker is never changed in place";
    EXPECT_EQ(first_before->get_end(), 0);
    EXPECT_EQ(list.at(1), gone);
    EXPECT_EQ(list.at(2), last) << "unchanged markers stay shared";
}

TEST(MarkerList, RemoveRangeErasesHandMadeMarkersAndFlagsDetectedOnes) {
    struct row {
        const char* what;
        int from, to;
        std::vector<std::vector<int>> after; // start, end, flags, id
        std::size_t in_force;
    };
    // Markers: 0 detected, 100 by hand, 200 detected, 300 by hand; length 400.
    const row rows[] = {
        {"nothing in range", 400, 500,
         {{0, 100, 0, 1}, {100, 200, 0, 2}, {200, 300, 0, 3}, {300, 400, 0, 4}}, 4},
        {"one by hand", 100, 101, {{0, 200, 0, 1}, {200, 300, 0, 3}, {300, 400, 0, 4}}, 3},
        {"one detected", 200, 201,
         {{0, 100, 0, 1}, {100, 300, 0, 2}, {200, 300, 2, 3}, {300, 400, 0, 4}}, 3},
        {"the end is exclusive", 150, 300,
         {{0, 100, 0, 1}, {100, 300, 0, 2}, {200, 300, 2, 3}, {300, 400, 0, 4}}, 3},
        {"all", 0, 400, {{0, 100, 2, 1}, {200, 300, 2, 3}}, 0},
    };
    for (const row& r : rows) {
        tools::marker_list list(400);
        list.append(0, 0, 0, "");
        list.append(-1, 100, 0, "");
        list.append(200, 200, 0, "");
        list.append(-1, 300, 0, "");
        list.update_ends();
        list.remove_range(r.from, r.to);
        EXPECT_EQ(rows_of(list), r.after) << r.what;
        EXPECT_EQ(tools::marker_lookup(tools::marker_list_ptr(new tools::marker_list(list))).size(), r.in_force)
            << r.what;
    }
}

TEST(MarkerList, EraseMovesTheLaterEntriesDown) {
    tools::marker_list list(100);
    const tools::marker_ptr a = make("a", 0, 1), b = make("b", 1, 2), c = make("c", 2, 3);
    for (const auto& m : {a, b, c}) list.push_back(m);
    list.erase(1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(1), c);
    EXPECT_EQ(b->get_reference_count(), 1) << "the list gave its count of b back";
    list.erase(7); // past the end: nothing
    EXPECT_EQ(list.size(), 2u);
}

TEST(MarkerLookup, FindAndCreateOverAPrivateCopy) {
    tools::marker_list list(100);
    list.append(-1, 0, 0, "one");
    list.append(-1, 50, 0, "");
    list.update_ends();
    const tools::marker_lookup_ptr lookup = tools::marker_lookup::create(list);
    list.clear();
    ASSERT_EQ(lookup->size(), 2u);
    EXPECT_EQ(lookup->find("one")->get_start(), 0);
    EXPECT_EQ(lookup->find("Marker2")->get_end(), 100);
    EXPECT_EQ(lookup->find("two"), nullptr);
    EXPECT_EQ(lookup->get_list().get_length(), 100);
}

// --- chunks ------------------------------------------------------------------------------

std::string hex(const chunks::chunk& c) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint64_t i = 0; i < c.get_size(); ++i) {
        out += digits[c.get_bytes()[i] >> 4];
        out += digits[c.get_bytes()[i] & 15];
    }
    return out;
}

chunks::chunk raw(uint32_t tag, const std::string& hex_payload) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex_payload.size(); i += 2)
        bytes += char(std::stoi(hex_payload.substr(i, 2), nullptr, 16));
    chunks::mutable_chunk out(tag);
    out.append_data(bytes.data(), bytes.size());
    return out;
}

TEST(MarkerChunks, MarkerAndListRoundTripWithExactBytes) {
    const tools::marker m("Kick", -1, 100, 250, 2, 7);
    const chunks::chunk marker_chunk = m.write_chunk();
    EXPECT_EQ(marker_chunk.get_tag(), chunks::make_tag("mrkr"));
    // version 1000, source position -1, start 100, end 250, flags 2, id 7, then "strn" with
    // leading word 0, length 4, "Kick".
    EXPECT_EQ(hex(marker_chunk), "000003e8" "ffffffff" "00000064" "000000fa" "00000002" "00000007"
                                 "7374726e" "0000000c" "00000000" "00000004" "4b69636b");

    tools::marker_list list(48000);
    list.set_last_id(7);
    list.push_back(tools::marker_ptr(new tools::marker(m)));
    list.push_back(tools::marker_ptr(new tools::marker("", 3, 250, 48000, 1, 2)));
    const chunks::chunk list_chunk = list.write_chunk();
    EXPECT_EQ(list_chunk.get_tag(), chunks::make_tag("mrkc"));
    const std::string head = hex(list_chunk).substr(0, 40);
    EXPECT_EQ(head, "000003e8" "00000007" "0000bb80" "6d726b72" "0000002c");

    const tools::marker_list_ptr back = tools::marker_list::read_chunk(list_chunk);
    EXPECT_EQ(back->get_last_id(), 7);
    EXPECT_EQ(back->get_length(), 48000);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(back->at(0)->get_name(), "Kick");
    EXPECT_EQ(back->at(0)->get_source_position(), -1);
    EXPECT_EQ(rows_of(*back), rows_of(list));
    EXPECT_EQ(back->at(1)->get_name(), "");
    EXPECT_EQ(hex(back->write_chunk()), hex(list_chunk));
}

TEST(MarkerChunks, BadChunksAreRefusedWithTheirErrors) {
    const std::string stream_error = "basic_chunk_input_stream: chunk not valid or no chunk at all!";
    const std::string wrong = "not a valid slice marker position chunk!";
    const std::string newer = "slice marker position chunk! newer version needed!";
    const uint32_t mrkc = chunks::make_tag("mrkc"), mrkr = chunks::make_tag("mrkr");
    const std::string good_marker = "000003e8ffffffff00000000000000010000000000000001" "7374726e00000008" "0000000000000000";
    struct row {
        const char* what;
        uint32_t tag;
        std::string payload;
        std::string error;
    };
    const row rows[] = {
        {"list: other tag", chunks::make_tag("mrkx"), "000003e80000000100000010", wrong},
        {"list: newer", mrkc, "000003e9", newer},
        {"list: short record", mrkc, "000003e800000001", stream_error},
        {"list: empty payload", mrkc, "", stream_error},
        {"list: sub-chunk not a marker", mrkc, "000003e80000000100000010" "6162636400000004" "00000000", wrong},
        {"list: sub-chunk runs past the end", mrkc, "000003e80000000100000010" "6d726b7200000040" "000003e8", stream_error},
        {"list: half a header left", mrkc, "000003e80000000100000010" "6d726b72", stream_error},
        {"marker: other tag", chunks::make_tag("strn"), good_marker, wrong},
        {"marker: newer", mrkr, "000007d0", newer},
        {"marker: short record", mrkr, "000003e8ffffffff00000000", stream_error},
        {"marker: no name", mrkr, good_marker.substr(0, 48), stream_error},
        {"marker: name not a string chunk", mrkr, good_marker.substr(0, 48) + "6162636400000000",
         "string_chunk initialized with wrong chunk data!"},
        {"marker: name longer than its chunk", mrkr, good_marker.substr(0, 48) + "7374726e000000080000000000000009",
         "string_chunk initialized with wrong chunk data!"},
    };
    for (const row& r : rows) {
        const chunks::chunk c = raw(r.tag, r.payload);
        const std::string error = testing_support::error_text([&] {
            if (r.what[0] == 'l')
                tools::marker_list::read_chunk(c);
            else
                tools::marker::read_chunk(c);
        });
        EXPECT_EQ(error, r.error) << r.what;
    }
}

TEST(MarkerChunks, ListOfTwelveBytesIsEmptyAndEmptySubChunksAreSkipped) {
    const tools::marker_list_ptr empty =
        tools::marker_list::read_chunk(raw(chunks::make_tag("mrkc"), "000003e8" "00000009" "00000200"));
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->get_last_id(), 9);
    EXPECT_EQ(empty->get_length(), 512);
    const tools::marker_list_ptr skipping = tools::marker_list::read_chunk(
        raw(chunks::make_tag("mrkc"), "000003e8" "00000009" "00000200" "6d726b7200000000"));
    EXPECT_EQ(skipping->size(), 0u);
}

} // namespace

// ---- the editors' edits -----------------------------------------------------------------------

namespace {

// Markers at 0 (detected), 1000 (detected, switched off) and 3000 (by hand), length 5000.
tools::marker_list three_markers() {
    tools::marker_list list(5000);
    list.set_last_id(0);
    list.add_marker(0, 0, 0, "");
    list.add_marker(1000, 1000, tools::marker::flag_removed, "");
    list.add_marker(-1, 3000, 0, "");
    list.update_ends();
    return list;
}

} // namespace

TEST(MarkerListEdits, EndsIdsAndNames) {
    tools::marker_list list = three_markers();
    EXPECT_EQ(rows_of(list), (std::vector<std::vector<int>>{{0, 3000, 0, 1}, {1000, 1000, 2, 2}, {3000, 5000, 0, 3}}))
        << "the switched-off marker keeps its end";
    EXPECT_EQ(list.at(0)->get_name(), "Marker1");
    EXPECT_EQ(list.at(1)->get_name(), "Marker2");

    tools::marker_list from_minus_one(100);
    EXPECT_EQ(from_minus_one.add_marker(-1, 5, 0, ""), 1) << "-1 gives 1";
    from_minus_one.remove_marker(1);
    EXPECT_EQ(from_minus_one.size(), 0u) << "a marker by hand is erased";
    EXPECT_EQ(from_minus_one.add_marker(-1, 5, 0, ""), 2) << "ids count on after removals";
    from_minus_one.set_last_id(11);
    EXPECT_EQ(from_minus_one.insert_copy(tools::marker("", -1, 7, 7, 0, 0)), 12);
    EXPECT_EQ(from_minus_one.find_by_id(12)->get_name(), "Marker12");

    tools::marker_list past(100);
    past.add_marker(0, 150, 0, "");
    past.update_ends();
    EXPECT_EQ(past.at(0)->get_end(), 100) << "a last marker past the length ends at the length";
}

TEST(MarkerListEdits, MoveLockSwitchAndRemoveWorkOnCopies) {
    tools::marker_list list = three_markers();
    const tools::marker_lookup_ptr published = tools::marker_lookup::create(list);
    const tools::marker_ptr first = list.at(0);

    list.move_marker(3, 500);
    EXPECT_EQ(rows_of(list), (std::vector<std::vector<int>>{{0, 500, 0, 1}, {500, 5000, 0, 3}, {1000, 1000, 2, 2}}))
        << "sorted, and both ends recomputed";
    EXPECT_NE(list.at(0), first) << "replaced by a copy";
    EXPECT_EQ(first->get_end(), 3000);
    EXPECT_EQ(published->find_at(100)->get_end(), 3000) << "the published lookup is unchanged";

    list.toggle_locked(1);
    EXPECT_EQ(list.at(0)->get_flags(), tools::marker::flag_keep);
    list.switch_on(2);
    EXPECT_EQ(rows_of(list), (std::vector<std::vector<int>>{{0, 500, 1, 1}, {500, 1000, 0, 3}, {1000, 5000, 0, 2}}));
    list.remove_marker(2);
    EXPECT_EQ(list.find_by_id(2)->get_flags(), tools::marker::flag_removed) << "a detected marker is switched off";
    EXPECT_EQ(list.find_at(1500)->get_id(), 3);
    EXPECT_EQ(list.find_by_id(2)->get_end(), 5000) << "a switched-off marker keeps its end";
    EXPECT_EQ(list.find_starting_at(500)->get_id(), 3);
    EXPECT_EQ(list.find_by_origin(1000)->get_id(), 2);

    // Unknown ids change no marker.
    const std::vector<std::vector<int>> before = rows_of(list);
    std::vector<tools::marker_ptr> held;
    for (std::size_t i = 0; i < list.size(); ++i) held.push_back(list.at(i));
    list.toggle_locked(99);
    list.switch_on(99);
    list.move_marker(99, 7);
    list.remove_marker(99);
    EXPECT_EQ(rows_of(list), before);
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list.at(i), held[i]);

    list.remove_unflagged();
    EXPECT_EQ(rows_of(list), (std::vector<std::vector<int>>{{0, 5000, 1, 1}})) << "only the locked marker stays";
}

TEST(MarkerListEdits, LookupsOverSwitchedOffAndLikeNamedMarkers) {
    tools::marker_list off(1000);
    off.add_marker(0, 0, tools::marker::flag_removed, "a");
    off.add_marker(0, 500, tools::marker::flag_removed, "b");
    off.update_ends();
    const tools::marker_lookup_ptr none = tools::marker_lookup::create(off);
    for (int32_t f : {-1, 0, 499, 500, 999, 1000}) EXPECT_EQ(none->find_at(f), nullptr) << f;
    EXPECT_EQ(off.find_at(10), nullptr);

    tools::marker_list named(1000);
    named.add_marker(0, 0, 0, "kick");
    named.add_marker(0, 400, 0, "kick");
    named.update_ends();
    const tools::marker_lookup_ptr lookup = tools::marker_lookup::create(named);
    EXPECT_EQ(lookup->find("kick")->get_start(), 400) << "the later one by name";
    EXPECT_EQ(lookup->find_by_id(1)->get_start(), 0);
    EXPECT_EQ(lookup->find_by_id(7), nullptr);
    EXPECT_EQ(lookup->find_at(399)->get_id(), 1);
}
