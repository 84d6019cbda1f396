#include "audio/tools/delay_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/pitchtime/allocation_probe.h"

namespace {

using audio::delay_line;

// Runs `total` frames of a ramp (frame f of channel c is f + 1 + 1000 c) through the delay
// in blocks of the given sizes, in turn; returns each channel's output.
std::vector<std::vector<float>> run(delay_line& line, uint32_t channels, uint64_t total,
                                    const std::vector<uint64_t>& blocks) {
    std::vector<std::vector<float>> out(channels);
    uint64_t frame = 0;
    for (std::size_t i = 0; frame < total; ++i) {
        const uint64_t n = std::min(blocks[i % blocks.size()], total - frame);
        std::vector<std::vector<float>> buffers(channels, std::vector<float>(n));
        std::vector<float*> pointers;
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint64_t k = 0; k < n; ++k) buffers[c][k] = float(frame + k + 1 + 1000 * c);
            pointers.push_back(buffers[c].data());
        }
        line.process(pointers.data(), n, channels);
        for (uint32_t c = 0; c < channels; ++c) out[c].insert(out[c].end(), buffers[c].begin(), buffers[c].end());
        frame += n;
    }
    return out;
}

TEST(DelayLine, OutputsTheInputLaterWithSilenceFirstWhateverTheBlockSizes) {
    struct row {
        uint64_t delay;
        uint32_t channels;
        std::vector<uint64_t> blocks;
    } rows[] = {
        {100, 1, {64}},       // filling over two blocks, then the ring longer than a block
        {3, 2, {8}},          // delay shorter than a block: frames move within the block
        {64, 1, {64}},        // exactly a block
        {5, 1, {1, 7, 2, 16}}, // uneven blocks wrap the ring at odd places
        {37, 3, {16, 64, 5}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("delay " + std::to_string(r.delay) + ", " + std::to_string(r.blocks.size()) + " block sizes");
        delay_line line;
        line.set_size(r.delay, r.channels);
        const uint64_t total = 400;
        const auto out = run(line, r.channels, total, r.blocks);
        for (uint32_t c = 0; c < r.channels; ++c)
            for (uint64_t f = 0; f < total; ++f) {
                const float expected = f < r.delay ? 0.0f : float(f - r.delay + 1 + 1000 * c);
                ASSERT_EQ(out[c][f], expected) << "channel " << c << " frame " << f;
            }
    }
}

TEST(DelayLine, ANewLengthStartsAgainFromSilenceAndNoDelayLeavesTheInput) {
    delay_line line;
    run(line, 1, 50, {16});
    EXPECT_EQ(run(line, 1, 4, {4})[0], (std::vector<float>{1, 2, 3, 4})) << "no size: nothing happens";

    line.set_size(10, 1);
    run(line, 1, 50, {16});
    line.set_size(2, 1);
    EXPECT_EQ(run(line, 1, 6, {6})[0], (std::vector<float>{0, 0, 1, 2, 3, 4}));

    line.set_size(0, 1);
    EXPECT_EQ(run(line, 1, 3, {3})[0], (std::vector<float>{1, 2, 3}));
}

TEST(DelayLine, ChannelsPastTheRingPassUnchangedUntilALargerRingIsReserved) {
    // The block never makes a ring: more channels than reserved are left as they came.
    delay_line line;
    line.set_size(2, 1);
    run(line, 1, 10, {5});
    auto out = run(line, 2, 4, {4});
    EXPECT_EQ(out[0], (std::vector<float>{9, 10, 1, 2})) << "the first channel's history goes on";
    EXPECT_EQ(out[1], (std::vector<float>{1001, 1002, 1003, 1004}));
    line.reserve(2, 2);
    out = run(line, 2, 4, {4});
    EXPECT_EQ(out[0], (std::vector<float>{0, 0, 1, 2})) << "a new ring starts from silence";
    EXPECT_EQ(out[1], (std::vector<float>{0, 0, 1001, 1002}));
}

TEST(DelayLine, WithinTheReservedRingALengthChangeStartsFromSilenceWithoutANewRing) {
    delay_line line;
    line.reserve(1000, 2);
    line.set_delay(10);
    run(line, 2, 50, {16});
    line.set_delay(3);
    const auto out = run(line, 2, 6, {4, 2});
    EXPECT_EQ(out[0], (std::vector<float>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(out[1], (std::vector<float>{0, 0, 0, 1001, 1002, 1003}));
    EXPECT_EQ(line.get_reserved_frames(), 1000u);
    // Past the ring the delay is held to it.
    line.set_delay(5000);
    const auto held = run(line, 1, 1002, {64});
    EXPECT_EQ(held[0][999], 0.0f);
    EXPECT_EQ(held[0][1000], 1.0f);
    EXPECT_EQ(held[0][1001], 2.0f);
}

TEST(DelayLine, TheBlockNeitherAllocatesNorFreesWhileAnotherThreadResizesTheRing) {
    // The block on its own thread, as the audio thread runs it, while the editor's thread
    // reserves larger rings and moves the length; under ThreadSanitizer this shows any ring
    // rewritten or freed under the block.
    delay_line line;
    line.reserve(64, 2);
    line.set_delay(16);
    std::atomic<bool> done{false};
    std::atomic<std::size_t> allocations{0};
    std::atomic<bool> finite{true};
    std::thread block([&] {
        std::vector<float> left(32), right(32);
        float* channels[2] = {left.data(), right.data()};
        uint64_t frame = 0;
        pitchtime_fixture::allocation_probe probe;
        for (int i = 0; i < 4000 && !done.load(); ++i) {
            for (std::size_t k = 0; k < 32; ++k) left[k] = right[k] = float((frame + k) % 101) * 0.01f;
            line.process(channels, 32, 2);
            for (std::size_t k = 0; k < 32; ++k)
                if (!std::isfinite(left[k]) || !std::isfinite(right[k])) finite = false;
            frame += 32;
        }
        allocations = probe.count() + probe.frees();
    });
    for (uint64_t n = 1; n <= 200; ++n) {
        line.reserve(64 + n * 8, 2);
        line.set_delay(n % 50);
        if (n % 20 == 0) line.set_size(n, 2);
    }
    done = true;
    block.join();
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_TRUE(finite.load());
}

} // namespace
