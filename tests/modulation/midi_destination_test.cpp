#include "modulation/midi_destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int g_destroyed = 0;

class recording_destination : public midi::host::midi_destination {
public:
    ~recording_destination() override { ++g_destroyed; }
    void receive_bytes(const uint8_t* bytes, std::size_t count, uint32_t) override {
        received.append(reinterpret_cast<const char*>(bytes), count);
    }
    void receive_messages(const midi::midi_message_list&) override {}
    std::string received;
};

TEST(midi_destination_list, delivers_in_list_order_and_lets_go_of_its_receivers) {
    g_destroyed = 0;
    auto* kept = new recording_destination;
    kept->add_reference(); // the test's own hold
    {
        midi::host::midi_destination_list list;
        auto* owned = new recording_destination;
        list.add(owned);
        list.add(kept);
        const uint8_t bytes[] = {0x90, 0x3C, 0x64};
        list.send_bytes(bytes, 3);
        EXPECT_EQ(owned->received, "\x90\x3C\x64");
        EXPECT_EQ(kept->received, "\x90\x3C\x64");
        EXPECT_TRUE(list.remove(owned)); // the list's was the only reference
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_FALSE(list.remove(owned));
        EXPECT_EQ(list.size(), 1u);
    }
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(kept->get_reference_count(), 1);
    if (kept->remove_reference() == 0) delete kept;
    EXPECT_EQ(g_destroyed, 2);
}

TEST(midi_message_list, insert_sorted_keeps_arrival_order_within_one_offset) {
    midi::midi_message_list list;
    const int32_t offsets[] = {5, 0, 5, 3, 0};
    for (uint8_t i = 0; i < 5; ++i) list.insert_sorted({{uint8_t(0x90), i, 100}, offsets[i]});
    std::vector<std::pair<int32_t, int>> order;
    for (const midi::midi_message& m : list) order.emplace_back(m.offset, m.data[1]);
    const std::vector<std::pair<int32_t, int>> expected = {{0, 1}, {0, 4}, {3, 3}, {5, 0}, {5, 2}};
    EXPECT_EQ(order, expected);
}

} // namespace
