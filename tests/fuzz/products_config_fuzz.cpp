// A product configuration file on arbitrary bytes: products are read or passed over, never a
// byte past the input, and no error leaves the reader.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "plugin/products_items.h"

namespace {

class no_fonts : public platform::font_registry {
public:
    int register_font(const files::filepath&) override { return 0; }
    void unregister_font(int) noexcept override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static no_fonts fonts;
    quendel::config::products_items products(fonts);
    products.read_config_text(fuzz_input::exact_buffer(data, size), "com.files.base/config");
    for (std::size_t i = 0; i < products.size(); ++i) {
        quendel::config::quick_edit_config out;
        products.get_quick_edit(products[i].get_name(), out);
        (void)products.get_layer_updates(products[i].get_name());
    }
    return 0;
}
