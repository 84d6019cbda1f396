// Event dispatch of the frame, as tables: each row builds a small tree, sends events and
// compares what the views were told.
#include "gui/frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "gui/drag_container.h"
#include "gui_driver.h"
#include "probe_control.h"

namespace {

using namespace platform::gui;
using gui_test::event_log;
using gui_test::gui_driver;
using gui_test::probe_control;

using log_lines = std::vector<std::string>;

CFrame* make_frame(CCoord width = 200, CCoord height = 150) {
    return new CFrame(CRect(0, 0, width, height), std::make_unique<headless_port>(width, height));
}

probe_control* add_probe(CViewContainer& parent, const char* name, const CRect& size,
                         CMouseEventResult down = kMouseEventHandled) {
    auto* p = new probe_control(name, size);
    p->down_result = down;
    parent.addView(p);
    return p;
}

// A container at (100, 50) with a child "c" at (10, 20, 40, 60) of its own coordinates.
probe_control* add_nested(CFrame& frame) {
    auto* box = new CViewContainer(CRect(100, 50, 180, 140), &frame);
    frame.addView(box);
    return add_probe(*box, "c", CRect(10, 20, 40, 60));
}

struct event_row {
    const char* name;
    std::function<void(CFrame&)> build;
    std::function<void(gui_driver&)> events;
    log_lines expected;
};

void run_rows(const std::vector<event_row>& rows, int32_t start_ticks = 100000) {
    for (const event_row& row : rows) {
        SCOPED_TRACE(row.name);
        gui_driver driver(start_ticks);
        CFrame* frame = make_frame();
        row.build(*frame);
        driver.attach(frame);
        event_log().clear();
        row.events(driver);
        EXPECT_EQ(event_log(), row.expected);
        frame->forget();
    }
}

TEST(FrameMouse, CaptureHoverAndHits) {
    const auto two_stacked = [](CMouseEventResult top) {
        return [top](CFrame& f) {
            add_probe(f, "b", CRect(0, 0, 50, 50));
            add_probe(f, "a", CRect(0, 0, 50, 50), top);
        };
    };
    run_rows({
        {"result 1 captures moves and the release, also outside the view",
         [](CFrame& f) { add_probe(f, "a", CRect(0, 0, 50, 50)); },
         [](gui_driver& d) {
             d.mouse_down(10, 10);
             d.mouse_move(120, 90, kLButton);
             d.mouse_up(130, 95);
             d.mouse_move(140, 95);
         },
         {"a.down 10,10 b=0x2", "a.moved 120,90 b=0x2", "a.up 130,95 b=0x2"}},
        {"result 3 ends the gesture at the press", two_stacked(kMouseDownEventHandledButDontNeedMovedOrUpEvents),
         [](gui_driver& d) {
             d.mouse_down(10, 10);
             d.mouse_move(120, 90, kLButton);
             d.mouse_up(120, 90);
         },
         {"a.down 10,10 b=0x2"}},
        {"result 2 lets the press through to the view below", two_stacked(kMouseEventNotHandled),
         [](gui_driver& d) {
             d.mouse_down(10, 10);
             d.mouse_move(12, 12, kLButton);
             d.mouse_up(12, 12);
         },
         {"a.down 10,10 b=0x2", "b.down 10,10 b=0x2", "b.moved 12,12 b=0x2", "b.up 12,12 b=0x2"}},
        {"result 2 with nothing below captures nothing; the move is hover",
         [](CFrame& f) { add_probe(f, "a", CRect(0, 0, 50, 50), kMouseEventNotHandled); },
         [](gui_driver& d) {
             d.mouse_down(10, 10);
             d.mouse_move(12, 12, kLButton);
             d.mouse_up(12, 12);
         },
         {"a.down 10,10 b=0x2", "a.entered 12,12 b=0x2", "a.moved 12,12 b=0x2"}},
        {"points reach a nested child in its container's coordinates", [](CFrame& f) { add_nested(f); },
         [](gui_driver& d) {
             d.mouse_down(115, 75);
             d.mouse_move(101, 51, kLButton);
             d.mouse_up(101, 51);
         },
         {"c.down 15,25 b=0x2", "c.moved 1,1 b=0x2", "c.up 1,1 b=0x2"}},
        {"hidden and mouse-disabled views are not hit",
         [](CFrame& f) {
             add_probe(f, "b", CRect(0, 0, 50, 50));
             add_probe(f, "hidden", CRect(0, 0, 50, 50))->setVisible(false);
             add_probe(f, "deaf", CRect(0, 0, 50, 50))->setMouseEnabled(false);
         },
         [](gui_driver& d) { d.click(5, 5); }, {"b.down 5,5 b=0x2", "b.up 5,5 b=0x2"}},
        {"only the mouseable area is hit",
         [](CFrame& f) {
             add_probe(f, "b", CRect(0, 0, 50, 50));
             add_probe(f, "a", CRect(0, 0, 50, 50))->setMouseableArea(CRect(0, 0, 10, 10));
         },
         [](gui_driver& d) {
             d.click(5, 5);
             d.click(20, 20);
         },
         {"a.down 5,5 b=0x2", "a.up 5,5 b=0x2", "b.down 20,20 b=0x2", "b.up 20,20 b=0x2"}},
        {"hover: entered, moved and exited, from view to view",
         [](CFrame& f) {
             add_probe(f, "a", CRect(0, 0, 50, 50));
             add_nested(f);
         },
         [](gui_driver& d) {
             d.mouse_move(10, 10);
             d.mouse_move(20, 20);
             d.mouse_move(60, 60);
             d.mouse_move(115, 75);
             d.mouse_move(199, 149);
         },
         {"a.entered 10,10 b=0x0", "a.moved 10,10 b=0x0", "a.moved 20,20 b=0x0", "a.exited 60,60 b=0x0",
          "c.entered 15,25 b=0x0", "c.moved 15,25 b=0x0", "c.exited 99,99 b=0x0"}},
        {"command-click is exactly 0x22", [](CFrame& f) { add_probe(f, "a", CRect(0, 0, 50, 50)); },
         [](gui_driver& d) { d.click(5, 5, kLButton | kCommand); }, {"a.down 5,5 b=0x22", "a.up 5,5 b=0x22"}},
        {"a view that removes itself in its press handler gets nothing more",
         [](CFrame& f) {
             add_probe(f, "a", CRect(0, 0, 50, 50))->on_down = [](probe_control& self) {
                 static_cast<CViewContainer*>(self.getParentView())->removeView(&self);
             };
         },
         [](gui_driver& d) {
             d.mouse_down(5, 5);
             d.mouse_move(6, 6, kLButton);
             d.mouse_up(6, 6);
         },
         {"a.down 5,5 b=0x2"}},
        {"a press that closes the child's whole page",
         [](CFrame& f) {
             add_nested(f)->on_down = [](probe_control& self) {
                 CView* page = self.getParentView();
                 self.getFrame()->removeView(page);
             };
         },
         [](gui_driver& d) {
             d.mouse_down(115, 75);
             d.mouse_move(116, 76, kLButton);
             d.mouse_up(116, 76);
         },
         {"c.down 15,25 b=0x2"}},
        {"a capturing view removed between events loses the capture",
         [](CFrame& f) { add_probe(f, "a", CRect(0, 0, 50, 50)); },
         [](gui_driver& d) {
             d.mouse_down(5, 5);
             d.frame()->removeAll();
             d.mouse_move(6, 6, kLButton);
             d.mouse_up(6, 6);
         },
         {"a.down 5,5 b=0x2"}},
        {"a hovered view removed gets no exit",
         [](CFrame& f) { add_probe(f, "a", CRect(0, 0, 50, 50)); },
         [](gui_driver& d) {
             d.mouse_move(5, 5);
             d.frame()->removeAll();
             d.mouse_move(60, 60);
         },
         {"a.entered 5,5 b=0x0", "a.moved 5,5 b=0x0"}},
    });
}

TEST(FrameMouse, DoubleClickByTimeDistanceAndButton) {
    struct row {
        const char* name;
        int32_t start;
        int32_t wait;
        CCoord dx;
        CCoord dy;
        int32_t second_button;
        int32_t expected;
    };
    const row rows[] = {
        {"499 ms", 100000, 499, 0, 0, kLButton, kLButton | kDoubleClick},
        {"500 ms", 100000, 500, 0, 0, kLButton, kLButton},
        {"4 pixels", 100000, 100, 4, -4, kLButton, kLButton | kDoubleClick},
        {"5 pixels", 100000, 100, 5, 0, kLButton, kLButton},
        {"5 pixels down", 100000, 100, 0, 5, kLButton, kLButton},
        {"another button", 100000, 100, 0, 0, kRButton, kRButton},
        {"modifiers do not matter", 100000, 100, 0, 0, kLButton | kShift, kLButton | kShift | kDoubleClick},
        {"across the 2^31 wrap, 300 ms", INT32_MAX - 100, 300, 0, 0, kLButton, kLButton | kDoubleClick},
        {"across the 2^31 wrap, 600 ms", INT32_MAX - 100, 600, 0, 0, kLButton, kLButton},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gui_driver driver(r.start);
        CFrame* frame = make_frame();
        auto* a = add_probe(*frame, "a", CRect(0, 0, 100, 100));
        bool seen_double = false;
        a->on_down = [&](probe_control& self) { seen_double = self.isDoubleClick(); };
        driver.attach(frame);
        driver.click(20, 20);
        EXPECT_FALSE(seen_double);
        driver.advance_ms(r.wait);
        event_log().clear();
        driver.mouse_down(20 + r.dx, 20 + r.dy, r.second_button);
        char expected[64];
        snprintf(expected, sizeof expected, "a.down %lld,%lld b=0x%x", (long long)(20 + r.dx), (long long)(20 + r.dy),
                 unsigned(r.expected));
        EXPECT_EQ(event_log(), log_lines{expected});
        EXPECT_EQ(seen_double, (r.expected & kDoubleClick) != 0);
        frame->forget();
    }
}

TEST(FrameMouse, ThirdPressAfterADoubleClickStartsAnew) {
    gui_driver driver;
    CFrame* frame = make_frame();
    add_probe(*frame, "a", CRect(0, 0, 100, 100));
    driver.attach(frame);
    event_log().clear();
    for (int i = 0; i < 3; ++i) {
        driver.click(10, 10);
        driver.advance_ms(100);
    }
    EXPECT_EQ(event_log(), (log_lines{"a.down 10,10 b=0x2", "a.up 10,10 b=0x2", "a.down 10,10 b=0x402",
                                      "a.up 10,10 b=0x2", "a.down 10,10 b=0x2", "a.up 10,10 b=0x2"}));
    frame->forget();
}

TEST(FrameEvents, WheelKeysFocusDropsAndCursors) {
    const auto arrow_setup = [](bool hide) {
        return [hide](CFrame& f) {
            auto* b = add_probe(f, "b", CRect(60, 0, 100, 40));
            b->arrow_result = 1;
            auto* a = add_probe(f, "a", CRect(0, 0, 50, 50));
            f.setFocusView(a);
            if (hide) b->setVisible(false);
        };
    };
    run_rows({
        {"wheel reaches the view under the pointer with its local point and axis",
         [](CFrame& f) { add_nested(f); },
         [](gui_driver& d) {
             EXPECT_TRUE(d.wheel(115, 75, 1.5f, 1, kShift));
             EXPECT_FALSE(d.wheel(5, 5, -1.0f));
         },
         {"c.wheel 15,25 axis=1 d=1.5 b=0x10"}},
        {"a key without a focus view is not taken", [](CFrame& f) { add_probe(f, "a", CRect(0, 0, 50, 50)); },
         [](gui_driver& d) { EXPECT_EQ(d.key('x'), -1); }, {}},
        {"a key goes to the focus view, which answers",
         [](CFrame& f) {
             auto* a = add_probe(f, "a", CRect(0, 0, 50, 50));
             a->key_result = 1;
             f.setFocusView(a);
         },
         [](gui_driver& d) { EXPECT_EQ(d.key('x', 0, MODIFIER_SHIFT), 1); }, {"a.key c=120 v=0 m=1"}},
        {"an arrow the focus view leaves goes to the control that took the last press", arrow_setup(false),
         [](gui_driver& d) {
             d.click(70, 10);
             event_log().clear();
             EXPECT_EQ(d.key(0, VKEY_RIGHT), 1);
             EXPECT_EQ(d.key('q'), -1);
         },
         {"a.key c=0 v=13 m=0", "b.arrow v=13", "a.key c=113 v=0 m=0"}},
        {"no arrow fallback to a hidden control", arrow_setup(true),
         [](gui_driver& d) {
             d.frame()->getView(0)->setVisible(true);
             d.click(70, 10);
             d.frame()->getView(0)->setVisible(false);
             event_log().clear();
             EXPECT_EQ(d.key(0, VKEY_UP), -1);
         },
         {"a.key c=0 v=12 m=0"}},
        {"a focus change: the old view loses focus once, re-entrant requests are ignored",
         [](CFrame& f) {
             auto* a = add_probe(f, "a", CRect(0, 0, 50, 50));
             auto* b = add_probe(f, "b", CRect(60, 0, 100, 40));
             a->on_loose = [](probe_control& self) { self.getFrame()->setFocusView(&self); };
             b->on_take = [](probe_control& self) { self.getFrame()->setFocusView(nullptr); };
         },
         [](gui_driver& d) {
             CFrame* f = d.frame();
             CView* a = f->getView(0);
             CView* b = f->getView(1);
             f->setFocusView(a);
             f->setFocusView(a);
             f->setFocusView(b);
             EXPECT_EQ(f->getFocusView(), b);
             f->setFocusView(nullptr);
             EXPECT_EQ(f->getFocusView(), nullptr);
         },
         {"a.take", "a.loose", "b.take", "b.loose"}},
        {"a focus view that leaves the tree loses focus without a call",
         [](CFrame& f) { f.setFocusView(add_probe(f, "a", CRect(0, 0, 50, 50))); },
         [](gui_driver& d) {
             d.frame()->removeAll();
             EXPECT_EQ(d.frame()->getFocusView(), nullptr);
             EXPECT_EQ(d.key('x'), -1);
         },
         {}},
        {"a drop of two files reaches the view under the point as POSIX paths",
         [](CFrame& f) {
             add_probe(f, "a", CRect(0, 0, 50, 50));
             add_nested(f);
         },
         [](gui_driver& d) { EXPECT_TRUE(d.drop({"/tmp/one.wav", "/tmp/two files/b.aif"}, 120, 80)); },
         {"c.dragEnter 20,30 b=0x0", "c.drop 20,30 [0:/tmp/one.wav] [0:/tmp/two files/b.aif]"}},
        {"a drop outside every view is not taken", [](CFrame& f) { add_probe(f, "a", CRect(0, 0, 50, 50)); },
         [](gui_driver& d) { EXPECT_FALSE(d.drop({"/tmp/x.wav"}, 150, 10)); }, {}},
    });
}

TEST(FrameEvents, CursorRequestsReachThePort) {
    gui_driver driver;
    CFrame* frame = make_frame();
    auto* a = add_probe(*frame, "a", CRect(0, 0, 50, 50));
    a->on_enter = [](probe_control& self) { self.getFrame()->setCursor(kCursorHSize); };
    a->on_exit = [](probe_control& self) { self.getFrame()->setCursor(kCursorDefault); };
    driver.attach(frame);
    driver.mouse_move(10, 10);
    frame->setCursor(kCursorSizeAll);
    driver.mouse_move(100, 10);
    EXPECT_EQ(driver.cursors(), (std::vector<CCursorType>{kCursorHSize, kCursorSizeAll, kCursorDefault}));
    EXPECT_EQ(frame->getCursor(), kCursorDefault);
    frame->forget();
}

// A press handler that polls the pointer until the button is released, as drag checks and
// panners do, logging each position it reads.
void poll_until_release(probe_control& self) {
    CFrame* frame = self.getFrame();
    int guard = 0;
    while ((frame->getCurrentMouseButtons() & kLButton) && ++guard < 1000) {
        CPoint where;
        frame->getCurrentMouseLocation(where);
        event_log().push_back("poll " + std::to_string(where.x) + "," + std::to_string(where.y));
        frame->doIdleStuff();
    }
    event_log().push_back("loop ended");
}

TEST(FramePolling, LoopsInsideHandlersEnd) {
    struct row {
        const char* name;
        std::vector<pointer_state> script;
        log_lines expected;
    };
    const row rows[] = {
        {"on a scripted release",
         {{{12, 12}, kLButton}, {{14, 13}, kLButton}, {{20, 15}, 0}, {{30, 30}, kLButton}},
         {"a.down 10,10 b=0x2", "poll 12,12", "poll 14,13", "loop ended"}},
        {"when the script is used up", {{{12, 12}, kLButton}, {{16, 18}, kLButton}},
         {"a.down 10,10 b=0x2", "poll 12,12", "poll 16,18", "loop ended"}},
        {"without a script", {}, {"a.down 10,10 b=0x2", "loop ended"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gui_driver driver;
        CFrame* frame = make_frame();
        add_probe(*frame, "a", CRect(0, 0, 50, 50))->on_down = poll_until_release;
        driver.attach(frame);
        driver.script_pointer(r.script);
        event_log().clear();
        driver.mouse_down(10, 10);
        EXPECT_EQ(event_log(), r.expected);
        frame->forget();
    }
}

TEST(FramePolling, AViewRemovedDuringItsOwnLoopIsNotUsedAfter) {
    gui_driver driver;
    CFrame* frame = make_frame();
    auto* a = add_probe(*frame, "a", CRect(0, 0, 50, 50));
    a->on_down = [](probe_control& self) {
        CFrame* f = self.getFrame();
        f->getCurrentMouseButtons();
        f->removeView(&self);  // the page closes while the loop runs
        poll_until_release(self);
        self.invalid();
    };
    driver.attach(frame);
    driver.script_pointer({{{1, 1}, kLButton}, {{2, 2}, kLButton}});
    event_log().clear();
    EXPECT_EQ(driver.mouse_down(10, 10), kMouseEventHandled);
    driver.mouse_up(10, 10);
    EXPECT_EQ(event_log(), (log_lines{"a.down 10,10 b=0x2", "poll 2,2", "loop ended"}));
    EXPECT_EQ(frame->getNbViews(), 0);
    frame->forget();
}

// The keys held come from a port that knows them (a display), else from the last event.
TEST(FramePolling, ModifiersComeFromThePortThatKnowsThemElseFromTheLastEvent) {
    gui_driver driver;
    CFrame* frame = make_frame();
    driver.attach(frame);
    driver.mouse_move(5, 5, kShift | kAlt);
    driver.script_pointer({{{7, 8}, kLButton | kCommand},
                           {{7, 8}, kCommand, true},
                           {{7, 8}, kLButton, true},
                           {{7, 8}, kShift, false}});
    EXPECT_EQ(frame->getCurrentMouseButtons(), kLButton | kShift | kAlt);
    CPoint where;
    frame->getCurrentMouseLocation(where);
    EXPECT_EQ(where, CPoint(7, 8));
    EXPECT_EQ(frame->getCurrentMouseButtons(), kCommand);
    EXPECT_EQ(frame->getCurrentMouseButtons(), kLButton);
    EXPECT_EQ(frame->getCurrentMouseButtons(), kShift | kAlt);
    EXPECT_EQ(frame->getCurrentMouseButtons(), kShift | kAlt);
    frame->close();
    EXPECT_EQ(frame->getCurrentMouseButtons(), 0);
    frame->forget();
}

TEST(Ticks, DifferencesWrap) {
    EXPECT_EQ(ticks_between(INT32_MAX - 10, INT32_MIN + 9), 20);
    EXPECT_EQ(ticks_between(INT32_MIN + 9, INT32_MAX - 10), -20);
    EXPECT_EQ(ticks_between(-5, 5), 10);
    gui_test::fake_clock clock(INT32_MAX);
    const int32_t before = current_ticks();
    clock.advance(1);
    EXPECT_EQ(current_ticks(), INT32_MIN);
    EXPECT_EQ(ticks_between(before, current_ticks()), 1);
}

} // namespace

namespace {

TEST(FrameSize, ResizeRepaintsAllOnANewSurface) {
    gui_driver driver;
    CFrame* frame = make_frame(100, 80);
    frame->setBackgroundColor({10, 20, 30, 255});
    driver.attach(frame);
    driver.idle();
    driver.port()->clear_shown();
    EXPECT_FALSE(frame->setSize(0, 10));
    EXPECT_TRUE(frame->setSize(300, 200));
    driver.idle();
    EXPECT_EQ(driver.port()->image()->getWidth(), 300);
    EXPECT_EQ(driver.port()->shown(), std::vector<CRect>{CRect(0, 0, 300, 200)});
    EXPECT_EQ(driver.pixel(299, 199), (CColor{10, 20, 30, 255}));
    frame->close();
    EXPECT_FALSE(frame->hasNativeView());
    frame->invalid();
    driver.idle();  // closed: nothing drawn or shown
    EXPECT_EQ(driver.port()->shown().size(), 1u);
    frame->forget();
}

} // namespace

namespace {

// A field that takes typing only while it edits, as the editor's text fields do.
class typing_probe : public platform::gui::CView {
public:
    explicit typing_probe(const platform::gui::CRect& size) : CView(size) {}
    bool takesTyping() const override { return editing; }
    bool editing = true;
};

// The port holds the keyboard exactly while the focus view takes typing: a field's edit, not a
// list that only wants the arrows; it lets go when the focus moves on, the field leaves the
// tree, its edit ends without a focus change, or the frame closes.
TEST(FrameKeyboard, ThePortHoldsTheKeyboardWhileAFieldEdits) {
    using platform::gui::CFrame;
    using platform::gui::CRect;
    using platform::gui::headless_port;
    CFrame* frame = make_frame();
    auto* port = static_cast<headless_port*>(frame->getPort());
    auto* field = new typing_probe(CRect(0, 0, 50, 20));
    auto* other = new typing_probe(CRect(0, 30, 50, 50));
    auto* list = new probe_control("list", CRect(60, 0, 120, 50));
    for (platform::gui::CView* v : {static_cast<platform::gui::CView*>(field), static_cast<platform::gui::CView*>(other),
                                    static_cast<platform::gui::CView*>(list)})
        frame->addView(v);
    frame->setFocusView(field);
    frame->setFocusView(other);  // from field to field: still held, asked once
    frame->setFocusView(list);
    EXPECT_EQ(port->keyboard_requests(), (std::vector<bool>{true, false}));
    frame->setFocusView(field);
    field->editing = false;  // the edit ended on its own; the next pass lets go
    frame->idle();
    EXPECT_EQ(port->keyboard_requests(), (std::vector<bool>{true, false, true, false}));
    field->editing = true;
    frame->setFocusView(nullptr);
    frame->setFocusView(other);
    frame->removeView(other);
    EXPECT_EQ(port->keyboard_requests(), (std::vector<bool>{true, false, true, false, true, false}));
    frame->setFocusView(field);
    frame->close();
    EXPECT_EQ(port->keyboard_requests(), (std::vector<bool>{true, false, true, false, true, false, true, false}));
    frame->forget();
}

} // namespace
