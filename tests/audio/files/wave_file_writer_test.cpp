#include "audio/files/wave_file_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "audio/files/wave.h"
#include "base/err/exception.h"
#include "base/files/hdd_file.h"
#include "base/test_temp_folder.h"

namespace {

using audiofiles::wave_file_writer;
using testing_support::temp_folder;

struct read_back {
    audiofiles::audiofile_format format;
    uint16_t tag = 0;
    std::vector<std::vector<float>> channels;
};

read_back read_wave(const std::string& path) {
    files::file_ptr file(new files::hdd_file(files::filepath(path), files::File_Read_Access));
    audiofiles::wave reader(file);
    read_back out;
    out.format = reader.get_format();
    out.tag = reader.get_format_tag();
    out.channels.assign(out.format.channels, std::vector<float>(out.format.length));
    std::vector<float*> pointers;
    for (auto& c : out.channels) pointers.push_back(c.data());
    uint64_t got = 0;
    if (out.format.length) reader.read(pointers.data(), out.format.length, got);
    EXPECT_EQ(got, out.format.length);
    return out;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(WaveFileWriter, FramesWrittenInPiecesReadBackBitForBit) {
    temp_folder tmp;
    const std::string path = tmp / "out.wav";
    // Values the reader must not round: extremes, a denormal, signed zero and above full scale.
    const std::vector<float> left = {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, std::numeric_limits<float>::denorm_min(), 0.25f};
    std::vector<float> right(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) right[i] = -left[i] * 0.5f;
    {
        wave_file_writer writer(path, 2, 48000);
        const float* first[] = {left.data(), right.data()};
        writer.write(first, 3);
        const float* rest[] = {left.data() + 3, right.data() + 3};
        writer.write(rest, left.size() - 3);
        writer.finish();
        EXPECT_EQ(writer.get_frames(), left.size());
    }
    const read_back back = read_wave(path);
    EXPECT_EQ(back.tag, audiofiles::wave::WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(back.format.channels, 2u);
    EXPECT_EQ(back.format.sample_rate, 48000u);
    EXPECT_EQ(back.format.bits_per_sample, 32u);
    ASSERT_EQ(back.format.length, left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_TRUE(same_bits(back.channels[0][i], left[i])) << i;
        EXPECT_TRUE(same_bits(back.channels[1][i], right[i])) << i;
    }
    EXPECT_EQ(std::filesystem::file_size(path), wave_file_writer::header_bytes + left.size() * 8);
}

// The header as the float format asks: "fmt " in its 18-byte form (the extension size 0), then
// "fact" with the frame count, then "data". Our reader takes that form and the plain 16-byte
// one that earlier renders wrote alike.
TEST(WaveFileWriter, TheFormatChunkHasItsExtendedFormAndEitherFormReads) {
    temp_folder tmp;
    const std::vector<float> left = {0.5f, -0.25f, 1.25f}, right = {-0.5f, 0.125f, 0.0f};
    const std::string path = tmp / "new.wav";
    {
        wave_file_writer writer(path, 2, 44100);
        const float* channels[] = {left.data(), right.data()};
        writer.write(channels, left.size());
        writer.finish();
    }
    const std::string bytes = temp_folder::read(path);
    ASSERT_EQ(bytes.size(), wave_file_writer::header_bytes + 3 * 8);
    const auto le = [&](std::size_t at, int count) {
        uint32_t v = 0;
        for (int i = count - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + std::size_t(i)]);
        return v;
    };
    EXPECT_EQ(bytes.substr(12, 4), "fmt ");
    EXPECT_EQ(le(16, 4), 18u);
    EXPECT_EQ(le(20, 2), 3u);  // IEEE float
    EXPECT_EQ(le(36, 2), 0u);  // no extension bytes
    EXPECT_EQ(bytes.substr(38, 4), "fact");
    EXPECT_EQ(le(42, 4), 4u);
    EXPECT_EQ(le(46, 4), 3u);  // frames
    EXPECT_EQ(bytes.substr(50, 4), "data");
    EXPECT_EQ(le(54, 4), 24u);
    EXPECT_EQ(le(4, 4), uint32_t(bytes.size() - 8));

    // The same frames with the 16-byte "fmt " and no "fact", as renders wrote them before.
    const std::string plain = bytes.substr(0, 12) + "fmt " + std::string("\x10\0\0\0", 4) + bytes.substr(20, 16) +
                              bytes.substr(50);
    std::string sized = plain;
    const uint32_t riff = uint32_t(plain.size() - 8);
    for (int i = 0; i < 4; ++i) sized[4 + std::size_t(i)] = char(riff >> (8 * i));
    const std::string old_path = tmp.file("old.wav", sized);
    for (const std::string& p : {path, old_path}) {
        SCOPED_TRACE(p);
        const read_back back = read_wave(p);
        EXPECT_EQ(back.tag, audiofiles::wave::WAVE_FORMAT_IEEE_FLOAT);
        ASSERT_EQ(back.format.length, 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(same_bits(back.channels[0][i], left[i])) << i;
            EXPECT_TRUE(same_bits(back.channels[1][i], right[i])) << i;
        }
    }
}

TEST(WaveFileWriter, AnUnfinishedWriteLeavesTheOldFileAndNoLeftovers) {
    temp_folder tmp;
    const std::string path = tmp.file("keep.wav", "the old contents");
    {
        wave_file_writer writer(path, 1, 44100);
        const std::vector<float> samples(100, 0.5f);
        const float* channels[] = {samples.data()};
        writer.write(channels, samples.size());
        // Dropped without finish, as when a render fails half way.
    }
    EXPECT_EQ(temp_folder::read(path), "the old contents");
    std::size_t items = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
        (void)entry;
        ++items;
    }
    EXPECT_EQ(items, 1u);
}

TEST(WaveFileWriter, RefusesWhatItCannotWrite) {
    temp_folder tmp;
    EXPECT_THROW(wave_file_writer(tmp / "a.wav", 0, 44100), err::runtime_error);
    EXPECT_THROW(wave_file_writer(tmp / "a.wav", 2, 0), err::runtime_error);
    EXPECT_THROW(wave_file_writer(tmp / "no such folder/a.wav", 2, 44100), err::runtime_error);
}

} // namespace
