// The check that a gallery page draws only the pictures of the gallery catalogue catches a page
// that draws a bitmap of its own (gallery_pages_test runs it over every page).
#include "control_gallery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gallery_checks.h"
#include "gui/bitmap_recorder.h"
#include "gui/view.h"

namespace {

using namespace control_gallery;
using platform::gui::CRect;
using platform::gui::CView;

// A folder of this test's own: the render test writes the review PNGs at the same time.
struct scratch_folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("gallery_bitmaps_" + std::to_string(::getpid()));
    scratch_folder() { std::filesystem::create_directories(path); }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The faults of the page's drawing, rendered into the folder.
std::vector<std::string> foreign_bitmaps(const page& p, const pictures& skin, const scratch_folder& folder) {
    platform::gui::bitmap_recorder recorder;
    render_page(p, skin, (folder.path / (p.name + ".png")).string());
    return gallery_checks::foreign_bitmaps(p, recorder, skin);
}

// A page with one view showing the bitmap as its background.
page page_showing(const std::string& name, std::function<CBitmap*(const pictures&)> bitmap) {
    return {name, name, 100, 60, [bitmap](CViewContainer& container, const pictures& skin) {
                auto* view = new CView(CRect(10, 10, 90, 50));
                CBitmap* b = bitmap(skin);
                view->setBackground(b);
                b->forget();  // the view holds it now (a picture keeps its own reference)
                container.addView(view);
                return std::unique_ptr<page_state>();
            }};
}

TEST(ControlGallery, TheCheckCatchesAPageDrawingABitmapOfItsOwn) {
    const pictures skin(OBERLUNE_GALLERY_CATALOGUE);
    ASSERT_FALSE(skin.catalogue().bitmaps().empty());
    const scratch_folder folder;
    const int32_t first = skin.catalogue().bitmaps().front().number;
    const page faithful = page_showing("faithful", [first](const pictures& s) {
        CBitmap* b = s[first];
        b->remember();
        return b;
    });
    EXPECT_TRUE(foreign_bitmaps(faithful, skin, folder).empty());
    const page foreign = page_showing("foreign", [](const pictures&) { return new CBitmap(7, 3); });
    const std::vector<std::string> found = foreign_bitmaps(foreign, skin, folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "page \"foreign\" draws a 7 x 3 bitmap that the gallery catalogue does not generate");
}

} // namespace
