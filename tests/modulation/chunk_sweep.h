#pragma once
// Hostile variants of a good chunk for a reader: every truncation, and runs of random byte
// changes. The reader must refuse or read them without touching a byte it was not given (the
// sanitizers watch); returns how many it took.
#include <cstdint>
#include <random>

#include "fx/core/chunk_bytes.h"

namespace module_test {

template <class Read>
int sweep_chunk(const fx_test::bytes& good, Read&& read) {
    int taken = 0;
    for (std::size_t size = 8; size < good.size(); ++size)
        taken += read(fx_test::chunk_of(fx_test::bytes(good.begin(), good.begin() + std::ptrdiff_t(size)))) ? 1 : 0;
    std::mt19937 random(1234);
    for (int round = 0; round < 500; ++round) {
        fx_test::bytes b = good;
        const int changes = 1 + int(random() % 8);
        for (int c = 0; c < changes; ++c) b[8 + random() % (b.size() - 8)] = uint8_t(random());
        taken += read(fx_test::chunk_of(b)) ? 1 : 0;
    }
    return taken;
}

} // namespace module_test
