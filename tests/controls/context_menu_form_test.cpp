// The right click of every `_ex` control: where the menu opens, the flags while it is open,
// the frame's idle work, the style bit that switches it off, a frame without a native view,
// and a control that an item action removes.
#include "controls/context_menu_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_control_bench.h"
#include "controls/buttons.h"
#include "controls/horizontal_slider.h"
#include "controls/knob.h"
#include "controls/switches.h"
#include "controls/vertical_slider.h"
#include "gui/view_container.h"
#include "menu_responder.h"
#include "probe_control.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::CViewContainer;
using platform::gui::kLButton;
using platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using platform::gui::kRButton;

// What the pop-up saw when it was shown.
struct shown {
    int x, y;
    bool pressed;
    int tracking;
};

class watching_responder : public gui_test::menu_responder {
public:
    platform::ui::menu_choice show_pop_up_menu(const platform::ui::pop_up_menu& menu) override {
        seen.push_back({menu.x, menu.y, watched && watched->popup_active, control_tracking});
        return menu_responder::show_pop_up_menu(menu);
    }
    std::vector<shown> seen;
    CVSTControl* watched = nullptr;
};

// Notes what the update pass finds: the frame's idle work runs while the menu's flags are set.
class idle_watch : public platform::gui::CView {
public:
    idle_watch() : CView(CRect(0, 0, 1, 1)) {}
    void update(platform::gui::CDrawContext*) override {
        passes.push_back({0, 0, watched && watched->popup_active, control_tracking});
    }
    std::vector<shown> passes;
    CVSTControl* watched = nullptr;
};

class one_item_menu : public platform::option_menu::menu_ex<int> {
public:
    one_item_menu() { add_item(nullptr, "Learn", 1); }
    void item_selected(platform::option_menu::native_view*, platform::option_menu::node*) override {
        if (action) action();
    }
    std::function<void()> action;
};

using factory = std::function<CVSTControl*(const menu_ref&, uint32_t style, CControlListener*)>;

struct form {
    const char* name;
    factory make;
    bool idle_after_popup;  // doIdleStuff before the flags are cleared
    bool top_bit_turns_off; // style bit 31 keeps the menu closed
};

// Each at (10, 12, 50, 32) in its container, menu offset (3, 4).
const CRect place(10, 12, 50, 32);
const CPoint offset(3, 4);

const std::vector<form>& forms() {
    static const std::vector<form> all = {
        {"knob_ex",
         [](const menu_ref& m, uint32_t s, CControlListener* l) -> CVSTControl* {
             return new knob_ex(place, l, 1, m, offset, 10, 10, 10.0f, 0.0f, nullptr, nullptr, -120, 120,
                                CPoint(), false, s);
         },
         true, true},
        {"horizontal_slider_ex",
         [](const menu_ref& m, uint32_t s, CControlListener* l) -> CVSTControl* {
             return new horizontal_slider_ex(place, l, 1, m, offset, 10, 30, 10.0f, 0.0f, nullptr, nullptr,
                                             nullptr, nullptr, CPoint(), CPoint(), false, false, s, 128,
                                             CPoint());
         },
         true, true},
        {"vertical_slider_ex",
         [](const menu_ref& m, uint32_t s, CControlListener* l) -> CVSTControl* {
             return new vertical_slider_ex(place, l, 1, m, offset, 12, 30, 10.0f, 0.0f, nullptr, nullptr,
                                           nullptr, nullptr, CPoint(), CPoint(), false, false, s, 128,
                                           CPoint());
         },
         false, true},
        {"horizontal_switch_ex",
         [](const menu_ref& m, uint32_t s, CControlListener* l) -> CVSTControl* {
             return new horizontal_switch_ex(place, l, 1, m, offset, 3, nullptr, nullptr, CPoint(), CPoint(),
                                             s);
         },
         true, false},
        {"kick_button_ex",
         [](const menu_ref& m, uint32_t s, CControlListener* l) -> CVSTControl* {
             return new kick_button_ex(place, l, 1, m, offset, 10, nullptr, nullptr, CPoint(), s, false);
         },
         true, false},
        {"step_button_ex",
         [](const menu_ref& m, uint32_t s, CControlListener* l) -> CVSTControl* {
             return new step_button_ex(place, l, 1, m, offset, 10, nullptr, 10.0f, 0.0f, nullptr, CPoint(), 0,
                                       s, false);
         },
         true, false},
        {"on_off_button_ex",
         [](const menu_ref& m, uint32_t s, CControlListener* l) -> CVSTControl* {
             return new on_off_button_ex(place, l, 1, m, offset, nullptr, nullptr, s, CPoint(), 10, false);
         },
         true, true},
    };
    return all;
}

// A frame (400 x 300) with two nested containers at (20, 30) and (5, 7): the control's frame
// origin is (25, 37), so its menu opens at (25 + 10 + 3, 37 + 32 + 4).
struct nested {
    explicit nested(bench& b) {
        outer = new CViewContainer(CRect(20, 30, 380, 280), b.frame);
        inner = new CViewContainer(CRect(5, 7, 300, 200), b.frame);
        b.frame->addView(outer);
        outer->addView(inner);
    }
    CViewContainer* outer;
    CViewContainer* inner;
};
constexpr int expected_x = 38;
constexpr int expected_y = 73;
// A right click at the control's middle, in frame coordinates.
constexpr int64_t click_x = 25 + 30;
constexpr int64_t click_y = 37 + 22;

TEST(ContextMenuForm, RightClickOpensTheMenuBelowTheControl) {
    for (const form& f : forms()) {
        bench b(100000, CRect(0, 0, 400, 300));
        watching_responder responder;
        platform::ui::scoped_back_end installed{responder};
        nested tree(b);
        auto* watch = b.add(new idle_watch);
        auto* menu = new one_item_menu;
        CVSTControl* control = f.make(menu, 0, &b.listener);
        tree.inner->addView(control);
        responder.watched = watch->watched = control;
        control->setValue(0.5f);
        control->setDirty(false);
        const int32_t pumps = b.driver.port()->pumps();
        EXPECT_EQ(b.driver.mouse_down(click_x, click_y, kRButton),
                  kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            << f.name;
        ASSERT_EQ(responder.seen.size(), 1u) << f.name;
        EXPECT_EQ(responder.seen[0].x, expected_x) << f.name;
        EXPECT_EQ(responder.seen[0].y, expected_y) << f.name;
        EXPECT_TRUE(responder.seen[0].pressed) << f.name;
        EXPECT_EQ(responder.seen[0].tracking, 1) << f.name;
        EXPECT_FALSE(control->popup_active) << f.name;
        EXPECT_EQ(control_tracking, 0) << f.name;
        EXPECT_EQ(b.driver.port()->pumps() - pumps, f.idle_after_popup ? 1 : 0) << f.name;
        ASSERT_EQ(watch->passes.size(), f.idle_after_popup ? 1u : 0u) << f.name;
        if (f.idle_after_popup) {
            EXPECT_TRUE(watch->passes[0].pressed) << f.name;
            EXPECT_EQ(watch->passes[0].tracking, 1) << f.name;
        }
        EXPECT_TRUE(control->isDirty()) << f.name;
        EXPECT_EQ(control->getValue(), 0.5f) << f.name;
        EXPECT_TRUE(log().empty()) << f.name << ": " << joined(log());
    }
}

TEST(ContextMenuForm, StyleTopBitTurnsTheMenuOffWhereTheControlSaysSo) {
    for (const form& f : forms()) {
        bench b(100000, CRect(0, 0, 400, 300));
        watching_responder responder;
        platform::ui::scoped_back_end installed{responder};
        nested tree(b);
        CVSTControl* control = f.make(new one_item_menu, style::no_context_menu, &b.listener);
        tree.inner->addView(control);
        control->setValue(0.5f);
        b.driver.mouse_down(click_x, click_y, kRButton);
        b.driver.mouse_up(click_x, click_y, kRButton);
        EXPECT_EQ(responder.seen.size(), f.top_bit_turns_off ? 0u : 1u) << f.name;
        // A plain right click on the base changes nothing.
        EXPECT_EQ(control->getValue(), 0.5f) << f.name;
        EXPECT_TRUE(log().empty()) << f.name << ": " << joined(log());
    }
}

TEST(ContextMenuForm, FrameWithoutNativeViewShowsNothing) {
    for (const form& f : forms()) {
        gui_test::gui_driver driver;
        auto* frame =
            new platform::gui::CFrame(CRect(0, 0, 200, 100), std::unique_ptr<platform::gui::window_port>());
        driver.attach(frame);
        watching_responder responder;
        platform::ui::scoped_back_end installed{responder};
        CVSTControl* control = f.make(new one_item_menu, 0, nullptr);
        frame->addView(control);
        EXPECT_FALSE(frame->hasNativeView());
        EXPECT_EQ(driver.mouse_down(20, 20, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            << f.name;
        EXPECT_TRUE(responder.seen.empty()) << f.name;
        EXPECT_FALSE(control->popup_active);
        EXPECT_EQ(control_tracking, 0);
        frame->forget();
    }
}

TEST(ContextMenuForm, DisabledControlOnlyClearsTheFocus) {
    for (const form& f : forms()) {
        bench b;
        watching_responder responder;
        platform::ui::scoped_back_end installed{responder};
        auto* field = b.add(new gui_test::probe_control("field", CRect(100, 100, 150, 120)));
        CVSTControl* control = b.add(f.make(new one_item_menu, 0, nullptr));
        control->enabled = false;
        b.frame->setFocusView(field);
        b.driver.mouse_down(20, 20, kRButton);
        EXPECT_TRUE(responder.seen.empty()) << f.name;
        EXPECT_EQ(b.frame->getFocusView(), nullptr) << f.name;
    }
}

TEST(ContextMenuForm, ItemActionMayRemoveTheControlAndDropTheMenu) {
    for (const form& f : forms()) {
        bench b;
        watching_responder responder;
        responder.choose("Learn");
        platform::ui::scoped_back_end installed{responder};
        auto* menu = new one_item_menu;
        CVSTControl* control = b.add(f.make(menu, 0, nullptr));
        bool acted = false;
        menu->action = [&] {
            acted = true;
            b.frame->removeView(control); // the last reference of the control, and with it the menu's
        };
        b.driver.mouse_down(20, 20, kRButton);
        EXPECT_TRUE(acted) << f.name;
        EXPECT_EQ(b.frame->getNbViews(), 0) << f.name;
        EXPECT_EQ(control_tracking, 0) << f.name;
    }
}

TEST(ContextMenuForm, NullMenuShowsNothingAndIsHandled) {
    for (const form& f : forms()) {
        bench b;
        watching_responder responder;
        platform::ui::scoped_back_end installed{responder};
        CVSTControl* control = b.add(f.make(nullptr, 0, &b.listener));
        control->setValue(0.5f);
        EXPECT_EQ(b.driver.mouse_down(20, 20, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            << f.name;
        EXPECT_TRUE(responder.seen.empty()) << f.name;
        EXPECT_EQ(control->getValue(), 0.5f) << f.name;
        EXPECT_TRUE(log().empty()) << f.name;
    }
}

} // namespace
