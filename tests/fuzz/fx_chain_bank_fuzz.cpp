// Insert-effect bank files on arbitrary bytes: refused with an error, or checked and loaded into
// a chain of their own as the bank menus load them, never a byte past the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/err/exception.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_chain_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const chunks::chunk bank =
            dsp::sampler::read_fx_chain_bank(std::string_view(reinterpret_cast<const char*>(data), size));
        dsp::sampler::dsp_fx_chain scratch;
        scratch.load_chunk(bank, {});
        dsp::sampler::dsp_fx_chain target;
        target.append_chain(scratch);
    } catch (const err::exception&) {
    }
    return 0;
}
