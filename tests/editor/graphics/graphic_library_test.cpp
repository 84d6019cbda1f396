#include "editor/graphics/graphic_library.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/sync/log_capture.h"

namespace {

namespace fs = std::filesystem;
using platform::gui::CBitmap;
using platform::gui::CColor;
using quendel::filez::cached_graphics;
using quendel::filez::graphic_library;
using quendel::filez::sample_url;

std::string png_of(uint32_t width, uint32_t height, CColor colour) {
    const std::vector<CColor> pixels(size_t(width) * height, colour);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct library_folders : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("oberlune-graphics-" + std::to_string(::getpid()));
    fs::path base = root / "base";
    std::unique_ptr<files::file_access> access;

    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(base);
        fs::create_directories(root / "home");
        access = std::make_unique<files::file_access>(files::filepath(base.string()), files::filepath((root / "home").string()),
                                                      files::filepath(), files::filepath(), files::filepath(),
                                                      files::filepath(), nullptr);
    }
    void TearDown() override {
        access.reset();
        fs::remove_all(root);
    }

    // The message of the error the request raises; empty when it raised none.
    static std::string error_of(cached_graphics& cache, const sample_url& url) {
        try {
            cache.get_bitmap(url)->forget();
        } catch (const err::runtime_error& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(library_folders, NamesDifferingInCaseGiveOneBitmapReadOnce) {
    write_file(base / "Graphics" / "Knob.png", png_of(7, 3, {10, 20, 30, 255}));
    graphic_library library(*access);
    CBitmap* first = library.get_bitmap(sample_url("com.files.base/Graphics/Knob.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 7);
    EXPECT_EQ(first->getHeight(), 3);
    EXPECT_EQ(first->getNbReference(), 2);  // the cache's and ours

    // Gone from disk: the second request is served from the cache, never read.
    fs::remove(base / "Graphics" / "Knob.png");
    CBitmap* second = library.get_bitmap(sample_url("COM.FILES.BASE/graphics/knob.PNG"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getNbReference(), 3);
    second->forget();
    first->forget();
}

TEST_F(library_folders, UnservedKindsRaiseTheErrorWithoutReading) {
    write_file(base / "pkg" / "a.png", png_of(2, 2, {1, 2, 3, 255}));
    cached_graphics cache(*access);
    struct Case {
        sample_url url;
        std::string message;
    };
    const Case cases[] = {
        {sample_url(sample_url::kind_package, "Pack/Images", "knob.png"), "Cannot find file: \"Pack/Images/knob.png\""},
        {sample_url(sample_url::kind_absolute, (base / "pkg").string(), "a.png"),
         "Cannot find file: \"" + (base / "pkg").string() + "/a.png\""},
        {sample_url(), "Cannot find file: \"/\""},
        {sample_url(sample_url::kind_base, "pkg", "missing.png"), "Cannot find file: \"pkg/missing.png\""},
    };
    for (const Case& k : cases) EXPECT_EQ(error_of(cache, k.url), k.message);
}

TEST_F(library_folders, UndecodableFilesCacheNothingAndAreReadAgain) {
    const fs::path file = base / "pics" / "back.png";
    const sample_url url(sample_url::kind_base, "pics", "back.png");
    cached_graphics cache(*access);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string good = png_of(4, 4, {9, 9, 9, 255});
    const Case bad[] = {
        {"text", "name=value\n"},
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"size changed under a stale checksum", good.substr(0, 16) + std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8) + good.substr(24)},
    };
    for (const Case& k : bad) {
        write_file(file, k.bytes);
        EXPECT_EQ(error_of(cache, url), "Cannot find file: \"pics/back.png\"") << k.name;
    }
    write_file(file, good);
    CBitmap* bitmap = cache.get_bitmap(url);
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(bitmap->getNbReference(), 2);
    bitmap->forget();
}

TEST_F(library_folders, DestructionLogsTheThreeLinesAndReleasesTheBitmaps) {
    write_file(base / "a.png", png_of(2, 2, {1, 1, 1, 255}));
    CBitmap* kept = nullptr;
    test_support::log_capture log;
    {
        graphic_library library(*access);
        kept = library.get_bitmap(sample_url(sample_url::kind_base, "", "a.png"));
    }
    EXPECT_EQ(log.at_level(8), (std::vector<test_support::log_entry>{
                                   {"~graphic_library", 8, 3},
                                   {"kill ~cached_graphics", 8, 3},
                                   {"kill ~cached_graphics done", 8, 3},
                               }));
    EXPECT_EQ(kept->getNbReference(), 1);  // only the caller's is left
    kept->forget();
}

} // namespace
