// The control base: taper, stepping, text fitting, highlight and marks, the shared drawing
// rule, copies, and the master and slave controls.
#include "controls/vst_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui/text.h"
#include "gui_driver.h"
#include "probe_bitmap.h"

namespace {

using namespace VST::Controls;
using platform::gui::CFrame;
using platform::gui::COffscreenContext;
using platform::gui::headless_port;

// Exposes the stored value and counts its drawings, which follow the shared rule.
class test_control : public CVSTControl {
public:
    using CVSTControl::CVSTControl;
    float stored() const { return value_; }
    void store(float v) { value_ = v; }
    void draw(CDrawContext* context) override {
        ++draws;
        draw_background_and_handle(context, handle_rect);
    }
    int draws = 0;
    CRect handle_rect;
};

struct released {
    void operator()(platform::gui::CBaseObject* o) const { o->forget(); }
};
template <class T>
using held = std::unique_ptr<T, released>;

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

TEST(CVSTControl, TaperTranslatesBetweenOutsideAndStoredValue) {
    struct row {
        double taper;
        float set;
        float expected_stored;
        float expected_read;
    };
    const row rows[] = {
        {1.0, 0.3f, 0.3f, 0.3f},       // exact, no power taken
        {2.0, 0.5f, 0.25f, 0.5f},
        {3.0, 0.001f, 1e-9f, 0.001f},  // round trip within single precision
        {0.0, 0.5f, 0.5f, 0.5f},       // a taper that makes no sense acts as 1
        {-2.0, 0.5f, 0.5f, 0.5f},
        {std::nan(""), 0.5f, 0.5f, 0.5f},
        {std::numeric_limits<double>::infinity(), 0.5f, 0.5f, 0.5f},
    };
    for (const row& r : rows) {
        test_control c(CRect(0, 0, 10, 10));
        c.taper = r.taper;
        c.setValue(r.set);
        EXPECT_FLOAT_EQ(c.stored(), r.expected_stored) << "taper " << r.taper;
        EXPECT_FLOAT_EQ(c.getValue(), r.expected_read) << "taper " << r.taper;
    }
    test_control exact(CRect(0, 0, 10, 10));
    exact.setValue(0.3f);
    EXPECT_EQ(exact.getValue(), 0.3f);
}

int g_callback_calls = 0;
std::vector<double> g_directions;
double counting_step(double direction, double value, double scale, double) {
    ++g_callback_calls;
    g_directions.push_back(direction);
    return value + direction / scale;
}

TEST(CVSTControl, StepValueMovesByWholeUnitsAndClamps) {
    struct row {
        const char* name;
        double scale;
        uint32_t style;
        bool callback;
        float start;
        double steps;
        float expected;
        int calls;
    };
    const row rows[] = {
        {"up one unit from the middle", 127, 0, false, 0.5f, 1, 65.0f / 127, 0},
        {"down at the bottom stays", 127, 0, false, 0.0f, -1, 0.0f, 0},
        {"up past the top clamps", 10, 0, false, 0.95f, 3, 1.0f, 0},
        {"style bit 14 changes nothing", 127, style::no_mouse, false, 0.5f, 1, 0.5f, 0},
        {"style bit 15 changes nothing", 127, style::no_stepping, false, 0.5f, 1, 0.5f, 0},
        {"scale 0 changes nothing", 0, 0, false, 0.5f, 1, 0.5f, 0},
        {"callback three times up", 100, 0, true, 0.5f, 3, 0.53f, 3},
        {"callback twice down, steps truncated", 100, 0, true, 0.5f, -2.9, 0.48f, 2},
        {"callback not called for 0", 100, 0, true, 0.5f, 0.4, 0.5f, 0},
        {"a billion steps end at the range end", 100, 0, true, 0.5f, 1e9, 1.0f, 50},
        {"a billion steps down end at the start", 100, 0, true, 0.5f, -1e9, 0.0f, 50},
    };
    for (const row& r : rows) {
        test_control c(CRect(0, 0, 10, 10));
        c.value_scale = r.scale;
        c.style = r.style;
        if (r.callback) c.step_callback = &counting_step;
        c.store(r.start);
        g_callback_calls = 0;
        g_directions.clear();
        c.step_value(r.steps);
        EXPECT_NEAR(c.stored(), r.expected, 1e-5) << r.name;
        // Each call moves one unit, so the range end comes after about 50 of them.
        if (r.calls >= 50)
            EXPECT_LE(g_callback_calls, 51) << r.name;
        else
            EXPECT_EQ(g_callback_calls, r.calls) << r.name;
        for (double d : g_directions) EXPECT_EQ(d, r.steps > 0 ? 1.0 : -1.0) << r.name;
    }
}

TEST(CVSTControl, StepValueOnGridSnapsTowardsTheStep) {
    struct row {
        const char* name;
        float start_units;
        int32_t steps;
        int32_t grid;
        bool callback;
        float expected_units;
    };
    const row rows[] = {
        {"9 + 4 on grid 4", 9, 4, 4, false, 12},
        {"9 - 4 on grid 4", 9, -4, 4, false, 8},
        {"8 - 4 on grid 4", 8, -4, 4, false, 4},
        {"9 + 4 through the callback", 9, 4, 4, true, 12},
        {"grid 0 snaps to nothing, up", 9, 4, 0, false, 13},
        {"grid 0 snaps to nothing, down", 9, -4, 0, false, 5},
        {"a negative grid snaps to nothing", 9, -4, -3, false, 5},
        {"below the range clamps", 2, -8, 4, false, 0},
    };
    for (const row& r : rows) {
        test_control c(CRect(0, 0, 10, 10));
        c.value_scale = 127;
        if (r.callback) c.step_callback = &counting_step;
        c.store(r.start_units / 127);
        c.step_value_on_grid(r.steps, r.grid);
        EXPECT_NEAR(c.stored() * 127, r.expected_units, 1e-3) << r.name;
    }
    // A value that is no number never reaches a conversion to an integer.
    test_control c(CRect(0, 0, 10, 10));
    c.value_scale = 127;
    c.store(nan_f);
    c.step_value_on_grid(4, 4);
    c.step_value(1);
    EXPECT_TRUE(std::isnan(c.stored()));
}

TEST(CVSTControl, FitTextCutsWholeCharactersWithDots) {
    COffscreenContext context(100, 20);
    context.setFont(platform::gui::test_font_name, 10);  // every glyph advances 5 pixels
    ASSERT_EQ(context.getStringWidth("abcdef"), 30);
    struct row {
        const char* text;
        CCoord width;
        const char* expected;
    };
    const row rows[] = {
        {"", 0, ""},
        {"abcdef", 30, "abcdef"},              // fits: unchanged
        {"abcdef", 25, "ab..."},
        {"abcd", 15, ""},                       // not even as "..." with a letter
        {"Kl\xC3\xA4ngen", 25, "Kl..."},        // cut before the umlaut, never through it
        {"Kl\xC3\xA4ngen", 30, "Kl\xC3\xA4..."},
    };
    for (const row& r : rows) {
        const std::string fitted = CVSTControl::fit_text(&context, r.width, r.text);
        EXPECT_EQ(fitted, r.expected) << r.text << " in " << r.width;
        EXPECT_EQ(platform::gui::valid_utf8(fitted), fitted);
    }
}

// A frame on the headless port with the control in it, drawn once so that everything is clean.
struct framed {
    gui_test::gui_driver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 60), std::make_unique<headless_port>(100, 60));
    framed() {
        driver.attach(frame);
    }
    ~framed() { frame->forget(); }
};

TEST(CVSTControl, HighlightRedrawsOnChangeAndMarksAlways) {
    framed f;
    auto* c = new test_control(CRect(10, 10, 30, 30));
    f.frame->addView(c);
    f.driver.idle();
    c->draws = 0;
    struct step {
        void (CVSTControl::*call)();
        int draws_after;
    };
    const step steps[] = {
        {&CVSTControl::setHighlight, 1}, {&CVSTControl::setHighlight, 1}, {&CVSTControl::clearHighlight, 2},
        {&CVSTControl::clearHighlight, 2}, {&CVSTControl::setMarked, 3}, {&CVSTControl::setMarked, 4},
        {&CVSTControl::clearMarked, 5},
    };
    for (const step& s : steps) {
        (c->*s.call)();
        f.driver.idle();
        EXPECT_EQ(c->draws, s.draws_after);
    }
}

// A probe picture that reads as if it were cut 100 rows lower: the alternates are told apart
// from the plain bitmaps by the source they report.
CBitmap* lower_probe(CCoord width, CCoord height) {
    std::vector<CColor> pixels;
    for (CCoord y = 0; y < height; ++y)
        for (CCoord x = 0; x < width; ++x) pixels.push_back(gui_test::probe_colour(x, y + 100));
    auto* b = new CBitmap(width, height);
    b->loadFromPixels(width, height, pixels.data());
    return b;
}

TEST(CVSTControl, AClickOnADisabledControlOnlyClearsTheFocusView) {
    framed f;
    auto* c = new test_control(CRect(10, 10, 30, 30));
    auto* other = new test_control(CRect(40, 10, 60, 30));
    f.frame->addView(c);
    f.frame->addView(other);
    f.frame->setFocusView(other);
    c->setEnabled(false);
    EXPECT_TRUE(c->isDirty());  // the change redraws
    EXPECT_EQ(f.driver.mouse_down(15, 15), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(f.frame->getFocusView(), nullptr);
    c->setEnabled(true);
    f.frame->setFocusView(other);
    EXPECT_NE(f.driver.mouse_down(15, 15), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(f.frame->getFocusView(), other);
}

TEST(CVSTControl, DrawingRulePicksAlternatesAndHandleMode) {
    held<CBitmap> back(gui_test::make_probe_bitmap(200, 200));
    held<CBitmap> alt_back(lower_probe(200, 100));
    held<CBitmap> handle(gui_test::make_probe_bitmap(200, 200));
    held<CBitmap> alt_handle(lower_probe(200, 100));
    struct row {
        const char* name;
        bool highlight;
        bool with_alternates;
        CPoint background_source;  // at the control's top-left
        CPoint handle_source;      // at the handle's top-left
    };
    const row rows[] = {
        {"plain", false, true, {0, 0}, {100, 0}},
        {"highlighted", true, true, {0, 100}, {100, 100}},
        {"highlighted without alternates", true, false, {0, 0}, {100, 0}},
    };
    for (const row& r : rows) {
        control_setup setup;
        setup.bitmaps = {r.with_alternates ? alt_back.get() : nullptr, handle.get(),
                         r.with_alternates ? alt_handle.get() : nullptr, nullptr};
        setup.bitmap_offsets = {CPoint(0, 0), CPoint(100, 0), CPoint(), CPoint()};
        test_control c(CRect(0, 0, 40, 40), nullptr, 0, back.get(), setup);
        c.handle_rect = CRect(20, 20, 30, 30);
        if (r.highlight) c.setHighlight();
        COffscreenContext out(40, 40);
        c.setValue(0.7f);
        c.draw(&out);
        EXPECT_EQ(gui_test::source_at(out.getPixel(0, 0)), r.background_source) << r.name;
        EXPECT_EQ(gui_test::source_at(out.getPixel(20, 20)), r.handle_source) << r.name;
        EXPECT_FALSE(c.isDirty()) << r.name;  // recorded as drawn
    }
    // Style bit 19 blends the handle at `alpha`: the pixel is no longer the probe's own.
    control_setup setup;
    setup.bitmaps[1] = handle.get();
    setup.bitmap_offsets[1] = CPoint(100, 0);
    setup.style = style::handle_alpha_blend;
    setup.alpha = 0;
    test_control blended(CRect(0, 0, 40, 40), nullptr, 0, back.get(), setup);
    blended.handle_rect = CRect(20, 20, 30, 30);
    COffscreenContext out(40, 40);
    blended.draw(&out);
    EXPECT_EQ(gui_test::source_at(out.getPixel(20, 20)), CPoint(20, 20));  // alpha 0: background shows
}

TEST(CVSTControl, BitmapsAreRetainedAndCopiesStartAtDefaults) {
    held<CBitmap> bitmap(gui_test::make_probe_bitmap(4, 4));
    control_setup setup;
    setup.bitmaps = {bitmap.get(), bitmap.get(), nullptr, bitmap.get()};
    setup.style = 0x1234;
    setup.value_scale = 127;
    auto* c = new test_control(CRect(1, 2, 30, 40), nullptr, 77, nullptr, setup);
    EXPECT_EQ(bitmap->getNbReference(), 4);
    c->taper = 2;
    c->setHighlight();
    c->setValue(0.5f);

    CVSTControl* copy = c->newCopy();
    EXPECT_EQ(bitmap->getNbReference(), 4);  // the copy holds no bitmaps
    EXPECT_EQ(copy->getTag(), 77);
    EXPECT_EQ(copy->getViewSize(), CRect(1, 2, 30, 40));
    EXPECT_EQ(copy->getValue(), 0.25f);  // the stored value, read without taper
    EXPECT_EQ(copy->style, 0u);
    EXPECT_EQ(copy->taper, 1.0);
    EXPECT_EQ(copy->value_scale, 0.0);
    EXPECT_FALSE(copy->highlight);
    EXPECT_EQ(copy->get_bitmap(0), nullptr);
    copy->forget();
    c->forget();
    EXPECT_EQ(bitmap->getNbReference(), 1);
}

TEST(CVSTMasterControl, DirtyWhenASlaveMovedAndSlavesStayHidden) {
    framed f;
    auto* master = new CVSTMasterControl(CRect(10, 10, 50, 50));
    auto* x = new CVSTSlaveControl(CRect(10, 10, 50, 50), nullptr, 1, master);
    auto* y = new CVSTSlaveControl(CRect(10, 10, 50, 50), nullptr, 2, master);
    f.frame->addView(master);
    f.frame->addView(x);
    f.frame->addView(y);
    f.driver.idle();
    master->setDirty(false);
    ASSERT_EQ(master->get_slaves(), (std::vector<CVSTSlaveControl*>{x, y}));

    EXPECT_FALSE(master->isDirty());
    y->setValue(0.8f);
    EXPECT_TRUE(master->isDirty());
    EXPECT_FALSE(y->isDirty());  // never drawn on its own
    master->setDirty(false);     // drawing the master records its slaves
    EXPECT_FALSE(master->isDirty());

    // Invisible slaves on top take no hits; their marks do nothing.
    EXPECT_EQ(f.frame->viewUnder(CPoint(20, 20)), master);
    y->setHighlight();
    y->setMarked();
    EXPECT_FALSE(y->highlight);
    EXPECT_FALSE(y->marked);
}

TEST(CVSTMasterControl, EitherSideMayGoFirst) {
    {
        auto* master = new CVSTMasterControl(CRect(0, 0, 10, 10));
        auto* a = new CVSTSlaveControl(CRect(0, 0, 10, 10), nullptr, 1, master);
        auto* b = new CVSTSlaveControl(CRect(0, 0, 10, 10), nullptr, 2, master);
        a->forget();
        EXPECT_EQ(master->get_slaves(), std::vector<CVSTSlaveControl*>{b});
        b->setValue(0.3f);
        EXPECT_TRUE(master->isDirty());
        master->forget();
        EXPECT_EQ(b->get_master(), nullptr);
        b->forget();
    }
    // Destroyed with their frame, in tree order.
    framed f;
    auto* master = new CVSTMasterControl(CRect(0, 0, 10, 10));
    f.frame->addView(new CVSTSlaveControl(CRect(0, 0, 10, 10), nullptr, 1, master));
    f.frame->addView(master);
}

} // namespace
