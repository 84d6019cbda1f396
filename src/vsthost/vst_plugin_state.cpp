// A hosted plug-in's state as an FXB bank: a chunk bank for plug-ins that keep their programs
// in one chunk, a bank of programs with their parameter values otherwise. Numbers are
// big-endian. Stored banks are checked field by field against their length before any use.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/chunks/byte_order.h"
#include "vsthost/vst_plugin.h"

namespace vst {

namespace {

constexpr std::size_t bank_header_size = kFxBankHeaderSize;        // 156
constexpr std::size_t chunk_bank_header_size = kFxBankHeaderSize + 4; // 160, with the chunk size
constexpr std::size_t program_header_size = kFxProgramHeaderSize;  // 56
constexpr std::size_t program_name_size = 28;

// Bank fields by byte offset.
constexpr std::size_t at_chunk_magic = 0;
constexpr std::size_t at_byte_size = 4;
constexpr std::size_t at_fx_magic = 8;
constexpr std::size_t at_version = 12;
constexpr std::size_t at_fx_id = 16;
constexpr std::size_t at_fx_version = 20;
constexpr std::size_t at_num_programs = 24;
constexpr std::size_t at_current_program = 28;
constexpr std::size_t at_chunk_size = 156;
// Program fields by byte offset from the program's start.
constexpr std::size_t at_num_params = 24;
constexpr std::size_t at_program_name = 28;

class bank_writer {
public:
    explicit bank_writer(std::size_t size) : bytes_(size, 0) {}
    void put(std::size_t offset, int32_t value) { chunks::write_be32(&bytes_[offset], static_cast<uint32_t>(value)); }
    void put_bytes(std::size_t offset, const void* data, std::size_t length) {
        std::memcpy(&bytes_[offset], data, length);
    }
    uint8_t* at(std::size_t offset) { return &bytes_[offset]; }
    std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    std::vector<uint8_t> bytes_;
};

int32_t get(const uint8_t* data, std::size_t offset) { return static_cast<int32_t>(chunks::read_be32(data + offset)); }

int32_t non_negative(int32_t value) { return std::max<int32_t>(value, 0); }

} // namespace

void vst_plugin::get_state(std::string& bank) {
    if (effect_->flags & effFlagsProgramChunks)
        get_chunk_state(bank);
    else
        get_program_bank_state(bank);
}

void vst_plugin::get_chunk_state(std::string& bank) {
    void* chunk = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &chunk);
    // The bank's size fields are 32-bit.
    if (!chunk || size <= 0 || size > std::numeric_limits<int32_t>::max() - int32_t(chunk_bank_header_size)) return;
    const std::size_t length = static_cast<std::size_t>(size);
    bank_writer out(chunk_bank_header_size + length);
    out.put(at_chunk_magic, cMagic);
    out.put(at_byte_size, static_cast<int32_t>(length + 152));
    out.put(at_fx_magic, chunkBankMagic);
    out.put(at_version, 2);
    out.put(at_fx_id, unique_id_);
    out.put(at_fx_version, effect_->version);
    out.put(at_num_programs, effect_->numPrograms);
    out.put(at_current_program, static_cast<int32_t>(dispatch(effGetProgram)));
    out.put(at_chunk_size, static_cast<int32_t>(length));
    out.put_bytes(chunk_bank_header_size, chunk, length);
    bank = out.text();
}

void vst_plugin::get_program_bank_state(std::string& bank) {
    const int32_t programs = non_negative(effect_->numPrograms);
    const int32_t params = non_negative(effect_->numParams);
    const std::size_t program_size = program_header_size + 4 * std::size_t(params);
    // A bank's sizes are 32-bit: a plug-in claiming more than fits gets no bank.
    if (std::size_t(programs) * program_size > std::size_t(std::numeric_limits<int32_t>::max()) - bank_header_size)
        return;
    const int32_t current = static_cast<int32_t>(dispatch(effGetProgram));
    bank_writer out(bank_header_size + std::size_t(programs) * program_size);
    out.put(at_chunk_magic, cMagic);
    out.put(at_byte_size, static_cast<int32_t>(std::size_t(programs) * program_size + 148));
    out.put(at_fx_magic, bankMagic);
    out.put(at_version, 2);
    out.put(at_fx_id, unique_id_);
    out.put(at_fx_version, effect_->version);
    out.put(at_num_programs, programs);
    out.put(at_current_program, current);
    for (int32_t p = 0; p < programs; ++p) {
        const std::size_t start = bank_header_size + std::size_t(p) * program_size;
        dispatch(effSetProgram, 0, p);
        out.put(start + at_chunk_magic, cMagic);
        out.put(start + at_byte_size, static_cast<int32_t>(program_size - 8));
        out.put(start + at_fx_magic, fMagic);
        out.put(start + at_version, 1);
        out.put(start + at_fx_id, unique_id_);
        out.put(start + at_fx_version, effect_->version);
        out.put(start + at_num_params, params);
        std::string name;
        get_program_name_indexed(0, p, name);
        out.put_bytes(start + at_program_name, name.data(), std::min(name.size(), program_name_size - 1));
        for (int32_t i = 0; i < params; ++i) {
            const float value = effect_->getParameter(effect_, i);
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            chunks::write_be32(out.at(start + program_header_size + 4 * std::size_t(i)), bits);
        }
    }
    dispatch(effSetProgram, 0, current);
    bank = out.text();
}

void vst_plugin::set_state(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || length < bank_header_size) return;
    if (get(bytes, at_chunk_magic) != cMagic || get(bytes, at_fx_id) != unique_id_) return;
    // A bank from a newer version of the plug-in may hold what this one cannot read.
    if (effect_->version < get(bytes, at_fx_version)) return;
    const int32_t magic = get(bytes, at_fx_magic);
    if (effect_->flags & effFlagsProgramChunks) {
        if (magic == chunkBankMagic) set_chunk_state(bytes, length);
    } else if (magic == bankMagic) {
        set_program_bank_state(bytes, length);
    }
}

void vst_plugin::set_chunk_state(const uint8_t* bytes, std::size_t length) {
    if (length < chunk_bank_header_size) return;
    const int32_t chunk_size = get(bytes, at_chunk_size);
    if (chunk_size < 0 || std::size_t(chunk_size) > length - chunk_bank_header_size) return;
    // The plug-in gets its own copy: the interface hands it a writable pointer.
    std::vector<uint8_t> chunk(bytes + chunk_bank_header_size, bytes + chunk_bank_header_size + chunk_size);
    dispatch(effSetChunk, 0, chunk_size, chunk.data());
    select_program(get(bytes, at_current_program));
}

void vst_plugin::set_program_bank_state(const uint8_t* bytes, std::size_t length) {
    const int32_t programs = std::min(non_negative(get(bytes, at_num_programs)), non_negative(effect_->numPrograms));
    const int32_t plugin_params = non_negative(effect_->numParams);
    const int32_t select =
        get(bytes, at_version) > 1 ? get(bytes, at_current_program) : static_cast<int32_t>(dispatch(effGetProgram));
    std::size_t start = bank_header_size;
    for (int32_t p = 0; p < programs; ++p) {
        if (length - start < program_header_size) break;
        const uint8_t* program = bytes + start;
        const int32_t stored_params = non_negative(get(program, at_num_params));
        const int32_t byte_size = get(program, at_byte_size);
        const int32_t params = std::min(plugin_params, stored_params);
        // The program must hold the values it claims, and its size must cover them.
        if (std::size_t(stored_params) > (length - start - program_header_size) / 4) break;
        if (byte_size < 0 || std::size_t(byte_size) + 8 < program_header_size + 4 * std::size_t(stored_params)) break;
        dispatch(effSetProgram, 0, p);
        char name[program_name_size + 1] = {};
        std::memcpy(name, program + at_program_name, program_name_size);
        if (name[0]) set_program_name(name);
        for (int32_t i = 0; i < params; ++i) {
            const uint32_t bits = chunks::read_be32(program + program_header_size + 4 * std::size_t(i));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            effect_->setParameter(effect_, i, value);
        }
        if (std::size_t(byte_size) + 8 > length - start) break;
        start += std::size_t(byte_size) + 8;
    }
    select_program(select);
}

void vst_plugin::select_program(int32_t program) {
    // A program the plug-in does not have is not asked for.
    if (program >= 0 && program < effect_->numPrograms) dispatch(effSetProgram, 0, program);
}

} // namespace vst
