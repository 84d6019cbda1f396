#include "base/xml/xml_iterator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/xml/xml_text.h"

namespace {

using flags = xml::tag_data_ref;
constexpr uint32_t open = flags::tag_opening, closing = flags::tag_closing, empty = flags::tag_empty,
                   complete = flags::tag_complete;

// A buffer holding exactly the text, so the address sanitizer sees any read past it.
memory::data_ptr exact_text(const std::string& text) {
    auto* d = new memory::heap_data(text.empty() ? 1 : text.size(), text.size());
    if (!text.empty()) std::memcpy(d->get_mutable_data(), text.data(), text.size());
    return d;
}

// "name=value" per attribute, "name" alone when it has no value.
std::vector<std::string> attributes_of(const xml::tag_data_ref& tag) {
    std::vector<std::string> out;
    for (const xml::tag_attribute_ref& a : tag.get_attributes()) {
        std::string s(a.get_name());
        if (a.value) s += "=" + std::string(a.get_value());
        out.push_back(s);
    }
    return out;
}

TEST(XmlTag, ParsesNamesFlagsAndAttributes) {
    struct tag_case {
        std::string text;
        std::string name;
        uint32_t flags;
        std::vector<std::string> attributes;
        std::ptrdiff_t end; // offset of the end position
    } cases[] = {
        {"<a b='1' k=2 d e>", "a", open | complete, {"b=1", "k=2", "d", "e"}, 16},
        {"<a b=\"1\" k=2>", "a", open | complete, {"b=1", "k=2"}, 12},
        {"<a/>", "a", open | empty | complete, {}, 3},
        {"</a>", "a", closing | complete, {}, 3},
        {"< / a>", "a", closing | complete, {}, 5},
        {"<a b/>", "a", open | complete, {"b/"}, 5},
        {"<a x=''>", "a", open | complete, {"x"}, 7},
        {"<?xml version=\"1.0\"?>", "?xml", open | complete, {"version=1.0", "?"}, 20},
        {"<a title='x>y'>", "a", open | complete, {"title=x>y"}, 14},
        {"<a v=1\n\rw=2>", "a", open | complete, {"v=1", "w=2"}, 11},   // LF CR ends a value
        {"<a v='1\r\n2'>", "a", open | complete, {"v=1\r\n2"}, 11},   // CR LF does not
        {"<a", "", open, {}, 0},                                      // ends inside the name
        {"<a ", "a", open | complete, {}, 3},                          // ends where an attribute could start
        {"<a b='1", "a", open, {}, 7},                                 // ends inside a value
        {"<a b=", "a", open, {}, 5},
        {"<a b", "a", open, {}, 4},
        {"<a =1>", "a", open, {}, 3},                                  // empty attribute name
        {"<a <b>", "a", open, {}, 3},                                  // a '<' inside the tag ends it
        {"<a:b>", "", open, {}, 0},                                    // invalid name byte
        {"<!DOCTYPE x>", "", open, {}, 0},
        {"<!-- x -->", "", open, {}, 0},
        {"<>", "", open, {}, 0},                                       // empty name
        {"</", "", closing, {}, 0},
        {"text", "", open, {}, 0},
        {"", "", open, {}, 0},
        {"<a\x80>", "a", open | complete, {}, 3},                      // bytes from 0x80 count as below 0
    };
    for (const tag_case& c : cases) {
        const memory::data_ptr text = exact_text(c.text);
        const char* begin = reinterpret_cast<const char*>(text->get_data());
        const xml::tag_data_ref tag(begin, begin + c.text.size());
        EXPECT_EQ(tag.get_name(), c.name) << c.text;
        EXPECT_EQ(tag.get_flags(), c.flags) << c.text;
        EXPECT_EQ(attributes_of(tag), c.attributes) << c.text;
        EXPECT_EQ(tag.get_end_position() - begin, c.end) << c.text;
    }
}

// The tags met by the iterator as "name:flags:content".
std::vector<std::string> walk(const std::string& text) {
    std::vector<std::string> out;
    xml::xml_iterator it(exact_text(text));
    for (; !it.at_end(); it.next())
        out.push_back(std::string(it.get_tag().get_name()) + ":" + std::to_string(it.get_tag().get_flags()) + ":" +
                      std::string(it.get_content()));
    return out;
}

TEST(XmlIterator, WalksTagsAndContents) {
    struct walk_case {
        std::string text;
        std::vector<std::string> tags;
    } cases[] = {
        {"<a>x</a>", {"a:9:x", "a:10:"}},
        {"<a title='x>y'>t</a>", {"a:9:t", "a:10:"}},
        {"<a title=\"x>y\">t</a>", {"a:9:t", "a:10:"}},
        {"<a:b t='x>y'>text", {":1:y'>text"}},
        {"<a:b t=\"x>y\">text", {":1:text"}},
        {"<!DOCTYPE x><r/>", {":1:", "r:13:"}},
        {"<!-- x --><r>1</r>", {":1:", "r:9:1", "r:10:"}},
        {"<a <b>c</a>", {"a:1:c", "a:10:"}},   // <b> is passed over
        {"lead<a>", {"a:9:"}},
        {"no tags at all", {}},
        {"", {}},
        {"<a", {":1:"}},
        {"<a b='x", {"a:1:"}},
    };
    for (const walk_case& c : cases) EXPECT_EQ(walk(c.text), c.tags) << c.text;

    xml::xml_iterator null_text{memory::data_ptr()};
    EXPECT_TRUE(null_text.at_end());
    null_text.next();
    EXPECT_TRUE(null_text.at_end());
}

TEST(XmlIterator, TextSkipAndInnerText) {
    const std::string doc =
        "<?xml version=\"1.0\"?>\n<lib name=\"A &amp; B\">\n"
        "<name>Grand &lt;Piano&gt;&#x21;</name>"
        "<panel version='1'><row><knob/></row>tail</panel>"
        "<skip><skip>inner</skip>after</skip>"
        "<empty/>rest<end>e</end></lib>";
    xml::xml_iterator it(exact_text(doc));
    EXPECT_EQ(it.get_tag().get_name(), "?xml");
    it.next();
    ASSERT_EQ(it.get_tag().get_name(), "lib");
    const xml::tag_attribute_ref* name = xml::find_attribute(it.get_tag().get_attributes(), "name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(xml::unescape(name->get_value()), "A & B");

    it.next();
    EXPECT_EQ(it.get_text(), "Grand <Piano>!");
    EXPECT_EQ(it.skip_to_end_tag(), nullptr);
    EXPECT_EQ(it.get_tag().get_flags(), closing | complete);

    it.next();
    ASSERT_EQ(it.get_tag().get_name(), "panel");
    std::string inner = "old";
    it.get_inner_text(inner);
    EXPECT_EQ(inner, "<row><knob/></row>tail");
    EXPECT_EQ(it.get_tag().get_name(), "panel");

    it.next();
    ASSERT_EQ(it.get_tag().get_name(), "skip");
    EXPECT_EQ(it.skip_to_end_tag(), nullptr);
    EXPECT_EQ(it.get_content(), "after") << "nesting is not counted: the first closing tag ends the search";

    it.next();
    it.next();
    ASSERT_EQ(it.get_tag().get_name(), "empty");
    EXPECT_EQ(it.get_content(), "rest");
    EXPECT_EQ(it.get_text(), "") << "an empty-element tag has no text";

    it.next();
    ASSERT_EQ(it.get_tag().get_name(), "end");
    it.get_inner_text(inner);
    EXPECT_EQ(inner, "e");
    EXPECT_EQ(it.get_tag().get_flags(), closing | complete);

    it.next();
    EXPECT_EQ(it.skip_to_end_tag(), it.get_end()) << "no closing tag: the end";
    EXPECT_TRUE(it.at_end());
    it.get_inner_text(inner);
    EXPECT_EQ(inner, "");
}

TEST(XmlIterator, InnerTextOfEmptyAndUnclosedElements) {
    std::string inner = "old";
    xml::xml_iterator empty_element(exact_text("<x></x>"));
    empty_element.get_inner_text(inner);
    EXPECT_EQ(inner, "");

    xml::xml_iterator unclosed(exact_text("<panel><a/>open"));
    unclosed.get_inner_text(inner);
    EXPECT_EQ(inner, "<a/>open");
    EXPECT_TRUE(unclosed.at_end());
}

TEST(XmlAttributes, ReadersWithDefaults) {
    const std::string text =
        "<a on='YES' off=\"no\" blank='' bare f='2,5' g='-1.25e1' big='1e39' n='42' neg=-7 huge='9999999999' "
        "junk='x1' dup='1' dup='2'>";
    const xml::tag_data_ref tag(text.data(), text.data() + text.size());
    const auto& list = tag.get_attributes();

    EXPECT_TRUE(tag.get_bool_attribute("on", false));
    EXPECT_FALSE(tag.get_bool_attribute("off", true));
    EXPECT_TRUE(tag.get_bool_attribute("blank", true)) << "an empty value counts as missing";
    EXPECT_TRUE(tag.get_bool_attribute("bare", true));
    EXPECT_FALSE(tag.get_bool_attribute("missing", false));
    EXPECT_FALSE(tag.get_bool_attribute("ON", false)) << "names are case-sensitive";

    EXPECT_EQ(xml::get_float_attribute(list, "f", 0), 2.5f);
    EXPECT_EQ(xml::get_float_attribute(list, "g", 0), -12.5f);
    EXPECT_EQ(xml::get_float_attribute(list, "big", 3), 3.0f) << "out of range: the default";
    EXPECT_EQ(xml::get_float_attribute(list, "junk", 3), 0.0f) << "no number reads as 0, as atof does";
    EXPECT_EQ(xml::get_float_attribute(list, "blank", 4), 4.0f);
    EXPECT_EQ(xml::get_float_attribute(list, "missing", 5), 5.0f);

    EXPECT_EQ(xml::get_int_attribute(list, "n", 0), 42);
    EXPECT_EQ(xml::get_int_attribute(list, "neg", 0), -7);
    EXPECT_EQ(xml::get_int_attribute(list, "huge", 6), 6) << "out of range: the default";
    EXPECT_EQ(xml::get_int_attribute(list, "bare", 8), 8);
    EXPECT_EQ(xml::get_int_attribute(list, "dup", 0), 1) << "the first of equal names";

    // Only the first 99 bytes of a value count.
    const std::string long_value = "<a v='" + std::string(98, '0') + "15'>";
    const xml::tag_data_ref long_tag(long_value.data(), long_value.data() + long_value.size());
    EXPECT_EQ(xml::get_float_attribute(long_tag.get_attributes(), "v", 0), 1.0f);
}

TEST(XmlAttributes, NodesGoBackToTheirPool) {
    auto& pool = xml::tag_attribute_ref::node_pool();
    memory::data_ptr text = exact_text("<a x='1' y='2'><b z='3'/>");
    const int64_t before = pool.get_bytes_in_use();
    {
        xml::xml_iterator it(text);
        EXPECT_EQ(pool.get_bytes_in_use() - before, int64_t(2 * pool.get_block_size()));
        it.next();
        EXPECT_EQ(pool.get_bytes_in_use() - before, int64_t(pool.get_block_size()));
    }
    EXPECT_EQ(pool.get_bytes_in_use(), before);
}

TEST(XmlIteratorFuzz, DamagedTextsAlwaysReachTheEnd) {
    const std::string doc =
        "<?xml version=\"1.0\"?><lib a='1' b=\"x>y\" c=3 d><name>N &amp; &#x41;</name>"
        "<!-- c --><p v='1'><q/></p>\n\r<r s='\n\r'>t</r></lib>";
    std::mt19937 random(99);
    const char alphabet[] = "<>/='\"!- ab\n\r&;#x\x80\x0f";
    for (int round = 0; round < 2000; ++round) {
        std::string text = doc;
        if (round < int(doc.size())) {
            text.resize(std::size_t(round)); // every truncation first
        } else {
            for (int k = 0; k < 4; ++k) text[random() % text.size()] = alphabet[random() % (sizeof(alphabet) - 1)];
        }
        xml::xml_iterator it(exact_text(text));
        int steps = 0;
        for (; !it.at_end() && steps <= int(text.size()); it.next(), ++steps) {
            ASSERT_LT(it.get_tag_start(), it.get_next_tag_start()) << "every step moves forward";
            (void)it.get_text();
            for (const auto& a : it.get_tag().get_attributes()) (void)xml::unescape(a.get_value());
        }
        ASSERT_TRUE(it.at_end());
    }
}

} // namespace

namespace {

TEST(XmlIterator, InnerXmlAndSkippingCountNestedElementsOfTheName) {
    struct row {
        const char* text;
        const char* inner;      // of the first element
        const char* next_name;  // the tag after the skipped element; "" at the end
    };
    const row rows[] = {
        {"<menu><menu a='1'><item/></menu><item/></menu><after/>", "<menu a='1'><item/></menu><item/>", "after"},
        {"<menu><menu/><item/></menu><after/>", "<menu/><item/>", "after"},
        {"<menu>text</menu><after/>", "text", "after"},
        {"<menu><menu></menu>", "<menu></menu>", ""},
        {"<menu/><after/>", "", "after"},
        {"<menu><other></menu></other></menu><after/>", "<other>", "other"},  // only its own name counts
    };
    for (const row& r : rows) {
        xml::xml_iterator it(exact_text(r.text));
        EXPECT_EQ(it.get_inner_xml(), r.inner) << r.text;
        it.next();
        EXPECT_EQ(std::string(it.get_tag().get_name()), r.next_name) << r.text;
    }
}

TEST(XmlIterator, SkippingAVeryDeepElementNeedsNoStack) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<c>";
    for (int i = 0; i < 100000; ++i) text += "</c>";
    text += "<after/>";
    xml::xml_iterator it(exact_text(text));
    EXPECT_TRUE(it.skip_element());
    it.next();
    EXPECT_EQ(it.get_tag().get_name(), "after");
    xml::xml_iterator unclosed(exact_text("<c><c></c>"));
    EXPECT_FALSE(unclosed.skip_element());
    EXPECT_TRUE(unclosed.at_end());
}

TEST(XmlIterator, IntegerTextsHaveTheirDefaultWhenEmptyOrOutOfRange) {
    struct row {
        const char* text;
        int value;
    };
    const row rows[] = {{"<x>12</x>", 12}, {"<x> -7 </x>", -7}, {"<x></x>", 99}, {"<x/>", 99},
                        {"<x>abc</x>", 0}, {"<x>99999999999</x>", 99}, {"<x>3.9</x>", 3}};
    for (const row& r : rows) {
        xml::xml_iterator it(exact_text(r.text));
        EXPECT_EQ(it.get_int_text(99), r.value) << r.text;
    }
}

} // namespace
