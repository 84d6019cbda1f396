// The musician's hand on Oberlune's whole editor in a host's window under Xvfb: a knob pressed
// and turned round its centre, the pointer leaving the editor plainly and while another client
// grabs it, and the host's wheel call with Shift held, all through the X server.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "controls/knob.h"
#include "controls/horizontal_slider.h"
#include "editor/graphics/graphic_library_holder.h"
#include "editor/panels/lua_obl_display.h"
#include "editor/panels/panel_fixture.h"
#include "editor/panels/panel_source.h"
#include "editor_in_window.h"
#include "plugin/global_data.h"
#include "plugin/graphics_library_maker.h"
#include "script/lua.h"

extern "C" {
#include <lua.h>
}

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using platform::gui::CPoint;
using x11_test::find_shown;

constexpr int32_t layer_volume_tag = -498;

class EditorPointerInWindow : public x11_test::editor_in_window {
protected:
    // Until the editor has taken every event sent so far: the editor's own round trip comes
    // back after them; then a pass handles them.
    void settle() {
        XSync(host->display(), False);
        XSync(editor_display(), False);
        idle();
    }
    void move_pointer_to(const CPoint& in_editor) {
        XWarpPointer(host->display(), None, child, 0, 0, 0, 0, int(in_editor.x), int(in_editor.y));
        settle();
    }
    void move_pointer_away() {
        XWarpPointer(host->display(), None, host->root(), 0, 0, 0, 0, 1200, 1000);
        settle();
    }
    CPoint pointer() {
        CPoint where;
        frame().getCurrentMouseLocation(where);
        return where;
    }
    // The editor opened on a layer whose product shows the custom panel described.
    void open_on_panel(const std::string& description) {
        oberlune::install_graphics_library_maker(&quendel::filez::make_graphic_library);
        tmp.file("content/config/demo/product.xml",
                 "<root><product_config><name>Demo</name><oberlune><quick_edit size=\"573,592\" version=\"1\">" +
                     description + "</quick_edit></oberlune></product_config></root>");
        tmp.file("content/config/demo/back.png", panel_test::plain_png(573, 592, "#2a3440"));
        oberlune::global_data& global = plugin->get_global_data();
        global.get_products().read_config_folders(global.get_file_access(), &global.get_libraries());
        plugin->get_engine().get_project().get_selected_multi().deselect_all_layers();
        dsp::sampler::layer_audio* layer = plugin->get_engine().new_layer();
        layer->get_info().set(quendel::product_config_text, "Demo");
        layer->set_selected(true);
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_NE(editor()->custom_panel_container, nullptr);
        ASSERT_TRUE(editor()->custom_panel_container->isVisible());
    }
    void TearDown() override {
        editor_in_window::TearDown();
        oberlune::install_graphics_library_maker(nullptr);
    }
    // The panel's point in the frame.
    CPoint in_panel(platform::gui::CCoord x, platform::gui::CCoord y) {
        const CRect area = editor()->custom_panel_container->getFrameRect();
        return CPoint(area.left + x, area.top + y);
    }
    intptr_t host_wheel(float distance) {
        AEffect* e = plugin->getAeffect();
        return e->dispatcher(e, effVendorSpecific, kVstWheelVendor, kVstWheelRequest, nullptr, distance);
    }
};

// A point at the clock angle (degrees clockwise from twelve o'clock) round the view's middle.
CPoint on_circle(const CPoint& centre, double degrees, double radius) {
    const double r = degrees * M_PI / 180.0;
    return CPoint(centre.x + platform::gui::CCoord(std::lround(radius * std::sin(r))),
                  centre.y - platform::gui::CCoord(std::lround(radius * std::cos(r))));
}

// The layer volume knob (-150 to 150 degrees: 9 o'clock 0.2, 12 o'clock 0.5, 3 o'clock 0.8),
// set to each value, pressed at 9, 12 and 3 o'clock and turned in steps of 15 degrees over the
// top or over the bottom. The press takes the pointer's angle, never an end the pointer is not
// near; no step jumps; a turn across the dead zone at the bottom stops at the end it came from.
TEST_F(EditorPointerInWindow, AKnobPressTakesThePointersAngleAndATurnAcrossTheBottomStopsAtItsEnd) {
    add_layers(1);
    ASSERT_NO_FATAL_FAILURE(open());
    auto* knob = find_shown<VST::Controls::CVSTKnob>(frame(), frame(), &layer_volume_tag);
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->start_angle, -150);
    ASSERT_EQ(knob->end_angle, 150);
    const CPoint centre = middle(*knob);
    const double radius = 20.0;

    struct turn {
        const char* name;
        double press;             // the clock angle pressed
        std::vector<double> via;  // the angles turned through, in order, to the last
        float after_press;
        float at_end;
    };
    const auto steps = [](double from, double to) {
        std::vector<double> out;
        const double step = to > from ? 15.0 : -15.0;
        for (double a = from + step; step > 0 ? a <= to : a >= to; a += step) out.push_back(a);
        return out;
    };
    std::vector<double> swing = steps(0, 90);
    for (double a : steps(90, -90)) swing.push_back(a);
    const turn turns[] = {
        {"9 o'clock, over the top to 3", 270, steps(270, 450), 0.2f, 0.8f},
        {"9 o'clock, over the bottom to 3", 270, steps(270, 90), 0.2f, 0.0f},
        {"3 o'clock, over the top to 9", 90, steps(90, -90), 0.8f, 0.2f},
        {"3 o'clock, over the bottom to 9", 90, steps(90, 270), 0.8f, 1.0f},
        {"12 o'clock, to 3 and over the top to 9", 0, swing, 0.5f, 0.2f},
        {"12 o'clock, round over the bottom to 9", 0, steps(0, 270), 0.5f, 1.0f},
    };
    for (const float start : {0.0f, 0.24f, 0.5f, 0.76f, 1.0f}) {
        for (const turn& t : turns) {
            SCOPED_TRACE(std::string(t.name) + ", knob at " + std::to_string(start));
            knob->setValue(start);
            editor()->valueChanged(nullptr, knob);
            settle();
            ASSERT_NEAR(knob->getValue(), start, 0.005);

            CPoint at = on_circle(centre, t.press, radius);
            button(ButtonPress, Button1, at, 0);
            settle();
            EXPECT_NEAR(knob->getValue(), t.after_press, 0.02) << "after the press";
            float before = knob->getValue();
            for (double a : t.via) {
                at = on_circle(centre, a, radius);
                motion(at, Button1Mask);
                settle();
                // 15 degrees of 300, and the pixels' rounding.
                EXPECT_LE(std::abs(knob->getValue() - before), 0.07f) << "at " << a << " degrees";
                before = knob->getValue();
            }
            EXPECT_NEAR(knob->getValue(), t.at_end, 0.02) << "at the end of the turn";
            button(ButtonRelease, Button1, at, Button1Mask);
            settle();
        }
    }
}

// A custom panel whose toggle says when the pointer comes onto it and leaves it.
const std::string hover_panel =
    "<panel><background file_ref=\"back.png\"/>"
    "<on_off_button name=\"toggle\"><position x=\"10\" y=\"10\" width=\"40\" height=\"20\"/>"
    "<get_focus>hovered = 'toggle'</get_focus><loose_focus>hovered = 'none'</loose_focus></on_off_button>"
    "</panel>";

// The pointer leaves the editor plainly, or while another client grabs it (as a popup menu,
// the window manager or the host does): either way the frame reads (-1, -1) and the toggle's
// "loose focus" runs. A grab that ends with the pointer still inside gives the place back.
TEST_F(EditorPointerInWindow, APointerThatLeavesUnderAGrabLeavesTheHoverAsAPlainLeaveDoes) {
    ASSERT_NO_FATAL_FAILURE(open_on_panel(hover_panel));
    const CPoint on_toggle = in_panel(20, 20);
    const auto hovered = [&] {
        quendel::lua_obl_display& d = *editor()->custom_panel_engine;
        corvath::lua::entry hold(d);
        lua_State* L = d.get_state();
        lua_getglobal(L, "hovered");
        const std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_settop(L, 0);
        return out;
    };

    x11_test::client other;
    const auto grab = [&] {
        ASSERT_EQ(XGrabPointer(other.display(), other.root(), False, PointerMotionMask, GrabModeAsync, GrabModeAsync,
                               None, None, CurrentTime),
                  GrabSuccess);
        XSync(other.display(), False);
        settle();
    };
    const auto ungrab = [&] {
        XUngrabPointer(other.display(), CurrentTime);
        XSync(other.display(), False);
        settle();
    };
    struct row {
        const char* what;
        std::function<void()> leave;
        CPoint place;
        const char* hover;
    };
    const row rows[] = {
        {"a plain leave", [&] { move_pointer_away(); }, CPoint(-1, -1), "none"},
        {"a grab, then away, then the grab ends outside",
         [&] {
             grab();
             move_pointer_away();
             ungrab();
         },
         CPoint(-1, -1), "none"},
        {"a grab while the pointer stays inside", [&] { grab(); }, CPoint(-1, -1), "none"},
        {"a grab that ends with the pointer still inside",
         [&] {
             grab();
             ungrab();
         },
         on_toggle, "toggle"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        move_pointer_to(on_toggle);
        idle();
        ASSERT_EQ(pointer(), on_toggle);
        ASSERT_EQ(hovered(), "toggle");
        r.leave();
        idle();
        EXPECT_EQ(pointer(), r.place);
        EXPECT_EQ(hovered(), r.hover);
        ungrab();
    }
}

// The host's wheel call over a custom panel's fader: with Shift held (the display's own keys,
// as a person holds them) a step moves a tenth of one without.
TEST_F(EditorPointerInWindow, TheHostsWheelCallWithShiftHeldStepsFiner) {
    ASSERT_NO_FATAL_FAILURE(open_on_panel(
        "<panel><background file_ref=\"back.png\"/>"
        "<fader type=\"left_to_right\"><position>60,10,260,40</position></fader></panel>"));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(host->display(), &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest here";
    auto* slider = dynamic_cast<VST::Controls::CVSTHorizontalSlider*>(frame().getViewAt(in_panel(160, 25), true));
    ASSERT_NE(slider, nullptr);
    move_pointer_to(in_panel(160, 25));
    const KeyCode shift = XKeysymToKeycode(host->display(), XK_Shift_L);
    struct row {
        const char* what;
        bool shift;
        float distance;
    };
    const row rows[] = {{"up", false, 1.0f}, {"up with Shift", true, 1.0f}, {"down with Shift", true, -1.0f}, {"down", false, -1.0f}};
    float plain = 0.0f;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        slider->setValue(0.5f);
        editor()->valueChanged(nullptr, slider);
        settle();
        const float before = slider->getValue();
        if (r.shift) XTestFakeKeyEvent(host->display(), shift, True, CurrentTime);
        XSync(host->display(), False);
        EXPECT_EQ(host_wheel(r.distance), 1);
        if (r.shift) XTestFakeKeyEvent(host->display(), shift, False, CurrentTime);
        settle();
        const float step = slider->getValue() - before;
        EXPECT_EQ(step > 0.0f, r.distance > 0.0f) << step;
        if (!r.shift) {
            plain = std::abs(step);
            EXPECT_GT(plain, 0.0f);
        } else {
            EXPECT_NEAR(std::abs(step), 0.1f * plain, 1e-4f);
        }
    }
}

} // namespace
