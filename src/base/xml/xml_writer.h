#pragma once
// Writes an indented XML document into a string: one tab per level, CR LF line ends, values
// and text escaped. Calls that do not fit the current state are ignored, never thrown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

class xml_writer {
public:
    // Appends the declaration line.
    explicit xml_writer(std::string& output);
    xml_writer(const xml_writer&) = delete;
    xml_writer& operator=(const xml_writer&) = delete;
    // Appends the final line end; elements still open stay open.
    ~xml_writer();

    void open_tag(std::string_view name);
    void set_attribute(std::string_view name, std::string_view value);
    void set_attribute(std::string_view name, const char* value) {
        set_attribute(name, value ? std::string_view(value) : std::string_view());
    }
    void add_text(std::string_view text);
    void close_tag();

private:
    enum : int64_t { state_start = 0, state_open = 1, state_closed = 2, state_text = 3 };

    void indent();

    std::string& output_;
    uint64_t depth_ = 0;
    int64_t state_ = state_start;
    std::vector<std::string> open_names_; // the most recent at the back
};

} // namespace xml
