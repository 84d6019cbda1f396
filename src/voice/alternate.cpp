#include "voice/alternate.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "voice/random_unit.h"

namespace dsp::sampler {

namespace {

// A timer has run out when it is at most the note's offset.
bool run_out(int32_t timer, int32_t offset) noexcept { return timer <= offset; }

// offset + the time's frames, held to what a timer holds.
int32_t timer_from(int32_t offset, const values::time_frames_base& time) noexcept {
    const int64_t end = int64_t(offset) + int64_t(time.get_frames());
    return end > INT32_MAX ? INT32_MAX : int32_t(end);
}

int32_t counted_down(int32_t timer, int32_t frames) noexcept {
    const int64_t left = int64_t(timer) - int64_t(frames);
    return left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : int32_t(left);
}

} // namespace

// ---- alternate_info ----

alternate_info::alternate_info(std::string_view name, int32_t id, int32_t own_section)
    : main_slots(slot_count), counter_slots(slot_count), own_section_id(own_section), name_(name), id_(id) {}

alternate_info::~alternate_info() = default;

void alternate_info::set_sample_rate(float sample_rate) noexcept {
    sequence_time.set_sample_rate(sample_rate);
    counter_window_start.set_sample_rate(sample_rate);
    counter_window_end.set_sample_rate(sample_rate);
    counter_time.set_sample_rate(sample_rate);
    repeat_window.set_sample_rate(sample_rate);
    counter_repeat_window.set_sample_rate(sample_rate);
}

// ---- alternate ----

alternate::alternate(std::string_view name, int32_t id, int32_t own_section)
    : alternate_info(name, id, own_section) {
    random_touch_on_construction();
}

alternate::alternate(const alternate& other)
    : alternate_info(other),
      main_slot_(other.main_slot_),
      counter_slot_(other.counter_slot_),
      active_list_(other.active_list_),
      sequence_timer_(other.sequence_timer_),
      counter_timer_(other.counter_timer_),
      window_start_timer_(other.window_start_timer_),
      window_end_timer_(other.window_end_timer_),
      repeat_timer_(other.repeat_timer_),
      main_sections_(other.main_sections_),
      counter_sections_(other.counter_sections_),
      own_section_(other.own_section_) {
    random_touch_on_construction();
}

alternate::~alternate() = default;

bool alternate_info::contains_section(int32_t section_id) const noexcept {
    if (section_id == 0) return false;
    const auto names = [&](const alternate_slot& slot) { return slot.section_id == section_id; };
    return std::any_of(main_slots.begin(), main_slots.end(), names) ||
           std::any_of(counter_slots.begin(), counter_slots.end(), names);
}

alternate_slot* alternate_info::find_slot(int32_t list, int32_t index) noexcept {
    std::vector<alternate_slot>& slots = list == 0 ? main_slots : counter_slots;
    if ((list != 0 && list != 1) || index < 0 || std::size_t(index) >= slots.size()) return nullptr;
    return &slots[std::size_t(index)];
}

const alternate_slot* alternate_info::find_slot(int32_t list, int32_t index) const noexcept {
    return const_cast<alternate_info*>(this)->find_slot(list, index);
}

bool alternate_info::toggle_slot_off(int32_t list, int32_t index) noexcept {
    alternate_slot* slot = find_slot(list, index);
    if (slot == nullptr) return false;
    std::atomic_ref<uint8_t>(slot->flags).fetch_xor(alternate_slot::flag_off, std::memory_order_relaxed);
    return true;
}

bool alternate_info::set_slot_section(int32_t list, int32_t index, int32_t section_id) noexcept {
    alternate_slot* slot = find_slot(list, index);
    if (slot == nullptr) return false;
    std::atomic_ref<int32_t>(slot->section_id).store(section_id, std::memory_order_relaxed);
    return true;
}

uint8_t alternate_info::slot_flags(const alternate_slot& slot) noexcept {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(slot.flags)).load(std::memory_order_relaxed);
}

int32_t alternate_info::slot_section(const alternate_slot& slot) noexcept {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(slot.section_id)).load(std::memory_order_relaxed);
}

void alternate::resolve_sections(const keygroups& sections) {
    const auto resolve = [&](const std::vector<alternate_slot>& slots, section_array& out) {
        out.fill(nullptr);
        for (std::size_t i = 0; i < slots.size() && i < slot_count; ++i) {
            const int32_t id = slot_section(slots[i]);
            if (!(slot_flags(slots[i]) & alternate_slot::flag_off) && id != 0) out[i] = sections.find_by_id(id);
        }
    };
    resolve(main_slots, main_sections_);
    resolve(counter_slots, counter_sections_);
    own_section_ = sections.find_by_id(own_section_id);
}

void alternate::reset_counter() noexcept {
    main_slot_ = main_start_slot.get();
    counter_slot_ = -1;
    active_list_ = list_main;
    sequence_timer_ = 0;
}

void alternate::reset_on_key(int32_t key) noexcept {
    if (reset_key == reset_learn) reset_key = key;
    if (key == reset_key) reset_counter();
}

int32_t alternate::counter_candidate(int32_t offset) noexcept {
    const bool wanted = active_list_ == list_counter
                            ? !run_out(counter_timer_, offset)
                            : run_out(window_start_timer_, offset) && !run_out(window_end_timer_, offset);
    if (!wanted || has_flag(flag_no_counter)) return -1;
    const int32_t candidate = counter_slot_ == -1 ? counter_start_slot.get() : next_counter_slot(counter_slot_);
    return first_counter_slot_from(candidate);
}

bool alternate::will_use_counter(int32_t offset) noexcept {
    return !run_out(sequence_timer_, offset) && counter_candidate(offset) != -1;
}

bool alternate::accepts_key(int32_t key, int32_t offset) noexcept {
    return will_use_counter(offset) ? counter_keys.holds(key) : main_keys.holds(key);
}

keygroup* alternate::select_section(int32_t offset, int32_t, int32_t) noexcept {
    if (has_flag(flag_hold) || !run_out(repeat_timer_, offset)) {
        // A repeat (or hold): the section of the last note again, no search.
        if (active_list_ == list_counter) {
            restart_counter_timers(offset);
            return counter_slot_ >= 0 ? get_counter_section(std::size_t(counter_slot_)) : nullptr;
        }
        restart_main_timers(offset);
        return main_slot_ >= 0 ? get_main_section(std::size_t(main_slot_)) : nullptr;
    }
    int32_t candidate = main_slot_;
    if (!run_out(sequence_timer_, offset)) {
        const int32_t slot = counter_candidate(offset);
        if (slot != -1) {
            counter_slot_ = slot;
            active_list_ = list_counter;
            restart_counter_timers(offset);
            return counter_sections_[std::size_t(slot)];
        }
        candidate = next_main_slot(main_slot_);
    }
    const int32_t slot = first_main_slot_from(candidate);
    if (slot == -1) return nullptr;
    main_slot_ = slot;
    active_list_ = list_main;
    restart_main_timers(offset);
    return main_sections_[std::size_t(slot)];
}

keygroup* alternate::current_section() const noexcept {
    if (active_list_ == list_counter)
        return counter_slot_ >= 0 ? get_counter_section(std::size_t(counter_slot_)) : nullptr;
    return main_slot_ >= 0 ? get_main_section(std::size_t(main_slot_)) : nullptr;
}

void alternate::advance_timers(int32_t frames) noexcept {
    sequence_timer_ = counted_down(sequence_timer_, frames);
    counter_timer_ = counted_down(counter_timer_, frames);
    window_start_timer_ = counted_down(window_start_timer_, frames);
    window_end_timer_ = counted_down(window_end_timer_, frames);
    repeat_timer_ = counted_down(repeat_timer_, frames);
}

void alternate::restart_main_timers(int32_t offset) noexcept {
    sequence_timer_ = timer_from(offset, sequence_time);
    window_start_timer_ = timer_from(offset, counter_window_start);
    window_end_timer_ = timer_from(offset, counter_window_end);
    repeat_timer_ = timer_from(offset, repeat_window);
}

void alternate::restart_counter_timers(int32_t offset) noexcept {
    sequence_timer_ = timer_from(offset, sequence_time);
    counter_timer_ = timer_from(offset, counter_time);
    repeat_timer_ = timer_from(offset, counter_repeat_window);
}

void alternate::set_automation_value(int32_t index, float value) noexcept {
    const bool on = value == 1.0f;
    switch (index) {
    case 0:
        set_flag(flag_bypass, on);
        break;
    case 1:
        if (on) reset_counter();
        break;
    case 2:
        set_flag(flag_hold, on);
        break;
    default:
        break;
    }
}

tagged_value alternate::get_automation_value(int32_t index) const noexcept {
    switch (index) {
    case 0:
        return tagged_value::of(has_flag(flag_bypass) ? 1.0 : 0.0);
    case 1:
        return tagged_value::of(0.0);
    case 2:
        return tagged_value::of(has_flag(flag_hold) ? 1.0 : 0.0);
    default:
        return {};
    }
}

int32_t alternate::first_filled(const section_array& sections, std::size_t count, int32_t i) noexcept {
    if (i < 0 || count == 0) return -1;
    std::size_t slot = std::size_t(i) % count;
    for (std::size_t tried = 0; tried < count; ++tried) {
        if (sections[slot]) return int32_t(slot);
        slot = slot + 1 == count ? 0 : slot + 1;
    }
    return -1;
}

int32_t alternate::next_slot(float chance, const section_array& sections, std::size_t count, int32_t current) noexcept {
    if (chance != 0.0f && !(chance < float(random_unit() * 100.0))) {
        int32_t filled = 0;
        for (std::size_t i = 0; i < count; ++i) filled += sections[i] ? 1 : 0;
        // Two filled slots simply alternate; a draw needs three or more.
        if (filled > 2) {
            int32_t k = int32_t(double(filled - 1) * random_unit() + 0.5);
            k = k < 0 ? 0 : k > filled - 1 ? filled - 1 : k;
            int32_t drawn = -1;
            for (std::size_t i = 0, seen = 0; i < slot_count && drawn == -1; ++i)
                if (sections[i] && int32_t(seen++) == k) drawn = int32_t(i);
            if (drawn == -1) return current;
            if (drawn != current) return drawn;
        }
    }
    const int32_t next = current + 1;
    return next >= int32_t(count) ? 0 : next;
}

} // namespace dsp::sampler
