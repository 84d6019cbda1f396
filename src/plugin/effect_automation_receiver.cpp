#include "plugin/effect_automation_receiver.h"

#include "vst/audio_effect.h"

namespace VST::quendel {

using hold = platform::sys::scoped_lock<platform::sys::spin_lock>;

effect_automation_receiver::effect_automation_receiver(platform::vst::audio_effect& effect,
                                                       std::atomic<float>* parameter_values)
    : effect_(effect), parameter_values_(parameter_values) {
    midi::midi_message_list::reserve_nodes(int64_t(reserved_messages));
}

effect_automation_receiver::~effect_automation_receiver() { clear(); }

void effect_automation_receiver::host_parameter_changed(int32_t index, float value) {
    if (index < 0 || index >= effect_.getNumParams() || index >= noted_count) return;
    if (parameter_values_) parameter_values_[index].store(value, std::memory_order_relaxed);
    noted_values_[std::size_t(index)].store(value, std::memory_order_relaxed);
    noted_[std::size_t(index / 64)].fetch_or(uint64_t(1) << (index % 64), std::memory_order_release);
}

void effect_automation_receiver::deliver_host_parameters() {
    for (std::size_t word = 0; word < noted_.size(); ++word) {
        // Taken before the calls: a parameter noted again meanwhile is delivered next time.
        uint64_t bits = noted_[word].exchange(0, std::memory_order_acq_rel);
        while (bits != 0) {
            const int bit = __builtin_ctzll(bits);
            bits &= bits - 1;
            const int32_t index = int32_t(word * 64) + bit;
            effect_.callHost(audioMasterAutomate, index, 0, nullptr,
                             noted_values_[std::size_t(index)].load(std::memory_order_relaxed));
        }
    }
}

void effect_automation_receiver::send_midi(int32_t port, const midi::midi_message& message) {
    if (port < 0 || port >= port_count) return;
    midi::midi_message copy = message;
    copy.offset += block_offset_;
    hold lock(lock_);
    queues_[std::size_t(port)].insert_sorted(copy);
}

std::size_t effect_automation_receiver::queued_count(int32_t port) {
    if (port < 0 || port >= port_count) return 0;
    hold lock(lock_);
    return queues_[std::size_t(port)].size();
}

void effect_automation_receiver::clear() noexcept {
    hold lock(lock_);
    for (midi::midi_message_list& queue : queues_) queue.clear();
}

} // namespace VST::quendel
