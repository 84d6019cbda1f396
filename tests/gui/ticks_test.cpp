// The toolkit clock under the driver's fake clock: a repeat-while-held view on the rule of the
// step and kick buttons (first repeat 500 ms after the press, then every 100 ms, only as move
// events arrive), also across the 32-bit wrap.
#include "gui/ticks.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "gui/frame.h"
#include "gui_driver.h"

namespace {

using namespace platform::gui;

class repeat_view : public CView {
public:
    explicit repeat_view(const CRect& size) : CView(size) {}

    CMouseEventResult onMouseDown(CPoint&, const int32_t&) override {
        next_repeat_ = ticks_between(0, int32_t(uint32_t(getFrame()->getTicks()) + 500u));
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint&, const int32_t& buttons) override {
        if (!(buttons & kLButton)) return kMouseEventNotHandled;
        const int32_t now = getFrame()->getTicks();
        if (ticks_between(next_repeat_, now) > 0) {
            next_repeat_ = ticks_between(0, int32_t(uint32_t(next_repeat_) + 100u));
            repeats.push_back(ticks_between(pressed_at, now));
        }
        return kMouseEventHandled;
    }

    int32_t pressed_at = 0;
    std::vector<int32_t> repeats; // ms after the press

private:
    int32_t next_repeat_ = 0;
};

TEST(Ticks, RepeatsOnMovesAfter500MsThenEvery100Ms) {
    struct row {
        const char* name;
        int32_t start;
        std::vector<int32_t> moves; // ms after the press
        std::vector<int32_t> repeats;
    };
    const row rows[] = {
        {"steady moves", 1000, {100, 400, 500, 501, 550, 600, 601, 701, 702, 801}, {501, 601, 701, 801}},
        {"not at exactly 500", 1000, {500}, {}},
        {"a late move repeats once and catches up on later moves", 1000, {900, 901, 902, 903, 904},
         {900, 901, 902, 903, 904}},
        {"no moves, no repeats", 1000, {}, {}},
        {"across the 32-bit wrap", INT32_MAX - 550, {499, 501, 600, 602}, {501, 602}},
    };
    for (const row& r : rows) {
        gui_test::gui_driver driver(r.start);
        auto* frame = new CFrame(CRect(0, 0, 100, 100), std::make_unique<headless_port>(100, 100));
        driver.attach(frame);
        auto* view = new repeat_view(CRect(0, 0, 100, 100));
        frame->addView(view);
        view->pressed_at = frame->getTicks();
        driver.mouse_down(10, 10);
        int32_t elapsed = 0;
        for (int32_t at : r.moves) {
            driver.advance_ms(at - elapsed);
            elapsed = at;
            driver.mouse_move(10, 10, kLButton);
        }
        driver.mouse_up(10, 10);
        EXPECT_EQ(view->repeats, r.repeats) << r.name;
        frame->forget();
    }
}

} // namespace
