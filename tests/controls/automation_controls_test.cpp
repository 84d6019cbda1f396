// The automation-aware controls on the fake engine: every mouse-down retargets the shared menu,
// the state looks of the value display and the buttons, and the obl_ value flow through the
// selected layer; a few rows end to end on a real engine.
#include "controls/automation_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_control_bench.h"
#include "controls/value_formatters.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "automation_looks.h"
#include "fake_automation.h"
#include "gui/fonts.h"
#include "menu_responder.h"

namespace {

using namespace VST::quendel;
using automation_test::fake_automation;
using control_bench::bench;
using control_bench::held;
using platform::gui::kLButton;
using platform::gui::kRButton;
using VST::Controls::CVSTControl;

using namespace automation_test;

class owner_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(CDrawContext*, platform::gui::CControl* c) override {
        told.push_back("valueChanged " + std::to_string(c->getValue()));
    }
    int32_t message(int32_t id, void*) override {
        told.push_back("message " + std::to_string(id));
        return 7;
    }
    std::vector<std::string> told;
};

// The controls of the family, made alike: 100 x 20 at (10, 10), strips of 20-pixel frames.
struct maker {
    fake_automation* engine;
    menu_ref menu;
    CBitmap* strip;

    automation_param_display* display(CControlListener* l, const automation_item& t, uint32_t style = 0) const {
        return new automation_param_display(control_rect, l, 1, engine, menu, CPoint(0, 2), t, nullptr, nullptr, 100, 0,
                                            100, 0, 1, nullptr, style, 2, 10, platform::gui::test_font_name, white,
                                            green, orange, red, black, grey, CPoint(), 10, 0,
                                            VST::Controls::format_integer, true, CPoint(), CPoint(), CPoint(), yellow,
                                            nullptr, CPoint(), nullptr, CPoint(), "", 32, black, 0, 0, 0, nullptr,
                                            true, false);
    }
    automation_knob* knob(CControlListener* l, const automation_item& t) const {
        return new automation_knob(control_rect, l, 2, engine, menu, CPoint(), t, 8, 20, 0.0f, 0.0f, strip, nullptr,
                                   -135, 135, CPoint(), false, 0, true, false);
    }
    automation_horizontal_switch* horizontal_switch(CControlListener* l, const automation_item& t) const {
        return new automation_horizontal_switch(control_rect, l, 3, engine, menu, CPoint(), t, 3, strip, nullptr,
                                                CPoint(), CPoint(), 0, true, false);
    }
    automation_on_off_button* on_off(CControlListener* l, const automation_item& t, uint32_t style = 0) const {
        return new automation_on_off_button(control_rect, l, 4, engine, menu, CPoint(), t, strip, nullptr, style,
                                            CPoint(), 20, false, true, false);
    }
    automation_kick_button* kick(CControlListener* l, const automation_item& t) const {
        return new automation_kick_button(control_rect, l, 5, engine, menu, CPoint(), t, 20, strip, nullptr, CPoint(),
                                          0, false, true, false);
    }
    automation_step_button* step(CControlListener* l, const automation_item& t) const {
        return new automation_step_button(control_rect, l, 6, engine, menu, CPoint(), t, 20, strip, 10.0f, 0.0f,
                                          nullptr, CPoint(), 0, 0, false, true, false);
    }
    automation_vertical_slider* vertical(CControlListener* l, const automation_item& t) const {
        return new automation_vertical_slider(control_rect, l, 7, engine, menu, CPoint(), t, 0, 20, 1.0f, 0.0f, strip,
                                              nullptr, nullptr, nullptr, CPoint(), CPoint(), false, false, 0, 255,
                                              CPoint(), true, false);
    }
    automation_horizontal_slider* horizontal(CControlListener* l, const automation_item& t) const {
        return new automation_horizontal_slider(control_rect, l, 8, engine, menu, CPoint(), t, 0, 20, 1.0f, 0.0f,
                                                strip, nullptr, nullptr, nullptr, CPoint(), CPoint(), false, false, 0,
                                                255, CPoint(), true, false);
    }
};

struct automation_bench : bench {
    automation_bench() : bench(100000, CRect(0, 0, 200, 100)) {}
    fake_automation fake;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    automation_options_ex* options = new automation_options_ex(nullptr, &fake, true, false);
    menu_ref menu{options};
    held<CBitmap> strip{gui_test::make_probe_bitmap(100, 160)};
    maker make{&fake, menu, strip.get()};
    gui_test::recording_listener listener;

    // Pixels of the colour inside the control's rectangle.
    int count(const CColor& c) { return count_in_control(*this, c); }
};

TEST(AutomationControls, EveryMouseDownRetargetsTheSharedMenu) {
    using make_fn = std::function<CVSTControl*(automation_bench&, const automation_item&)>;
    const std::pair<const char*, make_fn> kinds[] = {
        {"display", [](automation_bench& b, const automation_item& t) { return b.make.display(&b.listener, t); }},
        {"knob", [](automation_bench& b, const automation_item& t) { return b.make.knob(&b.listener, t); }},
        {"switch", [](automation_bench& b, const automation_item& t) { return b.make.horizontal_switch(&b.listener, t); }},
        {"on/off", [](automation_bench& b, const automation_item& t) { return b.make.on_off(&b.listener, t); }},
        {"kick", [](automation_bench& b, const automation_item& t) { return b.make.kick(&b.listener, t); }},
        {"step", [](automation_bench& b, const automation_item& t) { return b.make.step(&b.listener, t); }},
        {"vertical", [](automation_bench& b, const automation_item& t) { return b.make.vertical(&b.listener, t); }},
        {"horizontal", [](automation_bench& b, const automation_item& t) { return b.make.horizontal(&b.listener, t); }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        automation_bench b;
        // Two controls of the kind; each target driven by its own MIDI controller.
        CVSTControl* first = b.add(make(b, target_of(1)));
        CVSTControl* second = make(b, target_of(2));
        second->setViewSize(CRect(10, 50, 110, 70));
        second->setMouseableArea(CRect(10, 50, 110, 70));
        b.add(second);
        b.fake.assign(1, 11, target_of(1));
        b.fake.assign(1, 22, target_of(2));
        first->setValue(0.0f);
        second->setValue(1.0f);
        // A left click retargets too, with the value the control had.
        b.driver.mouse_down(50, 60, kLButton);
        b.driver.mouse_up(50, 60, kLButton);
        EXPECT_EQ(b.options->target.parameter, 2);
        EXPECT_EQ(b.options->target.value, 1.0f);
        EXPECT_EQ(b.options->assigned_midi_controller, 22);
        // Right clicks in turn show each one's entries.
        b.driver.mouse_down(50, 20, kRButton);
        EXPECT_NE(b.responder.last_menu().find("midi ctrl # ( 11 )"), std::string::npos);
        b.driver.mouse_down(50, 60, kRButton);
        EXPECT_NE(b.responder.last_menu().find("midi ctrl # ( 22 )"), std::string::npos);
        EXPECT_EQ(b.options->target.parameter, 2);
    }
}

TEST(AutomationControls, ValueDisplayColoursByState) {
    struct row {
        const char* name;
        std::function<void(fake_automation&)> state;
        uint32_t style;
        bool automation_on;
        CColor expected;
    };
    const automation_item t = target_of(1);
    const row rows[] = {
        {"unassigned", [](fake_automation&) {}, 0, true, white},
        {"assigned", [t](fake_automation& f) { f.assign(1, 7, t); }, 0, true, green},
        {"bypassed", [t](fake_automation& f) { f.assign(1, 7, t).flags = automation_item::flag_bypass; }, 0, true, orange},
        {"learning", [t](fake_automation& f) { automation_item l = t; l.kind = 1; f.learns.push_back(l); }, 0, true, red},
        {"top style bit: no state", [t](fake_automation& f) { f.assign(1, 7, t); }, 0x80000000u, true, white},
        {"automation off: no state", [t](fake_automation& f) { f.assign(1, 7, t); }, 0, false, white},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        automation_bench b;
        r.state(b.fake);
        automation_param_display* d = b.add(b.make.display(nullptr, t, r.style));
        d->automation_on = r.automation_on;
        d->setValue(0.42f);
        EXPECT_GT(b.count(r.expected), 0);
        for (const CColor& other : {white, green, orange, red})
            if (!(other == r.expected)) {
                EXPECT_EQ(b.count(other), 0);
            }
    }
}

TEST(AutomationControls, ValueDisplayShowsLearnButTheEditTextWhileTyped) {
    automation_bench b;
    const automation_item t = target_of(1);
    automation_item l = t;
    l.kind = 1;
    b.fake.learns.push_back(l);
    automation_param_display* d = b.add(b.make.display(nullptr, t));
    d->setValue(0.42f);
    const int learn_pixels = b.count(red);
    EXPECT_GT(learn_pixels, 0);
    // "learn" is five characters, "42" two: the box glyphs tell them apart.
    d->setValue(0.5f);
    EXPECT_EQ(b.count(red), learn_pixels);
    d->takeFocus();
    b.frame->setFocusView(d);
    EXPECT_EQ(b.count(red), 0);
    b.frame->setFocusView(nullptr);
    // An invisible display draws nothing at all.
    d->setVisible(false);
    EXPECT_EQ(b.count(red), 0);
}

TEST(AutomationControls, ButtonFramesByProbe) {
    struct row {
        const char* name;
        int frames;     // strip height in 20-pixel frames
        bool kick;
        float value;
        uint32_t style;
        bool automation_on;
        std::function<void(fake_automation&)> state;
        int expected;
    };
    const automation_item t = target_of(1);
    const auto assigned = [t](fake_automation& f) { f.assign(1, 7, t); };
    const auto bypassed = [t](fake_automation& f) { f.assign(1, 7, t).flags = automation_item::flag_bypass; };
    const auto learning = [t](fake_automation& f) {
        automation_item l = t;
        l.kind = 0;
        f.learns.push_back(l);
    };
    const auto none = [](fake_automation&) {};
    const row rows[] = {
        {"two frames never show the state", 2, false, 1.0f, 0, true, assigned, 1},
        {"eight frames: learning at 0", 8, false, 0.0f, 0, true, learning, 2},
        {"learning at 1", 8, false, 1.0f, 0, true, learning, 3},
        {"assigned at 0", 8, false, 0.0f, 0, true, assigned, 4},
        {"assigned at 1", 8, false, 1.0f, 0, true, assigned, 5},
        {"bypassed at 0", 8, false, 0.0f, 0, true, bypassed, 6},
        {"bypassed at 1", 8, false, 1.0f, 0, true, bypassed, 7},
        {"inverted look at 1", 8, false, 1.0f, 0x10, true, assigned, 4},
        {"inverted look at 0", 8, false, 0.0f, 0x40, true, none, 1},
        {"three frames show it", 3, false, 0.0f, 0, true, learning, 2},
        {"automation off: plain look", 8, false, 1.0f, 0, false, assigned, 1},
        {"automation off: 0.5 takes frame 2, not 8", 8, false, 0.5f, 0, false, none, 2},
        {"kick: three frames show nothing", 3, true, 0.0f, 0, true, learning, 0},
        {"kick: four frames show learning", 4, true, 0.0f, 0, true, learning, 2},
        {"kick: eight frames bypassed", 8, true, 0.0f, 0, true, bypassed, 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        automation_bench b;
        r.state(b.fake);
        held<CBitmap> strip(gui_test::make_probe_bitmap(100, 20 * r.frames));
        b.make.strip = strip.get();
        CVSTControl* c;
        if (r.kick) {
            c = b.add(b.make.kick(nullptr, t));
        } else {
            automation_on_off_button* button = b.add(b.make.on_off(nullptr, t, r.style));
            button->set_automation_enabled(r.automation_on);
            c = button;
        }
        c->setValue(r.value);
        EXPECT_EQ(b.source_at(12, 12), CPoint(2, 2 + 20 * r.expected));
    }
}

TEST(AutomationControls, KnobAndStepButtonDrawNoState) {
    for (bool assigned : {false, true}) {
        automation_bench b;
        held<CBitmap> strip(gui_test::make_probe_bitmap(100, 160));
        b.make.strip = strip.get();
        if (assigned) b.fake.assign(1, 7, target_of(1));
        b.add(b.make.knob(nullptr, target_of(1)))->setValue(0.0f);
        EXPECT_EQ(b.source_at(12, 12), CPoint(2, 2)) << assigned;
    }
}

TEST(AutomationControls, SetAutomationItemRetargets) {
    automation_bench b;
    automation_knob* k = b.add(b.make.knob(nullptr, target_of(1)));
    k->set_automation_item(target_of(9));
    b.fake.assign(1, 99, target_of(9));
    b.driver.mouse_down(50, 20, kRButton);
    EXPECT_NE(b.responder.last_menu().find("midi ctrl # ( 99 )"), std::string::npos);
}

TEST(AutomationControls, AControlItsMenuActionRemovesIsNotTouchedAfterThePopUp) {
    automation_bench b;
    automation_on_off_button* button = b.add(b.make.on_off(nullptr, target_of(1)));
    b.fake.on_command = [&] { b.frame->removeView(button); };
    b.responder.choose("off");
    b.driver.mouse_down(50, 20, kRButton);
    ASSERT_EQ(b.fake.commands.size(), 1u);
    EXPECT_EQ(b.fake.commands[0].kind, 5);
    b.driver.idle();
}

// ---- obl_ value flow ----------------------------------------------------------------------------

class logging_delegate : public VST::Controls::vst_control_delegate {
public:
    explicit logging_delegate(std::vector<std::string>& l) : log(l) {}
    void control_value_changed(CVSTControl*) override { log.push_back("delegate"); }
    std::vector<std::string>& log;
};

TEST(OblAutomationControls, ValueFlowThroughTheSelectedLayer) {
    struct row {
        const char* name;
        bool layer;
        int32_t target_type;
        float given;
        float after_update;
        const char* owner_told;
        std::size_t layer_writes;
    };
    const row rows[] = {
        {"no layer: its own value, nothing written or told", false, 9, 0.7f, -2.0f, "", 0},
        {"a layer: written and told, read back", true, 9, 0.7f, 0.7f, "delegate valueChanged 0.700000", 1},
        {"target type 0 keeps its value", true, 0, 0.7f, 0.7f, "delegate valueChanged 0.700000", 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        automation_bench b;
        b.fake.layer_selected = r.layer;
        owner_listener owner;
        logging_delegate delegate(owner.told);
        auto* k = new obl_automation_knob(control_rect, &owner, 2, &b.fake, b.menu, CPoint(), target_of(3, r.target_type),
                                          8, 20, 0.0f, 0.0f, b.strip.get(), nullptr, -135, 135, CPoint(), false, 0,
                                          true, false);
        b.add(k);
        k->delegate = &delegate;
        k->setValue(r.given);
        k->valueChanged(nullptr, k); // what the knob's drag tells its listener
        EXPECT_EQ(k->getValue(), r.given);
        std::string told;
        for (const std::string& s : owner.told) told += (told.empty() ? "" : " ") + s;
        EXPECT_EQ(told, r.owner_told == std::string() ? "delegate" : r.owner_told);
        ASSERT_EQ(b.fake.layer_writes.size(), r.layer_writes);
        if (r.layer_writes) {
            EXPECT_EQ(b.fake.layer_writes[0].first.layer_id, 5);
            EXPECT_EQ(b.fake.layer_writes[0].second, r.given);
        }
        k->update(nullptr);
        EXPECT_EQ(k->getValue(), r.after_update);
        EXPECT_EQ(k->target.layer_id, r.layer ? 5 : 0);
        EXPECT_EQ(k->message(0x10001, nullptr), 7);
    }
}

TEST(OblAutomationControls, DisplayKeepsItsValueWhileItsMenuIsOpen) {
    automation_bench b;
    owner_listener owner;
    b.fake.layer_value = 0.9f;
    b.fake.layer_has_value = true;
    auto* d = new obl_automation_param_display(
        control_rect, &owner, 1, &b.fake, b.menu, CPoint(), target_of(1), nullptr, nullptr, 100, 0, 100, 0, 1,
        nullptr, 0, 2, 10, platform::gui::test_font_name, white, green, orange, red, black, grey, CPoint(), 10, 0,
        VST::Controls::format_integer, true, CPoint(), CPoint(), CPoint(), yellow, nullptr, CPoint(), nullptr,
        CPoint(), "", 32, black, 0, 0, 0, nullptr, true, false);
    b.add(d);
    d->setValue(0.2f);
    d->popup_active = true;
    d->update(nullptr);
    EXPECT_EQ(d->getValue(), 0.2f);
    d->popup_active = false;
    d->update(nullptr);
    EXPECT_EQ(d->getValue(), 0.9f);
}

// ---- end to end on a real engine ----------------------------------------------------------------

sampler_engine_settings one_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

TEST(AutomationEndToEnd, MidiControllerChosenInAKnobMenuBecomesAnAssignment) {
    sampler_engine engine(one_output(), 44100.0f, {});
    ASSERT_NE(engine.new_layer(), nullptr);
    engine_automation access(engine);
    bench b(100000, CRect(0, 0, 200, 100));
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    auto* options = new automation_options_ex(nullptr, &access, true, false);
    menu_ref menu(options);
    held<CBitmap> strip(gui_test::make_probe_bitmap(100, 160));
    const automation_item pan = target_of(1);
    auto* k = b.add(new automation_knob(control_rect, nullptr, 2, &access, menu, CPoint(), pan, 8, 20, 0.0f, 0.0f,
                                        strip.get(), nullptr, -135, 135, CPoint(), false, 0, true, false));
    (void)k;
    EXPECT_FALSE(access.get_automation_state(pan).assigned);
    responder.choose("midi ctrl # / 70 - 79 / 74");
    b.driver.mouse_down(50, 20, kRButton);
    EXPECT_TRUE(responder.unresolved().empty());
    const automation_state state = access.get_automation_state(pan);
    EXPECT_TRUE(state.assigned);
    EXPECT_FALSE(state.bypassed);
    automation_item found;
    ASSERT_TRUE(access.find_automation_assignment(pan, automation_item::kind_midi, found));
    EXPECT_EQ(found.source_number, 74);
}

TEST(AutomationEndToEnd, OblKnobValueReadBackThroughTheLayer) {
    sampler_engine engine(one_output(), 44100.0f, {});
    dsp::sampler::layer_audio* layer = engine.new_layer();
    ASSERT_NE(layer, nullptr);
    engine_automation access(engine);
    bench b(100000, CRect(0, 0, 200, 100));
    owner_listener owner;
    held<CBitmap> strip(gui_test::make_probe_bitmap(100, 160));
    auto* k = b.add(new obl_automation_knob(control_rect, &owner, 2, &access, menu_ref(), CPoint(), target_of(1), 8,
                                            20, 0.0f, 0.0f, strip.get(), nullptr, -135, 135, CPoint(), false, 0, true,
                                            false));
    k->setValue(0.75f);
    k->valueChanged(nullptr, k);
    EXPECT_EQ(k->target.layer_id, layer->get_id());
    EXPECT_EQ(owner.told.size(), 1u);
    k->setValue(0.1f);
    k->update(nullptr);
    EXPECT_NEAR(k->getValue(), 0.75f, 1e-6f);
    const sampler_engine::automation_reading r = engine.get_automation_value(target_of(1));
    EXPECT_EQ(r.flags, 1);
    EXPECT_NEAR(r.value, 0.75, 1e-6);
}

} // namespace
