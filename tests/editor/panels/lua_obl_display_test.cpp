// The panel's script engine: the control class on views of a headless frame, the ui_state of
// layers of a real engine, and what a hostile script or saved state can do (nothing lasting).
#include "editor/panels/lua_obl_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

#include "../core/editor_fixture.h"
#include "base/sync/log_capture.h"
#include "controls/vst_control.h"
#include "gui/view_container.h"
#include "panel_fixture.h"
#include "script/protected_call.h"

namespace lua_obl_display_test {

using platform::gui::CRect;
using quendel::lua_obl_display;

// A reference-held engine, released at the end of the test.
struct engine_ref {
    explicit engine_ref(lua_obl_display* d) : display(d) { display->add_reference(); }
    ~engine_ref() { display->release(); }
    lua_obl_display* operator->() const { return display; }
    lua_obl_display* display;
};

// A global of the engine's state as text ("nil" when none).
std::string global_text(lua_obl_display& d, const char* name) {
    corvath::lua::entry hold(d);
    lua_State* L = d.get_state();
    lua_getglobal(L, name);
    std::string out = lua_isnil(L, -1) ? "nil" : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                      : lua_tostring(L, -1) ? lua_tostring(L, -1)
                                            : lua_typename(L, lua_type(L, -1));
    lua_settop(L, 0);
    return out;
}

// Views of a headless frame for the control class.
struct view_bench {
    view_bench() {
        frame = new platform::gui::CFrame(CRect(0, 0, 100, 100), std::make_unique<platform::gui::headless_port>(100, 100));
        driver.attach(frame);
    }
    ~view_bench() { frame->forget(); }
    VST::Controls::CVSTControl* control(const CRect& r) {
        auto* c = new VST::Controls::CVSTControl(r);
        frame->addView(c);
        return c;
    }
    gui_test::gui_driver driver;
    platform::gui::CFrame* frame;
};

TEST(LuaOblDisplay, WithoutLayerNothingOfTheScriptsFunctionsRunsAndNothingIsSaved) {
    editor_test::editor_fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_ui_state("ui_state = {[\"kept\"] = true, }");
    engine_ref d(new lua_obl_display(&f.engine(), 0, 0));
    ASSERT_TRUE(d->run_chunk("function init_ui() a = 1 end function update_ui() b = 1 end ui_state.x = 1", "script"));
    d->init_ui();
    d->update_ui();
    d->save_ui_state();
    EXPECT_EQ(global_text(*d.display, "a"), "nil");
    EXPECT_EQ(global_text(*d.display, "b"), "nil");
    EXPECT_EQ(layer->get_ui_state(), "ui_state = {[\"kept\"] = true, }");
}

TEST(LuaOblDisplay, TheLayersStateComesBackBeforeUpdateUiAndIsSavedInItsForm) {
    editor_test::editor_fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_ui_state("ui_state = {[\"count\"] = 2, }");
    engine_ref d(new lua_obl_display(&f.engine(), 0, layer->get_id()));
    ASSERT_TRUE(d->run_chunk("order = '' function init_ui() order = order .. 'i' .. tostring(ui_state.count) end "
                             "function update_ui() order = order .. 'u' .. tostring(ui_state.count) end",
                             "script"));
    d->init_ui();
    d->update_ui();
    EXPECT_EQ(global_text(*d.display, "order"), "inilu2");
    ASSERT_TRUE(d->run_text("ui_state = {} ui_state[1] = 'x'", "text"));
    d->save_ui_state();
    EXPECT_EQ(layer->get_ui_state(), "ui_state = {[1] = \"x\", }");
}

TEST(LuaOblDisplay, ARefusedStateKeepsTheLayersTextAndASavedLoopIsCut) {
    panel_test::short_budgets budgets;
    editor_test::editor_fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_ui_state("ui_state = {[1] = 1, }");
    {
        engine_ref d(new lua_obl_display(&f.engine(), 0, layer->get_id()));
        d->update_ui();
        ASSERT_TRUE(d->run_text("ui_state = {} ui_state.me = ui_state", "text"));
        d->save_ui_state();
        EXPECT_EQ(layer->get_ui_state(), "ui_state = {[1] = 1, }");
        ASSERT_TRUE(d->run_text("ui_state = {} local t = ui_state for i = 1, 200 do t.n = {} t = t.n end", "text"));
        d->save_ui_state();
        EXPECT_EQ(layer->get_ui_state(), "ui_state = {[1] = 1, }");
    }
    // A saved state that loops, or reaches for the script's globals, is cut or fails alone:
    // update_ui still runs.
    for (const char* saved : {"while true do end", "ui_state = {x = os.getenv('HOME')}", "\033Lua binary"}) {
        layer->set_ui_state(saved);
        engine_ref d(new lua_obl_display(&f.engine(), 0, layer->get_id()));
        ASSERT_TRUE(d->run_chunk("function update_ui() ran = true end", "script"));
        d->update_ui();
        EXPECT_EQ(global_text(*d.display, "ran"), "true") << saved;
        EXPECT_EQ(d->get_failures(), 1u) << saved;
    }
}

TEST(LuaOblDisplay, AnEngineThatNeverTookTheLayersStateSavesNothing) {
    editor_test::editor_fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_ui_state("ui_state = {[\"kept\"] = 1, }");
    // As the editor makes one for a layer without a panel, or while it is closed.
    engine_ref d(new lua_obl_display(&f.engine(), 0, layer->get_id()));
    d->save_ui_state();
    EXPECT_EQ(layer->get_ui_state(), "ui_state = {[\"kept\"] = 1, }");
    d->update_ui();
    ASSERT_TRUE(d->run_text("ui_state.kept = 2", "text"));
    d->save_ui_state();
    EXPECT_EQ(layer->get_ui_state(), "ui_state = {[\"kept\"] = 2, }");
}

TEST(LuaOblDisplay, SetFrameSizeKeepsTheCornerAndRedrawsBothRectangles) {
    view_bench b;
    engine_ref d(new lua_obl_display(nullptr, 0, 0));
    VST::Controls::CVSTControl* view = b.control(CRect(5, 5, 50, 50));
    d->add_control("box", view);
    b.driver.idle();
    b.driver.port()->clear_shown();
    ASSERT_TRUE(d->run_text("box:set_frame_size(10, 20)", "text"));
    EXPECT_EQ(view->getViewSize(), CRect(5, 5, 15, 25));
    EXPECT_EQ(view->getMouseableArea(), CRect(5, 5, 15, 25));
    b.driver.idle();
    const CRect shown = platform::gui::bounding_rect(b.driver.port()->shown());
    EXPECT_TRUE(shown.left <= 5 && shown.top <= 5 && shown.right >= 50 && shown.bottom >= 50)
        << shown.left << "," << shown.top << "," << shown.right << "," << shown.bottom;

    ASSERT_TRUE(d->run_text("box:set_frame(1, 2, 3, 4) x, y = box:get_frame_origin() w, h = box:get_frame_size() "
                            "l, t, fw, fh = box:get_frame() box:set_frame_origin(7.9, -2.9)",
                            "text"));
    EXPECT_EQ(global_text(*d.display, "x") + global_text(*d.display, "y") + global_text(*d.display, "w") +
                  global_text(*d.display, "h") + global_text(*d.display, "fw") + global_text(*d.display, "fh"),
              "123434");
    EXPECT_EQ(view->getViewSize(), CRect(7, -2, 10, 2));
    ASSERT_TRUE(d->run_text("box:set_frame(0, 0, -5, 1e12)", "text"));
    EXPECT_EQ(view->getViewSize(), CRect(0, 0, 0, 32767));
}

TEST(LuaOblDisplay, ValuesInParameterUnits) {
    view_bench b;
    engine_ref d(new lua_obl_display(nullptr, 0, 0));
    VST::Controls::CVSTControl* c = b.control(CRect(0, 0, 10, 10));
    c->value_scale = 10;
    c->value_offset = 0;
    c->value_step = 0.5;
    c->setValue(0.126f);
    d->add_control("c", c);
    ASSERT_TRUE(d->run_text("v = c:get_value()", "text"));
    EXPECT_EQ(global_text(*d.display, "v"), "1.5");
    ASSERT_TRUE(d->run_text("c:set_value(3.2)", "text"));
    EXPECT_FLOAT_EQ(c->getValue(), 0.3f);

    struct row {
        double step, scale;
        const char* x;
        float before, after;
    };
    const row rows[] = {
        {0.0, 10.0, "1.26", 0.0f, 0.126f},     // no step: no rounding
        {-1.0, 10.0, "1.26", 0.0f, 0.126f},    // nor a negative one
        {0.5, 0.0, "3", 0.4f, 0.4f},           // no scale: the value stays
        {0.5, 10.0, "0/0", 0.4f, 0.4f},        // not a number: the value stays
        {0.5, 10.0, "1/0", 0.4f, 0.4f},
        {0.5, 10.0, "50", 0.4f, 1.0f},         // held to the control's range
    };
    for (const row& r : rows) {
        c->value_step = r.step;
        c->value_scale = r.scale;
        c->setValue(r.before);
        ASSERT_TRUE(d->run_text(std::string("c:set_value(") + r.x + ")", std::string("set ") + r.x));
        EXPECT_FLOAT_EQ(c->getValue(), r.after) << r.step << " " << r.scale << " " << r.x;
    }
    c->value_scale = 0;
    ASSERT_TRUE(d->run_text("z = c:get_value()", "get"));
    EXPECT_EQ(global_text(*d.display, "z"), "0");
}

TEST(LuaOblDisplay, ZoomAndRandomizeTouchNoOtherViewAndSelfIsChecked) {
    view_bench b;
    engine_ref d(new lua_obl_display(nullptr, 0, 0));
    VST::Controls::CVSTControl* c = b.control(CRect(0, 0, 10, 10));
    d->add_control("c", c);
    EXPECT_TRUE(d->run_text("c:zoom_in() c:zoom_out() c:randomize()", "zoom"));
    EXPECT_EQ(c->getViewSize(), CRect(0, 0, 10, 10));
    EXPECT_FALSE(d->run_text("c.get_value(5)", "wrong self"));
    EXPECT_TRUE(d->run_text("s = tostring(c):sub(1, 9) m = getmetatable(c) == control", "names"));
    EXPECT_EQ(global_text(*d.display, "s"), "control (");
    EXPECT_EQ(global_text(*d.display, "m"), "true");
    // A control a script makes for itself has no view: it answers the defaults.
    EXPECT_TRUE(d->run_text("o = control() ov = o:get_visible() ox = o:get_value() o:set_visible(true)", "own"));
    EXPECT_EQ(global_text(*d.display, "ov"), "false");
    EXPECT_EQ(global_text(*d.display, "ox"), "0");
}

TEST(LuaOblDisplay, AControlHoldsItsViewAndAViewThatLeftThePanelIsNone) {
    view_bench b;
    engine_ref d(new lua_obl_display(nullptr, 0, 0));
    VST::Controls::CVSTControl* c = b.control(CRect(1, 2, 11, 12));
    c->remember();  // the test's own look at it
    d->add_control("c", c);
    EXPECT_GT(c->getNbReference(), 2);
    b.frame->removeView(c);
    EXPECT_TRUE(d->run_text("v = c:get_visible() l, t, w, h = c:get_frame() c:set_frame(50, 50, 5, 5) c:set_visible(false)",
                            "after removal"));
    EXPECT_EQ(global_text(*d.display, "v"), "false");
    EXPECT_EQ(global_text(*d.display, "w"), "0");
    EXPECT_EQ(c->getViewSize(), CRect(1, 2, 11, 12));
    EXPECT_TRUE(c->isVisible());
    c->forget();
}

TEST(LuaOblDisplay, SandboxedScriptsFailCleanly) {
    panel_test::short_budgets budgets;
    engine_ref d(new lua_obl_display(nullptr, 0, 0));
    for (const char* text : {"os.execute('true')", "io.open('/etc/passwd')", "require('os')", "loadfile('x')()",
                             "assert(loadstring('\\027Lua'))()", "dofile('/etc/passwd')", "string.dump(print)",
                             "local s = string.rep('x', 1e9)", "error('plain')"}) {
        EXPECT_FALSE(d->run_text(text, "hostile")) << text;
        EXPECT_TRUE(d->run_text("ok = (ok or 0) + 1", "next")) << "after " << text;
    }
    EXPECT_FALSE(d->run_chunk(std::string("\033Lua\x51", 5), "binary import"));
}

TEST(LuaOblDisplay, ALoopIsCutAndThatTextRunsNoMoreWhileOthersDo) {
    panel_test::short_budgets budgets;
    test_support::log_capture log;
    engine_ref d(new lua_obl_display(nullptr, 0, 0));
    const std::string loop = "n = (n or 0) + 1 while true do end";
    EXPECT_FALSE(d->run_text(loop, "hover"));
    EXPECT_FALSE(d->run_text(loop, "hover"));
    EXPECT_EQ(global_text(*d.display, "n"), "1");
    EXPECT_TRUE(d->run_text("m = 1", "other"));
    // A loop that catches its stop with pcall is cut all the same.
    EXPECT_FALSE(d->run_text("while true do pcall(function() while true do end end) end", "pcall loop"));
    // Failures are logged once per text and error.
    EXPECT_FALSE(d->run_text("error('same')", "failing"));
    EXPECT_FALSE(d->run_text("error('same')", "failing"));
    std::size_t same = 0;
    for (const test_support::log_entry& e : log.at_level(err::log_level_error))
        if (e.message.find("same") != std::string::npos) ++same;
    EXPECT_EQ(same, 1u);
}

} // namespace lua_obl_display_test
