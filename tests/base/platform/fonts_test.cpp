#include "base/platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/test_temp_folder.h"

namespace {

// The files fontconfig lists as this process's own fonts.
bool is_application_font(const std::string& path) {
    FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            path == reinterpret_cast<const char*>(file))
            return true;
    }
    return false;
}

std::string any_installed_font() {
    std::error_code ignored;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"})
        for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            const std::string ext = it->path().extension().string();
            if (ext == ".ttf" || ext == ".otf") return it->path().string();
        }
    return std::string();
}

// Fontconfig keeps its configuration for the whole process; give it back after each test so
// the leak checker sees only what we lose.
class Fonts : public ::testing::Test {
protected:
    void TearDown() override { FcFini(); }
};

TEST_F(Fonts, RegistersForThisProcessOnly) {
    EXPECT_EQ(platform::register_font_file(files::filepath()), 0);
    testing_support::temp_folder tmp;
    const std::string not_a_font = tmp.file("readme.ttf", "no font in here");
    EXPECT_EQ(platform::register_font_file(files::filepath(not_a_font)), 0);
    EXPECT_FALSE(is_application_font(not_a_font));

    const std::string font = any_installed_font();
    if (font.empty()) GTEST_SKIP() << "no font file on this machine to register";
    // A copy in our own folder, as a content library brings it along.
    const std::string copy = tmp / "library.ttf";
    std::filesystem::copy_file(font, copy);
    EXPECT_EQ(platform::register_font_file(files::filepath(copy)), 0);
    EXPECT_TRUE(is_application_font(copy));
    platform::unregister_font_file(0);
    EXPECT_TRUE(is_application_font(copy)) << "registrations last as long as the process";
}

} // namespace
