// The lenient XML iterator: tags, attributes, content and the end-tag searches.
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "base/xml/xml_iterator.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const memory::data_ptr buffer = fuzz_input::exact_buffer(data, size);
    try {
        xml::xml_iterator it(buffer);
        for (int steps = 0; !it.at_end() && steps < 100000; ++steps) {
            const xml::tag_data_ref& tag = it.get_tag();
            (void)tag.get_name();
            xml::get_int_attribute(tag.get_attributes(), "id", 0);
            xml::get_float_attribute(tag.get_attributes(), "value", 0.0f);
            tag.get_bool_attribute("on", false);
            (void)it.get_text();
            it.next();
        }
    } catch (const err::exception&) {
    }
    try {
        xml::xml_iterator it(buffer);
        std::string inner;
        for (int steps = 0; !it.at_end() && steps < 1000; ++steps) {
            if (steps % 2) it.get_inner_text(inner);
            else it.skip_to_end_tag();
            if (!it.at_end()) it.next();
        }
    } catch (const err::exception&) {
    }
    return 0;
}
