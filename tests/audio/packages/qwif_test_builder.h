#pragma once
// Builds "qwif" image files piece by piece, the old forms and damaged ones included, with the
// format's own packing steps. The writer under test makes the good ones.
#include <cstdint>
#include <string>

#include "audio/packages/compression.h"
#include "audio/packages/package_key.h"
#include "audio/packages/package_packing.h"
#include "audio/packages/package_test_support.h"

namespace testing_support {

inline std::string chunk64(const std::string& tag, const std::string& payload) {
    return tag + be64(payload.size()) + payload;
}
inline std::string strn64(uint32_t leading_word, const std::string& text) {
    return chunk64("strn", be32(leading_word) + be32(uint32_t(text.size())) + text);
}

// "qwhc" payload; the 1210 layout is scrambled as written, the older one plain.
inline std::string qwif_header(uint32_t version, uint32_t count, uint32_t table_length, uint32_t mode = 0,
                               uint32_t page_size = 0) {
    std::string words = be32(version) + be32(count);
    if (version == 1210)
        words += be32(11) + be32(22) + be32(33) + be32(mode) + be32(page_size);
    else
        words += be32(mode) + be32(page_size) + be32(11) + be32(22) + be32(33);
    words += be32(table_length);
    words.append(116 - words.size(), '\0');
    if (version == 1210)
        quendel::filez::scramble_with_key(words.data() + 4, 28, quendel::filez::package_key::key_offset_1,
                                          quendel::filez::package_key::key_text_1());
    return words;
}

// "qwfd": version, 0, id, 40 zero bytes, the path.
inline std::string qwif_folder(uint32_t id, const std::string& path, uint32_t version = 1000) {
    return chunk64("qwfd", be32(version) + be32(0) + be32(id) + std::string(40, '\0') + strn64(0, path));
}

struct qwif_record {
    uint32_t version = 1200;
    uint32_t folder_id = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::string name;
    int64_t size_field = -1;  // the record's own size, when not the true one
    int64_t name_length = -1; // when not the true one
};

// A record in the layout of its version: 1200 as written, below 1200 the old one.
inline std::string qwin(const qwif_record& r) {
    std::string body(52, '\0');
    const auto put32 = [&](std::size_t at, uint32_t v) { body.replace(at - 12, 4, be32(v)); };
    const auto put64 = [&](std::size_t at, uint64_t v) { body.replace(at - 12, 8, be64(v)); };
    put32(12, r.version);
    put64(24, r.size);
    if (r.version >= 1200) {
        put32(20, r.folder_id);
        put64(32, r.offset);
    } else {
        put64(16, r.offset);
        put32(36, r.folder_id);
    }
    put32(60, uint32_t(r.name_length < 0 ? r.name.size() : uint64_t(r.name_length)));
    body += r.name;
    return "qwin" + be64(r.size_field < 0 ? body.size() : uint64_t(r.size_field)) + body;
}

// The stored item table: scrambled for the 1210 index, compressed, spread.
inline std::string packed_table(const std::string& table, bool scrambled) {
    std::string plain = table;
    if (scrambled)
        quendel::filez::scramble_with_key(plain.data(), plain.size(), quendel::filez::package_key::key_offset_2,
                                          quendel::filez::package_key::key_text_2());
    std::string compressed;
    quendel::filez::compress_data(compressed, plain);
    return quendel::filez::spread_bytes(compressed, [] { return uint8_t(0x77); });
}

inline std::string scrambled_folders(std::string folders) {
    quendel::filez::scramble_with_key(folders.data(), folders.size(), 0, quendel::filez::package_key::key_text_1());
    return folders;
}

// "qwcf" container of the chunks, with the data area first.
inline std::string qwif_container(const std::string& chunks, const std::string& form = "qwif") {
    return "qwcf" + be64(4 + chunks.size()) + form + chunks;
}

// An image of the current form: data area, then the index of header, names, folders, items.
inline std::string qwif_image(const std::string& data, const std::string& folders, const std::string& table,
                              uint32_t count, const std::string& extra_index = std::string()) {
    const std::string index = chunk64("qwhc", qwif_header(1210, count, uint32_t(table.size()))) +
                              strn64(0, "name") + strn64(1, "second") + chunk64("qwfc", scrambled_folders(folders)) +
                              chunk64("qwic", packed_table(table, true)) + extra_index;
    return qwif_container(chunk64("qwda", data) + chunk64("qwih", index));
}

} // namespace testing_support
