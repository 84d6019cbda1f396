#include "audio/files/aiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/files/aiff_writer.h"
#include "audio/files/audio_file_error.h"
#include "audio/files/open_audio_file.h"
#include "audio/files/reader_support.h"
#include "audio/files/wave_writer.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;
using audiofiles::aiff;

// One generated file: how its samples are stored and what they must read back as.
struct format_case {
    const char* name;
    std::string form_type; // "AIFF" or "AIFC"
    std::string compression; // AIFF-C only: "NONE", "fl32", "FL32"
    int comm_bits;         // the sample size the common chunk gives
    uint32_t channels;
    unsigned valid_bits;   // as stored
    bool is_float;
    uint64_t frames;
    std::string before_sound = {}; // chunks between "COMM" and "SSND"
    uint32_t sound_offset = 0;
};

struct generated {
    std::string bytes;
    std::vector<std::vector<float>> expected; // per channel
    uint64_t data_offset = 0;
};

generated generate(const format_case& c) {
    generated g;
    g.expected.assign(c.channels, {});
    sample_maker make;
    const unsigned container = (c.valid_bits + 7) / 8;
    std::string frames;
    for (uint64_t f = 0; f < c.frames; ++f)
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            const uint64_t index = f * c.channels + ch;
            if (c.is_float) {
                const float v = make.real(index);
                frames += float_bytes_be(v);
                g.expected[ch].push_back(v);
                continue;
            }
            const int64_t s = make.integer(c.valid_bits, index);
            const unsigned padding = container * 8 - c.valid_bits;
            uint64_t raw = uint64_t(s) << padding;
            // Bits below the valid bits are not part of the sample: fill them with noise.
            if (padding != 0) raw |= 0x5A5A5A5Au >> (32 - padding);
            frames += sample_bytes_be(raw, container);
            g.expected[ch].push_back(float(double(s) * std::ldexp(1.0, 1 - int(c.valid_bits))));
        }
    const std::string head =
        aiff_chunk("COMM", comm_payload(int(c.channels), uint32_t(c.frames), c.comm_bits, 44100, c.compression)) +
        c.before_sound;
    g.data_offset = 12 + head.size() + 16 + c.sound_offset;
    g.bytes = form(c.form_type, head + aiff_chunk("SSND", ssnd_payload(frames, c.sound_offset)));
    return g;
}

TEST(Aiff, GeneratedFilesReadBackBitExactlyAsFloats) {
    const format_case cases[] = {
        {"8-bit signed mono", "AIFF", "", 8, 1, 8, false, 5001},
        {"16-bit stereo", "AIFF", "", 16, 2, 16, false, 3000},
        {"20-bit mono in 3 bytes", "AIFF", "", 20, 1, 20, false, 3000},
        {"24-bit stereo, frames across page ends", "AIFF", "", 24, 2, 24, false, 3000},
        {"32-bit integer mono", "AIFF", "", 32, 1, 32, false, 3000},
        {"16-bit, 6 channels", "AIFF", "", 16, 6, 16, false, 1500},
        {"AIFF-C uncompressed 24-bit", "AIFC", "NONE", 24, 2, 24, false, 2000},
        {"AIFF-C fl32 stereo", "AIFC", "fl32", 32, 2, 32, true, 3000},
        {"AIFF-C fl32 with a sample size of 0", "AIFC", "fl32", 0, 1, 32, true, 100},
        {"AIFF-C FL32", "AIFC", "FL32", 32, 2, 32, true, 100},
        {"a 5-byte NAME chunk and its pad byte before the sound", "AIFF", "", 16, 2, 16, false, 2000,
         aiff_chunk("NAME", "drums") + aiff_chunk("ANNO", "ab")},
        {"sound data after an offset of 6 bytes", "AIFF", "", 16, 1, 16, false, 3000, "", 6},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        const generated g = generate(c);
        aiff reader(memory_file_with(g.bytes));
        const audiofiles::audiofile_format& f = reader.get_format();
        EXPECT_EQ(reader.get_format_type(), audiofiles::format_aiff);
        EXPECT_EQ(reader.get_compression_type(), c.is_float ? aiff::compression_float : aiff::compression_none);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.sample_rate, 44100u);
        EXPECT_EQ(f.bits_per_sample, c.valid_bits);
        EXPECT_EQ(f.bytes_per_frame, c.channels * ((c.valid_bits + 7) / 8));
        EXPECT_EQ(f.bytes_per_second, 44100 * f.bytes_per_frame);
        EXPECT_EQ(f.length, c.frames);
        EXPECT_EQ(f.data_offset, g.data_offset);
        EXPECT_EQ(f.tempo, 0.0f);
        expect_bit_exact(reader, g.expected);
    }
}

TEST(Aiff, KnownBytesConvertToTheGivenValues) {
    struct row {
        const char* name;
        int bits;
        std::string data;
        std::vector<float> expected; // mono
    } rows[] = {
        {"8-bit is signed: 0x80 is -1, 0x7F is 0.9921875", 8, "\x80\x7F\x01", {-1.0f, 0.9921875f, 1.0f / 128}},
        {"16-bit big-endian", 16, std::string("\x80\x00\x00\x01", 4), {-1.0f, 1.0f / 32768}},
        {"24-bit big-endian", 24, std::string("\x80\x00\x00\x7F\xFF\xFF", 6), {-1.0f, 8388607.0f / 8388608.0f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint32_t frames = uint32_t(r.expected.size());
        aiff reader(memory_file_with(
            form("AIFF", aiff_chunk("COMM", comm_payload(1, frames, r.bits, 8000)) + aiff_chunk("SSND", ssnd_payload(r.data)))));
        ASSERT_EQ(reader.get_length(), frames);
        const auto got = read_all(reader, 100);
        for (std::size_t i = 0; i < r.expected.size(); ++i) EXPECT_EQ(got[0][i], r.expected[i]) << "frame " << i;
    }
}

TEST(Aiff, ExtendedFloatsGiveWholeSampleRates) {
    struct row {
        const char* name;
        uint32_t sign_exponent;
        uint64_t mantissa;
        uint32_t rate;
    } rows[] = {
        {"44100 = 44100 x 2^48 at exponent 16398", 16398, uint64_t(44100) << 48, 44100},
        {"48000", 16398, uint64_t(48000) << 48, 48000},
        {"1", 16383, uint64_t(1) << 63, 1},
        {"22050.75 is cut to 22050", 16398, (uint64_t(88203) << 46), 22050},
        {"0.5 is cut to 0", 16382, uint64_t(1) << 63, 0},
        {"all zero", 0, 0, 0},
        {"negative zero", 0x8000, 0, 0},
        {"the largest 32-bit value", 16383 + 31, ~uint64_t(0), 0xFFFFFFFFu},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string bytes = extended(r.sign_exponent, r.mantissa);
        EXPECT_EQ(audiofiles::read_extended_rate(reinterpret_cast<const uint8_t*>(bytes.data())), r.rate);
    }
    const std::string out_of_range = "aiff::read_header() the sample rate is out of range!";
    for (const auto& [sign_exponent, mantissa] : {std::pair<uint32_t, uint64_t>{16383 + 32, uint64_t(1) << 63},
                                                  {0x7FFF, uint64_t(1) << 63},
                                                  {0xFFFF, 0},
                                                  {0x8000 | 16398, uint64_t(44100) << 48}}) {
        const std::string bytes = extended(sign_exponent, mantissa);
        EXPECT_EQ(error_text([&] { audiofiles::read_extended_rate(reinterpret_cast<const uint8_t*>(bytes.data())); }),
                  out_of_range)
            << sign_exponent;
    }
}

// Loops come from the sustain loop of "INST" when there is one, else from the first two
// markers in id order; either is kept inside the sample.
TEST(Aiff, MarkersAndInstrumentLoops) {
    const std::string comm = aiff_chunk("COMM", comm_payload(1, 3000, 16, 44100));
    const std::string sound = aiff_chunk("SSND", ssnd_payload(std::string(6000, '\0')));
    const std::string marks = aiff_chunk(
        "MARK", mark_payload({{1, 1000, "begin"}, {2, 2000, "end"}, {3, 500, "attack"}, {7, 2900, "x"}}));
    struct row {
        const char* name;
        std::string chunks; // after "COMM"
        int64_t start, end;
        int32_t mode;
    } rows[] = {
        {"no markers, no loop", sound, 0, 1, 0},
        {"sustain loop forward", marks + aiff_chunk("INST", inst_payload(1, 1, 2)) + sound, 1000, 2000, 1},
        {"sustain loop forward and backward", sound + aiff_chunk("INST", inst_payload(2, 3, 7)) + marks, 500, 2900, 2},
        {"sustain loop from frame 1000 back to 500", marks + aiff_chunk("INST", inst_payload(1, 1, 3)) + sound, 0, 500, 1},
        {"sustain loop that plays not", marks + aiff_chunk("INST", inst_payload(0, 1, 2)) + sound, 1000, 2000, 0},
        {"sustain loop of an unknown play mode", marks + aiff_chunk("INST", inst_payload(5, 1, 2)) + sound, 1000, 2000, 0},
        {"sustain loop names a missing marker", marks + aiff_chunk("INST", inst_payload(1, 1, 9)) + sound, 0, 1, 0},
        {"an instrument chunk without markers", aiff_chunk("INST", inst_payload(1, 1, 2)) + sound, 0, 1, 0},
        {"a short instrument chunk costs only the loop", marks + aiff_chunk("INST", inst_payload(1, 1, 2).substr(0, 12)) + sound,
         1000, 2000, 1},
        {"two markers without an instrument chunk", sound + aiff_chunk("MARK", mark_payload({{5, 2500, "b"}, {4, 700, "a"}})),
         700, 2500, 1},
        {"the first two markers by id", marks + sound, 1000, 2000, 1},
        {"two markers at one position", aiff_chunk("MARK", mark_payload({{1, 0, ""}, {2, 0, ""}})) + sound, 0, 1, 1},
        {"one marker is no loop", aiff_chunk("MARK", mark_payload({{1, 100, "one"}})) + sound, 0, 1, 0},
        {"a loop past the end is cut at the length",
         aiff_chunk("MARK", mark_payload({{1, 2000, ""}, {2, 9000, ""}})) + sound, 2000, 3000, 1},
        {"a loop wholly past the end starts at 0",
         aiff_chunk("MARK", mark_payload({{1, 5000, ""}, {2, 9000, ""}})) + sound, 0, 3000, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        aiff reader(memory_file_with(form("AIFF", comm + r.chunks)));
        EXPECT_EQ(reader.get_length(), 3000u);
        EXPECT_EQ(reader.get_loop().start, r.start);
        EXPECT_EQ(reader.get_loop().end, r.end);
        EXPECT_EQ(reader.get_loop().mode, r.mode);
    }

    // Every marker is kept with its name, in id order, whatever the name's pad.
    aiff reader(memory_file_with(form("AIFF", comm + marks + sound)));
    std::vector<std::string> seen;
    for (const tools::mark_pos& m : reader.get_markers())
        seen.push_back(std::to_string(m.id) + "@" + std::to_string(m.position) + ":" + m.name);
    EXPECT_EQ(seen, (std::vector<std::string>{"1@1000:begin", "2@2000:end", "3@500:attack", "7@2900:x"}));
}

TEST(Aiff, FrameCountsAndSizesAreCutToTheFile) {
    const std::string comm_big = aiff_chunk("COMM", comm_payload(2, 100000, 16, 44100));
    struct row {
        const char* name;
        std::string bytes;
        uint64_t length;
    } rows[] = {
        {"more frames than data", form("AIFF", comm_big + aiff_chunk("SSND", ssnd_payload(std::string(402, '\0')))), 100},
        {"fewer frames than data",
         form("AIFF", aiff_chunk("COMM", comm_payload(2, 10, 16, 44100)) + aiff_chunk("SSND", ssnd_payload(std::string(400, '\0')))),
         10},
        {"sound size past the end of the file",
         form("AIFF", comm_big + aiff_chunk_sized("SSND", 0xFFFFFFF0, ssnd_payload(std::string(40, '\0')))), 10},
        {"sound offset past the end of the file",
         form("AIFF", comm_big + aiff_chunk_sized("SSND", 8, be32(0x7FFFFFFF) + be32(0))), 0},
        {"FORM size past the end of the file",
         "FORM" + be32(0xFFFFFFFF) + "AIFF" + comm_big + aiff_chunk("SSND", ssnd_payload(std::string(40, '\0'))), 10},
        {"a FORM that ends inside the sound data: frames run to the end of the file",
         "FORM" + be32(4 + 26 + 16) + "AIFF" + comm_big + aiff_chunk("SSND", ssnd_payload(std::string(40, '\0'))), 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        aiff reader(memory_file_with(r.bytes));
        EXPECT_EQ(reader.get_length(), r.length);
        if (r.length > 0) {
            EXPECT_EQ(read_all(reader, 1000)[0].size(), r.length);
        }
    }
}

TEST(Aiff, ReadsStopAtTheEndOfTheData) {
    std::string data;
    for (int i = 0; i < 20; ++i) data += sample_bytes_be(uint64_t(i * 1000), 2);
    aiff reader(memory_file_with(form("AIFF", aiff_chunk("COMM", comm_payload(1, 20, 16, 44100)) +
                                                  aiff_chunk("SSND", ssnd_payload(data)))));
    float out[10] = {};
    float* channels[] = {out};
    uint64_t got = 99;
    reader.seek(17);
    reader.read(channels, 10, got);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(out[2], 19000.0f / 32768);
    EXPECT_THROW(reader.read(channels, 10, got), audiofiles::error::data_not_avail);
}

TEST(Aiff, MalformedFilesAreRefusedWithAClearError) {
    const std::string comm = aiff_chunk("COMM", comm_payload(1, 10, 16, 44100));
    const std::string sound = aiff_chunk("SSND", ssnd_payload(std::string(20, '\0')));
    const std::string no_aiff = "cannot read header because this is no valid aiff file!";
    const std::string past_marker = "aiff::read_header() marker 2 of 2 runs past the end of the marker chunk (";
    const std::string two_marks = mark_payload({{1, 1, "abc"}, {2, 5, "defg"}});
    struct row {
        const char* name;
        std::string bytes;
        std::string error;
    } rows[] = {
        {"empty file", "", no_aiff},
        {"11 bytes", std::string("FORM\x00\x00\x00\x04" "AIF", 11), no_aiff},
        {"FORM of another kind", form("8SVX", comm + sound), no_aiff},
        {"not a FORM", "RIFF" + be32(4) + "AIFF" + comm + sound, no_aiff},
        {"FORM header alone", form("AIFF", ""), "no aiff common chunk found!"},
        {"FORM size of 0 hides every chunk", "FORM" + be32(0) + "AIFF" + comm + sound, "no aiff common chunk found!"},
        {"no common chunk", form("AIFF", sound), "no aiff common chunk found!"},
        {"no sound chunk", form("AIFF", comm), "no aiff sounddata chunk found!"},
        {"a chunk size past the end hides the sound", form("AIFF", comm + aiff_chunk_sized("APPL", 0x7FFFFFFF, "xx") + sound),
         "no aiff sounddata chunk found!"},
        {"common chunk of 10 bytes", form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, 16, 44100).substr(0, 10)) + sound),
         "aiff::read_header() the common chunk is too short: 10 bytes!"},
        {"common chunk cut by the end of the file", form("AIFF", sound + aiff_chunk_sized("COMM", 18, be16(1) + be32(10))),
         "aiff::read_header() the common chunk is too short: 6 bytes!"},
        {"zero channels", form("AIFF", aiff_chunk("COMM", comm_payload(0, 10, 16, 44100)) + sound),
         "aiff::read_header() the common chunk gives 0 channels!"},
        {"negative channels", form("AIFF", aiff_chunk("COMM", comm_payload(-2, 10, 16, 44100)) + sound),
         "aiff::read_header() the common chunk gives -2 channels!"},
        {"10 channels", form("AIFF", aiff_chunk("COMM", comm_payload(10, 1, 16, 44100)) + sound),
         "aiff::read_header() 10 channels, but at most 9 are supported!"},
        {"12-bit samples", form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, 12, 44100)) + sound),
         "aiff supports only 8/16/20/24/32 bit!"},
        {"negative sample size", form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, -16, 44100)) + sound),
         "aiff supports only 8/16/20/24/32 bit!"},
        {"sample rate exponent out of range",
         form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, 16, 44100).substr(0, 8) + extended(0x7FFF, 0)) + sound),
         "aiff::read_header() the sample rate is out of range!"},
        {"sample rate of 0.5 Hz",
         form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, 16, 44100).substr(0, 8) + extended(16382, uint64_t(1) << 63)) + sound),
         "aiff::read_header() the sample rate is below 1 Hz!"},
        {"sample rate of 0", form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, 16, 0)) + sound),
         "aiff::read_header() the sample rate is below 1 Hz!"},
        {"sample rate of 768001 Hz", form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, 16, 768001)) + sound),
         "aiff::read_header() the sample rate of 768001 Hz is above the 768000 Hz supported!"},
        {"sample rate of 4,000,000,000 Hz", form("AIFF", aiff_chunk("COMM", comm_payload(1, 10, 16, 4000000000u)) + sound),
         "aiff::read_header() the sample rate of 4000000000 Hz is above the 768000 Hz supported!"},
        {"AIFF-C compressed with ulaw", form("AIFC", aiff_chunk("COMM", comm_payload(1, 10, 16, 44100, "ulaw")) + sound),
         "compression type of AIFC file not supported!"},
        {"AIFF-C little-endian sowt", form("AIFC", aiff_chunk("COMM", comm_payload(1, 10, 16, 44100, "sowt")) + sound),
         "compression type of AIFC file not supported!"},
        {"sound chunk too short for its offset", form("AIFF", comm + aiff_chunk("SSND", "ab")),
         "aiff::read_header() the sound data chunk is too short for its offset!"},
        {"marker chunk without its count", form("AIFF", comm + aiff_chunk("MARK", "") + sound),
         "aiff::read_header() the marker chunk is too short for its count!"},
        {"second marker's name past the chunk",
         form("AIFF", comm + aiff_chunk("MARK", two_marks.substr(0, two_marks.size() - 2)) + sound),
         past_marker + "22 bytes)!"},
        {"second marker past the chunk, file going on",
         form("AIFF", comm + aiff_chunk_sized("MARK", 12, two_marks) + sound), past_marker + "12 bytes)!"},
        {"more markers counted than stored",
         form("AIFF", comm + aiff_chunk("MARK", be16(3) + two_marks.substr(2)) + sound),
         "aiff::read_header() marker 3 of 3 runs past the end of the marker chunk (24 bytes)!"},
        {"a repeated marker id", form("AIFF", comm + aiff_chunk("MARK", mark_payload({{4, 1, "a"}, {4, 2, "b"}})) + sound),
         "mark_pos_list::insert() the given ID already exists!"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(error_text([&] { aiff reader(memory_file_with(r.bytes)); }), r.error);
    }
}

TEST(Aiff, OpenAudioFileChoosesTheAiffReader) {
    for (const char* type : {"AIFF", "AIFC"}) {
        SCOPED_TRACE(type);
        const std::string bytes = form(type, aiff_chunk("COMM", comm_payload(1, 4, 16, 44100, type[3] == 'C' ? "NONE" : "")) +
                                                 aiff_chunk("SSND", ssnd_payload(std::string(8, '\0'))));
        std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(memory_file_with(bytes)));
        ASSERT_NE(dynamic_cast<aiff*>(reader.get()), nullptr);
        EXPECT_EQ(reader->get_length(), 4u);
    }
}

} // namespace
