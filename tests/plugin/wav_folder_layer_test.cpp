#include "plugin/wav_folder_layer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/files/wave_file_writer.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"

namespace {

using oberlune::plan_wav_folder;
using oberlune::root_key_of_file_name;
using testing_support::error_text;
using testing_support::temp_folder;

void write_wav(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::vector<float> samples(64, 0.25f);
    audiofiles::wave_file_writer writer(path, 1, 44100);
    const float* channels[] = {samples.data()};
    writer.write(channels, samples.size());
    writer.finish();
}

TEST(WavFolderLayer, RootKeyIsTheLastWordOfTheName) {
    struct named {
        const char* file;
        int32_t key;
    };
    const named table[] = {
        {"piano_C3.wav", 60}, {"pad 61.WAV", 61}, {"C-2.wav", 0},     {"G8.wav", 127},    {"bass_A#1.wav", 46},
        {"tone_c3.wav", 60},  {"67.wav", 67},     {"A3_soft.wav", -1}, {"piano.wav", -1}, {"tone_128.wav", -1},
        // Flats, and every separator; the "-" of a low octave stays its sign.
        {"piano_Db3.wav", 61}, {"Piano-F#2.wav", 54}, {"pad-60.wav", 60}, {"drum.C3.wav", 60}, {"bass Bb-1.wav", 22},
        {"low-C-2.wav", 0},    {"Cb3.wav", 59},       {"tone_036.wav", 36}, {"horn_Eb.wav", -1}, {"piano_Xb3.wav", -1},
        // A key out of range is none, not the octave's digits alone ("3" of "C-3").
        {"low_C-3.wav", -1},   {"e_G#8.wav", -1},
    };
    for (const named& n : table) EXPECT_EQ(root_key_of_file_name(n.file), n.key) << n.file;
}

TEST(WavFolderLayer, ZonesShareTheKeyboardHalfwayBetweenRoots) {
    temp_folder tmp;
    for (const char* name : {"b_60.wav", "a_48.wav", "c_72.wav", "c_73.wav"}) write_wav(tmp / ("wavs/" + std::string(name)));
    tmp.file("wavs/notes.txt", "not a sample");
    tmp.folder("wavs/sub_50.wav");
    const auto plan = plan_wav_folder(files::filepath(tmp / "wavs"));
    struct range {
        const char* name;
        int32_t root, low, high;
    };
    const range expected[] = {{"a_48.wav", 48, 0, 54}, {"b_60.wav", 60, 55, 66}, {"c_72.wav", 72, 67, 72}, {"c_73.wav", 73, 73, 127}};
    ASSERT_EQ(plan.size(), std::size(expected));
    for (std::size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(plan[i].file.get_name(), expected[i].name);
        EXPECT_EQ(plan[i].root_key, expected[i].root);
        EXPECT_EQ(plan[i].key_low, expected[i].low);
        EXPECT_EQ(plan[i].key_high, expected[i].high);
    }
}

TEST(WavFolderLayer, FoldersItCannotMapAreRefusedByName) {
    temp_folder tmp;
    write_wav(tmp / "dup/one_C3.wav");
    write_wav(tmp / "dup/two_60.wav");
    write_wav(tmp / "nameless/piano.wav");
    tmp.file("empty/readme.txt", "x");
    for (const char* name : {"high/e_G9.wav", "number/pad 128.wav", "low/low_Cb-2.wav", "long/take_99999999999.wav"})
        write_wav(tmp / name);
    const struct {
        const char* folder;
        const char* file;
        const char* word;
    } out_of_range[] = {{"high", "e_G9.wav", "G9"},
                        {"number", "pad 128.wav", "128"},
                        {"low", "low_Cb-2.wav", "Cb-2"},
                        {"long", "take_99999999999.wav", "99999999999"}};
    for (const auto& o : out_of_range)
        EXPECT_EQ(error_text([&] { plan_wav_folder(files::filepath(tmp / o.folder)); }),
                  "the root key of the file " + tmp / o.folder + "/" + o.file + ", \"" + o.word +
                      "\", is out of range: keys go from C-2 (0) to G8 (127)");
    EXPECT_EQ(error_text([&] { plan_wav_folder(files::filepath(tmp / "dup")); }),
              "two files on root key C3: " + tmp / "dup/one_C3.wav" + " and " + tmp / "dup/two_60.wav");
    EXPECT_EQ(error_text([&] { plan_wav_folder(files::filepath(tmp / "nameless")); }),
              "the file name tells no root key: " + tmp / "nameless/piano.wav" +
                  " (end it with a note name or number, as in \"piano_C3.wav\")");
    EXPECT_EQ(error_text([&] { plan_wav_folder(files::filepath(tmp / "empty")); }), "no WAV file in the folder " + tmp / "empty");
}

} // namespace
