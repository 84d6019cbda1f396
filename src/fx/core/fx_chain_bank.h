#pragma once
// Insert-effect bank files and pasted chains (".qwp" in "presets/insert fx bank"): one whole
// "mfxc" chain chunk, checked here before a chain is loaded from it. The chain's own loader
// skips what it cannot read; a file whose structure is broken is refused as a whole instead,
// so that a bank is loaded entirely or not at all.
#include <string_view>

#include "base/chunks/chunk.h"

namespace dsp::sampler {

// The chain chunk of a bank file's bytes. Throws err::runtime_error for bytes that hold no
// chain ("the file holds no insert effects bank!"), a newer version ("cannot load insert
// effects bank! newer version needed!") or a damaged one: a size word or a module chunk that
// runs past the end, or fewer module chunks than the header counts.
chunks::chunk read_fx_chain_bank(std::string_view bytes);

} // namespace dsp::sampler
