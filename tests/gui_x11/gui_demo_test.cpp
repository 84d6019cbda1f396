// The demo program runs under the test's Xvfb and writes its screenshots for review: on the
// toolkit page and on a page of the control gallery.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/bitmap.h"
#include "xvfb_server.h"

namespace {

using platform::gui::CBitmap;
using platform::gui::CColor;

// The demo's exit code with the options; -1 when it did not end normally.
int run_demo(const std::string& options) {
    const std::string command = std::string("'") + OBERLUNE_GUI_DEMO + "' --skin-gallery '" + OBERLUNE_SKIN_GALLERY +
                                "' " + options;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    const std::string path = std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
    std::filesystem::remove(path);
    return path;
}

// Whether some pixel of the row between x0 and x1 has the colour.
bool row_has(const CBitmap& picture, int y, int x0, int x1, CColor colour) {
    for (int x = x0; x < x1; ++x)
        if (picture.getPixel(x, y) == colour) return true;
    return false;
}

const CColor lit_button{40, 110, 170, 255};
const CColor gallery_background{27, 32, 39, 255};

TEST(GuiDemo, RunsUnderXvfbAndWritesAScreenshotOfEachPageAskedFor) {
    REQUIRE_XVFB();
    struct page_case {
        const char* page;  // empty: the default
        const char* shot;
        bool gallery_page;
    };
    const page_case cases[] = {
        {"", "gui_demo.png", false},
        {"switches_and_buttons", "gui_demo_switches_and_buttons.png", true},
    };
    for (const page_case& c : cases) {
        const std::string shot = review_path(c.shot);
        const std::string page = *c.page ? std::string("--page ") + c.page + " " : std::string();
        ASSERT_EQ(run_demo(page + "--screenshot '" + shot + "'"), 0) << c.shot;
        CBitmap picture(1, 1);
        ASSERT_TRUE(picture.loadFromPNGFile(shot)) << c.shot;
        EXPECT_EQ(picture.getWidth(), 898) << c.shot;
        EXPECT_EQ(picture.getHeight(), 646) << c.shot;
        // The row of page buttons lights the page shown: the first for the toolkit, another one
        // for a gallery page, whose area takes the gallery's background colour.
        EXPECT_EQ(picture.getPixel(13, 20) == lit_button, !c.gallery_page) << c.shot;
        EXPECT_TRUE(row_has(picture, 20, 100, 888, lit_button) == c.gallery_page) << c.shot;
        EXPECT_EQ(picture.getPixel(12, 42) == gallery_background, c.gallery_page) << c.shot;
    }
}

TEST(GuiDemo, RefusesAnUnknownPageAndABadCatalogue) {
    REQUIRE_XVFB();
    const std::string shot = review_path("gui_demo_refused.png");
    const std::string bad_catalogue = std::string(OBERLUNE_REVIEW_DIR) + "/bad_gallery.txt";
    {
        std::FILE* f = std::fopen(bad_catalogue.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("200 0 0 10 10 nosuchkind\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(run_demo("--page no_such_page --screenshot '" + shot + "'"), 2);
    EXPECT_EQ(run_demo("--gallery-catalogue '" + bad_catalogue + "' --screenshot '" + shot + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(shot));
    std::filesystem::remove(bad_catalogue);
}

} // namespace
