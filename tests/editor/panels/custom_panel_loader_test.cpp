// The loader's document rules, common steps, file references, scripts and what a hostile
// description can do, on a headless frame with the fake automation and a temporary library.
#include "editor/panels/custom_panel_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern "C" {
#include <lua.h>
}

#include "../core/editor_fixture.h"
#include "base/non_regular_files.h"
#include "controls/automation_controls.h"
#include "controls/picture_controls.h"
#include "editor/panels/custom_panel_controls.h"
#include "editor/panels/lua_obl_display.h"
#include "panel_fixture.h"

namespace custom_panel_loader_test {

using panel_test::panel_bench;
using platform::gui::CPoint;
using platform::gui::CRect;

std::string global_of(quendel::lua_obl_display& d, const char* name) {
    corvath::lua::entry hold(d);
    lua_State* L = d.get_state();
    lua_getglobal(L, name);
    std::string out = lua_isnil(L, -1)       ? "nil"
                      : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                      : lua_tostring(L, -1)  ? lua_tostring(L, -1)
                                             : lua_typename(L, lua_type(L, -1));
    lua_settop(L, 0);
    return out;
}

// An unbound on/off button at (x, 10) whose handler texts are given.
std::string button(int x, const std::string& children = "", const std::string& attributes = "") {
    return "<on_off_button " + attributes + "><position x=\"" + std::to_string(x) +
           "\" y=\"10\" width=\"20\" height=\"20\"/>" + children + "</on_off_button>";
}

TEST(CustomPanelLoader, FileReferencesStayInsideTheirLibrary) {
    panel_bench b;
    quendel::custom_panel_loader& l = b.load("<panel/>");
    EXPECT_EQ(l.get_base_folder(), "com.files.base/config/demo");
    EXPECT_EQ(l.get_library_root(), "com.files.base");
    struct row {
        const char* reference;
        const char* url;
    };
    const row rows[] = {
        {"images/knob.png", "com.files.base/config/demo/images/knob.png"},
        {"images//knob.png/", "com.files.base/config/demo/images/knob.png"},
        {"com.files.library/pics/a.png", "com.files.base/pics/a.png"},
        {"COM.FILES.LIBRARY/pics/a.png", "com.files.base/pics/a.png"},
        {"com.files.base/scripts/x.lua", "com.files.base/scripts/x.lua"},
        {"", ""},
        {"../x.png", ""},
        {"./x.png", ""},
        {"images/../../x.png", ""},
        {"com.files.library/../x.png", ""},
        {"/etc/passwd", ""},
        {"images\\knob.png", ""},
        {"com.files.library", ""},
        {"com.files.home/secret.png", ""},
        {"com.files.root/etc/passwd", ""},
        {"com.files.audio/a.wav", ""},
    };
    for (const row& r : rows) EXPECT_EQ(l.resolve_path(r.reference), r.url) << '"' << r.reference << '"';
}

TEST(CustomPanelLoader, PositionsInTheirThreeForms) {
    struct row {
        const char* position;
        bool made;
        CRect rect;
    };
    const row rows[] = {
        {"<position>10,20,110,60</position>", true, CRect(10, 20, 110, 60)},
        {"<position x=\"10\" y=\"20\" width=\"100\" height=\"40\"/>", true, CRect(10, 20, 110, 60)},
        {"<position><x>10</x><y>20</y><width>100</width><height>40</height></position>", true, CRect(10, 20, 110, 60)},
        {"<position x=\"1\" y=\"1\"><width>100</width><height>40</height></position>", true, CRect(1, 1, 101, 41)},
        {"<position><x>5</x><y>5</y><width>0</width><height>30</height></position>", false, CRect()},
        {"<position>10,20</position>", false, CRect()},
        {"<position>0,0,1,40</position>", false, CRect()},
        {"<position>0,0,99999999,40</position>", true, CRect(0, 0, 32767, 40)},
    };
    for (const row& r : rows) {
        panel_bench b;
        b.load(std::string("<p><knob id=\"custom control 1\">") + r.position + "</knob></p>");
        ASSERT_EQ(b.views(), r.made ? 1 : 0) << r.position;
        if (r.made) {
            EXPECT_EQ(b.view(0)->getViewSize(), r.rect) << r.position;
        }
    }
}

TEST(CustomPanelLoader, AnyRootABackgroundOfTheFolderAndAKnobBoundToItsCustomControl) {
    panel_bench b;
    b.file("pics/back.png", panel_test::plain_png(573, 592));
    b.load("<anything><content><background file_ref=\"pics/back.png\" offset=\"3,4\"/>"
           "<knob id=\"custom control 1\"><position>10,10,50,50</position></knob></content></anything>");
    ASSERT_NE(b.container->getBackground(), nullptr);
    EXPECT_EQ(b.container->getBackground()->getWidth(), 573);
    EXPECT_EQ(b.container->getBackgroundOffset(), CPoint(3, 4));
    ASSERT_EQ(b.views(), 1);
    auto* knob = b.view_as<VST::quendel::custom_automation_knob>(0);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->target.target_type, 10);
    EXPECT_EQ(knob->target.parameter, 0);
    EXPECT_TRUE(b.alerts.alerts.empty());
}

TEST(CustomPanelLoader, ANewPanelWithoutBackgroundShowsThePagesOwnPicture) {
    panel_bench b;
    platform::gui::CBitmap* page = b.bitmaps.get(7);
    ASSERT_NE(page, nullptr);
    b.environment.default_background = page;
    b.file("pics/back.png", panel_test::plain_png(573, 592));
    b.load("<p><background file_ref=\"pics/back.png\" offset=\"3,4\"/></p>");
    EXPECT_NE(b.container->getBackground(), page);
    b.load("<p/>");
    EXPECT_EQ(b.container->getBackground(), page);
    EXPECT_EQ(b.container->getBackgroundOffset(), CPoint(0, 0));
}

TEST(CustomPanelLoader, AnImportTooLargeForAScriptStateIsNotRead) {
    panel_bench b;
    b.file("big.lua", "big = true --" + std::string(quendel::custom_panel_loader::max_import_bytes, 'x'));
    b.file("small.lua", "small = true");
    b.load_and_take("<p><import_lua file_ref=\"big.lua\"/><import_lua file_ref=\"small.lua\"/></p>");
    EXPECT_EQ(global_of(*b.display, "big"), "nil");
    EXPECT_EQ(global_of(*b.display, "small"), "true");
}

TEST(CustomPanelLoader, TheFirstTopLevelEndOfContentEndsThePanel) {
    panel_bench b;
    b.load("<p><content>" + button(0) + "</content>" + button(30) + "</p>");
    EXPECT_EQ(b.views(), 1);
    // A control written as an empty element ends at itself: the next one is read as its own.
    panel_bench c;
    c.load("<p><knob id=\"custom control 1\"/><knob id=\"custom control 2\"><position>0,0,20,20</position></knob></p>");
    ASSERT_EQ(c.views(), 1);
    EXPECT_EQ(c.view_as<VST::quendel::custom_automation_knob>(0)->target.parameter, 1);
}

TEST(CustomPanelLoader, NamesVisibilityEnabledAndHandlers) {
    panel_bench b;
    b.load_and_take("<p>" +
                    button(0, "<get_focus>trace = 'in'</get_focus><loose_focus>trace = 'out'</loose_focus>",
                           "name=\"first\" visible=\"no\"") +
                    button(30, "", "name=\"second\" enabled=\"false\"") + button(60) + "</p>");
    ASSERT_EQ(b.views(), 3);
    EXPECT_FALSE(b.view(0)->isVisible());
    EXPECT_TRUE(b.view(1)->isVisible());
    EXPECT_FALSE(b.view(1)->getMouseEnabled());
    EXPECT_TRUE(b.view(2)->getMouseEnabled());
    EXPECT_EQ(global_of(*b.display, "first"), "userdata");
    EXPECT_EQ(global_of(*b.display, "second"), "userdata");
    ASSERT_EQ(b.events.size(), 1u);
    b.events.set_focus(b.view(0));
    EXPECT_EQ(global_of(*b.display, "trace"), "in");
    b.events.set_focus(b.view(2));
    EXPECT_EQ(global_of(*b.display, "trace"), "out");
}

TEST(CustomPanelLoader, ValueCurvesAreHeldToTheirRange) {
    panel_bench b;
    b.load("<p><knob id=\"custom control 1\" value_curve=\"0\" default_value=\"50\"><position>0,0,20,20</position></knob>"
           "<knob id=\"custom control 2\" value_curve=\"10\" default_value=\"50\"><position>0,0,20,20</position></knob>"
           "<knob id=\"custom control 3\" value_curve=\"nonsense\" default_value=\"50\"><position>0,0,20,20</position></knob></p>");
    ASSERT_EQ(b.views(), 3);
    const auto* k0 = b.view_as<VST::Controls::CVSTControl>(0);
    const auto* k1 = b.view_as<VST::Controls::CVSTControl>(1);
    const auto* k2 = b.view_as<VST::Controls::CVSTControl>(2);
    EXPECT_DOUBLE_EQ(k0->taper, 0.001);
    EXPECT_FLOAT_EQ(k0->CControl::getValue(), float(std::pow(0.5, 0.001)));
    EXPECT_DOUBLE_EQ(k1->taper, 4.0);
    EXPECT_FLOAT_EQ(k1->CControl::getValue(), 0.0625f);
    EXPECT_DOUBLE_EQ(k2->taper, 0.001) << "a number that is no number reads 0, as the C conversion does";
}

TEST(CustomPanelLoader, ImportedFilesRunBeforeInitUiAndServeTheHandlers) {
    panel_test::short_budgets budgets;
    panel_bench b;
    b.file("lib.lua", "function bump() clicks = (clicks or 0) + 1 end order = (order or '') .. 'import '");
    b.base_file("scripts/init.lua", "function init_ui() order = order .. 'init' end");
    editor_test::editor_fixture f;
    f.add_layer();
    b.environment.engine = &f.engine();
    b.load_and_take("<p><import_lua file_ref=\"lib.lua\"/><import_lua file_ref=\"com.files.library/scripts/init.lua\">"
                    "ignored</import_lua>" +
                    button(0, "<value_changed>bump()</value_changed>") + "</p>");
    EXPECT_EQ(global_of(*b.display, "order"), "import init");
    ASSERT_EQ(b.views(), 1);
    b.driver.click(10, 20);
    b.driver.click(10, 20);
    EXPECT_EQ(global_of(*b.display, "clicks"), "2");
}

TEST(CustomPanelLoader, ALoopWhileLoadingStopsThePanelsScriptsAndALoopInAHandlerOnlyItself) {
    panel_test::short_budgets budgets;
    struct row {
        const char* name;
        std::string lib;
        std::string panel;
        const char* clicks;  // after two clicks on the counting button
        std::size_t alerts;
    };
    const std::string counting = "<value_changed>clicks = (clicks or 0) + 1</value_changed>";
    // A loop while the panel loads spends the load's one budget: the panel is shown without its
    // scripts and says so once. A handler that loops later is cut alone.
    const row rows[] = {
        {"init_ui", "function init_ui() while true do end end", button(40, counting), "nil", 1},
        {"imported file", "while true do end", button(40, counting), "nil", 1},
        {"update_ui", "function update_ui() while true do end end", button(40, counting), "nil", 1},
        {"value_changed", "", button(0, "<value_changed>while true do end</value_changed>") + button(40, counting), "2", 0},
    };
    for (const row& r : rows) {
        editor_test::editor_fixture f;
        f.add_layer();
        panel_bench b;
        b.environment.engine = &f.engine();
        b.file("lib.lua", r.lib);
        b.load_and_take("<p><import_lua file_ref=\"lib.lua\"/>" + r.panel + "</p>");
        EXPECT_EQ(b.views(), r.panel == button(40, counting) ? 1 : 2) << r.name;
        b.driver.click(10, 20);  // the looping handler, where there is one
        b.driver.click(50, 20);
        b.driver.click(50, 20);
        EXPECT_EQ(global_of(*b.display, "clicks"), r.clicks) << r.name;
        EXPECT_EQ(b.display->scripts_stopped(), r.alerts != 0) << r.name;
        EXPECT_EQ(b.alerts.alerts.size(), r.alerts) << r.name;
        if (r.alerts != 0) {
            EXPECT_EQ(b.alerts.alerts[0], quendel::custom_panel_loader::scripts_stopped_text) << r.name;
        }
        EXPECT_GE(b.display->get_failures(), 1u) << r.name;
    }
}

TEST(CustomPanelLoader, HostileImportsFailCleanly) {
    panel_test::short_budgets budgets;
    for (const std::string& lib : {std::string("os.execute('touch /tmp/oberlune-panel-owned')"),
                                  std::string("io.open('/etc/passwd')"), std::string("require('socket')"),
                                  std::string("\033Lua\x51\x00\x01\x04", 8), std::string("x = ")}) {
        panel_bench b;
        b.file("lib.lua", lib + "\nreached = true");
        b.load_and_take("<p><import_lua file_ref=\"lib.lua\"/><import_lua file_ref=\"../lib.lua\"/>" +
                        button(0, "<value_changed>fine = true</value_changed>") + "</p>");
        EXPECT_EQ(global_of(*b.display, "reached"), "nil");
        b.driver.click(10, 20);
        EXPECT_EQ(global_of(*b.display, "fine"), "true");
        EXPECT_TRUE(b.alerts.alerts.empty()) << "script errors are logged, never shown";
    }
}

TEST(CustomPanelLoader, AMissingPictureIsToldOncePerLoad) {
    panel_bench b;
    std::string panel = "<p>";
    for (int i = 0; i < 20; ++i)
        panel += "<knob id=\"custom control 1\"><position>0,0,20,20</position><knob_gfx file_ref=\"gone.png\"/></knob>";
    panel += "<image><position>0,0,20,20</position><background_gfx file_ref=\"other.png\"/></image></p>";
    b.load(panel);
    ASSERT_EQ(b.alerts.alerts.size(), 2u);
    EXPECT_EQ(b.alerts.alerts[0], "Cannot find file: \"config/demo/gone.png\"");
    // The knobs keep their default strip; the image needs its picture.
    EXPECT_EQ(b.views(), 20);
    EXPECT_EQ(b.loader->get_alert_count(), 2u);
    b.load(panel);
    EXPECT_EQ(b.alerts.alerts.size(), 4u) << "a new load tells again";
}

TEST(CustomPanelLoader, PicturesAndScriptsThatAreNoFilesAreRefusedWithoutWaiting) {
    for (testing_support::special_kind kind : testing_support::special_kinds) {
        const std::string what = testing_support::special_name(kind);
        panel_bench b;
        b.file("fine.lua", "fine = true");
        b.tmp.folder("content/config/demo/pics");
        testing_support::special_files specials;
        ASSERT_TRUE(specials.make(kind, b.tmp / "content/config/demo/pics/back.png")) << what;
        ASSERT_TRUE(specials.make(kind, b.tmp / "content/config/demo/lib.lua")) << what;
        testing_support::within_bound("a panel naming " + what, [&] {
            b.load_and_take("<p><background file_ref=\"pics/back.png\"/><import_lua file_ref=\"lib.lua\"/>"
                            "<import_lua file_ref=\"gone.lua\"/><import_lua file_ref=\"fine.lua\"/><knob id=\"custom control 1\"><position>0,0,20,20</position>"
                            "</knob></p>");
        });
        // The rest of the panel is there; each file is named in its alert (a missing import is
        // passed over silently, as always).
        EXPECT_EQ(b.views(), 1) << what;
        EXPECT_EQ(global_of(*b.display, "fine"), "true") << what;
        ASSERT_EQ(b.alerts.alerts.size(), 2u) << what;
        EXPECT_EQ(b.alerts.alerts[0], "Cannot find file: \"config/demo/pics/back.png\"") << what;
        EXPECT_EQ(b.alerts.alerts[1].rfind("Cannot import the script \"lib.lua\"\n", 0), 0u) << b.alerts.alerts[1];
        EXPECT_NE(b.alerts.alerts[1].find(what + ", not a regular file"), std::string::npos) << b.alerts.alerts[1];
    }
}

TEST(CustomPanelLoader, ThePanelsPicturesShareOnePixelBudget) {
    using loader = quendel::custom_panel_loader;
    // Two thirds of the budget each: the first fits, the second is past what is left, and a
    // picture over the whole budget never fits.
    const int32_t side = int32_t(std::sqrt(double(loader::max_picture_pixels) * 2.0 / 3.0));
    const int32_t huge = int32_t(std::sqrt(double(loader::max_picture_pixels))) + 2;
    panel_bench b;
    b.file("a.png", panel_test::plain_png(side, side));
    b.file("b.png", panel_test::plain_png(side, side));
    b.file("huge.png", panel_test::plain_png(huge, huge));
    b.file("small.png", panel_test::plain_png(10, 10));
    const auto image = [](const char* file) {
        return std::string("<image><position>0,0,20,20</position><background_gfx file_ref=\"") + file + "\"/></image>";
    };
    b.load("<p>" + image("huge.png") + image("a.png") + image("a.png") + image("b.png") + image("small.png") +
           image("huge.png") + "</p>");
    // The huge picture is refused from its header, with one alert for the load; the same
    // picture twice counts once.
    EXPECT_EQ(b.views(), 3);
    ASSERT_EQ(b.alerts.alerts.size(), 1u);
    EXPECT_EQ(b.alerts.alerts[0].rfind("Cannot load picture: \"config/demo/huge.png\"\nits " + std::to_string(huge) + " x " +
                                           std::to_string(huge) + " pixels",
                                       0),
              0u)
        << b.alerts.alerts[0];
    EXPECT_EQ(b.loader->get_picture_pixels(), uint64_t(side) * uint64_t(side) + 100u);
    // Neither refused picture was decoded into the cache.
    EXPECT_EQ(b.graphics.size(), 2u);
}

TEST(CustomPanelLoader, APanelsPicturesGoWhenNoPanelHoldsThem) {
    panel_bench b;
    b.file("back.png", panel_test::plain_png(300, 200));
    b.file("knob.png", panel_test::plain_png(40, 40));
    b.load("<p><background file_ref=\"back.png\"/><image><position>0,0,20,20</position>"
           "<background_gfx file_ref=\"knob.png\"/></image></p>");
    EXPECT_EQ(b.graphics.size(), 2u);
    EXPECT_EQ(b.graphics.release_unused(), 0u) << "the panel holds both";
    // A new panel without pictures replaces it.
    b.load("<p/>");
    EXPECT_EQ(b.graphics.release_unused(), 2u);
    EXPECT_EQ(b.graphics.size(), 0u);
}

TEST(CustomPanelLoader, ADescriptionPastTheElementLimitIsRefusedWhole) {
    using loader = quendel::custom_panel_loader;
    const auto panel_of = [](int32_t knobs) {
        std::string d = "<p>";
        for (int32_t i = 0; i < knobs; ++i) d += "<knob id=\"custom control 1\"><position>0,0,20,20</position></knob>";
        return d + "</p>";
    };
    {
        panel_bench b;
        b.load(panel_of(loader::max_elements));
        EXPECT_EQ(b.views(), loader::max_elements);
        EXPECT_TRUE(b.alerts.alerts.empty());
    }
    for (int32_t knobs : {loader::max_elements + 1, 20000}) {
        panel_bench b;
        b.load("<p><knob id=\"custom control 1\"><position>0,0,20,20</position></knob></p>");
        std::string refused;
        try {
            b.load(panel_of(knobs));
        } catch (const err::runtime_error& e) {
            refused = e.what();
        }
        EXPECT_EQ(refused, "The panel description has more than " + std::to_string(loader::max_elements) +
                               " elements; the panel is not shown.")
            << knobs;
        EXPECT_EQ(b.views(), 1) << "nothing changed before the refusal";
    }
    EXPECT_EQ(loader::count_elements("<p><x><knob/></x><position/><import_lua/></p>", 100), 2);
}

TEST(CustomPanelLoader, AllTheScriptsOfALoadShareOneBudget) {
    // Each piece alone stays within a call's budget; together they spend the load's.
    panel_test::short_budgets budgets(2000000, 30.0);
    editor_test::editor_fixture f;
    f.add_layer();
    struct row {
        const char* name;
        std::string panel;
        const char* counter;
        const char* ran;  // the counter after the load
    };
    std::string imports, named;
    for (int i = 0; i < 40; ++i) {
        imports += "<import_lua file_ref=\"spin" + std::to_string(i) + ".lua\"/>";
        named += "<knob id=\"custom control 1\" name=\"k" + std::to_string(i) + "\"><position>0,0,20,20</position></knob>";
    }
    const row rows[] = {
        {"40 imports", imports, "imports", "2"},
        {"40 named controls", "<import_lua file_ref=\"hook.lua\"/>" + named, "stores", "2"},
    };
    for (const row& r : rows) {
        panel_bench b;
        b.environment.engine = &f.engine();
        // More than half a call's budget each: the first runs whole, the second is stopped and
        // none after it starts.
        const std::string spin = "local n = 0 for i = 1, 600000 do n = n + i end ";
        for (int i = 0; i < 40; ++i) b.file("spin" + std::to_string(i) + ".lua", "imports = (imports or 0) + 1 " + spin);
        b.file("hook.lua", "setmetatable(_G, {__newindex = function(t, k, v) rawset(t, 'stores', (rawget(t, 'stores') or 0) + 1) "
                           "rawset(t, k, v) " + spin + "end})");
        b.load_and_take("<p>" + r.panel + "</p>");
        EXPECT_TRUE(b.display->scripts_stopped()) << r.name;
        EXPECT_EQ(global_of(*b.display, r.counter), r.ran) << r.name;
        EXPECT_EQ(b.alerts.alerts, std::vector<std::string>{quendel::custom_panel_loader::scripts_stopped_text}) << r.name;
    }
}

TEST(CustomPanelLoader, DeepNestingLoadsWithoutCrashAndDeeperContentIsSkipped) {
    panel_bench b;
    std::string panel = "<p>";
    // Far deeper than a panel nests, within the elements a panel may have.
    const int deep = quendel::custom_panel_loader::max_elements - 2;
    for (int i = 0; i < deep; ++i) panel += "<container><position>0,0,500,500</position><content>";
    panel += button(0);
    for (int i = 0; i < deep; ++i) panel += "</content></container>";
    panel += button(40) + "</p>";
    b.load(panel);
    // The outermost containers up to the limit, then the button after them at the top level.
    ASSERT_EQ(b.views(), 2);
    int depth = 0;
    for (platform::gui::CView* v = b.view(0); v && v->isContainer(); ++depth) {
        auto* c = static_cast<platform::gui::CViewContainer*>(v);
        v = c->getNbViews() > 0 ? c->getView(0) : nullptr;
    }
    EXPECT_EQ(depth, quendel::custom_panel_loader::max_container_depth - 1);
    EXPECT_EQ(b.view(1)->getViewSize(), CRect(40, 10, 60, 30));
}

TEST(CustomPanelLoader, GarbageLoadsWithoutCrash) {
    const std::string texts[] = {
        "",
        "no tags at all",
        "<",
        "<knob id=\"custom control 1\"><position>",
        "<p><knob id=\"unterminated><position>0,0,20,20</position></knob>",
        "<p><content></content></content></content>",
        "<container><content><container><content>",
        "<p><option_menu id=\"custom control 1\"><position>0,0,40,20</position><menu><menu><menu>",
        std::string("<p>\0<knob>\0</p>", 15),
        "<p><fader type=\"left_to_right\" min_value=\"-1e38\" max_value=\"1e38\"><position>0,0,60,20</position>"
        "<handle_gfx width=\"-99999\" height=\"99999\" min_offset=\"99999999\"/></fader></p>",
        "<p><switch type=\"left_to_right\" min_value=\"0\" max_value=\"1e9\"><position>0,0,60,20</position></switch></p>",
    };
    for (const std::string& text : texts) {
        panel_bench b;
        b.load(text);
        b.driver.idle();
        b.driver.render();
    }
}

} // namespace custom_panel_loader_test
