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
