// XML documents through the xml:: classes: parsed from a buffer and printed again.
#include <cstdint>

#include "base/err/exception.h"
#include "base/xml/tiny_xml.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        const xml::tiny_xml_document document(fuzz_input::exact_buffer(data, size));
        const memory::data_ptr printed = xml::print_document_to_data(document, "\t");
        (void)printed;
    } catch (const err::exception&) {
    }
    return 0;
}
