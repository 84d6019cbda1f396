// Sheets for a person to look at, written as PNGs to the build's review folder: waveforms in
// both drawing styles, envelopes in decibel and percent modes with a zoom selection, and the
// tuning columns with an open row, in the bundle font on pictures from the skin generator.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "audio/tools/paged_test_source.h"
#include "controls/ahdsr_display.h"
#include "controls/audio_display_draw.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "controls/tune_item_edit.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "voice/tuning.h"

namespace {

using namespace VST::Controls;
using platform::gui::COffscreenContext;

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

constexpr const char* review_catalogue = R"(
size 1 300 160
1 0 0 300 160 panel fill=#15191e frame=#3f4955
size 2 100 390
2 0 0 100 390 panel fill=#1b2027 frame=#3f4955
)";

class pictures {
public:
    pictures() {
        const auto skin = quendel::skin::catalogue::parse(review_catalogue, "review catalogue");
        for (const auto& entry : skin.bitmaps()) {
            const quendel::skin::picture p = quendel::skin::paint_bitmap(entry, "review");
            auto* bitmap = new CBitmap(1, 1);
            bitmap->loadFromPixels(p.width, p.height, p.pixels.data());
            bitmaps_[entry.number] = bitmap;
        }
    }
    ~pictures() {
        for (auto& [number, bitmap] : bitmaps_)
            bitmap->forget();
    }
    CBitmap* operator[](int32_t number) const { return bitmaps_.at(number); }

private:
    std::map<int32_t, CBitmap*> bitmaps_;
};

void label(COffscreenContext& sheet, const std::string& text, CCoord x, CCoord y) {
    sheet.setFont(platform::gui::bundle_font_name, 10);
    sheet.setFontColor({200, 200, 200, 255});
    sheet.drawString(text, CRect(x, y, x + 200, y + 14), false, platform::gui::kLeftText);
}

TEST(ReviewSheet, Waveforms) {
    constexpr int64_t length = 48000;
    testing_support::paged_test_source source(length, 2, 4096, [](int64_t f, uint32_t c) {
        const double envelope = 1.0 - double(f) / double(length);
        return c == 0 ? float(0.8 * envelope * std::sin(double(f) * 2.0 * M_PI / 240.0))
                      : float(-1.0 + 2.0 * double(f % 6000) / 6000.0);
    });
    COffscreenContext sheet(440, 300, CColor{27, 32, 39, 255});
    struct panel {
        const char* name;
        float zoom;
        double position;
        CCoord top;
    } panels[] = {{"outline, 100 frames per pixel", 100.0f, 0.0, 0},
                  {"detail, 4 frames per pixel", 4.0f, 2000.0, 150}};
    for (const panel& p : panels) {
        label(sheet, p.name, 10, p.top + 4);
        auto* d = new audio_display_draw(CRect(10, p.top + 20, 430, p.top + 140), nullptr, nullptr, CPoint(),
                                         0, nullptr, CColor{47, 127, 184, 255}, CColor{200, 230, 255, 255},
                                         {}, {}, {});
        ASSERT_TRUE(d->set_audio_source(&source, p.position, p.zoom, 0.0f, 1.0f));
        d->draw(&sheet);
        d->forget();
    }
    EXPECT_TRUE(sheet.savePNG(review_path("waveforms.png")));
    EXPECT_NE(sheet.getPixel(60, 50), (CColor{27, 32, 39, 255})) << "the outline panel shows the sine";
}

TEST(ReviewSheet, Envelopes) {
    pictures pics;
    COffscreenContext sheet(640, 200, CColor{27, 32, 39, 255});
    std::vector<CVSTControl*> partners;
    const float values[] = {0.004f, 0.3f, 0.95f, 0.002f, 0.01f, 0.7f, 0.03f, 0.5f, 0.02f, 0.6f, 0.0f, 0.0f};
    for (int mode = 0; mode < 2; ++mode) {
        const CCoord left = 10 + mode * 320;
        label(sheet, mode == 0 ? "decibels, peak 0.95, zoom selection" : "percent", left, 4);
        auto* d = new vst_ahdsr_display(CRect(left, 24, left + 300, 184), nullptr, 1, pics[1], nullptr,
                                        CPoint(), 0, CColor{47, 127, 184, 255}, CColor{220, 235, 255, 255},
                                        true, CRect(12, 10, 288, 126), platform::gui::bundle_font_name, 10,
                                        mode, CColor{220, 220, 220, 255}, CRect(12, 130, 290, 146),
                                        CColor{90, 100, 110, 255});
        for (size_t i = 0; i < vst_ahdsr_display::partner_count; ++i) {
            partners.push_back(new CVSTControl(CRect(0, 0, 1, 1), nullptr, int32_t(i)));
            partners.back()->setValue(values[i]);
            d->add_partner(partners.back());
        }
        if (mode == 0) {
            d->selection_x0 = 150;
            d->selection_x1 = 210;
        }
        d->draw(&sheet);
        d->forget();
    }
    for (CVSTControl* c : partners)
        c->forget();
    EXPECT_TRUE(sheet.savePNG(review_path("envelopes.png")));
}

TEST(ReviewSheet, TuningColumns) {
    pictures pics;
    gui_test::gui_driver driver;
    auto* frame = new platform::gui::CFrame(CRect(0, 0, 330, 420),
                                            std::make_unique<platform::gui::headless_port>(330, 420));
    driver.attach(frame);
    tuning t;
    t.set_steps(12);
    t.first_steps()[7].assign("3/2");
    t.update_table();
    const CColor text{230, 235, 240, 255}, inactive{95, 105, 115, 255};
    for (int32_t column = 0; column < 2; ++column) {
        auto* c = new VST::quendel::tune_item_edit(
            CRect(10 + 110 * column, 20, 110 + 110 * column, 410), nullptr, column, pics[2], nullptr,
            CPoint(), CPoint(), 0, &t, text, CColor{0, 0, 0, 255}, CColor{47, 127, 184, 255},
            CColor{240, 180, 60, 255}, text, platform::gui::bundle_font_name, 11, inactive, column, 14, 2, 24,
            nullptr, CPoint());
        frame->addView(c);
    }
    auto* names =
        new VST::quendel::tune_item_scale(CRect(230, 20, 320, 410), nullptr, pics[2], nullptr, CPoint(), 0,
                                          text, platform::gui::bundle_font_name, 11, 16);
    names->set_first_key(59);
    frame->addView(names);
    driver.click(30, 20 + 6 * 16 + 5);
    driver.key('5');
    driver.key('/');
    driver.key('4');
    driver.render();
    EXPECT_TRUE(driver.save_png(review_path("tuning_columns.png")));
    frame->forget();
}

} // namespace
