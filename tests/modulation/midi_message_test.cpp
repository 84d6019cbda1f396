#include "modulation/midi_message.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

using midi::midi_message;
using midi::midi_message_list;

namespace {

std::vector<std::pair<int32_t, int>> order_of(const midi_message_list& list) {
    std::vector<std::pair<int32_t, int>> out;
    for (const midi_message& m : list) out.emplace_back(m.offset, m.data1());
    return out;
}

} // namespace

TEST(midi_message, fields_and_kinds) {
    const midi_message bytes_form({0x93, 60, 100}, 12);
    const midi_message field_form(0x93, 60, 100, midi_message::posted, 12);
    EXPECT_EQ(bytes_form.status(), 0x93);
    EXPECT_EQ(bytes_form.kind(), 0x90);
    EXPECT_EQ(bytes_form.channel(), 3);
    EXPECT_EQ(bytes_form.data2(), 100);
    EXPECT_EQ(bytes_form.offset, 12);
    EXPECT_EQ(field_form.flags, midi_message::posted);
    EXPECT_EQ(midi_message({0xF8, 0, 0}, 0).kind(), 0xF8);
    EXPECT_EQ(sizeof(midi::midi_message_node), 32u) << "list nodes share the 32-byte pool";
}

TEST(midi_message_list, sorted_inserts_moves_and_appends) {
    midi_message_list list;
    list.reserve(64);
    for (const auto& [offset, key] : {std::pair{5, 1}, {2, 2}, {5, 3}, {9, 4}, {2, 5}, {0, 6}})
        list.insert_sorted(midi_message({0x90, uint8_t(key), 100}, offset));
    const std::vector<std::pair<int32_t, int>> sorted = {{0, 6}, {2, 2}, {2, 5}, {5, 1}, {5, 3}, {9, 4}};
    EXPECT_EQ(order_of(list), sorted);

    midi_message_list moved(std::move(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(order_of(moved), sorted);
    midi_message_list other;
    other.push_back(midi_message({0x80, 1, 0}, 99));
    other = std::move(moved);
    EXPECT_EQ(order_of(other), sorted);
    other.push_back(midi_message({0x80, 7, 0}, 1)); // unordered append
    EXPECT_EQ(other.back().data1(), 7);
}

// A whole list merged in at once lands where one insert_sorted after the other would put each
// message, whatever order it comes in: in order, reversed, shuffled, with many equal offsets.
TEST(midi_message_list, merging_a_list_places_each_message_as_sorted_inserts_would) {
    std::mt19937 random(11);
    const auto shuffled = [&](int count, int offsets) {
        std::vector<std::pair<int32_t, int>> out;
        for (int i = 0; i < count; ++i) out.emplace_back(int32_t(random() % unsigned(offsets)), i % 128);
        return out;
    };
    std::vector<std::pair<int32_t, int>> ascending, descending;
    for (int i = 0; i < 300; ++i) {
        ascending.emplace_back(i / 3, i % 128);
        descending.emplace_back(99 - i / 3, i % 128);
    }
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, int>> queued, arriving;
    } cases[] = {
        {"in order, after the queued", {{0, 1}, {3, 2}}, ascending},
        {"reversed", {{5, 1}, {50, 2}, {50, 3}}, descending},
        {"shuffled, few offsets", shuffled(40, 4), shuffled(1000, 4)},
        {"shuffled, many offsets", shuffled(40, 256), shuffled(1000, 256)},
        {"into nothing", {}, shuffled(333, 16)},
        {"nothing arriving", shuffled(10, 16), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        midi_message_list one_by_one, merged, arriving;
        one_by_one.reserve(2 * (c.queued.size() + c.arriving.size()));
        for (const auto& [offset, key] : c.queued) {
            one_by_one.insert_sorted(midi_message({0x90, uint8_t(key), 100}, offset));
            merged.insert_sorted(midi_message({0x90, uint8_t(key), 100}, offset));
        }
        for (const auto& [offset, key] : c.arriving) {
            one_by_one.insert_sorted(midi_message({0x90, uint8_t(key), 100}, offset));
            arriving.push_back(midi_message({0x90, uint8_t(key), 100}, offset));
        }
        merged.merge_sorted(arriving);
        EXPECT_TRUE(arriving.empty());
        EXPECT_EQ(order_of(merged), order_of(one_by_one));
    }
}
