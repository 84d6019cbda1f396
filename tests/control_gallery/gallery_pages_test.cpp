// Every gallery page renders headless to a PNG in the build's review folder, draws only the
// gallery catalogue's pictures, leaves the process's dialog back-end as it found it, and looks
// the same after the idle passes gui_demo runs (on a stopped clock, so that meters and lamps
// keep still): every control reads back what its page set.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control_gallery.h"
#include "gallery_checks.h"
#include "gui/bitmap.h"
#include "gui/bitmap_recorder.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "gui_driver.h"
#include "ui/back_end.h"

namespace {

using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CRect;

// The whole page drawn into the port's image, pixel by pixel.
std::vector<CColor> picture_of(platform::gui::CFrame& frame, platform::gui::headless_port& port) {
    platform::gui::COffscreenContext* image = port.image();
    image->setOffset(platform::gui::CPoint());
    image->resetClipRect();
    frame.drawRect(image, frame.getViewSize());
    std::vector<CColor> pixels;
    const CRect size = frame.getViewSize();
    for (CCoord y = 0; y < size.height(); ++y)
        for (CCoord x = 0; x < size.width(); ++x) pixels.push_back(image->getPixel(x, y));
    return pixels;
}

std::size_t pixels_changed(const std::vector<CColor>& a, const std::vector<CColor>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) changed += !(a[i] == b[i]);
    return changed;
}

std::vector<CColor> pixels_of_png(const std::string& path, CCoord width, CCoord height) {
    platform::gui::CBitmap png(1, 1);
    if (!png.loadFromPNGFile(path) || png.getWidth() != width || png.getHeight() != height) return {};
    std::vector<CColor> pixels;
    for (CCoord y = 0; y < height; ++y)
        for (CCoord x = 0; x < width; ++x) pixels.push_back(png.getPixel(x, y));
    return pixels;
}

TEST(ControlGallery, EveryPageRendersFromTheCatalogueAndLooksTheSameAfterIdlePasses) {
    const control_gallery::pictures skin(OBERLUNE_GALLERY_CATALOGUE);
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    const gui_test::fake_clock stopped;
    for (const control_gallery::page& p : control_gallery::pages()) {
        SCOPED_TRACE(p.name);
        const std::string path = std::string(OBERLUNE_REVIEW_DIR) + "/" + p.name + ".png";
        platform::gui::bitmap_recorder recorder;
        platform::ui::back_end* before = &platform::ui::get_back_end();
        control_gallery::render_page(p, skin, path);

        auto port = std::make_unique<platform::gui::headless_port>(p.width, p.height);
        platform::gui::headless_port* image_port = port.get();
        auto* frame = new platform::gui::CFrame(CRect(0, 0, p.width, p.height), std::move(port));
        frame->setBackgroundColor(control_gallery::page_background);
        std::unique_ptr<control_gallery::page_state> state = p.build(*frame, skin);
        EXPECT_EQ(&platform::ui::get_back_end(), before);
        const std::vector<CColor> built = picture_of(*frame, *image_port);
        EXPECT_EQ(pixels_changed(pixels_of_png(path, p.width, p.height), built), 0u) << "the review PNG is the page";
        for (int pass = 0; pass < 3; ++pass) frame->idle();
        EXPECT_EQ(pixels_changed(built, picture_of(*frame, *image_port)), 0u) << "changed by the idle passes";
        frame->forget();
        state.reset();

        for (const std::string& fault : gallery_checks::foreign_bitmaps(p, recorder, skin)) ADD_FAILURE() << fault;
    }
}

} // namespace
