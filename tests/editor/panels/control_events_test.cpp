// The handler texts of panel controls and the list that follows the view under the pointer.
#include "editor/panels/control_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

#include "editor/panels/lua_obl_display.h"
#include "gui/geometry.h"

namespace control_events_test {

using platform::gui::CRect;
using quendel::control_events;
using quendel::control_events_list;
using quendel::lua_obl_display;

std::string trace_of(lua_obl_display& d) {
    corvath::lua::entry hold(d);
    lua_State* L = d.get_state();
    lua_getglobal(L, "trace");
    std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, 0);
    return out;
}

struct events_bench {
    events_bench() : display(new lua_obl_display(nullptr, 0, 0)) {
        display->add_reference();
        display->run_text("trace = ''", "start");
        a = new VST::Controls::CVSTControl(CRect(0, 0, 10, 10));
        b = new VST::Controls::CVSTControl(CRect(10, 0, 20, 10));
        plain = new VST::Controls::CVSTControl(CRect(20, 0, 30, 10));
        list.add(std::make_unique<control_events>(display, a, "trace = trace .. 'A+'", "trace = trace .. 'A-'",
                                                  "trace = trace .. 'Av'", "a"));
        list.add(std::make_unique<control_events>(display, b, "trace = trace .. 'B+'", "", "", "b"));
    }
    ~events_bench() {
        list.clear();
        for (auto* v : {a, b, plain}) v->forget();
        display->release();
    }
    lua_obl_display* display;
    VST::Controls::CVSTControl* a;
    VST::Controls::CVSTControl* b;
    VST::Controls::CVSTControl* plain;
    control_events_list list;
};

TEST(ControlEvents, TheOldViewLosesFocusBeforeTheNewOneGetsIt) {
    events_bench e;
    struct step {
        VST::Controls::CVSTControl* view;
        const char* trace;
    };
    const step steps[] = {
        {e.a, "A+"},            // onto A
        {e.a, "A+"},            // within A: nothing
        {e.b, "A+A-B+"},        // A's loose_focus before B's get_focus
        {e.plain, "A+A-B+"},    // B has no loose_focus; the plain view has no texts
        {nullptr, "A+A-B+"},
        {e.a, "A+A-B+A+"},
    };
    for (const step& s : steps) {
        e.list.set_focus(s.view);
        EXPECT_EQ(trace_of(*e.display), s.trace);
        EXPECT_EQ(e.list.get_focus(), s.view);
    }
    // Clearing the hover runs nothing.
    e.list.clear_focus();
    EXPECT_EQ(trace_of(*e.display), "A+A-B+A+");
    EXPECT_EQ(e.list.get_focus(), nullptr);
}

TEST(ControlEvents, EventsAreTheirControlsDelegateUntilTheyGo) {
    events_bench e;
    ASSERT_NE(e.a->delegate, nullptr);
    e.a->delegate->control_value_changed(e.a);
    EXPECT_EQ(trace_of(*e.display), "Av");
    EXPECT_TRUE(e.list.find(e.a)->value_changed());
    EXPECT_FALSE(e.list.find(e.b)->value_changed()) << "no value_changed text";
    // The engine and the controls are held while events exist.
    EXPECT_EQ(e.display->get_reference_count(), 3);
    EXPECT_GE(e.a->getNbReference(), 2);
    e.list.clear();
    EXPECT_EQ(e.a->delegate, nullptr);
    EXPECT_EQ(e.display->get_reference_count(), 1);
    EXPECT_EQ(e.a->getNbReference(), 1);
}

TEST(ControlEvents, SwapExchangesEventsAndHover) {
    events_bench e;
    e.list.set_focus(e.b);
    control_events_list other;
    other.swap(e.list);
    EXPECT_EQ(e.list.size(), 0u);
    EXPECT_EQ(e.list.get_focus(), nullptr);
    EXPECT_EQ(other.size(), 2u);
    EXPECT_EQ(other.get_focus(), e.b);
    other.clear();
    EXPECT_EQ(e.b->getNbReference(), 1);
}

} // namespace control_events_test
