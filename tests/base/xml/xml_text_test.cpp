#include "base/xml/xml_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "base/xml/xml_iterator.h"

namespace {

TEST(XmlText, EscapeReplacesTheFiveMarkupCharacters) {
    std::string out = "keep:";
    xml::escape("a\"b&c'd<e>f\t\x01g", out);
    EXPECT_EQ(out, "keep:a&quot;b&amp;c&apos;d&lt;e&gt;f\t\x01g");
}

TEST(XmlText, UnescapeOfAttributeValues) {
    struct unescape_case {
        std::string value, expected;
    } cases[] = {
        {"a&lt;b&gt;c&amp;d&apos;e&quot;f", "a<b>c&d'e\"f"},
        {"&Quot;x", "\"x"},
        {"&LT;&Amp;", "<&"},
        {"&#x41;", "&#x41;"},   // character references stay
        {"&lt", "&lt"},         // too few bytes left for the entity
        {"&unknown; & &", "&unknown; & &"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xml::unescape(c.value), c.expected) << c.value;
}

TEST(XmlText, UnescapeAppendOfElementText) {
    struct unescape_case {
        std::string text, expected;
    } cases[] = {
        {"a&lt;b&#x41;&amp", "a<bA&amp"},   // the last '&' has no ';'
        {"&GT;&apos;&QUOT;", ">'\""},
        {"&#x4a;&#X4A;", "JJ"},
        {"&#x141;", "A"},                   // only the low 8 bits
        {"&#x;", "&#x;"},                   // would be a zero byte: kept as written
        {"&#x00;&#x100;&#xZZ;", "&#x00;&#x100;&#xZZ;"},
        {"&a;", "&a;"},                     // shorter than 4 bytes
        {"&nbsp;x", "&nbsp;x"},
        {"&lt;&", "<&"},
        {"x & y; z", "x & y; z"},
        {"no entities", "no entities"},
    };
    for (const auto& c : cases) {
        std::string out = "[";
        xml::unescape_append(c.text, out);
        EXPECT_EQ(out, "[" + c.expected) << c.text;
        EXPECT_EQ(out.find('\0'), std::string::npos) << c.text;
    }
}

TEST(XmlText, SwitchWords) {
    for (const char* yes : {"true", "YES", "On", "tRuE"}) EXPECT_TRUE(xml::text_to_bool(yes)) << yes;
    for (const char* no : {"1", "", "yes ", "truee", "off", "no"}) EXPECT_FALSE(xml::text_to_bool(no)) << no;
}

TEST(XmlText, NumbersAreReadLikeTheCConversionsButRangeChecked) {
    struct float_case {
        const char* text;
        std::optional<float> expected;
    } floats[] = {
        {"1.5", 1.5f}, {"  -2.25xyz", -2.25f}, {"+3", 3.0f}, {".5", 0.5f}, {"1e3", 1000.0f},
        {"0x1p3", 8.0f}, {"-0x10", -16.0f}, {"abc", 0.0f}, {"", 0.0f}, {"+-1", 0.0f},
        {"1e39", std::nullopt}, {"-1e300", std::nullopt}, {"1e999", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto& c : floats) EXPECT_EQ(xml::parse_float(c.text), c.expected) << c.text;

    struct int_case {
        const char* text;
        std::optional<int> expected;
    } ints[] = {
        {"42", 42}, {" \t-17abc", -17}, {"+8", 8}, {"0x10", 0}, {"x", 0}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483648", std::nullopt}, {"-99999999999", std::nullopt},
    };
    for (const auto& c : ints) EXPECT_EQ(xml::parse_int(c.text), c.expected) << c.text;
}

// Sets a comma-decimal numeric locale for one test and restores the old one.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",") {
                active_ = name;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, previous_.c_str());
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, previous_.c_str()); }

    std::string previous_;
    const char* active_ = nullptr;
};

TEST_F(CommaLocale, FloatAttributesIgnoreTheProcessLocale) {
    if (!active_)
        GTEST_SKIP() << "no comma-decimal locale is installed (scripts/deps generates de_DE.UTF-8 as root)";
    ASSERT_EQ(std::atof("1.5"), 1.0) << "the C conversion stops at the point under " << active_;

    const std::string text = "<a p='1.5' c='2,25' e='-3.5e2'/>";
    const xml::tag_data_ref tag(text.data(), text.data() + text.size());
    EXPECT_EQ(xml::get_float_attribute(tag.get_attributes(), "p", 0.0f), 1.5f);
    EXPECT_EQ(xml::get_float_attribute(tag.get_attributes(), "c", 0.0f), 2.25f);
    EXPECT_EQ(xml::get_float_attribute(tag.get_attributes(), "e", 0.0f), -350.0f);
}

} // namespace
