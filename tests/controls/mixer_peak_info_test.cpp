// The peak readout: a level in dB as its value (not held to 0..1), "-inf" at or below -120 and
// for what is no number, the second text colour while the level is above 0 dB, and a click that
// only tells the listener.
#include "controls/mixer_peak_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/draw_context.h"

namespace {

using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;

class peak_info_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* control) override {
        changed.push_back(control);
    }
    std::vector<platform::gui::CControl*> changed;
};

std::string peak_info_text(const VST::quendel::mixer_peak_info& p) {
    char buffer[VST::Controls::formatter_buffer_size] = {};
    p.stringConvert(buffer, "", p.getValue(), p.display_scale, p.display_offset);
    return buffer;
}

TEST(MixerPeakInfo, ShowsTheLevelAndReportsAClickOnly) {
    peak_info_listener listener;
    constexpr CColor normal{200, 200, 200, 255}, over{240, 60, 60, 255};
    auto* p = new VST::quendel::mixer_peak_info(CRect(0, 0, 54, 11), &listener, 41, nullptr, CPoint(), nullptr,
                                                CPoint(1, 215), CPoint(102, 215), "", normal, over, 8);
    struct row {
        float level;
        const char* text;
        bool over;
    };
    const row rows[] = {
        {-12.0f, "-12.0 dB", false}, {-120.0f, "-inf", false}, {-150.0f, "-inf", false},
        {std::nanf(""), "-inf", false}, {0.0f, "0.0 dB", false},  {3.25f, "3.3 dB", true},
    };
    COffscreenContext context(54, 11);
    for (const row& r : rows) {
        SCOPED_TRACE(r.level);
        p->setValue(r.level);
        if (!std::isnan(r.level)) {
            EXPECT_EQ(p->getValue(), r.level);
        }
        EXPECT_EQ(peak_info_text(*p), r.text);
        p->draw(&context);
        EXPECT_EQ(p->font_color, r.over ? over : normal);
    }
    CPoint where(10, 5);
    EXPECT_EQ(p->onMouseDown(where, platform::gui::kLButton), platform::gui::kMouseEventNotHandled);
    ASSERT_EQ(listener.changed.size(), 1u);
    EXPECT_EQ(listener.changed[0], p);
    p->forget();
}

TEST(MixerPeakInfo, AHiddenDisplayIsNeitherDirtyNorDrawn) {
    peak_info_listener listener;
    constexpr CColor normal{200, 200, 200, 255}, over{240, 60, 60, 255};
    auto* display = new VST::quendel::mixer_peak_info(CRect(0, 0, 54, 11), &listener, 41, nullptr, CPoint(), nullptr,
                                                      CPoint(1, 215), CPoint(102, 215), "", normal, over, 8);
    display->setValue(-6.0f);
    EXPECT_TRUE(display->isDirty());
    display->setVisible(false);
    EXPECT_FALSE(display->isDirty());
    COffscreenContext picture(80, 30);
    display->draw(&picture);
    display->setVisible(true);
    EXPECT_TRUE(display->isDirty()) << "the hidden drawing drew nothing";
    display->forget();
}

} // namespace
