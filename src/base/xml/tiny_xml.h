#pragma once
// Our only door to the XML document library (pugixml): documents parsed from a buffer or a
// file or built around a root element, printed and saved whole, a cursor that appends elements
// and text, and readers of attributes and text.
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "base/files/file.h"
#include "base/files/filepath.h"
#include "base/memory/data.h"
#include "base/xml/xml_text.h"

namespace xml {

class tiny_xml_document : public pugi::xml_document {
public:
    // Parses the bytes of a non-empty buffer (a missing or empty one throws
    // xml::error::xml_runtime_error) up to its end or its first zero byte, whichever comes
    // first; nothing past either is ever read. Parse errors are not raised: the document holds
    // what could be read, and has_error() says so.
    explicit tiny_xml_document(const memory::data_ptr& buffer);
    // A declaration (version "1.0") and one empty root element.
    explicit tiny_xml_document(const std::string& root_name);
    // The whole file, read from its start and parsed as a buffer; an empty file throws
    // xml::error::xml_runtime_error, errors of the file reach the caller.
    explicit tiny_xml_document(files::file& source);
    explicit tiny_xml_document(const files::filepath& path);

    // The first element of the document, or a null node.
    pugi::xml_node root_element() const { return document_element(); }
    // The text given was not a whole, well-formed document.
    bool has_error() const noexcept { return has_error_; }

    // The library's own file calls would bypass the file layer, and its save rewrites a file in
    // place, so a failed save would leave half a document: use save_document_to_file.
    template <class... Args>
    bool load_file(Args&&...) = delete;
    template <class... Args>
    bool save_file(Args&&...) const = delete;

private:
    bool has_error_ = false;
};

// Appends children and text below an element, keeping the open elements on a stack.
class mutable_tiny_xml_node {
public:
    explicit mutable_tiny_xml_node(pugi::xml_node element);
    virtual ~mutable_tiny_xml_node() = default;

    // Ignored after text was set into the open element.
    void add_child(const std::string& name);
    void close();
    // Ignored right after an element was closed.
    void set_text(const std::string& text);

    // The element that children and text go to now, or a null node when all are closed.
    pugi::xml_node get_current() const noexcept { return open_.empty() ? pugi::xml_node() : open_.back(); }

private:
    enum : int64_t { state_open = 1, state_closed = 2, state_text = 3 };

    pugi::xml_node node_;
    int64_t state_ = state_open;
    std::vector<pugi::xml_node> open_; // the most recent at the back; the document owns the nodes
};

// The document in the classic printed layout (one indent text per level, null for none; an
// element whose only child is text on one line; "<a />" for an empty one; "\n" line ends), in
// a new buffer without a terminating zero.
memory::data_ptr print_document_to_data(const pugi::xml_document& document, const char* indent);
// Replaces the file at path (which must exist) with the printed document. The text goes to a
// temporary file that then takes the old one's place, so a failed save leaves the old file whole.
void save_document_to_file(const pugi::xml_document& document, const files::filepath& path, const char* indent);

// The attribute's value, or "" when the element has none.
std::string get_node_attribute(pugi::xml_node element, const std::string& name);
// The element's first text child, or the default (or "" for a null default).
std::string get_node_text(pugi::xml_node element, const char* default_text);

} // namespace xml
