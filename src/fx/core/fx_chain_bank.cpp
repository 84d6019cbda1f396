#include "fx/core/fx_chain_bank.h"

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/memory/data.h"
#include "fx/core/dsp_fx_chain.h"

namespace dsp::sampler {

namespace {

constexpr uint32_t bank_mfxc_tag = chunks::make_tag("mfxc");
constexpr uint32_t bank_dfxm_tag = chunks::make_tag("dfxm");

[[noreturn]] void bank_damaged(const char* what) {
    throw err::runtime_error(std::string("cannot load insert effects bank! the file is damaged:\n") + what);
}

} // namespace

chunks::chunk read_fx_chain_bank(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 8 || chunks::load_tag(p) != bank_mfxc_tag)
        throw err::runtime_error("the file holds no insert effects bank!");
    const uint64_t size = chunks::read_be32(p + 4);
    if (size > bytes.size() - 8) bank_damaged("its size runs past the end of the file");
    if (size < dsp_fx_chain::header_size - 8) bank_damaged("its header is cut short");
    const uint32_t version = chunks::read_be32(p + 8);
    if (version > dsp_fx_chain::chunk_version) throw err::runtime_error("cannot load insert effects bank! newer version needed!");
    if (version != dsp_fx_chain::chunk_version) bank_damaged("its version is unknown");
    const uint32_t counted = chunks::read_be32(p + 12);
    // Every sub-chunk must lie whole inside the chain; the modules must all be there.
    const uint64_t end = 8 + size;
    uint64_t at = dsp_fx_chain::header_size;
    uint64_t modules = 0;
    while (at < end) {
        if (end - at < 8) bank_damaged("a chunk header is cut short");
        const uint64_t sub = chunks::read_be32(p + at + 4);
        if (sub > end - at - 8) bank_damaged("an effect's chunk runs past the end");
        if (chunks::load_tag(p + at) == bank_dfxm_tag) ++modules;
        at += 8 + sub;
    }
    if (modules < counted) bank_damaged("effects are missing");
    memory::data_ptr payload(new memory::heap_data(size == 0 ? 1 : size, p + 8, size));
    return chunks::chunk(bank_mfxc_tag, payload);
}

} // namespace dsp::sampler
