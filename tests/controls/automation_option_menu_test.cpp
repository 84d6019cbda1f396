// The option-menu control bound to an automation target: its text colour by state, "learn",
// the right click that pops the shared automation menu, and the obl_ mapping between item
// values and control values.
#include "controls/automation_option_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap_control_bench.h"
#include "controls/automated_control_menu.h"
#include "automation_looks.h"
#include "fake_automation.h"
#include "gui/fonts.h"
#include "menu_responder.h"

namespace {

using namespace VST::quendel;
using automation_test::fake_automation;
using control_bench::bench;
using platform::gui::kLButton;
using platform::gui::kRButton;

using namespace automation_test;

// Logs where and how it was popped up.
class watched_options : public automation_options_ex {
public:
    using automation_options_ex::automation_options_ex;
    void prepare(platform::option_menu::native_view* view, const CPoint& point) override {
        popups.push_back(std::to_string(int(point.x)) + "," + std::to_string(int(point.y)) +
                         (VST::Controls::control_tracking ? " tracked" : ""));
        automation_options_ex::prepare(view, point);
    }
    std::vector<std::string> popups;
};

class own_menu : public platform::option_menu::option_menu_ex<int> {
public:
    own_menu() : option_menu_ex<int>(0) {
        add_item(nullptr, "one", 0);
        text = "abc";
    }
    void prepare(platform::option_menu::native_view* view, const CPoint& point) override {
        ++popups;
        option_menu_ex<int>::prepare(view, point);
    }
    int popups = 0;
};

struct menu_bench : bench {
    menu_bench() : bench(100000, CRect(0, 0, 200, 100)) {}
    fake_automation fake;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    watched_options* options = new watched_options(nullptr, &fake, true, false);
    memory::intrusive_ptr<automation_options_ex> held_options{options};
    own_menu* menu = new own_menu;
    memory::intrusive_ptr<own_menu> held_menu{menu};
    gui_test::recording_listener listener;

    template <class Control = automation_vst_option_menu>
    Control* make(uint32_t style = 0, bool automation_on = true, platform::option_menu::menu* m = nullptr) {
        auto* c = new Control(control_rect, &listener, 3, nullptr, nullptr, CPoint(), style, black, black,
                              platform::gui::test_font_name, white, CPoint(), 10, platform::gui::kLeftText,
                              m ? m : menu, "abc", false, 2, CPoint(), CPoint(), white, CPoint(), CPoint(4, 5), &fake,
                              options, target_of(1), green, orange, red, true, false, automation_on);
        return add(c);
    }
    int count(const CColor& c) { return count_in_control(*this, c); }
};

TEST(AutomationVstOptionMenu, TextColourByState) {
    struct row {
        const char* name;
        void (*state)(fake_automation&);
        uint32_t style;
        CColor expected;
    };
    const row rows[] = {
        {"unassigned", [](fake_automation&) {}, 0, white},
        {"assigned", [](fake_automation& f) { f.assign(0, 3, target_of(1)); }, 0, green},
        {"bypassed", [](fake_automation& f) { f.assign(0, 3, target_of(1)).flags = 1; }, 0, orange},
        {"learning shows learn", [](fake_automation& f) { automation_item l = target_of(1); l.kind = 1; f.learns.push_back(l); },
         0, red},
        {"top style bit: no state", [](fake_automation& f) { f.assign(0, 3, target_of(1)); }, 0x80000000u, white},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        menu_bench b;
        r.state(b.fake);
        b.make(r.style);
        EXPECT_GT(b.count(r.expected), 0);
        for (const CColor& other : {white, green, orange, red})
            if (!(other == r.expected)) {
                EXPECT_EQ(b.count(other), 0);
            }
    }
}

TEST(AutomationVstOptionMenu, LearnIsFittedAndAnInvisibleControlDrawsNothing) {
    menu_bench b;
    automation_item l = target_of(1);
    l.kind = 0;
    b.fake.learns.push_back(l);
    automation_vst_option_menu* c = b.make();
    b.menu->text = "a much longer text than learn";
    const int learn = b.count(red);
    b.menu->text = "x";
    EXPECT_EQ(b.count(red), learn); // the word drawn does not depend on the menu's text
    EXPECT_GT(learn, 0);
    auto* picture = new platform::gui::COffscreenContext(200, 100, control_bench::frame_colour);
    c->setVisible(false);
    c->draw(picture);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 110; ++x) ASSERT_EQ(picture->getPixel(x, y), control_bench::frame_colour);
    picture->forget();
}

TEST(AutomationVstOptionMenu, RightClickPopsTheAutomationMenu) {
    menu_bench b;
    b.make();
    b.driver.mouse_down(50, 20, kRButton);
    // Frame origin (0, 0) + (left 10, bottom 30) + the offset (4, 5), tracking meanwhile.
    ASSERT_EQ(b.options->popups, std::vector<std::string>{"14,35 tracked"});
    EXPECT_EQ(VST::Controls::control_tracking, 0);
    EXPECT_EQ(b.options->target.parameter, 1);
    b.driver.idle();
    EXPECT_EQ(b.menu->popups, 0);
    EXPECT_TRUE(control_bench::log().empty()); // the listener heard nothing
}

TEST(AutomationVstOptionMenu, WithoutAutomationARightClickOpensItsOwnMenu) {
    for (const auto& [style, on] : {std::pair<uint32_t, bool>{0, false}, {0x80000000u, true}}) {
        menu_bench b;
        b.make(style, on);
        b.driver.mouse_down(50, 20, kRButton);
        b.driver.mouse_up(50, 20, kRButton);
        EXPECT_TRUE(b.options->popups.empty());
        b.driver.idle();
        EXPECT_EQ(b.menu->popups, 1);
    }
}

class counting_delegate : public VST::Controls::vst_control_delegate {
public:
    void control_value_changed(VST::Controls::CVSTControl*) override { ++told; }
    int told = 0;
};

TEST(OblAutomationVstOptionMenu, MapsItemsToValuesAndBack) {
    menu_bench b;
    auto* xml = new xml_control_menu(&b.fake, nullptr, target_of(1), 10,
                                     "<item option_name=\"ten\" value=\"10\"/><item option_name=\"thirteen\" "
                                     "value=\"13\"/><item option_name=\"fifteen\" value=\"15\"/>",
                                     10, 20);
    memory::intrusive_ptr<xml_control_menu> held_xml(xml);
    auto* c = b.make<obl_automation_vst_option_menu>(0, true, xml);
    xml->delegate = c;
    c->value_offset = 10;
    c->value_scale = 10;
    c->value_step = 1;
    counting_delegate delegate;
    c->delegate = &delegate;
    xml->item_selected(nullptr, platform::option_menu::find_item_by_int(*xml, 13));
    EXPECT_FLOAT_EQ(c->getValue(), 0.3f);
    EXPECT_EQ(delegate.told, 1);
    EXPECT_EQ(xml->value, 13);
    c->setValue(0.5f);
    EXPECT_EQ(xml->value, 15);
    EXPECT_EQ(xml->get_text(), "fifteen");
    // A range or step of 0 (custom panels) divides by nothing and changes nothing.
    for (const auto& [scale, step] : {std::pair<double, double>{0, 1}, {10, 0}}) {
        c->value_scale = scale;
        c->value_step = step;
        c->setValue(0.2f);
        xml->item_selected(nullptr, platform::option_menu::find_item_by_int(*xml, 10));
        EXPECT_FLOAT_EQ(c->getValue(), 0.2f);
    }
    EXPECT_EQ(delegate.told, 1);
}

} // namespace
