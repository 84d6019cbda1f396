#pragma once
// What the review sheets share: the build's review folder, pictures drawn by the skin generator
// from a catalogue the sheet gives, labels, and comparing two areas of a sheet.
#include <filesystem>
#include <map>
#include <string>

#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"

namespace review_sheet {

using platform::gui::CBitmap;
using platform::gui::CCoord;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;

// The file of that name in the review folder (made when missing).
inline std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

// The catalogue's pictures, by number.
class catalogue_pictures {
public:
    explicit catalogue_pictures(const char* catalogue) {
        const auto skin = quendel::skin::catalogue::parse(catalogue, "review catalogue");
        for (const auto& entry : skin.bitmaps()) {
            const quendel::skin::picture p = quendel::skin::paint_bitmap(entry, "review");
            auto* bitmap = new CBitmap(1, 1);
            bitmap->loadFromPixels(p.width, p.height, p.pixels.data());
            bitmaps_[entry.number] = bitmap;
        }
    }
    ~catalogue_pictures() {
        for (auto& [number, bitmap] : bitmaps_)
            bitmap->forget();
    }
    catalogue_pictures(const catalogue_pictures&) = delete;
    catalogue_pictures& operator=(const catalogue_pictures&) = delete;
    CBitmap* operator[](int32_t number) const { return bitmaps_.at(number); }

private:
    std::map<int32_t, CBitmap*> bitmaps_;
};

inline void label(COffscreenContext& sheet, const std::string& text, CCoord x, CCoord y, CCoord width = 60) {
    sheet.setFont(platform::gui::bundle_font_name, 9);
    sheet.setFontColor({200, 200, 200, 255});
    sheet.drawString(text, CRect(x, y, x + width, y + 12), false, platform::gui::kLeftText);
}

// Whether the w x h areas at a and b of the sheet differ anywhere.
inline bool areas_differ(const COffscreenContext& sheet, CPoint a, CPoint b, CCoord w, CCoord h) {
    for (CCoord y = 0; y < h; ++y)
        for (CCoord x = 0; x < w; ++x)
            if (!(sheet.getPixel(a.x + x, a.y + y) == sheet.getPixel(b.x + x, b.y + y))) return true;
    return false;
}

} // namespace review_sheet
