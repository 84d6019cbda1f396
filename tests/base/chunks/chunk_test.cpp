#include "base/chunks/chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/chunks/chunk_input_stream.h"
#include "base/err/exception.h"
#include "base/chunks/chunk_test_support.h"

namespace {

using chunk_test::bytes;
using chunk_test::error_text;
using chunk_test::exact_buffer;

bytes payload_of(const chunks::chunk& c) { return bytes(c.get_bytes(), c.get_bytes() + c.get_size()); }

uint64_t reserve_of(const chunks::chunk& c) {
    return static_cast<memory::mutable_data*>(c.get_data().get())->get_reserve_size();
}

TEST(Chunk, TagHoldsItsCharactersInFileOrder) {
    const uint32_t tag = chunks::make_tag("strn");
    EXPECT_EQ(std::memcmp(&tag, "strn", 4), 0);
    EXPECT_EQ(chunks::tag_to_string(tag), "strn");
    EXPECT_EQ(chunks::string_chunk::tag, tag);
}

TEST(Chunk, HeadersHaveTheirExactBytes) {
    const auto h32 = chunks::raw_chunk_header::make(chunks::make_tag("ab01"), 0x01020304);
    EXPECT_EQ(bytes(h32.bytes, h32.bytes + 8), (bytes{'a', 'b', '0', '1', 1, 2, 3, 4}));
    EXPECT_EQ(h32.get_size(), 0x01020304u);
    EXPECT_EQ(h32.get_size_le(), 0x04030201u);

    const auto h64 = chunks::raw_chunk_header_64::make(chunks::make_tag("qwif"), 0x0000000500000006ull);
    EXPECT_EQ(bytes(h64.bytes, h64.bytes + 12), (bytes{'q', 'w', 'i', 'f', 0, 0, 0, 5, 0, 0, 0, 6}));
    EXPECT_EQ(h64.get_size(), 0x0000000500000006ull);
}

TEST(Chunk, A64BitSizeIsNeverCutTo32Bits) {
    EXPECT_NO_THROW(chunks::raw_chunk_header::make(1, 0xFFFFFFFFull));
    EXPECT_THROW(chunks::raw_chunk_header::make(1, 0x100000000ull), err::overflow_error);

    // A view that claims 4 GiB over a few bytes: refused before anything is read or written.
    const uint8_t small[4] = {1, 2, 3, 4};
    const chunks::chunk huge(chunks::make_tag("huge"), new memory::data(small, 0x100000000ull));
    chunks::mutable_chunk parent(chunks::make_tag("prnt"));
    parent.append_uint32(7);
    EXPECT_THROW(parent.append_chunk(huge), err::overflow_error);
    EXPECT_EQ(payload_of(parent), (bytes{0, 0, 0, 7}));
}

TEST(MutableChunk, AppendsBigEndianWordsAndGrowsByTheRules) {
    chunks::mutable_chunk c(chunks::make_tag("test"));
    EXPECT_EQ(c.get_data(), nullptr) << "nothing appended is an empty payload";
    EXPECT_EQ(c.get_size(), 0u);

    c.append_uint32(1000);
    EXPECT_EQ(payload_of(c), (bytes{0x00, 0x00, 0x03, 0xE8}));
    EXPECT_EQ(reserve_of(c), 8u) << "twice the length plus 8";
    c.append_uint32(0x01020304);
    EXPECT_EQ(reserve_of(c), 8u);
    c.append_float(1.0f);
    EXPECT_EQ(reserve_of(c), 24u);
    EXPECT_EQ(payload_of(c), (bytes{0, 0, 3, 0xE8, 1, 2, 3, 4, 0x3F, 0x80, 0, 0}));

    const char ten[] = "0123456789";
    c.append_data(ten, 10);
    EXPECT_EQ(c.get_size(), 22u);
    EXPECT_EQ(reserve_of(c), 24u);
    c.append_data(memory::data_ptr(new memory::data(ten, 10)));
    EXPECT_EQ(reserve_of(c), 64u) << "twice the new length";
    c.append_data(memory::data_ptr());
    c.append_data(ten, 0);
    EXPECT_EQ(c.get_size(), 32u);

    chunks::mutable_chunk fresh(chunks::make_tag("data"));
    fresh.append_data(ten, 3);
    EXPECT_EQ(reserve_of(fresh), 6u);
}

TEST(MutableChunk, RefusesEmptySubChunks) {
    chunks::mutable_chunk c(chunks::make_tag("test"));
    const std::string message = "cannot append chunks to mutable_chunk after we created a final chunk!";
    EXPECT_EQ(error_text([&] { c.append_chunk(chunks::chunk(chunks::make_tag("null"), nullptr)); }), message);
    EXPECT_EQ(error_text([&] { c.append_chunk(chunks::mutable_chunk(chunks::make_tag("empt"))); }), message);
    const char none[1] = {0};
    EXPECT_EQ(error_text([&] { c.append_chunk(chunks::chunk(1, new memory::data(none, 0))); }), message);
    EXPECT_EQ(c.get_size(), 0u);
}

TEST(MutableChunk, AppendingItselfCopiesTheOldPayload) {
    chunks::mutable_chunk c(chunks::make_tag("self"));
    c.append_uint32(0xAABBCCDD);
    const chunks::chunk& as_chunk = c;
    c.append_chunk(as_chunk);
    EXPECT_EQ(payload_of(c), (bytes{0xAA, 0xBB, 0xCC, 0xDD, 's', 'e', 'l', 'f', 0, 0, 0, 4, 0xAA, 0xBB, 0xCC, 0xDD}));
}

TEST(StringChunk, HasTheStrnLayout) {
    const chunks::string_chunk empty(0, "");
    EXPECT_EQ(empty.get_tag(), chunks::make_tag("strn"));
    EXPECT_EQ(payload_of(empty), (bytes{0, 0, 0, 0, 0, 0, 0, 0}));

    const chunks::string_chunk named(0x01020304, "Piano");
    EXPECT_EQ(payload_of(named), (bytes{1, 2, 3, 4, 0, 0, 0, 5, 'P', 'i', 'a', 'n', 'o'}));
    EXPECT_EQ(named.get_leading_word(), 0x01020304u);
    EXPECT_EQ(named.get_text(), "Piano");
}

TEST(StringChunk, WritesItsFramedBytesIntoACallersBuffer) {
    bytes out(chunks::string_chunk::framed_size("ab") + 1, 0xEE);
    EXPECT_EQ(chunks::string_chunk::write_framed(out.data(), 0, "ab"), 18u);
    EXPECT_EQ(out, (bytes{'s', 't', 'r', 'n', 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 2, 'a', 'b', 0xEE}));
    EXPECT_EQ(chunks::string_chunk::framed_size(""), 16u);
}

// Views that claim lengths past 32 bits over a few bytes: refused before anything is read or
// written, by the chunk and by the writer into a caller's buffer alike.
TEST(StringChunk, TextsTooLongForA32BitLengthAreRefused) {
    const char small[4] = {'a', 'b', 'c', 'd'};
    for (const uint64_t length : {0xFFFFFFF8ull, 0x100000000ull, 0x100000004ull, 0x1FFFFFFFFull}) {
        const std::string_view text(small, std::size_t(length));
        bytes out(32, 0xEE);
        EXPECT_EQ(error_text([&] { chunks::string_chunk::write_framed(out.data(), 0, text); }),
                  "string_chunk: text of " + std::to_string(length) + " bytes does not fit a 32-bit length!");
        EXPECT_EQ(out, bytes(32, 0xEE)) << length;
        EXPECT_THROW(chunks::string_chunk(0, text), err::overflow_error) << length;
    }
}

TEST(StringChunk, TakesOverOnlyWellFormedStrnChunks) {
    const chunks::string_chunk original(2, "abc");
    const chunks::string_chunk copy(static_cast<const chunks::chunk&>(original));
    EXPECT_EQ(copy.get_data(), original.get_data()) << "the payload is shared, not copied";
    EXPECT_EQ(copy.get_text(), "abc");
    EXPECT_EQ(copy.get_leading_word(), 2u);

    const std::string message = "string_chunk initialized with wrong chunk data!";
    const auto make = [](uint32_t tag, bytes payload) {
        auto* d = new memory::heap_data(payload.size() + 1, payload.size());
        if (!payload.empty()) std::memcpy(d->get_mutable_data(), payload.data(), payload.size());
        return chunks::chunk(tag, d);
    };
    const uint32_t strn = chunks::make_tag("strn");
    struct bad_case {
        const char* what;
        chunks::chunk source;
    } cases[] = {
        {"other tag", make(chunks::make_tag("name"), {0, 0, 0, 0, 0, 0, 0, 0})},
        {"no payload", chunks::chunk(strn, nullptr)},
        {"short header", make(strn, {0, 0, 0, 0, 0, 0, 0})},
        {"length past the end", make(strn, {0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b'})},
        {"huge length", make(strn, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})},
    };
    for (const bad_case& c : cases)
        EXPECT_EQ(error_text([&] { chunks::string_chunk s(c.source); }), message) << c.what;
    EXPECT_EQ(chunks::string_chunk(make(strn, {0, 0, 0, 9, 0, 0, 0, 1, 'x', 'y'})).get_text(), "x")
        << "bytes after the text are not part of it";
}

TEST(Chunk, NestedChunksRoundTripByteForByte) {
    chunks::mutable_chunk inner(chunks::make_tag("zone"));
    inner.append_uint32(1001);
    inner.append_chunk(chunks::string_chunk(0, "ab"));

    chunks::mutable_chunk outer(chunks::make_tag("layr"));
    outer.append_uint32(1000);
    outer.append_chunk(inner);
    outer.append_chunk(chunks::string_chunk(0, "L"));

    const bytes expected = {
        0,   0,   3,   0xE8,                       // version 1000
        'z', 'o', 'n', 'e', 0, 0, 0, 22,          // sub-chunk header
        0,   0,   3,   0xE9,                       //   version 1001
        's', 't', 'r', 'n', 0, 0, 0, 10,          //   "strn" header
        0,   0,   0,   0,   0, 0, 0, 2, 'a', 'b', //   leading word, length, text
        's', 't', 'r', 'n', 0, 0, 0, 9,           // "strn" header
        0,   0,   0,   0,   0, 0, 0, 1, 'L',
    };
    EXPECT_EQ(payload_of(outer), expected);

    // Read back through a copy handed on as a plain chunk; sub-chunks outlive the writer.
    chunks::chunk zone_chunk, name_chunk;
    {
        const chunks::chunk finished = outer;
        chunks::chunk_input_stream stream(finished);
        EXPECT_EQ(stream.read_uint32(), 1000u);
        zone_chunk = stream.next_chunk();
        name_chunk = stream.next_chunk();
        EXPECT_TRUE(stream.at_end());
    }
    outer = chunks::mutable_chunk(0);
    EXPECT_EQ(zone_chunk.get_tag(), chunks::make_tag("zone"));
    chunks::chunk_input_stream zone(zone_chunk);
    EXPECT_EQ(zone.read_uint32(), 1001u);
    EXPECT_EQ(chunks::string_chunk(zone.next_chunk()).get_text(), "ab");
    EXPECT_EQ(zone.get_cursor(), zone.get_end());
    EXPECT_EQ(chunks::string_chunk(name_chunk).get_text(), "L");
}

} // namespace
