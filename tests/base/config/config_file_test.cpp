#include "base/config/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/files/whole_file.h"
#include "base/test_temp_folder.h"

namespace {

using quendel::settings::error::config_error;
using testing_support::temp_folder;

struct flat_entry {
    std::string key, value;
    int32_t section;
    bool operator==(const flat_entry&) const = default;
};

std::vector<flat_entry> entries_of(const std::string& text) {
    i_config_file config;
    CConfigFile::read(config, text);
    std::vector<flat_entry> out;
    for (const i_config_file::entry& e : config.get_entries())
        out.push_back({e.key, e.value, e.section});
    return out;
}

// The message of the config error that call throws; empty when none.
template <class Call> std::string config_error_of(Call call) {
    try {
        call();
    } catch (const config_error& e) {
        return e.what();
    }
    return std::string();
}

const std::string bom = "\xEF\xBB\xBF";

TEST(ConfigFile, ParsesTheLineSyntax) {
    struct row {
        std::string text;
        std::vector<flat_entry> entries;
    };
    const row rows[] = {
        {bom + "a=1", {{"a", "1", 0}}},
        {bom + "a", {}},
        {bom, {}}, // three bytes: too short to count as a byte-order mark, and no '='
        {"  key \t=  value  \r\n", {{"key", "value  ", 0}}},
        {"=no key\nno equals sign\n", {}},
        {"# a=1\n; b=2\n/ c=3\n  #d=4\nx=1 # note\n", {{"x", "1 # note", 0}}},
        {"a=1\r\nb=2\r\n", {{"a", "1", 0}, {"b", "2", 0}}},
        {"a=1\nb=2\n", {{"a", "1", 0}, {"b", "2", 0}}},
        {"a=1\n\rb=2", {{"a", "1", 0}, {"b", "2", 0}}},
        {"a=1\n\nb=2", {{"a", "1", 0}, {"b", "2", 0}}},
        {"a=1\r\rb=2\r", {{"a", "1", 0}, {"b", "2", 0}}},
        {"empty=\nk==v", {{"empty", "", 0}, {"k", "=v", 0}}},
        {"top=0\n[Setup] trailing text\nk=1\n[Other]\nk=2\n[Setup]\nk=3",
         {{"top", "0", 0}, {"k", "1", 1}, {"k", "2", 2}, {"k", "3", 3}}},
        {"[a]b]\nk=v", {{"k", "v", 1}}},
    };
    for (const row& r : rows)
        EXPECT_EQ(entries_of(r.text), r.entries) << r.text;
}

TEST(ConfigFile, SectionsAndLookups) {
    i_config_file config;
    CConfigFile::read(
        config,
        "Name=top\n[Setup]\nName=first\nFlag=YES\nBlank=\n[Audio]\nName=audio\n[setup]\nName=second\n");
    ASSERT_EQ(config.get_sections().size(), 3u);
    EXPECT_EQ(config.get_sections()[2].name, "setup");
    EXPECT_EQ(config.get_sections()[2].number, 3);

    const int32_t setup = config.find_section("SETUP");
    EXPECT_EQ(setup, 1) << "the first of two equal names";
    EXPECT_EQ(config.find_section("missing"), 0);
    EXPECT_EQ(config.get_string("name", "default", setup), "first");
    EXPECT_EQ(config.get_string("Name", "default", config.find_section("missing")), "top");
    EXPECT_EQ(config.get_string("Blank", "default", setup), "default");
    EXPECT_EQ(config.get_string("Nothing", "default", setup), "default");
    EXPECT_EQ(config.find("nothing", setup), config.end());
    EXPECT_EQ(config.find("FLAG", setup)->value, "YES");
}

TEST(ConfigFile, BooleanWords) {
    struct row {
        std::string value;
        bool fallback, expected;
    };
    const row rows[] = {
        {"true", false, true}, {"YES", false, true}, {"On", false, true},
        {"TRUE", false, true}, {"1", true, false},   {"no", true, false},
        {"yess", true, false}, {"", true, true},     {"", false, false},
    };
    for (const row& r : rows) {
        i_config_file config;
        CConfigFile::read(config, "k=" + r.value + "\n");
        EXPECT_EQ(config.get_bool("k", r.fallback, 0), r.expected) << "'" << r.value << "'";
        EXPECT_EQ(config.get_bool("missing", r.fallback, 0), r.fallback);
    }
}

// Numbers: the first 99 characters, a comma read as the point; empty gives the default, text
// that starts with no number 0, a value too large for a float 0.
TEST(ConfigFile, DecimalNumbers) {
    struct row {
        std::string value;
        float expected;
    };
    const row rows[] = {
        {"0,75", 0.75f}, {"-1.5", -1.5f}, {"2,0 dB", 2.0f}, {"loud", 0.0f}, {"", 9.0f},
        {std::string(98, '0') + "25", 2.0f}, {"1e60", 0.0f}, {"  3,25", 3.25f},
    };
    for (const row& r : rows) {
        i_config_file config;
        CConfigFile::read(config, "k=" + r.value + "\n");
        EXPECT_EQ(config.get_float("k", 9.0f, 0), r.expected) << "'" << r.value << "'";
        EXPECT_EQ(config.get_float("missing", 9.0f, 0), 9.0f);
    }
}

TEST(ConfigFile, EmptyAndCorruptTexts) {
    const std::string empty = "i_config_file::read() the file exist but it is empty!";
    const std::string corrupt = "CConfigFile::read() file is corrupt!";
    i_config_file config;
    EXPECT_EQ(config_error_of([&] { CConfigFile::read(config, ""); }), empty);
    EXPECT_EQ(config_error_of([&] { CConfigFile::read(config, "a=1\n[]\nb=2"); }), corrupt);
    EXPECT_EQ(config.get_entries().size(), 1u) << "what came before the bad line stays";
    EXPECT_EQ(config_error_of([&] { CConfigFile::read(config, "[open\n]"); }), corrupt);

    files::memory_file nothing;
    EXPECT_EQ(config_error_of([&] { i_config_file from_file(nothing); }), empty);
    files::memory_file bad;
    uint64_t put = 0;
    bad.write("[x\n", 3, put);
    EXPECT_EQ(config_error_of([&] { i_config_file from_file(bad); }), corrupt);
}

static_assert(std::is_base_of_v<err::runtime_error, config_error>, "config errors are run-time errors");

TEST(ConfigFile, WriterFormatAndRoundTripThroughAFile) {
    o_config_file out;
    out.append("before", "section");
    out.append_section("Setup");
    out.append_section("");
    out.append("path", "/Samples/My Drums  ");
    out.append("empty", "");
    out.append("", "ignored");
    out.append("flag", "on");
    EXPECT_EQ(out.get_text(),
              bom + "before = section\r\n[Setup]\r\npath = /Samples/My Drums  \r\nempty = \r\nflag = on\r\n");

    temp_folder tmp;
    const files::filepath path(tmp.file("settings.cfg", ""));
    const memory::data bytes(out.get_text().data(), out.get_text().size());
    files::write_data_to_file(path, bytes);
    files::hdd_file source(path, files::File_Read_Access);
    const i_config_file in(source);
    const int32_t setup = in.find_section("setup");
    EXPECT_EQ(in.get_string("before", "", 0), "section");
    EXPECT_EQ(in.get_string("path", "", setup), "/Samples/My Drums  ");
    EXPECT_EQ(in.get_string("empty", "default", setup), "default");
    EXPECT_TRUE(in.get_bool("flag", false, setup));
    EXPECT_EQ(in.get_entries().size(), 4u);
}

TEST(ConfigFile, WriterRefusesWhatWouldMakeLinesOfItsOwn) {
    struct row {
        std::string name, value, message;
    };
    const std::string line_break = "o_config_file::append() a line break is forbidden in the name or value!";
    const std::string line_start =
        "o_config_file::append() a name must not begin with \"[\", \"#\", \"/\" or \";\"!";
    const std::string blank_name =
        "o_config_file::append() a name of blanks only, or with blanks at either end, would not read back!";
    const row rows[] = {
        {"a=b", "1", "o_config_file::append() \"=\" is forbidden in the name!"},
        {"=", "1", "o_config_file::append() \"=\" is forbidden in the name!"},
        {"key", "1\r\n[Injected]", line_break},
        {"key", "1\rother=2", line_break},
        {"key\nother", "1", line_break},
        {"[Injected]", "1", line_start},
        {"  #comment", "1", line_start},
        {";x", "1", line_start},
        {"/x", "1", line_start},
        {"  ", "1", blank_name},
        {"\t", "1", blank_name},
        {" key", "1", blank_name},
        {"key ", "1", blank_name},
        {"key", " 1", "o_config_file::append() a value beginning with a blank would not read back!"},
        {"key", "\t1", "o_config_file::append() a value beginning with a blank would not read back!"},
    };
    for (const row& r : rows) {
        o_config_file out;
        EXPECT_EQ(config_error_of([&] { out.append(r.name, r.value); }), r.message)
            << r.name << "=" << r.value;
        EXPECT_EQ(out.get_text(), bom) << "nothing written";
    }
    o_config_file out;
    EXPECT_EQ(config_error_of([&] { out.append_section("A]\r\nevil=1"); }),
              "o_config_file::append_section() a line break is forbidden in the section name!");
    for (const std::string name : {"A]", "]", "a]b", " ]"}) {
        EXPECT_EQ(config_error_of([&] { out.append_section(name); }),
                  "o_config_file::append_section() \"]\" is forbidden in the section name: it would read back cut!")
            << name;
    }
    EXPECT_EQ(out.get_text(), bom) << "nothing written";
    out.append("x#y", "a;b[c]");
    EXPECT_EQ(out.get_text(), bom + "x#y = a;b[c]\r\n") << "the characters are harmless inside a line";
}

} // namespace

namespace {

// Whatever the writer accepts reads back exactly as it was given.
TEST(ConfigFile, WhatTheWriterAcceptsReadsBackUnchanged) {
    const std::vector<std::pair<std::string, std::string>> sections = {{" ", "a b"}, {" padded", "x[y"}, {"a[b", "k"}};
    const std::vector<std::pair<std::string, std::string>> keys = {{"a b", "trailing  "}, {"k", ""}, {"x#y", "a = b"}};
    o_config_file out;
    for (const auto& [section, key] : sections) {
        out.append_section(section);
        for (const auto& [name, value] : keys) out.append(key + name, value);
    }
    i_config_file in;
    CConfigFile::read(in, out.get_text());
    ASSERT_EQ(in.get_sections().size(), sections.size());
    std::size_t at = 0;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        EXPECT_EQ(in.get_sections()[s].name, sections[s].first);
        for (const auto& [name, value] : keys) {
            ASSERT_LT(at, in.get_entries().size());
            const i_config_file::entry& e = in.get_entries()[at++];
            EXPECT_EQ(e.key, sections[s].second + name);
            EXPECT_EQ(e.value, value);
            EXPECT_EQ(e.section, int32_t(s + 1));
        }
    }
    EXPECT_EQ(at, in.get_entries().size());
}

} // namespace
