#include "base/xml/xml_writer.h"

#include "base/xml/xml_text.h"

namespace xml {

xml_writer::xml_writer(std::string& output) : output_(output) {
    output_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
}

xml_writer::~xml_writer() { output_ += "\r\n"; }

void xml_writer::indent() { output_.append(depth_, '\t'); }

void xml_writer::open_tag(std::string_view name) {
    if (state_ == state_text) return;
    if (state_ == state_open) {
        output_ += ">\r\n";
        ++depth_;
    }
    indent();
    output_ += '<';
    output_ += name;
    open_names_.emplace_back(name);
    state_ = state_open;
}

void xml_writer::set_attribute(std::string_view name, std::string_view value) {
    if (state_ != state_open) return;
    output_ += ' ';
    output_ += name;
    output_ += "=\"";
    escape(value, output_);
    output_ += '"';
}

void xml_writer::add_text(std::string_view text) {
    if (state_ == state_closed) return;
    if (state_ == state_open) output_ += '>';
    escape(text, output_);
    state_ = state_text;
}

void xml_writer::close_tag() {
    if (open_names_.empty()) return;
    const std::string name = std::move(open_names_.back());
    open_names_.pop_back();
    switch (state_) {
    case state_open: output_ += "/>\r\n"; break;
    case state_text: output_ += "</" + name + ">\r\n"; break;
    case state_closed:
        if (depth_ > 0) --depth_;
        indent();
        output_ += "</" + name + ">\r\n";
        break;
    default: break;
    }
    state_ = state_closed;
}

} // namespace xml
