// Every gallery page renders headless to a PNG in the build's review folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "control_gallery.h"

namespace {

TEST(ControlGallery, EveryPageRendersToAPicture) {
    const control_gallery::pictures skin(OBERLUNE_GALLERY_CATALOGUE);
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    for (const control_gallery::page& p : control_gallery::pages()) {
        const std::string path = std::string(OBERLUNE_REVIEW_DIR) + "/" + p.name + ".png";
        control_gallery::render_page(p, skin, path);
        EXPECT_TRUE(std::filesystem::exists(path)) << p.name;
    }
}

} // namespace
