// Tuning files: the chunk scrambled with the resource key from the first byte on, read back to
// the same tuning, and bytes that hold no tuning refused with the tuning reader's message.
#include "voice/tuning_file.h"

#include <gtest/gtest.h>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/crypted_file_key.h"

namespace {

tuning tuning_file_sample() {
    tuning t;
    t.reset();
    t.set_entry_text(7, "3/2");
    t.set_name("Fifths");
    t.set_description("a scale for the tests");
    t.update_table();
    return t;
}

TEST(TuningFile, EachByteIsTheChunksXorTheKeyAtItsPosition) {
    const tuning t = tuning_file_sample();
    std::string plain(t.chunk_size(), '\0');
    ASSERT_TRUE(t.write_chunk(plain.data(), uint32_t(plain.size())));
    const std::string file = dsp::sampler::write_tuning_file(t);
    ASSERT_EQ(file.size(), plain.size());
    const std::string key = cryption::resource_file_key();
    for (std::size_t i : {std::size_t(0), std::size_t(3), key.size(), plain.size() - 1})
        EXPECT_EQ(char(file[i] ^ key[i % key.size()]), plain[i]) << i;
    const tuning back = dsp::sampler::read_tuning_file(file);
    EXPECT_EQ(back.get_name(), "Fifths");
    EXPECT_EQ(back.get_description(), "a scale for the tests");
    EXPECT_STREQ(back.first_steps()[7].c_str(), "3/2");
    EXPECT_EQ(back.table_a(), t.table_a());
}

TEST(TuningFile, BytesThatHoldNoTuningAreRefused) {
    const std::string file = dsp::sampler::write_tuning_file(tuning_file_sample());
    std::string bigger = file; // the size word, unscrambled, claims more than the file holds
    std::string plain_size(4, '\0');
    chunks::write_be32(reinterpret_cast<uint8_t*>(plain_size.data()), uint32_t(file.size()));
    const std::string key = cryption::resource_file_key();
    for (std::size_t i = 0; i < 4; ++i) bigger[4 + i] = char(plain_size[i] ^ key[(4 + i) % key.size()]);
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"nothing", "", "tuning::tuning() not valid tuning data!"},
        {"seven bytes", file.substr(0, 7), "tuning::tuning() not valid tuning data!"},
        {"cut inside", file.substr(0, file.size() - 1), "tuning::tuning() not valid tuning data!"},
        {"a size past the end", bigger, "tuning::tuning() not valid tuning data!"},
        {"text", "twelve equal steps to the octave", "tuning::tuning() not valid tuning data!"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            (void)dsp::sampler::read_tuning_file(r.bytes);
            ADD_FAILURE() << "read";
        } catch (const err::exception& e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

} // namespace
