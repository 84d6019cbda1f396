#include "audio/cache/direct_from_disk.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "audio/cache/paged_memory.h"
#include "audio/cache/stream_test_support.h"
#include "base/sync/log_capture.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;
using audiofiles::cache::direct_from_disk;
using quendel::filez::paged_memory;

TEST(DirectFromDisk, ReadsEachPageOnFirstUseAndGivesTheFilesFrames) {
    paged_memory memory(24576);
    direct_from_disk source(memory_stream_wav(5000, 2), memory, 30, 1024, 0);
    struct row {
        int64_t frame;
        uint64_t first, end;
    } rows[] = {{0, 0, 1024}, {1023, 0, 1024}, {1024, 1024, 2048}, {4999, 4096, 5000}, {4500, 4096, 5000}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.frame);
        const auto page = source.get(r.frame);
        EXPECT_EQ(page.get_first(), r.first);
        EXPECT_EQ(page.get_end(), r.end);
        ASSERT_EQ(page.get_buffer_count(), 2u);
        EXPECT_TRUE(page.is_16_bit_origin()) << "noted by the read";
        for (uint64_t f = r.first; f < r.end; f += 97) {
            EXPECT_EQ(page.get_buffer(0)[f - r.first], stream_sample(f));
            EXPECT_EQ(page.get_buffer(1)[f - r.first], stream_sample(f + 1000));
        }
    }
    EXPECT_EQ(source.get_page_count(), 3u) << "pages 0, 1 and 4, each read once";
    EXPECT_EQ(source.get(0).get_page(), source.get(500).get_page());
    EXPECT_EQ(error_text([&] { source.get(5000); }), "direct_from_disk::get() frame 5000 lies outside the sample of 5000 frames!");
    EXPECT_EQ(error_text([&] { source.get(-1); }), "direct_from_disk::get() frame -1 lies outside the sample of 5000 frames!");
}

TEST(DirectFromDisk, KeepsAtMostOnePageOverItsMaximumAndNeverDropsAHeldPage) {
    paged_memory memory(24576);
    direct_from_disk source(memory_stream_wav(80 * 1024), memory, 30, 1024, 0);
    // Hold every fourth page while walking the whole sample.
    std::vector<audio::float_buffers_data_page_reference> held;
    for (int64_t page = 0; page < 80; ++page) {
        auto reference = source.get(page * 1024 + 5);
        EXPECT_EQ(reference.get_buffer(0)[5], stream_sample(uint64_t(page) * 1024 + 5));
        if (page % 4 == 0 && held.size() < 20) held.push_back(reference);
        EXPECT_LE(source.get_page_count(), 31u);
    }
    for (const auto& reference : held) {
        EXPECT_TRUE(reference.get_page()->is_loaded());
        EXPECT_EQ(reference.get_buffer(0)[0], stream_sample(reference.get_first()));
    }
    // The held pages are still the cache's: asking again gives the same page.
    EXPECT_EQ(source.get(int64_t(held[3].get_first())).get_page(), held[3].get_page());
}

TEST(DirectFromDisk, ClearingWhileAPageIsHeldLogsAndFreesItOnceItsHolderLetsGo) {
    // Let go of before the next get, before the next clear, or before the source goes.
    enum class let_go { before_get, before_clear, before_destruction };
    for (const let_go when : {let_go::before_get, let_go::before_clear, let_go::before_destruction}) {
        SCOPED_TRACE(int(when));
        test_support::log_capture log;
        paged_memory memory(24576);
        {
            direct_from_disk source(memory_stream_wav(4096), memory, 30, 1024, 0);
            source.get(0);
            std::optional<audio::float_buffers_data_page_reference> held = source.get(2048);
            source.clear();
            EXPECT_EQ(source.get_page_count(), 0u);
            EXPECT_EQ(source.get_set_aside_count(), 1u);
            EXPECT_EQ(log.at_level(4), (std::vector<test_support::log_entry>{
                                           {"direct_from_disk::clear() some items are still remembered ! cannot clear properly!", 4, 3}}));
            EXPECT_EQ(held->get_buffer(0)[7], stream_sample(2055)) << "still valid for its holder";
            EXPECT_NE(source.get(2048).get_page(), held->get_page()) << "the cache reads its own copy again";
            held.reset();
            if (when == let_go::before_get) {
                source.get(100);
                EXPECT_EQ(source.get_set_aside_count(), 0u);
            } else if (when == let_go::before_clear) {
                source.clear();
                EXPECT_EQ(source.get_set_aside_count(), 0u);
                EXPECT_EQ(memory.get_bytes_in_use(), 0);
            }
        }
        EXPECT_EQ(memory.get_bytes_in_use(), 0) << "the held page went once its holder let go";
    }
}

// A voice may still hold a page of a sample that is released: the page's memory comes back
// once its last holder lets go, whether or not it was cleared before the source went.
TEST(DirectFromDisk, APageHeldWhenItsSourceGoesGoesBackWithItsLastHolder) {
    for (const bool cleared_first : {false, true}) {
        SCOPED_TRACE(cleared_first);
        test_support::log_capture log;
        paged_memory memory(24576);
        std::optional<audio::float_buffers_data_page_reference> held, copy;
        {
            direct_from_disk source(memory_stream_wav(4096), memory, 30, 1024, 0);
            source.get(0);
            held = source.get(2048);
            if (cleared_first) source.clear();
        }
        const int64_t page_bytes = memory.get_bytes_in_use();
        EXPECT_GT(page_bytes, 0) << "the held page outlives its source";
        EXPECT_EQ(held->get_buffer(0)[7], stream_sample(2055));
        copy = held;
        held.reset();
        EXPECT_EQ(memory.get_bytes_in_use(), page_bytes) << "a holder is left";
        EXPECT_EQ(copy->get_buffer(0)[1], stream_sample(2049));
        copy.reset();
        EXPECT_EQ(memory.get_bytes_in_use(), 0) << "the last holder gave the page back";
    }
}

TEST(DirectFromDisk, ReaderErrorsReachTheCallerAndLeaveNoPage) {
    paged_memory memory(24576);
    auto* reader = new controlled_reader(memory_stream_wav(4096));
    reader->fail_frames(1024, 2048, controlled_reader::fault::throws);
    direct_from_disk source(reader, memory, 30, 1024, 0);
    EXPECT_EQ(error_text([&] { source.get(1500); }), "controlled_reader::read() disk error!");
    EXPECT_EQ(source.get_page_count(), 0u);
    EXPECT_EQ(source.get(100).get_buffer(0)[0], stream_sample(0));
}

// A reader that only describes a sample.
class shape_reader : public audiofiles::audiofile {
public:
    shape_reader(uint64_t length, uint32_t channels) : audiofile(nullptr) {
        format_.length = length;
        format_.channels = channels;
    }
    void read(float* const*, uint64_t, uint64_t& frames_read) override { frames_read = 0; }
    int32_t get_format_type() const override { return audiofiles::format_wav; }
};

TEST(DirectFromDisk, RefusesSamplesAPageCannotHold) {
    paged_memory memory(24576);
    EXPECT_EQ(error_text([&] { direct_from_disk(new shape_reader(100, 10), memory, 30, 1024, 0); }),
              "direct_from_disk::direct_from_disk() the sample has 10 channels, a page holds 1 to 9!");
    EXPECT_EQ(error_text([&] { direct_from_disk(new shape_reader(100, 0), memory, 30, 1024, 0); }),
              "direct_from_disk::direct_from_disk() the sample has 0 channels, a page holds 1 to 9!");
    EXPECT_EQ(error_text([&] { direct_from_disk(new shape_reader(100, 1), memory, 30, 0, 0); }),
              "direct_from_disk::direct_from_disk() a page of 0 frames!");
}

} // namespace
