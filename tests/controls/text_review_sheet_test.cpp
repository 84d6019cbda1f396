// Review sheets of the text field and the value display, written as PNGs to the build's review
// folder in the alias font on the skin generator's pictures: a person looks at them. Each also
// checks what it can of its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/bitmap_cache.h"
#include "controls/param_display_deluxe.h"
#include "controls/text_edit.h"
#include "gui/fonts.h"

namespace {

using namespace VST::Controls;
using platform::gui::COffscreenContext;

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

struct resources {
    std::string old = CBitmap::getResourcesFolder();
    resources() { CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES); }
    ~resources() { CBitmap::setResourcesFolder(old); }
};

constexpr CColor sheet_colour{27, 32, 39, 255};
constexpr CColor label_colour{200, 200, 200, 255};
constexpr CColor text_colour{232, 236, 240, 255};
constexpr CColor active_colour{88, 200, 240, 255};

void label(COffscreenContext& sheet, const char* text, CCoord left, CCoord top) {
    sheet.setFont(platform::gui::bundle_font_name, 9);
    sheet.setFontColor(label_colour);
    sheet.drawString(text, CRect(left, top, left + 200, top + 12), false, platform::gui::kLeftText);
}

TEST(TextReviewSheet, TextFields) {
    resources skin;
    bitmap_cache cache;
    CBitmap* panel = cache.get(21);  // value display backgrounds: 200 x 13 at y 56 and y 97
    ASSERT_NE(panel, nullptr);
    COffscreenContext sheet(460, 60, sheet_colour);
    const char* names[] = {"idle, with its hint", "editing, a selection", "editing, the caret"};
    for (int i = 0; i < 3; ++i) {
        const CCoord left = 10 + i * 150;
        label(sheet, names[i], left, 6);
        auto* field = new text_edit(CRect(left, 26, left + 140, 46), nullptr, 1, nullptr, CPoint(), 0, 0, nullptr,
                                    CPoint(), nullptr, CPoint(), text_colour, CColor{20, 24, 30, 255},
                                    CColor{29, 35, 42, 255}, CColor{79, 159, 216, 255}, CColor{}, 0, true,
                                    i == 0 ? "" : "Pad M\xC3\xBCller", 32, platform::gui::bundle_font_name, 11,
                                    CPoint(4, 0), 0, 0, 0, nullptr, CPoint(), 0, nullptr, "Search");
        if (i > 0) field->takeFocus();
        if (i == 1) {
            field->selection_start = 4;
            field->selection_end = 11;
        }
        if (i == 2) {
            field->selection_start = field->selection_end = -1;
            field->caret = 3;
        }
        field->draw(&sheet);
        field->forget();
    }
    EXPECT_TRUE(sheet.savePNG(review_path("text_fields.png")));
    // The selection's highlight colour shows under the selected text.
    int highlighted = 0;
    for (CCoord x = 160; x < 300; ++x) highlighted += sheet.getPixel(x, 27) == CColor{79, 159, 216, 255};
    EXPECT_GT(highlighted, 10);
}

TEST(TextReviewSheet, ValueDisplays) {
    resources skin;
    bitmap_cache cache;
    CBitmap* panel = cache.get(21);
    ASSERT_NE(panel, nullptr);
    COffscreenContext sheet(560, 60, sheet_colour);
    struct look {
        const char* name;
        float value;
        string_convert convert;
        const char* units;
        bool dragging;
        bool enabled;
    };
    const look looks[] = {
        {"a value", 0.5f, format_decibel, "", false, true},
        {"differing: --", -1.0f, format_decibel, "", false, true},
        {"cut with ...", 1.0f, format_by_pattern, "#,## Hz centre of the band", false, true},
        {"dragging", 0.5f, format_decibel, "", true, true},
        {"disabled", 0.5f, format_decibel, "", false, false},
    };
    for (int i = 0; i < 5; ++i) {
        const look& l = looks[i];
        const CCoord left = 10 + i * 110;
        label(sheet, l.name, left, 6);
        auto* display = new CVSTParamDisplayDeluxe(
            CRect(left, 26, left + 100, 39), nullptr, 1, panel, nullptr, 132, -120, 1320, 0, 1, panel,
            style::disabled_look, 2, 10, platform::gui::bundle_font_name, text_colour, CColor{29, 35, 42, 255},
            CColor{51, 60, 71, 255}, CPoint(4, 0), 10, 0, l.convert, l.enabled, CPoint(0, 56), CPoint(), CPoint(0, 97),
            active_colour, nullptr, CPoint(), panel, CPoint(0, 2), "", 32, CColor{}, 0, 0, 0, nullptr);
        display->convert_text = l.units;
        display->setValue(l.value);
        display->popup_active = l.dragging;
        display->draw(&sheet);
        display->forget();
    }
    EXPECT_TRUE(sheet.savePNG(review_path("value_displays.png")));
    // The dragging look draws the highlighted background, the disabled one the plain panel.
    EXPECT_NE(sheet.getPixel(10 + 3 * 110 + 95, 30), sheet.getPixel(10 + 95, 30));
    EXPECT_NE(sheet.getPixel(10 + 4 * 110 + 95, 30), sheet.getPixel(10 + 95, 30));
}

} // namespace
