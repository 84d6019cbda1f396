// The receiver's MIDI queues: the block offset moves each message, equal offsets keep the
// order they came in, and each of the 32 ports has a queue of its own.
#include "plugin/effect_automation_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vst/audio_effect.h"

namespace {

using VST::quendel::effect_automation_receiver;

intptr_t silent_host(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

// The queues never reach the plug-in object; it only has to exist.
struct quiet_effect : platform::vst::audio_effect {
    quiet_effect() : audio_effect(&silent_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

// "port:offset:data1" of every message due in a block of that many frames.
std::vector<std::string> due(effect_automation_receiver& receiver, int32_t frames, std::size_t limit = 1000) {
    std::vector<std::string> out;
    receiver.take_due(frames, limit, [&](int32_t port, const midi::midi_message& m) {
        out.push_back(std::to_string(port) + ":" + std::to_string(m.offset) + ":" + std::to_string(m.data1()));
    });
    return out;
}

TEST(EffectAutomationReceiver, BlockOffsetsOrderAndPorts) {
    quiet_effect effect;
    effect_automation_receiver receiver(effect, nullptr);
    const auto note = [](uint8_t key, int32_t offset) { return midi::midi_message(0x90, key, 100, 0, offset); };

    receiver.set_block_offset(64);
    receiver.send_midi(0, note(1, 10));   // at 74
    receiver.send_midi(0, note(2, 0));    // at 64, before it
    receiver.set_block_offset(0);
    receiver.send_midi(0, note(3, 74));   // equal to the first: after it
    receiver.send_midi(0, note(4, 64));   // equal to the second: after it
    receiver.send_midi(31, note(5, 0));   // the last port
    receiver.send_midi(-1, note(6, 0));   // no such ports
    receiver.send_midi(32, note(7, 0));
    EXPECT_EQ(receiver.queued_count(0), 4u);
    EXPECT_EQ(receiver.queued_count(31), 1u);
    EXPECT_EQ(due(receiver, 70), (std::vector<std::string>{"0:64:2", "0:64:4", "31:0:5"}));
    EXPECT_EQ(due(receiver, 10), (std::vector<std::string>{"0:4:1", "0:4:3"})) << "moved back by the block before";
    EXPECT_EQ(receiver.queued_count(0), 0u);

    // What finds no room waits, in order, and is due at once in the next block.
    for (uint8_t key = 1; key <= 4; ++key) receiver.send_midi(key % 2, note(key, 5 * key));
    EXPECT_EQ(due(receiver, 100, 3), (std::vector<std::string>{"0:10:2", "0:20:4", "1:5:1"}));
    EXPECT_EQ(due(receiver, 100, 3), (std::vector<std::string>{"1:-85:3"}));
}

} // namespace
