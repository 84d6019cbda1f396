// The envelope display: its layout and time labels as tables in the test font, its colours read
// back from pictures, and zooming and panning driven through the frame.
#include "controls/ahdsr_display.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui/gui_log.h"
#include "gui_driver.h"

namespace {

using namespace VST::Controls;
using platform::gui::CFrame;
using platform::gui::COffscreenContext;
using platform::gui::headless_port;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kRButton;
using placed = vst_ahdsr_display::placed_label;

constexpr CColor black{0, 0, 0, 255};
constexpr CColor fill{30, 60, 120, 255};
constexpr CColor outline{200, 200, 255, 255};
constexpr CColor time_colour{230, 230, 230, 255};
constexpr CColor grid{90, 90, 90, 255};
constexpr CColor red{255, 0, 0, 255};

// The graph area is 200 x 100 at (10, 10) inside the control; the time labels below it.
vst_ahdsr_display* make_display(int32_t level_mode, bool fixed_scale = true,
                                const CRect& area = CRect(10, 10, 210, 110)) {
    return new vst_ahdsr_display(CRect(10, 10, 310, 170), nullptr, 7, nullptr, nullptr, CPoint(), 0, fill,
                                 outline, fixed_scale, area, platform::gui::test_font_name, 10, level_mode,
                                 time_colour, CRect(10, 112, 290, 126), grid);
}

// The twelve partners: plain controls with tags 100 to 111.
struct partners {
    explicit partners(vst_ahdsr_display* d, size_t count = vst_ahdsr_display::partner_count) {
        for (size_t i = 0; i < count; ++i) {
            controls.push_back(new CVSTControl(CRect(0, 0, 1, 1), nullptr, int32_t(100 + i)));
            controls.back()->setValue(0.0f);
            d->add_partner(controls.back());
        }
    }
    ~partners() {
        for (CVSTControl* c : controls)
            c->forget();
    }
    void set(const std::vector<float>& values) {
        for (size_t i = 0; i < values.size() && i < controls.size(); ++i)
            controls[i]->setValue(values[i]);
    }
    std::vector<CVSTControl*> controls;
};

vst_ahdsr_display::geometry layout_of(vst_ahdsr_display& d) {
    vst_ahdsr_display::partner_values p;
    EXPECT_TRUE(d.read_partners(p));
    return d.layout(p);
}

TEST(AhdsrDisplay, FormatTime) {
    struct row {
        double ms;
        const char* text;
    } rows[] = {{0.0, "0 ms"},       {999.4, "999 ms"},    {999.5, "1.000 s"},
                {1000.0, "1.000 s"}, {1234.56, "1.235 s"}, {99000.0, "99.000 s"}};
    // A comma locale, where the machine has one, changes nothing.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (!std::setlocale(LC_NUMERIC, locale)) continue;
        for (const row& r : rows)
            EXPECT_EQ(vst_ahdsr_display::format_time(r.ms), r.text) << r.ms << " " << locale;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AhdsrDisplay, LayoutOfTheSegments) {
    struct row {
        const char* name;
        std::vector<float> values;
        int32_t content_width;
        std::vector<CCoord> x; // relative to the area's left, unscrolled
    } rows[] = {
        {"all times 0: the hold and sustain plateaus share the width", {}, 200, {0, 0, 100, 100, 200, 200}},
        {"equal times: ramps by square roots, plateaus at least 55",
         {1, 0, 1, 1, 1, 0, 1, 1, 1},
         200,
         {0, 35, 83, 117, 165, 200}},
        {"endless sustain with a release", {0, 0, 1, 0, 0, 0, 0, 1, 0.5f}, 200, {0, 0, 35, 35, 71, 200}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        vst_ahdsr_display* d = make_display(0);
        partners p(d);
        p.set(r.values);
        const auto g = layout_of(*d);
        EXPECT_EQ(g.content_width, r.content_width);
        std::vector<CCoord> x;
        for (CCoord v : g.x)
            x.push_back(v - 10);
        EXPECT_EQ(x, r.x);
        d->forget();
    }
}

TEST(AhdsrDisplay, LevelScaleAndPartnerChanges) {
    struct row {
        const char* name;
        bool fixed;
        float peak, sustain;
        double peak_display, sustain_display;
    } rows[] = {
        {"against full scale", true, 0.5f, 0.25f, 1.0 - std::pow(0.5, 0.6), 1.0 - std::pow(0.75, 0.6)},
        {"against the larger level", false, 0.5f, 0.25f, 1.0, 1.0 - std::pow(0.5, 0.6)},
        {"two silent levels against 1, not divided by 0", false, 0.0f, 0.0f, 0.0, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        vst_ahdsr_display* d = make_display(0, r.fixed);
        partners p(d);
        p.set({0, 0, r.peak, 0, 0, 0, 0, r.sustain});
        const auto g = layout_of(*d);
        EXPECT_NEAR(g.peak, r.peak_display, 1e-6);
        EXPECT_NEAR(g.sustain, r.sustain_display, 1e-6);
        // Drawn, the display is clean until a partner moves.
        COffscreenContext picture(320, 180);
        for (CVSTControl* c : p.controls) c->setDirty(false);
        d->draw(&picture);
        EXPECT_FALSE(d->isDirty());
        p.controls[vst_ahdsr_display::decay_time]->setValue(0.5f);
        EXPECT_TRUE(d->isDirty());
        d->forget();
    }
}

TEST(AhdsrDisplay, TimeLabelsDroppedFromTheLeft) {
    struct row {
        const char* name;
        std::vector<float> values;
        std::vector<placed> labels; // right to left
    } rows[] = {
        {"all times 0: of coinciding labels the right one stays; the end reads inf alone",
         {},
         {{203, "inf"}, {108, "0 ms"}, {10, "0 ms"}}},
        {"endless sustain: inf, and inf + the release time at the end",
         {0, 0, 1, 0, 0, 0, 0, 1, 0.5f},
         {{183, "inf +49.500 s"}, {74, "inf"}, {43, "0 ms"}, {10, "0 ms"}}},
        {"times summed along the boundaries",
         {0.001f, 0, 1, 0.002f, 0.003f, 0, 0.01f, 1, 0.01f},
         {{198, "2.574 s"}, {145, "1.584 s"}, {97, "594 ms"}, {22, "99 ms"}}},
    };
    COffscreenContext measure(1, 1);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        vst_ahdsr_display* d = make_display(0);
        partners p(d);
        p.set(r.values);
        vst_ahdsr_display::partner_values v;
        ASSERT_TRUE(d->read_partners(v));
        EXPECT_EQ(d->place_time_labels(&measure, d->layout(v), v), r.labels);
        d->forget();
    }
}

// A display in decibel mode in a frame, at (10, 10), with its partners and a recording listener.
struct in_frame {
    in_frame() {
        driver.attach(frame);
        d->setListener(&listener);
        frame->addView(d);
        gui_test::event_log().clear();
    }
    ~in_frame() { frame->forget(); }

    gui_test::gui_driver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 320, 180), std::make_unique<headless_port>(320, 180));
    gui_test::recording_listener listener;
    vst_ahdsr_display* d = make_display(0);
    partners p{d};
};

TEST(AhdsrDisplay, FullZoomScrollsBetweenTheContentEnds) {
    in_frame f;
    auto& driver = f.driver;
    vst_ahdsr_display* d = f.d;
    f.p.set({0.2f, 0, 1, 0.1f, 0.3f, 0, 0.5f, 0.6f, 0.4f, 0, 1.0f, 1.0f});

    auto g = layout_of(*d);
    EXPECT_EQ(g.content_width, 1600) << "8 times the area";
    EXPECT_EQ(d->scroll_x, 700) << "centred";

    // Panning with the right button: held at both ends.
    driver.drag({CPoint(100, 60), CPoint(100 + 5000, 60)}, kRButton);
    EXPECT_EQ(d->scroll_x, 0);
    layout_of(*d);
    EXPECT_EQ(d->scroll_x, 0) << "the next draw keeps the view";
    driver.drag({CPoint(100, 60), CPoint(100 - 5000, 60)}, kRButton);
    EXPECT_EQ(d->scroll_x, 1400);
    g = layout_of(*d);
    EXPECT_EQ(d->scroll_x, 1400);
    EXPECT_EQ(g.x[5], 10 + 200) << "the content's end at the area's right";
    // Vertically: 300 pixels of content in 100.
    driver.drag({CPoint(100, 60), CPoint(100, 60 - 5000)}, kRButton);
    EXPECT_EQ(d->scroll_y, 200);

    // Command-click: the value back to its default, the view home.
    d->setValue(0.9f);
    gui_test::event_log().clear();
    driver.click(100, 60, kLButton | kCommand);
    EXPECT_FLOAT_EQ(d->getValue(), d->getDefaultValue());
    EXPECT_EQ(gui_test::event_log(), (std::vector<std::string>{"valueChanged tag=7 v=0.5"}));
    layout_of(*d);
    EXPECT_EQ(d->scroll_x, 0);
    EXPECT_EQ(d->scroll_y, 0);
}

TEST(AhdsrDisplay, ZoomSelectionWiderThanTenPixelsZooms) {
    struct row {
        CCoord width;       // pixels selected
        const char* report; // through the horizontal zoom partner, or none
    } rows[] = {{10, nullptr}, {11, "valueChanged tag=110 v=1"}, {100, "valueChanged tag=110 v=0.142857"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.width);
        in_frame f;
        auto& driver = f.driver;
        vst_ahdsr_display* d = f.d;
        // The area's left lies at 20 in the frame.
        driver.mouse_down(50, 60);
        driver.mouse_move(50 + r.width - 1, 60, kLButton);
        EXPECT_EQ(d->selection_x0, 30);
        EXPECT_EQ(d->selection_x1, 30 + r.width - 1);
        driver.mouse_up(50 + r.width - 1, 60);
        std::vector<std::string> expected{"beginEdit tag=7"};
        if (r.report) expected.push_back(r.report);
        expected.push_back("endEdit tag=7");
        EXPECT_EQ(gui_test::event_log(), expected);
        EXPECT_EQ(d->selection_x0, -1);
        EXPECT_EQ(d->selection_x1, -1);
    }
}

TEST(AhdsrDisplay, AreaWithoutWidthSelectsNothing) {
    vst_ahdsr_display* d = make_display(0, true, CRect(10, 10, 10, 110));
    partners p(d);
    CPoint at(50, 50);
    d->onMouseDown(at, kLButton);
    EXPECT_EQ(d->selection_x0, -1);
    d->onMouseUp(at, kLButton);
    COffscreenContext picture(320, 180);
    d->draw(&picture);
    EXPECT_EQ(d->centre_ratio, 0.5f);
    d->forget();
}

// Peak 0.95 above the unity line: red in decibel mode, the line itself red.
TEST(AhdsrDisplay, LevelsAboveUnityInDecibelMode) {
    struct row {
        const char* name;
        int32_t mode;
        float peak;
        CColor plateau_above; // on the hold plateau, above the unity line
        CColor unity;         // the unity line where the envelope is low
    } rows[] = {
        {"decibels, loud", 0, 0.95f, red, red},
        {"decibels, below unity", 0, 0.8f, fill, grid},
        {"percent", 1, 0.95f, fill, black},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        vst_ahdsr_display* d = make_display(r.mode);
        partners p(d);
        p.set({0.01f, 0.5f, r.peak, 0.2f, 0.1f, 0.5f, 0.2f, 0.3f, 0.05f, 0.5f});
        const auto g = layout_of(*d);
        EXPECT_EQ(g.unity_y, 110 - 76);
        COffscreenContext picture(320, 180);
        d->draw(&picture);
        const CCoord hold = 10 + (g.x[1] + g.x[2]) / 2;
        const int32_t peak_y = g.y_of(g.peak);
        if (r.peak > 0.9f) {
            ASSERT_LT(peak_y + 2, g.unity_y);
            EXPECT_EQ(picture.getPixel(hold, 10 + (peak_y + g.unity_y) / 2), r.plateau_above);
        }
        EXPECT_EQ(picture.getPixel(10 + 208, 10 + g.unity_y), r.unity);
        d->forget();
    }
}

TEST(AhdsrDisplay, SelectionFrameAndBoundaries) {
    vst_ahdsr_display* d = make_display(0);
    partners p(d);
    p.set({1, 0, 1, 1, 1, 0, 1, 1, 1});
    d->selection_x0 = 20;
    d->selection_x1 = 60;
    COffscreenContext picture(320, 180);
    d->draw(&picture);
    EXPECT_EQ(picture.getPixel(10 + 10 + 20, 10 + 50), (CColor{185, 113, 0, 255}));
    EXPECT_EQ(picture.getPixel(10 + 10 + 60, 10 + 50), (CColor{185, 113, 0, 255}));
    // Dotted boundaries: every second row from the area's top.
    const auto g = layout_of(*d);
    EXPECT_EQ(picture.getPixel(10 + g.x[2], 10 + 10), grid);
    EXPECT_EQ(picture.getPixel(10 + g.x[3], 10 + 12), grid);
    d->forget();
}

// A description may hand the display any partner value: outside 0..1 (or NaN) it draws as the
// end of the range, so that a zoom of 1000 costs no more than the full zoom of 1 and every draw
// fills a polygon no longer than the graph area is wide.
TEST(AhdsrDisplay, PartnerValuesOutsideTheirRangeDrawAsItsEnd) {
    const float inf = INFINITY;
    struct row {
        size_t partner;
        float given, drawn_as;
    } rows[] = {
        {vst_ahdsr_display::horizontal_zoom, 1000.0f, 1.0f},
        {vst_ahdsr_display::horizontal_zoom, 10000.0f, 1.0f},
        {vst_ahdsr_display::horizontal_zoom, -5.0f, 0.0f},
        {vst_ahdsr_display::horizontal_zoom, NAN, 0.0f},
        {vst_ahdsr_display::vertical_zoom, 1e9f, 1.0f},
        {vst_ahdsr_display::attack_time, inf, 1.0f},
        {vst_ahdsr_display::peak_level, 1e6f, 1.0f},
        {vst_ahdsr_display::sustain_level, -1e6f, 0.0f},
        {vst_ahdsr_display::release_curve, -inf, 0.0f},
        {vst_ahdsr_display::release_time, NAN, 0.0f},
    };
    const std::vector<float> base{0.01f, 0.3f, 0.8f, 0.01f, 0.05f, 0.7f, 0.1f, 0.5f, 0.1f, 0.6f, 0.5f, 0.0f};
    const auto picture_with = [&](size_t partner, float value, vst_ahdsr_display::geometry& g, size_t& points) {
        vst_ahdsr_display* d = make_display(0);
        partners p(d);
        p.set(base);
        p.controls[partner]->setValue(value);
        auto picture = std::make_unique<COffscreenContext>(320, 180);
        d->draw(picture.get());
        g = layout_of(*d);
        points = d->polygon_points;
        d->forget();
        return picture;
    };
    for (const row& r : rows) {
        SCOPED_TRACE("partner " + std::to_string(r.partner) + " at " + std::to_string(r.given));
        vst_ahdsr_display::geometry given, expected;
        size_t given_points = 0, expected_points = 0;
        const auto a = picture_with(r.partner, r.given, given, given_points);
        const auto b = picture_with(r.partner, r.drawn_as, expected, expected_points);
        EXPECT_LE(given.zoom_x, 8.0);
        EXPECT_EQ(given.content_width, expected.content_width);
        EXPECT_LE(given_points, 200u + 16u) << "the graph area is 200 wide";
        std::size_t differing = 0;
        for (CCoord y = 0; y < 180; ++y)
            for (CCoord x = 0; x < 320; ++x) differing += !(a->getPixel(x, y) == b->getPixel(x, y));
        EXPECT_EQ(differing, 0u);
    }
}

// The zoom selection's frame leaves a gap where it would cross a level label.
TEST(AhdsrDisplay, TheSelectionFrameNeverCrossesALevelLabel) {
    vst_ahdsr_display* d = make_display(0);
    partners p(d);
    p.set({1, 0, 1, 1, 1, 0, 1, 1, 1});
    COffscreenContext plain(320, 180);
    d->draw(&plain);
    // The frame's left edge runs down through the middle of the peak's label (the control is at
    // (10, 10) in the picture, its graph area at (10, 10) in the control).
    const auto g = layout_of(*d);
    const CCoord middle = 10 + (g.x[1] + g.x[2]) / 2;
    d->selection_x0 = int32_t(middle - 20);
    d->selection_x1 = 190;
    COffscreenContext framed(320, 180);
    d->draw(&framed);
    const CColor frame{185, 113, 0, 255}, label{85, 213, 80, 255};
    int32_t label_rows = 0, frame_rows = 0;
    for (CCoord y = 20; y < 120; ++y) {
        bool label_row = false;
        for (CCoord x = middle - 3; x <= middle + 3; ++x) label_row = label_row || plain.getPixel(x, y) == label;
        const bool on_frame = framed.getPixel(middle, y) == frame;
        label_rows += label_row;
        frame_rows += on_frame;
        if (label_row) {
            EXPECT_FALSE(on_frame) << "row " << y;
        }
    }
    EXPECT_GT(label_rows, 4);
    EXPECT_GT(frame_rows, 50);
    d->forget();
}

std::vector<std::string>& gui_log() {
    static std::vector<std::string> messages;
    return messages;
}

TEST(AhdsrDisplay, WrongPartnerCountDrawsOnlyTheBackgroundAndLogsOnce) {
    gui_log().clear();
    platform::gui::set_log_hook([](const std::string& m) { gui_log().push_back(m); });
    vst_ahdsr_display* d = make_display(0);
    partners p(d, 11);
    COffscreenContext picture(320, 180, CColor{7, 7, 7, 255});
    d->draw(&picture);
    d->draw(&picture);
    platform::gui::set_log_hook(nullptr);
    for (CCoord y = 10; y < 170; y += 3)
        for (CCoord x = 10; x < 310; x += 3)
            ASSERT_EQ(picture.getPixel(x, y), black) << x << "," << y;
    ASSERT_EQ(gui_log().size(), 1u);
    EXPECT_NE(gui_log()[0].find("ControlParams.size() == 12"), std::string::npos);
    d->forget();
}

} // namespace
