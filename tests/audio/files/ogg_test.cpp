#include "audio/files/ogg.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/files/audio_file_error.h"
#include "audio/files/ogg_encoder.h"
#include "audio/files/open_audio_file.h"
#include "audio/files/reader_support.h"
#include "audio/files/wave_writer.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"
#include "base/tools/random.h"

namespace {

using namespace testing_support;
using audiofiles::ogg;
using audiofiles::ogg_comments;
using audiofiles::ogg_encoder;
using channel_data = std::vector<std::vector<float>>;

// Two sines per channel at half scale, different in every channel.
channel_data generate(uint32_t channels, uint64_t frames) {
    channel_data out(channels, std::vector<float>(frames));
    for (uint32_t c = 0; c < channels; ++c)
        for (uint64_t i = 0; i < frames; ++i)
            out[c][i] = float(0.35 * std::sin(0.031 * double(i) * (c + 1)) + 0.15 * std::sin(0.0071 * double(i) + c));
    return out;
}

// White noise at half scale: it needs many bytes, so a stream of it has many pages.
channel_data noise(uint32_t channels, uint64_t frames) {
    channel_data out(channels, std::vector<float>(frames));
    uint32_t state = 1;
    for (auto& channel : out)
        for (float& x : channel) x = float(int32_t(state = state * 1664525u + 1013904223u)) * 0x1p-32f;
    return out;
}

// Feeds the encoder through the destination interface in blocks of up to 4096 frames.
void feed(ogg_encoder& encoder, const channel_data& data) {
    const uint64_t frames = data.empty() ? 0 : data[0].size();
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = std::min<uint64_t>(4096, frames - done);
        std::vector<const float*> pointers;
        for (const auto& channel : data) pointers.push_back(channel.data() + done);
        uint64_t taken = 0;
        encoder.write(pointers.data(), uint32_t(pointers.size()), done, n, taken);
        ASSERT_EQ(taken, n);
        done += n;
    }
}

std::string bytes_of(files::file& file) {
    const memory::data_ptr data = files::read_whole_file(file);
    return std::string(reinterpret_cast<const char*>(data->get_data()), data->get_size());
}

// A whole Ogg Vorbis stream of the data.
std::string encode(const channel_data& data, const audiofiles::audiofile_loop& loop = {},
                   const ogg_comments& comments = {}, uint32_t rate = 44100) {
    files::file_ptr file(new files::memory_file());
    {
        ogg_encoder encoder(file, rate, uint32_t(data.size()), loop, ogg_encoder::default_quality, comments);
        feed(encoder, data);
        uint64_t taken = 99;
        encoder.write(nullptr, 0, 0, 0, taken); // no frames: the end of the stream
        EXPECT_EQ(taken, 0u);
        EXPECT_TRUE(encoder.is_finished());
    }
    return bytes_of(*file);
}

double rms(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(sum / double(a.size()));
}

std::vector<std::string> marker_texts(const audiofiles::audiofile& reader) {
    std::vector<std::string> out;
    for (const tools::mark_pos& m : reader.get_markers())
        out.push_back(std::to_string(m.id) + "@" + std::to_string(m.position) + ":" + m.name);
    return out;
}

TEST(Ogg, RoundTripKeepsLengthCommentsAndTheSoundWithinTheCodecsTolerance) {
    const uint64_t frames = 12345;
    const channel_data original = generate(2, frames);
    const ogg_comments comments = {{"_MarkerListVersion", "2"},  {"_MarkerCount", "3"},
                                   {"Marker1", "100 attack"},     {"Marker2", "5000   sustain point"},
                                   {"Marker3", "12000 the end"}, {"_HVROTA_BPMInt", "120"},
                                   {"_HVROTA_BPMFrc", "25"}};
    const std::string bytes = encode(original, {1000, 9000, 1}, comments, 48000);

    std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(memory_file_with(bytes)));
    ASSERT_NE(dynamic_cast<ogg*>(reader.get()), nullptr);
    const audiofiles::audiofile_format& f = reader->get_format();
    EXPECT_EQ(reader->get_format_type(), audiofiles::format_ogg);
    EXPECT_EQ(reader->get_length(), frames);
    EXPECT_EQ(f.channels, 2u);
    EXPECT_EQ(f.sample_rate, 48000u);
    EXPECT_EQ(f.bits_per_sample, 16u);
    EXPECT_EQ(f.bytes_per_frame, 4u);
    EXPECT_EQ(f.bytes_per_second, 4u * 48000);
    EXPECT_EQ(f.data_offset, 0u);
    EXPECT_FLOAT_EQ(f.tempo, 120.25f);
    EXPECT_EQ(reader->get_loop().start, 1000);
    EXPECT_EQ(reader->get_loop().end, 9000);
    EXPECT_EQ(reader->get_loop().mode, 1);
    // All three markers: the last one counted is read too.
    EXPECT_EQ(marker_texts(*reader), (std::vector<std::string>{"1@100:Marker1", "2@5000:Marker2", "3@12000:Marker3"}));

    const channel_data decoded = read_all(*reader, 1000);
    for (uint32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        double largest = 0;
        for (uint64_t i = 0; i < frames; ++i) largest = std::max(largest, std::fabs(double(decoded[c][i]) - original[c][i]));
        // Quality 0.6 keeps the error of this smooth signal some 30 dB below its level.
        EXPECT_LT(rms(decoded[c], original[c]), 0.01);
        EXPECT_LT(largest, 0.03);
    }

    // Seeking decodes the same frames as reading through.
    float left[300], right[300];
    float* out[] = {left, right};
    uint64_t got = 0;
    reader->seek(7000);
    reader->read(out, 300, got);
    ASSERT_EQ(got, 300u);
    for (int i = 0; i < 300; ++i) EXPECT_NEAR(left[i], decoded[0][7000 + i], 1e-6) << i;
    EXPECT_EQ(reader->get_format().current_frame, 7300u);

    // The end gives what is left, then nothing, also after a seek beyond it.
    reader->seek(frames - 10);
    reader->read(out, 300, got);
    EXPECT_EQ(got, 10u);
    reader->read(out, 300, got);
    EXPECT_EQ(got, 0u);
    reader->seek(frames + 500);
    reader->read(out, 300, got);
    EXPECT_EQ(got, 0u);
    reader->seek(0);
    reader->read(out, 1, got);
    EXPECT_EQ(got, 1u);
    EXPECT_NEAR(left[0], decoded[0][0], 1e-6);
}

// What the comments of a stream give: loop, markers and tempo.
TEST(Ogg, CommentVocabulary) {
    const channel_data sound = generate(1, 2000);
    struct row {
        const char* name;
        ogg_comments comments;
        int64_t start = 0, end = 1;
        int32_t mode = 0;
        std::vector<std::string> markers = {};
        float tempo = 0.0f;
    } rows[] = {
        {"nothing", {}},
        {"a forward loop", {{"LOOP_TYPE", "FORWARD"}, {"LOOP_START", "100"}, {"LOOP_END", "900"}}, 100, 900, 1},
        {"a bidirectional loop", {{"LOOP_TYPE", "BIDIRECTIONAL"}, {"LOOP_START", "100"}, {"LOOP_END", "900"}}, 100, 900, 2},
        {"start 1000 and end 500 without a type", {{"LOOP_START", "1000"}, {"LOOP_END", "500"}}, 0, 500, 1},
        {"an empty type loops forward", {{"LOOP_TYPE", ""}, {"LOOP_START", "10"}, {"LOOP_END", "20"}}, 10, 20, 1},
        {"an unknown type sets no loop", {{"LOOP_TYPE", "PINGPONG"}, {"LOOP_START", "10"}, {"LOOP_END", "20"}}, 0, 1, 0},
        {"a start alone sets no loop", {{"LOOP_START", "10"}}, 0, 1, 0},
        {"keys in any letter case", {{"loop_start", "30"}, {"Loop_End", "40"}}, 30, 40, 1},
        {"text without a number is 0", {{"LOOP_START", "abc"}, {"LOOP_END", "700 frames"}}, 0, 700, 1},
        {"an end of 0", {{"LOOP_START", "0"}, {"LOOP_END", "0"}}, 0, 1, 1},
        {"a negative start is 0", {{"LOOP_START", "-50"}, {"LOOP_END", "60"}}, 0, 60, 1},
        {"an end past the sample is cut at the length", {{"LOOP_START", "1500"}, {"LOOP_END", "99999"}}, 1500, 2000, 1},
        {"version 1 markers, 0 is skipped, the last counted is read",
         {{"_MarkerListVersion", "1"}, {"_MarkerCount", "3"}, {"Marker1", "100 a"}, {"Marker2", "0 zero"},
          {"Marker3", "300 c"}},
         0, 1, 0, {"1@100:Marker1", "3@300:Marker3"}},
        {"a count of 1 reads one marker", {{"_MarkerListVersion", "1"}, {"_MarkerCount", "1"}, {"Marker1", "7 a"}},
         0, 1, 0, {"1@7:Marker1"}},
        {"version 1 needs a word after the position",
         {{"_MarkerListVersion", "1"}, {"_MarkerCount", "2"}, {"Marker1", "150"}, {"Marker2", "250 b"}}, 0, 1, 0,
         {"2@250:Marker2"}},
        {"version 2 keeps 0, skips negative and empty positions",
         {{"_MarkerListVersion", "2"}, {"_MarkerCount", "4"}, {"Marker1", "0 start"}, {"Marker2", "-5 x"},
          {"Marker3", ""}, {"Marker4", "400   "}},
         0, 1, 0, {"1@0:Marker1"}},
        {"absent markers are skipped", {{"_MarkerListVersion", "2"}, {"_MarkerCount", "5"}, {"Marker4", "44 d"}}, 0, 1, 0,
         {"4@44:Marker4"}},
        {"another version reads none", {{"_MarkerListVersion", "3"}, {"_MarkerCount", "1"}, {"Marker1", "5 a"}}},
        {"no count reads none", {{"_MarkerListVersion", "1"}, {"Marker1", "5 a"}}},
        {"an empty count reads none", {{"_MarkerListVersion", "1"}, {"_MarkerCount", ""}, {"Marker1", "5 a"}}},
        {"a huge count ends with the comments",
         {{"_MarkerListVersion", "1"}, {"_MarkerCount", "99999999999999"}, {"Marker2", "5 a"}}, 0, 1, 0,
         {"2@5:Marker2"}},
        {"tempo 120 without a fraction", {{"_HVROTA_BPMInt", "120"}}, 0, 1, 0, {}, 120.0f},
        {"only a fraction of 5", {{"_HVROTA_BPMFrc", "5"}}, 0, 1, 0, {}, 0.5f},
        {"a negative tempo is 0", {{"_HVROTA_BPMInt", "-90"}, {"_HVROTA_BPMFrc", "5"}}},
        {"a tempo of text is 0", {{"_HVROTA_BPMInt", "fast"}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ogg reader(memory_file_with(encode(sound, {}, r.comments)));
        EXPECT_EQ(reader.get_length(), 2000u);
        EXPECT_EQ(reader.get_loop().start, r.start);
        EXPECT_EQ(reader.get_loop().end, r.end);
        EXPECT_EQ(reader.get_loop().mode, r.mode);
        EXPECT_EQ(marker_texts(reader), r.markers);
        EXPECT_FLOAT_EQ(reader.get_format().tempo, r.tempo);
    }
}

TEST(Ogg, TheEncoderWritesLoopCommentsOnlyForALoop) {
    const channel_data sound = generate(1, 500);
    struct row {
        const char* name;
        audiofiles::audiofile_loop loop;
        bool has_type, has_points;
        int32_t mode_read;
    } rows[] = {
        {"no loop", {100, 200, 0}, false, false, 0},
        {"forward", {100, 200, 1}, true, true, 1},
        {"alternating", {100, 200, 2}, true, true, 2},
        {"another mode: points only, read as forward", {100, 200, 7}, false, true, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string bytes = encode(sound, r.loop);
        EXPECT_EQ(bytes.find("LOOP_TYPE") != std::string::npos, r.has_type);
        EXPECT_EQ(bytes.find("LOOP_START=100") != std::string::npos, r.has_points);
        EXPECT_EQ(bytes.find("LOOP_END=200") != std::string::npos, r.has_points);
        ogg reader(memory_file_with(bytes));
        EXPECT_EQ(reader.get_loop().mode, r.mode_read);
    }
}

TEST(Ogg, SettingsTheEncoderRefusesGiveItsError) {
    struct row {
        const char* name;
        uint32_t rate, channels;
        float quality;
    } rows[] = {
        {"no channels", 44100, 0, 0.6f},
        {"no sample rate", 0, 1, 0.6f},
        {"quality below -0.1", 44100, 1, -0.5f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        files::file_ptr file(new files::memory_file());
        EXPECT_EQ(error_text([&] { ogg_encoder(file, r.rate, r.channels, {}, r.quality); }), "ogg_encoder init failed!");
        EXPECT_EQ(file->size(), 0u);
    }
}

// A file that takes only so many bytes, as a full disk does.
class short_file : public files::memory_file {
public:
    explicit short_file(uint64_t room) : room_(room) {}
    void write(const void* source, uint64_t count, uint64_t& written) override {
        written = 0;
        const uint64_t n = std::min(count, room_);
        if (n != 0) memory_file::write(source, n, written);
        room_ -= written;
    }

private:
    uint64_t room_;
};

TEST(Ogg, WriteErrorsAreReported) {
    // Noise, so pages come out while frames are still being written.
    const channel_data sound = noise(2, 20000);
    // Too little room for the headers: the constructor fails.
    std::string text = error_text([&] { ogg_encoder(files::file_ptr(new short_file(100)), 44100, 2, {}); });
    EXPECT_EQ(text.rfind("ogg_encoder::write() only ", 0), 0u) << text;

    // Room for the headers, not for the sound: a write fails, and the encoder stays quiet after it.
    files::file_ptr file(new short_file(6000));
    auto encoder = std::make_unique<ogg_encoder>(file, 44100, 2, audiofiles::audiofile_loop{});
    text = error_text([&] { feed(*encoder, sound); });
    EXPECT_EQ(text.rfind("ogg_encoder::write() only ", 0), 0u) << text;
    EXPECT_EQ(error_text([&] { encoder->finish(); }),
              "ogg_encoder::finish() the stream is broken by an earlier write error!");
    uint64_t taken = 99;
    const float* none[2] = {nullptr, nullptr};
    encoder->write(none, 2, 0, 10, taken);
    EXPECT_EQ(taken, 0u);
    EXPECT_NO_THROW(encoder.reset());
}

TEST(Ogg, TheSerialNumberLeavesTheSharedRandomSequenceAlone) {
    tools::random_seed(1234);
    const uint32_t expected[] = {tools::random_next(), tools::random_next()};
    tools::random_seed(1234);
    const std::string first = encode(generate(1, 100));
    const std::string second = encode(generate(1, 100));
    EXPECT_EQ(tools::random_next(), expected[0]);
    EXPECT_EQ(tools::random_next(), expected[1]);
    // Bytes 14 to 17 of every page: the stream's serial number.
    EXPECT_NE(first.substr(14, 4), second.substr(14, 4));
}

TEST(Ogg, StreamsThatAreNoVorbisAreRefused) {
    const std::string not_vorbis = "ogg file not a vorbis file";
    // A page of another codec: a valid Ogg page whose first packet is no Vorbis header.
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);
    std::string payload = "OpusHead-not-vorbis";
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(payload.data());
    packet.bytes = long(payload.size());
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    ogg_page page;
    std::string other_codec;
    while (ogg_stream_flush(&stream, &page)) {
        other_codec.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
        other_codec.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    }
    ogg_stream_clear(&stream);

    const std::string good = encode(generate(1, 3000));
    struct row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"a WAV file", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("data", std::string(8, '\0')))},
        {"OggS and noise", "OggS" + std::string(200, '\x5A')},
        {"another codec", other_codec},
        {"only the first 60 bytes of a stream", good.substr(0, 60)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(error_text([&] { ogg reader(memory_file_with(r.bytes)); }), not_vorbis);
    }
}

// An identification header whose rate no recording has: the stream with its first page's rate
// field rewritten (and the page's checksum made anew, so that the page itself is sound).
TEST(Ogg, ARateAboveTheSupportedIsRefused) {
    std::string bytes = encode(generate(1, 3000));
    ASSERT_GT(bytes.size(), 60u);
    const std::size_t header_len = 27 + std::size_t(uint8_t(bytes[26]));
    ASSERT_EQ(bytes.substr(header_len, 7), std::string("\x01vorbis", 7));
    const struct {
        uint32_t rate;
        std::string error;
    } rows[] = {
        {768000, ""},
        {768001, "ogg::ogg() the stream gives a sample rate of 768001 Hz, but at most 768000 Hz are supported!"},
        {4000000000u, "ogg::ogg() the stream gives a sample rate of 4000000000 Hz, but at most 768000 Hz are supported!"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        for (int b = 0; b < 4; ++b) bytes[header_len + 12 + std::size_t(b)] = char(r.rate >> (8 * b) & 0xFF);
        ogg_page page{};
        page.header = reinterpret_cast<unsigned char*>(bytes.data());
        page.header_len = long(header_len);
        page.body = reinterpret_cast<unsigned char*>(bytes.data() + header_len);
        page.body_len = 0;
        for (std::size_t i = 27; i < header_len; ++i) page.body_len += uint8_t(bytes[i]);
        ogg_page_checksum_set(&page);
        if (r.error.empty()) {
            ogg reader(memory_file_with(bytes));
            EXPECT_EQ(reader.get_format().sample_rate, r.rate);
        } else {
            EXPECT_EQ(error_text([&] { ogg reader(memory_file_with(bytes)); }), r.error);
        }
    }
}

// Damage inside the stream, met while decoding: the read stops quietly at the hole with the
// frames before it, and later reads go on behind it. (libvorbisfile 1.3 skips pages of unknown
// links instead of reporting them, so a broken link cannot be made from file data.)
TEST(Ogg, DamageMetWhileDecodingEndsTheReadQuietly) {
    const std::string good = encode(noise(1, 100000));
    files::file_ptr file = memory_file_with(good);
    ogg reader(file);
    ASSERT_EQ(reader.get_length(), 100000u);

    // Garbage over two pages three quarters in, written after the reader has opened the file.
    const std::size_t damage = good.find("OggS", good.size() * 3 / 4);
    ASSERT_NE(damage, std::string::npos);
    const int64_t reading_at = file->get_position(); // the reader shares the file's position
    const std::string garbage(3000, '\x5A');
    file->seek(int64_t(damage), files::seek_from_start);
    uint64_t put = 0;
    file->write(garbage.data(), garbage.size(), put);
    file->seek(reading_at, files::seek_from_start);

    std::vector<float> out(100000);
    float* channels[] = {out.data()};
    uint64_t first = 0, rest = 0, got = 0;
    EXPECT_EQ(error_text([&] { reader.read(channels, 100000, first); }), "(no error)");
    EXPECT_GT(first, 50000u);
    EXPECT_LT(first, 100000u);
    do {
        float* behind[] = {out.data() + first + rest};
        reader.read(behind, 100000 - first - rest, got);
        rest += got;
    } while (got != 0 && first + rest < 100000);
    EXPECT_GT(rest, 0u);
    EXPECT_LT(first + rest, 100000u);
}

// Links of a chained stream may differ in their channels; only those of the first are read.
TEST(Ogg, ChainedLinksWithOtherChannelCountsStayInsideTheBuffers) {
    const channel_data mono = generate(1, 3000), stereo = generate(2, 3000);
    struct row {
        const char* name;
        std::string bytes;
        uint32_t channels;
    } rows[] = {
        {"mono, then stereo", encode(mono) + encode(stereo), 1},
        {"stereo, then mono", encode(stereo) + encode(mono), 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ogg reader(memory_file_with(r.bytes));
        ASSERT_EQ(reader.get_format().channels, r.channels);
        ASSERT_EQ(reader.get_length(), 6000u);
        const channel_data decoded = read_all(reader, 6000);
        EXPECT_LT(rms(std::vector<float>(decoded[0].begin() + 3000, decoded[0].end()), mono[0]), 0.01);
        if (r.channels == 2) {
            // The mono link has no second channel: silence.
            EXPECT_EQ(*std::max_element(decoded[1].begin() + 3000, decoded[1].end()), 0.0f);
            EXPECT_EQ(*std::min_element(decoded[1].begin() + 3000, decoded[1].end()), 0.0f);
        }
    }
}

TEST(Ogg, TheFileWriterPutsOnlyAWholeStreamInPlace) {
    temp_folder folder;
    const std::string target = folder.file("loop.ogg", "the old contents");
    const files::filepath where(folder.path());
    const channel_data sound = generate(2, 5000);
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };

    {
        // Abandoned half-way: the old file stays, the temporary one goes.
        audiofiles::ogg_file_writer writer(where, "loop.ogg", 44100, 2, {10, 20, 1});
        feed(writer.get_encoder(), sound);
        EXPECT_EQ(listing().size(), 2u);
    }
    EXPECT_EQ(temp_folder::read(target), "the old contents");
    EXPECT_EQ(listing(), std::vector<std::string>{"loop.ogg"});

    audiofiles::ogg_file_writer writer(where, "loop.ogg", 44100, 2, {10, 20, 1});
    feed(writer.get_encoder(), sound);
    const files::filepath written = writer.commit();
    EXPECT_EQ(written.get_path(), target);
    EXPECT_EQ(listing(), std::vector<std::string>{"loop.ogg"});
    ogg reader(files::file_ptr(new files::hdd_file(written, files::File_Read_Access)));
    EXPECT_EQ(reader.get_length(), 5000u);
    EXPECT_EQ(reader.get_loop().end, 20);
}

} // namespace
