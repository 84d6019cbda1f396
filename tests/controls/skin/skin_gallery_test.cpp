// The contact sheet: every bitmap on it, its regions outlined; a missing picture is an error.
#include "controls/skin/skin_gallery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "controls/skin/skin_painter.h"
#include "gui/bitmap.h"

namespace {

namespace fs = std::filesystem;
using namespace quendel::skin;

TEST(SkinGallery, ShowsEveryBitmapWithItsRegionsOutlined) {
    const fs::path folder = fs::temp_directory_path() / ("skin-gallery-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const catalogue fixture = catalogue::parse("size 1 40 30\n1 0 0 40 30 panel fill=#000000\n1 10 10 8 8 key colour=#ff00ff\n"
                                               "2 0 0 20 20 panel fill=#ffffff\n",
                                               "f");
    write_skin(fixture, folder.string());
    const std::string sheet_path = (folder / "gallery.png").string();
    write_gallery(fixture, folder.string(), sheet_path);

    auto* sheet = new platform::gui::CBitmap(1, 1);
    ASSERT_TRUE(sheet->loadFromPNGFile(sheet_path));
    EXPECT_GE(sheet->getWidth(), 40 + 20);
    EXPECT_GE(sheet->getHeight(), 30);
    // Bitmap 1 is the first picture, 16 pixels in, below a 14-pixel caption; its key region's
    // corner carries the key outline and the panel's corner the region outline.
    EXPECT_EQ(sheet->getPixel(16 + 10, 16 + 14 + 10), (CColor{255, 0, 255, 255}));
    EXPECT_EQ(sheet->getPixel(16, 16 + 14), (CColor{0, 230, 255, 255}));
    EXPECT_EQ(sheet->getPixel(16 + 5, 16 + 14 + 5), (CColor{0, 0, 0, 255}));
    // Bitmap 2 comes after the room of bitmap 1's caption (240 pixels), not right after its
    // 40 pixels, so the captions do not overlap.
    EXPECT_EQ(sheet->getPixel(16 + 240 + 16, 16 + 14), (CColor{0, 230, 255, 255}));
    EXPECT_EQ(sheet->getPixel(16 + 240 + 16 + 5, 16 + 14 + 5), (CColor{255, 255, 255, 255}));
    sheet->forget();

    fs::remove(folder / resource_file_name(2));
    EXPECT_THROW(write_gallery(fixture, folder.string(), sheet_path), err::exception);
    fs::remove_all(folder);
}

} // namespace
