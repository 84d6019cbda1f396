// The scroll listeners of the routing editor and of the mixer's channel row: nothing without a
// view, a layout with one; the routing listener passes on the two effect-modulation events and
// nothing else.
#include "editor/core/scroll_listeners.h"

#include <gtest/gtest.h>

#include "editor/mixer/channel_edit_view.h"
#include "gui/bitmap.h"

namespace scroll_listener_tests {

using namespace VST::quendel;
using platform::gui::CPoint;
using platform::gui::CRect;

struct counting_layout : modifier_view_layout {
    void relayout() override { ++layouts; }
    int layouts = 0;
};

struct recording_listener : VST::Controls::CVSTControlListener {
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        ids.push_back(id);
        datas.push_back(data);
        return 7;
    }
    std::vector<int32_t> ids;
    std::vector<void*> datas;
};

class fake_strip : public channel_strip {
public:
    explicit fake_strip(bool open) : channel_strip(CRect(0, 0, 10, 408)), open_(open) {}
    bool effect_panel_open() const override { return open_; }

private:
    bool open_;
};

TEST(DspModifierListener, LaysItsViewOutOnlyWhenItHasOne) {
    dsp_modifier_listener listener;
    listener.valueChanged(nullptr, nullptr);
    counting_layout view;
    listener.view = &view;
    listener.valueChanged(nullptr, nullptr);
    listener.valueChanged(nullptr, nullptr);
    EXPECT_EQ(view.layouts, 2);
}

TEST(DspModifierListener, PassesOnlyTheEffectModulationEventsToItsForward) {
    int words[4] = {1, 2, 3, 4};
    const struct {
        int32_t id;
        bool passed;
    } rows[] = {{0x1002D, false}, {0x1002E, true}, {0x1002F, true}, {0x10030, false}, {0x10044, false}};
    dsp_modifier_listener listener;
    // Without a forward nothing goes anywhere.
    for (const auto& r : rows) EXPECT_EQ(listener.message(r.id, words), 0) << r.id;
    recording_listener editor;
    listener.forward = &editor;
    for (const auto& r : rows) EXPECT_EQ(listener.message(r.id, words), r.passed ? 7 : 0) << r.id;
    EXPECT_EQ(editor.ids, (std::vector<int32_t>{0x1002E, 0x1002F}));
    EXPECT_EQ(editor.datas, (std::vector<void*>{words, words}));
}

TEST(MixerViewListener, LaysTheRowOutByItsStripsOnlyWhenItHasOne) {
    mixer_view_listener listener;
    listener.valueChanged(nullptr, nullptr);
    EXPECT_EQ(listener.message(0x10029, nullptr), 0);

    platform::gui::CBitmap* ground = new platform::gui::CBitmap(893, 646);
    channel_scroll_bar_setup bar;
    bar.rect = CRect(6, 409, 892, 418);
    bar.background = ground;
    auto* row = new channel_edit_view(CRect(1, 0, 572, 418), ground, CPoint(6, 221), 0, channel_strip_parameters(),
                                      bar, nullptr);
    listener.view = row;
    listener.valueChanged(nullptr, &row->get_scroll_bar());
    // No strips: the end asked for is the row's width - 6; the bar keeps its page.
    EXPECT_EQ(row->get_layout_end(), 565);
    EXPECT_EQ(row->get_scroll_bar().info.end_position, 571);
    for (const bool open : {true, true, false}) row->get_strips().push_back(channel_strip_holder(new fake_strip(open)));
    listener.valueChanged(nullptr, &row->get_scroll_bar());
    EXPECT_EQ(row->get_layout_end(), 1 + 382 + 382 + 63);
    EXPECT_EQ(row->get_scroll_bar().info.end_position, 828);
    row->forget();
    ground->forget();
}

} // namespace scroll_listener_tests
