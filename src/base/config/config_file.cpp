#include "base/config/config_file.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

#include "base/files/whole_file.h"
#include "base/strings/conversions.h"

namespace {

using quendel::settings::error::config_error;

constexpr const char* empty_message = "i_config_file::read() the file exist but it is empty!";
constexpr const char* corrupt_message = "CConfigFile::read() file is corrupt!";
constexpr const char* equals_in_name_message = "o_config_file::append() \"=\" is forbidden in the name!";
constexpr const char* line_break_message =
    "o_config_file::append() a line break is forbidden in the name or value!";
constexpr const char* line_start_message =
    "o_config_file::append() a name must not begin with \"[\", \"#\", \"/\" or \";\"!";
constexpr const char* section_line_break_message =
    "o_config_file::append_section() a line break is forbidden in the section name!";
constexpr const char* section_bracket_message =
    "o_config_file::append_section() \"]\" is forbidden in the section name: it would read back cut!";
constexpr const char* blank_name_message =
    "o_config_file::append() a name of blanks only, or with blanks at either end, would not read back!";
constexpr const char* blank_value_message =
    "o_config_file::append() a value beginning with a blank would not read back!";
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";

bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t';
}
bool is_line_end(char c) noexcept {
    return c == '\r' || c == '\n';
}
bool is_comment_start(char c) noexcept {
    return c == '#' || c == '/' || c == ';';
}
bool has_line_break(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}
using strings::equal_no_case;

} // namespace

i_config_file::i_config_file(files::file& source) {
    read(source);
}

i_config_file::~i_config_file() = default;

void i_config_file::read(files::file& source) {
    if (source.size() == 0) throw config_error(empty_message);
    const memory::data_ptr bytes = files::read_whole_file(source);
    CConfigFile::read(*this, reinterpret_cast<const char*>(bytes->get_data()),
                      std::size_t(bytes->get_size()));
}

int32_t i_config_file::find_section(const std::string& name) const {
    for (const section& s : sections_)
        if (equal_no_case(s.name, name)) return s.number;
    return 0;
}

i_config_file::const_iterator i_config_file::find(const std::string& key, int32_t section_number) const {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->section == section_number && equal_no_case(it->key, key)) return it;
    return entries_.end();
}

std::string i_config_file::get_string(const std::string& key, const std::string& default_value,
                                      int32_t section_number) const {
    const const_iterator it = find(key, section_number);
    return it == end() || it->value.empty() ? default_value : it->value;
}

bool i_config_file::get_bool(const std::string& key, bool default_value, int32_t section_number) const {
    const const_iterator it = find(key, section_number);
    if (it == end() || it->value.empty()) return default_value;
    return equal_no_case(it->value, "true") || equal_no_case(it->value, "yes") ||
           equal_no_case(it->value, "on");
}

void CConfigFile::read(i_config_file& config, const char* text, std::size_t length) {
    if (length == 0) throw config_error(empty_message);
    std::size_t at = 0;
    if (length >= 4 && std::memcmp(text, byte_order_mark, 3) == 0) at = 3;
    while (at < length) {
        std::size_t line_end = at;
        while (line_end < length && !is_line_end(text[line_end]))
            ++line_end;

        std::size_t first = at;
        while (first < line_end && is_blank(text[first]))
            ++first;
        if (first < line_end && !is_comment_start(text[first])) {
            if (text[first] == '[') {
                const char* close =
                    static_cast<const char*>(std::memchr(text + first + 1, ']', line_end - first - 1));
                if (!close || close == text + first + 1) throw config_error(corrupt_message);
                config.sections_.push_back({std::string(text + first + 1, close), ++config.section_counter_});
            } else {
                const char* equals =
                    static_cast<const char*>(std::memchr(text + first, '=', line_end - first));
                if (equals && equals != text + first) {
                    const char* key_end = equals;
                    while (key_end > text + first && is_blank(key_end[-1]))
                        --key_end;
                    const char* value = equals + 1;
                    while (value < text + line_end && is_blank(*value))
                        ++value;
                    config.entries_.push_back({std::string(text + first, key_end),
                                               std::string(value, text + line_end), config.section_counter_});
                }
            }
        }

        if (line_end >= length) break;
        // CR LF and LF CR are one line end; two equal characters are two.
        at = line_end + 1;
        if (at < length && is_line_end(text[at]) && text[at] != text[line_end]) ++at;
    }
}

o_config_file::o_config_file() {
    text_.reserve(initial_reserve);
    text_ = byte_order_mark;
}

void o_config_file::append_section(const std::string& name) {
    if (name.empty()) return;
    if (has_line_break(name)) throw config_error(section_line_break_message);
    if (name.find(']') != std::string::npos) throw config_error(section_bracket_message);
    text_ += "[" + name + "]\r\n";
}

void o_config_file::append(const std::string& name, const std::string& value) {
    if (name.find('=') != std::string::npos) throw config_error(equals_in_name_message);
    if (name.empty()) return;
    if (has_line_break(name) || has_line_break(value)) throw config_error(line_break_message);
    const std::size_t first = name.find_first_not_of(" \t");
    if (first != std::string::npos && (name[first] == '[' || is_comment_start(name[first])))
        throw config_error(line_start_message);
    // The reader trims blanks around names and before values.
    if (is_blank(name.front()) || is_blank(name.back())) throw config_error(blank_name_message);
    if (!value.empty() && is_blank(value.front())) throw config_error(blank_value_message);
    text_ += name + " = " + value + "\r\n";
}

float i_config_file::get_float(const std::string& key, float default_value, int32_t section_number) const {
    const const_iterator it = find(key, section_number);
    if (it == end() || it->value.empty()) return default_value;
    return float_of(it->value);
}

float i_config_file::float_of(const std::string& value) {
    std::string text = value.substr(0, 99);
    for (char& c : text)
        if (c == ',') c = '.';
    // The C locale's reading, whatever the host set.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double number = 0.0;
    if (!(in >> number)) return 0.0f;
    const float f = float(number);
    return std::isfinite(f) ? f : 0.0f;
}
