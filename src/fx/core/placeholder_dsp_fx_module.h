#pragma once
// The stand-in for an effect type this build cannot run (a type whose processing is not here,
// or a type id no type has, as a newer version of the program may write): it keeps the module's
// 'dfxm' chunk byte for byte, passes audio through untouched and reports no parameters, so a
// chain holding it loads and saves without losing it. Identity changes made in the chain (id,
// instance name, flags) are written back into the stored bytes when it is saved; an
// unchanged module saves exactly the bytes it was loaded from.
#include <memory>
#include <vector>

#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

class placeholder_dsp_fx_module : public dsp_fx_module {
public:
    // Nothing for a chunk that is not a 'dfxm' one, that lacks its identity part, or whose state
    // version is above what its (known) type reads.
    static std::unique_ptr<dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);

    uint32_t get_chunk_size() const override { return uint32_t(bytes_.size()); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;

    int32_t get_type_id() const override { return type_id_; }
    // The type's names, or "unknown effect" for an id no type has.
    const char* get_name() const override;
    const char* get_short_name() const override;

    void process_replacing(float* const*, uint32_t, render_buffers&) override {}
    void reset() override {}

private:
    placeholder_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t type_id,
                              std::vector<uint8_t> bytes);

    int32_t type_id_;
    std::vector<uint8_t> bytes_; // the whole chunk as loaded, header included
    std::string stored_name_;    // the instance name as the bytes hold it
};

} // namespace dsp::sampler
