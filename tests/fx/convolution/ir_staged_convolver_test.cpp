#include "fx/convolution/ir_staged_convolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fx/convolution/convolution_test_support.h"
#include "fx/core/real_fft.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
namespace ct = convolution_test;

namespace {

constexpr uint64_t latency = 128;

struct staged_rig {
    explicit staged_rig(const std::vector<float>& impulse, uint64_t sized_for = 0)
        : convolver(sized_for ? sized_for : impulse.size()) {
        fft.init();
        data = new ir_staged_data(impulse.data(), impulse.size(), fft);
    }

    // Runs the whole input through in host blocks of the pattern.
    std::vector<float> run(const std::vector<float>& input, uint64_t pattern, bool adding = false) {
        std::vector<float> out(input.size(), adding ? 0.5f : 0.0f);
        uint64_t pos = 0;
        for (uint64_t call = 0; pos < input.size(); ++call) {
            const uint64_t n = std::min<uint64_t>(ct::block_at(pattern, call), input.size() - pos);
            if (adding)
                convolver.process_adding(input.data() + pos, out.data() + pos, n, data.get(), fft);
            else
                convolver.process(input.data() + pos, out.data() + pos, n, data.get(), fft);
            pos += n;
        }
        if (adding)
            for (float& v : out) v -= 0.5f;
        return out;
    }

    real_fft fft;
    memory::intrusive_ptr<ir_staged_data> data;
    ir_staged_convolver convolver;
};

} // namespace

// Every impulse length around the stage boundaries, every host block pattern, against the
// double-precision direct convolution 128 frames late. The input is noise for 9000 frames
// (several stage-3 blocks) followed by silence until the whole tail has come out.
TEST(ir_staged_convolver, matches_direct_convolution_for_every_length_and_block_pattern) {
    const uint64_t lengths[] = {1, 127, 128, 129, 1023, 1024, 1025, 4095, 4096, 4097, 8191, 8192, 8193, 20000};
    const uint64_t patterns[] = {1, 31, 32, 64, 128, 512, 4096, 0};
    const uint64_t burst = 9000;
    for (uint64_t length : lengths) {
        const auto impulse = ct::decaying_impulse(length, uint32_t(length));
        const uint64_t frames = burst + length + latency + 64;
        const auto input = ct::noise(frames, 7, burst);
        const auto reference = ct::direct_convolution(input, impulse, frames - latency);
        const double tolerance = 1e-5 * ct::peak(reference);
        for (uint64_t pattern : patterns) {
            // The longest impulse with fewer patterns keeps the run short under the sanitizers.
            if (length == 20000 && pattern != 1 && pattern != 64 && pattern != 0) continue;
            staged_rig rig(impulse);
            const auto out = rig.run(input, pattern, pattern == 64);
            EXPECT_LE(ct::max_error(out, reference, latency), tolerance)
                << "impulse " << length << ", host block " << pattern;
        }
    }
}

// One call of any length gives what the same frames give in host-sized blocks (calls of about
// 28,000 frames and more overran the output ring and came out wrong).
TEST(ir_staged_convolver, a_long_call_is_split_into_cycles) {
    const auto impulse = ct::decaying_impulse(6000, 5);
    for (const uint64_t frames : {28672u, 40000u, 65536u}) {
        SCOPED_TRACE(frames);
        const auto input = ct::noise(frames, 9);
        staged_rig whole(impulse), pieces(impulse), adding(impulse);
        std::vector<float> out(frames);
        whole.convolver.process(input.data(), out.data(), frames, whole.data.get(), whole.fft);
        EXPECT_EQ(out, pieces.run(input, 1024));
        std::vector<float> added(frames, 0.0f);
        adding.convolver.process_adding(input.data(), added.data(), frames, adding.data.get(), adding.fft);
        EXPECT_EQ(added, out);
    }
}

TEST(ir_staged_convolver, unit_impulse_delays_the_input_by_exactly_128_frames) {
    const std::vector<float> impulse{1.0f};
    const auto input = ct::noise(10000, 3);
    for (uint64_t pattern : {1, 31, 32, 64, 128, 512, 4096, 0, 100}) {
        staged_rig rig(impulse);
        const auto out = rig.run(input, pattern);
        for (uint64_t t = 0; t < latency; ++t) ASSERT_EQ(out[t], 0.0f) << pattern;
        for (uint64_t t = latency; t < input.size(); ++t)
            ASSERT_NEAR(out[t], input[t - latency], 1e-6) << "host block " << pattern << ", frame " << t;
    }
}

TEST(ir_staged_convolver, stage_three_partition_of_a_4097_frame_impulse_is_heard_4096_frames_after_stage_one) {
    std::vector<float> impulse(4097, 0.0f);
    impulse[0] = 1.0f;
    impulse[4096] = 0.5f;
    staged_rig rig(impulse);
    ASSERT_NE(rig.data->segment(2), nullptr);
    EXPECT_EQ(rig.data->segment(2)->partition_count(), 1u);
    std::vector<float> input(4096 * 3, 0.0f);
    input[10] = 1.0f;
    const auto out = rig.run(input, 64);
    for (uint64_t t = 0; t < out.size(); ++t) {
        const float want = t == 10 + latency ? 1.0f : t == 10 + latency + 4096 ? 0.5f : 0.0f;
        ASSERT_NEAR(out[t], want, 1e-6) << t;
    }
}

TEST(ir_staged_convolver, segments_follow_the_impulse_length) {
    struct row {
        uint64_t length;
        uint64_t partitions[3];
    };
    const row rows[] = {{0, {0, 0, 0}},       {1, {1, 0, 0}},          {1024, {8, 0, 0}},
                        {1025, {8, 1, 0}},    {4096, {8, 3, 0}},       {4097, {8, 3, 1}},
                        {20000, {8, 3, 4}}};
    real_fft fft;
    for (const row& r : rows) {
        const auto impulse = ct::noise(r.length, 1);
        ir_staged_data data(impulse.data(), r.length, fft);
        for (uint64_t s = 0; s < 3; ++s) {
            const ir_spectrum* seg = data.segment(s);
            EXPECT_EQ(seg ? seg->partition_count() : 0, r.partitions[s]) << r.length << " stage " << s;
            if (seg) {
                EXPECT_EQ(seg->block_size(), ir_staged_convolver::stage_blocks[s]);
            }
        }
    }
    ir_staged_data none(nullptr, 100, fft);
    EXPECT_EQ(none.segment(0), nullptr);
}

TEST(ir_staged_convolver, schedule_table_rows) {
    const auto& table = ir_staged_convolver::schedule();
    const uint8_t first_rows[8] = {2, 0, 5, 0, 7, 0, 0, 0};
    for (uint64_t r = 0; r < 128; ++r) {
        uint8_t stage1 = 0;
        if (r < 8)
            stage1 = first_rows[r];
        else if ((r >= 32 && r <= 35) || (r >= 64 && r <= 67) || (r >= 96 && r <= 99))
            stage1 = (const uint8_t[]){2, 5, 0, 0}[r % 4];
        else
            stage1 = (const uint8_t[]){0, 2, 3, 2}[r % 4];
        const bool stage2_rows = r == 33 || r == 65 || r == 97;
        const bool no_stage3 = r < 5 || r == 32 || r == 33 || r == 64 || r == 65 || r == 96 || r == 97;
        EXPECT_EQ(table[r].stage1_units, stage1) << r;
        EXPECT_EQ(table[r].stage2_units, (r == 4 || stage2_rows) ? 2 : 0) << r;
        EXPECT_EQ(table[r].stage3_step, no_stage3 ? 0 : 1) << r;
        EXPECT_EQ(table[r].stage2_output, (r == 0 || stage2_rows) ? 1 : 0) << r;
    }
    uint64_t stage3_rows = 0;
    for (const auto& row : table) stage3_rows += row.stage3_step;
    EXPECT_EQ(stage3_rows, ir_staged_convolver::stage3_steps);
    // With the unit at each 128-frame boundary, every 128-frame block does exactly 8 stage-1 units.
    for (uint64_t block = 0; block < 32; ++block) {
        uint64_t units = 1;
        for (uint64_t r = block * 4; r < block * 4 + 4; ++r) units += table[r].stage1_units;
        EXPECT_EQ(units, 8u) << block;
    }
}

// Feeds 32 frames at a time and counts the products each stage makes in each slice.
TEST(ir_staged_convolver, work_per_slice_follows_the_schedule) {
    const uint64_t length = 4096 * 6;  // stage 3: 5 partitions
    staged_rig rig(ct::decaying_impulse(length, 5));
    const uint64_t stage3_partitions = rig.data->segment(2)->partition_count();
    ASSERT_EQ(stage3_partitions, 5u);
    const auto input = ct::noise(32, 9);
    std::vector<float> out(32);
    const uint64_t cycles = 4;
    std::vector<uint64_t> stage1_per_block(cycles * 32 + 1, 0), stage3_per_cycle(cycles + 1, 0);
    std::vector<uint64_t> stage3_before_row5(cycles + 1, 0);
    for (uint64_t slice = 0; slice < cycles * 128; ++slice) {
        const uint64_t before[3] = {rig.convolver.products_done(0), rig.convolver.products_done(1),
                                    rig.convolver.products_done(2)};
        rig.convolver.process(input.data(), out.data(), 32, rig.data.get(), rig.fft);
        const uint64_t p = rig.convolver.ring_position();
        const uint64_t done[3] = {rig.convolver.products_done(0) - before[0],
                                  rig.convolver.products_done(1) - before[1],
                                  rig.convolver.products_done(2) - before[2]};
        const uint64_t row = p / 32;
        const uint64_t cycle = (slice + 1) / 128;
        // Blocks of 128 frames that end at this step's position.
        stage1_per_block[(slice + 1) / 4] += done[0];
        if (cycle >= 1) {
            stage3_per_cycle[cycle] += done[2];
            if (row < 5) stage3_before_row5[cycle] += done[2];
            if (done[2] && row >= 5) {
                EXPECT_EQ(ir_staged_convolver::schedule()[row].stage3_step, 1) << row;
            }
        }
        // Stage 2 multiplies only at its block starts and its marked rows.
        if (done[1]) {
            EXPECT_TRUE(p % 1024 == 0 || ir_staged_convolver::schedule()[row].stage2_units) << p;
        }
    }
    // Slice s ends at position 32 (s + 1); a block's work runs from its block step to the next one.
    for (uint64_t block = 1; block + 1 < stage1_per_block.size(); ++block) {
        EXPECT_EQ(stage1_per_block[block], 8u) << "128-frame block " << block;
    }
    for (uint64_t cycle = 1; cycle < cycles; ++cycle) {
        EXPECT_EQ(stage3_per_cycle[cycle], stage3_partitions) << cycle;
        EXPECT_EQ(stage3_before_row5[cycle], 1u) << "only partition 0 before the spread";
    }
}

// The edge cases of the convolver's life, each from a fresh convolver.
TEST(ir_staged_convolver, edge_cases) {
    const auto impulse = ct::decaying_impulse(5000, 11);
    const auto input = ct::noise(12000, 12);
    const auto reference = ct::direct_convolution(input, impulse, input.size());
    const double tolerance = 1e-5 * ct::peak(reference);

    {  // Length 0: not ready, the output keeps what it held.
        staged_rig rig(impulse);
        ir_staged_convolver unsized(0);
        EXPECT_FALSE(unsized.is_ready());
        std::vector<float> out(300, 0.25f);
        unsized.process(input.data(), out.data(), 300, rig.data.get(), rig.fft);
        unsized.process_adding(input.data(), out.data(), 300, rig.data.get(), rig.fft);
        EXPECT_EQ(out, std::vector<float>(300, 0.25f));
    }
    {  // Null data, data without segments, an uninitialised FFT: nothing happens.
        staged_rig rig(impulse);
        ir_staged_data empty(nullptr, 0, rig.fft);
        real_fft cold;
        std::vector<float> out(300, 0.25f);
        rig.convolver.process(input.data(), out.data(), 300, nullptr, rig.fft);
        rig.convolver.process(input.data(), out.data(), 300, &empty, rig.fft);
        rig.convolver.process(input.data(), out.data(), 300, rig.data.get(), cold);
        EXPECT_EQ(out, std::vector<float>(300, 0.25f));
        EXPECT_EQ(rig.convolver.ring_position(), 0u);
    }
    {  // A copy of a running convolver: same dimensions, no history; then the full result.
        staged_rig rig(impulse);
        rig.run(input, 100);
        ir_staged_convolver copy(rig.convolver);
        EXPECT_TRUE(copy.is_ready());
        EXPECT_EQ(copy.block_count(), rig.convolver.block_count());
        EXPECT_EQ(copy.ring_position(), 0u);
        rig.convolver.assign(copy);
        EXPECT_EQ(rig.convolver.ring_position(), 0u);
        EXPECT_LE(ct::max_error(rig.run(input, 64), reference, latency), tolerance);
    }
    {  // swap installs a convolver with its history: the result continues unbroken.
        staged_rig rig(impulse);
        ir_staged_convolver other(impulse.size());
        std::vector<float> out(input.size());
        rig.convolver.process(input.data(), out.data(), 5000, rig.data.get(), rig.fft);
        rig.convolver.swap(other);
        other.process(input.data() + 5000, out.data() + 5000, input.size() - 5000, rig.data.get(), rig.fft);
        EXPECT_LE(ct::max_error(out, reference, latency), tolerance);
    }
    {  // reset in the middle of a tail: silence until new input has passed the latency.
        staged_rig rig(impulse);
        std::vector<float> out(input.size());
        rig.convolver.process(input.data(), out.data(), 6000, rig.data.get(), rig.fft);
        rig.convolver.reset();
        std::vector<float> silence(3000, 0.0f);
        rig.convolver.process(silence.data(), out.data(), 3000, rig.data.get(), rig.fft);
        for (float v : std::vector<float>(out.begin(), out.begin() + 3000)) ASSERT_LT(std::abs(v), 1e-15f);
        std::vector<float> click(512, 0.0f);
        click[0] = 1.0f;
        rig.convolver.process(click.data(), out.data(), 512, rig.data.get(), rig.fft);
        for (uint64_t t = 0; t < 512; ++t)
            ASSERT_NEAR(out[t], t < latency ? 0.0f : impulse[t - latency], 1e-6) << t;
    }
}

// Data longer than the convolver was sized for: stage 3 is refused and counted, the first
// two stages still give their part of the convolution.
TEST(ir_staged_convolver, refuses_impulse_data_longer_than_sized_for) {
    const auto impulse = ct::decaying_impulse(4096 + 3 * 4096, 13);  // three stage-3 partitions
    staged_rig rig(impulse, 4097);                                    // room for two
    const auto input = ct::noise(9000, 14, 2000);
    const auto out = rig.run(input, 64);
    EXPECT_GT(rig.convolver.take_refused_blocks(), 0u);
    EXPECT_EQ(rig.convolver.take_refused_blocks(), 0u);
    const std::vector<float> head(impulse.begin(), impulse.begin() + 4096);
    const auto reference = ct::direct_convolution(input, head, input.size());
    EXPECT_LE(ct::max_error(out, reference, latency), 1e-5 * ct::peak(reference));
}

TEST(ir_staged_convolver, processing_allocates_nothing) {
    staged_rig rig(ct::decaying_impulse(20000, 15));
    const auto input = ct::noise(3 * 4096, 16);
    std::vector<float> out(input.size());
    rig.convolver.process(input.data(), out.data(), 64, rig.data.get(), rig.fft);
    pitchtime_fixture::allocation_probe probe;
    for (uint64_t pos = 64; pos + 100 <= input.size(); pos += 100) {
        rig.convolver.process(input.data() + pos, out.data() + pos, 100, rig.data.get(), rig.fft);
        rig.convolver.process_adding(input.data() + pos, out.data() + pos, 0, rig.data.get(), rig.fft);
    }
    rig.convolver.reset();
    EXPECT_EQ(probe.count(), 0u);
}

// The last references of the stages' spectra fall on the processing thread when the data is
// replaced; with a reclaimer they are handed over and freed by collect, not there.
TEST(ir_staged_convolver, spectra_released_while_processing_go_to_the_reclaimer) {
    reclaimer bin;
    staged_rig rig(ct::decaying_impulse(9000, 17));
    rig.convolver.set_reclaimer(&bin);
    const auto input = ct::noise(9000, 18);
    std::vector<float> out(input.size());
    rig.convolver.process(input.data(), out.data(), 4096 + 128, rig.data.get(), rig.fft);
    memory::intrusive_ptr<ir_staged_data> next(new ir_staged_data(input.data(), 9000, rig.fft));
    rig.data = next;  // the old data goes; its segments live on in the stages
    EXPECT_TRUE(bin.empty());
    {
        pitchtime_fixture::allocation_probe probe;
        rig.convolver.process(input.data(), out.data(), 4096, next.get(), rig.fft);
        EXPECT_EQ(probe.count(), 0u);
    }
    EXPECT_EQ(bin.collect(), 3u);
}
