#pragma once
// The stand-in for a layer module type this build does not run (a type not built here, or a
// type id no type has, as a newer version of the program may write): it keeps the module's
// 'dsmd' chunk byte for byte and drives nothing, so a rack, a preset or a pasted copy holding
// it loads and saves without losing it. Identity changes made in the rack (id, display name,
// flags) are written back into the stored bytes when it is saved; an unchanged module saves
// exactly the bytes it was loaded from.
#include <memory>
#include <string>
#include <vector>

#include "modulation/dsp_module.h"

namespace dsp::sampler {

class placeholder_dsp_module : public dsp_module {
public:
    // Nothing for a chunk that is not a whole 'dsmd' of container version 1000 with its
    // identity part.
    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    uint32_t get_chunk_size() const override { return uint32_t(bytes_.size()); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    int32_t get_type_id() const override { return type_id_; }
    // The type's name, or "unknown module" for an id no type has.
    const char* get_type_name() const override;
    void begin_block() override {}
    void end_block(int32_t) override {}
    void reset() override {}

protected:
    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    placeholder_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                           media_synchronization* clock, int32_t type_id, std::vector<uint8_t> bytes);

    int32_t type_id_;
    std::vector<uint8_t> bytes_; // the whole chunk as loaded, header included
    std::string stored_name_;    // the display name as the bytes hold it
};

} // namespace dsp::sampler
