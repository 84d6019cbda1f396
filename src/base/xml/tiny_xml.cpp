#include "base/xml/tiny_xml.h"

#include "base/xml/xml_error.h"

namespace xml {

tiny_xml_document::tiny_xml_document(const memory::data_ptr& buffer) {
    if (!buffer || buffer->get_size() == 0)
        throw error::xml_runtime_error("tiny_xml_document: no xml data to parse!");
    const char* bytes = reinterpret_cast<const char*>(buffer->get_data());
    const uint64_t size = buffer->get_size();
    if (bytes[size - 1] == 0) {
        Parse(bytes, nullptr, TIXML_DEFAULT_ENCODING);
    } else {
        // The parser needs a terminated text.
        const std::string text(bytes, size);
        Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    }
}

tiny_xml_document::tiny_xml_document(const std::string& root_name) {
    LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    LinkEndChild(new TiXmlElement(root_name));
}

mutable_tiny_xml_node::mutable_tiny_xml_node(TiXmlNode* element) : node_(element) { open_.push_back(node_); }

void mutable_tiny_xml_node::add_child(const std::string& name) {
    if (state_ == state_text || open_.empty()) return;
    TiXmlNode* child = open_.back()->LinkEndChild(new TiXmlElement(name));
    if (!child) return;
    open_.push_back(child);
    state_ = state_open;
}

void mutable_tiny_xml_node::close() {
    if (open_.empty()) return;
    open_.pop_back();
    state_ = state_closed;
}

void mutable_tiny_xml_node::set_text(const std::string& text) {
    if (state_ == state_closed || open_.empty()) return;
    open_.back()->LinkEndChild(new TiXmlText(text));
    state_ = state_text;
}

std::string get_node_attribute(const TiXmlElement* element, const std::string& name) {
    const char* value = element ? element->Attribute(name.c_str()) : nullptr;
    return value ? std::string(value) : std::string();
}

std::string get_node_text(const TiXmlNode* element, const char* default_text) {
    if (element) {
        for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
            if (const TiXmlText* text = child->ToText()) return text->ValueStr();
    }
    return default_text ? std::string(default_text) : std::string();
}

} // namespace xml
