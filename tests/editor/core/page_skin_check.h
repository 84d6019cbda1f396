#pragma once
// The skin check of a page's rows: the picture a control reads (a bitmap and the rectangle
// it reads from it) lies inside one region drawn for it in the catalogue, not in a panel that
// only happens to lie under a whole sheet or page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>

#include "controls/skin/skin_catalogue.h"
#include "controls/vst_control.h"
#include "gui/geometry.h"
#include "gui/view_container.h"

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
    // A control's look: the part it reads (its offset, its size) lies inside one region of the
    // bitmap that is not a ground under a quarter of it or more, so a control never reads over
    // the edge of its look into the one beside it. Frames of a strip may share one region.
    void expect_look(const std::string& what, uint32_t bitmap, const platform::gui::CRect& part) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked_;
        const quendel::skin::bitmap_entry* b = skin_.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        const auto area = [](const platform::gui::CRect& r) { return int64_t(r.width()) * r.height(); };
        const int64_t whole = int64_t(b->width) * b->height;
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            const platform::gui::CRect at(r.footprint());
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   4 * area(at) < whole && platform::gui::CRect(at).bound(part) == part;
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    }
    // The part of the size of rect that starts at the point (rows of that height).
    static platform::gui::CRect at(const platform::gui::CPoint& p, const platform::gui::CRect& size,
                                   platform::gui::CCoord rows = 1) {
        return {p.x, p.y, p.x + size.width(), p.y + size.height() * rows};
    }
    // The whole tree under the view, hidden views too: a container's ground read from its
    // background offset over its size, a control's first look from its first offset (or the
    // origin its reading gives) over the part of it that its parent shows, and its further
    // looks at their offsets. Each lies inside a region of its bitmap: for a control not a
    // ground under the whole bitmap, unless it reads a quarter of it or the place of its
    // container's ground under it. A picture the numbers do not name is not one of the skin's.
    using bitmap_numbers = std::map<const platform::gui::CBitmap*, uint32_t>;
    struct ground_reading {
        bool own_way = false;  // reads its ground in a way of its own, which its area checks
        std::optional<platform::gui::CPoint> origin;
    };
    using reading_of = std::function<ground_reading(const platform::gui::CView&)>;
    void expect_tree_inside(const platform::gui::CView& root, const bitmap_numbers& numbers,
                            const reading_of& reading = {}) {
        walk(root, numbers, reading);
    }
    int32_t checked() const { return checked_; }
    const quendel::skin::catalogue& catalogue() const { return skin_; }

private:
    static std::string describe(const platform::gui::CView& v) {
        const platform::gui::CRect r = v.getViewSize();
        const auto* control = dynamic_cast<const platform::gui::CControl*>(&v);
        return std::string(typeid(v).name()) + " tag " + std::to_string(control ? control->getTag() : 0) + " at (" +
               std::to_string(int64_t(r.left)) + ", " + std::to_string(int64_t(r.top)) + ")";
    }
    void expect_read(const std::string& what, const platform::gui::CBitmap* bitmap, const bitmap_numbers& numbers,
                     const platform::gui::CRect& part, bool ground) {
        if (!bitmap || part.width() <= 0 || part.height() <= 0) return;
        SCOPED_TRACE(what);
        const auto named = numbers.find(bitmap);
        ASSERT_NE(named, numbers.end()) << "a picture not of the skin";
        ++checked_;
        const quendel::skin::bitmap_entry* b = skin_.find(int32_t(named->second));
        ASSERT_NE(b, nullptr);
        const auto area = [](const platform::gui::CRect& r) { return int64_t(r.width()) * r.height(); };
        const platform::gui::CRect whole(0, 0, b->width, b->height);
        const bool found =
            part == whole || std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
                const platform::gui::CRect at(r.footprint());
                const bool under_all = r.kind == quendel::skin::region_kind::panel &&
                                       platform::gui::CRect(at).bound(whole) == whole;
                return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                       platform::gui::CRect(at).bound(part) == part &&
                       (!under_all || ground || 4 * area(part) >= area(whole));
            });
        EXPECT_TRUE(found) << "bitmap " << named->second << " (" << part.left << ", " << part.top << ", "
                           << part.right << ", " << part.bottom << ")";
    }
    // What the parent shows of the view, from its own top-left corner.
    static platform::gui::CRect shown_part(const platform::gui::CView& v) {
        platform::gui::CRect size = v.getViewSize();
        const platform::gui::CRect whole = size;
        if (const platform::gui::CView* parent = v.getParentView())
            size.bound(platform::gui::CRect(0, 0, parent->getWidth(), parent->getHeight()));
        return {size.left - whole.left, size.top - whole.top, size.right - whole.left, size.bottom - whole.top};
    }
    static platform::gui::CRect from(const platform::gui::CPoint& origin, const platform::gui::CRect& part) {
        return {origin.x + part.left, origin.y + part.top, origin.x + part.right, origin.y + part.bottom};
    }
    void walk(const platform::gui::CView& v, const bitmap_numbers& numbers, const reading_of& reading) {
        const ground_reading r = reading ? reading(v) : ground_reading{};
        const platform::gui::CRect part = shown_part(v);
        if (auto* c = dynamic_cast<const VST::Controls::CVSTControl*>(&v)) {
            // A look read from the very place of its container's ground that lies under the
            // control is that ground.
            const platform::gui::CPoint origin = r.origin.value_or(c->bitmap_offsets[0]);
            const platform::gui::CView* parent = v.getParentView();
            const bool on_ground = parent && parent->getBackground() == v.getBackground() &&
                                   origin == platform::gui::CPoint(parent->getBackOffset().x + v.getViewSize().left,
                                                                   parent->getBackOffset().y + v.getViewSize().top);
            if (!r.own_way) expect_read(describe(v) + ", its look", v.getBackground(), numbers, from(origin, part), on_ground);
            for (int i = 1; i < 4; ++i)
                expect_read(describe(v) + ", look " + std::to_string(i), c->get_bitmap(i), numbers,
                            at(c->bitmap_offsets[i], platform::gui::CRect(0, 0, 1, 1)), false);
        } else if (auto* container = dynamic_cast<const platform::gui::CViewContainer*>(&v)) {
            if (!r.own_way)
                expect_read(describe(v) + ", its ground", v.getBackground(), numbers,
                            from(r.origin.value_or(container->getBackgroundOffset()), part), true);
        }
        if (auto* container = dynamic_cast<const platform::gui::CViewContainer*>(&v))
            for (int32_t i = 0; i < container->getNbViews(); ++i)
                if (const platform::gui::CView* child = container->getView(i)) walk(*child, numbers, reading);
    }

    quendel::skin::catalogue skin_;
    int32_t checked_ = 0;
};

} // namespace construction_test
