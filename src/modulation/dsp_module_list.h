#pragma once
// The modules of a layer's rack, in rack order, and their list chunk.
//
// Chunk 'mdlc' (version 1000), big-endian:
//    0 "mdlc"   4 size - 8   8 version 1000   12 number of modules   16 zero up to 64
//   64 the modules' 'dsmd' chunks, one after another
// A module chunk whose container version is not 1000 is skipped, the ones after it are read
// all the same; one whose type the reader does not build is kept byte for byte by a
// placeholder_dsp_module.
#include <cstdint>
#include <memory>

#include "base/chunks/chunk.h"
#include "base/containers/item_list.h"
#include "modulation/dsp_module.h"

class media_synchronization;

namespace dsp::sampler {

class dsp_modifier_list;

class dsp_module_list : public Container::owning_list<dsp_module> {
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

    float sample_rate_ = dsp_module::default_sample_rate;
};

} // namespace dsp::sampler
