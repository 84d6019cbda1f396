#include "gui/bitmap.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/non_regular_files.h"
#include "gui/gui_log.h"
#include "probe_bitmap.h"

namespace {

using namespace platform::gui;
using gui_test::make_probe_bitmap;
using gui_test::probe_colour;
using gui_test::source_at;

constexpr CColor background{1, 2, 3, 255};

struct bitmap_ref {
    CBitmap* b;
    explicit bitmap_ref(CBitmap* bitmap) : b(bitmap) {}
    ~bitmap_ref() { b->forget(); }
    CBitmap* operator->() const { return b; }
};

TEST(CBitmapTest, ProbeDrawsLandEachSourcePixelAndNothingOutside) {
    // A 300 x 270 probe, so the high bits of both coordinates are exercised.
    bitmap_ref probe(make_probe_bitmap(300, 270));
    struct Case {
        CRect dest;
        CPoint offset;
        CRect clip;  // in surface coordinates; the whole surface when empty
        CPoint context_offset;
    };
    const Case cases[] = {
        {{0, 0, 40, 30}, {0, 0}, {}, {}},
        {{5, 7, 40, 30}, {260, 250}, {}, {}},         // the picture's right and bottom edges
        {{5, 7, 40, 30}, {290, 265}, {}, {}},         // beyond them: a few pixels only
        {{-10, -5, 20, 20}, {3, 4}, {}, {}},          // destination over the surface's edge
        {{30, 20, 70, 60}, {0, 0}, {}, {}},           // destination past the surface
        {{5, 5, 40, 40}, {-6, -3}, {}, {}},           // negative source offset
        {{5, 5, 40, 40}, {300, 0}, {}, {}},           // source offset beyond the picture
        {{5, 5, 40, 40}, {10, 10}, {8, 9, 20, 15}, {}},  // under a clip
        {{0, 0, 10, 10}, {100, 200}, {}, {7, 3}},     // with a drawing offset
        {{20, 20, 10, 10}, {0, 0}, {}, {}},           // negative size
        {{0, 0, 40, 30}, {INT64_MIN, INT64_MAX}, {}, {}},
    };
    for (const Case& k : cases) {
        COffscreenContext o(48, 36, background);
        if (!k.clip.isEmpty()) o.setClipRect(k.clip);
        o.setOffset(k.context_offset);
        probe->draw(&o, k.dest, k.offset);
        CRect dest = CRect(k.dest).offset(k.context_offset.x, k.context_offset.y);
        for (CCoord y = 0; y < 36; ++y)
            for (CCoord x = 0; x < 48; ++x) {
                const CColor got = o.getPixel(x, y);
                const bool k_min = k.offset.x == INT64_MIN;
                const CCoord sx = k_min ? -1 : x - dest.left + k.offset.x;
                const CCoord sy = k_min ? -1 : y - dest.top + k.offset.y;
                bool inside = dest.pointInside({x, y}) && sx >= 0 && sx < 300 && sy >= 0 && sy < 270;
                if (!k.clip.isEmpty()) inside = inside && k.clip.pointInside({x, y});
                if (inside) {
                    EXPECT_EQ(source_at(got), CPoint(sx, sy)) << "dest " << x << "," << y;
                    EXPECT_EQ(got.alpha, 255);
                } else {
                    EXPECT_EQ(got, background) << "outside at " << x << "," << y << " dest " << k.dest.left;
                }
            }
    }
}

TEST(CBitmapTest, PlainDrawIgnoresAlphaWithTheNoAlphaFlagAndHonoursItWithout) {
    bitmap_ref probe(make_probe_bitmap(4, 4, 0));
    EXPECT_TRUE(probe->getNoAlpha());
    COffscreenContext o(4, 4, background);
    probe->draw(&o, {0, 0, 4, 4});
    EXPECT_EQ(o.getPixel(2, 3), probe_colour(2, 3));

    COffscreenContext p(4, 4, background);
    probe->setNoAlpha(false);
    probe->draw(&p, {0, 0, 4, 4});
    EXPECT_EQ(p.getPixel(2, 3), background);

    bitmap_ref half(make_probe_bitmap(4, 4, 128));
    half->setNoAlpha(false);
    COffscreenContext q(4, 4, CColor{0, 0, 0, 255});
    half->draw(&q, {0, 0, 4, 4});
    const CColor got = q.getPixel(3, 2);
    EXPECT_NEAR(got.red, 3 * 128 / 255.0, 1);
    EXPECT_NEAR(got.green, 2 * 128 / 255.0, 1);
    EXPECT_EQ(got.alpha, 255);
}

TEST(CBitmapTest, KeyedPixelsLeaveTheDestinationUntouched) {
    constexpr CColor key{255, 0, 0, 255};
    std::vector<CColor> pixels(6 * 5);
    for (CCoord y = 0; y < 5; ++y)
        for (CCoord x = 0; x < 6; ++x) pixels[size_t(y * 6 + x)] = (x + y) % 2 ? key : probe_colour(x, y);
    bitmap_ref b(new CBitmap(1, 1));
    ASSERT_TRUE(b->loadFromPixels(6, 5, pixels.data()));
    b->setTransparentColor(key);
    for (int pass = 0; pass < 2; ++pass) {
        COffscreenContext o(8, 8, background);
        b->drawTransparent(&o, {1, 1, 7, 6});
        for (CCoord y = 0; y < 8; ++y)
            for (CCoord x = 0; x < 8; ++x) {
                const CCoord sx = x - 1, sy = y - 1;
                const bool in = sx >= 0 && sx < 6 && sy >= 0 && sy < 5;
                const CColor expected = in && (sx + sy) % 2 == 0 ? probe_colour(sx, sy) : background;
                EXPECT_EQ(o.getPixel(x, y), expected) << pass << ": " << x << "," << y;
            }
        // The masked copy is rebuilt for a new colour: now nothing is keyed.
        if (pass == 0) b->setTransparentColor(key);
    }
    b->setTransparentColor({0, 0, 0, 255});
    COffscreenContext o(8, 8, background);
    b->drawTransparent(&o, {0, 0, 6, 5});
    EXPECT_EQ(o.getPixel(1, 0), key);
    b->draw(&o, {0, 0, 6, 5});  // a plain draw ignores the key
    EXPECT_EQ(o.getPixel(0, 0), probe_colour(0, 0));
}

TEST(CBitmapTest, AlphaBlendEqualsDirectComputationWithinOneStep) {
    bitmap_ref probe(make_probe_bitmap(16, 16));
    const CColor base{40, 200, 90, 255};
    for (int alpha : {1, 64, 128, 200, 254, 255}) {
        COffscreenContext o(16, 16, base);
        probe->drawAlphaBlend(&o, {0, 0, 16, 16}, {0, 0}, uint8_t(alpha));
        for (CCoord y = 0; y < 16; y += 5)
            for (CCoord x = 0; x < 16; x += 3) {
                const CColor s = probe_colour(x, y);
                const CColor got = o.getPixel(x, y);
                const auto mix = [&](int src, int dst) { return (src * alpha + dst * (255 - alpha)) / 255.0; };
                EXPECT_NEAR(got.red, mix(s.red, base.red), 1.0) << alpha;
                EXPECT_NEAR(got.green, mix(s.green, base.green), 1.0) << alpha;
                EXPECT_NEAR(got.blue, mix(s.blue, base.blue), 1.0) << alpha;
                EXPECT_EQ(got.alpha, 255);
            }
    }
    COffscreenContext o(16, 16, base);
    probe->drawAlphaBlend(&o, {0, 0, 16, 16}, {0, 0}, 0);
    EXPECT_EQ(o.getPixel(5, 5), base);
}

std::vector<uint8_t> png_with_size(uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(v >> shift));
    for (int b : {8, 6, 0, 0, 0}) bytes.push_back(uint8_t(b));  // 8-bit RGBA
    const uLong crc = crc32(0, bytes.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(crc >> shift));
    // An IDAT that does not hold the pixels, and the end.
    const uint8_t tail[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    bytes.insert(bytes.end(), std::begin(tail), std::end(tail));
    return bytes;
}

TEST(CBitmapTest, BadBytesFailCleanlyAndLeaveTheBitmapAsItWas) {
    std::vector<CColor> pixels(3 * 2, CColor{9, 8, 7, 255});
    const std::vector<uint8_t> good = gui_test::png_bytes(3, 2, pixels);
    ASSERT_GT(good.size(), 40u);
    const std::string text = "this is a text file, not a picture\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"pixel data cut", std::vector<uint8_t>(good.begin(), good.end() - 14)},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"100000 x 100000", png_with_size(100000, 100000)},
        {"16385 x 1", png_with_size(16385, 1)},
        {"0 x 0", png_with_size(0, 0)},
    };
    for (const Case& k : cases) {
        bitmap_ref b(new CBitmap(10, 10));
        EXPECT_FALSE(b->loadFromPNGData(k.bytes.data(), k.bytes.size())) << k.name;
        EXPECT_EQ(b->getWidth(), 10) << k.name;
        EXPECT_EQ(b->getHeight(), 10) << k.name;
    }
    bitmap_ref b(new CBitmap(10, 10));
    EXPECT_FALSE(b->loadFromPNGData(nullptr, 5));
    ASSERT_TRUE(b->loadFromPNGData(good.data(), good.size()));
    EXPECT_EQ(b->getWidth(), 3);
    EXPECT_EQ(b->getHeight(), 2);
    EXPECT_EQ(b->getPixel(2, 1), (CColor{9, 8, 7, 255}));
}

TEST(CBitmapTest, CornerColourReadBackFromAnOpaqueBlackOffscreen) {
    // The editor's way to learn a skin bitmap's transparent colour.
    std::vector<CColor> pixels(5 * 4, CColor{200, 10, 10, 255});
    pixels[0] = CColor{12, 34, 56, 255};
    const std::vector<uint8_t> bytes = gui_test::png_bytes(5, 4, pixels);
    bitmap_ref b(new CBitmap(10, 10));
    ASSERT_TRUE(b->loadFromPNGData(bytes.data(), bytes.size()));
    COffscreenContext o(b->getWidth(), b->getHeight(), kBlackCColor);
    b->draw(&o, {0, 0, b->getWidth(), b->getHeight()}, {0, 0});
    EXPECT_EQ(o.getPixel(0, 0), (CColor{12, 34, 56, 255}));
    b->setTransparentColor(o.getPixel(0, 0));
    COffscreenContext keyed(5, 4, background);
    b->drawTransparent(&keyed, {0, 0, 5, 4});
    EXPECT_EQ(keyed.getPixel(0, 0), background);
    EXPECT_EQ(keyed.getPixel(1, 0), (CColor{200, 10, 10, 255}));
}

TEST(CBitmapTest, ResourceNumbersLoadNumberedFilesFromTheResourcesFolder) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("oberlune-gui-resources-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> bytes = gui_test::png_bytes(2, 3, std::vector<CColor>(6, CColor{1, 1, 1, 255}));
    const int bitmap_number = 11;
    {
        std::ofstream out(folder / std::to_string(bitmap_number + 127).append(".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream text(folder / "140.png");
        text << "not a picture";
    }
    CBitmap::setResourcesFolder(folder.string());
    bitmap_ref found(new CBitmap(int32_t(bitmap_number + 127)));
    EXPECT_TRUE(found->isLoaded());
    EXPECT_EQ(found->getWidth(), 2);
    EXPECT_EQ(found->getHeight(), 3);
    bitmap_ref missing(new CBitmap(int32_t(139)));
    EXPECT_FALSE(missing->isLoaded());
    bitmap_ref bad(new CBitmap(int32_t(140)));
    EXPECT_FALSE(bad->isLoaded());
    COffscreenContext o(4, 4, background);
    bad->draw(&o, {0, 0, 4, 4});
    bad->drawTransparent(&o, {0, 0, 4, 4});
    bad->drawAlphaBlend(&o, {0, 0, 4, 4});
    EXPECT_EQ(o.getPixel(0, 0), background);
    CBitmap::setResourcesFolder("");
    std::filesystem::remove_all(folder);
}

TEST(CBitmapTest, LastForgetReleasesEverySurface) {
    // Under the address sanitizer a surface or masked copy left behind shows as a leak.
    CBitmap* b = make_probe_bitmap(20, 20, 100);
    b->remember();
    COffscreenContext o(20, 20);
    b->draw(&o, {0, 0, 20, 20});
    b->setNoAlpha(false);
    b->draw(&o, {0, 0, 20, 20});
    b->setTransparentColor({0, 0, 0, 255});
    b->drawTransparent(&o, {0, 0, 20, 20});
    b->setNoAlpha(true);
    b->drawTransparent(&o, {0, 0, 20, 20});
    b->forget();
    EXPECT_EQ(b->getNbReference(), 1);
    b->forget();
}

// ---- resources decoded at their first use ---------------------------------------------------

// A resources folder of the test's own, the folder set back to none at the end.
class resource_folder {
public:
    resource_folder()
        : path_(std::filesystem::temp_directory_path() / std::string("oberlune-gui-deferred-").append(std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
        CBitmap::setResourcesFolder(path_.string());
    }
    ~resource_folder() {
        CBitmap::setResourcesFolder("");
        std::filesystem::remove_all(path_);
    }
    resource_folder(const resource_folder&) = delete;
    resource_folder& operator=(const resource_folder&) = delete;
    void write(int32_t number, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_ / (std::to_string(number) + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    std::filesystem::path path_;
};

TEST(CBitmapTest, PicturesThatAreNoFilesAreRefusedWithoutWaiting) {
    // A pipe in a picture's place would hold the GUI thread until something wrote to it; a
    // device would be read without end. Numbered resources and picture files alike.
    const resource_folder folder;
    const std::filesystem::path root = std::filesystem::path(CBitmap::getResourcesFolder());
    testing_support::special_files specials;
    int32_t number = 200;
    for (testing_support::special_kind kind : testing_support::special_kinds) {
        const std::string path = (root / (std::to_string(number) + ".png")).string();
        ASSERT_TRUE(specials.make(kind, path)) << testing_support::special_name(kind);
        testing_support::within_bound(std::string("reading ") + testing_support::special_name(kind) + " as a picture", [&] {
            bitmap_ref resource(new CBitmap(number));
            EXPECT_FALSE(resource->isLoaded()) << testing_support::special_name(kind);
            bitmap_ref file(new CBitmap(4, 4));
            EXPECT_FALSE(file->loadFromPNGFile(path)) << testing_support::special_name(kind);
            EXPECT_EQ(file->getWidth(), 4);
        });
        ++number;
    }
    // A regular file still loads.
    const std::vector<uint8_t> bytes = gui_test::png_bytes(2, 3, std::vector<CColor>(6, CColor{1, 1, 1, 255}));
    folder.write(number, bytes);
    bitmap_ref plain(new CBitmap(4, 4));
    EXPECT_TRUE(plain->loadFromPNGFile((root / (std::to_string(number) + ".png")).string()));
    EXPECT_EQ(plain->getWidth(), 2);
}

std::vector<std::string>& toolkit_lines() {
    static std::vector<std::string> lines;
    return lines;
}
void keep_toolkit_line(const std::string& line) { toolkit_lines().push_back(line); }

// A picture of alpha steps with a keyed colour in it: every way of drawing a resource, its
// settings given before its first use, gives what the same picture loaded at once gives.
TEST(CBitmapTest, AResourceDecodedAtItsFirstUseDrawsAsOneLoadedAtOnce) {
    constexpr CColor key{255, 0, 0, 255};
    std::vector<CColor> pixels(7 * 5);
    for (CCoord y = 0; y < 5; ++y)
        for (CCoord x = 0; x < 7; ++x) {
            CColor c = probe_colour(x, y);
            c.alpha = uint8_t(40 * x + 10);
            pixels[size_t(y * 7 + x)] = (x + y) % 3 == 0 ? key : c;
        }
    const std::vector<uint8_t> bytes = gui_test::png_bytes(7, 5, pixels);
    const resource_folder folder;
    struct Case {
        const char* name;
        bool no_alpha;
        bool keyed;
        int way;  // 0 draw, 1 drawTransparent, 2 drawAlphaBlend, 3 pixels read first
    };
    const Case cases[] = {
        {"plain", true, false, 0},          {"with alpha", false, false, 0},
        {"keyed", true, true, 1},           {"keyed with alpha", false, true, 1},
        {"blended", false, true, 2},        {"read, then drawn keyed", false, true, 3},
    };
    int32_t number = 500;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        folder.write(++number, bytes);
        bitmap_ref deferred(new CBitmap(number));
        bitmap_ref eager(new CBitmap(1, 1));
        ASSERT_TRUE(eager->loadFromPNGData(bytes.data(), bytes.size()));
        // The size is known before any pixel is decoded.
        EXPECT_TRUE(deferred->isLoaded());
        EXPECT_EQ(deferred->getWidth(), 7);
        EXPECT_EQ(deferred->getHeight(), 5);
        COffscreenContext a(9, 7, background), b(9, 7, background);
        for (CBitmap* bitmap : {deferred.b, eager.b}) {
            bitmap->setNoAlpha(k.no_alpha);
            if (k.keyed) bitmap->setTransparentColor(key);
        }
        if (k.way == 3) {
            EXPECT_EQ(deferred->getPixel(1, 0), eager->getPixel(1, 0));
        }
        const auto paint = [&](CBitmap& bitmap, COffscreenContext& into) {
            if (k.way == 0) bitmap.draw(&into, {1, 1, 8, 6});
            if (k.way == 1 || k.way == 3) bitmap.drawTransparent(&into, {1, 1, 8, 6});
            if (k.way == 2) bitmap.drawAlphaBlend(&into, {1, 1, 8, 6}, CPoint(), 150);
        };
        paint(*deferred.b, a);
        paint(*eager.b, b);
        for (CCoord y = 0; y < 7; ++y)
            for (CCoord x = 0; x < 9; ++x) EXPECT_EQ(a.getPixel(x, y), b.getPixel(x, y)) << x << "," << y;
        EXPECT_EQ(deferred->getPixel(6, 4), eager->getPixel(6, 4));
    }
}

// A resource whose header reads but whose pixels do not: it keeps its size, draws nothing in
// every way and reads transparent, and says so once.
TEST(CBitmapTest, AResourceWhosePixelsFailToDecodeDrawsNothingAndIsLoggedOnce) {
    const std::vector<uint8_t> good = gui_test::png_bytes(6, 4, std::vector<CColor>(24, CColor{9, 8, 7, 255}));
    const resource_folder folder;
    folder.write(601, std::vector<uint8_t>(good.begin(), good.end() - 14));
    folder.write(602, png_with_size(6, 4));
    toolkit_lines().clear();
    set_log_hook(&keep_toolkit_line);
    for (int32_t number : {601, 602}) {
        SCOPED_TRACE(number);
        bitmap_ref b(new CBitmap(number));
        EXPECT_TRUE(b->isLoaded());
        EXPECT_EQ(b->getWidth(), 6);
        EXPECT_EQ(b->getHeight(), 4);
        b->setTransparentColor({1, 1, 1, 255});
        for (int pass = 0; pass < 2; ++pass) {
            COffscreenContext o(8, 6, background);
            b->draw(&o, {0, 0, 8, 6});
            b->drawTransparent(&o, {0, 0, 8, 6});
            b->drawAlphaBlend(&o, {0, 0, 8, 6});
            b->setNoAlpha(false);
            b->draw(&o, {0, 0, 8, 6});
            for (CCoord y = 0; y < 6; ++y)
                for (CCoord x = 0; x < 8; ++x) EXPECT_EQ(o.getPixel(x, y), background) << x << "," << y;
            EXPECT_EQ(b->getPixel(2, 2), kTransparentCColor);
        }
    }
    set_log_hook(nullptr);
    int said = 0;
    for (const std::string& line : toolkit_lines()) said += line.find("cannot decode") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 2) << "once for each picture";
}

// A pixel peeked from a resource that waits is the one its decode gives, for pictures with and
// without alpha; the picture still waits, so rows past the one peeked that cannot be read show
// only at the full decode. Where a pixel cannot be peeked the answer says so.
TEST(CBitmapTest, APeekedPixelIsTheDecodedOneAndLeavesTheRestWaiting) {
    const auto encoded = [](int32_t format, CCoord width, CCoord height, const std::vector<CColor>& pixels) {
        std::vector<uint8_t> rows;
        for (const CColor& c : pixels) {
            rows.insert(rows.end(), {c.red, c.green, c.blue});
            if (format == PNG_FORMAT_RGBA) rows.push_back(c.alpha);
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = png_uint_32(format);
        png_alloc_size_t size = 0;
        EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rows.data(), 0, nullptr));
        std::vector<uint8_t> bytes(size);
        EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rows.data(), 0, nullptr));
        bytes.resize(size);
        return bytes;
    };
    std::vector<CColor> pixels;
    for (CCoord y = 0; y < 5; ++y)
        for (CCoord x = 0; x < 7; ++x) {
            CColor c = probe_colour(x, y);
            c.alpha = uint8_t(35 * x + 8 * y);
            pixels.push_back(c);
        }
    const resource_folder folder;
    struct Case {
        const char* name;
        int32_t format;
    };
    int32_t number = 800;
    for (const Case& k : {Case{"with alpha", PNG_FORMAT_RGBA}, Case{"without alpha", PNG_FORMAT_RGB}}) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> bytes = encoded(k.format, 7, 5, pixels);
        folder.write(++number, bytes);
        bitmap_ref eager(new CBitmap(1, 1));
        ASSERT_TRUE(eager->loadFromPNGData(bytes.data(), bytes.size()));
        for (CCoord y = 0; y < 5; ++y)
            for (CCoord x = 0; x < 7; ++x) {
                bitmap_ref waiting(new CBitmap(number));
                CColor seen = kTransparentCColor;
                ASSERT_TRUE(waiting->peekPixel(x, y, seen)) << x << "," << y;
                EXPECT_EQ(seen, eager->getPixel(x, y)) << x << "," << y;
                // Once decoded, the same answer from the pixels.
                EXPECT_EQ(waiting->getPixel(x, y), seen);
                ASSERT_TRUE(waiting->peekPixel(x, y, seen));
                EXPECT_EQ(seen, eager->getPixel(x, y));
            }
        bitmap_ref waiting(new CBitmap(number));
        CColor unchanged{4, 5, 6, 7};
        for (const CPoint outside : {CPoint(-1, 0), CPoint(0, -1), CPoint(7, 0), CPoint(0, 5)})
            EXPECT_FALSE(waiting->peekPixel(outside.x, outside.y, unchanged));
        EXPECT_EQ(unchanged, (CColor{4, 5, 6, 7}));
    }

    // The first rows read, the last ones cut off: the peek answers from the first row, the full
    // decode still fails and the picture draws nothing.
    // Noise, so that the file holds many compressed chunks and the cut falls far past the first.
    std::vector<CColor> tall(40 * 400);
    uint32_t noise = 12345;
    for (CColor& c : tall) {
        noise = noise * 1664525u + 1013904223u;
        c = CColor{uint8_t(noise >> 24), uint8_t(noise >> 16), uint8_t(noise >> 8), uint8_t(noise >> 4)};
    }
    const std::vector<uint8_t> whole = encoded(PNG_FORMAT_RGBA, 40, 400, tall);
    folder.write(900, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
    toolkit_lines().clear();
    set_log_hook(&keep_toolkit_line);
    {
        bitmap_ref cut(new CBitmap(900));
        CColor corner;
        ASSERT_TRUE(cut->peekPixel(3, 0, corner));
        EXPECT_EQ(corner, tall[3]);
        EXPECT_FALSE(cut->peekPixel(3, 399, corner));
        EXPECT_EQ(cut->getPixel(3, 0), kTransparentCColor);
        EXPECT_FALSE(cut->peekPixel(3, 0, corner)) << "no pixels after the failed decode";
    }
    set_log_hook(nullptr);
    int said = 0;
    for (const std::string& line : toolkit_lines()) said += line.find("cannot decode") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1);
}

// Two threads drawing a picture first at once: one decode, each gets the whole picture.
TEST(CBitmapTest, AResourcesFirstUseOnTwoThreadsDecodesItOnceForBoth) {
    const resource_folder folder;
    std::vector<CColor> pixels;
    for (CCoord y = 0; y < 40; ++y)
        for (CCoord x = 0; x < 50; ++x) pixels.push_back(probe_colour(x, y));
    folder.write(700, gui_test::png_bytes(50, 40, pixels));
    for (int round = 0; round < 10; ++round) {
        bitmap_ref b(new CBitmap(700));
        CColor seen[2];
        std::thread other([&] { seen[0] = b->getPixel(49, 39); });
        seen[1] = b->getPixel(49, 39);
        other.join();
        for (const CColor& c : seen) EXPECT_EQ(c, probe_colour(49, 39));
        COffscreenContext o(50, 40, background);
        b->draw(&o, {0, 0, 50, 40});
        EXPECT_EQ(source_at(o.getPixel(31, 17)), CPoint(31, 17));
    }
}

// The change count moves with every change of what the picture draws, and only then.
TEST(CBitmapTest, TheChangeCountMovesWhenWhatThePictureDrawsChanges) {
    auto* bitmap = new CBitmap(2, 2);
    const std::vector<CColor> pixels(4, CColor{1, 2, 3, 255});
    struct step {
        const char* name;
        std::function<void()> change;
        bool moves;
    };
    const std::vector<step> steps = {
        {"new pixels", [&] { ASSERT_TRUE(bitmap->loadFromPixels(2, 2, pixels.data())); }, true},
        {"a transparent colour", [&] { bitmap->setTransparentColor(CColor{1, 2, 3, 255}); }, true},
        {"the same transparent colour", [&] { bitmap->setTransparentColor(CColor{1, 2, 3, 255}); }, false},
        {"alpha honoured", [&] { bitmap->setNoAlpha(false); }, true},
        {"alpha honoured again", [&] { bitmap->setNoAlpha(false); }, false},
        {"pixels that fail", [&] { EXPECT_FALSE(bitmap->loadFromPixels(0, 2, pixels.data())); }, false},
        {"a draw", [&] {
             COffscreenContext c(2, 2);
             bitmap->draw(&c, CRect(0, 0, 2, 2));
         }, false},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        const uint32_t before = bitmap->getChanges();
        s.change();
        EXPECT_EQ(bitmap->getChanges() != before, s.moves);
    }
    bitmap->forget();
}

} // namespace
