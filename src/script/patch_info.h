#pragma once
// The descriptive texts saved with a layer, a layer set or a project: the name (text 0) and ten
// further texts whose meanings the browser assigns (author, weblink, categories, notes, ...).
// Stored as the chunk "pinf".
#include <array>
#include <cstddef>
#include <string>

#include "base/chunks/chunk.h"

class patch_info {
public:
    static constexpr uint32_t tag = chunks::make_tag("pinf");
    static constexpr uint32_t version = 2000;
    static constexpr uint32_t old_version = 1000;
    static constexpr std::size_t text_count = 11;
    // The texts the settings fill in for new patches, where the info pages and the browser's
    // columns show them (1 author notes, 2 author name, 3 author weblink, 4 keywords ...).
    static constexpr std::size_t author_name = 2;
    static constexpr std::size_t author_weblink = 3;

    patch_info() = default;
    // The name and ten empty texts.
    explicit patch_info(std::string name);
    // A "pinf" chunk of a chunk stream (its payload); see read_raw.
    explicit patch_info(const chunks::chunk& stored);

    // The raw chunk, header included. Another tag throws err::runtime_error; version 2000 takes
    // each "strn" with an index 0..10 and a text; version 1000 its four fixed texts; other
    // versions read as empty texts.
    void read_raw(const uint8_t* bytes, std::size_t length);

    // Appends the version-2000 chunk; returns the bytes appended.
    std::size_t save(std::string& out) const;

    const std::string& get(std::size_t index) const { return texts_.at(index); }
    void set(std::size_t index, std::string text) { texts_.at(index) = std::move(text); }
    const std::string& get_name() const noexcept { return texts_[0]; }
    void set_name(std::string name) { texts_[0] = std::move(name); }

    void swap_from(const patch_info& other);
    bool operator==(const patch_info&) const = default;

private:
    void read_payload(const uint8_t* payload, std::size_t size);

    std::array<std::string, text_count> texts_;
};
