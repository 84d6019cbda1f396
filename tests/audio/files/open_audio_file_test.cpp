#include "audio/files/open_audio_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/files/audio_file_error.h"
#include "audio/files/wave.h"
#include "audio/files/wave_writer.h"
#include "base/test_error_text.h"

namespace {

using namespace testing_support;

const std::string unknown = "Cannot load a selected audio file! File is Corrupt or File Format unknown.";

TEST(OpenAudioFile, ChoosesTheReaderByTheFirstBytes) {
    const std::string wav = riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("data", std::string(8, '\0')));
    std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(memory_file_with(wav)));
    ASSERT_NE(dynamic_cast<audiofiles::wave*>(reader.get()), nullptr);
    EXPECT_EQ(reader->get_length(), 4u);
    EXPECT_TRUE(audiofiles::is_audio_file(memory_file_with(wav)));
}

TEST(OpenAudioFile, RefusesFilesOfNoAudioKind) {
    struct row {
        const char* name;
        std::string bytes;
        bool audio;
    } rows[] = {
        {"empty", "", false},
        {"RIFF of another kind", "RIFF" + le32(4) + "AVI " + le32(0), false},
        {"a MIDI file", "MThd" + le32(6) + le32(1) + le32(0), false},
        {"eleven bytes of Ogg", "OggS" + std::string(7, '\0'), false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(audiofiles::is_audio_file(memory_file_with(r.bytes)), r.audio);
        std::string text = "(no error)";
        try {
            delete audiofiles::open_audio_file(memory_file_with(r.bytes));
        } catch (const audiofiles::error::format_unknown_or_file_corrupt_error& e) {
            text = e.what();
        }
        EXPECT_EQ(text, unknown);
    }
}

TEST(OpenAudioFile, HeaderErrorsOfTheChosenReaderPassThrough) {
    EXPECT_EQ(error_text([] { delete audiofiles::open_audio_file(memory_file_with(riff(""))); }),
              "wave::read_header() no format chunk found!");
}

TEST(OpenAudioFile, CountsAiffAndOggAsAudioKinds) {
    EXPECT_TRUE(audiofiles::is_audio_file(memory_file_with("FORM" + le32(4) + "AIFF")));
    EXPECT_TRUE(audiofiles::is_audio_file(memory_file_with("FORM" + le32(4) + "AIFC")));
    EXPECT_TRUE(audiofiles::is_audio_file(memory_file_with("OggS" + std::string(8, '\0'))));
}

} // namespace
