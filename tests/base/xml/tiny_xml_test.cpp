#include "base/xml/tiny_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// A small library list, as the settings code builds one.
void build_library_list(xml::tiny_xml_document& doc) {
    xml::mutable_tiny_xml_node node(doc.RootElement());
    node.add_child("library");
    node.set_text("Piano");
    node.close();
    node.add_child("empty");
    node.close();
    doc.RootElement()->FirstChildElement("library")->SetAttribute("name", "Grand & Co");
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
    EXPECT_FALSE(loaded.Error());
    const TiXmlElement* library = loaded.RootElement()->FirstChildElement("library");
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
    EXPECT_EQ(xml::get_node_text(from_memory.RootElement()->FirstChildElement("library"), nullptr), "Piano");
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
    EXPECT_EQ(xml::get_node_text(xml::tiny_xml_document(path).RootElement(), "none"), "none");
}

} // namespace
