#pragma once
// The plug-in object's receiver of what the engine sends out: host-parameter feedback goes
// to the host as automation at once, MIDI messages wait in one queue per port, ordered by
// frame offset, until the plug-in hands the block's messages to the host after the block.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/automation_receiver.h"
#include "modulation/midi_message.h"
#include "sys/spin_lock.h"

namespace platform::vst {
class audio_effect;
}

namespace VST::quendel {

class effect_automation_receiver : public automation_receiver {
public:
    static constexpr int32_t port_count = 32;
    // Messages the shared node pool keeps free for the queues, so queueing in a block takes
    // nothing from the heap.
    static constexpr std::size_t reserved_messages = 1024;

    // parameter_values: the plug-in's last value of each of its parameters, which
    // feedback keeps up to date.
    effect_automation_receiver(platform::vst::audio_effect& effect, std::atomic<float>* parameter_values);
    effect_automation_receiver(const effect_automation_receiver&) = delete;
    effect_automation_receiver& operator=(const effect_automation_receiver&) = delete;
    // Empties the 32 queues.
    ~effect_automation_receiver() override;

    // The value goes to the host only: the engine that sent it already holds it, and feeding
    // it back in would re-enter the automation that is sending it.
    void host_parameter_changed(int32_t index, float value) override;
    // A copy, its offset moved by the current block offset; ports outside 0..31 are dropped.
    void send_midi(int32_t port, const midi::midi_message& message) override;

    // Where in the host's block the engine's current block starts.
    void set_block_offset(int32_t frames) noexcept { block_offset_ = frames; }
    int32_t get_block_offset() const noexcept { return block_offset_; }

    // Audio thread, after a block of that many frames: visits every queued message due in
    // it (offset below frames), port by port in offset order, and removes it; the offsets of
    // the others move back by frames. visit(port, message) must not throw.
    template <class Visit>
    void take_due(int32_t frames, Visit&& visit) noexcept {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        for (int32_t port = 0; port < port_count; ++port) {
            midi::midi_message_list& queue = queues_[std::size_t(port)];
            while (!queue.empty() && queue.front().offset < frames) {
                visit(port, queue.front());
                queue.pop_front();
            }
            for (midi::midi_message& waiting : queue) waiting.offset -= frames;
        }
    }

    std::size_t queued_count(int32_t port);
    void clear() noexcept;

private:
    platform::vst::audio_effect& effect_;
    std::atomic<float>* parameter_values_;
    platform::sys::spin_lock lock_;
    std::array<midi::midi_message_list, port_count> queues_;
    int32_t block_offset_ = 0;
};

} // namespace VST::quendel
