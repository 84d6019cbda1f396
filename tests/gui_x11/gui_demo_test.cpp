// The demo program runs under the test's Xvfb and writes its screenshot for review.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/bitmap.h"
#include "xvfb_server.h"

namespace {

TEST(GuiDemo, RunsUnderXvfbAndWritesAScreenshot) {
    REQUIRE_XVFB();
    const std::string shot = std::string(OBERLUNE_REVIEW_DIR) + "/gui_demo.png";
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    std::filesystem::remove(shot);
    const std::string command = std::string("'") + OBERLUNE_GUI_DEMO + "' --skin-gallery '" + OBERLUNE_SKIN_GALLERY +
                                "' --screenshot '" + shot + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    platform::gui::CBitmap picture(1, 1);
    ASSERT_TRUE(picture.loadFromPNGFile(shot));
    EXPECT_EQ(picture.getWidth(), 898);
    EXPECT_EQ(picture.getHeight(), 646);
}

} // namespace
