#include "base/xml/tiny_xml.h"

#include <cstring>

#include "base/files/file_error.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/xml/xml_error.h"

namespace xml {

namespace {

constexpr const char* no_xml_data = "tiny_xml_document: no xml data to parse!";

// Bytes as they are (no conversion from a declared encoding), entities decoded, line ends made
// "\n"; declarations, comments, doctypes and processing instructions kept, so printing the
// document gives them back.
constexpr unsigned parse_options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_declaration | pugi::parse_comments | pugi::parse_doctype |
                                   pugi::parse_pi;

memory::data_ptr read_document_file(const files::filepath& path) {
    files::hdd_file source(path, files::File_Read_Access);
    memory::data_ptr text = files::read_whole_file(source);
    if (text->get_size() == 0)
        throw error::xml_runtime_error(files::error::file::compose(no_xml_data, path.get_path(), path.get_name()));
    return text;
}

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Text reads as the documents were always read: blanks at either end dropped and every run of
// blanks inside made one space. Character data sections stay as written.
void condense_text(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata) {
            std::string condensed;
            bool blank = false;
            for (const char* p = child.value(); *p; ++p) {
                if (is_space(*p)) {
                    blank = true;
                    continue;
                }
                if (blank && !condensed.empty()) condensed += ' ';
                blank = false;
                condensed += *p;
            }
            child.set_value(condensed.c_str());
        } else if (child.first_child()) {
            condense_text(child);
        }
    }
}

// Markup characters as entities and control bytes as references.
void encode(std::string_view text, std::string& out) {
    static const char hex[] = "0123456789ABCDEF";
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 32) continue;
        escape(text.substr(plain, i - plain), out);
        out += "&#x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
        out += ';';
        plain = i + 1;
    }
    escape(text.substr(plain), out);
}

class printer {
public:
    explicit printer(const char* indent) : indent_(indent ? indent : "") {}

    void print(pugi::xml_node node) {
        switch (node.type()) {
        case pugi::node_document:
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) print(child);
            break;
        case pugi::node_element: print_element(node); break;
        case pugi::node_pcdata:
            line_start();
            encode(node.value(), out_);
            out_ += '\n';
            break;
        case pugi::node_cdata: framed("<![CDATA[", node.value(), "]]>"); break;
        case pugi::node_comment: framed("<!--", node.value(), "-->"); break;
        case pugi::node_doctype: framed("<!DOCTYPE ", node.value(), ">"); break;
        case pugi::node_pi: framed(std::string("<?") + node.name() + " ", node.value(), "?>"); break;
        case pugi::node_declaration:
            line_start();
            out_ += "<?xml ";
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                if (!*a.value()) continue;
                print_attribute(a);
                out_ += ' ';
            }
            out_ += "?>\n";
            break;
        default: break;
        }
    }

    std::string& text() noexcept { return out_; }

private:
    void line_start() {
        for (int i = 0; i < depth_; ++i) out_ += indent_;
    }
    void framed(const std::string& open, const char* value, const char* close) {
        line_start();
        out_ += open;
        out_ += value;
        out_ += close;
        out_ += '\n';
    }
    // A value holding a double quote goes in single quotes.
    void print_attribute(pugi::xml_attribute a) {
        encode(a.name(), out_);
        const bool single = std::strchr(a.value(), '"') != nullptr;
        out_ += single ? "='" : "=\"";
        encode(a.value(), out_);
        out_ += single ? '\'' : '"';
    }
    void print_element(pugi::xml_node element) {
        line_start();
        out_ += '<';
        out_ += element.name();
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            out_ += ' ';
            print_attribute(a);
        }
        const pugi::xml_node first = element.first_child();
        if (!first) {
            out_ += " />\n";
            return;
        }
        out_ += '>';
        if (first.type() == pugi::node_pcdata && !first.next_sibling()) {
            encode(first.value(), out_);
        } else {
            out_ += '\n';
            ++depth_;
            for (pugi::xml_node child = first; child; child = child.next_sibling()) print(child);
            --depth_;
            line_start();
        }
        out_ += "</";
        out_ += element.name();
        out_ += ">\n";
    }

    std::string indent_;
    std::string out_;
    int depth_ = 0;
};

} // namespace

tiny_xml_document::tiny_xml_document(const memory::data_ptr& buffer) {
    if (!buffer || buffer->get_size() == 0) throw error::xml_runtime_error(no_xml_data);
    const char* bytes = reinterpret_cast<const char*>(buffer->get_data());
    // The text ends at the buffer's end or its first zero byte; the parser gets exactly that
    // length and copies it, so no byte past it is ever looked at.
    const std::size_t length = strnlen(bytes, std::size_t(buffer->get_size()));
    has_error_ = !load_buffer(bytes, length, parse_options, pugi::encoding_utf8);
    condense_text(*this);
}

tiny_xml_document::tiny_xml_document(const std::string& root_name) {
    pugi::xml_node declaration = append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    append_child(root_name.c_str());
}

tiny_xml_document::tiny_xml_document(files::file& source) : tiny_xml_document(files::read_whole_file(source)) {}

tiny_xml_document::tiny_xml_document(const files::filepath& path) : tiny_xml_document(read_document_file(path)) {}

memory::data_ptr print_document_to_data(const pugi::xml_document& document, const char* indent) {
    printer p(indent);
    p.print(document);
    const std::string& text = p.text();
    const uint64_t size = text.size();
    memory::intrusive_ptr<memory::heap_data> out(new memory::heap_data(size ? size : 1, size));
    if (size) std::memcpy(out->get_mutable_data(), text.data(), size);
    return out;
}

void save_document_to_file(const pugi::xml_document& document, const files::filepath& path, const char* indent) {
    files::write_data_to_file(path, *print_document_to_data(document, indent));
}

mutable_tiny_xml_node::mutable_tiny_xml_node(pugi::xml_node element) : node_(element) { open_.push_back(node_); }

void mutable_tiny_xml_node::add_child(const std::string& name) {
    if (state_ == state_text || open_.empty()) return;
    const pugi::xml_node child = open_.back().append_child(name.c_str());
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
    open_.back().append_child(pugi::node_pcdata).set_value(text.c_str());
    state_ = state_text;
}

std::string get_node_attribute(pugi::xml_node element, const std::string& name) {
    const pugi::xml_attribute attribute = element.attribute(name.c_str());
    return attribute ? std::string(attribute.value()) : std::string();
}

std::string get_node_text(pugi::xml_node element, const char* default_text) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
    return default_text ? std::string(default_text) : std::string();
}

} // namespace xml
