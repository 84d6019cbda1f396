#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vsthost/midi_bytes.h"
#include "vsthost/vst_plugin.h"

namespace {

using bytes = std::vector<uint8_t>;

struct delivered_event {
    bytes data;
    int32_t delta;
    bool operator==(const delivered_event&) const = default;
};

// An AEffect that only records what effProcessEvents brings.
struct event_sink {
    AEffect effect{};
    int calls = 0;
    std::vector<delivered_event> events;
    bool well_formed = true;

    event_sink() {
        effect.magic = kEffectMagic;
        effect.object = this;
        effect.dispatcher = &dispatch;
    }
    static intptr_t dispatch(AEffect* e, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
        auto* self = static_cast<event_sink*>(e->object);
        if (opcode != effProcessEvents) return 0;
        ++self->calls;
        auto* list = static_cast<VstEvents*>(ptr);
        VstEvent** slots = VstEventSlots(list);
        if (list->reserved != 0 || slots[list->numEvents] != nullptr) self->well_formed = false;
        for (int32_t i = 0; i < list->numEvents; ++i) {
            const auto* m = reinterpret_cast<const VstMidiEvent*>(slots[i]);
            if (m->type != kVstMidiType || m->byteSize != 24 || m->flags != 0 || m->midiData[3] != 0)
                self->well_formed = false;
            self->events.push_back({bytes(m->midiData, m->midiData + 3), m->deltaFrames});
        }
        return 1;
    }
};

struct raw_case {
    const char* name;
    bytes input;
    std::vector<bytes> expected; // each event's three bytes
};

const raw_case raw_cases[] = {
    {"note on", {0x90, 0x3C, 0x64}, {{0x90, 0x3C, 0x64}}},
    {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x64}, {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}}},
    {"running status of a two-byte message", {0xC0, 0x05, 0x06}, {{0xC0, 0x05, 0x00}, {0xC0, 0x06, 0x00}}},
    {"real time inside running status",
     {0x90, 0x3C, 0x64, 0xF8, 0x3E, 0x64},
     {{0x90, 0x3C, 0x64}, {0xF8, 0x00, 0x00}, {0x90, 0x3E, 0x64}}},
    {"system common ends running status", {0x90, 0x3C, 0x64, 0xF6, 0x3E, 0x64}, {{0x90, 0x3C, 0x64}, {0xF6, 0, 0}}},
    {"system exclusive ends the stream", {0x90, 0x3C, 0x64, 0xF0, 0x01}, {{0x90, 0x3C, 0x64}}},
    {"system exclusive first", {0xF0, 0x7E, 0xF7, 0x90, 0x3C, 0x64}, {}},
    {"meta without data", {0xFF, 0x00, 0x00}, {{0xFF, 0x00, 0x00}}},
    {"meta with data is skipped", {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x80, 0x3C, 0x00}, {{0x80, 0x3C, 0x00}}},
    {"meta longer than the input", {0xFF, 0x01, 0x05, 0x41}, {}},
    {"meta cut short", {0xFF, 0x00}, {}},
    {"note on cut short", {0x90, 0x3C}, {}},
    {"message cut short after a whole one", {0x90, 0x3C, 0x64, 0xB0, 0x07}, {{0x90, 0x3C, 0x64}}},
    {"running status cut short", {0x90, 0x3C, 0x64, 0x3E}, {{0x90, 0x3C, 0x64}}},
    {"leading data bytes are skipped", {0x3C, 0x64, 0x90, 0x3C, 0x64}, {{0x90, 0x3C, 0x64}}},
    {"song position has three bytes", {0xF2, 0x01, 0x02}, {{0xF2, 0x01, 0x02}}},
    {"song select has two", {0xF3, 0x05, 0x90, 0x3C, 0x64}, {{0xF3, 0x05, 0x00}, {0x90, 0x3C, 0x64}}},
    {"pitch bend", {0xE1, 0x00, 0x40}, {{0xE1, 0x00, 0x40}}},
    {"empty", {}, {}},
};

TEST(vst_midi_destination, converts_raw_bytes_to_events) {
    for (const raw_case& c : raw_cases) {
        SCOPED_TRACE(c.name);
        event_sink sink;
        vst::vst_plugin::vst_midi_destination destination(&sink.effect);
        destination.receive_bytes(c.input.data(), c.input.size());
        std::vector<bytes> got;
        for (const delivered_event& e : sink.events) {
            got.push_back(e.data);
            EXPECT_EQ(e.delta, 0);
        }
        EXPECT_EQ(got, c.expected);
        // No events, no call.
        EXPECT_EQ(sink.calls, c.expected.empty() ? 0 : 1);
        EXPECT_TRUE(sink.well_formed);
    }
}

TEST(vst_midi_destination, converts_a_message_list_with_frame_offsets) {
    event_sink sink;
    vst::vst_plugin::vst_midi_destination destination(&sink.effect);
    midi::midi_message_list messages;
    destination.receive_messages(messages);
    EXPECT_EQ(sink.calls, 0);

    messages.insert_sorted({{0x80, 0x3C, 0x00}, 100});
    messages.insert_sorted({{0x90, 0x3C, 0x64}, 3});
    destination.receive_messages(messages);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_TRUE(sink.well_formed);
    const std::vector<delivered_event> expected = {{{0x90, 0x3C, 0x64}, 3}, {{0x80, 0x3C, 0x00}, 100}};
    EXPECT_EQ(sink.events, expected);
}

TEST(vst_midi_destination, a_buffer_sized_ahead_does_not_move_while_blocks_fit) {
    event_sink sink;
    vst::vst_plugin::vst_midi_destination destination(&sink.effect);
    destination.reserve_events(1000);
    EXPECT_GE(destination.get_event_capacity(), 1000u);
    midi::midi_message_list messages;
    messages.reserve(1000);
    for (int i = 0; i < 1000; ++i) messages.insert_sorted({{0x90, uint8_t(i % 128), 1}, i});
    destination.receive_messages(messages);
    const VstEvents* first = destination.get_events();
    EXPECT_EQ(first->numEvents, 1000);
    for (int block = 0; block < 3; ++block) {
        destination.receive_messages(messages);
        EXPECT_EQ(destination.get_events(), first);
    }
    EXPECT_EQ(sink.events.size(), 4000u);
    // Raw bytes need room for their events only, not for every byte.
    std::vector<uint8_t> raw;
    for (int i = 0; i < 1000; ++i) raw.insert(raw.end(), {0x90, uint8_t(i % 128), 1});
    destination.receive_bytes(raw.data(), raw.size());
    EXPECT_EQ(destination.get_events(), first);
    EXPECT_EQ(destination.get_events()->numEvents, 1000);
    // A block larger than ever prepared for still gets through.
    for (int i = 0; i < 500; ++i) messages.insert_sorted({{0x80, uint8_t(i % 128), 0}, 2000 + i});
    destination.receive_messages(messages);
    EXPECT_EQ(destination.get_events()->numEvents, 1500);
}

TEST(midi_message_length, by_status_byte) {
    const std::pair<uint8_t, std::size_t> cases[] = {
        {0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xB0, 3}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xF0, 0},
        {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 1}, {0xF7, 1}, {0xF8, 1}, {0xFE, 1}, {0xFF, 0},
    };
    for (const auto& [status, length] : cases) EXPECT_EQ(vst::midi_message_length(status), length) << int(status);
}

} // namespace
