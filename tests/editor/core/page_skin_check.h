#pragma once
// The skin check of a page's rows: the picture a control reads (a bitmap and the rectangle
// it reads from it) lies inside one region drawn for it in the catalogue, not in a panel that
// only happens to lie under a whole sheet or page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/skin/skin_catalogue.h"
#include "gui/geometry.h"

namespace construction_test {

class skin_regions {
public:
    skin_regions() : skin_(quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE)) {}

    // A region of the bitmap that holds the part and is at most four times as large (on a
    // page's own picture, where its panels are the pictures, any panel).
    void expect_inside(const std::string& what, uint32_t bitmap, const platform::gui::CRect& part,
                       bool page_picture = false) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked_;
        const quendel::skin::bitmap_entry* b = skin_.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        const auto area = [](const platform::gui::CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   platform::gui::CRect(r.footprint()).bound(part) == part &&
                   (page_picture || area(r.footprint()) <= 4 * area(part));
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    }
    // The part of the size of rect that starts at the point (rows of that height).
    static platform::gui::CRect at(const platform::gui::CPoint& p, const platform::gui::CRect& size,
                                   platform::gui::CCoord rows = 1) {
        return {p.x, p.y, p.x + size.width(), p.y + size.height() * rows};
    }
    int32_t checked() const { return checked_; }
    const quendel::skin::catalogue& catalogue() const { return skin_; }

private:
    quendel::skin::catalogue skin_;
    int32_t checked_ = 0;
};

} // namespace construction_test
