#include "audio/display/overview_sample_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/display/audio_data_dest_memory.h"
#include "audio/tools/paged_test_source.h"
#include "audio/tools/static_buffer_sample_source.h"

namespace {

using namespace testing_support;

// The heap, counted: what the overview takes and gives back.
class counting_memory : public memory::dynamic_memory {
public:
    void* allocate(std::size_t bytes) override {
        in_use += int64_t(bytes);
        ++blocks;
        return ::operator new(bytes);
    }
    void free(void* block, std::size_t bytes) override {
        in_use -= int64_t(bytes);
        ::operator delete(block);
    }
    uint64_t get_max_size() const noexcept override { return ~uint64_t(0); }
    void release_unused() noexcept override {}
    int64_t get_bytes_in_use() const noexcept override { return in_use; }
    int64_t get_bytes_reserved() const noexcept override { return in_use; }

    int64_t in_use = 0;
    int blocks = 0;
};

// (|max| + |min|) / 2 of each block of 128 frames, straight from the definition.
std::vector<float> expected_overview(const std::vector<float>& samples) {
    std::vector<float> out;
    for (std::size_t first = 0; first < samples.size(); first += 128) {
        const std::size_t end = std::min(first + 128, samples.size());
        float low = samples[first], high = samples[first];
        for (std::size_t k = first; k < end; ++k) {
            low = std::min(low, samples[k]);
            high = std::max(high, samples[k]);
        }
        out.push_back((std::fabs(high) + std::fabs(low)) * 0.5f);
    }
    return out;
}

std::vector<float> overview_values(tools::overview_sample_source& overview, uint32_t channel) {
    const auto page = overview.get(0);
    if (page.empty()) return {};
    return std::vector<float>(page.get_buffer(channel), page.get_buffer(channel) + page.get_end());
}

TEST(OverviewSampleSource, OneValuePerBlockOf128Frames) {
    struct row {
        const char* name;
        std::vector<float> samples;
        std::vector<float> overview;
    } rows[] = {
        {"1 frame gives its magnitude", {-0.25f}, {0.25f}},
        {"129 frames: the second value is the magnitude of frame 128",
         [] {
             std::vector<float> s(129, 0.5f);
             s[128] = -0.75f;
             return s;
         }(),
         {0.5f, 0.75f}},
        {"only positive samples give (max + min) / 2, not the peak",
         [] {
             std::vector<float> s(128, 0.4f);
             s[10] = 0.2f;
             s[90] = 0.6f;
             return s;
         }(),
         {0.4f}},
        {"a block across zero adds the magnitudes", [] {
             std::vector<float> s(128, 0.0f);
             s[3] = -0.5f;
             s[4] = 0.25f;
             return s;
         }(),
         {0.375f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<float> samples = r.samples;
        float* buffers[] = {samples.data()};
        audio::static_buffer_sample_source source(buffers, int64_t(samples.size()), 1, 0, 44100.0f);
        tools::overview_sample_source overview(source, memory::virtual_allocator<float>());
        EXPECT_EQ(overview.get_length(), int64_t(r.overview.size()));
        EXPECT_FALSE(overview.is_empty());
        EXPECT_EQ(overview_values(overview, 0), r.overview);
    }
}

TEST(OverviewSampleSource, DescribesItselfAsASourceOfItsValues) {
    paged_test_source source(1000, 2, 300, [](int64_t f, uint32_t c) { return float(f % 7) * (c ? -0.1f : 0.1f); });
    counting_memory memory;
    {
        tools::overview_sample_source overview(source, memory::virtual_allocator<float>(memory));
        EXPECT_EQ(source.get_reference_count(), 1) << "the overview holds its source";
        EXPECT_EQ(overview.get_length(), 8); // (1000 + 127) / 128
        EXPECT_EQ(overview.get_channels(), 2u);
        EXPECT_EQ(overview.get_sample_rate(), 44100u);
        EXPECT_EQ(overview.get_bits_per_sample(), 32u);
        EXPECT_EQ(overview.get_loop().mode, 0);
        EXPECT_TRUE(overview.get_markers().empty());
        // One block: the channel table, then two arrays of 8 floats (32 bytes each).
        EXPECT_EQ(memory.blocks, 1);
        EXPECT_EQ(memory.in_use, (32 + 8) * 2 + 32);
        for (int64_t frame : {0, 5, 1000}) {
            const auto page = overview.get(frame);
            EXPECT_EQ(page.get_first(), 0u);
            EXPECT_EQ(page.get_end(), 8u);
            EXPECT_EQ(page.get_buffer_count(), 2u);
            EXPECT_EQ(page.get_page(), nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(page.get_buffer(1)) % 16, 0u);
        }
        EXPECT_TRUE(source.all_released());
    }
    EXPECT_EQ(memory.in_use, 0);
    EXPECT_EQ(source.get_reference_count(), 0);
}

TEST(OverviewSampleSource, AnEmptySourceGivesAnEmptyOverview) {
    float none[1] = {};
    float* buffers[] = {none};
    audio::static_buffer_sample_source source(buffers, 0, 1, 0, 44100.0f);
    counting_memory memory;
    tools::overview_sample_source overview(source, memory::virtual_allocator<float>(memory));
    EXPECT_EQ(overview.get_length(), 0);
    EXPECT_TRUE(overview.is_empty());
    EXPECT_TRUE(overview.get(0).empty());
    EXPECT_EQ(memory.blocks, 0);
}

// A cheap hash for sample values, so many frames are made fast.
float hashed(int64_t f, uint32_t c) { return float(int32_t(uint32_t(f) * 2654435761u + c * 40503u)) * 0x1p-31f; }

// Blocks that run across page ends give what the definition gives.
TEST(OverviewSampleSource, BlocksAcrossPageEndsCarryTheirExtremesOver) {
    const int64_t length = 20000;
    std::vector<float> samples(length);
    for (int64_t f = 0; f < length; ++f) samples[f] = hashed(f, 1);
    const std::vector<float> expected = expected_overview(samples);
    for (uint64_t page_frames : {uint64_t(1000), uint64_t(77), uint64_t(length)}) {
        SCOPED_TRACE(page_frames);
        paged_test_source source(length, 2, page_frames, hashed);
        tools::overview_sample_source overview(source, memory::virtual_allocator<float>());
        EXPECT_EQ(overview.get_length(), 157);
        EXPECT_EQ(overview_values(overview, 1), expected);
        EXPECT_TRUE(source.all_released());
    }
}

// More than one piece of 4096 values, the last one short.
TEST(OverviewSampleSource, LongSourcesAreComputedInPieces) {
    const int64_t length = 4096 * 128 + 300;
    std::vector<float> samples(length);
    for (int64_t f = 0; f < length; ++f) samples[f] = hashed(f, 0);
    float* buffers[] = {samples.data()};
    audio::static_buffer_sample_source source(buffers, length, 1, 0, 48000.0f);
    tools::overview_sample_source overview(source, memory::virtual_allocator<float>());
    EXPECT_EQ(overview.get_length(), 4099);
    EXPECT_EQ(overview_values(overview, 0), expected_overview(samples));
}

TEST(OverviewSampleSource, RebuildingARangeRecomputesOnlyItsBlocks) {
    std::vector<float> samples(1000, 0.1f);
    float* buffers[] = {samples.data()};
    audio::static_buffer_sample_source source(buffers, 1000, 1, 0, 44100.0f);
    tools::overview_sample_source overview(source, memory::virtual_allocator<float>());
    samples[100] = 0.9f; // block 0
    samples[300] = 0.9f; // block 2
    samples[999] = 0.9f; // block 7, the last and short one
    overview.rebuild_range(260, 400); // from 256: blocks 2 and 3
    EXPECT_EQ(overview_values(overview, 0), (std::vector<float>{0.1f, 0.1f, 0.5f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}));
    overview.rebuild_range(900, 5000); // the end is cut to the source
    EXPECT_FLOAT_EQ(overview_values(overview, 0)[7], 0.5f);
    overview.rebuild_range(5000, 9000); // wholly past the end: nothing
    overview.rebuild_range(0, 1000);
    EXPECT_FLOAT_EQ(overview_values(overview, 0)[0], 0.5f);
}

TEST(AudioDataDestMemory, CopiesTheGivenChannelsAtTheOffsetAndNoFurtherThanTheArrays) {
    memory::buffers<float> set(8, 2);
    for (uint64_t c = 0; c < 2; ++c) std::fill_n(set[c], 8, -1.0f);
    Audio::audio_data_dest_memory destination(set);
    EXPECT_EQ(destination.get_channels(), 2u);

    const float a[] = {1, 2, 3, 4, 5}, b[] = {6, 7, 8, 9, 10};
    const float* both[] = {a, b};
    uint64_t written = 0;
    destination.write(both, 2, 2, 3, written);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(std::vector<float>(set[0], set[0] + 8), (std::vector<float>{-1, -1, 1, 2, 3, -1, -1, -1}));
    EXPECT_EQ(set[1][4], 8.0f);

    destination.write(both, 1, 6, 5, written); // one channel, two frames of room
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(set[0][7], 2.0f);
    EXPECT_EQ(set[1][7], -1.0f);

    destination.write(both, 2, 8, 5, written); // at the end: nothing taken
    EXPECT_EQ(written, 0u);
}

TEST(AudioDataScaling128, CancelledOrShortDestinationsStopTheWork) {
    paged_test_source source(128 * 10, 1, 128, [](int64_t f, uint32_t) { return float(f) / 2000.0f; });
    memory::buffers<float> set(4, 1);
    Audio::audio_data_dest_memory small(set);
    Audio::CAudioDataScaling_128 too_much(small, source, 0, 0, 10);
    EXPECT_THROW(too_much.run(), err::runtime_error);

    memory::buffers<float> room(10, 1);
    Audio::audio_data_dest_memory destination(room);
    Audio::CAudioDataScaling_128 cancelled(destination, source, 0, 0, 10);
    cancelled.cancel();
    EXPECT_FALSE(cancelled.run());
    EXPECT_TRUE(source.all_released());
}

} // namespace
