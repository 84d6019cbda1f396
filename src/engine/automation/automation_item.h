#pragma once
// Automation: an item assigns a source (a host parameter, a MIDI controller or a custom
// control) to a target inside a layer or the project, with a range, a curve, inversion and
// bypass. The same record carries edit requests from the editor and scripts: then its kind
// word is the operation's code. A container holds one owner's items, the last value of every
// source and the pending learn requests that the next value of a source turns into
// assignments.
//
// Threads: a container has no lock of its own; its owner guards it (a layer with its
// automation lock).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/chunks/chunk.h"
#include "engine/engine_locks.h"

namespace dsp::sampler {

struct automation_item {
    // Source kinds of assignments; -1 in a query matches any.
    static constexpr int32_t kind_host = 0;
    static constexpr int32_t kind_midi = 1;
    static constexpr int32_t kind_custom = 2;
    static constexpr int32_t kind_any = -1;
    static constexpr int32_t source_kinds = 3;
    static constexpr int32_t source_count = 128;

    // Flag bits.
    static constexpr uint32_t flag_bypass = 0x1;
    static constexpr uint32_t flag_invert = 0x2;
    static constexpr uint32_t flag_no_range_scaling = 0x4;
    static constexpr uint32_t flag_symmetric_curve = 0x8;

    // Target types.
    enum target : int32_t {
        target_none = 0,
        target_section_insert = 5,
        target_mixer_effect = 6,
        target_mixer_parameter = 7,
        target_section_parameter = 8,
        target_layer_value = 9,
        target_custom_control = 10,
        target_section_modulation = 11,
        target_alternate = 12,
        target_legato = 13,
        target_layer_module = 14,
        target_zone = 15,
    };

    int32_t source_number = 0;
    int32_t id = 0;
    int32_t kind = 0;
    int32_t target_type = 0;
    int32_t set_index = 0;
    int32_t layer_id = 0;  // 0: the selected layer
    int32_t section_id = 0;
    int32_t address = 0;   // sub-address, keyswitch position or channel
    int32_t group_id = 0;  // group, effect, module or alternate id
    int32_t parameter = 0; // -1: bypass
    float minimum = 0.0f;
    float maximum = 1.0f;
    uint32_t flags = 0;
    float value = 0.0f;
    float curve = 0.0f; // -3 "slower 4x" .. 3 "faster 4x"

    bool has_flag(uint32_t flag) const noexcept { return (flags & flag) != 0; }
    void set_flag(uint32_t flag, bool on) noexcept { flags = on ? flags | flag : flags & ~flag; }
    // Type and the four address words.
    bool same_target(const automation_item& other) const noexcept;
    // A digest of the host-parameter items of a list (their numbers and targets, and the
    // owner's id): it moves whenever an assignment of a host parameter comes, goes or changes
    // target, and is 0 for a list without one. Digests of several lists add up.
    template <class Items>
    static uint64_t host_digest(const Items& items, uint64_t owner) noexcept {
        uint64_t sum = 0;
        for (const automation_item& i : items) {
            if (i.kind != kind_host) continue;
            uint64_t d = 0xcbf29ce484222325u ^ owner;
            for (const int32_t word : {i.source_number, i.target_type, i.section_id, i.address, i.group_id, i.parameter})
                d = (d ^ uint64_t(uint32_t(word))) * 0x100000001b3u;
            sum += d;
        }
        return sum;
    }

    // A source value 0..1 through inversion, curve and range: what the target receives.
    float map_forward(float x) const noexcept;
    // A target value back to the source value that gives it (custom controls follow their
    // targets this way).
    float map_inverse(float t) const noexcept;
    static float apply_curve(float x, float amount, bool symmetric) noexcept;
    static float invert_curve(float u, float amount, bool symmetric) noexcept;

    // An item of an effect parameter read from a file written before some effect parameters
    // changed their control taper: range, last value and curve as the effect type takes them
    // now. Items of parameters whose taper stayed are left as they are.
    void convert_for_effect(int32_t effect_type) noexcept;
};

class automation_container {
public:
    // Edit request codes besides the layer's own (see layer_audio::apply_automation_item).
    enum command : int32_t {
        assign_host = 0,
        assign_midi = 1,
        assign_custom = 2,
        learn_midi = 3,
        remove_target = 5,
        toggle_bypass = 6,
        toggle_invert = 7,
        set_minimum = 8,
        set_maximum = 9,
        reset_range = 12,
        learn_host = 13,
        learn_custom = 14,
        set_curve = 33,
        toggle_range_scaling = 34,
        remove_host = 35,
        remove_midi = 36,
        remove_custom = 37,
        curve_asymmetric = 38,
        curve_symmetric = 39,
    };
    // A stored source value never set.
    static constexpr float no_value = -2.0f;

    automation_container();

    const std::vector<automation_item>& items() const noexcept { return items_; }
    std::vector<automation_item>& items() noexcept { return items_; }
    const std::vector<automation_item>& pending_learns() const noexcept { return learns_; }
    bool empty() const noexcept { return items_.empty(); }

    // Records the value of a source; pending learns of that kind become assignments of it.
    void store_source_value(int32_t kind, int32_t number, float value);
    // -2 for a source never set or out of range.
    float get_source_value(int32_t kind, int32_t number) const noexcept;
    // Stores the source's value, then every assignment of it that is not bypassed takes the
    // mapped value as its own and hands itself to set_target, in container order.
    template <class SetTarget>
    void drive_source(int32_t kind, int32_t number, float value, SetTarget&& set_target) {
        store_source_value(kind, number, value);
        for (automation_item& item : items_) {
            if (item.kind != kind || item.source_number != number || item.has_flag(automation_item::flag_bypass)) continue;
            item.value = item.map_forward(value);
            set_target(item);
        }
    }

    // The first assignment of the query's target and of kind (or any); null when none.
    const automation_item* find(int32_t kind, const automation_item& query) const noexcept;
    automation_item* find(int32_t kind, const automation_item& query) noexcept;
    bool has_learn(int32_t kind, const automation_item& query) const noexcept;

    // An edit request by its code (above); other codes change nothing.
    void apply_command(const automation_item& request);

    // Appends a copy with the next free id; returns that id.
    int32_t add(const automation_item& item);
    void remove_if(const std::function<bool(const automation_item&)>& predicate);
    void remove_target_items(const automation_item& query);
    void remove_section(int32_t section_id);
    // Copies of the items of one section of another container, with the section id replaced.
    void copy_section(const automation_container& from, int32_t section_id, int32_t new_section_id);
    void append_all(const automation_container& from);
    void clear() noexcept;
    int32_t max_id() const noexcept;
    // A copy of the container that a lock of the block's guards (a controller drives the
    // assignments in the block): the copy's room is made before the lock, so that the hold is
    // a copy and never an allocation.
    template <class Lock>
    static automation_container copy_under(Lock& lock, const automation_container& from) {
        automation_container copy;
        for (;;) {
            std::size_t items = 0;
            std::size_t learns = 0;
            {
                ranked_hold<Lock> hold(lock);
                if (copy.assign_within_room(from)) return copy;
                items = from.items_.size();
                learns = from.learns_.size();
            }
            copy.items_.reserve(items + 4);
            copy.learns_.reserve(learns + 4);
        }
    }
    // Becomes a copy of other when its room holds other's items and learns, without
    // allocating; false, unchanged, otherwise.
    bool assign_within_room(const automation_container& other) noexcept;

    // ---- the "auct" chunk: a 1664-byte head with the last source values, then one 128-byte
    // record per item (layout in docs/formats.md). Learn requests are not stored.
    static constexpr uint32_t chunk_tag = chunks::make_tag("auct");
    static constexpr uint32_t chunk_version = 2001;
    static constexpr uint32_t chunk_head_size = 1664;
    static constexpr uint32_t item_record_size = 128;
    using item_filter = std::function<bool(const automation_item&)>;
    // Appends the chunk of the items keep accepts (all without one); returns the bytes appended.
    std::size_t write_chunk(std::string& out, const item_filter& keep = {}) const;
    // Replaces items and source values by the chunk's (pending learns are dropped). Throws
    // err::runtime_error for another tag, a newer version or a size that does not fit, and
    // then changes nothing.
    void read_chunk(const chunks::chunk& stored);

private:
    void assign(const automation_item& request, int32_t kind);
    void toggle_learn(const automation_item& request, int32_t kind);
    void sort_items();
    template <class Change>
    void for_target(const automation_item& query, Change change);

    std::vector<automation_item> items_;
    std::vector<automation_item> learns_;
    std::array<std::array<float, automation_item::source_count>, automation_item::source_kinds> last_values_;
};

} // namespace dsp::sampler
