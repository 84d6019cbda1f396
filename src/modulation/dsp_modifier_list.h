#pragma once
// The named list of modulation assignments that a section or a layer keeps.
//
// Chunk 'dpms' (version 1000), big-endian:
//    0 "dpms"   4 size - 8   8 version 1000   12 number of assignments   16 reserved (16 bytes)
//   32 the 'dpmd' chunks, then a 'strn' (leading word 0) with the list's name
// A second form holds only the selected assignments.
//
// The list counts its structural changes (an assignment added, removed or moved, a chunk
// read): the routing editor's rows keep pointers to assignments and their nodes, valid only
// while the count stays where it was when they were built. Changes happen under the layer's
// lock; the count is read without it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/chunks/chunk.h"
#include "base/containers/item_list.h"
#include "modulation/dsp_modifier.h"

namespace dsp::sampler {

class dsp_modifier_list : public Container::owning_list<dsp_modifier> {
    using base = Container::owning_list<dsp_modifier>;

public:
    static constexpr uint32_t chunk_version = 1000;
    static constexpr uint32_t header_size = 32;

    dsp_modifier_list() = default;
    // Read from a 'dpms' chunk; see read_chunk.
    explicit dsp_modifier_list(const chunks::chunk& chunk);
    // The name goes first, then every assignment, each through its own destructor, its node
    // back to the pool; the list is empty afterwards.
    ~dsp_modifier_list() override;

    const std::string& get_name() const noexcept { return name_; }
    void set_name(const std::string& name) { name_ = name; }

    void add(std::unique_ptr<dsp_modifier> modifier) { push_back(std::move(modifier)); }
    dsp_modifier* find_by_id(int32_t id) noexcept;
    iterator find_position(int32_t id) noexcept;

    // ---- structure: the list's own changes, each counted ----
    uint64_t get_structure_count() const noexcept { return structure_count_.load(std::memory_order_acquire); }
    template <class... Args>
    iterator insert(iterator before, Args&&... args) {
        iterator it = base::insert(before, std::forward<Args>(args)...);
        count_structure_change();
        return it;
    }
    template <class... Args>
    iterator push_back(Args&&... args) {
        return insert(end(), std::forward<Args>(args)...);
    }
    template <class... Args>
    iterator push_front(Args&&... args) {
        return insert(begin(), std::forward<Args>(args)...);
    }
    iterator erase(iterator position) noexcept;
    void pop_front() noexcept {
        if (!empty()) erase(begin());
    }
    void clear() noexcept;
    // Moves a node of this list before `before`; a node already there is not moved.
    void move_before(iterator before, iterator position) noexcept;

    // Replaced by another list: every assignment that is not permanent goes, the name and
    // copies of all the other's assignments come.
    void assign_from(const dsp_modifier_list& other);

    bool uses_module(int32_t module_id) const noexcept;
    bool selected_use_module(int32_t module_id) const noexcept;

    // Automation by assignment id; an id not in the list answers tag 0 and sets nothing.
    tagged_value get_parameter(int32_t id, int32_t index) const noexcept;
    void set_parameter(int32_t id, int32_t index, float value) noexcept;

    bool has_enabled_custom_control_source(int32_t number) const noexcept;
    bool has_enabled_host_automation_source(int32_t number) const noexcept;
    // Switches off the assignments driven by custom controls 0..7, or by one of them.
    void switch_off_custom_controls_up_to_7() noexcept;
    void switch_off_custom_control(int32_t number) noexcept;

    // ---- the 'dpms' chunk ----
    uint32_t chunk_size() const;
    uint32_t chunk_size_selected() const;
    // False, nothing written, when capacity is below the size.
    bool write_chunk(void* buffer, uint32_t capacity) const;
    bool write_selected_chunk(void* buffer, uint32_t capacity) const;
    // Replaces the list by the chunk's assignments (in order) and name; a newer version, or
    // a chunk that is not a whole 'dpms', gives an empty list without a name.
    void read_chunk(const chunks::chunk& chunk);

private:
    uint32_t chunk_size_of(bool selected_only) const;
    bool write_chunk_of(void* buffer, uint32_t capacity, bool selected_only) const;

    void count_structure_change() noexcept {
        structure_count_.store(structure_count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    std::string name_;
    std::atomic<uint64_t> structure_count_{0};
};

} // namespace dsp::sampler
