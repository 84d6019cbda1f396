// The zone displays driven headless through the frame: event tables per mode (messages, value,
// listener calls, edits), what each mode draws, and the option-menu control's message after
// its deferred pop-up, answered by the responder.
#include "controls/zone_param_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/value_formatters.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "menu_responder.h"

namespace {

using namespace VST::Controls;
using VST::quendel::zone_options_param_display;
using VST::quendel::zone_param_display;
using platform::gui::CFrame;
using platform::gui::COffscreenContext;
using platform::gui::headless_port;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kShift;

std::vector<std::string>& log() { return gui_test::event_log(); }

std::string joined() {
    std::string out;
    for (const std::string& s : log()) out += (out.empty() ? "" : " | ") + s;
    return out;
}

constexpr CColor black{0, 0, 0, 255};
constexpr CColor white{255, 255, 255, 255};
constexpr CColor grey{90, 90, 90, 255};
constexpr CColor green{0, 255, 0, 255};

class logging_listener : public CVSTControlListener {
public:
    void valueChanged(CDrawContext*, CControl* control) override {
        log().push_back("valueChanged " + std::to_string(int(std::lround(control->getValue() * 100))));
    }
    void controlBeginEdit(CDrawContext*, CControl*) override { log().push_back("beginEdit"); }
    void controlEndEdit(CDrawContext*, CControl*) override { log().push_back("endEdit"); }
    int32_t message(int32_t id, void*) override {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", unsigned(id));
        log().push_back(std::string("message ") + hex);
        return 0;
    }
};

// The change as "+N" in tenths of the distance from 0.5: three characters for one step.
void show_change(char* buffer, std::string_view, double value, double scale, double) {
    write_formatted(buffer, "+" + std::to_string(int(std::lround((value - 0.5) * scale))));
}

double half_steps(double steps, double value, double, double) { return value + steps * 0.05; }

struct setup {
    int32_t mode = 2;
    uint32_t style = 0;
    int32_t pixels_per_step = 4;
    int32_t fine_pixels_per_step = 8;
    double drag_step = 1;
    double step_scale = 10;
    string_convert convert2 = show_change;
    step_function callback = nullptr;
    bool enabled = true;
    float value = 0.3f;
};

// 100 x 40 at (10, 10) in the 10-pixel test font, white on black.
zone_param_display* make_display(CControlListener* listener, const setup& s) {
    auto* d = new zone_param_display(
        CRect(10, 10, 110, 50), listener, 9, nullptr, nullptr, 100, 0, 100, 0, s.drag_step, nullptr, s.style,
        s.pixels_per_step, s.fine_pixels_per_step, platform::gui::test_font_name, white, black, grey, CPoint(), 10, 0,
        format_integer, s.enabled, CPoint(), CPoint(), CPoint(), white, nullptr, CPoint(), nullptr, CPoint(), "", 32,
        black, 0, 0, 0, nullptr, 100, 0, s.step_scale, 0, s.convert2);
    d->mode = s.mode;
    d->step_callback = s.callback;
    d->setValue(s.value);
    d->setDefaultValue(0.25f);
    return d;
}

struct fixture {
    fixture() {
        driver.attach(frame);
        log().clear();
        control_tracking = 0;
    }
    ~fixture() {
        frame->forget();
        EXPECT_EQ(control_tracking, 0);
    }

    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 60), std::make_unique<headless_port>(200, 60));
    logging_listener listener;
};

// D press, M move, U release at x 50 and the y given; S marks the drawn state in the log.
struct event {
    char kind;
    CCoord y = 0;
    int32_t buttons = kLButton;
};

template <class Control>
void play(fixture& f, Control* control, const std::vector<event>& events) {
    for (const event& e : events) {
        switch (e.kind) {
        case 'D': f.driver.mouse_down(50, e.y, e.buttons); break;
        case 'M': f.driver.mouse_move(50, e.y, e.buttons); break;
        case 'U': f.driver.mouse_up(50, e.y, e.buttons); break;
        case 'I': f.driver.idle(); break;
        case 'S': log().push_back(control->dragging ? "dragging" : "not dragging"); break;
        }
    }
}

TEST(ZoneParamDisplay, EventsPerMode) {
    const auto with = [](auto change) {
        setup s;
        change(s);
        return s;
    };
    const int32_t shift = kLButton | kShift;
    struct row {
        const char* name;
        setup s;
        std::vector<event> events;
        const char* expected;
        int value;  // x 100 at the end
    };
    const row rows[] = {
        {"mode 0 ignores every click", with([](setup& s) { s.mode = 0; }), {{'D', 40}, {'M', 20}, {'U', 20}}, "", 30},
        {"a mode outside 0..2 is mode 0", with([](setup& s) { s.mode = 5; }), {{'D', 40}, {'M', 20}, {'U', 20}}, "",
         30},
        {"mode 1 frames the base's drag", with([](setup& s) { s.mode = 1; }), {{'D', 40}, {'M', 36}, {'U', 36}},
         "message 10004 | beginEdit | valueChanged 31 | endEdit", 31},
        {"mode 2: from 0.5 a step of a tenth, 0x10000 at the release", setup(),
         {{'D', 40}, {'S'}, {'M', 36}, {'U', 36}, {'S'}},
         "message 10004 | beginEdit | dragging | valueChanged 60 | endEdit | message 10000 | not dragging", 60},
        {"3 pixels of 4 change nothing", setup(), {{'D', 40}, {'M', 37}, {'U', 37}},
         "message 10004 | beginEdit | endEdit | message 10000", 50},
        {"slow drags add up", setup(), {{'D', 40}, {'M', 39}, {'M', 38}, {'M', 37}, {'M', 36}, {'U', 36}},
         "message 10004 | beginEdit | valueChanged 60 | endEdit | message 10000", 60},
        {"no acceleration: 5 steps in one move", setup(), {{'D', 40}, {'M', 20}, {'U', 20}},
         "message 10004 | beginEdit | valueChanged 100 | endEdit | message 10000", 100},
        {"the range holds the value", setup(), {{'D', 40}, {'M', 0}, {'U', 0}},
         "message 10004 | beginEdit | valueChanged 100 | endEdit | message 10000", 100},
        {"down steps back", setup(), {{'D', 20}, {'M', 28}, {'U', 28}},
         "message 10004 | beginEdit | valueChanged 30 | endEdit | message 10000", 30},
        {"shift: 17 pixels of 8 are two steps, the next counts from there", setup(),
         {{'D', 45, shift}, {'M', 28, shift}, {'M', 25, shift}, {'M', 20, shift}, {'U', 20, shift}},
         "message 10004 | beginEdit | valueChanged 70 | valueChanged 80 | endEdit | message 10000", 80},
        {"bit 16 inverts", with([](setup& s) { s.style = style::reverse_drag; }), {{'D', 40}, {'M', 36}, {'U', 36}},
         "message 10004 | beginEdit | valueChanged 40 | endEdit | message 10000", 40},
        {"drag step 2 doubles", with([](setup& s) { s.drag_step = 2; }), {{'D', 40}, {'M', 36}, {'U', 36}},
         "message 10004 | beginEdit | valueChanged 70 | endEdit | message 10000", 70},
        {"pixels per step 0 counts as 1", with([](setup& s) { s.pixels_per_step = 0; }),
         {{'D', 40}, {'M', 39}, {'U', 39}}, "message 10004 | beginEdit | valueChanged 60 | endEdit | message 10000",
         60},
        {"fine pixels below 0 count as 1", with([](setup& s) { s.fine_pixels_per_step = -3; }),
         {{'D', 40, shift}, {'M', 39, shift}, {'U', 39, shift}},
         "message 10004 | beginEdit | valueChanged 60 | endEdit | message 10000", 60},
        {"the step callback takes over", with([](setup& s) { s.callback = half_steps; }),
         {{'D', 40}, {'M', 32}, {'U', 32}}, "message 10004 | beginEdit | valueChanged 60 | endEdit | message 10000",
         60},
        {"step scale 0: the listener still hears of the move", with([](setup& s) { s.step_scale = 0; }),
         {{'D', 40}, {'M', 36}, {'U', 36}}, "message 10004 | beginEdit | valueChanged 50 | endEdit | message 10000",
         50},
        {"bit 15 stops the step", with([](setup& s) { s.style = style::no_stepping; }),
         {{'D', 40}, {'M', 36}, {'U', 36}}, "message 10004 | beginEdit | valueChanged 50 | endEdit | message 10000",
         50},
        {"bit 14 ignores the press and leaves no drag state", with([](setup& s) { s.style = style::no_mouse; }),
         {{'D', 40}, {'S'}, {'M', 36}, {'U', 36}}, "message 10004 | not dragging", 30},
        {"command-click sets the default, no 0x10000", setup(), {{'D', 40, kLButton | kCommand}, {'S'}, {'U', 40}},
         "message 10004 | valueChanged 25 | not dragging", 25},
        {"with bit 18 a command-click drags", with([](setup& s) { s.style = style::no_default_click; }),
         {{'D', 40, kLButton | kCommand}, {'U', 40}}, "message 10004 | beginEdit | endEdit | message 10000", 50},
        // The frame's hit test passes a disabled field by; its own answer is checked below.
        {"disabled: no press reaches it", with([](setup& s) { s.enabled = false; }), {{'D', 40}, {'S'}, {'M', 36}},
         "not dragging", 30},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        zone_param_display* d = make_display(&f.listener, r.s);
        f.frame->addView(d);
        play(f, d, r.events);
        EXPECT_EQ(joined(), r.expected);
        EXPECT_EQ(int(std::lround(d->getValue() * 100)), r.value);
    }
}

TEST(ZoneParamDisplay, ADisabledDisplayInMode2TakesThePressAndClearsTheFocus) {
    fixture f;
    setup s;
    s.enabled = false;
    zone_param_display* d = make_display(&f.listener, s);
    f.frame->addView(d);
    f.frame->setFocusView(d);
    CPoint at(50, 40);
    EXPECT_EQ(d->onMouseDown(at, kLButton), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(joined(), "message 10004");
    EXPECT_FALSE(d->dragging);
    EXPECT_EQ(f.frame->getFocusView(), nullptr);
    EXPECT_FLOAT_EQ(d->getValue(), 0.3f);
}

// ---- drawing ------------------------------------------------------------------------------------

// White pixels of the display drawn on green; the test font's glyphs are boxes, so the count
// tells how many characters were drawn.
int white_pixels_of(CView* control) {
    auto* picture = new COffscreenContext(200, 60, green);
    control->draw(picture);
    int n = 0;
    for (CCoord y = 0; y < 60; ++y)
        for (CCoord x = 0; x < 200; ++x) n += picture->getPixel(x, y) == white;
    picture->forget();
    return n;
}

int white_pixels_of_text(const std::string& text) {
    auto* picture = new COffscreenContext(200, 60, black);
    picture->setFont(platform::gui::test_font_name, 10);
    picture->setFontColor(white);
    picture->drawString(text, CRect(10, 10, 110, 50), false, platform::gui::kLeftText);
    int n = 0;
    for (CCoord y = 0; y < 60; ++y)
        for (CCoord x = 0; x < 200; ++x) n += picture->getPixel(x, y) == white;
    picture->forget();
    return n;
}

TEST(ZoneParamDisplay, WhatEachModeDraws) {
    const int dashes = white_pixels_of_text("--");
    const int change = white_pixels_of_text("+10");
    ASSERT_GT(dashes, 0);
    const auto with = [](auto change_setup) {
        setup s;
        change_setup(s);
        return s;
    };
    struct row {
        const char* name;
        setup s;
        std::vector<event> events;
        int white;
    };
    const row rows[] = {
        {"mode 0: background only", with([](setup& s) { s.mode = 0; }), {}, 0},
        {"mode 1: the base's text of 30", with([](setup& s) { s.mode = 1; }), {}, white_pixels_of_text("30")},
        {"mode 2 before the press", setup(), {}, dashes},
        {"mode 2 while dragging: the change", setup(), {{'D', 40}, {'M', 36}}, change},
        {"mode 2 after the release", setup(), {{'D', 40}, {'M', 36}, {'U', 36}}, dashes},
        {"mode 2 after a command-click", setup(), {{'D', 40, kLButton | kCommand}, {'U', 40}}, dashes},
        {"mode 2 after a press ignored by bit 14", with([](setup& s) { s.style = style::no_mouse; }), {{'D', 40}},
         dashes},
        {"mode 2 disabled: background without --", with([](setup& s) { s.enabled = false; }), {}, 0},
        {"mode 2 without a converter while dragging: --", with([](setup& s) { s.convert2 = nullptr; }),
         {{'D', 40}, {'M', 36}}, dashes},
        {"bit 12 draws nothing in mode 2", with([](setup& s) { s.style = style::no_text_at_all; }), {}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        zone_param_display* d = make_display(&f.listener, r.s);
        f.frame->addView(d);
        play(f, d, r.events);
        EXPECT_EQ(white_pixels_of(d), r.white);
        EXPECT_FALSE(d->isDirty());
        if (!r.events.empty() && r.events.back().kind == 'M') f.driver.mouse_up(50, 36);
    }
}

TEST(ZoneParamDisplay, BackgroundOnlyLeavesNoTextAndFillsTheRectangle) {
    fixture f;
    setup s;
    s.mode = 0;
    zone_param_display* d = make_display(&f.listener, s);
    f.frame->addView(d);
    auto* picture = new COffscreenContext(200, 60, green);
    d->draw(picture);
    EXPECT_EQ(picture->getPixel(60, 30), black);
    EXPECT_EQ(picture->getPixel(5, 5), green);
    d->highlight = true;
    d->draw(picture);
    EXPECT_EQ(picture->getPixel(60, 30), grey);
    picture->forget();
}

TEST(ZoneParamDisplay, ArrowKeysOnlyInMode1) {
    fixture f;
    setup s;
    zone_param_display* d = make_display(&f.listener, s);
    f.frame->addView(d);
    VstKeyCode up{0, VKEY_UP, 0};
    EXPECT_EQ(d->onArrowKey(up), -1);
    EXPECT_FLOAT_EQ(d->getValue(), 0.3f);
}

// ---- the option-menu control --------------------------------------------------------------------

class two_items : public platform::option_menu::option_menu_ex<int> {
public:
    two_items() : option_menu_ex<int>(1) {
        add_item(nullptr, "One", 1);
        add_item(nullptr, "Two", 2);
        text = "One";
    }
    void item_selected(platform::option_menu::native_view*, platform::option_menu::node* item) override {
        log().push_back("chosen " + item->get()->label);
    }
};

zone_options_param_display* make_options(CControlListener* listener, platform::option_menu::menu* menu,
                                         const setup& s) {
    auto* d = new zone_options_param_display(
        CRect(10, 10, 110, 50), listener, 7, nullptr, nullptr, CPoint(), s.style, black, grey,
        platform::gui::test_font_name, white, CPoint(), 10, 0, menu, "", true, s.pixels_per_step, CPoint(), CPoint(),
        white, CPoint(), CPoint(), CRect(), 10.0f, 0.0f, float(s.step_scale), 0.0f, s.convert2);
    d->mode = s.mode;
    d->setValue(s.value);
    d->setDefaultValue(0.25f);
    return d;
}

TEST(ZoneOptionsParamDisplay, EventsPerMode) {
    const auto with = [](auto change) {
        setup s;
        s.pixels_per_step = 2;
        change(s);
        return s;
    };
    struct row {
        const char* name;
        setup s;
        const char* answer;  // the responder's choice; null dismisses
        std::vector<event> events;
        const char* expected;
        int value;
        bool moved;
    };
    const row rows[] = {
        {"mode 0 ignores clicks and updates", with([](setup& s) { s.mode = 0; }), nullptr,
         {{'D', 40}, {'M', 30}, {'U', 30}, {'I'}}, "", 30, false},
        {"mode 1: 0x10000 once the deferred pop-up returns, dismissed", with([](setup& s) { s.mode = 1; }), nullptr,
         {{'D', 40}, {'U', 40}, {'I'}, {'I'}}, "message 10004 | message 10000", 30, false},
        {"mode 1: chosen", with([](setup& s) { s.mode = 1; }), "Two", {{'D', 40}, {'U', 40}, {'I'}},
         "message 10004 | chosen Two | valueChanged 30 | message 10000", 30, false},
        {"mode 2: a drag of two steps, 0x10000 before the end of the edit", with([](setup&) {}), nullptr,
         {{'D', 40}, {'S'}, {'M', 36}, {'U', 36}, {'S'}, {'I'}},
         "message 10004 | beginEdit | dragging | valueChanged 70 | message 10000 | endEdit | not dragging", 70, true},
        {"mode 2: less than a step", with([](setup&) {}), nullptr, {{'D', 40}, {'M', 39}, {'U', 39}},
         "message 10004 | beginEdit | message 10000 | endEdit", 50, false},
        {"mode 2 with bit 16", with([](setup& s) { s.style = style::reverse_drag; }), nullptr,
         {{'D', 40}, {'M', 36}, {'U', 36}}, "message 10004 | beginEdit | valueChanged 30 | message 10000 | endEdit",
         30, true},
        {"mode 2 command-click", with([](setup&) {}), nullptr, {{'D', 40, kLButton | kCommand}, {'S'}, {'I'}},
         "message 10004 | valueChanged 25 | not dragging", 25, false},
        {"mode 2 drag pixels 0 count as 1", with([](setup& s) { s.pixels_per_step = 0; }), nullptr,
         {{'D', 40}, {'M', 39}, {'U', 39}}, "message 10004 | beginEdit | valueChanged 60 | message 10000 | endEdit",
         60, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        auto* menu = new two_items;
        zone_options_param_display* d = make_options(&f.listener, menu, r.s);
        f.frame->addView(d);
        if (r.answer) f.responder.choose(r.answer);
        play(f, d, r.events);
        EXPECT_EQ(joined(), r.expected);
        EXPECT_EQ(int(std::lround(d->getValue() * 100)), r.value);
        EXPECT_EQ(d->moved, r.moved);
    }
}

TEST(ZoneOptionsParamDisplay, WhatEachModeDraws) {
    const int dashes = white_pixels_of_text("--");
    struct row {
        const char* name;
        int32_t mode;
        std::vector<event> events;
        int white;
    };
    const row rows[] = {
        {"mode 0", 0, {}, 0},
        {"mode 1 shows the menu's text", 1, {}, white_pixels_of_text("One")},
        {"mode 2", 2, {}, dashes},
        {"mode 2 dragging", 2, {{'D', 40}, {'M', 36}}, white_pixels_of_text("+2")},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fixture f;
        setup s;
        s.mode = r.mode;
        s.pixels_per_step = 2;
        zone_options_param_display* d = make_options(&f.listener, new two_items, s);
        f.frame->addView(d);
        play(f, d, r.events);
        EXPECT_EQ(white_pixels_of(d), r.white);
        if (!r.events.empty()) f.driver.mouse_up(50, 36);
    }
}

} // namespace
