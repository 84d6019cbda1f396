#pragma once
// What the reader tests share: reading a whole file back, and sample values to store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/files/audiofile.h"
#include "audio/files/wave_writer.h"

namespace testing_support {

// Every frame of a reader, channel by channel, read in pieces of `piece` frames.
inline std::vector<std::vector<float>> read_all(audiofiles::audiofile& reader, uint64_t piece) {
    const uint32_t channels = reader.get_format().channels;
    const uint64_t length = reader.get_length();
    std::vector<std::vector<float>> out(channels, std::vector<float>(length, -99.0f));
    reader.seek(0);
    uint64_t done = 0;
    while (done < length) {
        std::vector<float*> pointers;
        for (auto& channel : out) pointers.push_back(channel.data() + done);
        uint64_t got = 0;
        reader.read(pointers.data(), piece, got);
        EXPECT_EQ(got, std::min(piece, length - done));
        if (got == 0) break;
        done += got;
    }
    return out;
}

// Reads the whole file in pieces of 7 frames and in one piece; every sample must be the
// expected float bit for bit (NaNs and signed zeros included).
inline void expect_bit_exact(audiofiles::audiofile& reader, const std::vector<std::vector<float>>& expected) {
    const uint64_t frames = reader.get_length();
    for (uint64_t piece : {uint64_t(7), frames}) {
        const auto got = read_all(reader, piece);
        uint64_t mismatches = 0;
        for (std::size_t ch = 0; ch < expected.size(); ++ch)
            for (uint64_t i = 0; i < frames; ++i)
                if (!same_bits(got[ch][i], expected[ch][i]) && mismatches++ < 3)
                    ADD_FAILURE() << "pieces of " << piece << ", channel " << ch << ", frame " << i << ": "
                                  << got[ch][i] << " instead of " << expected[ch][i];
        EXPECT_EQ(mismatches, 0u) << "pieces of " << piece;
    }
}

// Samples that reach the extremes first, then a fixed pseudo-random walk.
struct sample_maker {
    uint32_t state = 12345;
    int64_t integer(unsigned bits, uint64_t index) {
        const int64_t lowest = -(int64_t(1) << (bits - 1)), highest = (int64_t(1) << (bits - 1)) - 1;
        const int64_t firsts[] = {lowest, highest, 0, -1, 1};
        if (index < 5) return firsts[index];
        state = state * 1664525u + 1013904223u;
        return int64_t(int32_t(state)) >> (32 - bits);
    }
    float real(uint64_t index) {
        const float firsts[] = {-1.0f, 1.0f, -0.0f, 1e-40f, 3.5f, -2.25f, std::nanf("")};
        if (index < 7) return firsts[index];
        state = state * 1664525u + 1013904223u;
        return float(int32_t(state)) * 0x1p-31f;
    }
};

} // namespace testing_support
