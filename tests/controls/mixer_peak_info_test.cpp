// The peak readout: its text colour by the level shown (over 0 dB the over colour), a press
// reported to its listener with its tag, nothing while hidden; and a hidden value display that
// neither asks to be drawn nor is drawn.
#include "controls/mixer_peak_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/draw_context.h"
#include "gui/fonts.h"

namespace {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

constexpr CColor black{0, 0, 0, 255};
constexpr CColor white{255, 255, 255, 255};
constexpr CColor red{255, 0, 0, 255};

class tag_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* control) override {
        tags.push_back(control->getTag());
    }
    std::vector<int32_t> tags;
};

// -60..+12 dB over 0..1.
VST::quendel::mixer_peak_info* make_peak(tag_listener* listener) {
    return new VST::quendel::mixer_peak_info(
        white, red, CRect(10, 10, 64, 21), listener, 31, nullptr, nullptr, 72.0, -60.0, 720.0, 0.0, 10.0, nullptr,
        0u, 2, 3, platform::gui::test_font_name, white, black, black, CPoint(), 10, 2,
        VST::Controls::format_decibel, true, CPoint(), CPoint(), CPoint(), white, nullptr, CPoint(), nullptr,
        CPoint(), "", 32, black, 0, 0, 0, nullptr);
}

TEST(MixerPeakInfo, TheOverColourAboveZeroDecibels) {
    tag_listener listener;
    std::unique_ptr<VST::quendel::mixer_peak_info, void (*)(VST::quendel::mixer_peak_info*)> peak(
        make_peak(&listener), [](VST::quendel::mixer_peak_info* p) { p->forget(); });
    platform::gui::COffscreenContext picture(80, 30);
    const struct {
        float value;
        bool over;
    } rows[] = {{0.0f, false}, {60.0f / 72.0f, false}, {60.1f / 72.0f, true}, {1.0f, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        peak->setValue(r.value);
        peak->draw(&picture);
        EXPECT_EQ(peak->is_over(), r.over);
        EXPECT_EQ(peak->font_color, r.over ? red : white);
        EXPECT_FALSE(peak->isDirty());
    }
    CPoint p(20, 15);
    peak->onMouseDown(p, platform::gui::kLButton);
    EXPECT_EQ(listener.tags, (std::vector<int32_t>{31}));
    peak->setVisible(false);
    peak->onMouseDown(p, platform::gui::kLButton);
    EXPECT_EQ(listener.tags.size(), 1u);
}

TEST(MixerPeakInfo, AHiddenDisplayIsNeitherDirtyNorDrawn) {
    tag_listener listener;
    std::unique_ptr<VST::quendel::mixer_peak_info, void (*)(VST::quendel::mixer_peak_info*)> display(
        make_peak(&listener), [](VST::quendel::mixer_peak_info* p) { p->forget(); });
    display->setValue(0.5f);
    EXPECT_TRUE(display->isDirty());
    display->setVisible(false);
    EXPECT_FALSE(display->isDirty());
    platform::gui::COffscreenContext picture(80, 30);
    display->draw(&picture);
    display->setVisible(true);
    EXPECT_TRUE(display->isDirty()) << "the hidden drawing drew nothing";
}

} // namespace
