#include "audio/packages/qwif_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/files/open_audio_file.h"
#include "audio/files/wave_writer.h"
#include "audio/packages/package_error.h"
#include "audio/packages/package_test_support.h"
#include "audio/packages/qwif_package.h"
#include "base/files/file_access.h"
#include "base/files/memory_file.h"
#include "base/private_mounts.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"
#include "base/tools/random.h"

namespace {

using quendel::filez::qwif_package;
using quendel::filez::qwif_write_result;
using quendel::filez::qwif_write_settings;
using quendel::filez::sample_url;
using testing_support::error_text;
using testing_support::temp_folder;

// A 16-bit WAV of a sine per channel, and the floats it holds.
struct generated_wav {
    std::string bytes;
    std::vector<std::vector<float>> frames; // per channel
};

generated_wav make_wav(uint32_t channels, uint32_t frames, double cycles, uint32_t rate = 44100) {
    using namespace testing_support;
    generated_wav g;
    g.frames.assign(channels, {});
    std::string data;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            const auto s = int16_t(std::lround(12000.0 * std::sin(2 * M_PI * cycles * (c + 1) * f / frames)));
            data += sample_bytes(uint16_t(s), 2);
            g.frames[c].push_back(float(s) / 32768.0f);
        }
    g.bytes = riff(chunk("fmt ", fmt_payload(1, channels, rate, 16)) + chunk("smpl", smpl_payload({{0, 10, 99}})) +
                   chunk("data", data));
    return g;
}

// The sample data of an audio file object, per channel.
std::vector<std::vector<float>> decode(const files::file_ptr& file) {
    std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(file));
    const uint32_t channels = reader->get_format().channels;
    std::vector<std::vector<float>> out(channels, std::vector<float>(reader->get_length()));
    std::vector<float*> buffers;
    for (auto& channel : out) buffers.push_back(channel.data());
    uint64_t got = 0;
    reader->read(buffers.data(), reader->get_length(), got);
    for (auto& channel : out) channel.resize(got);
    return out;
}

// The audio pools' part, served from file access; some files refuse to open, some samples
// were moved.
class folder_provider : public quendel::filez::qwif_source_provider {
public:
    explicit folder_provider(const files::file_access& access) : access_(access) {}

    bool resolve(sample_url& url) override {
        const auto moved = moves.find(url.to_string());
        if (moved != moves.end()) url = sample_url(moved->second);
        return access_.url_exists(url.to_string());
    }
    files::file_ptr open_file_for_url(const sample_url& url) override {
        if (replacements.count(url.get_file_name())) return replacements[url.get_file_name()];
        if (locked.count(url.get_file_name())) return nullptr;
        return files::file_ptr(access_.get_file_for_url(url.to_string()).get());
    }

    std::map<std::string, std::string> moves;
    std::set<std::string> locked;
    std::map<std::string, files::file_ptr> replacements;

private:
    const files::file_access& access_;
};

class QwifWriter : public ::testing::Test {
protected:
    QwifWriter() {
        tmp.folder("home");
        tmp.folder("out");
        access = std::make_unique<files::file_access>(files::filepath(), path("home"), files::filepath(),
                                                      files::filepath(), files::filepath(), files::filepath(), nullptr);
        pools = std::make_unique<folder_provider>(*access);
    }

    files::filepath path(const std::string& relative) const { return files::filepath(tmp / relative); }
    // A file in the audio folder and its URL.
    std::string audio(const std::string& relative, const std::string& bytes) {
        tmp.file("home/audio files/" + relative, bytes);
        return "com.files.audio/" + relative;
    }
    qwif_write_result write(std::vector<std::string>& sources, const qwif_write_settings& settings = {},
                            files::file* listing = nullptr) {
        return quendel::filez::write_qwif_image(settings, path("out"), "lib.qwif", sources, listing, *pools);
    }
    std::vector<std::string> out_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp / "out"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    temp_folder tmp;
    std::unique_ptr<files::file_access> access;
    std::unique_ptr<folder_provider> pools;
};

TEST_F(QwifWriter, CopiesAFolderOfWavsThatReadBackWithTheirFoldersAndSamples) {
    const std::map<std::string, generated_wav> wavs = {
        {"Drums/Kick.wav", make_wav(1, 3000, 3)},
        {"drums/Snare.wav", make_wav(2, 5000, 7)},
        {"Keys/Soft/C4.wav", make_wav(2, 70000, 50)},
        {"Pad.wav", make_wav(1, 1, 1)},
    };
    std::vector<std::string> sources;
    for (const char* name : {"Drums/Kick.wav", "drums/Snare.wav", "Keys/Soft/C4.wav", "Pad.wav"})
        sources.push_back(audio(name, wavs.at(name).bytes));
    sources[1] = "sample://drums/Snare.wav";
    sources.push_back(audio("Keys/notes.txt", "not audio"));

    qwif_write_settings settings;
    settings.package_name = "My Library";
    settings.second_text = "v1";
    settings.setting_words[0] = 1;
    settings.setting_words[2] = 3;
    files::file_ptr listing(new files::memory_file());
    const qwif_write_result result = write(sources, settings, listing.get());
    EXPECT_EQ(result.items_written, 5u);
    EXPECT_TRUE(result.skipped.empty());
    // Each source text is replaced by its normal form.
    EXPECT_EQ(sources[1], "com.files.audio/drums/Snare.wav");
    EXPECT_EQ(testing_support::read_item(listing),
              "/Drums/Kick.wav\r\n/drums/Snare.wav\r\n/Keys/Soft/C4.wav\r\n/Pad.wav\r\n/Keys/notes.txt\r\n");
    // Only the finished image is left: the temporary file took its name.
    EXPECT_EQ(out_folder(), std::vector<std::string>{"lib.qwif"});

    qwif_package package(testing_support::open_for_reading(tmp / "out/lib.qwif"));
    EXPECT_EQ(package.get_version(), 1210u);
    EXPECT_EQ(package.get_item_count(), 5u);
    EXPECT_EQ(package.get_mode(), 0u);
    EXPECT_EQ(package.get_setting_word(0), 1u);
    EXPECT_EQ(package.get_setting_word(1), 0u);
    EXPECT_EQ(package.get_setting_word(2), 3u);
    EXPECT_EQ(package.get_package_name(), "My Library");
    EXPECT_EQ(package.get_second_text(), "v1");
    std::vector<std::string> folders;
    for (const auto& f : package.get_folders()) folders.push_back(f.path + "#" + std::to_string(f.id));
    // "Drums" and "drums" share one folder: letter case is ignored.
    EXPECT_EQ(folders, (std::vector<std::string>{"Drums#0", "Keys/Soft#1", "#2", "Keys#3"}));

    for (const auto& [name, wav] : wavs) {
        const std::size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
        const auto item = package.find_item(folder, name.substr(slash + 1));
        ASSERT_TRUE(item.valid()) << name;
        const auto& record = package.get_items()[std::size_t(item.key)];
        EXPECT_EQ((package.get_data_base() + uint64_t(record.offset)) % 4096, 0u) << name;
        files::file_ptr bytes = package.open_file(item);
        EXPECT_EQ(testing_support::read_item(bytes), wav.bytes) << name;
        EXPECT_EQ(decode(package.open_file(item)), wav.frames) << name;
    }
    EXPECT_EQ(testing_support::read_item(package.open_file(package.find_item("keys", "NOTES.TXT"))), "not audio");
}

TEST_F(QwifWriter, OneSmallItemLandsAtTheAlignedPlaces) {
    const struct {
        int64_t alignment;
        uint64_t data_size; // J
    } cases[] = {{4096, 4068 + 4096}, {32, 4 + 32}, {65536, 65508 + 65536}};
    for (const auto& c : cases) {
        std::vector<std::string> sources = {audio("ten.bin", "0123456789")};
        qwif_write_settings settings;
        settings.alignment = c.alignment;
        write(sources, settings);
        const std::string image = temp_folder::read(tmp / "out/lib.qwif");
        const uint64_t a = uint64_t(c.alignment);
        using testing_support::be64;
        EXPECT_EQ(image.substr(0, 4) + image.substr(12, 8), "qwcfqwifqwda") << a;
        EXPECT_EQ(image.substr(4, 8), be64(image.size() - 12)) << a;
        EXPECT_EQ(image.substr(20, 8), be64(c.data_size)) << a;
        EXPECT_EQ(image.substr(a, 10), "0123456789") << a;
        EXPECT_EQ(image.substr(a + 10, 28 + c.data_size - a - 10), std::string(28 + c.data_size - a - 10, '\0')) << a;
        EXPECT_EQ(image.substr(28 + c.data_size, 4), "qwih") << a;
        qwif_package package(testing_support::open_for_reading(tmp / "out/lib.qwif"));
        EXPECT_EQ(testing_support::read_item(package.open_file(package.find_item("", "ten.bin"))), "0123456789");
    }
}

TEST_F(QwifWriter, SourcesThatCannotBeFoundOrOpenedAreReportedAndLeftOut) {
    audio("Locked.wav", "locked");
    audio("New/Moved.wav", "moved");
    pools->locked.insert("Locked.wav");
    pools->moves["com.files.audio/Old/Moved.wav"] = "com.files.audio/New/Moved.wav";
    std::vector<std::string> sources = {"com.files.audio/None.wav", "com.files.audio/", "com.files.audio/Locked.wav",
                                        audio("Pad.wav", "pad"), "com.files.audio/Old/Moved.wav"};
    const qwif_write_result result = write(sources);
    EXPECT_EQ(result.items_written, 2u);
    ASSERT_EQ(result.skipped.size(), 3u);
    EXPECT_EQ(result.skipped[0].url, "com.files.audio/None.wav");
    EXPECT_EQ(result.skipped[0].reason, "write_qwif_image() cannot find the sample \"com.files.audio/None.wav\"!");
    EXPECT_EQ(result.skipped[1].reason, "sample url cannot be interpreted: com.files.audio/");
    EXPECT_EQ(result.skipped[2].reason, "write_qwif_image() cannot open the sample \"com.files.audio/Locked.wav\"!");
    // The sample found elsewhere is written from there, and its text says so.
    EXPECT_EQ(sources[4], "com.files.audio/New/Moved.wav");
    EXPECT_EQ(sources[0], "com.files.audio/None.wav");

    qwif_package package(testing_support::open_for_reading(tmp / "out/lib.qwif"));
    EXPECT_EQ(package.get_item_count(), 2u);
    EXPECT_EQ(testing_support::read_item(package.open_file(package.find_item("New", "Moved.wav"))), "moved");
    EXPECT_FALSE(package.find_item("", "Locked.wav").valid());
}

// Players draw from the shared generator; writing an image must not reseed or advance it.
TEST_F(QwifWriter, LeavesTheSharedRandomSequenceAlone) {
    tools::random_seed(1234);
    const uint32_t first = tools::random_next();
    const uint32_t expected = tools::random_next();
    tools::random_seed(1234);
    EXPECT_EQ(tools::random_next(), first);
    std::vector<std::string> sources = {audio("ten.bin", "0123456789")};
    write(sources);
    EXPECT_EQ(tools::random_next(), expected);
}

// Root-mean-square difference of two signals of the same length.
double rms_difference(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return a.empty() ? 0 : std::sqrt(sum / double(a.size()));
}

TEST_F(QwifWriter, EncodesAudioFilesToOggThatDecodeToTheSameSamples) {
    const generated_wav kick = make_wav(1, 3000, 5, 48000);
    const generated_wav snare = make_wav(2, 5000, 9);
    for (const bool keep_names : {false, true}) {
        std::vector<std::string> sources = {audio("Kick.wav", kick.bytes), audio("Drums/Snare.wav", snare.bytes),
                                            audio("Drums/Pad", kick.bytes), audio("Drums/notes.txt", "not audio"),
                                            audio("Drums/Broken.wav", testing_support::riff("junk"))};
        qwif_write_settings settings;
        settings.encode_audio = true;
        settings.keep_names = keep_names;
        files::file_ptr listing(new files::memory_file());
        const qwif_write_result result = write(sources, settings, listing.get());
        EXPECT_EQ(result.items_written, 4u);
        // A file that looks like audio but does not read as audio is reported and left out.
        ASSERT_EQ(result.skipped.size(), 1u);
        const std::string reason =
            "write_qwif_image() cannot read the sample \"com.files.audio/Drums/Broken.wav\" as audio!\n";
        EXPECT_EQ(result.skipped[0].reason.substr(0, reason.size()), reason);
        const char* expected_listing = keep_names
                                           ? "/Kick.wav\r\n/Drums/Snare.wav\r\n/Drums/Pad\r\n/Drums/notes.txt\r\n"
                                           : "/Kick.ogg\r\n/Drums/Snare.ogg\r\n/Drums/Pad.ogg\r\n/Drums/notes.txt\r\n";
        EXPECT_EQ(testing_support::read_item(listing), expected_listing);
        EXPECT_EQ(out_folder(), std::vector<std::string>{"lib.qwif"});

        qwif_package package(testing_support::open_for_reading(tmp / "out/lib.qwif"));
        const struct {
            const char* folder;
            const char* name;
            const generated_wav& wav;
            uint32_t rate;
        } encoded[] = {{"", keep_names ? "Kick.wav" : "Kick.ogg", kick, 48000},
                       {"Drums", keep_names ? "Snare.wav" : "Snare.ogg", snare, 44100},
                       {"Drums", keep_names ? "Pad" : "Pad.ogg", kick, 48000}};
        for (const auto& e : encoded) {
            SCOPED_TRACE(std::string(e.name) + (keep_names ? " (names kept)" : ""));
            const auto item = package.find_item(e.folder, e.name);
            ASSERT_TRUE(item.valid());
            EXPECT_EQ(testing_support::read_item(package.open_file(item)).substr(0, 4), "OggS");
            EXPECT_EQ((package.get_data_base() + uint64_t(package.get_items()[std::size_t(item.key)].offset)) % 4096, 0u);
            std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(package.open_file(item)));
            EXPECT_EQ(reader->get_format_type(), audiofiles::format_ogg);
            EXPECT_EQ(reader->get_format().sample_rate, e.rate);
            EXPECT_EQ(reader->get_length(), e.wav.frames[0].size());
            // The sampler loop of the WAV travels as Vorbis comments.
            EXPECT_EQ(reader->get_loop().start, 10);
            EXPECT_EQ(reader->get_loop().end, 100);
            EXPECT_EQ(reader->get_loop().mode, 1);
            const auto decoded = decode(package.open_file(item));
            ASSERT_EQ(decoded.size(), e.wav.frames.size());
            // Lossy, but the same signal: sines of amplitude 0.37 within a small error.
            for (std::size_t c = 0; c < decoded.size(); ++c) {
                ASSERT_EQ(decoded[c].size(), e.wav.frames[c].size());
                EXPECT_LT(rms_difference(decoded[c], e.wav.frames[c]), 0.01) << "channel " << c;
            }
        }
        EXPECT_EQ(testing_support::read_item(package.open_file(package.find_item("Drums", "notes.txt"))), "not audio");
    }
}

// A source that claims more bytes than it gives.
class short_file : public files::memory_file {
public:
    uint64_t size() override { return memory_file::size() + 10; }
};

TEST_F(QwifWriter, AFailedImageLeavesTheOldFileAsItWas) {
    tmp.file("out/lib.qwif", "the old image");
    files::file_ptr broken(new short_file());
    uint64_t put = 0;
    broken->write("abc", 3, put);
    pools->replacements["Broken.wav"] = broken;
    audio("Broken.wav", "");

    std::vector<std::string> nothing = {"com.files.audio/None.wav"};
    std::vector<std::string> unreadable = {audio("Good.wav", "good"), "com.files.audio/Broken.wav"};
    std::vector<std::string> good = {"com.files.audio/Good.wav"};
    qwif_write_settings odd_alignment;
    odd_alignment.alignment = 48;
    qwif_write_settings small_alignment;
    small_alignment.alignment = 16;
    EXPECT_EQ(error_text([&] { write(nothing); }), "write_qwif_image() no sample could be written to \"lib.qwif\"!");
    EXPECT_EQ(error_text([&] { write(unreadable); }), "cannot read full source file data");
    EXPECT_EQ(error_text([&] { write(good, odd_alignment); }),
              "write_qwif_image() the alignment 48 is not a power of two of at least 32!");
    EXPECT_EQ(error_text([&] { write(good, small_alignment); }),
              "write_qwif_image() the alignment 16 is not a power of two of at least 32!");
    EXPECT_EQ(error_text([&] {
                  quendel::filez::write_qwif_image({}, path("out"), "../lib.qwif", good, nullptr, *pools);
              }),
              "write_qwif_image() \"../lib.qwif\" is not a plain file name!");
    EXPECT_EQ(temp_folder::read(tmp / "out/lib.qwif"), "the old image");
    EXPECT_EQ(out_folder(), std::vector<std::string>{"lib.qwif"});

    // On a full disk the error names the image asked for, not the hidden new file.
    {
        testing_support::full_folder full(tmp / "out");
        ASSERT_TRUE(full.made());
        const std::string said = error_text([&] { write(good); });
        const std::string image = tmp / "out/lib.qwif";
        EXPECT_EQ(said.find("write_qwif_image() cannot write the image file \"" + image + "\": "), 0u) << said;
        EXPECT_EQ(said.find("/."), std::string::npos) << said;
        EXPECT_EQ(full.files(), std::vector<std::string>{"lib.qwif"});
    }
    EXPECT_EQ(temp_folder::read(tmp / "out/lib.qwif"), "the old image");

    // A whole image replaces it.
    write(good);
    qwif_package package(testing_support::open_for_reading(tmp / "out/lib.qwif"));
    EXPECT_EQ(testing_support::read_item(package.open_file(package.find_item("", "Good.wav"))), "good");
}

} // namespace
