#pragma once
// The plug-in object's receiver of what the engine sends out: host-parameter feedback is
// noted and goes to the host as automation once the engine's locks are let go, MIDI messages
// wait in one queue per port, ordered by frame offset, until the plug-in hands the block's
// messages to the host after the block.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/containers/latest_values.h"
#include "engine/automation/automation_receiver.h"
#include "modulation/midi_message.h"
#include "plugin/host_parameter_values.h"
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
    effect_automation_receiver(platform::vst::audio_effect& effect, host_parameter_values* parameter_values);
    effect_automation_receiver(const effect_automation_receiver&) = delete;
    effect_automation_receiver& operator=(const effect_automation_receiver&) = delete;
    // Empties the 32 queues.
    ~effect_automation_receiver() override;

    // The value is noted for the host only: the engine that sent it already holds it, and
    // feeding it back in would re-enter the automation that is sending it. The host hears of
    // it from deliver_host_parameters: it may answer with setParameter, which takes the locks
    // the sender may hold now. Indices outside the plug-in's parameters are dropped.
    void host_parameter_changed(int32_t index, float value) override;
    // The parameter's value becomes the one its target gives it, unless the host or an edit set
    // it after the stamp; noted for the host as a value of its own (an automate call outside any
    // gesture) only when it changed.
    uint64_t host_parameter_stamp(int32_t index) override;
    void host_parameter_follows(int32_t index, float value, uint64_t stamp) override;
    // The values noted so far are the host's already: at the start, before the host built its
    // controls from the parameters.
    void forget_host_parameters() noexcept;
    // audioMasterAutomate for every parameter noted since, with its latest value, lowest first
    // (through the plug-in's tell_host_of_edit, which may hand it to the audio thread).
    void deliver_host_parameters() override;
    // A copy, its offset moved by the current block offset; ports outside 0..31 are dropped.
    void send_midi(int32_t port, const midi::midi_message& message) override;

    // Where in the host's block the engine's current block starts.
    void set_block_offset(int32_t frames) noexcept { block_offset_ = frames; }
    int32_t get_block_offset() const noexcept { return block_offset_; }

    // Audio thread, after a block of that many frames: visits at most limit queued messages
    // due in it (offset below frames), port by port in offset order, and removes them; the
    // offsets of the others move back by frames, so a due message that found no room is due
    // at once in the next block, still in order. visit(port, message) must not throw.
    template <class Visit>
    std::size_t take_due(int32_t frames, std::size_t limit, Visit&& visit) noexcept {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        std::size_t taken = 0;
        for (int32_t port = 0; port < port_count; ++port) {
            midi::midi_message_list& queue = queues_[std::size_t(port)];
            while (taken < limit && !queue.empty() && queue.front().offset < frames) {
                visit(port, queue.front());
                queue.pop_front();
                ++taken;
            }
            for (midi::midi_message& waiting : queue) waiting.offset -= frames;
        }
        return taken;
    }

    std::size_t queued_count(int32_t port);
    void clear() noexcept;

private:
    static constexpr std::size_t noted_count = 128;

    platform::vst::audio_effect& effect_;
    host_parameter_values* parameter_values_;
    // The parameters noted and not yet delivered, each with its latest value.
    Container::latest_values<float, noted_count> noted_;
    platform::sys::spin_lock lock_;
    std::array<midi::midi_message_list, port_count> queues_;
    int32_t block_offset_ = 0;
};

} // namespace VST::quendel
