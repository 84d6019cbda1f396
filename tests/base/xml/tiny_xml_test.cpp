#include "base/xml/tiny_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/xml/xml_error.h"

namespace {

memory::data_ptr buffer_of(const std::string& text, bool terminated) {
    const std::size_t size = text.size() + (terminated ? 1 : 0);
    auto* d = new memory::heap_data(size, size);
    std::memcpy(d->get_mutable_data(), text.c_str(), size);
    return d;
}

std::string printed(const TiXmlDocument& doc) {
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("|");
    doc.Accept(&printer);
    return printer.Str();
}

TEST(TinyXmlDocument, ParsesTerminatedAndUnterminatedBuffers) {
    const std::string text = "<libs><lib name=\"Grand &amp; Co\" on=\"Yes\">Piano</lib><lib/></libs>";
    for (bool terminated : {false, true}) {
        const xml::tiny_xml_document doc(buffer_of(text, terminated));
        const TiXmlElement* lib = doc.RootElement()->FirstChildElement("lib");
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(xml::get_node_attribute(lib, "name"), "Grand & Co");
        EXPECT_EQ(xml::get_node_attribute(lib, "missing"), "");
        EXPECT_TRUE(xml::text_to_bool(xml::get_node_attribute(lib, "on")));
        EXPECT_EQ(xml::get_node_text(lib, "x"), "Piano");
        const TiXmlElement* second = lib->NextSiblingElement("lib");
        EXPECT_EQ(xml::get_node_text(second, "default"), "default");
        EXPECT_EQ(xml::get_node_text(second, nullptr), "");
    }
}

TEST(TinyXmlDocument, BrokenTextIsNoErrorAndNoBufferIsOne) {
    const xml::tiny_xml_document broken(buffer_of("<a><b>", false));
    EXPECT_TRUE(broken.Error());
    EXPECT_THROW(xml::tiny_xml_document{memory::data_ptr()}, xml::error::xml_runtime_error);
    EXPECT_THROW(xml::tiny_xml_document{memory::data_ptr(new memory::data("", 0))}, xml::error::xml_runtime_error);
}

TEST(MutableTinyXmlNode, BuildsBelowTheRootAndIgnoresMisplacedCalls) {
    xml::tiny_xml_document doc(std::string("root"));
    xml::mutable_tiny_xml_node node(doc.RootElement());
    node.add_child("a");
    node.set_text("x<y");
    node.add_child("ignored"); // after text
    node.close();
    node.set_text("ignored");  // right after a close
    node.add_child("b");
    node.add_child("c");
    node.close();
    node.close();
    node.close();              // closes the root on the stack
    node.close();              // empty stack: nothing
    node.add_child("late");
    EXPECT_EQ(node.get_current(), nullptr);
    EXPECT_EQ(printed(doc), "<?xml version=\"1.0\" ?>|<root>|<a>x&lt;y</a>|<b>|<c />|</b>|</root>|");
}

} // namespace
