#include "audio/files/wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/files/audio_file_error.h"
#include "audio/files/reader_support.h"
#include "audio/files/wave_writer.h"
#include "base/files/hdd_file.h"
#include "base/files/sub_file.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"

namespace {

using namespace testing_support;
using audiofiles::wave;

// One generated file: how its samples are stored and what they must read back as.
struct format_case {
    const char* name;
    std::string format;       // "fmt " payload
    uint32_t channels;
    uint32_t frame_bytes;     // block align
    unsigned container;       // bytes of one sample
    unsigned valid_bits;
    bool is_float;
    uint64_t frames;
    std::string before_data = {}; // chunks between "fmt " and "data"
    std::string after_data = {};
    uint64_t window_start = 0; // > 0: the WAV lies inside a larger file at this byte
};

struct generated {
    std::string bytes;                        // the whole WAV
    std::vector<std::vector<float>> expected; // per channel
    uint64_t data_offset = 0;
};

generated generate(const format_case& c) {
    generated g;
    g.expected.assign(c.channels, {});
    sample_maker make;
    std::string data;
    for (uint64_t f = 0; f < c.frames; ++f) {
        std::string frame;
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            const uint64_t index = f * c.channels + ch;
            if (c.is_float) {
                const float v = make.real(index);
                frame += float_bytes(v);
                g.expected[ch].push_back(v);
                continue;
            }
            const int64_t s = make.integer(c.valid_bits, index);
            const unsigned padding = c.container * 8 - c.valid_bits;
            uint64_t raw = c.container == 1 ? uint64_t(s + 128) : uint64_t(s) << padding;
            // Bits below the valid bits are not part of the sample: fill them with noise.
            if (padding != 0) raw |= 0x5A5A5A5Au >> (32 - padding);
            frame += sample_bytes(raw, c.container);
            g.expected[ch].push_back(float(double(s) * std::ldexp(1.0, 1 - int(c.valid_bits))));
        }
        frame.resize(c.frame_bytes, '\xEE'); // bytes of a frame beyond its samples are skipped
        data += frame;
    }
    const std::string head = chunk("fmt ", c.format) + c.before_data;
    g.data_offset = 12 + head.size() + 8;
    g.bytes = riff(head + chunk("data", data) + c.after_data);
    return g;
}

files::file_ptr file_for(const format_case& c, const std::string& bytes) {
    if (c.window_start == 0) return memory_file_with(bytes);
    const std::string outside(c.window_start, 'x');
    files::file_ptr container = memory_file_with(outside + bytes + outside);
    return files::file_ptr(new files::sub_file(container, c.window_start, bytes.size()));
}

TEST(Wave, GeneratedFilesReadBackBitExactlyAsFloats) {
    const std::string odd_chunks = chunk("LIST", "INFOa") + chunk("junk", "z");
    const format_case cases[] = {
        {"8-bit unsigned mono", fmt_payload(1, 1, 44100, 8), 1, 1, 1, 8, false, 5001},
        {"16-bit stereo", fmt_payload(1, 2, 44100, 16), 2, 4, 2, 16, false, 3000},
        {"24-bit stereo", fmt_payload(1, 2, 48000, 24), 2, 6, 3, 24, false, 3000},
        {"32-bit integer mono", fmt_payload(1, 1, 96000, 32), 1, 4, 4, 32, false, 3000},
        {"32-bit float stereo", fmt_payload(3, 2, 44100, 32), 2, 8, 4, 32, true, 3000},
        {"20-bit in 24 mono", fmt_payload(1, 1, 44100, 20), 1, 3, 3, 20, false, 3000},
        {"extensible 24-in-32 stereo", fmt_extensible_payload(1, 2, 44100, 32, 24), 2, 8, 4, 24, false, 3000},
        {"extensible 24-in-32, 6 channels", fmt_extensible_payload(1, 6, 44100, 32, 24), 6, 24, 4, 24, false, 1000},
        {"extensible float, 6 channels", fmt_extensible_payload(3, 6, 44100, 32, 32), 6, 24, 4, 32, true, 1000},
        {"16-bit, 6 channels", fmt_payload(1, 6, 44100, 16), 6, 12, 2, 16, false, 1500},
        {"odd chunks with pad bytes around odd 8-bit data", fmt_payload(1, 1, 22050, 8), 1, 1, 1, 8, false, 4097,
         odd_chunks, chunk("cue ", "abc")},
        {"16-bit stereo frame at bytes 4094 to 4097", fmt_payload(1, 2, 44100, 16), 2, 4, 2, 16, false, 2000,
         chunk("junk", "zz")},
        {"16-bit stereo in a container at byte 100", fmt_payload(1, 2, 44100, 16), 2, 4, 2, 16, false, 3000, "", "",
         100},
        {"16-bit mono in 5000-byte frames", fmt_payload(1, 1, 44100, 16, 5000), 1, 5000, 2, 16, false, 5},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        const generated g = generate(c);
        wave reader(file_for(c, g.bytes));
        const audiofiles::audiofile_format& f = reader.get_format();
        EXPECT_EQ(reader.get_format_type(), audiofiles::format_wav);
        EXPECT_EQ(reader.get_format_tag(), c.is_float ? 3 : 1);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.bits_per_sample, c.valid_bits);
        EXPECT_EQ(f.bytes_per_frame, c.frame_bytes);
        EXPECT_EQ(f.bytes_per_second, f.sample_rate * c.frame_bytes);
        EXPECT_EQ(f.length, c.frames);
        EXPECT_EQ(f.data_offset, g.data_offset);
        EXPECT_EQ(f.tempo, 0.0f);
        expect_bit_exact(reader, g.expected);
    }
}

TEST(Wave, StraddlingFrameLiesAcrossTheFirstPageEnd) {
    // The row above only proves something if frame 1010 really crosses byte 4096.
    const format_case c{"", fmt_payload(1, 2, 44100, 16), 2, 4, 2, 16, false, 2000, chunk("junk", "zz")};
    EXPECT_EQ(generate(c).data_offset + 1010 * 4, 4094u);
}

TEST(Wave, KnownBytesConvertToTheGivenValues) {
    struct row {
        const char* name;
        std::string format;
        std::string data;
        std::vector<float> expected; // mono
    } rows[] = {
        {"24-bit 00 00 80 is -1", fmt_payload(1, 1, 44100, 24), std::string("\x00\x00\x80\xFF\xFF\x7F", 6),
         {-1.0f, 8388607.0f / 8388608.0f}},
        {"8-bit 128 is 0, 255 is 0.9921875, 0 is -1", fmt_payload(1, 1, 44100, 8), std::string("\x80\xFF\x00", 3),
         {0.0f, 0.9921875f, -1.0f}},
        {"16-bit", fmt_payload(1, 1, 44100, 16), std::string("\x00\x80\x01\x00", 4), {-1.0f, 1.0f / 32768}},
        {"32-bit integer rounds once to float", fmt_payload(1, 1, 44100, 32), le32(0x7FFFFFFF) + le32(0x00000001),
         {1.0f, 0x1p-31f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wave reader(memory_file_with(riff(chunk("fmt ", r.format) + chunk("data", r.data))));
        ASSERT_EQ(reader.get_length(), r.expected.size());
        const auto got = read_all(reader, 100);
        for (std::size_t i = 0; i < r.expected.size(); ++i) EXPECT_EQ(got[0][i], r.expected[i]) << "frame " << i;
    }
}

TEST(Wave, ReadsStopAtTheEndOfTheData) {
    std::string data;
    for (int i = 0; i < 20; ++i) data += sample_bytes(uint64_t(i * 1000), 2);
    wave reader(memory_file_with(riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("data", data))));
    ASSERT_EQ(reader.get_length(), 20u);
    float out[10] = {};
    float* channels[] = {out};
    uint64_t got = 99;
    reader.seek(17);
    reader.read(channels, 10, got);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(out[2], 19000.0f / 32768);
    EXPECT_EQ(reader.get_format().current_frame, 20u);

    EXPECT_EQ(error_text([&] { reader.read(channels, 10, got); }), "aiff::read() no more data avail!");
    reader.seek(1000); // seeking does not check; the read does
    EXPECT_THROW(reader.read(channels, 1, got), audiofiles::error::data_not_avail);
}

TEST(Wave, NullChannelBuffersAreSkipped) {
    std::string data;
    for (int i = 0; i < 4; ++i) data += sample_bytes(uint64_t(100 + i), 2) + sample_bytes(uint64_t(200 + i), 2);
    wave reader(memory_file_with(riff(chunk("fmt ", fmt_payload(1, 2, 44100, 16)) + chunk("data", data))));
    float right[4] = {};
    float* channels[] = {nullptr, right};
    uint64_t got = 0;
    reader.read(channels, 4, got);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(right[3], 203.0f / 32768);
}

TEST(Wave, AFileThatShrankAfterOpeningFailsToReadWithTheReadersError) {
    temp_folder folder;
    std::string data(40000, '\x01');
    const std::string path = folder.file("short.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("data", data)));
    wave reader(files::file_ptr(new files::hdd_file(files::filepath(path), files::File_Read_Access)));
    ASSERT_EQ(reader.get_length(), 20000u);
    std::filesystem::resize_file(path, 10000);
    std::vector<float> out(20000);
    float* channels[] = {out.data()};
    uint64_t got = 0;
    EXPECT_EQ(error_text([&] { reader.read(channels, 20000, got); }), "wave::read() not enough data from cached_file!");
}

// Loops come from the first loop of the last "smpl" chunk with a loop; the reader takes no
// markers from a WAV file.
TEST(Wave, SamplerLoopsAreReadAndKeptInsideTheSample) {
    const std::string fmt = chunk("fmt ", fmt_payload(1, 1, 44100, 8));
    const std::string data = chunk("data", std::string(1000, '\x80'));
    struct row {
        const char* name;
        std::string chunks; // after "fmt "
        int64_t start, end;
        int32_t mode;
    } rows[] = {
        {"no sampler chunk", data, 0, 1, 0},
        {"forward loop", data + chunk("smpl", smpl_payload({{0, 100, 199}})), 100, 200, 1},
        {"alternating loop", chunk("smpl", smpl_payload({{1, 100, 199}})) + data, 100, 200, 2},
        {"any other type loops forward", data + chunk("smpl", smpl_payload({{32, 10, 19}})), 10, 20, 1},
        {"only the first loop counts", data + chunk("smpl", smpl_payload({{0, 5, 9}, {1, 50, 99}})), 5, 10, 1},
        {"start after the last frame", data + chunk("smpl", smpl_payload({{0, 100, 99}})), 0, 100, 1},
        {"last frame with all bits set", data + chunk("smpl", smpl_payload({{0, 100, 0xFFFFFFFF}})), 0, 1, 1},
        {"no loops", data + chunk("smpl", smpl_payload({})), 0, 1, 0},
        {"a later sampler chunk wins", data + chunk("smpl", smpl_payload({{0, 1, 9}})) +
                                           chunk("smpl", smpl_payload({{1, 2, 19}})), 2, 20, 2},
        {"a loop past the end is cut at the length", data + chunk("smpl", smpl_payload({{0, 500, 1999}})), 500, 1000, 1},
        {"a loop wholly past the end starts at 0", data + chunk("smpl", smpl_payload({{0, 1500, 1999}})), 0, 1000, 1},
        {"a short sampler chunk costs only the loop", data + chunk("smpl", smpl_payload({}).substr(0, 20)), 0, 1, 0},
        {"a sampler chunk cut inside its loop", data + chunk("smpl", smpl_payload({{0, 10, 19}}).substr(0, 50)), 0, 1, 0},
        {"cue points give no markers", data + chunk("cue ", le32(1) + le32(1) + le32(500) + "data" + le32(0) +
                                                               le32(0) + le32(500)), 0, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wave reader(memory_file_with(riff(fmt + r.chunks)));
        EXPECT_EQ(reader.get_length(), 1000u);
        EXPECT_EQ(reader.get_loop().start, r.start);
        EXPECT_EQ(reader.get_loop().end, r.end);
        EXPECT_EQ(reader.get_loop().mode, r.mode);
        EXPECT_TRUE(reader.get_markers().empty());
    }
}

// What each damaged file gives: the error text, or the length read when it is clipped.
TEST(Wave, MalformedFilesAreRefusedOrClippedWithAClearError) {
    const std::string fmt16 = chunk("fmt ", fmt_payload(1, 1, 44100, 16));
    const std::string data100 = chunk("data", std::string(100, '\x01'));
    const std::string no_wave = "cannot read header because this is no valid WAVE file!";
    const std::string too_short = "wave::read_header() the format chunk is too short: ";
    struct row {
        const char* name;
        std::string bytes;
        std::string error;   // empty: the file opens
        uint64_t length = 0; // frames when it opens
    } rows[] = {
        {"empty file", "", no_wave},
        {"11 bytes", std::string("RIFF\x04\x00\x00\x00WAV", 11), no_wave},
        {"RIFF of another kind", "RIFF" + le32(4) + "AVI ", no_wave},
        {"big-endian RIFX", "RIFX" + le32(4) + "WAVE", no_wave},
        {"RIFF header alone", riff(""), "wave::read_header() no format chunk found!"},
        {"chunk header cut short", riff("fmt " + le16(16)), "wave::read_header() no format chunk found!"},
        {"format payload missing", riff(chunk_sized("fmt ", 16, "")), too_short + "0 bytes!"},
        {"format chunk of 14 bytes", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16).substr(0, 14)) + data100),
         too_short + "14 bytes!"},
        {"format size past the end", riff(chunk_sized("fmt ", 0xFFFFFFF0, fmt_payload(1, 1, 44100, 16).substr(0, 10))),
         too_short + "10 bytes!"},
        {"extensible format of 18 bytes",
         riff(chunk("fmt ", fmt_extensible_payload(1, 1, 44100, 16, 16).substr(0, 18)) + data100),
         "wave::read_header() the extensible format chunk is too short: 18 bytes!"},
        {"format tag 2", riff(chunk("fmt ", fmt_payload(2, 1, 44100, 16)) + data100),
         "other Wav formats than WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT are not supported! format tag id: 2"},
        {"extensible sub-format 2", riff(chunk("fmt ", fmt_extensible_payload(2, 1, 44100, 16, 16)) + data100),
         "other Wav formats than WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT are not supported! format tag id: 2"},
        {"no data chunk", riff(fmt16), "wave::read_header() no data chunk found!"},
        {"12-bit samples", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 12)) + data100),
         "WAV supports only 8/16/20/24/32 bit!"},
        {"extensible without valid bits", riff(chunk("fmt ", fmt_extensible_payload(1, 1, 44100, 16, 0)) + data100),
         "WAV supports only 8/16/20/24/32 bit!"},
        {"zero channels", riff(chunk("fmt ", fmt_payload(1, 0, 44100, 16, 2)) + data100),
         "wave::read_header() the format chunk gives no channels!"},
        {"10 channels", riff(chunk("fmt ", fmt_payload(1, 10, 44100, 16)) + data100),
         "wave::read_header() 10 channels, but at most 9 are supported!"},
        {"sample rate 0", riff(chunk("fmt ", fmt_payload(1, 1, 0, 16)) + data100),
         "wave::read_header() the format chunk gives a sample rate of 0!"},
        {"sample rate 768001", riff(chunk("fmt ", fmt_payload(1, 1, 768001, 16)) + data100),
         "wave::read_header() the format chunk gives a sample rate of 768001 Hz, but at most 768000 Hz are supported!"},
        {"sample rate 4,000,000,000", riff(chunk("fmt ", fmt_payload(1, 1, 4000000000u, 16)) + data100),
         "wave::read_header() the format chunk gives a sample rate of 4000000000 Hz, but at most 768000 Hz are "
         "supported!"},
        {"block align 0", riff(chunk("fmt ", le16(1) + le16(2) + le32(44100) + le32(0) + le16(0) + le16(16)) + data100),
         "wave::read_header() the format chunk gives a block align of 0!"},
        {"65535 channels", riff(chunk("fmt ", fmt_payload(1, 65535, 44100, 16, 2)) + data100),
         "wave::read_header() 65535 channels, but at most 9 are supported!"},
        {"a chunk size past the end hides the data", riff(fmt16 + chunk_sized("LIST", 0x7FFFFFFF, "xx") + data100),
         "wave::read_header() no data chunk found!"},
        {"data size past the end", riff(fmt16 + chunk_sized("data", 1000, std::string(101, '\x01'))), "", 50},
        {"data size of all ones", riff(fmt16 + chunk_sized("data", 0xFFFFFFFF, std::string(64, '\x01'))), "", 32},
        {"data before a format chunk sized past the end",
         riff(data100 + chunk_sized("fmt ", 0xFFFFFFFF, fmt_payload(1, 2, 44100, 16))), "", 25},
        {"block align of 65535 leaves no whole frame", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16, 65535)) + data100),
         "", 0},
        {"an odd last chunk without its pad byte", riff(fmt16 + data100 + chunk_sized("junk", 3, "abc")), "", 50},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.error.empty()) {
            std::unique_ptr<wave> reader;
            ASSERT_NO_THROW(reader = std::make_unique<wave>(memory_file_with(r.bytes)));
            EXPECT_EQ(reader->get_length(), r.length);
            if (r.length > 0) {
                EXPECT_EQ(read_all(*reader, 1000)[0].size(), r.length);
            }
            continue;
        }
        std::string text = "(no error)";
        try {
            wave reader(memory_file_with(r.bytes));
        } catch (const audiofiles::error::audio_file_error& e) {
            text = e.what();
        }
        EXPECT_EQ(text, r.error);
    }
}

TEST(Wave, WrongFormatTagHasItsOwnClass) {
    EXPECT_THROW(wave(memory_file_with(riff(chunk("fmt ", fmt_payload(85, 1, 44100, 16)) + chunk("data", "xx")))),
                 audiofiles::error::error_wrong_wave_format);
}

} // namespace
