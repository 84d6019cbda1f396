#include "base/chunks/chunk_input_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/chunks/chunk_test_support.h"

namespace {

using chunk_test::bytes;
using chunk_test::error_text;
using chunk_test::exact_buffer;
const std::string stream_error = "basic_chunk_input_stream: chunk not valid or no chunk at all!";

chunks::chunk parent_of(const bytes& payload) { return chunks::chunk(chunks::make_tag("prnt"), exact_buffer(payload)); }

TEST(ChunkInputStream, EmptySubChunkAtTheVeryEnd) {
    const chunks::chunk parent = parent_of({'e', 'm', 't', 'y', 0, 0, 0, 0});
    chunks::chunk_input_stream stream(parent);
    const chunks::chunk sub = stream.next_chunk();
    EXPECT_EQ(sub.get_tag(), chunks::make_tag("emty"));
    EXPECT_EQ(sub.get_size(), 0u);
    EXPECT_TRUE(stream.at_end());
    EXPECT_EQ(error_text([&] { stream.next_chunk(); }), stream_error);
}

TEST(ChunkInputStream, EveryStructuralFaultIsTheOneErrorAndTheCursorStays) {
    struct fault {
        const char* what;
        bytes payload;
    } faults[] = {
        {"no payload at all", {}},
        {"seven bytes left", {'a', 'b', 'c', 'd', 0, 0, 0}},
        {"size one byte past the end", {'a', 'b', 'c', 'd', 0, 0, 0, 3, 1, 2}},
        {"size 0xFFFFFFFF", {'a', 'b', 'c', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 1}},
        {"size that wraps cursor + 8", {'a', 'b', 'c', 'd', 0xFF, 0xFF, 0xFF, 0xF8, 1}},
    };
    for (const fault& f : faults) {
        const chunks::chunk parent = parent_of(f.payload);
        chunks::chunk_input_stream stream(parent);
        EXPECT_EQ(error_text([&] { stream.next_chunk(); }), stream_error) << f.what;
        EXPECT_EQ(stream.get_cursor(), parent.get_bytes()) << f.what;
    }

    const chunks::chunk two = parent_of({0, 0, 3, 0xE8});
    chunks::chunk_input_stream fields(two);
    EXPECT_EQ(error_text([&] { fields.read_uint64(); }), stream_error);
    EXPECT_EQ(fields.read_uint32(), 1000u);
    EXPECT_EQ(error_text([&] { fields.read_uint32(); }), stream_error);
    EXPECT_EQ(error_text([&] { fields.skip(1); }), stream_error);
}

TEST(ChunkInputStream, SixtyFourBitHeaders) {
    const chunks::chunk parent = parent_of({'q', 'w', 'i', 'f', 0, 0, 0, 0, 0, 0, 0, 2, 'h', 'i',
                                            'e', 'm', 't', 'y', 0, 0, 0, 0, 0, 0, 0, 0});
    chunks::chunk_input_stream_64 stream(parent);
    const chunks::chunk first = stream.next_chunk();
    EXPECT_EQ(first.get_tag(), chunks::make_tag("qwif"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.get_bytes()), first.get_size()), "hi");
    EXPECT_EQ(stream.next_chunk().get_size(), 0u);
    EXPECT_TRUE(stream.at_end());

    const bytes huge_sizes[] = {
        {'h', 'u', 'g', 'e', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1},
        {'h', 'u', 'g', 'e', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4, 1},
        {'h', 'u', 'g', 'e', 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {'s', 'h', 'r', 't', 0, 0, 0, 0, 0, 0, 0},
    };
    for (const bytes& payload : huge_sizes) {
        const chunks::chunk p = parent_of(payload);
        chunks::chunk_input_stream_64 s(p);
        EXPECT_EQ(error_text([&] { s.next_chunk(); }), stream_error);
        EXPECT_EQ(s.get_cursor(), p.get_bytes());
    }
}

TEST(ChunkParser, StopsQuietlyAtTheFirstBadChunk) {
    struct parse_case {
        const char* what;
        bytes buffer;
        std::vector<std::string> payloads;
    } cases[] = {
        {"two whole chunks", {'a', 'a', 'a', 'a', 0, 0, 0, 1, 'x', 'b', 'b', 'b', 'b', 0, 0, 0, 0}, {"x", ""}},
        {"seven bytes after a chunk", {'a', 'a', 'a', 'a', 0, 0, 0, 1, 'x', 1, 2, 3, 4, 5, 6, 7}, {"x"}},
        {"size one past the end", {'a', 'a', 'a', 'a', 0, 0, 0, 1, 'x', 'b', 'b', 'b', 'b', 0, 0, 0, 2, 'y'}, {"x"}},
        {"size that wraps", {'a', 'a', 'a', 'a', 0xFF, 0xFF, 0xFF, 0xF8, 'x'}, {}},
        {"empty buffer", {}, {}},
    };
    for (const parse_case& c : cases) {
        const chunks::chunk_parser parser(exact_buffer(c.buffer));
        std::vector<std::string> seen;
        for (const chunks::chunk& ch : parser)
            seen.emplace_back(reinterpret_cast<const char*>(ch.get_bytes()), ch.get_size());
        EXPECT_EQ(seen, c.payloads) << c.what;
    }

    chunks::chunk_parser::const_chunk_iterator it = chunks::chunk_parser(exact_buffer({1, 2, 3})).begin();
    EXPECT_TRUE(it.at_end());
    ++it;
    EXPECT_TRUE(it.at_end()) << "advancing at the end stays there";
}

// A well-formed tree: a version word, a "strn", and a nested chunk holding two more.
bytes sample_tree() {
    chunks::mutable_chunk inner(chunks::make_tag("innr"));
    inner.append_uint32(1000);
    inner.append_chunk(chunks::string_chunk(0, "left"));
    inner.append_chunk(chunks::string_chunk(1, "right"));
    chunks::mutable_chunk outer(chunks::make_tag("outr"));
    outer.append_uint32(1000);
    outer.append_chunk(chunks::string_chunk(0, "name"));
    outer.append_chunk(inner);
    const auto header = chunks::raw_chunk_header::make(outer.get_tag(), outer.get_size());
    bytes file(header.bytes, header.bytes + 8);
    file.insert(file.end(), outer.get_bytes(), outer.get_bytes() + outer.get_size());
    return file;
}

// Walks every chunk the way a loader would; returns the number of chunks seen.
int walk(const chunks::chunk& c, int depth) {
    int seen = 1;
    if (c.get_tag() == chunks::string_chunk::tag) {
        const chunks::string_chunk s(c);
        volatile char sink = 0;
        for (char ch : s.get_text_view()) sink = sink ^ ch;
        return seen;
    }
    if (depth > 8) return seen;
    chunks::chunk_input_stream stream(c);
    stream.read_uint32();
    while (!stream.at_end()) seen += walk(stream.next_chunk(), depth + 1);
    return seen;
}

int walk_file(const bytes& file, bool& failed) {
    int seen = 0;
    failed = false;
    for (const chunks::chunk& c : chunks::chunk_parser(exact_buffer(file))) {
        try {
            seen += walk(c, 0);
        } catch (const err::runtime_error& e) {
            const std::string text = e.what();
            EXPECT_TRUE(text == stream_error || text == "string_chunk initialized with wrong chunk data!") << text;
            failed = true;
        }
    }
    return seen;
}

TEST(ChunkFuzz, TruncatedAndCorruptedTreesEndWithErrorsNeverCrashes) {
    const bytes file = sample_tree();
    bool failed = false;
    ASSERT_EQ(walk_file(file, failed), 5);
    ASSERT_FALSE(failed);

    // Every truncation: the parser drops the cut chunk, or the walk inside it fails cleanly.
    for (std::size_t length = 0; length < file.size(); ++length) {
        const bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(walk_file(cut, failed), 0) << "a cut outer chunk is not handed out, length " << length;
    }

    // Oversized and wrapping sizes written into every size field of the tree.
    const uint32_t sizes[] = {0xFFFFFFFF, 0xFFFFFFF8, 0x80000000, 0x7FFFFFFF, 1000};
    std::vector<std::size_t> size_fields;
    for (std::size_t i = 0; i + 8 <= file.size(); ++i)
        if (std::memcmp(&file[i], "strn", 4) == 0 || std::memcmp(&file[i], "innr", 4) == 0 ||
            std::memcmp(&file[i], "outr", 4) == 0)
            size_fields.push_back(i + 4);
    ASSERT_EQ(size_fields.size(), 5u);
    for (std::size_t field : size_fields) {
        for (uint32_t size : sizes) {
            bytes bad = file;
            chunks::write_be32(&bad[field], size);
            walk_file(bad, failed);
            EXPECT_TRUE(failed || field == 4) << "field " << field << " size " << size;
        }
    }

    // Random damage, bounded and reproducible.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        bytes bad = file;
        const int flips = 1 + int(random() % 4);
        for (int k = 0; k < flips; ++k) bad[random() % bad.size()] = uint8_t(random());
        if (random() % 3 == 0) bad.resize(random() % bad.size());
        walk_file(bad, failed);
    }
}

} // namespace
