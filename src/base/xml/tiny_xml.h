#pragma once
// Our only door to TinyXML: documents parsed from a buffer or built around a root element, a
// cursor that appends elements and text, and readers of attributes and text.
#include <string>
#include <string_view>
#include <vector>

#include <tinyxml.h>

#include "base/memory/data.h"
#include "base/xml/xml_text.h"

namespace xml {

class tiny_xml_document : public TiXmlDocument {
public:
    // Parses the bytes of a non-empty buffer (a missing or empty one throws
    // xml::error::xml_runtime_error). Parse errors are not raised: the document holds what
    // could be read.
    explicit tiny_xml_document(const memory::data_ptr& buffer);
    // A declaration (version "1.0") and one empty root element.
    explicit tiny_xml_document(const std::string& root_name);
};

// Appends children and text below an element, keeping the open elements on a stack.
class mutable_tiny_xml_node {
public:
    explicit mutable_tiny_xml_node(TiXmlNode* element);
    virtual ~mutable_tiny_xml_node() = default;

    // Ignored after text was set into the open element.
    void add_child(const std::string& name);
    void close();
    // Ignored right after an element was closed.
    void set_text(const std::string& text);

    // The element that children and text go to now, or null when all are closed.
    TiXmlNode* get_current() const noexcept { return open_.empty() ? nullptr : open_.back(); }

private:
    enum : int64_t { state_open = 1, state_closed = 2, state_text = 3 };

    TiXmlNode* node_;
    int64_t state_ = state_open;
    std::vector<TiXmlNode*> open_; // the most recent at the back; the document owns the nodes
};

// The attribute's value, or "" when the element has none.
std::string get_node_attribute(const TiXmlElement* element, const std::string& name);
// The element's first text child, or the default (or "" for a null default).
std::string get_node_text(const TiXmlNode* element, const char* default_text);

} // namespace xml
