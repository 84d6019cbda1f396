#pragma once
// The plaintext forms of the patch file targets: the fuzzer mutates layer chunks in plain bytes,
// and the harness scrambles them as the writers do before a reader sees them. Mutated in their
// scrambled form, every inserted or moved byte would unscramble to noise, as the key follows
// the position. Applying it twice gives the bytes back, so the seeds are written with it too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/chunks/chunk.h"
#include "plugin/patch_chunk_format.h"

namespace fuzz_plain {

// Every "lyrc" chunk's payload, as far as the bytes reach, XORed with the layer key; the scan
// goes on behind each one it found.
inline void toggle_layer_chunk_scrambling(std::string& bytes) {
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t at = 0;
    while (at + 8 <= n) {
        if (chunks::load_tag(p + at) != patch_files::layer_tag) {
            ++at;
            continue;
        }
        const std::size_t size = std::min<std::size_t>(chunks::read_be32(p + at + 4), n - at - 8);
        patch_files::scramble_layer_bytes(p + at + 8, size, 0);
        at += 8 + size;
    }
}

inline std::string scrambled(const uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    toggle_layer_chunk_scrambling(bytes);
    return bytes;
}

} // namespace fuzz_plain
