#pragma once
// The line-oriented text of settings files and model lists: "[section]" lines and
// "key = value" lines. i_config_file reads it into a flat list, o_config_file writes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/config/config_error.h"
#include "base/files/file.h"

class i_config_file {
public:
    struct entry {
        std::string key;
        std::string value;
        int32_t section; // 0 for the lines before the first section line
    };
    struct section {
        std::string name;
        int32_t number; // 1, 2, 3 ... in file order; equal names get their own numbers
    };
    using const_iterator = std::vector<entry>::const_iterator;

    // Nothing read yet.
    i_config_file() = default;
    // Reads and parses the whole file; throws config_error for an empty or corrupt file.
    explicit i_config_file(files::file& source);
    ~i_config_file();

    // Reads the whole file and parses it, appending to what is there.
    void read(files::file& source);

    // The number of the first section of that name (ASCII case ignored); 0 when there is none,
    // so that keys are then looked up among the lines before the first section.
    int32_t find_section(const std::string& name) const;
    // The first entry of the section with that key (ASCII case ignored), or end().
    const_iterator find(const std::string& key, int32_t section_number) const;
    const_iterator end() const noexcept { return entries_.end(); }

    // The value, or the default when the key is missing or its value is empty.
    std::string get_string(const std::string& key, const std::string& default_value,
                           int32_t section_number) const;
    // "true", "yes" and "on" (any case) are true, every other value false; the default when
    // the key is missing or its value is empty.
    bool get_bool(const std::string& key, bool default_value, int32_t section_number) const;
    // The value as a decimal number: its first 99 characters at most, each "," read as "."; the
    // default when the key is missing or its value is empty, 0 when it starts with no number.
    float get_float(const std::string& key, float default_value, int32_t section_number) const;
    // The same reading of a value text; an empty text gives 0.
    static float float_of(const std::string& value);

    const std::vector<entry>& get_entries() const noexcept { return entries_; }
    const std::vector<section>& get_sections() const noexcept { return sections_; }

private:
    friend class CConfigFile;

    std::vector<entry> entries_;
    std::vector<section> sections_;
    int32_t section_counter_ = 0;
};

class CConfigFile {
public:
    // Parses a text into the config, appending to its entries and sections. A bad section
    // line throws config_error; what was parsed before it stays.
    static void read(i_config_file& config, const char* text, std::size_t length);
    static void read(i_config_file& config, const std::string& text) {
        read(config, text.data(), text.size());
    }
};

class o_config_file {
public:
    // A new text that starts with the UTF-8 byte-order mark.
    o_config_file();

    // "[name]" and CR LF; nothing for an empty name. A line break or "]" in the name throws
    // config_error: it would not read back whole.
    void append_section(const std::string& name);
    // "name = value" and CR LF; nothing for an empty name. A name with "=", and anything that
    // would start a line of its own (a line break in the name or value, a name that reads as
    // a section or comment line) or would not read back as written (blanks around the name,
    // blanks that begin the value), throws config_error: the reader does not unescape.
    void append(const std::string& name, const std::string& value);

    // The text to write out whole.
    const std::string& get_text() const noexcept { return text_; }

    static constexpr std::size_t initial_reserve = 8192;

private:
    std::string text_;
};
