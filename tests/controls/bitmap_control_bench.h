#pragma once
// A bench for the bitmap controls: a headless frame driven by the test driver on the fake
// clock, a listener that writes to the shared log, probe and solid pictures, and reading back
// which source pixel of a probe landed where.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/vst_control.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "probe_bitmap.h"

namespace control_bench {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CFrame;
using platform::gui::CPoint;
using platform::gui::CRect;

inline std::vector<std::string>& log() {
    return gui_test::event_log();
}

inline std::string joined(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& s : entries)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

struct released {
    void operator()(platform::gui::CBaseObject* o) const {
        if (o) o->forget();
    }
};
template <class T> using held = std::unique_ptr<T, released>;

// A bitmap of one colour (the caller holds its reference).
inline CBitmap* make_solid_bitmap(int64_t width, int64_t height, const CColor& colour) {
    std::vector<CColor> pixels(size_t(width * height), colour);
    auto* bitmap = new CBitmap(1, 1);
    bitmap->loadFromPixels(width, height, pixels.data());
    return bitmap;
}

// The frame's own colour: what shows where a control drew nothing.
inline constexpr CColor frame_colour{3, 250, 7, 255};

struct bench {
    explicit bench(int32_t start_ticks = 100000, CRect size = CRect(0, 0, 300, 200)) : driver(start_ticks) {
        frame = new CFrame(size, std::make_unique<platform::gui::headless_port>(size.width(), size.height()));
        frame->setBackgroundColor(frame_colour);
        driver.attach(frame);
        log().clear();
        VST::Controls::control_tracking = 0;
    }
    ~bench() {
        frame->forget();
        EXPECT_EQ(VST::Controls::control_tracking, 0);
    }
    bench(const bench&) = delete;
    bench& operator=(const bench&) = delete;

    // Adds the control (the frame takes the reference) and returns it.
    template <class T> T* add(T* control) {
        frame->addView(control);
        return control;
    }
    // Repaints the whole frame and answers the probe source pixel at (x, y).
    CPoint source_at(int64_t x, int64_t y) {
        driver.render();
        return driver.source_at(x, y);
    }
    CColor pixel(int64_t x, int64_t y) {
        driver.render();
        return driver.pixel(x, y);
    }
    int32_t arrow(uint8_t virtual_key) { return driver.key(0, virtual_key); }

    gui_test::gui_driver driver;
    CFrame* frame = nullptr;
    gui_test::recording_listener listener;
};

} // namespace control_bench
