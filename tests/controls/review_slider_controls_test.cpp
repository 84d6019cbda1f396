// Sheets for a person to look at, written as PNGs to the build's review folder: scroll bars
// at several positions and page sizes (and pressed), and time rulers at three zooms and far
// into a long time line. The pictures come from the skin generator, from a catalogue made
// here. Each sheet also checks what it can of its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "controls/display_move_area.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "controls/slider.h"
#include "gui/fonts.h"

namespace {

using namespace VST::Controls;
using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::display_move_area;
using VST::quendel::time_view_info;

// 1: horizontal track; 2: its handle pieces (ends, middle tile) 6 x 14; 3: the pressed
// pieces; 4: vertical track; 5: vertical handle pieces 14 x 6; 6: ruler background.
constexpr const char* slider_catalogue = R"(
1 0 0 200 14 panel fill=#15191e frame=#3f4955
2 0 0 6 14 panel fill=#d8dde3 bevel=1
2 0 14 6 14 panel fill=#d8dde3 bevel=1
2 0 28 6 14 panel fill=#a9b2bc
3 0 0 6 14 panel fill=#f0b43c bevel=1
3 0 14 6 14 panel fill=#f0b43c bevel=1
3 0 28 6 14 panel fill=#c8902c
4 0 0 14 160 panel fill=#15191e frame=#3f4955
5 0 0 14 6 panel fill=#d8dde3 bevel=1
5 0 6 14 6 panel fill=#d8dde3 bevel=1
5 0 12 14 6 panel fill=#a9b2bc
6 0 0 322 24 panel fill=#1d232a frame=#2c343e
)";

struct released {
    void operator()(platform::gui::CBaseObject* o) const { o->forget(); }
};
using bitmap_ref = std::unique_ptr<CBitmap, released>;

std::map<int32_t, bitmap_ref> paint_catalogue() {
    std::map<int32_t, bitmap_ref> out;
    const auto skin = quendel::skin::catalogue::parse(slider_catalogue, "slider review");
    for (const auto& entry : skin.bitmaps()) {
        const quendel::skin::picture p = quendel::skin::paint_bitmap(entry, "slider review");
        bitmap_ref bitmap(new CBitmap(p.width, p.height));
        bitmap->loadFromPixels(p.width, p.height, p.pixels.data());
        out.emplace(entry.number, std::move(bitmap));
    }
    return out;
}

void caption(COffscreenContext& sheet, const std::string& text, CCoord x, CCoord y) {
    sheet.setFont(platform::gui::bundle_font_name, 9);
    sheet.setFontColor({200, 200, 200, 255});
    sheet.drawString(text, CRect(x, y, x + 200, y + 12), false, platform::gui::kLeftText);
}

std::string review_file(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

TEST(ReviewSheet, ScrollBars) {
    auto p = paint_catalogue();
    COffscreenContext sheet(560, 260, CColor{27, 32, 39, 255});
    struct bar {
        const char* name;
        int64_t end, page, position;
        bool pressed;
    };
    const bar bars[] = {
        {"first of 0..100, page 10", 100, 10, 0, false}, {"middle", 100, 10, 45, false},
        {"last", 100, 10, 90, false},                     {"page 50", 100, 50, 25, false},
        {"minimum handle (page 1 of 1000)", 1000, 1, 500, false}, {"pressed", 100, 10, 45, true},
    };
    CCoord y = 6;
    for (const bar& b : bars) {
        caption(sheet, b.name, 10, y);
        slider_info model(0, b.end, b.page, b.position);
        auto* s = new slider(CRect(10, y + 14, 210, y + 28), nullptr, 1, p[1].get(), p[2].get(), p[3].get(),
                             CPoint(), false, slider_style::horizontal, 0, 6, 14, CPoint(), &model);
        control_tracking = b.pressed ? 1 : 0;
        s->draw(&sheet);
        control_tracking = 0;
        s->forget();
        y += 38;
    }
    for (int i = 0; i < 3; ++i) {
        const CCoord left = 260 + i * 40;
        slider_info model(0, 100, 20, i * 40);
        caption(sheet, std::to_string(i * 40), left, 6);
        auto* s = new slider(CRect(left, 22, left + 14, 182), nullptr, 1, p[4].get(), p[5].get(), nullptr,
                             CPoint(), false, 0, 0, 14, 6, CPoint(), &model);
        s->draw(&sheet);
        s->forget();
    }
    EXPECT_TRUE(sheet.savePNG(review_file("scroll_bars.png")));
    // The middle bar's handle starts 90 pixels into its track; the pressed one is amber.
    EXPECT_EQ(sheet.getPixel(10 + 93, 6 + 38 + 14 + 7), (CColor{0xd8, 0xdd, 0xe3, 255}));
    EXPECT_NE(sheet.getPixel(10 + 88, 6 + 38 + 14 + 7), (CColor{0xd8, 0xdd, 0xe3, 255}));
    EXPECT_EQ(sheet.getPixel(10 + 93, 6 + 5 * 38 + 14 + 7), (CColor{0xf0, 0xb4, 0x3c, 255}));
}

TEST(ReviewSheet, TimeRulersAtThreeZooms) {
    auto p = paint_catalogue();
    COffscreenContext sheet(342, 230, CColor{27, 32, 39, 255});
    struct ruler {
        const char* name;
        float units_per_second;
        double units_per_pixel;
        int64_t position;
    };
    const ruler rulers[] = {
        {"samples, 1000 px/s: 0.1 s steps", 44100, 44.1, 0},
        {"samples, 100 px/s: 1 s steps", 44100, 441, 0},
        {"samples, 10 px/s: 10 s steps", 44100, 4410, 0},
        {"milliseconds, 40 px/s: 2 s steps", 1000, 25, 0},
        {"10^9 s into the time line", 1000, 10, 100000000000},
    };
    CCoord y = 6;
    for (const ruler& r : rulers) {
        caption(sheet, r.name, 10, y);
        const time_view_info view{0.0, r.units_per_pixel};
        auto* area = new display_move_area(CRect(10, y + 14, 332, y + 38), nullptr, 1, p[6].get(), CPoint(),
                                           r.units_per_second, slider_style::horizontal, 0, 0, int64_t(1) << 50,
                                           322, r.position, &view, platform::gui::bundle_font_name, 8,
                                           CColor{0xe8, 0xec, 0xf0, 255}, 1);
        area->draw(&sheet);
        area->forget();
        y += 44;
    }
    EXPECT_TRUE(sheet.savePNG(review_file("time_rulers.png")));
    // The 1 s ruler: major ticks (7 pixels) at columns 1 and 101, a medium one (4) at 51.
    const CCoord bottom = 6 + 44 + 14 + 23;
    const CColor ink{0xe8, 0xec, 0xf0, 255};
    EXPECT_EQ(sheet.getPixel(10 + 101, bottom - 6), ink);
    EXPECT_NE(sheet.getPixel(10 + 101, bottom - 7), ink);
    EXPECT_EQ(sheet.getPixel(10 + 51, bottom - 3), ink);
    EXPECT_NE(sheet.getPixel(10 + 51, bottom - 4), ink);
}

} // namespace
