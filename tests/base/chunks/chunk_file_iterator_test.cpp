#include "base/chunks/chunk_file_iterator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/chunks/chunk_input_stream.h"
#include "base/chunks/chunk_test_support.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/test_temp_folder.h"

namespace {

using chunk_test::error_text;
const std::string stream_error = "basic_chunk_input_stream: chunk not valid or no chunk at all!";

// Chunk bytes in the three header forms.
std::string be32(uint64_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string be64(uint64_t v) { return be32(v >> 32) + be32(v & 0xFFFFFFFFu); }
std::string le32(uint64_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string chunk32(const std::string& tag, const std::string& payload) { return tag + be32(payload.size()) + payload; }
std::string chunk64(const std::string& tag, const std::string& payload) { return tag + be64(payload.size()) + payload; }
std::string riff(const std::string& tag, const std::string& payload) {
    return tag + le32(payload.size()) + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}

files::file_ptr memory_with(const std::string& bytes) {
    files::file_ptr f(new files::memory_file);
    uint64_t put = 0;
    if (!bytes.empty()) f->write(bytes.data(), bytes.size(), put);
    f->seek(0, files::seek_from_start);
    return f;
}

std::string payload_text(const chunks::chunk& c) {
    return c.get_size() ? std::string(reinterpret_cast<const char*>(c.get_bytes()), c.get_size()) : "";
}

// "tag@position+size=payload" for every chunk of the walk, "!" for a payload refused with the
// stream error. A walk that does not end within 50 steps is a fault of its own.
template <class Iterator>
std::string walk(Iterator&& it) {
    std::string out;
    for (int steps = 0; it.valid(); ++steps) {
        if (steps == 50) return out + " (does not end)";
        std::string payload;
        const std::string error = error_text([&] { payload = payload_text(it.get_chunk()); });
        if (error != "(no error)") payload = error == stream_error ? "!" : error;
        out += (out.empty() ? "" : " ") + chunks::tag_to_string(it.get_tag()) + "@" + std::to_string(it.get_position()) +
               "+" + std::to_string(it.get_size()) + "=" + payload;
        const uint64_t before = it.get_position();
        it.advance();
        if (it.valid() && it.get_position() <= before) return out + " (went back)";
    }
    return out;
}

enum form { form32, form64, form_riff };

std::string walk_file(form f, const std::string& bytes, uint64_t length = ~uint64_t(0)) {
    const files::file_ptr file = memory_with(bytes);
    switch (f) {
    case form32: return walk(chunks::chunk_file_iterator(file, length));
    case form64: return walk(chunks::chunk_file_iterator_64(file, length));
    default: return walk(chunks::riff_chunk_file_iterator(file, length));
    }
}

TEST(ChunkFileIterator, WalksTheThreeHeaderForms) {
    const std::string big(5000, 'B');
    struct walk_case {
        const char* what;
        form f;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"32-bit headers", form32, chunk32("abcd", "xyz") + chunk32("empt", "") + chunk32("next", "hi"),
         "abcd@0+3=xyz empt@11+0= next@19+2=hi"},
        {"64-bit headers", form64, chunk64("qwhc", "12345") + chunk64("qwda", "z"), "qwhc@0+5=12345 qwda@17+1=z"},
        {"RIFF pads odd payloads", form_riff, riff("LIST", "abc") + riff("data", "hi"), "LIST@0+3=abc data@12+2=hi"},
        {"RIFF odd last chunk without its pad byte", form_riff, riff("LIST", "abc").substr(0, 11), "LIST@0+3=abc"},
        {"a payload across pages", form32, chunk32("big ", big) + chunk32("tail", "t"),
         "big @0+5000=" + big + " tail@5008+1=t"},
    };
    for (const walk_case& c : cases) EXPECT_EQ(walk_file(c.f, c.bytes), c.expected) << c.what;
}

TEST(ChunkFileIterator, TruncatedAndOversizedFilesEndTheWalk) {
    const std::string two = chunk32("abcd", "xyz") + chunk32("efgh", "12");
    struct fuzz_case {
        const char* what;
        form f;
        std::string bytes;
        uint64_t length;
        std::string expected;
    } cases[] = {
        {"empty file", form32, "", ~uint64_t(0), ""},
        {"header cut", form32, std::string("abcd\0\0", 6), ~uint64_t(0), ""},
        {"eleven bytes of a 12-byte header", form64, chunk64("abcd", "").substr(0, 11), ~uint64_t(0), ""},
        {"payload cut", form32, "abcd" + be32(10) + "xyz", ~uint64_t(0), "abcd@0+10=!"},
        {"size one past the end", form32, "abcd" + be32(4) + "xyz", ~uint64_t(0), "abcd@0+4=!"},
        {"size 0xFFFFFFFF", form32, "abcd" + be32(0xFFFFFFFFu) + "xyz", ~uint64_t(0), "abcd@0+4294967295=!"},
        {"size that wraps a 32-bit position to 0", form32, "abcd" + be32(0xFFFFFFF8u) + two, ~uint64_t(0),
         "abcd@0+4294967288=!"},
        {"64-bit size 2^64 - 1", form64, "qwda" + be64(~uint64_t(0)) + "z", ~uint64_t(0),
         "qwda@0+18446744073709551615=!"},
        {"64-bit size that wraps position + 12 to 0", form64, "qwda" + be64(0 - uint64_t(12)) + "zzzz", ~uint64_t(0),
         "qwda@0+18446744073709551604=!"},
        {"second 64-bit chunk whose size wraps back to the first", form64,
         chunk64("abcd", "1234") + "loop" + be64(0 - uint64_t(16 + 12)) + "zz", ~uint64_t(0),
         "abcd@0+4=1234 loop@16+18446744073709551588=!"},
        {"RIFF size 0xFFFFFFFF", form_riff, "data" + le32(0xFFFFFFFFu) + "pcm", ~uint64_t(0), "data@0+4294967295=!"},
        {"RIFF odd size just below 2^32", form_riff, "data" + le32(0xFFFFFFF7u) + "pcm", ~uint64_t(0),
         "data@0+4294967287=!"},
        {"length cuts the second header", form32, two, 12, "abcd@0+3=xyz"},
        {"length cuts a payload inside the file", form32, two, 20, "abcd@0+3=xyz efgh@11+2=!"},
        {"length beyond the file", form32, two, 1000, "abcd@0+3=xyz efgh@11+2=12"},
        {"length 0", form32, two, 0, ""},
    };
    for (const fuzz_case& c : cases) EXPECT_EQ(walk_file(c.f, c.bytes, c.length), c.expected) << c.what;

    // 1 to 7 bytes after the last chunk end the walk without an error.
    for (std::size_t extra = 1; extra <= 7; ++extra)
        EXPECT_EQ(walk_file(form32, two + std::string(extra, 'x')), "abcd@0+3=xyz efgh@11+2=12") << extra;
}

// Every payload handed out is exactly the file's bytes at its place; every one refused runs
// past the end; every walk moves forward and ends.
template <class Iterator>
void check_random_walk(const std::string& bytes, int round) {
    Iterator it(memory_with(bytes), ~uint64_t(0));
    for (int steps = 0; it.valid(); ++steps) {
        ASSERT_LT(steps, 50) << round;
        const uint64_t payload_at = it.get_payload_position();
        const uint64_t left = bytes.size() - payload_at;
        const std::string error = error_text([&] {
            const chunks::chunk c = it.get_chunk();
            EXPECT_EQ(payload_text(c), bytes.substr(std::size_t(payload_at), std::size_t(it.get_size()))) << round;
        });
        if (error != "(no error)") {
            EXPECT_EQ(error, stream_error) << round;
            EXPECT_GT(it.get_size(), left) << round;
        }
        const uint64_t before = it.get_position();
        it.advance();
        if (it.valid()) {
            ASSERT_GT(it.get_position(), before) << round;
        }
    }
}

// A well-formed file of a few chunks, then one random fault: cut at any byte, one byte of the
// headers or payloads replaced, or garbage appended.
std::string mutated_chunk_file(std::mt19937& random, form f) {
    std::string bytes;
    for (unsigned n = random() % 5; n > 0; --n) {
        const std::string payload(random() % 40, char('a' + random() % 26));
        bytes += f == form32 ? chunk32("abcd", payload) : f == form64 ? chunk64("abcd", payload) : riff("abcd", payload);
    }
    switch (random() % 4) {
    case 0: bytes.resize(bytes.empty() ? 0 : random() % bytes.size()); break;
    case 1:
        if (!bytes.empty()) bytes[random() % bytes.size()] = char(random());
        break;
    case 2: bytes += std::string(random() % 16, char(random())); break;
    default: break;
    }
    return bytes;
}

TEST(ChunkFileIterator, RandomFaultsNeverCrashOrLoop) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        check_random_walk<chunks::chunk_file_iterator>(mutated_chunk_file(random, form32), round);
        check_random_walk<chunks::chunk_file_iterator_64>(mutated_chunk_file(random, form64), round);
        check_random_walk<chunks::riff_chunk_file_iterator>(mutated_chunk_file(random, form_riff), round);
    }
}

TEST(ChunkFileIterator, StartsAtTheFilePositionAndSharesPages) {
    const std::string bytes = "RIFF" + le32(0) + "WAVE" + riff("fmt ", "0123456789abcdef") + riff("data", "odd");
    const files::file_ptr file = memory_with(bytes);
    file->seek(12, files::seek_from_start);
    chunks::riff_chunk_file_iterator it(file, ~uint64_t(0));
    ASSERT_TRUE(it.valid());
    EXPECT_EQ(it.get_position(), 12u);
    EXPECT_EQ(it.get_payload_position(), 20u);
    EXPECT_EQ(it.get_end(), bytes.size());
    EXPECT_EQ(it.get_tag(), chunks::make_tag("fmt "));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(it.get_header().bytes), 8), "fmt " + le32(16));
    const chunks::chunk fmt = it.get_chunk();
    const auto* view = dynamic_cast<const memory::child_data_reference*>(fmt.get_data().get());
    ASSERT_NE(view, nullptr) << "a payload inside one page is a view into it";
    it.advance();
    EXPECT_EQ(it.get_tag(), chunks::make_tag("data"));
    EXPECT_EQ(payload_text(it.get_chunk()), "odd");
    it.advance();
    EXPECT_FALSE(it.valid());
    EXPECT_EQ(payload_text(fmt), "0123456789abcdef") << "chunks outlive the walk";

    // Over a reader of our own: from its position, for the given length.
    files::cached_file_reader_ptr reader(new files::page_cached_file_reader(file));
    reader->seek(12, files::seek_from_start);
    chunks::riff_chunk_file_iterator first_only(reader, 24);
    EXPECT_EQ(walk(first_only), "fmt @12+16=0123456789abcdef");
    EXPECT_EQ(error_text([&] { first_only.get_chunk(); }), stream_error) << "no chunk after the end";
}

TEST(ChunkFileIterator, NestedChunksOfADiskFile) {
    chunks::mutable_chunk inner(chunks::make_tag("prst"));
    inner.append_uint32(1000);
    inner.append_chunk(chunks::string_chunk(0, "Grand"));
    const std::string inner_bytes(reinterpret_cast<const char*>(inner.get_bytes()), inner.get_size());

    testing_support::temp_folder tmp;
    const std::string path = tmp.file("preset", chunk32("head", "v") + chunk32("prst", inner_bytes));
    chunks::chunk_file_iterator it(files::file_ptr(new files::hdd_file(files::filepath(path), files::File_Read_Access)),
                                   ~uint64_t(0));
    it.advance();
    ASSERT_TRUE(it.valid());
    chunks::chunk_input_stream stream(it.get_chunk());
    EXPECT_EQ(stream.read_uint32(), 1000u);
    const chunks::string_chunk name(stream.next_chunk());
    EXPECT_EQ(name.get_text(), "Grand");
    EXPECT_TRUE(stream.at_end());
}

} // namespace
