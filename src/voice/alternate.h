#pragma once
// Alternates: a different section for each note that passes, in turn through up to 16 main
// slots or at random with a set chance. A second list of up to 16 counter slots takes over for
// notes that follow a main note inside the counter window (repeated-note samples); notes closer
// together than the repeat window (a chord) all get the same section. Each alternate owns one
// section of the layer whose settings apply to every note that passes it.
//
// Times are in frames; the layer counts the five timers down once per block and every
// comparison is against the note's frame offset inside the block: a timer has run out when it
// is at most that offset. Selection runs on the thread that renders the layer, under its locks.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_module.h"
#include "voice/keygroup.h"

namespace dsp::sampler {

struct alternate_slot {
    static constexpr uint8_t flag_off = 1;

    int32_t section_id = 0; // 0 = empty
    uint8_t flags = 0;
};

struct key_range {
    int32_t lowest = 0;
    int32_t highest = 127;

    bool holds(int32_t key) const noexcept { return lowest <= key && key <= highest; }
};

// What an alternate stores.
class alternate_info : public performance {
public:
    static constexpr std::size_t slot_count = 16;
    // The times' rate until the layer gives the alternate its own.
    static constexpr float initial_rate = 44100.0f;
    static constexpr const char* default_name = "untitled new alternate";

    // Flags bits.
    static constexpr int32_t flag_bypass = 1;     // the alternate passes no notes
    static constexpr int32_t flag_no_counter = 2; // the counter list is never used
    static constexpr int32_t flag_hold = 4;       // every note replays the current section

    // Reset keys besides 0..127.
    static constexpr int32_t reset_none = -1;
    static constexpr int32_t reset_learn = -10;

    // The settings of a new alternate: empty slots, 30 s sequence time, counter window 0..300
    // ms, 30 ms repeat windows, full key ranges, no reset key.
    alternate_info(std::string_view name, int32_t id, int32_t own_section_id);
    alternate_info(const alternate_info& other) = default;
    alternate_info& operator=(const alternate_info&) = delete;
    ~alternate_info() override;

    void note_on() override {}
    void note_off() override {}

    const std::string& get_name() const noexcept { return name_; }
    void set_name(std::string_view name) { name_ = name; }
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }
    bool has_flag(int32_t flag) const noexcept { return (flags & flag) != 0; }
    void set_flag(int32_t flag, bool on) noexcept { flags = on ? flags | flag : flags & ~flag; }
    // Recomputes every time's frames.
    void set_sample_rate(float sample_rate) noexcept;
    // Whether a main or counter slot names the section (empty slots name none).
    bool contains_section(int32_t section_id) const noexcept;
    // The slot of list 0 (main) or 1 (counter); null outside the list.
    alternate_slot* find_slot(int32_t list, int32_t index) noexcept;
    const alternate_slot* find_slot(int32_t list, int32_t index) const noexcept;
    // The editor's edits of a slot. The flags byte is switched with one atomic exclusive-or and
    // the id stored whole, so that a reader meanwhile sees the old or the new value. False,
    // nothing changed, outside the list.
    bool toggle_slot_off(int32_t list, int32_t index) noexcept;
    bool set_slot_section(int32_t list, int32_t index, int32_t section_id) noexcept;
    static uint8_t slot_flags(const alternate_slot& slot) noexcept;
    static int32_t slot_section(const alternate_slot& slot) noexcept;

    std::vector<alternate_slot> main_slots;
    values::integer<0, 15> main_start_slot{0};
    // Percent chance that the next main slot is drawn at random.
    values::straight_float<0, 100, 1> main_chance{0.0f};
    // After this long without a note the current main slot plays again.
    values::time_frames<1> sequence_time{30000.0f, initial_rate, 0.0f, 99000.0f};
    // The counter window, after a main note.
    values::time_frames<1> counter_window_start{0.0f, initial_rate, 0.0f, 99000.0f};
    values::time_frames<1> counter_window_end{300.0f, initial_rate, 0.0f, 99000.0f};
    std::vector<alternate_slot> counter_slots;
    values::integer<0, 15> counter_start_slot{0};
    values::straight_float<0, 100, 1> counter_chance{0.0f};
    // Notes within this time of a counter note stay on the counter list.
    values::time_frames<1> counter_time{0.0f, initial_rate, 0.0f, 99000.0f};
    // The step of each list whose section the editor's section menu sets; stored and copied
    // only, and checked against the list wherever it is used (a file may bring any value).
    int32_t edited_main_step = 0;
    int32_t edited_counter_step = 0;
    key_range main_keys;
    values::integer<-60, 60> main_transpose{0};
    key_range counter_keys;
    values::integer<-60, 60> counter_transpose{0};
    // A note this soon after a main (counter) note replays that note's section.
    values::time_frames<1> repeat_window{30.0f, initial_rate, 0.0f, 9000.0f};
    values::time_frames<1> counter_repeat_window{30.0f, initial_rate, 0.0f, 9000.0f};
    int32_t own_section_id = 0;
    int32_t flags = 0;
    int32_t reset_key = reset_none;

private:
    std::string name_;
    int32_t id_;
};

class alternate : public alternate_info {
public:
    enum list : int32_t { list_main = 0, list_counter = 1 };

    alternate(std::string_view name, int32_t id, int32_t own_section_id);
    // The stored part, the playing state and the resolved section pointers.
    alternate(const alternate& other);
    ~alternate() override;

    bool is_alternate() const override { return true; }

    // ---- routing (the layer's rebuild) ----
    // Slot and own-section pointers from the sections' ids: a slot that is off, empty or names
    // no section gives none.
    void resolve_sections(const keygroups& sections);
    keygroup* get_own_section() const noexcept { return own_section_; }
    keygroup* get_main_section(std::size_t slot) const noexcept { return slot < slot_count ? main_sections_[slot] : nullptr; }
    keygroup* get_counter_section(std::size_t slot) const noexcept {
        return slot < slot_count ? counter_sections_[slot] : nullptr;
    }
    void set_main_section(std::size_t slot, keygroup* s) noexcept { main_sections_[slot] = s; }
    void set_counter_section(std::size_t slot, keygroup* s) noexcept { counter_sections_[slot] = s; }

    // ---- notes (offset = the note's frame offset in the block) ----
    // The next note plays the main start slot (or the first filled one after it).
    void reset_counter() noexcept;
    // Every note-on: a learning reset key takes the key; the reset key resets.
    void reset_on_key(int32_t key) noexcept;
    // True when the next selection would come from the counter list (the repeat case aside).
    bool will_use_counter(int32_t offset) noexcept;
    // Whether the key lies in the key range of the list the next selection would use.
    bool accepts_key(int32_t key, int32_t offset) noexcept;
    // The section the note plays, or null when every slot is empty; restarts the timers.
    keygroup* select_section(int32_t offset, int32_t key, int32_t velocity) noexcept;
    // The section at the current slot of the list last selected from.
    keygroup* current_section() const noexcept;
    // The layer's block: every timer moves on by the block's frames and stops at 0.
    void advance_timers(int32_t frames) noexcept;

    // ---- automation: 0 bypass, 1 reset, 2 hold; each only on exactly 1 ----
    void set_automation_value(int32_t index, float value) noexcept;
    tagged_value get_automation_value(int32_t index) const noexcept;

    // ---- slot search ----
    // The first filled slot from i on, wrapping; -1 when all are empty or i is -1.
    int32_t first_main_slot_from(int32_t i) const noexcept { return first_filled(main_sections_, main_count(), i); }
    int32_t first_counter_slot_from(int32_t i) const noexcept {
        return first_filled(counter_sections_, counter_count(), i);
    }
    // The slot after current, or with the list's chance a filled one drawn at random.
    int32_t next_main_slot(int32_t current) noexcept { return next_slot(main_chance.get(), main_sections_, main_count(), current); }
    int32_t next_counter_slot(int32_t current) noexcept {
        return next_slot(counter_chance.get(), counter_sections_, counter_count(), current);
    }

    // ---- playing state ----
    // The audio thread writes these three while the editor's position columns read them: a
    // reader may see a step that is already stale, never a torn one.
    int32_t get_main_slot() const noexcept { return main_slot_; }
    int32_t get_counter_slot() const noexcept { return counter_slot_; }
    int32_t get_active_list() const noexcept { return active_list_; }
    int32_t get_sequence_timer() const noexcept { return sequence_timer_; }
    int32_t get_counter_timer() const noexcept { return counter_timer_; }
    int32_t get_window_start_timer() const noexcept { return window_start_timer_; }
    int32_t get_window_end_timer() const noexcept { return window_end_timer_; }
    int32_t get_repeat_timer() const noexcept { return repeat_timer_; }

private:
    using section_array = std::array<keygroup*, slot_count>;

    // A counter read and written with relaxed atomics, copied by value.
    class relaxed_counter {
    public:
        relaxed_counter(int32_t v = 0) noexcept : v_(v) {}
        relaxed_counter(const relaxed_counter& o) noexcept : v_(o.load()) {}
        relaxed_counter& operator=(const relaxed_counter& o) noexcept { return *this = o.load(); }
        relaxed_counter& operator=(int32_t v) noexcept {
            v_.store(v, std::memory_order_relaxed);
            return *this;
        }
        int32_t load() const noexcept { return v_.load(std::memory_order_relaxed); }
        operator int32_t() const noexcept { return load(); }

    private:
        std::atomic<int32_t> v_;
    };

    std::size_t main_count() const noexcept { return main_slots.size() < slot_count ? main_slots.size() : slot_count; }
    std::size_t counter_count() const noexcept {
        return counter_slots.size() < slot_count ? counter_slots.size() : slot_count;
    }
    static int32_t first_filled(const section_array& sections, std::size_t count, int32_t i) noexcept;
    static int32_t next_slot(float chance, const section_array& sections, std::size_t count, int32_t current) noexcept;
    // Where step 4 of a selection would go on the counter list, or -1.
    int32_t counter_candidate(int32_t offset) noexcept;
    void restart_main_timers(int32_t offset) noexcept;
    void restart_counter_timers(int32_t offset) noexcept;

    relaxed_counter main_slot_ = 0;
    relaxed_counter counter_slot_ = -1;
    relaxed_counter active_list_ = int32_t(list_main);
    int32_t sequence_timer_ = 0;
    int32_t counter_timer_ = 0;
    int32_t window_start_timer_ = 0;
    int32_t window_end_timer_ = 0;
    int32_t repeat_timer_ = 0;
    section_array main_sections_{};
    section_array counter_sections_{};
    keygroup* own_section_ = nullptr;
};

} // namespace dsp::sampler
