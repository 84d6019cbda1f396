// Sheets for a person to look at: the primitives, bitmap draws and text, written as PNGs to
// the build's review folder. Each also checks that it was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "probe_bitmap.h"

namespace {

using namespace platform::gui;

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

void label(COffscreenContext& o, const char* text, CCoord x, CCoord y) {
    o.setFont(bundle_font_name, 9);
    o.setFontColor({200, 200, 200, 255});
    o.drawString(text, {x, y, x + 220, y + 12}, false, kLeftText);
}

TEST(ReviewSheet, Primitives) {
    COffscreenContext o(360, 200, CColor{24, 24, 32, 255});
    o.setFrameColor({255, 220, 0, 255});
    o.setFillColor({40, 120, 200, 255});
    label(o, "framed, filled, both", 10, 4);
    o.drawRect({10, 20, 40, 50});
    o.fillRect({50, 20, 80, 50});
    o.drawRect({90, 20, 120, 50}, kDrawFilledAndStroked);
    label(o, "lines and an open polygon", 130, 4);
    o.drawLine({130, 20}, {170, 20});
    o.drawLine({130, 24}, {170, 50});
    o.drawLine({175, 20}, {175, 50});
    const CPoint open[] = {{185, 20}, {235, 20}, {235, 50}, {185, 50}};
    o.drawPolygon(open, 4, kDrawStroked);
    const CPoint filled[] = {{245, 50}, {270, 20}, {295, 50}};
    o.drawPolygon(filled, 3, kDrawFilledAndStroked);
    label(o, "circles and ellipses", 10, 60);
    o.drawEllipse({10, 76, 41, 107});
    o.drawEllipse({50, 76, 71, 97});
    o.drawEllipse({80, 76, 130, 100}, kDrawFilledAndStroked);
    for (CCoord i = 0; i < 20; ++i) o.drawPoint({140 + i * 2, 80 + (i % 5) * 3}, {255, 64, 64, 255});
    label(o, "clip (dashed area) and offset", 10, 115);
    o.setOffset({10, 130});
    o.setFrameColor({90, 90, 90, 255});
    o.drawRect({20, 10, 120, 50});
    o.setClipRect({20, 10, 120, 50});
    o.setFrameColor({0, 255, 120, 255});
    for (CCoord x = 0; x < 160; x += 6) o.drawLine({x, 0}, {x + 40, 60});
    EXPECT_TRUE(o.savePNG(review_path("primitives.png")));
}

TEST(ReviewSheet, BitmapDraws) {
    // A gradient whose alpha falls from top to bottom, with magenta key stripes.
    constexpr CColor key{255, 0, 255, 255};
    std::vector<CColor> pixels;
    for (CCoord y = 0; y < 48; ++y)
        for (CCoord x = 0; x < 64; ++x)
            pixels.push_back(x % 10 < 2 ? key : CColor{uint8_t(x * 4), uint8_t(y * 5), uint8_t(255 - x * 4), uint8_t(255 - y * 5)});
    CBitmap* picture = new CBitmap(1, 1);
    ASSERT_TRUE(picture->loadFromPixels(64, 48, pixels.data()));
    COffscreenContext o(300, 90, CColor{60, 60, 60, 255});
    o.setFillColor({110, 110, 110, 255});
    for (CCoord y = 16; y < 64; y += 8)
        for (CCoord x = 0; x < 300; x += 8)
            if ((x / 8 + y / 8) % 2) o.fillRect({x, y, x + 8, y + 8});
    label(o, "plain", 4, 2);
    picture->draw(&o, {4, 16, 68, 64});
    label(o, "with alpha", 76, 2);
    picture->setNoAlpha(false);
    picture->draw(&o, {76, 16, 140, 64});
    label(o, "keyed", 148, 2);
    picture->setNoAlpha(true);
    picture->setTransparentColor(key);
    picture->drawTransparent(&o, {148, 16, 212, 64});
    label(o, "blend 96, offset", 220, 2);
    picture->drawAlphaBlend(&o, {220, 16, 284, 64}, {16, 8}, 96);
    picture->forget();
    EXPECT_TRUE(o.savePNG(review_path("bitmaps.png")));
}

TEST(ReviewSheet, Text) {
    COffscreenContext o(360, 150, CColor{16, 16, 16, 255});
    CCoord y = 4;
    for (CCoord size = 8; size <= 12; ++size) {
        o.setFont(bundle_font_name, size);
        o.setFontColor({230, 230, 230, 255});
        o.drawString("Oberlune 0123456789 Cutoff -12.5 dB", {4, y, 356, y + size + 8}, false, kLeftText);
        y += size + 8;
    }
    o.setFont(bundle_font_name, 10, kBoldFace);
    o.setFontColor({255, 200, 80, 255});
    o.drawString("Bold alert title", {4, y, 356, y + 18}, false, kLeftText);
    y += 20;
    o.setFont(bundle_font_name, 9);
    o.setFillColor({40, 60, 110, 255});
    o.setFontColor({255, 255, 255, 255});
    o.drawString("left", {4, y, 114, y + 14}, true, kLeftText);
    o.drawString("centre", {124, y, 234, y + 14}, true, kCenterText);
    o.drawString("right", {244, y, 354, y + 14}, true, kRightText);
    EXPECT_TRUE(o.savePNG(review_path("text.png")));
}

} // namespace
