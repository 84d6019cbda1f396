// The option-menu controls, driven headless through the frame on the fake clock, with the
// responder answering their pop-ups.
#include "controls/option_menu_control.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui/view_container.h"
#include "gui_driver.h"
#include "menu_responder.h"
#include "probe_bitmap.h"
#include "probe_control.h"

namespace {

using namespace VST::Controls;
using platform::gui::CFrame;
using platform::gui::COffscreenContext;
using platform::gui::CViewContainer;
using platform::gui::headless_port;
using platform::gui::kAlt;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::option_menu::node;

std::vector<std::string>& log() { return gui_test::event_log(); }

int g_menus_deleted = 0;
int g_items_destroyed = 0;

class counted_item : public platform::option_menu::menu_item_ex<int> {
public:
    counted_item(const std::string& label, int value) : menu_item_ex<int>(label, 0, value) {}
    ~counted_item() override { ++g_items_destroyed; }
};

// Logs what the controls ask of it. The pop-up is logged as "popup", with what was wrong about
// the control's state while it was open.
class stepping_menu : public platform::option_menu::option_menu_ex<int> {
public:
    stepping_menu() : option_menu_ex<int>(1) {
        append(nullptr, std::make_unique<counted_item>("Item", 1));
        append(nullptr, std::make_unique<counted_item>("Other", 2));
        text = "Item";
    }
    ~stepping_menu() override { ++g_menus_deleted; }

    void select_next() override { log().push_back("next"); }
    void select_previous() override { log().push_back("prev"); }
    void select_default() override { log().push_back("default"); }
    void prepare(platform::option_menu::native_view* view, const CPoint& point) override {
        std::string entry = "popup";
        if (!control_tracking) entry += " untracked";
        if (watched && view->getFocusView() != watched) entry += " unfocused";
        if (watched && !watched->popup_active) entry += " unpressed";
        log().push_back(entry);
        last_point = point;
    }
    void item_selected(platform::option_menu::native_view* view, node* item) override {
        log().push_back("chosen " + item->get()->label);
        if (action) action();
        option_menu_ex<int>::item_selected(view, item);
    }

    CVSTControl* watched = nullptr;
    CPoint last_point;
    std::function<void()> action;
};

class logging_listener : public CVSTControlListener {
public:
    void valueChanged(CDrawContext*, CControl*) override { log().push_back("valueChanged"); }
    void controlBeginEdit(CDrawContext*, CControl*) override { log().push_back("beginEdit"); }
    void controlEndEdit(CDrawContext*, CControl*) override { log().push_back("endEdit"); }
};

struct look {
    CBitmap* background = nullptr;
    CBitmap* pressed = nullptr;
    CPoint back_offset;
    CPoint text_offset;
    CPoint pressed_offset;
    CPoint disabled_offset;
    CRect text_rect;
    CColor back{0, 0, 0, 255};
    CColor pressed_back{0, 0, 90, 255};
    CColor text{255, 255, 255, 255};
    int32_t align = platform::gui::kLeftText;
};

vst_option_menu* make_option_menu(const CRect& size, CControlListener* listener, platform::option_menu::menu* menu,
                                  uint32_t style, bool drag_stepping, int32_t step_pixels, const look& l = look()) {
    return new vst_option_menu(size, listener, 7, l.background, l.pressed, l.back_offset, style, l.back,
                               l.pressed_back, platform::gui::test_font_name, l.text, l.text_offset, 10, l.align,
                               menu, "initial", drag_stepping, step_pixels, CPoint(), l.pressed_offset,
                               CColor{255, 255, 0, 255}, l.disabled_offset, CPoint(), l.text_rect);
}

// A frame with one option menu at (10, 10, 110, 30) and the responder dismissing its pop-ups.
struct fixture {
    explicit fixture(int32_t start_ticks = 100000) : driver(start_ticks) {
        driver.attach(frame);
        log().clear();
        control_tracking = 0;
    }
    ~fixture() {
        frame->forget();
        EXPECT_EQ(control_tracking, 0);
    }
    vst_option_menu* add(uint32_t style, bool drag_stepping = true, int32_t step_pixels = 2) {
        menu->watched = control = make_option_menu(CRect(10, 10, 110, 30), &listener, menu, style, drag_stepping,
                                                   step_pixels);
        frame->addView(control);
        return control;
    }

    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), std::make_unique<headless_port>(200, 100));
    logging_listener listener;
    stepping_menu* menu = new stepping_menu;
    vst_option_menu* control = nullptr;
};

// One step of a gesture: D down, M move, U up (at x 50 and the given y), I an update pass,
// T the clock moves on by the value, K the drag flag is logged.
struct event {
    char kind;
    int32_t value = 0;    // y, or milliseconds for T
    int32_t buttons = kLButton;
};

void play(fixture& f, const std::vector<event>& events) {
    for (const event& e : events) {
        switch (e.kind) {
        case 'D':
            log().push_back("D");
            f.driver.mouse_down(50, e.value, e.buttons);
            break;
        case 'M':
            f.driver.mouse_move(50, e.value, e.buttons);
            break;
        case 'U':
            log().push_back("U");
            f.driver.mouse_up(50, e.value, e.buttons);
            break;
        case 'I':
            log().push_back("I");
            f.driver.idle();
            break;
        case 'T':
            f.driver.advance_ms(e.value);
            break;
        case 'K':
            log().push_back("track=" + std::to_string(control_tracking));
            break;
        }
    }
}

std::string joined(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& s : entries) out += (out.empty() ? "" : " ") + s;
    return out;
}

TEST(VstOptionMenu, ClickHoldAndDragOnTheFakeClock) {
    const int32_t cmd_click = kLButton | kCommand;
    struct row {
        const char* name;
        uint32_t style;
        bool drag_stepping;
        int32_t start_ticks;
        std::vector<event> events;
        const char* expected;
    };
    const row rows[] = {
        {"a click opens on the update after the release", 0, true, 100000,
         {{'D', 20}, {'I'}, {'U', 20}, {'I'}, {'I'}}, "D I U I popup I"},
        {"without drag stepping on the update after the press", 0, false, 100000,
         {{'D', 20}, {'I'}, {'U', 20}, {'I'}}, "D I popup U I"},
        {"held 800 ms opens while held", 0, true, 100000,
         {{'D', 20}, {'T', 800}, {'I'}, {'U', 20}, {'I'}}, "D I popup U I"},
        {"held 799 ms does not", 0, true, 100000,
         {{'D', 20}, {'T', 799}, {'I'}, {'U', 20}, {'I'}}, "D I U I popup"},
        {"a hold counts across the 2^31 wrap", 0, true, INT_MAX - 300,
         {{'D', 20}, {'T', 800}, {'I'}, {'U', 20}}, "D I popup U"},
        {"a hold short of 800 ms across the wrap", 0, true, INT_MAX - 300,
         {{'D', 20}, {'T', 799}, {'I'}}, "D I"},
        {"a move of less than 2 pixels keeps the hold", 0, true, 100000,
         {{'D', 20}, {'M', 21}, {'T', 800}, {'M', 21}, {'K'}, {'I'}}, "D track=0 I popup"},
        {"7 px up by 2 steps three times, the extra pixel lost", 0, true, 100000,
         {{'D', 20}, {'M', 13}, {'K'}, {'U', 13}, {'K'}, {'I'}},
         "D beginEdit next next next valueChanged track=1 U endEdit track=0 I"},
        {"the same in single pixels", 0, true, 100000,
         {{'D', 20}, {'M', 19}, {'M', 18}, {'M', 17}, {'M', 16}, {'M', 15}, {'M', 14}, {'M', 13}, {'U', 13}},
         "D beginEdit next valueChanged next valueChanged next valueChanged U endEdit"},
        {"down steps back", 0, true, 100000, {{'D', 20}, {'M', 25}, {'U', 25}},
         "D beginEdit prev prev valueChanged U endEdit"},
        {"bit 0x10000 reverses", style::reverse_drag, true, 100000, {{'D', 20}, {'M', 13}, {'U', 13}},
         "D beginEdit prev prev prev valueChanged U endEdit"},
        {"bit 0x8000000 reverses", style::reverse_steps, true, 100000, {{'D', 20}, {'M', 13}, {'U', 13}},
         "D beginEdit prev prev prev valueChanged U endEdit"},
        {"both cancel", style::reverse_drag | style::reverse_steps, true, 100000, {{'D', 20}, {'M', 13}, {'U', 13}},
         "D beginEdit next next next valueChanged U endEdit"},
        {"Alt held: no drag stepping", 0, true, 100000,
         {{'D', 20, kLButton | kAlt}, {'M', 13, kLButton | kAlt}, {'U', 13, kLButton | kAlt}, {'I'}}, "D U I popup"},
        {"command-click selects the default", 0, true, 100000, {{'D', 20, cmd_click}, {'U', 20, cmd_click}, {'I'}},
         "D default valueChanged U I"},
        {"with 0x40000 a command-click is a click", style::no_default_click, true, 100000,
         {{'D', 20, cmd_click}, {'U', 20, cmd_click}, {'I'}}, "D U I popup"},
        {"0x4000 ignores the mouse", style::no_mouse, true, 100000,
         {{'D', 20}, {'M', 13}, {'U', 13}, {'T', 900}, {'I'}}, "D U I"},
    };
    for (const row& r : rows) {
        fixture f(r.start_ticks);
        f.add(r.style, r.drag_stepping);
        play(f, r.events);
        EXPECT_EQ(joined(log()), r.expected) << r.name;
        EXPECT_EQ(control_tracking, 0) << r.name;
        EXPECT_FALSE(f.control->popup_active) << r.name;
    }
}

TEST(VstOptionMenu, StepPixelsOfZeroOrLessCountAsOne) {
    for (int32_t pixels : {0, -5}) {
        fixture f;
        f.add(0, true, pixels);
        play(f, {{'D', 20}, {'M', 17}, {'U', 17}});
        EXPECT_EQ(joined(log()), "D beginEdit next next next valueChanged U endEdit") << pixels;
    }
}

TEST(VstOptionMenu, DisabledAndOutsideTheMouseableArea) {
    fixture f;
    f.add(style::mouseable_area_only);
    auto* other = new gui_test::probe_control("other", CRect(150, 50, 190, 90));
    f.frame->addView(other);
    f.frame->setFocusView(other);
    log().clear();

    f.control->setEnabled(false);
    EXPECT_EQ(f.driver.mouse_down(50, 20), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    f.driver.idle();
    EXPECT_EQ(f.frame->getFocusView(), nullptr);  // the only effect
    EXPECT_EQ(joined(log()), "other.loose");
    log().clear();

    f.control->setEnabled(true);
    f.control->setMouseableArea(CRect(10, 10, 60, 30));
    CPoint outside(80, 20), inside(20, 20);
    EXPECT_EQ(f.control->onMouseDown(outside, kLButton), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(f.control->click_pending);
    f.driver.idle();
    EXPECT_EQ(joined(log()), "");
    f.control->onMouseDown(inside, kLButton);
    f.control->onMouseUp(inside, kLButton);
    f.driver.idle();
    EXPECT_EQ(joined(log()), "popup");
}

TEST(VstOptionMenu, TheDragFlagIsClearedWhenTheControlLeavesTheTreeOrTheFrameCloses) {
    {
        fixture f;
        vst_option_menu* c = f.add(0);
        play(f, {{'D', 20}, {'M', 15}, {'K'}});
        c->remember();
        f.frame->removeView(c);
        play(f, {{'K'}});
        c->forget();
        EXPECT_EQ(joined(log()), "D beginEdit next next valueChanged track=1 endEdit track=0");
    }
    {
        fixture f;
        f.add(0);
        play(f, {{'D', 20}, {'M', 15}});
        f.frame->close();
        f.frame->forget();  // the control goes with the frame
        f.frame = new CFrame(CRect(0, 0, 10, 10), std::make_unique<headless_port>(10, 10));
        EXPECT_EQ(control_tracking, 0);
    }
}

TEST(VstOptionMenu, AnItemActionMayRemoveTheControlDuringTheDeferredPopup) {
    fixture f;
    vst_option_menu* c = f.add(0);
    f.menu->action = [&] {
        c->update(nullptr);  // a nested update while the menu is open: no second menu
        f.driver.idle();
        f.frame->removeView(c);
    };
    f.responder.choose("Other");
    play(f, {{'D', 20}, {'U', 20}, {'I'}, {'I'}});
    // Removed by its own item action: the listener hears nothing of a control that is gone.
    EXPECT_EQ(joined(log()), "D U I popup chosen Other I");
    EXPECT_EQ(f.frame->getNbViews(), 0);
}

TEST(VstOptionMenu, UpdateTakesTheMenusText) {
    fixture f;
    f.add(0);
    EXPECT_EQ(f.control->text, "Item");  // the initial text is replaced at once
    f.driver.idle();
    EXPECT_FALSE(f.control->isDirty());
    f.menu->text = "Other";
    f.driver.idle();
    EXPECT_EQ(f.control->text, "Other");
}

TEST(DynamicOptionMenu, AClickPopsUpAtOnceBelowTheControlInNestedContainers) {
    fixture f;
    auto* outer = new CViewContainer(CRect(20, 30, 180, 100), f.frame);
    auto* inner = new CViewContainer(CRect(5, 7, 150, 60), f.frame);
    f.frame->addView(outer);
    outer->addView(inner);
    auto* button = new dynamic_option_menu_ex(CRect(10, 10, 60, 30), &f.listener, 3, f.menu, nullptr, nullptr,
                                              CPoint(), 0, CColor{}, CColor{}, "", CColor{}, CPoint(), 10, 0,
                                              CPoint(), CPoint(), CColor{}, CPoint(), CPoint(3, 4));
    f.menu->watched = button;
    inner->addView(button);
    f.responder.choose("Other");
    f.driver.click(20 + 5 + 10 + 1, 30 + 7 + 10 + 1);
    EXPECT_EQ(joined(log()), "popup chosen Other valueChanged");
    EXPECT_EQ(f.menu->last_point, CPoint(20 + 5 + 10 + 3, 30 + 7 + 30 + 4));
    const auto asked = f.responder.menus_asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].x, 38);
    EXPECT_EQ(asked[0].y, 71);
    EXPECT_EQ(control_tracking, 0);
}

TEST(DynamicOptionMenu, NoNativeViewShowsNothing) {
    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed(responder);
    log().clear();
    auto* m = new stepping_menu;
    CFrame* never_opened = new CFrame(CRect(0, 0, 100, 100), std::unique_ptr<platform::gui::window_port>());
    auto* button = new dynamic_option_menu_ex(CRect(10, 10, 60, 30), nullptr, 3, m, nullptr, nullptr, CPoint(), 0,
                                              CColor{}, CColor{}, "", CColor{}, CPoint(), 10, 0, CPoint(), CPoint(),
                                              CColor{}, CPoint(), CPoint());
    never_opened->addView(button);
    CPoint where(20, 20);
    EXPECT_EQ(button->onMouseDown(where, kLButton), platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(button->popup_menu());
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(responder.menus_asked().empty());
    EXPECT_EQ(control_tracking, 0);
    never_opened->forget();
}

TEST(DynamicOptionMenu, EachControlReleasesTheReferenceItTook) {
    g_menus_deleted = 0;
    g_items_destroyed = 0;
    auto* m = new stepping_menu;
    auto make = [&](platform::option_menu::menu* with) {
        return make_option_menu(CRect(0, 0, 10, 10), nullptr, with, 0, true, 2);
    };
    vst_option_menu* a = make(m);
    vst_option_menu* b = make(m);
    vst_option_menu* none = make(nullptr);  // takes and drops nothing
    EXPECT_EQ(m->get_reference_count(), 2);
    a->forget();
    none->forget();
    EXPECT_EQ(m->get_reference_count(), 1);
    EXPECT_EQ(g_menus_deleted, 0);
    b->forget();  // the last release, from a control's destructor
    EXPECT_EQ(g_menus_deleted, 1);
    EXPECT_EQ(g_items_destroyed, 2);
}

// The look of each cell of a text drawn in the test font (10 px: every glyph a box in a 5 px
// cell, a space nothing): "X" for a box, "_" for none.
std::string cells(COffscreenContext& out, CCoord left, int count) {
    std::string pattern;
    for (int i = 0; i < count; ++i) pattern += out.getPixel(left + 5 * i + 1, 10).red > 128 ? "X" : "_";
    return pattern;
}

TEST(VstOptionMenu, FittedTextLosesItsEndOrItsBeginning) {
    struct row {
        const char* text;
        CCoord width;
        uint32_t style;
        const char* expected;
    };
    const row rows[] = {
        {"ab d f", 30, 0, "XX_X_X______"},                   // fits: whole
        {"ab d f", 25, 0, "XXXXX_______"},                   // "ab..."
        {"ab d f", 25, style::cut_text_front, "XXX_X_______"}, // "... f"
        {"a", 4, 0, "____________"},                         // not even one character fits
        {"a b", 60, style::no_text_at_all, "____________"},
    };
    for (const row& r : rows) {
        look l;
        auto* c = make_option_menu(CRect(0, 0, r.width, 20), nullptr, nullptr, r.style, true, 2, l);
        c->text = r.text;
        COffscreenContext out(60, 20, CColor{0, 0, 0, 255});
        c->draw(&out);
        EXPECT_EQ(cells(out, 0, 12), r.expected) << r.text << " in " << r.width;
        c->forget();
    }
}

TEST(VstOptionMenu, AnEmptyTextRectangleIsTheControlMovedByTheTextOffset) {
    look l;
    l.text_offset = CPoint(4, 0);
    auto* c = make_option_menu(CRect(10, 0, 50, 20), nullptr, nullptr, 0, true, 2, l);
    EXPECT_EQ(c->text_area(), CRect(14, 0, 50, 20));
    c->text = "abcdefghij";  // 50 px: cut to fit 36
    COffscreenContext out(60, 20, CColor{0, 0, 0, 255});
    c->draw(&out);
    EXPECT_EQ(cells(out, 14, 9), "XXXXXXX__");  // "abcd..." from x 14
    EXPECT_EQ(out.getPixel(11, 10).red, 0);
    c->bitmap_offsets[1] = CPoint(35, 3);
    EXPECT_EQ(c->text_area(), CRect(45, 3, 50, 20));  // clipped to the control
    c->text_rect = CRect(0, 0, 8, 20);
    EXPECT_EQ(c->text_area(), CRect(0, 0, 8, 20));
    c->forget();
}

TEST(VstOptionMenu, BackgroundShowsNormalPressedAndDisabledLooks) {
    struct released {
        void operator()(CBitmap* b) const { b->forget(); }
    };
    std::unique_ptr<CBitmap, released> back(gui_test::make_probe_bitmap(200, 200));
    std::unique_ptr<CBitmap, released> pressed(gui_test::make_probe_bitmap(200, 200));
    look l;
    l.background = back.get();
    l.pressed = pressed.get();
    l.back_offset = CPoint(0, 0);
    l.pressed_offset = CPoint(0, 40);
    l.disabled_offset = CPoint(100, 0);
    struct row {
        const char* name;
        uint32_t style;
        bool pressed;
        bool enabled;
        CPoint source;
    };
    const row rows[] = {
        {"normal", 0, false, true, {0, 0}},
        {"pressed", 0, true, true, {0, 40}},
        {"disabled", style::disabled_look, false, false, {100, 0}},
        {"disabled without the look", 0, false, false, {0, 0}},
    };
    for (const row& r : rows) {
        auto* c = make_option_menu(CRect(0, 0, 40, 20), nullptr, nullptr, r.style, true, 2, l);
        c->popup_active = r.pressed;
        c->enabled = r.enabled;
        COffscreenContext out(40, 20);
        c->draw(&out);
        EXPECT_EQ(gui_test::source_at(out.getPixel(0, 0)), r.source) << r.name;
        c->forget();
    }
    // Without bitmaps the colours.
    look plain;
    auto* c = make_option_menu(CRect(0, 0, 40, 20), nullptr, nullptr, 0, true, 2, plain);
    COffscreenContext out(40, 20, CColor{9, 9, 9, 255});
    c->draw(&out);
    EXPECT_EQ(out.getPixel(1, 1), plain.back);
    c->popup_active = true;
    c->draw(&out);
    EXPECT_EQ(out.getPixel(1, 1), plain.pressed_back);
    c->forget();
}

} // namespace
