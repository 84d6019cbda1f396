#include "base/xml/tiny_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/memory_file.h"
#include "base/files/whole_file.h"
#include "base/test_file_size_limit.h"
#include "base/test_temp_folder.h"
#include "base/xml/xml_error.h"
#include "base/xml/xml_iterator.h"

namespace {

memory::data_ptr buffer_of(const std::string& text, bool terminated) {
    const std::size_t size = text.size() + (terminated ? 1 : 0);
    auto* d = new memory::heap_data(size, size);
    std::memcpy(d->get_mutable_data(), text.c_str(), size);
    return d;
}

// The document without indent, each line end shown as "|".
std::string printed(const pugi::xml_document& doc) {
    const memory::data_ptr d = xml::print_document_to_data(doc, nullptr);
    std::string text(reinterpret_cast<const char*>(d->get_data()), d->get_size());
    for (char& c : text)
        if (c == '\n') c = '|';
    return text;
}

TEST(TinyXmlDocument, ParsesTerminatedAndUnterminatedBuffers) {
    const std::string text = "<libs><lib name=\"Grand &amp; Co\" on=\"Yes\">Piano</lib><lib/></libs>";
    for (bool terminated : {false, true}) {
        const xml::tiny_xml_document doc(buffer_of(text, terminated));
        const pugi::xml_node lib = doc.root_element().child("lib");
        ASSERT_TRUE(lib);
        EXPECT_EQ(xml::get_node_attribute(lib, "name"), "Grand & Co");
        EXPECT_EQ(xml::get_node_attribute(lib, "missing"), "");
        EXPECT_TRUE(xml::text_to_bool(xml::get_node_attribute(lib, "on")));
        EXPECT_EQ(xml::get_node_text(lib, "x"), "Piano");
        const pugi::xml_node second = lib.next_sibling("lib");
        EXPECT_EQ(xml::get_node_text(second, "default"), "default");
        EXPECT_EQ(xml::get_node_text(second, nullptr), "");
    }
}

TEST(TinyXmlDocument, BrokenTextIsNoErrorAndNoBufferIsOne) {
    const xml::tiny_xml_document broken(buffer_of("<a><b>", false));
    EXPECT_TRUE(broken.has_error());
    EXPECT_THROW(xml::tiny_xml_document{memory::data_ptr()}, xml::error::xml_runtime_error);
    EXPECT_THROW(xml::tiny_xml_document{memory::data_ptr(new memory::data("", 0))}, xml::error::xml_runtime_error);
}

// Every name and value in the document, attributes included.
void collect_texts(pugi::xml_node node, std::vector<std::string>& out) {
    out.push_back(node.name());
    out.push_back(node.value());
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out.push_back(a.name());
        out.push_back(a.value());
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) collect_texts(child, out);
}

// A damaged document cut by a zero byte, with marker bytes behind it: the parser stops at the
// zero, so the markers never show up in what the document holds or prints.
TEST(TinyXmlDocument, NothingPastTheTerminatingZeroIsEverRead) {
    const std::string marker = "MARKER";
    const char* damaged[] = {
        // A UTF-8 lead byte right before the zero: a parser that completes the character
        // steps over the zero and reads on behind it.
        "\xEF\xBB\xBF<a>text\xE2",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"x\xF0",
        "\xEF\xBB\xBF<a b=\"\xE2\x82",
        "\xEF\xBB\xBF<a>\xC3",
        "<a b=\"x",          "<a b='x",       "<a>text",     "<a><!-- comment", "<a><![CDATA[data",
        "<a>&am",            "<a>&#x4",       "<a",          "<",               "<a b",
        "<?xml version=\"1", "<!DOCTYPE a [", "<a></a",      "<a>&",            "",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        const std::string bytes = std::string(text) + '\0' + marker + "\" c='" + marker + "'>" + marker + "</a>";
        const xml::tiny_xml_document doc(buffer_of(bytes, true));
        std::vector<std::string> texts;
        collect_texts(doc, texts);
        for (const std::string& t : texts) EXPECT_EQ(t.find(marker), std::string::npos) << t;
        const memory::data_ptr out = xml::print_document_to_data(doc, "\t");
        const std::string printed_text(reinterpret_cast<const char*>(out->get_data()), out->get_size());
        EXPECT_EQ(printed_text.find(marker), std::string::npos) << printed_text;
    }
}

// What the documents were always read as: text condensed, character data kept, a byte-order
// mark skipped, bytes of a declared encoding left as they are.
TEST(TinyXmlDocument, TextReadsAsItAlwaysDid) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"<a>  Grand \r\n\t Piano  </a>", "Grand Piano"},
        {"<a><![CDATA[  kept  as <is> ]]></a>", "  kept  as <is> "},
        {"\xEF\xBB\xBF<a>bom</a>", "bom"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9t\xE9</a>", "\xE9t\xE9"},
        {"<a>x &lt;&amp;&gt; &#x41;&#66;</a>", "x <&> AB"},
    };
    for (const auto& c : cases) {
        const xml::tiny_xml_document doc(buffer_of(c.text, false));
        EXPECT_FALSE(doc.has_error()) << c.text;
        EXPECT_EQ(xml::get_node_text(doc.root_element(), nullptr), c.expected) << c.text;
    }
}

// The printer's layout for what the cursor cannot build: quotes, control bytes, comments.
TEST(TinyXmlDocument, PrintsQuotesControlBytesAndComments) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- list --><r q='say \"hi\"' t=\"a&#9;b\"><x>1</x>two<y/></r>";
    const xml::tiny_xml_document doc(buffer_of(text, false));
    EXPECT_EQ(printed(doc), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>|<!-- list -->|"
                            "<r q='say &quot;hi&quot;' t=\"a&#x09;b\">|<x>1</x>|two|<y />|</r>|");
}

TEST(MutableTinyXmlNode, BuildsBelowTheRootAndIgnoresMisplacedCalls) {
    xml::tiny_xml_document doc(std::string("root"));
    xml::mutable_tiny_xml_node node(doc.root_element());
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
    EXPECT_FALSE(node.get_current());
    EXPECT_EQ(printed(doc), "<?xml version=\"1.0\" ?>|<root>|<a>x&lt;y</a>|<b>|<c />|</b>|</root>|");
}

// A small library list, as the settings code builds one.
void build_library_list(xml::tiny_xml_document& doc) {
    xml::mutable_tiny_xml_node node(doc.root_element());
    node.add_child("library");
    node.set_text("Piano");
    node.close();
    node.add_child("empty");
    node.close();
    doc.root_element().child("library").append_attribute("name") = "Grand & Co";
}

const std::string printed_library_list = "<?xml version=\"1.0\" ?>\n"
                                         "<libraries>\n"
                                         "\t<library name=\"Grand &amp; Co\">Piano</library>\n"
                                         "\t<empty />\n"
                                         "</libraries>\n";

std::string text_of(const memory::data_ptr& d) { return std::string(reinterpret_cast<const char*>(d->get_data()), d->get_size()); }

TEST(TinyXmlFiles, PrintSaveAndLoadRoundTrip) {
    xml::tiny_xml_document doc(std::string("libraries"));
    build_library_list(doc);
    EXPECT_EQ(text_of(xml::print_document_to_data(doc, "\t")), printed_library_list);
    EXPECT_EQ(text_of(xml::print_document_to_data(doc, nullptr)),
              "<?xml version=\"1.0\" ?>\n<libraries>\n<library name=\"Grand &amp; Co\">Piano</library>\n<empty />\n"
              "</libraries>\n");

    testing_support::temp_folder tmp;
    const files::filepath path(tmp.file("libraries.xml", "old"));
    xml::save_document_to_file(doc, path, "\t");
    EXPECT_EQ(testing_support::temp_folder::read(path.get_path()), printed_library_list);

    const xml::tiny_xml_document loaded(path);
    EXPECT_FALSE(loaded.has_error());
    const pugi::xml_node library = loaded.root_element().child("library");
    EXPECT_EQ(xml::get_node_attribute(library, "name"), "Grand & Co");
    EXPECT_EQ(xml::get_node_text(library, nullptr), "Piano");
    EXPECT_EQ(text_of(xml::print_document_to_data(loaded, "\t")), printed_library_list);

    // The forward reader takes the same file through a file object.
    files::hdd_file disk(path, files::File_Read_Access);
    xml::xml_iterator it(files::read_whole_file(disk));
    it.next();
    it.next();
    EXPECT_EQ(it.get_tag().get_name(), "library");
    EXPECT_EQ(it.get_text(), "Piano");

    // Any file object will do, read from its start whatever its position.
    files::memory_file memory;
    uint64_t put = 0;
    memory.write(printed_library_list.data(), printed_library_list.size(), put);
    const xml::tiny_xml_document from_memory(memory);
    EXPECT_EQ(xml::get_node_text(from_memory.root_element().child("library"), nullptr), "Piano");
}

TEST(TinyXmlFiles, EmptyAndMissingFilesAreErrors) {
    testing_support::temp_folder tmp;
    const files::filepath empty(tmp.file("empty.xml", ""));
    try {
        const xml::tiny_xml_document doc(empty);
        ADD_FAILURE() << "an empty file parsed";
    } catch (const xml::error::xml_runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "tiny_xml_document: no xml data to parse!\nfull path: \"" + empty.get_path() +
                                             "\"\nfile/folder name: \"empty.xml\"");
    }
    const files::filepath gone(tmp.file("gone.xml", "<a/>"));
    std::filesystem::remove(gone.get_path());
    EXPECT_THROW(xml::tiny_xml_document{gone}, files::error::cannot_open_file);
}

TEST(TinyXmlFiles, AFailedSaveLeavesTheOldFileWhole) {
    testing_support::temp_folder tmp;
    const std::string old_text = "<?xml version=\"1.0\" ?>\n<libraries />\n";
    const files::filepath path(tmp.file("libraries.xml", old_text));
    xml::tiny_xml_document doc(std::string("libraries"));
    build_library_list(doc);

    {
        // Room for 16 bytes of the new text only.
        const testing_support::scoped_file_size_limit limit(16);
        EXPECT_THROW(xml::save_document_to_file(doc, path, "\t"), err::runtime_error);
    }
    EXPECT_EQ(testing_support::temp_folder::read(path.get_path()), old_text);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
    EXPECT_EQ(xml::get_node_text(xml::tiny_xml_document(path).root_element(), "none"), "none");
}

} // namespace
