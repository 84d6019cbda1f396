#pragma once
// The modules of a layer's rack, in rack order, and their list chunk.
//
// The list counts its structural changes (a module added, removed or moved, a chunk read):
// the editor's views keep pointers to modules and their nodes, valid only while the count
// stays where it was when they were built. Changes happen under the layer's lock; the count
// is read without it.
//
// Chunk 'mdlc' (version 1000), big-endian:
//    0 "mdlc"   4 size - 8   8 version 1000   12 number of modules   16 zero up to 64
//   64 the modules' 'dsmd' chunks, one after another
// A module chunk whose container version is not 1000 is skipped, the ones after it are read
// all the same; one whose type the reader does not build is kept byte for byte by a
// placeholder_dsp_module.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/chunks/chunk.h"
#include "base/containers/item_list.h"
#include "modulation/dsp_module.h"

class media_synchronization;

namespace dsp::sampler {

class dsp_modifier_list;

class dsp_module_list : public Container::owning_list<dsp_module> {
    using base = Container::owning_list<dsp_module>;

public:
    static constexpr uint32_t chunk_version = 1000;
    static constexpr uint32_t header_size = 64;

    using factory_lookup = module_factory (*)(int32_t type_id);

    dsp_module_list() = default;

    float get_sample_rate() const noexcept { return sample_rate_; }
    // The rate of every module of the list, and of those added later.
    void set_sample_rate(float rate);

    // Appends the module and gives it the list's rate.
    dsp_module& add(std::unique_ptr<dsp_module> module);
    dsp_module* find_by_id(int32_t module_id) noexcept;
    iterator find_position(int32_t module_id) noexcept;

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
    // Moves a node of other (or of this list) before `before`; both lists count the change.
    void splice(iterator before, dsp_module_list& other, iterator position) noexcept;
    void splice(iterator before, dsp_module_list& other) noexcept;

    // ---- the 'mdlc' chunk: all modules, or the ones an assignment list uses ----
    uint32_t chunk_size() const;
    bool write_chunk(void* buffer, uint32_t capacity) const;
    uint32_t chunk_size_for_used(const dsp_modifier_list& assignments) const;
    bool write_chunk_for_used(const dsp_modifier_list& assignments, void* buffer, uint32_t capacity) const;
    uint32_t chunk_size_for_selected(const dsp_modifier_list& assignments) const;
    bool write_chunk_for_selected(const dsp_modifier_list& assignments, void* buffer, uint32_t capacity) const;
    // Appends the modules of a list chunk, each made by its type's factory with the clock.
    void read_chunk(const chunks::chunk& chunk, media_synchronization* clock,
                    factory_lookup lookup = &find_module_factory);

private:
    template <class Keep>
    uint32_t chunk_size_if(Keep&& keep) const;
    template <class Keep>
    bool write_chunk_if(void* buffer, uint32_t capacity, Keep&& keep) const;

    void count_structure_change() noexcept {
        structure_count_.store(structure_count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    float sample_rate_ = dsp_module::default_sample_rate;
    std::atomic<uint64_t> structure_count_{0};
};

} // namespace dsp::sampler
