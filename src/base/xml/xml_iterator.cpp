#include "base/xml/xml_iterator.h"

#include <cstring>

#include "base/xml/xml_text.h"

namespace xml {

memory::quick_allocator_impl& tag_attribute_ref::node_pool() {
    return memory::static_quick_allocator<attribute_node>::pool();
}

namespace {

// The tag grammar compares bytes as signed: bytes from 0x80 up count as below 0.
signed char sbyte(const char* p) noexcept { return static_cast<signed char>(*p); }

bool ends_tag_name(const char* p) noexcept {
    return sbyte(p) < 17 || *p == ' ' || *p == '/' || *p == '>';
}
bool is_name_byte(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '?' ||
           c == '_';
}
bool ends_attribute_name(const char* p) noexcept {
    return *p == ' ' || *p == '=' || *p == '>' || sbyte(p) < 16;
}
// A line feed followed by a carriage return ends any value.
bool at_lf_cr(const char* p, const char* end) noexcept {
    return *p == '\n' && end - p >= 2 && p[1] == '\r';
}

const char* skip_blanks(const char* p, const char* end) noexcept {
    while (p != end && (*p == ' ' || sbyte(p) <= 15)) ++p;
    return p;
}

} // namespace

void tag_data_ref::add_attribute(const char* name, const char* name_end, const char* value, const char* value_end) {
    tag_attribute_ref attribute;
    attribute.name = name;
    attribute.name_length = name_end - name;
    if (value != value_end) {
        attribute.value = value;
        attribute.value_length = value_end - value;
    }
    attributes_.push_back(attribute);
}

void tag_data_ref::parse(const char* begin, const char* end) {
    attributes_.clear();
    name_ = nullptr;
    name_length_ = 0;
    flags_ = tag_opening;
    end_position_ = begin;

    const char* p = begin;
    if (p == end || (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0)) return;
    if (*p != '<') return;
    ++p;
    while (p != end && (*p == ' ' || *p == '/')) {
        if (*p == '/') flags_ = (flags_ & ~tag_opening) | tag_closing;
        ++p;
    }
    const char* name = p;
    while (p != end && !ends_tag_name(p)) {
        if (!is_name_byte(*p)) return;
        ++p;
    }
    if (p == end || p == name) return;
    name_ = name;
    name_length_ = p - name;

    p = skip_blanks(p, end);
    for (;;) {
        if (p == end) {
            flags_ |= tag_complete;
            end_position_ = end;
            return;
        }
        if (*p == '/') {
            flags_ |= tag_empty | tag_complete;
            end_position_ = p + 1;
            return;
        }
        if (*p == '>') {
            flags_ |= tag_complete;
            end_position_ = p;
            return;
        }
        if (*p == '<') {
            end_position_ = p;
            return;
        }

        const char* attribute_name = p;
        while (p != end && !ends_attribute_name(p)) ++p;
        if (p == attribute_name || p == end) {
            end_position_ = p;
            return;
        }
        const char* attribute_name_end = p;
        p = skip_blanks(p, end);
        if (p == end) {
            end_position_ = end;
            return;
        }
        if (*p != '=') {
            add_attribute(attribute_name, attribute_name_end, nullptr, nullptr);
            p = skip_blanks(p, end);
            continue;
        }
        ++p;
        while (p != end && (*p == ' ' || sbyte(p) < 16)) ++p;
        if (p == end) {
            end_position_ = end;
            return;
        }
        const bool quoted = *p == '"' || *p == '\'';
        const char quote = *p;
        if (quoted) ++p;
        const char* value = p;
        while (p != end && !at_lf_cr(p, end) && (quoted ? *p != quote : (*p != ' ' && *p != '>'))) ++p;
        if (p == end) {
            end_position_ = end;
            return;
        }
        add_attribute(attribute_name, attribute_name_end, value, p);
        if (at_lf_cr(p, end))
            p += 2;
        else if (quoted)
            ++p;
        p = skip_blanks(p, end);
    }
}

const tag_attribute_ref* find_attribute(const attribute_list& attributes, std::string_view name) noexcept {
    for (const tag_attribute_ref& attribute : attributes)
        if (attribute.get_name() == name) return &attribute;
    return nullptr;
}

namespace {
// The raw value, empty for a missing attribute.
std::string_view raw_value(const attribute_list& attributes, std::string_view name) noexcept {
    const tag_attribute_ref* attribute = find_attribute(attributes, name);
    return attribute ? attribute->get_value() : std::string_view();
}
} // namespace

bool tag_data_ref::get_bool_attribute(std::string_view name, bool default_value) const {
    const std::string_view value = raw_value(attributes_, name);
    return value.empty() ? default_value : text_to_bool(value);
}

float get_float_attribute(const attribute_list& attributes, std::string_view name, float default_value) {
    const std::string_view value = raw_value(attributes, name);
    if (value.empty()) return default_value;
    // Stored numbers may carry a decimal comma.
    char number[100];
    const std::size_t length = value.size() < 99 ? value.size() : 99;
    for (std::size_t i = 0; i < length; ++i) number[i] = value[i] == ',' ? '.' : value[i];
    return parse_float(std::string_view(number, length)).value_or(default_value);
}

int get_int_attribute(const attribute_list& attributes, std::string_view name, int default_value) {
    const std::string_view value = raw_value(attributes, name);
    if (value.empty()) return default_value;
    return parse_int(value).value_or(default_value);
}

namespace {
const char empty_text[1] = {0};
}

xml_iterator::xml_iterator(memory::data_ptr text) : text_(std::move(text)) {
    const char* begin = text_ ? reinterpret_cast<const char*>(text_->get_data()) : empty_text;
    end_ = begin + (text_ ? text_->get_size() : 0);
    if (!begin) begin = end_ = empty_text;
    const void* first = std::memchr(begin, '<', std::size_t(end_ - begin));
    tag_start_ = first ? static_cast<const char*>(first) : end_;
    tag_.parse(tag_start_, end_);
    find_content();
}

xml_iterator::~xml_iterator() = default;

void xml_iterator::next() {
    tag_start_ = next_tag_start_;
    tag_.parse(tag_start_, end_);
    find_content();
}

// Content starts after the first '>' outside double quotes from where the tag's parse stopped.
void xml_iterator::find_content() {
    const char* p = tag_.get_end_position();
    bool in_quotes = false;
    content_start_ = end_;
    for (; p != end_; ++p) {
        if (*p == '"') {
            in_quotes = !in_quotes;
        } else if (*p == '>' && !in_quotes) {
            content_start_ = p + 1;
            break;
        }
    }
    const void* next = std::memchr(content_start_, '<', std::size_t(end_ - content_start_));
    next_tag_start_ = next ? static_cast<const char*>(next) : end_;
}

std::string xml_iterator::get_text() const {
    std::string text;
    if (content_start_ != next_tag_start_ && !(tag_.get_flags() & tag_data_ref::tag_empty))
        unescape_append(get_content(), text);
    return text;
}

const char* xml_iterator::skip_to_end_tag() {
    const std::string_view name = tag_.get_name(); // points into the text, which stays
    for (;;) {
        next();
        if (at_end()) return end_;
        if (!(tag_.get_flags() & tag_data_ref::tag_opening) && tag_.get_name() == name) return nullptr;
    }
}

void xml_iterator::get_inner_text(std::string& output) {
    const char* from = content_start_;
    skip_to_end_tag();
    if (tag_start_ > from)
        output.assign(from, std::size_t(tag_start_ - from));
    else
        output.clear();
}

bool xml_iterator::skip_element() {
    if (tag_.get_flags() & tag_data_ref::tag_empty) return true;
    const std::string_view name = tag_.get_name();
    int64_t open = 1;
    for (;;) {
        next();
        if (at_end()) return false;
        if (tag_.get_name() != name) continue;
        const uint32_t flags = tag_.get_flags();
        if (!(flags & tag_data_ref::tag_opening)) {
            if (--open == 0) return true;
        } else if (!(flags & tag_data_ref::tag_empty)) {
            ++open;
        }
    }
}

std::string xml_iterator::get_inner_xml() {
    if (tag_.get_flags() & tag_data_ref::tag_empty) return std::string();
    const char* from = content_start_;
    skip_element();
    return tag_start_ > from ? std::string(from, std::size_t(tag_start_ - from)) : std::string();
}

int xml_iterator::get_int_text(int default_value) const {
    const std::string text = get_text();
    if (text.empty()) return default_value;
    return parse_int(text).value_or(default_value);
}

} // namespace xml
