#pragma once
// The named list of modulation assignments that a section or a layer keeps.
//
// Chunk 'dpms' (version 1000), big-endian:
//    0 "dpms"   4 size - 8   8 version 1000   12 number of assignments   16 reserved (16 bytes)
//   32 the 'dpmd' chunks, then a 'strn' (leading word 0) with the list's name
// A second form holds only the selected assignments.
#include <cstdint>
#include <memory>
#include <string>

#include "base/chunks/chunk.h"
#include "base/containers/item_list.h"
#include "modulation/dsp_modifier.h"

namespace dsp::sampler {

class dsp_modifier_list : public Container::owning_list<dsp_modifier> {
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

    std::string name_;
};

} // namespace dsp::sampler
