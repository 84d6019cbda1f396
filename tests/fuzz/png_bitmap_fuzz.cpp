// The toolkit's PNG reader on arbitrary bytes (library pictures are untrusted): it refuses or
// decodes, never crashes, leaks or takes pixel memory past its size bound; what decodes draws.
// The bytes are read from a file too, in a folder that holds a pipe, a socket and a device
// beside it ("fifo.png", numbered resource 900, ...): an input "file:<name>" or
// "resource:<number>" names one of them, and none may make the reader wait. As resource 903 the
// bytes wait for their first use: a pixel peeked from its first rows, then the whole decode.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "non_regular_files_beside.h"

namespace {

namespace fs = std::filesystem;

struct picture_folder {
    picture_folder() {
        root = fs::temp_directory_path() / ("oberlune-png-fuzz-" + std::to_string(::getpid()));
        fuzz_input::make_special_files_beside(root, "png");
        // The numbered resources 900 to 902 are the same three.
        testing_support::special_files& numbered = held();
        for (int i = 0; i < 3; ++i)
            numbered.make(testing_support::special_kinds[i], (root / (std::to_string(900 + i) + ".png")).string());
        platform::gui::CBitmap::setResourcesFolder(root.string());
    }
    ~picture_folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static testing_support::special_files& held() {
        static testing_support::special_files f;
        return f;
    }
    fs::path root;
};

picture_folder& folder() {
    static picture_folder f;
    return f;
}

void draw(platform::gui::CBitmap* bitmap) {
    platform::gui::COffscreenContext context(16, 16);
    bitmap->setNoAlpha(false);
    bitmap->setTransparentColor(bitmap->getPixel(0, 0));
    bitmap->drawTransparent(&context, platform::gui::CRect(0, 0, 16, 16),
                            platform::gui::CPoint(bitmap->getWidth() / 2, bitmap->getHeight() / 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    picture_folder& pictures = folder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto* bitmap = new platform::gui::CBitmap(10, 10);
    if (bitmap->loadFromPNGData(data, size)) draw(bitmap);
    bitmap->forget();
    // The same bytes from a file, or the file the input names.
    std::string name = "input.png";
    if (text.rfind("file:", 0) == 0 && text.find('/') == std::string::npos && text.find('\0') == std::string::npos)
        name = text.substr(5);
    else
        std::ofstream(pictures.root / name, std::ios::binary | std::ios::trunc) << text;
    auto* from_file = new platform::gui::CBitmap(10, 10);
    if (!name.empty() && from_file->loadFromPNGFile((pictures.root / name).string())) draw(from_file);
    from_file->forget();
    // The same bytes as a numbered resource, whose pixels wait: peeked at two corners (the
    // row reader), then drawn (the whole decode).
    std::ofstream(pictures.root / "903.png", std::ios::binary | std::ios::trunc) << text;
    auto* waiting = new platform::gui::CBitmap(903);
    if (waiting->isLoaded()) {
        platform::gui::CColor c;
        (void)waiting->peekPixel(0, 0, c);
        (void)waiting->peekPixel(waiting->getWidth() - 1, waiting->getHeight() - 1, c);
        draw(waiting);
    }
    waiting->forget();
    if (text.rfind("resource:", 0) == 0) {
        auto* resource = new platform::gui::CBitmap(int32_t(std::atoi(text.c_str() + 9)));
        if (resource->isLoaded()) draw(resource);
        resource->forget();
    }
    return 0;
}
