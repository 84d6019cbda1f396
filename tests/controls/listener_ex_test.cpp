#include "controls/listener_ex.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using VST::Controls::listener_ex;

class table : public listener_ex {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
};

// Entry n holds the control of tag -n; a positive tag is an entry reached by index alone.
TEST(ListenerEx, ControlByTagFindsOnlyEntriesInsideTheTable) {
    table t;
    platform::gui::CView* views[6] = {};
    for (int i = 2; i < 6; ++i) views[i] = new platform::gui::CView(platform::gui::CRect(0, 0, i, i));
    t.controls.assign(views, views + 6);
    const struct {
        int32_t tag;
        platform::gui::CView* found;
    } rows[] = {
        {-2, views[2]}, {-5, views[5]}, {-1, nullptr},   {0, nullptr},
        {5, nullptr},    {-6, nullptr},   {INT32_MIN, nullptr}, {INT32_MIN + 1, nullptr},
    };
    for (const auto& r : rows) EXPECT_EQ(t.control_by_tag(r.tag), r.found) << r.tag;
    t.controls.clear();
    for (platform::gui::CView* v : views)
        if (v) v->forget();
}

} // namespace
