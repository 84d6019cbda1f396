#include "plugin/effect_automation_receiver.h"

#include "vst/audio_effect.h"

namespace VST::quendel {

using hold = platform::sys::scoped_lock<platform::sys::spin_lock>;

effect_automation_receiver::effect_automation_receiver(platform::vst::audio_effect& effect,
                                                       host_parameter_values* parameter_values)
    : effect_(effect), parameter_values_(parameter_values) {
    midi::midi_message_list::reserve_nodes(int64_t(reserved_messages));
}

effect_automation_receiver::~effect_automation_receiver() { clear(); }

void effect_automation_receiver::host_parameter_changed(int32_t index, float value) {
    if (index < 0 || index >= effect_.getNumParams()) return;
    if (parameter_values_) parameter_values_->set(std::size_t(index), value);
    noted_.note(std::size_t(index), value);
}

uint64_t effect_automation_receiver::host_parameter_stamp(int32_t index) {
    return parameter_values_ && index >= 0 ? parameter_values_->stamp(std::size_t(index)) : 0;
}

void effect_automation_receiver::host_parameter_follows(int32_t index, float value, uint64_t stamp) {
    if (index < 0 || index >= effect_.getNumParams()) return;
    const bool changed = !parameter_values_ || parameter_values_->follow(std::size_t(index), stamp, value);
    if (changed) noted_.note(std::size_t(index), value);
}

void effect_automation_receiver::forget_host_parameters() noexcept {
    noted_.take_all([](std::size_t, float) {});
}

void effect_automation_receiver::deliver_host_parameters() {
    // Taken before each call: a parameter noted again meanwhile is delivered next time.
    noted_.take_all([&](std::size_t index, float value) {
        effect_.tell_host_of_edit(audioMasterAutomate, int32_t(index), value);
    });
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
