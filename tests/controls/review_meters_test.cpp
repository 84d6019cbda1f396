// A sheet of every level meter kind at several values, written as a PNG to the build's review
// folder for a person to look at. The meter pictures are drawn by the skin generator from a
// catalogue made here. The sheet also checks what it can of its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "controls/difference_meter.h"
#include "controls/layer_vu_meter.h"
#include "controls/multi_vu_meter.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "controls/vu_meter.h"
#include "gui/fonts.h"

namespace {

using namespace VST::Controls;
using platform::gui::CColor;
using platform::gui::COffscreenContext;

// The meter pictures, by number: unlit, lit (and the two difference images) lit_offset rows apart.
constexpr const char* meter_catalogue = R"(
# horizontal meter, 3-pixel segments, lit image 12 rows lower
1 0 0 100 10 meter offset=12 images=2 segment=3 fill=#101418 unlit=#24322a lit=#56b870
# the off picture at the top-left corner; the vertical meter, 1-pixel segments, to its right
2 0 0 10 100 panel fill=#3a3f46 bevel=1
2 12 0 10 100 meter offset=100 images=2 segment=1 fill=#101418 unlit=#1e2a36 lit=#4f9fd8
# difference meter: four images
3 0 0 101 10 meter offset=12 images=4 segment=1 fill=#101418 unlit=#24322a lit=#56b870 diff=#f0b43c
# multi meter: vertical bars over 40 x 60, a separator column to the right
4 0 0 40 60 meter offset=60 images=2 segment=2 fill=#101418 unlit=#2a2230 lit=#c878e0
4 42 0 2 60 panel fill=#000000
)";

class pictures {
public:
    pictures() {
        const auto skin = quendel::skin::catalogue::parse(meter_catalogue, "meter review catalogue");
        for (const auto& entry : skin.bitmaps()) {
            const quendel::skin::picture p = quendel::skin::paint_bitmap(entry, "meter review");
            auto* bitmap = new CBitmap(1, 1);
            bitmap->loadFromPixels(p.width, p.height, p.pixels.data());
            bitmaps_[entry.number] = bitmap;
        }
    }
    ~pictures() {
        for (auto& [number, bitmap] : bitmaps_) bitmap->forget();
    }
    CBitmap* operator[](int32_t number) const { return bitmaps_.at(number); }

private:
    std::map<int32_t, CBitmap*> bitmaps_;
};

void label(COffscreenContext& sheet, const std::string& text, CCoord x, CCoord y, CCoord width = 90) {
    sheet.setFont(platform::gui::bundle_font_name, 9);
    sheet.setFontColor({200, 200, 200, 255});
    sheet.drawString(text, CRect(x, y, x + width, y + 12), false, platform::gui::kLeftText);
}

template <class Meter, class Set> void draw_once(COffscreenContext& sheet, Meter* meter, Set set) {
    set(*meter);
    meter->draw(&sheet);
    meter->forget();
}

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

TEST(ReviewSheet, LevelMeters) {
    pictures p;
    const CColor background{27, 32, 39, 255};
    COffscreenContext sheet(620, 350, background);
    const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

    // Horizontal meters, from the left and from the right.
    label(sheet, "vu_meter, horizontal, from the left and from the right", 10, 4, 400);
    for (int i = 0; i < 5; ++i) {
        for (const uint32_t style : {0x9u, 0x19u}) {
            const CCoord top = 20 + i * 16;
            const CCoord left = style & 0x10 ? 130 : 10;
            draw_once(sheet, new vu_meter(CRect(left, top, left + 100, top + 10), 1, p[1], CPoint(), 12, 1, 0, 3, style, nullptr),
                      [&](vu_meter& m) { m.setValue(values[i]); });
        }
        label(sheet, std::to_string(values[i]).substr(0, 4), 240, 19 + i * 16, 40);
    }

    // Vertical meters from the bottom and from the top, and the mixer meter switched off.
    label(sheet, "vu_meter, vertical: from the bottom, from the top; mixer meter off", 300, 4, 320);
    for (int i = 0; i < 5; ++i) {
        draw_once(sheet, new vu_meter(CRect(300 + i * 16, 20, 310 + i * 16, 120), 1, p[2], CPoint(12, 0), 100, 1, 0, 1, 0x2, nullptr),
                  [&](vu_meter& m) { m.setValue(values[i]); });
        draw_once(sheet, new vu_meter(CRect(390 + i * 16, 20, 400 + i * 16, 120), 1, p[2], CPoint(12, 0), 100, 1, 0, 1, 0x42, nullptr),
                  [&](vu_meter& m) { m.setValue(values[i]); });
    }
    draw_once(sheet,
              new VST::quendel::vu_meter(CRect(480, 20, 490, 120), 1, p[2], CPoint(12, 0), 100, 1, 0, 1, 0x2, nullptr),
              [&](VST::quendel::vu_meter& m) {
                  m.set_bitmap(1, p[2]);
                  m.setValue(0.8f);
                  m.meter_on = false;
              });

    // Difference meters: B above A and B below A.
    label(sheet, "difference_meter: A, B", 10, 110, 200);
    const float pairs[][2] = {{0.2f, 0.6f}, {0.6f, 0.2f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {0.9f, 0.1f}};
    for (int i = 0; i < 5; ++i) {
        const CCoord top = 126 + i * 16;
        draw_once(sheet, new difference_meter(CRect(10, top, 111, top + 10), 1, p[3], CPoint(), 12, 1, 0, 1, 0x9, nullptr),
                  [&](difference_meter& m) {
                      m.first_level = pairs[i][0];
                      m.second_level = pairs[i][1];
                  });
        label(sheet, std::to_string(pairs[i][0]).substr(0, 3) + ", " + std::to_string(pairs[i][1]).substr(0, 3), 120,
              125 + i * 16, 60);
    }

    // Multi meters: 2, 4 and 8 bars with separators, and the _ex form holding a peak.
    label(sheet, "multi_vu_meter: 2, 4, 8 bars; _ex", 300, 130, 300);
    const int32_t counts[] = {2, 4, 8};
    for (int k = 0; k < 3; ++k) {
        const CCoord left = 300 + k * 70;
        draw_once(sheet,
                  new multi_vu_meter(CRect(left, 146, left + 40, 206), nullptr, 1, p[4], CPoint(), 0, 0, CPoint(42, 0), 60, 2,
                                     0x0, 1),
                  [&](multi_vu_meter& m) {
                      m.channel_count = counts[k];
                      for (int32_t i = 0; i < counts[k]; ++i) m.set_channel_value(i, float(i + 1) / float(counts[k]));
                  });
    }
    draw_once(sheet,
              new multi_vu_meter_ex(CRect(510, 146, 550, 206), nullptr, 1, p[4], CPoint(), 0, 0, CPoint(42, 0), 60, 2, 0x0, 1),
              [&](multi_vu_meter_ex& m) {
                  m.channel_count = 3;
                  m.set_channel_value(0, 0.9f);
                  m.set_channel_value(0, 0.2f); // lower: kept at 0.9
                  m.set_channel_value(1, 0.4f);
                  m.set_channel_value(2, 0.6f);
              });

    // Layer meters: one empty bar without a layer, two and six channels, switched off.
    label(sheet, "layer_vu_meter: no layer, 2 and 6 channels, stacked, off", 10, 220, 400);
    const auto layer_meter = [&](CCoord left, uint32_t style, int32_t count, bool on) {
        const bool stacked = style & 0x1;
        const CRect r = stacked ? CRect(left, 236, left + 100, 246) : CRect(left, 236, left + 10, 336);
        draw_once(sheet,
                  new VST::quendel::layer_vu_meter(r, 1, nullptr, stacked ? p[1] : p[2],
                                                   stacked ? CPoint() : CPoint(12, 0), stacked ? 12 : 100, 1,
                                                   0, stacked ? 3 : 1, style, nullptr, on),
                  [&](VST::quendel::layer_vu_meter& m) {
                      m.set_bitmap(1, p[2]);
                      m.channel_count = count;
                      // One channel stands for no selected layer: an empty bar.
                      for (int32_t i = 0; i < count && count > 1; ++i)
                          m.levels[size_t(i)] = float(i + 1) / float(count);
                  });
    };
    layer_meter(10, 0x0, 1, true);
    layer_meter(30, 0x0, 2, true);
    layer_meter(50, 0x0, 6, true);
    layer_meter(80, 0x1, 2, true);
    layer_meter(200, 0x0, 2, false);

    EXPECT_TRUE(sheet.savePNG(review_path("level_meters.png")));
    // The horizontal meter at 1 is lit up to its last segment, which stays unlit.
    EXPECT_EQ(sheet.getPixel(10 + 97, 20 + 4 * 16 + 4), (CColor{0x56, 0xb8, 0x70, 255}));
    EXPECT_NE(sheet.getPixel(10 + 99, 20 + 4 * 16 + 4), (CColor{0x56, 0xb8, 0x70, 255}));
    // The difference meter with B above A shows the difference colour between them.
    EXPECT_EQ(sheet.getPixel(10 + 40, 126 + 4), (CColor{0xf0, 0xb4, 0x3c, 255}));
}

} // namespace
