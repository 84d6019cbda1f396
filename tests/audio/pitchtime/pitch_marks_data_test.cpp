#include "audio/pitchtime/pitch_marks_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "audio/pitchtime/soloist.h"
#include "base/chunks/byte_order.h"
#include "base/test_error_text.h"
#include "fake_kit.h"
#include "watched_source.h"

namespace {

using namespace pitchtime_testing;
using elastique::pitch_mark;
using elastique::soloist_pitch_marks_data;
using testing_support::error_text;

// Marks every `spacing` frames from 0 that cover `length` frames.
std::vector<pitch_mark> even_marks(int64_t length, int64_t spacing) {
    std::vector<pitch_mark> marks;
    for (int64_t at = 0; at < length; at += spacing)
        marks.push_back({at, float(spacing), float(spacing), 0.75f, {0.0f, 0.0f}});
    return marks;
}

chunks::chunk spmd_chunk(uint32_t version, int32_t count, const std::vector<pitch_mark>& marks,
                         uint32_t tag = soloist_pitch_marks_data::chunk_tag) {
    chunks::mutable_chunk out(tag);
    out.append_uint32(version);
    out.append_uint32(uint32_t(count));
    for (const auto& m : marks) {
        out.append_uint32(uint32_t(m.position));
        for (float v : {m.period, m.previous_period, m.voicing, m.reserved[0], m.reserved[1]}) out.append_float(v);
    }
    return out;
}

// Marks as data: read from a chunk written by hand.
soloist_pitch_marks_data marks_data(const std::vector<pitch_mark>& marks) {
    return soloist_pitch_marks_data(spmd_chunk(1000, int32_t(marks.size()), marks));
}

bool same(const pitch_mark& a, const pitch_mark& b) {
    return a.position == b.position && std::bit_cast<uint32_t>(a.period) == std::bit_cast<uint32_t>(b.period) &&
           std::bit_cast<uint32_t>(a.previous_period) == std::bit_cast<uint32_t>(b.previous_period) &&
           std::bit_cast<uint32_t>(a.voicing) == std::bit_cast<uint32_t>(b.voicing) &&
           std::bit_cast<uint32_t>(a.reserved[0]) == std::bit_cast<uint32_t>(b.reserved[0]) &&
           std::bit_cast<uint32_t>(a.reserved[1]) == std::bit_cast<uint32_t>(b.reserved[1]);
}

TEST(SoloistPitchMarksData, ChunkOfTwoMarksHas56BytesAndReadsBackBitForBit) {
    const std::vector<pitch_mark> marks = {{5, 123.5f, 120.25f, 0.0f, {0.0f, 0.0f}},
                                           {2147483000, 8.0f, 2048.0f, 1.0f, {-0.0f, 3.0f}}};
    const chunks::chunk c = marks_data(marks).to_chunk();
    EXPECT_EQ(c.get_tag(), chunks::make_tag("spmd"));
    ASSERT_EQ(c.get_size(), 56u);
    const uint8_t* p = c.get_bytes();
    EXPECT_EQ(chunks::read_be32(p), 1000u);
    EXPECT_EQ(chunks::read_be32(p + 4), 2u);
    EXPECT_EQ(chunks::read_be32(p + 8), 5u);
    EXPECT_EQ(chunks::read_be32(p + 12), std::bit_cast<uint32_t>(123.5f));
    EXPECT_EQ(chunks::read_be32(p + 16), std::bit_cast<uint32_t>(120.25f));
    EXPECT_EQ(chunks::read_be32(p + 32), 2147483000u);

    const soloist_pitch_marks_data back(c);
    ASSERT_EQ(back.get_count(), 2);
    for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(same(back.get_marks()[i], marks[i])) << i;

    const soloist_pitch_marks_data copy(back);
    EXPECT_NE(copy.get_marks(), back.get_marks());
    EXPECT_TRUE(same(copy.get_marks()[1], marks[1]));
}

TEST(SoloistPitchMarksData, PositionsKeepTheirLow32BitsSignExtended) {
    const struct {
        int64_t stored, read;
    } rows[] = {{7, 7}, {(int64_t(1) << 32) + 7, 7}, {0x80000000ll, -2147483648ll}, {0, 0}};
    for (const auto& row : rows) {
        chunks::mutable_chunk out(soloist_pitch_marks_data::chunk_tag);
        out.append_uint32(1000);
        out.append_uint32(1);
        out.append_uint32(uint32_t(uint64_t(row.stored)));
        for (int i = 0; i < 5; ++i) out.append_float(1.0f);
        const soloist_pitch_marks_data back{chunks::chunk(std::move(out))};
        EXPECT_EQ(back.get_marks()[0].position, row.read) << row.stored;
        EXPECT_EQ(soloist_pitch_marks_data(back.to_chunk()).get_marks()[0].position, row.read);
    }
}

TEST(SoloistPitchMarksData, RefusedChunksSayWhyAndReadNothingPastThePayload) {
    const auto two = even_marks(200, 100);
    const struct {
        const char* name;
        chunks::chunk chunk;
        const char* message;
    } rows[] = {
        {"newer version", spmd_chunk(1001, 2, two), "soloist_pitch_marks_data! newer version needed!"},
        {"other tag", spmd_chunk(1000, 2, two, chunks::make_tag("spmx")),
         "soloist_pitch_marks_data! not a pitch-mark chunk: 'spmx'!"},
        {"short payload", chunks::chunk(soloist_pitch_marks_data::chunk_tag, new memory::heap_data(4, 4)),
         "soloist_pitch_marks_data! chunk of 4 bytes is too short!"},
        {"empty payload", chunks::chunk(soloist_pitch_marks_data::chunk_tag, nullptr),
         "soloist_pitch_marks_data! chunk of 0 bytes is too short!"},
        {"one mark too many", spmd_chunk(1000, 3, two),
         "soloist_pitch_marks_data! 3 marks do not fit a payload of 56 bytes!"},
        {"huge count", spmd_chunk(1000, 0x7fffffff, two),
         "soloist_pitch_marks_data! 2147483647 marks do not fit a payload of 56 bytes!"},
        {"negative count", spmd_chunk(1000, -1, two),
         "soloist_pitch_marks_data! -1 marks do not fit a payload of 56 bytes!"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(error_text([&] { soloist_pitch_marks_data{row.chunk}; }), row.message) << row.name;

    EXPECT_EQ(soloist_pitch_marks_data(spmd_chunk(999, 2, two)).get_count(), 2);
    EXPECT_EQ(soloist_pitch_marks_data(spmd_chunk(1000, 1, two)).get_count(), 1) << "extra bytes are ignored";
    EXPECT_EQ(soloist_pitch_marks_data(spmd_chunk(1000, 0, {})).get_count(), 0);
}

TEST(SoloistPitchMarksData, AnalysisReadsTheWholeSourceInBlocksAndDropsItsPages) {
    const struct {
        int64_t length, block;
        std::vector<int64_t> blocks;
    } rows[] = {
        {10000, 1024, {1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 784}},
        {2048, 1024, {1024, 1024}},
        {10, 1024, {10}},
        {0, 1024, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        fake_log log;
        const fake_kit kit(&log);
        watched_source source(row.length, 1, 3000);
        const soloist_pitch_marks_data data(source, row.block, true, kit);
        EXPECT_EQ(log.analysis_blocks, row.blocks);
        EXPECT_EQ(log.analysis_finishes, 1);
        EXPECT_EQ(source.clears, 1);
        EXPECT_TRUE(source.all_released());
        EXPECT_EQ(data.get_count(), (row.length + 99) / 100) << "the container's marks, copied";
    }
}

TEST(SoloistPitchMarksData, StoredMarksThatDoNotFitTheSourceAreAnalysedAgain) {
    const int64_t length = 1000;
    const auto fitting = even_marks(length, 100);
    auto unordered = fitting;
    std::swap(unordered[3], unordered[4]);
    auto misspaced = fitting;
    misspaced[5].period = 80.0f;
    const struct {
        const char* name;
        chunks::chunk stored;
        bool analysed;
    } rows[] = {
        {"fitting marks", spmd_chunk(1000, 10, fitting), false},
        {"marks of a shorter sample", spmd_chunk(1000, 5, fitting), true},
        {"marks out of order", spmd_chunk(1000, 10, unordered), true},
        {"a period that is not the spacing", spmd_chunk(1000, 10, misspaced), true},
        {"a newer version", spmd_chunk(1001, 10, fitting), true},
        {"a count past the payload", spmd_chunk(1000, 11, fitting), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake_log log;
        log.mark_spacing = 50;
        const fake_kit kit(&log);
        watched_source source(length, 1, 4096);
        const auto marks = elastique::read_or_analyse_pitch_marks(row.stored, source, kit);
        EXPECT_EQ(log.analysis_finishes, row.analysed ? 1 : 0);
        EXPECT_EQ(marks->get_count(), row.analysed ? 20 : 10);
        EXPECT_TRUE(marks->fits(length));
    }
}

TEST(PitchMarkInstance, HoldsACopyOfTheMarksOrRefusesThem) {
    const auto marks = marks_data(even_marks(1000, 100));
    const elastique::pitch_mark_instance instance(marks, 1);
    ASSERT_EQ(instance.get_marks().get().size(), 10u);
    EXPECT_NE(instance.get_marks().get().data(), marks.get_marks());
    EXPECT_TRUE(same(instance.get_marks().get()[9], marks.get_marks()[9]));

    auto bad = even_marks(1000, 100);
    bad[2].period = std::bit_cast<float>(0x7fc00000u); // NaN
    EXPECT_EQ(error_text([&] { elastique::pitch_mark_instance{marks_data(bad), 1}; }),
              "pitch_mark_instance::pitch_mark_instance() the kit refused 10 pitch marks!");
}

// Marks are made on a loading thread: the pool for the sample's channel count is filled then,
// so that the first voice, on the audio thread, finds a synthesis waiting.
TEST(PitchMarkInstance, FillsTheSynthesisPoolOfItsChannelCountSoTheFirstVoicePlays) {
    const auto marks = marks_data(even_marks(1000, 100));
    for (uint32_t channels = 1; channels <= elastique::synthesis_context::max_channels; ++channels) {
        SCOPED_TRACE(channels);
        fake_log log;
        const fake_kit kit(&log);
        elastique::synthesis_context context(kit, false);
        memory::counted_ptr<elastique::pitch_mark_instance> instance(
            new elastique::pitch_mark_instance(marks, channels, context));
        EXPECT_EQ(context.get_pool(channels).get_free_count(), elastique::synthesis_context::initial_instances);
        if (channels >= audio::float_data_page::_max_buffers) continue; // no sample page holds that many

        watched_source source(1000, channels, 512);
        elastique::soloist first_voice(source, 1000, instance, 32, audio::loop_region(), memory::heap_memory::instance(),
                                       context, elastique::on_empty_pool::fail_soft);
        EXPECT_TRUE(first_voice.has_synthesis());
        EXPECT_EQ(context.get_miss_count(channels), 0u);
    }
}

} // namespace
