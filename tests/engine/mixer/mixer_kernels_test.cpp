#include "engine/mixer/mixer_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "audio/tools/block_operations.h"

namespace {

// The output's loop against the shared ramp at one gain, bit for bit: every length around the
// eight- and four-frame groups, both alignments of the host's memory, gains that round, -0, and
// samples that are not numbers, infinite or past the limit. Nothing beyond n is written.
TEST(MixerKernels, StoreLimitedIsTheRampAtRestToTheLastBit) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::nanf(""), inf, -inf, 3.5f, -2.0f, -0.0f, 1e-42f};
    const float gains[] = {1.0f, 0.7071f, 0.0f, -0.0f, 1.9f, -1.3f};
    const uint64_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 255, 256, 257};
    for (const float gain : gains)
        for (const uint64_t n : lengths)
            for (const uint64_t offset : {0u, 1u}) {
                std::vector<float> src(n + 1);
                for (uint64_t i = 0; i < n + 1; ++i) src[i] = std::sin(0.37f * float(i)) * 2.5f;
                for (uint64_t i = 0; i < n; i += 5) src[i] = specials[(i / 5) % std::size(specials)];
                std::vector<float> want(n + 2, 42.0f), got(n + 2, 42.0f);
                const float want_peak =
                    Audio::tools::store_limited_ramp(want.data() + offset, src.data() + offset, n,
                                                     gain, gain, 2.0f, 0.25f);
                const float got_peak = dsp::mixer::store_limited(got.data() + offset, src.data() + offset,
                                                                 n, gain, 2.0f, 0.25f);
                EXPECT_EQ(std::bit_cast<uint32_t>(got_peak), std::bit_cast<uint32_t>(want_peak))
                    << "gain " << gain << ", " << n << " frames";
                for (uint64_t i = 0; i < n + 2; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
                        << "frame " << i << ", gain " << gain << ", " << n << " frames at offset " << offset;
            }
}

// A gain that is not finite is the ramp's own case (its step is not a number): it is left to it.
TEST(MixerKernels, StoreLimitedLeavesGainsThatAreNotFiniteToTheRamp) {
    const float src[8] = {0.5f, -0.5f, 0.0f, 1.0f, -1.0f, 0.25f, 2.0f, -3.0f};
    for (const float gain : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
        float want[8], got[8];
        const float want_peak = Audio::tools::store_limited_ramp(want, src, 8, gain, gain, 2.0f, 0.0f);
        const float got_peak = dsp::mixer::store_limited(got, src, 8, gain, 2.0f, 0.0f);
        EXPECT_EQ(std::bit_cast<uint32_t>(got_peak), std::bit_cast<uint32_t>(want_peak));
        for (int i = 0; i < 8; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]));
    }
}

} // namespace
