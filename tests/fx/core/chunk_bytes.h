#pragma once
// Whole chunks as byte vectors for the effect chunk tests: build them word by word, save
// modules and chains into them, and turn them into chunks::chunk the way a reader hands them on.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/chunks/chunk.h"
#include "base/chunks/chunk_test_support.h"

namespace fx_test {

using bytes = std::vector<uint8_t>;

// A chunk from its whole bytes (tag, size, payload), the payload in a buffer of exactly its size.
inline chunks::chunk chunk_of(const bytes& whole) {
    const bytes payload(whole.begin() + 8, whole.end());
    return chunks::chunk(chunks::load_tag(whole.data()), chunk_test::exact_buffer(payload));
}

template <class Saver>
bytes saved(Saver& saver) {
    bytes out(saver.get_chunk_size());
    if (!saver.save_chunk(out.data(), uint32_t(out.size()))) out.clear();
    return out;
}

// Appends big-endian words and raw text.
struct writer {
    bytes out;
    writer& tag(const char (&t)[5]) {
        out.insert(out.end(), t, t + 4);
        return *this;
    }
    writer& word(uint32_t v) {
        uint8_t b[4];
        chunks::write_be32(b, v);
        out.insert(out.end(), b, b + 4);
        return *this;
    }
    writer& text(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
    writer& zeros(std::size_t n) {
        out.insert(out.end(), n, 0);
        return *this;
    }
    writer& raw(const bytes& b) {
        out.insert(out.end(), b.begin(), b.end());
        return *this;
    }
    writer& strn(const std::string& s) { return tag("strn").word(uint32_t(8 + s.size())).word(0).word(uint32_t(s.size())).text(s); }
};

// A 'dfxm' chunk with a record of record_size bytes: identity, then the given parameter words
// from offset 96, then a 'strn' with the URL.
inline bytes dfxm_bytes(int32_t type_id, int32_t state_version, int32_t id, const std::string& name, uint32_t flags,
                        const std::vector<uint32_t>& words, const std::string& url = "", uint32_t record_size = 160) {
    writer w;
    w.tag("dfxm").word(uint32_t(record_size + 16 + url.size() - 8)).word(1000).word(uint32_t(type_id));
    w.word(uint32_t(state_version)).word(uint32_t(id)).word(uint32_t(name.size())).text(name).zeros(64 - name.size());
    w.word(flags);
    for (uint32_t v : words) w.word(v);
    w.zeros(record_size - 96 - 4 * words.size());
    w.strn(url);
    return w.out;
}

// Parameter words for dfxm_bytes: the floats' bit patterns in order, then the integer words.
inline std::vector<uint32_t> words_of(std::initializer_list<float> floats,
                                      std::initializer_list<uint32_t> ints = {}) {
    std::vector<uint32_t> words;
    for (float f : floats) words.push_back(std::bit_cast<uint32_t>(f));
    words.insert(words.end(), ints.begin(), ints.end());
    return words;
}

inline uint32_t word_at(const bytes& b, std::size_t offset) { return chunks::read_be32(b.data() + offset); }

} // namespace fx_test
