// The step displays on real step modulator and step sequencer modules, driven as the toolkit
// drives them (press, moves, release in the display's coordinates) and drawn into an image:
// the grids, the bars, painting, lines, the messages to the listener, the sequencer's Shift
// adjustment and its changed flag.
#include "editor/modulation/step_displays.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/draw_context.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace step_displays_tests {

using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::kLButton;
using platform::gui::kRButton;
using platform::gui::kShift;
using VST::quendel::step_mod_display;
using VST::quendel::step_seq_display;

constexpr CColor bar{200, 40, 40, 255};
constexpr CColor zero_line{40, 200, 40, 255};
constexpr CColor beat{250, 250, 0, 255};
constexpr CColor step_dot{0, 120, 250, 255};
constexpr CColor line{255, 255, 255, 255};
constexpr CColor shadow{90, 90, 90, 255};
constexpr CColor ground{0, 0, 0, 255};
constexpr int32_t base = 0x10000;

struct received {
    int32_t id;
    double value;  // the double the data points to, or -1 without data
};

class messages : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        got.push_back({id, data ? *static_cast<double*>(data) : -1.0});
        return 0;
    }
    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (const received& r : got) out.push_back(r.id - base);
        return out;
    }
    std::vector<received> got;
};

// The step modulator view's display: (6, 34, 328, 135), W 322, H 101, k 0.01.
const CRect mod_rect{6, 34, 328, 135};
// The step sequencer view's: H 64, k 1/63.
const CRect seq_rect{6, 34, 328, 98};

struct mod_fixture {
    explicit mod_fixture(int32_t steps = 16, bool bipolar = false, const CRect& rect = mod_rect)
        : module(dsp::sampler::step_sequenzer_modifier_module::create_for_rack("STEP", bipolar, nullptr)),
          display(new step_mod_display(rect, &listener, nullptr, CPoint(6, 34), CPoint(6, 208), 0, base, bar,
                                       zero_line, beat, step_dot, *module, line, shadow)) {
        module->set_step_count(steps);
        for (int32_t i = 0; i < 128; ++i) module->set_step(i, 0.0f);
    }
    ~mod_fixture() { display->forget(); }
    mod_fixture(const mod_fixture&) = delete;
    mod_fixture& operator=(const mod_fixture&) = delete;

    std::unique_ptr<platform::gui::COffscreenContext> draw() {
        auto image = std::make_unique<platform::gui::COffscreenContext>(340, 140, ground);
        display->draw(image.get());
        return image;
    }
    void down(CCoord x, CCoord y, int32_t buttons) {
        CPoint p(x, y);
        display->onMouseDown(p, buttons);
    }
    void move(CCoord x, CCoord y, int32_t buttons) {
        CPoint p(x, y);
        display->onMouseMoved(p, buttons);
    }
    void up(CCoord x, CCoord y) {
        CPoint p(x, y);
        display->onMouseUp(p, 0);
    }
    std::vector<float> steps(int32_t n) const {
        std::vector<float> out;
        for (int32_t i = 0; i < n; ++i) out.push_back(module->get_step(i));
        return out;
    }

    messages listener;
    std::unique_ptr<dsp::sampler::step_sequenzer_modifier_module> module;
    step_mod_display* display;
};

struct seq_fixture {
    explicit seq_fixture(int32_t steps = 16, int32_t grid = 4)
        : module(dsp::sampler::step_sequenzer_midi_module::create_for_rack("SEQ", nullptr)),
          display(new step_seq_display(seq_rect, &listener, nullptr, CPoint(6, 34), 0, base, bar, beat, step_dot,
                                       *module, line, shadow)) {
        module->set_step_count(steps);
        module->set_grid_normalized(float(grid - 1) / 15.0f);
        for (int32_t i = 0; i < 128; ++i) module->set_step(i, 0.0f);
        module->set_changed(false);
    }
    ~seq_fixture() { display->forget(); }
    seq_fixture(const seq_fixture&) = delete;
    seq_fixture& operator=(const seq_fixture&) = delete;

    void down(CCoord x, CCoord y, int32_t buttons) {
        CPoint p(x, y);
        display->onMouseDown(p, buttons);
    }
    void move(CCoord x, CCoord y, int32_t buttons) {
        CPoint p(x, y);
        display->onMouseMoved(p, buttons);
    }
    void up(CCoord x, CCoord y) {
        CPoint p(x, y);
        display->onMouseUp(p, 0);
    }
    std::unique_ptr<platform::gui::COffscreenContext> draw() {
        auto image = std::make_unique<platform::gui::COffscreenContext>(340, 140, ground);
        display->draw(image.get());
        return image;
    }

    messages listener;
    std::unique_ptr<dsp::sampler::step_sequenzer_midi_module> module;
    step_seq_display* display;
};

// The columns of the grid's lines in the display's top row, by colour.
std::vector<CCoord> columns_of(const platform::gui::COffscreenContext& image, const CRect& r, const CColor& c) {
    std::vector<CCoord> out;
    for (CCoord x = r.left; x < r.right; ++x)
        if (image.getPixel(x, r.top) == c) out.push_back(x);
    return out;
}

TEST(StepModDisplay, GeometryOfTheViewsDisplay) {
    mod_fixture f(16);
    EXPECT_DOUBLE_EQ(f.display->value_per_pixel, 0.01);
    struct row {
        int32_t steps;
        int32_t i;
        CCoord x;
    };
    // left + trunc(i x 322 / N).
    const row edges[] = {{16, 0, 6}, {16, 1, 26}, {16, 16, 328}, {3, 1, 113}, {3, 2, 220}, {128, 127, 325}};
    for (const row& r : edges) {
        f.module->set_step_count(r.steps);
        EXPECT_EQ(f.display->step_edge(r.i), r.x) << r.steps << " steps, edge " << r.i;
    }
    f.module->set_step_count(16);
    EXPECT_EQ(f.display->row_of(1.0), 34);
    EXPECT_EQ(f.display->row_of(0.0), 134);
    EXPECT_EQ(f.display->centre_row(), 84);
    EXPECT_DOUBLE_EQ(f.display->value_at(34), 1.0);
    EXPECT_DOUBLE_EQ(f.display->value_at(20), 1.0);
    EXPECT_DOUBLE_EQ(f.display->value_at(200), 0.0);
    // A column just left of the display still lies in step 0; further left, in none.
    EXPECT_EQ(f.display->step_at(5), 0);
    EXPECT_EQ(f.display->step_at(-20), -1);
    EXPECT_EQ(f.display->step_at(328), 16);
    // Step counts beyond the module's range are held to it before any step is read.
    f.module->set_step_count(0);
    EXPECT_EQ(f.display->step_count(), 1);
}

TEST(StepModDisplay, GridLinesByStepCount) {
    struct row {
        int32_t steps;
        std::vector<CCoord> beats;
        std::vector<CCoord> step_lines;
    };
    const row rows[] = {
        {1, {}, {}},
        {4, {}, {86, 167, 247}},
        {8, {167}, {46, 86, 126, 207, 247, 287}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.steps);
        mod_fixture f(r.steps);
        const auto image = f.draw();
        EXPECT_EQ(columns_of(*image, mod_rect, beat), r.beats);
        EXPECT_EQ(columns_of(*image, mod_rect, step_dot), r.step_lines);
    }
    // 100 steps: the beat lines only, at every 4th step.
    mod_fixture f(100);
    const auto image = f.draw();
    EXPECT_EQ(columns_of(*image, mod_rect, beat).size(), 24u);
    EXPECT_TRUE(columns_of(*image, mod_rect, step_dot).empty());
    EXPECT_EQ(image->getPixel(f.display->step_edge(4), 35), ground);  // dots every second row
}

TEST(StepModDisplay, BarsUnipolarAndBipolar) {
    mod_fixture f(4);
    f.module->set_step(1, 1.0f);
    f.module->set_step(2, 0.5f);
    auto image = f.draw();
    // Step 0 (value 0) shows no bar; step 1 (value 1) fills from the top row to the bottom.
    EXPECT_EQ(image->getPixel(40, 133), ground);
    EXPECT_EQ(image->getPixel(120, 34), bar);
    EXPECT_EQ(image->getPixel(120, 134), bar);
    EXPECT_EQ(image->getPixel(200, 83), ground);
    EXPECT_EQ(image->getPixel(200, 84), bar);

    mod_fixture bi(4, true);
    bi.module->set_step(0, 0.5f);
    bi.module->set_step(1, 1.0f);
    bi.module->set_step(2, 0.0f);
    image = bi.draw();
    // 0.5 lies on the centre row: no bar, the zero line there; 1 grows up and 0 down from it.
    EXPECT_EQ(image->getPixel(40, 83), ground);
    EXPECT_EQ(image->getPixel(40, 85), ground);
    EXPECT_EQ(image->getPixel(120, 34), bar);
    EXPECT_EQ(image->getPixel(120, 85), ground);
    EXPECT_EQ(image->getPixel(200, 133), bar);
    EXPECT_EQ(image->getPixel(120, 84), zero_line);  // over the bars
    EXPECT_EQ(image->getPixel(200, 84), zero_line);
}

TEST(StepModDisplay, LeftDragPaintsTheStepUnderThePointer) {
    mod_fixture f(16);
    f.down(30, 84, kLButton);  // step 1, value 0.5
    f.move(50, 10, kLButton);  // step 2, above the display: 1
    f.move(70, 300, kLButton); // step 3, below: 0
    f.move(400, 50, kLButton); // beyond the right edge: nothing, no message
    EXPECT_EQ(f.steps(4), (std::vector<float>{0.0f, 0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(f.listener.ids(), (std::vector<int32_t>{1, 3, 1, 3, 1, 3}));
    EXPECT_DOUBLE_EQ(f.listener.got[2].value, 1.0);
    EXPECT_DOUBLE_EQ(f.listener.got[3].value, 2.0);
    // A press during the gesture changes nothing.
    f.down(110, 34, kRButton);
    EXPECT_FALSE(f.display->drawing_line);
    EXPECT_EQ(f.module->get_step(5), 0.0f);
    f.up(400, 50);
    EXPECT_EQ(f.listener.ids(), (std::vector<int32_t>{1, 3, 1, 3, 1, 3, 2, 4}));
    EXPECT_FALSE(f.display->painting);
}

TEST(StepModDisplay, RightButtonLinesApplyAtTheRelease) {
    struct row {
        const char* name;
        std::vector<CPoint> path;
        std::vector<float> steps;  // the first four
    };
    // 4 steps over 322 columns: step i from 6 + 80.5 i; rows 34 (1) to 134 (0).
    const row rows[] = {
        {"a click without movement sets the step under it", {{100, 84}}, {0.0f, 0.5f, 0.0f, 0.0f}},
        {"left to right", {{10, 134}, {300, 34}}, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}},
        {"right to left runs from the left end too", {{300, 34}, {10, 134}}, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}},
        // From column -200 (step -2) to 250 (step 3): the steps that exist take their share.
        {"from left of the display, step 0 first", {{-200, 134}, {250, 34}}, {0.4f, 0.6f, 0.8f, 1.0f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        mod_fixture f(4);
        f.down(r.path.front().x, r.path.front().y, kRButton);
        for (const CPoint& p : r.path) f.move(p.x, p.y, kRButton);
        EXPECT_EQ(f.steps(4), std::vector<float>(4, 0.0f));  // nothing before the release
        EXPECT_TRUE(f.display->show_line);
        f.up(r.path.back().x, r.path.back().y);
        const std::vector<float> got = f.steps(4);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], r.steps[i], 1e-6) << i;
        EXPECT_FALSE(f.display->show_line);
        ASSERT_GE(f.listener.got.size(), 2u);
        EXPECT_EQ(f.listener.got[f.listener.got.size() - 2].id, base + 2);
        EXPECT_EQ(f.listener.got.back().id, base + 4);
    }
}

TEST(StepModDisplay, ADisplayUnderTwoRowsDrawsItsGroundAndEditsNothing) {
    mod_fixture f(4, false, CRect(6, 34, 328, 35));
    f.module->set_step(0, 1.0f);
    EXPECT_NO_FATAL_FAILURE(f.draw());
    f.down(20, 34, kLButton);
    f.move(100, 34, kLButton);
    f.up(100, 34);
    EXPECT_EQ(f.steps(2), (std::vector<float>{1.0f, 0.0f}));
}

// ---- the step sequencer's ------------------------------------------------------------------------

TEST(StepSeqDisplay, BeatLinesFollowTheModulesGrid) {
    struct row {
        int32_t grid;
        std::size_t beats;
        std::size_t step_lines;
    };
    const row rows[] = {{4, 3, 12}, {1, 15, 0}, {16, 0, 15}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.grid);
        seq_fixture f(16, r.grid);
        const auto image = f.draw();
        EXPECT_EQ(columns_of(*image, seq_rect, beat).size(), r.beats);
        EXPECT_EQ(columns_of(*image, seq_rect, step_dot).size(), r.step_lines);
    }
    seq_fixture f(16, 4);
    const auto image = f.draw();
    EXPECT_EQ(columns_of(*image, seq_rect, beat),
              (std::vector<CCoord>{f.display->step_edge(4), f.display->step_edge(8), f.display->step_edge(12)}));
}

TEST(StepSeqDisplay, EveryWrittenStepMarksTheModuleChanged) {
    seq_fixture f;
    // A gesture that writes nothing raises nothing.
    f.down(400, 50, kLButton);
    f.move(420, 60, kLButton);
    f.up(420, 60);
    EXPECT_FALSE(f.module->is_changed());
    f.down(30, 34, kLButton);
    EXPECT_EQ(f.module->get_step(1), 1.0f);
    EXPECT_TRUE(f.module->is_changed());
    f.up(30, 34);
    f.module->set_changed(false);
    f.down(10, 97, kRButton);
    f.move(327, 34, kRButton);
    EXPECT_FALSE(f.module->is_changed());
    f.up(327, 34);
    EXPECT_TRUE(f.module->is_changed());
    EXPECT_EQ(f.module->get_step(15), 1.0f);
}

TEST(StepSeqDisplay, ShiftFineTunesTheStepItLockedOnto) {
    seq_fixture f;
    f.module->set_step(2, 0.5f);  // 63.5 units
    const CCoord x2 = 50;         // step 2
    f.down(x2, 66, kLButton);     // paints step 2 with the row's value first
    const float painted = f.module->get_step(2);
    f.move(x2, 66, kLButton | kShift);  // shift goes down: locks step 2
    ASSERT_TRUE(f.display->fine_adjust);
    EXPECT_EQ(f.display->fine_step, 2);
    f.move(x2 + 30, 63, kLButton | kShift);  // 3 rows: nothing yet, and sideways is ignored
    EXPECT_EQ(f.module->get_step(2), painted);
    f.move(x2 + 60, 54, kLButton | kShift);  // 12 rows up: +4 units
    EXPECT_FLOAT_EQ(f.module->get_step(2), (painted * 127.0f + 4.0f) / 127.0f);
    EXPECT_EQ(f.module->get_step(4), 0.0f);
    f.move(x2, -1000, kLButton | kShift);  // far up: exactly 1, and no further
    EXPECT_EQ(f.module->get_step(2), 1.0f);
    f.move(x2, -2000, kLButton | kShift);
    EXPECT_EQ(f.module->get_step(2), 1.0f);
    // Shift up: painting again, the step under the pointer.
    f.move(130, 97, kLButton);
    EXPECT_FALSE(f.display->fine_adjust);
    EXPECT_EQ(f.module->get_step(6), 0.0f);
    f.move(131, 34, kLButton);
    EXPECT_EQ(f.module->get_step(6), 1.0f);
    f.up(131, 34);

    // Locked outside the steps: neither read nor written.
    seq_fixture out;
    out.down(20, 50, kLButton);
    out.module->set_changed(false);
    out.move(500, 50, kLButton | kShift);
    out.move(500, 10, kLButton | kShift);
    EXPECT_FALSE(out.module->is_changed());
    out.up(500, 10);
}

} // namespace step_displays_tests
