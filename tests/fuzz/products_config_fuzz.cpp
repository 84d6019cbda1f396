// A product configuration file on arbitrary bytes: products are read or passed over, never a
// byte past the input, and no error leaves the reader. The bytes are read from the library's
// configuration folder too, where a pipe, a socket and a device lie beside them as
// "fifo.xml", "socket.ttf" and the like: none may make the scan wait.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/files/file_access.h"
#include "fuzz_input.h"
#include "plugin/products_items.h"
#include "non_regular_files_beside.h"

namespace {

namespace fs = std::filesystem;

class no_fonts : public platform::font_registry {
public:
    int register_font(const files::filepath&) override { return 0; }
    void unregister_font(int) noexcept override {}
};

struct library {
    library() {
        root = fs::temp_directory_path() / ("oberlune-products-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "home");
        fuzz_input::make_special_files_beside(root / "base/config", "xml");
        fuzz_input::make_special_files_beside(root / "base/config/fonts", "ttf");
        files = std::make_unique<files::file_access>(files::filepath((root / "base").string()),
                                                     files::filepath((root / "home").string()), files::filepath(),
                                                     files::filepath(), files::filepath(), files::filepath(), nullptr);
    }
    ~library() {
        files.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
    std::unique_ptr<files::file_access> files;
};

library& the_library() {
    static library l;
    return l;
}

void look_at(const quendel::config::products_items& products) {
    for (std::size_t i = 0; i < products.size(); ++i) {
        quendel::config::quick_edit_config out;
        products.get_quick_edit(products[i].get_name(), out);
        (void)products.get_layer_updates(products[i].get_name());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static no_fonts fonts;
    {
        quendel::config::products_items products(fonts);
        products.read_config_text(fuzz_input::exact_buffer(data, size), "com.files.base/config");
        look_at(products);
    }
    library& lib = the_library();
    std::ofstream(lib.root / "base/config/product.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    quendel::config::products_items products(fonts);
    products.read_config_folders(*lib.files, nullptr);
    look_at(products);
    return 0;
}
