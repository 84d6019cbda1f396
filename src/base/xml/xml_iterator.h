#pragma once
// A lenient forward-only XML reader over a shared text buffer. Each step yields the current tag
// with its name and attributes as references into the text; nothing is copied or unescaped
// until a caller asks. A malformed tag never raises: its parse stops where it went wrong.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/containers/item_list.h"
#include "base/memory/data.h"

namespace xml {

// One attribute as references into the text; no value (or an empty one) is a null value.
struct tag_attribute_ref {
    const char* name = nullptr;
    int64_t name_length = 0;
    const char* value = nullptr;
    int64_t value_length = 0;

    std::string_view get_name() const noexcept { return {name, std::size_t(name_length)}; }
    std::string_view get_value() const noexcept { return {value, std::size_t(value_length)}; }

    // The shared block pool that the attribute list nodes come from.
    static memory::quick_allocator_impl& node_pool();
};

using attribute_node = Container::item_node_ex<tag_attribute_ref>;
using attribute_list =
    Container::item_list_ex<tag_attribute_ref, attribute_node, memory::static_quick_allocator<attribute_node>>;

class tag_data_ref {
public:
    static constexpr uint32_t tag_opening = 1;
    static constexpr uint32_t tag_closing = 2;
    static constexpr uint32_t tag_empty = 4;    // "<a/>"
    static constexpr uint32_t tag_complete = 8; // its end was found

    tag_data_ref() noexcept = default;
    // Parses one tag from begin, never reading at or past end.
    tag_data_ref(const char* begin, const char* end) { parse(begin, end); }
    tag_data_ref(const tag_data_ref&) = delete;
    tag_data_ref& operator=(const tag_data_ref&) = delete;
    virtual ~tag_data_ref() = default;

    // Replaces this tag by the one at begin; the old attribute nodes go back to the pool.
    void parse(const char* begin, const char* end);

    std::string_view get_name() const noexcept { return {name_, std::size_t(name_length_)}; }
    uint32_t get_flags() const noexcept { return flags_; }
    const char* get_end_position() const noexcept { return end_position_; }
    const attribute_list& get_attributes() const noexcept { return attributes_; }

    bool get_bool_attribute(std::string_view name, bool default_value) const;

private:
    void add_attribute(const char* name, const char* name_end, const char* value, const char* value_end);

    attribute_list attributes_;
    const char* name_ = nullptr;
    int64_t name_length_ = 0;
    uint32_t flags_ = tag_opening;
    const char* end_position_ = nullptr;
};

// The first attribute of that exact name, or null.
const tag_attribute_ref* find_attribute(const attribute_list& attributes, std::string_view name) noexcept;
// The default when the attribute is missing or empty, or its number is out of range.
float get_float_attribute(const attribute_list& attributes, std::string_view name, float default_value);
int get_int_attribute(const attribute_list& attributes, std::string_view name, int default_value);

class xml_iterator {
public:
    // A null buffer reads as an empty text.
    explicit xml_iterator(memory::data_ptr text);
    xml_iterator(const xml_iterator&) = delete;
    xml_iterator& operator=(const xml_iterator&) = delete;
    virtual ~xml_iterator();

    void next();
    bool at_end() const noexcept { return tag_start_ == end_; }

    const tag_data_ref& get_tag() const noexcept { return tag_; }
    const char* get_tag_start() const noexcept { return tag_start_; }
    const char* get_content_start() const noexcept { return content_start_; }
    const char* get_next_tag_start() const noexcept { return next_tag_start_; }
    const char* get_end() const noexcept { return end_; }
    std::string_view get_content() const noexcept {
        return {content_start_, std::size_t(next_tag_start_ - content_start_)};
    }

    // The content, unescaped; empty for an empty-element tag.
    std::string get_text() const;
    // Moves to the first closing tag with the current tag's name (nesting is not counted).
    // Null when found, else the buffer end.
    const char* skip_to_end_tag();
    // The raw text up to the closing tag of the current element; leaves the iterator on it.
    void get_inner_text(std::string& output);
    // As get_inner_text, but elements of the same name inside count: the text runs to the
    // closing tag that matches the current element (or the text's end), where the iterator
    // is left. Empty for an empty-element tag, which leaves the iterator where it is.
    std::string get_inner_xml();
    // Moves to the closing tag that matches the current element, counting nested elements of
    // its name, without a limit on their depth; nothing for an empty-element tag. False when
    // the text ended first.
    bool skip_element();
    // The content's leading integer (get_int_attribute's rule), or the default for an empty
    // content or one that is no number in range.
    int get_int_text(int default_value) const;

private:
    void find_content();

    memory::data_ptr text_;
    const char* tag_start_;
    const char* content_start_;
    const char* next_tag_start_;
    const char* end_;
    tag_data_ref tag_;
};

} // namespace xml
