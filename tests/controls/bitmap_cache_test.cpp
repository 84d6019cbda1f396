// The bitmap cache over resource files that the test writes (bitmap N is "<N + 127>.png").
#include "controls/bitmap_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gui/draw_context.h"
#include "probe_bitmap.h"

namespace {

using VST::Controls::bitmap_cache;
using platform::gui::CBitmap;
using platform::gui::CColor;

class BitmapCache : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("oberlune_bitmap_cache_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        old_folder_ = CBitmap::getResourcesFolder();
        CBitmap::setResourcesFolder(folder_.string());
    }
    void TearDown() override {
        CBitmap::setResourcesFolder(old_folder_);
        std::filesystem::remove_all(folder_);
    }

    void write(uint32_t number, const std::vector<uint8_t>& bytes) {
        std::ofstream out(folder_ / (std::to_string(number + 127) + ".png"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write_picture(uint32_t number, int64_t width) {
        write(number, gui_test::png_bytes(width, 2, std::vector<CColor>(size_t(width * 2), CColor{10, 20, 30, 255})));
    }
    void remove(uint32_t number) { std::filesystem::remove(folder_ / (std::to_string(number + 127) + ".png")); }

    std::filesystem::path folder_;
    std::string old_folder_;
};

TEST_F(BitmapCache, NumbersLoadOnceAndTheTableGrowsOnlyWithinItsBound) {
    bitmap_cache cache;
    EXPECT_EQ(cache.size(), 200u);
    EXPECT_EQ(cache.get(0), nullptr);

    EXPECT_EQ(cache.get(200), nullptr);  // no file: nothing, but the table has grown
    EXPECT_EQ(cache.size(), 201u);

    write_picture(5, 3);
    CBitmap* first = cache.get(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 3);
    remove(5);  // read once: the second call does not go to the file
    EXPECT_EQ(cache.get(5), first);

    write_picture(bitmap_cache::max_entries, 3);
    EXPECT_EQ(cache.get(bitmap_cache::max_entries), nullptr);
    EXPECT_EQ(cache.get(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(cache.size(), 201u);

    write_picture(bitmap_cache::max_entries - 1, 4);
    ASSERT_NE(cache.get(bitmap_cache::max_entries - 1), nullptr);
    EXPECT_EQ(cache.size(), size_t(bitmap_cache::max_entries));
}

TEST_F(BitmapCache, AFailedLoadLeavesTheEntryEmptyForTheNextTry) {
    bitmap_cache cache;
    write(7, {0x89, 'P', 'N', 'G', 0, 1, 2, 3});  // corrupt
    EXPECT_EQ(cache.get(7), nullptr);
    write_picture(7, 6);
    CBitmap* loaded = cache.get(7);  // also shows the lock was released on the failing path
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getWidth(), 6);
}

TEST_F(BitmapCache, ControlsKeepTheirOwnReferences) {
    write_picture(9, 2);
    CBitmap* kept = nullptr;
    {
        bitmap_cache cache;
        kept = cache.get(9);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->getNbReference(), 1);  // borrowed
        kept->remember();
    }
    EXPECT_EQ(kept->getNbReference(), 1);  // the cache let go of its own
    kept->forget();
}

// Pictures decoded by a batch's workers while this thread draws them: each draws whole, a
// missing or undecodable one is skipped, and the batch lets go of every
// reference it took, at finish or at its end.
TEST_F(BitmapCache, ABatchDecodesItsPicturesBesideTheDrawsAndLetsGoOfThem) {
    bitmap_cache cache;
    std::vector<uint32_t> numbers;
    for (uint32_t n = 20; n < 32; ++n) {
        std::vector<CColor> pixels;
        for (platform::gui::CCoord y = 0; y < 30; ++y)
            for (platform::gui::CCoord x = 0; x < 40; ++x) pixels.push_back(gui_test::probe_colour(x, y));
        write(n, gui_test::png_bytes(40, 30, pixels));
        numbers.push_back(n);
    }
    const std::vector<uint8_t> good = gui_test::png_bytes(6, 4, std::vector<CColor>(24, CColor{9, 8, 7, 255}));
    write(40, std::vector<uint8_t>(good.begin(), good.end() - 14));  // its header reads, its pixels do not
    numbers.push_back(40);
    numbers.push_back(41);  // no file
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        cache.init();
        {
            VST::Controls::bitmap_decode_batch batch(cache, numbers);
            for (uint32_t n : numbers) {
                CBitmap* b = cache.get(n);
                if (n == 41) {
                    EXPECT_EQ(b, nullptr);
                    continue;
                }
                ASSERT_NE(b, nullptr);
                platform::gui::COffscreenContext o(40, 30, CColor{1, 2, 3, 255});
                b->draw(&o, {0, 0, 40, 30});
                if (n == 40) {
                    EXPECT_EQ(o.getPixel(2, 2), (CColor{1, 2, 3, 255}));
                    continue;
                }
                EXPECT_EQ(gui_test::source_at(o.getPixel(37, 29)), platform::gui::CPoint(37, 29)) << n;
            }
            if (round == 1) batch.finish();
        }
        for (uint32_t n : numbers)
            if (CBitmap* b = cache.get(n)) {
                EXPECT_EQ(b->getNbReference(), 1) << n;
            }
    }
}

} // namespace
