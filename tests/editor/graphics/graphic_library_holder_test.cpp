// The holder the process-wide state keeps: the maker the entry installs makes a working library,
// and the editor finds it again in the state's holder.
#include "editor/graphics/graphic_library_holder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/files/file_access.h"

namespace {

namespace fs = std::filesystem;

// A 1 x 1 PNG, red.
const unsigned char red_png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x08,
                                 0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xdd, 0x8d,
                                 0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(GraphicLibraryHolder, TheMakersLibraryServesPicturesAndIsFoundInItsHolder) {
    const fs::path root = fs::temp_directory_path() / ("oberlune-holder-" + std::to_string(::getpid()));
    fs::create_directories(root / "base/Graphics");
    fs::create_directories(root / "home");
    std::ofstream(root / "base/Graphics/dot.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(red_png), sizeof red_png);
    {
        const files::file_access access(files::filepath((root / "base").string()), files::filepath((root / "home").string()),
                                        files::filepath(), files::filepath(), files::filepath(), files::filepath(), nullptr);
        const std::unique_ptr<oberlune::graphics_library_holder> holder = quendel::filez::make_graphic_library(access);
        quendel::filez::graphic_library* library = quendel::filez::graphic_library_in(holder.get());
        ASSERT_NE(library, nullptr);
        platform::gui::CBitmap* dot = library->get_bitmap(quendel::filez::sample_url("com.files.base/Graphics/dot.png"));
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->getWidth(), 1);
        dot->forget();

        EXPECT_EQ(quendel::filez::graphic_library_in(nullptr), nullptr);
        oberlune::graphics_library_holder other;
        EXPECT_EQ(quendel::filez::graphic_library_in(&other), nullptr);
    }
    fs::remove_all(root);
}

} // namespace
