// The receiver's MIDI queues: the block offset moves each message, equal offsets keep the
// order they came in, and each of the 32 ports has a queue of its own. Host parameters that
// follow their targets: the value at once, the host told only of a change.
#include "plugin/effect_automation_receiver.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <utility>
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

// Records the automate calls the receiver hands it.
struct listening_effect : platform::vst::audio_effect {
    listening_effect() : audio_effect(&silent_host, 1, 8) {}
    void processReplacing(float**, float**, int32_t) override {}
    bool tell_host_of_edit(int32_t opcode, int32_t index, float value) override {
        if (opcode == audioMasterAutomate) told.emplace_back(index, value);
        return true;
    }
    std::vector<std::pair<int32_t, float>> taken() { return std::exchange(told, {}); }
    std::vector<std::pair<int32_t, float>> told;
};

TEST(EffectAutomationReceiver, AParameterThatFollowsItsTargetIsToldOnlyWhenItChanged) {
    using told = std::vector<std::pair<int32_t, float>>;
    listening_effect effect;
    VST::quendel::host_parameter_values values;
    effect_automation_receiver receiver(effect, &values);
    const auto follow = [&](int32_t index, float value) {
        receiver.host_parameter_follows(index, value, receiver.host_parameter_stamp(index));
    };
    follow(3, 0.5f);
    follow(5, 0.0f); // what it reads already
    EXPECT_FLOAT_EQ(values.get(3), 0.5f) << "read back before the host hears of it";
    EXPECT_TRUE(effect.told.empty());
    receiver.deliver_host_parameters();
    EXPECT_EQ(effect.taken(), (told{{3, 0.5f}}));

    follow(3, 0.5f);
    follow(-1, 0.5f);
    follow(8, 0.5f);
    receiver.deliver_host_parameters();
    EXPECT_TRUE(effect.taken().empty()) << "no change, and no such parameters";

    // Noted at the start, before the host built its controls: forgotten, the value kept.
    follow(3, 0.25f);
    receiver.forget_host_parameters();
    receiver.deliver_host_parameters();
    EXPECT_TRUE(effect.taken().empty());
    EXPECT_FLOAT_EQ(values.get(3), 0.25f);
    // An edit's feedback is told whatever the value.
    receiver.host_parameter_changed(3, 0.25f);
    receiver.deliver_host_parameters();
    EXPECT_EQ(effect.taken(), (told{{3, 0.25f}}));

    // A value the host or an edit wrote after the target was looked at stays, and nobody
    // hears of the target's older one.
    for (const bool by_host : {true, false}) {
        SCOPED_TRACE(by_host ? "the host's write" : "an edit's feedback");
        const uint64_t looked = receiver.host_parameter_stamp(4);
        if (by_host) {
            values.set(4, 0.9f);
        } else {
            receiver.host_parameter_changed(4, 0.9f);
            receiver.deliver_host_parameters();
            effect.taken();
        }
        receiver.host_parameter_follows(4, 0.7439f, looked);
        receiver.deliver_host_parameters();
        EXPECT_FLOAT_EQ(values.get(4), 0.9f);
        EXPECT_TRUE(effect.taken().empty());
        values.set(4, 0.0f);
    }
}

} // namespace
