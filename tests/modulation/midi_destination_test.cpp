#include "modulation/midi_destination.h"

#include <gtest/gtest.h>

#include <memory>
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

TEST(midi_destination_list, delivers_in_list_order_and_owns_none_of_its_receivers) {
    g_destroyed = 0;
    recording_destination member; // as a receiver inside a larger object would be
    auto owned = std::make_unique<recording_destination>();
    {
        midi::host::midi_destination_list list;
        list.add(owned.get());
        list.add(&member);
        const uint8_t bytes[] = {0x90, 0x3C, 0x64};
        list.send_bytes(bytes, 3);
        EXPECT_EQ(owned->received, "\x90\x3C\x64");
        EXPECT_EQ(member.received, "\x90\x3C\x64");
        EXPECT_TRUE(list.remove(owned.get()));
        EXPECT_FALSE(list.remove(owned.get()));
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(g_destroyed, 0) << "removing lets go of the link, not of the receiver";
    }
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(member.get_reference_count(), 0);
    EXPECT_EQ(member.get_link_count(), 1) << "only the receiver's own hold is left";
}

TEST(midi_destination_list, a_receiver_that_goes_first_is_passed_over) {
    midi::host::midi_destination_list list;
    recording_destination stays;
    auto goes = std::make_unique<recording_destination>();
    list.add(goes.get());
    list.add(&stays);
    goes.reset();
    EXPECT_EQ(list.size(), 1u);
    const uint8_t bytes[] = {0xF8};
    list.send_bytes(bytes, 1);
    EXPECT_EQ(stays.received, "\xF8");
    recording_destination later;
    list.add(&later); // also lets go of the cut link
    EXPECT_EQ(list.size(), 2u);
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
