#include "controls/skin/skin_gallery.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/skin/skin_painter.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"

namespace quendel::skin {

namespace {

using namespace platform::gui;

constexpr CCoord margin = 16;
constexpr CCoord caption = 14;
// A picture narrower than its caption takes the caption's width, so captions never overlap.
constexpr CCoord caption_width = 240;
constexpr CCoord min_sheet_width = 1900;

struct placed {
    const bitmap_entry* bitmap;
    CPoint at;  // top-left of the picture on the sheet
};

// Left to right in rows, a new row when the next picture does not fit.
std::vector<placed> lay_out_at(const catalogue& skin, CCoord& width, CCoord& height) {
    std::vector<placed> result;
    CCoord x = margin, y = margin, row_height = 0;
    for (const bitmap_entry& b : skin.bitmaps()) {
        const CCoord slot = std::max(b.width, caption_width);
        if (x > margin && x + slot + margin > width) {
            x = margin;
            y += row_height + caption + margin;
            row_height = 0;
        }
        result.push_back({&b, {x, y + caption}});
        x += slot + margin;
        row_height = std::max(row_height, b.height);
    }
    height = y + row_height + caption + margin;
    return result;
}

// An offscreen picture holds at most max_side pixels a side: a sheet that grows too tall is laid
// out wider.
std::vector<placed> lay_out(const catalogue& skin, CCoord& width, CCoord& height) {
    constexpr CCoord most = COffscreenContext::max_side;
    width = min_sheet_width;
    for (const bitmap_entry& b : skin.bitmaps()) width = std::max(width, b.width + 2 * margin);
    std::vector<placed> result = lay_out_at(skin, width, height);
    while (height > most && width < most) {
        width = std::min(most, width + width / 2);
        result = lay_out_at(skin, width, height);
    }
    return result;
}

void outline(CDrawContext& o, const CRect& r) {
    const CPoint corners[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                              {r.left, r.top}};
    o.drawLines(corners, 5);
}

} // namespace

void write_gallery(const catalogue& skin, const std::string& resources_folder, const std::string& path) {
    CCoord width = 0, height = 0;
    const std::vector<placed> places = lay_out(skin, width, height);
    COffscreenContext sheet(width, height, CColor{36, 36, 40, 255});
    if (!sheet.hasPixels())
        throw err::exception("write_gallery: no pixel memory for a sheet of " + std::to_string(width) + " x " +
                             std::to_string(height));
    sheet.setFont(bundle_font_name, 10);
    sheet.setFontColor({220, 220, 220, 255});
    for (const placed& p : places) {
        const bitmap_entry& b = *p.bitmap;
        const CRect area(p.at.x, p.at.y, p.at.x + b.width, p.at.y + b.height);
        sheet.drawString("bitmap " + std::to_string(b.number) + "  " + resource_file_name(b.number) + "  " +
                             std::to_string(b.width) + " x " + std::to_string(b.height),
                         {area.left, area.top - caption, area.left + std::max(b.width, caption_width), area.top - 2}, false,
                         kLeftText);
        sheet.setFillColor({96, 96, 96, 255});
        for (CCoord y = area.top; y < area.bottom; y += 8)
            for (CCoord x = area.left + ((y - area.top) / 8 % 2) * 8; x < area.right; x += 16)
                sheet.fillRect(CRect(x, y, x + 8, y + 8).bound(area));

        CBitmap* picture = new CBitmap(1, 1);
        const bool loaded = picture->loadFromPNGFile(resources_folder + "/" + resource_file_name(b.number));
        if (loaded) {
            picture->setNoAlpha(false);
            picture->draw(&sheet, area);
        }
        picture->forget();
        if (!loaded) throw err::exception("write_gallery: bitmap " + std::to_string(b.number) + " does not load");

        sheet.setOffset(p.at);
        for (const region& r : b.regions) {
            sheet.setFrameColor(r.kind == region_kind::key     ? CColor{255, 0, 255, 255}
                                : r.kind == region_kind::alpha ? CColor{255, 255, 0, 255}
                                                               : CColor{0, 230, 255, 255});
            const bool framed = r.kind == region_kind::strip || r.kind == region_kind::knob || r.kind == region_kind::buttons;
            for (int32_t i = 0; i < (framed ? r.frames : 1); ++i) outline(sheet, framed ? r.frame_rect(i) : r.footprint());
        }
        sheet.setOffset({0, 0});
    }
    if (!sheet.savePNG(path)) throw err::exception("write_gallery: cannot write \"" + path + "\"");
}

} // namespace quendel::skin
