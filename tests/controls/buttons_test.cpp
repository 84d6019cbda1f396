// The buttons: what the listener hears for each click, the frames they draw by probe, the
// repeats on the fake clock (also across the 2^31 wrap) and the strips of the custom panels.
#include "controls/buttons.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "bitmap_control_bench.h"
#include "probe_control.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::kLButton;
using platform::gui::kRButton;

constexpr int32_t tag = 2;
const CRect button_rect(10, 10, 30, 20); // 20 x 10; frames 10 px apart in the strip

CVSTKickButton* make_kick(uint32_t style, CControlListener* listener, CBitmap* strip = nullptr) {
    return new CVSTKickButton(button_rect, listener, tag, 10, strip, nullptr, CPoint(0, 0), style, false);
}

step_button* make_step(int32_t direction, CControlListener* listener, CBitmap* strip = nullptr,
                       uint32_t style = 0) {
    return new step_button(button_rect, listener, tag, 10, strip, 10.0f, 0.0f, nullptr, CPoint(0, 0),
                           direction, style, false);
}

CVSTOnOffButton* make_on_off(uint32_t style, CControlListener* listener, CBitmap* strip = nullptr) {
    return new CVSTOnOffButton(button_rect, listener, tag, strip, nullptr, style, CPoint(0, 0), 10, false);
}

vst_switch_button* make_switch_button(int32_t states, uint32_t style, CControlListener* listener,
                                      CBitmap* strip = nullptr) {
    return new vst_switch_button(button_rect, listener, tag, strip, nullptr, style, CPoint(0, 0), 10, states,
                                 false);
}

// Steps of a click: D press, U release (left button), R right press, K log the drag flag.
void play(bench& b, const std::string& steps) {
    for (char step : steps) {
        switch (step) {
        case 'D':
            b.driver.mouse_down(15, 15);
            break;
        case 'U':
            b.driver.mouse_up(15, 15);
            break;
        case 'R':
            b.driver.mouse_down(15, 15, kRButton);
            break;
        case 'K':
            log().push_back("track=" + std::to_string(control_tracking));
            break;
        }
    }
}

TEST(Buttons, WhatTheListenerHearsForAClick) {
    struct row {
        const char* name;
        std::function<CVSTControl*(CControlListener*)> make;
        float value;
        std::string steps;
        const char* expected;
        float expected_value;
    };
    const row rows[] = {
        {"kick", [](CControlListener* l) { return make_kick(0, l); }, 0.0f, "DKU",
         "beginEdit tag=2, valueChanged tag=2 v=1, track=1, valueChanged tag=2 v=0, endEdit tag=2", 0.0f},
        {"kick, bit 31: once at release with 1",
         [](CControlListener* l) { return make_kick(style::no_context_menu, l); }, 0.0f, "DU",
         "beginEdit tag=2, valueChanged tag=2 v=1, endEdit tag=2", 0.0f},
        {"kick, bit 25: within the click",
         [](CControlListener* l) { return make_kick(style::kick_on_click, l); }, 0.0f, "DKU",
         "beginEdit tag=2, valueChanged tag=2 v=1, valueChanged tag=2 v=0, endEdit tag=2, track=0", 0.0f},
        {"kick, right button", [](CControlListener* l) { return make_kick(0, l); }, 0.0f, "RK", "track=0",
         0.0f},
        {"step up", [](CControlListener* l) { return make_step(0, l); }, 0.5f, "DU",
         "beginEdit tag=2, valueChanged tag=2 v=0.6, endEdit tag=2", 0.6f},
        {"step down", [](CControlListener* l) { return make_step(1, l); }, 0.5f, "DU",
         "beginEdit tag=2, valueChanged tag=2 v=0.4, endEdit tag=2", 0.4f},
        {"step direction 2 reports without a change", [](CControlListener* l) { return make_step(2, l); },
         0.5f, "DU", "beginEdit tag=2, valueChanged tag=2 v=0.5, endEdit tag=2", 0.5f},
        {"on/off from 0.5", [](CControlListener* l) { return make_on_off(0, l); }, 0.5f, "DKU",
         "beginEdit tag=2, valueChanged tag=2 v=1, track=1, endEdit tag=2", 1.0f},
        {"on/off from 1", [](CControlListener* l) { return make_on_off(0, l); }, 1.0f, "DU",
         "beginEdit tag=2, valueChanged tag=2 v=0, endEdit tag=2", 0.0f},
        {"on/off undefined", [](CControlListener* l) { return make_on_off(0, l); }, -2.0f, "DKU", "track=0",
         -2.0f},
        {"on/off, bit 26: the release on the click",
         [](CControlListener* l) { return make_on_off(style::jump_to_click, l); }, 0.0f, "DKU",
         "beginEdit tag=2, valueChanged tag=2 v=1, endEdit tag=2, track=0", 1.0f},
        {"switch button", [](CControlListener* l) { return make_switch_button(4, 0, l); }, 1.0f / 3, "DU",
         "beginEdit tag=2, valueChanged tag=2 v=0.666667, endEdit tag=2", 2.0f / 3},
        {"switch button, bit 26",
         [](CControlListener* l) { return make_switch_button(4, style::jump_to_click, l); }, 1.0f, "DK",
         "beginEdit tag=2, valueChanged tag=2 v=0, endEdit tag=2, track=0", 0.0f},
        {"switch button undefined", [](CControlListener* l) { return make_switch_button(4, 0, l); }, -2.0f,
         "DU", "", -2.0f},
        {"switch button of one state", [](CControlListener* l) { return make_switch_button(1, 0, l); }, 0.0f,
         "DU", "", 0.0f},
    };
    for (const row& r : rows) {
        bench b;
        CVSTControl* button = b.add(r.make(&b.listener));
        button->setValue(r.value);
        play(b, r.steps);
        EXPECT_EQ(joined(log()), r.expected) << r.name;
        EXPECT_FLOAT_EQ(button->getValue(), r.expected_value) << r.name;
    }
}

TEST(Buttons, UndefinedOrDisabledClickOnlyClearsTheFocus) {
    struct row {
        const char* name;
        std::function<CVSTControl*(CControlListener*)> make;
        float value;
        bool enabled;
    };
    const row rows[] = {
        {"on/off undefined", [](CControlListener* l) { return make_on_off(0, l); }, -2.0f, true},
        {"on/off disabled", [](CControlListener* l) { return make_on_off(0, l); }, 1.0f, false},
        {"switch button undefined", [](CControlListener* l) { return make_switch_button(3, 0, l); }, -2.0f,
         true},
        {"kick disabled", [](CControlListener* l) { return make_kick(0, l); }, 0.0f, false},
        {"step disabled", [](CControlListener* l) { return make_step(0, l); }, 0.5f, false},
    };
    for (const row& r : rows) {
        bench b;
        auto* field = b.add(new gui_test::probe_control("field", CRect(100, 10, 150, 30)));
        CVSTControl* button = b.add(r.make(&b.listener));
        button->setValue(r.value);
        button->enabled = r.enabled;
        b.frame->setFocusView(field);
        log().clear();
        play(b, "DU");
        EXPECT_EQ(b.frame->getFocusView(), nullptr) << r.name;
        EXPECT_FLOAT_EQ(button->getValue(), r.value) << r.name;
        EXPECT_EQ(joined(log()), "field.loose") << r.name;
    }
}

TEST(Buttons, FramesByProbe) {
    struct row {
        const char* name;
        std::function<CVSTControl*()> make;
        float value;
        bool enabled;
        int64_t expected_frame;
    };
    const uint32_t bit22 = 0x400000;
    const uint32_t bit30 = 0x40000000;
    const row rows[] = {
        {"on/off 0", [] { return make_on_off(0, nullptr); }, 0.0f, true, 0},
        {"on/off 1", [] { return make_on_off(0, nullptr); }, 1.0f, true, 1},
        {"on/off 0.5", [] { return make_on_off(0, nullptr); }, 0.5f, true, 2},
        {"on/off inverted (bit 4) 1", [] { return make_on_off(style::invert_x, nullptr); }, 1.0f, true, 0},
        {"on/off inverted (bit 6) 0", [] { return make_on_off(style::invert_y, nullptr); }, 0.0f, true, 1},
        {"on/off inverted 0.5", [] { return make_on_off(style::invert_y, nullptr); }, 0.5f, true, 2},
        {"on/off undefined", [] { return make_on_off(0, nullptr); }, -2.0f, true, 0},
        {"on/off undefined, bit 22", [=] { return make_on_off(bit22, nullptr); }, -2.0f, true, 3},
        {"on/off undefined, bit 30", [=] { return make_on_off(bit30, nullptr); }, -2.0f, true, 1},
        {"on/off undefined, bits 22 and 30", [=] { return make_on_off(bit22 | bit30, nullptr); }, -2.0f, true,
         3},
        {"on/off disabled, bit 30", [=] { return make_on_off(bit30, nullptr); }, 0.0f, false, 1},
        {"kick 0", [] { return make_kick(0, nullptr); }, 0.0f, true, 0},
        {"kick disabled", [] { return make_kick(0, nullptr); }, 0.0f, false, 0},
        {"kick disabled, bit 23", [] { return make_kick(style::disabled_look, nullptr); }, 0.0f, false, 2},
        {"step disabled, bit 23", [] { return make_step(0, nullptr, nullptr, style::disabled_look); }, 0.5f,
         false, 2},
        {"switch button state 2 of 4", [] { return make_switch_button(4, 0, nullptr); }, 2.0f / 3, true, 2},
        {"switch button undefined", [] { return make_switch_button(4, 0, nullptr); }, -2.0f, true, 0},
        {"switch button undefined, bit 22", [=] { return make_switch_button(4, bit22, nullptr); }, -2.0f,
         true, 4},
        {"switch button disabled, bit 22", [=] { return make_switch_button(4, bit22, nullptr); }, 0.0f, false,
         4},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> strip(gui_test::make_probe_bitmap(20, 60));
        CVSTControl* button = b.add(r.make());
        button->setBackground(strip.get());
        button->setValue(r.value);
        button->enabled = r.enabled;
        EXPECT_EQ(b.source_at(12, 12), CPoint(2, 2 + 10 * r.expected_frame)) << r.name;
    }
}

TEST(Buttons, KickFallsBackToZeroAtItsNextDrawAndShowsIt) {
    bench b;
    held<CBitmap> strip(gui_test::make_probe_bitmap(20, 30));
    auto* kick = b.add(make_kick(0, &b.listener, strip.get()));
    b.driver.idle();
    kick->setValue(1.0f); // set from outside, with no drag running
    b.driver.idle();
    EXPECT_EQ(b.driver.source_at(12, 12), CPoint(2, 12)); // the pressed frame, once
    EXPECT_EQ(kick->getValue(), 0.0f);
    EXPECT_TRUE(log().empty());
    b.driver.idle();
    EXPECT_EQ(b.driver.source_at(12, 12), CPoint(2, 2));
    // While its own press runs it stays pressed.
    b.driver.mouse_down(15, 15);
    b.driver.idle();
    EXPECT_EQ(kick->getValue(), 1.0f);
    EXPECT_EQ(b.driver.source_at(12, 12), CPoint(2, 12));
    b.driver.mouse_up(15, 15);
}

TEST(Buttons, StepButtonShowsItsPressedFrameWhilePressed) {
    bench b;
    held<CBitmap> strip(gui_test::make_probe_bitmap(20, 30));
    b.add(make_step(0, nullptr, strip.get()));
    b.driver.mouse_down(15, 15);
    b.driver.idle();
    EXPECT_EQ(b.driver.source_at(12, 12), CPoint(2, 12));
    b.driver.mouse_up(15, 15);
    b.driver.idle();
    EXPECT_EQ(b.driver.source_at(12, 12), CPoint(2, 2));
}

TEST(Buttons, SwitchButtonCyclesThroughItsStates) {
    bench b;
    held<CBitmap> strip(gui_test::make_probe_bitmap(20, 60));
    auto* button = b.add(make_switch_button(4, 0, &b.listener, strip.get()));
    for (int64_t expected : {1, 2, 3, 0, 1}) {
        b.driver.click(15, 15);
        b.driver.idle();
        EXPECT_EQ(b.driver.source_at(12, 12), CPoint(2, 2 + 10 * expected));
        EXPECT_NEAR(button->getValue(), double(expected) / 3, 1e-6);
    }
    // A step of 0 leaves no state to move to.
    button->value_step = 0.0;
    button->setValue(1.0f / 3);
    b.driver.click(15, 15);
    EXPECT_FLOAT_EQ(button->getValue(), 1.0f / 3);
}

TEST(Buttons, ArrowKeys) {
    struct row {
        const char* name;
        std::function<CVSTControl*(CControlListener*)> make;
        float value;
        uint8_t key;
        float expected;
    };
    const row rows[] = {
        {"on/off left", [](CControlListener* l) { return make_on_off(0, l); }, 1.0f, VKEY_LEFT, 0.0f},
        {"on/off up", [](CControlListener* l) { return make_on_off(0, l); }, 0.0f, VKEY_UP, 1.0f},
        {"on/off inverted down", [](CControlListener* l) { return make_on_off(style::invert_x, l); }, 0.0f,
         VKEY_DOWN, 1.0f},
        {"on/off inverted right", [](CControlListener* l) { return make_on_off(style::invert_y, l); }, 1.0f,
         VKEY_RIGHT, 0.0f},
        {"switch button up", [](CControlListener* l) { return make_switch_button(4, 0, l); }, 0.0f, VKEY_UP,
         1.0f / 3},
        {"switch button left at 0", [](CControlListener* l) { return make_switch_button(4, 0, l); }, 0.0f,
         VKEY_LEFT, 0.0f},
    };
    for (const row& r : rows) {
        bench b;
        CVSTControl* button = b.add(r.make(&b.listener));
        b.frame->notePress(button);
        button->setValue(r.value);
        button->setDirty(false);
        EXPECT_EQ(b.arrow(r.key), 1) << r.name;
        EXPECT_FLOAT_EQ(button->getValue(), r.expected) << r.name;
        EXPECT_EQ(log().size(), r.value == r.expected ? 0u : 1u) << r.name;
    }
}

TEST(Buttons, RepeatsOnTheFakeClock) {
    // Moves after the press, in ms after it, and whether each may repeat: the first 500 ms
    // after the press, then every 100 ms, at most one per event (a long pause catches up one
    // interval per event).
    struct move {
        int32_t at;
        bool repeats;
    };
    const std::vector<move> moves = {{499, false}, {500, false}, {501, true},  {600, false}, {601, true},
                                     {701, true},  {5000, true}, {5000, true}, {5001, true}};
    struct row {
        const char* name;
        std::function<CVSTControl*(CControlListener*)> make;
        int32_t start;
    };
    const row rows[] = {
        {"kick", [](CControlListener* l) { return make_kick(style::auto_repeat, l); }, 100000},
        {"kick across the wrap", [](CControlListener* l) { return make_kick(style::auto_repeat, l); },
         INT_MAX - 200},
        {"step", [](CControlListener* l) { return make_step(0, l); }, 100000},
        {"step across the wrap", [](CControlListener* l) { return make_step(0, l); }, INT_MAX - 200},
    };
    for (const row& r : rows) {
        bench b(r.start);
        CVSTControl* button = b.add(r.make(&b.listener));
        button->value_scale = 1000.0;
        b.driver.mouse_down(15, 15);
        int32_t elapsed = 0;
        for (const move& m : moves) {
            b.driver.advance_ms(m.at - elapsed);
            elapsed = m.at;
            const size_t before = log().size();
            b.driver.mouse_move(16, 15, kLButton);
            EXPECT_EQ(log().size() - before, m.repeats ? 1u : 0u) << r.name << " at +" << m.at;
        }
        b.driver.mouse_up(16, 15);
    }
    // A kick without bit 29 never repeats.
    bench b;
    b.add(make_kick(0, &b.listener));
    b.driver.mouse_down(15, 15);
    b.driver.advance_ms(2000);
    b.driver.mouse_move(15, 15, kLButton);
    b.driver.mouse_up(15, 15);
    EXPECT_EQ(joined(log()),
              "beginEdit tag=2, valueChanged tag=2 v=1, valueChanged tag=2 v=0, endEdit tag=2");
}

TEST(Buttons, SetBitmapKeepsTheBitmapItAlreadyHolds) {
    held<CBitmap> strip(gui_test::make_probe_bitmap(20, 40));
    held<CBitmap> other(gui_test::make_probe_bitmap(20, 40));
    const std::vector<std::function<strip_button*()>> makers = {
        [&] { return make_kick(0, nullptr, strip.get()); },
        [&] { return make_step(0, nullptr, strip.get()); },
        [&] { return make_on_off(0, nullptr, strip.get()); },
    };
    for (const auto& make : makers) {
        strip_button* button = make();
        EXPECT_EQ(strip->getNbReference(), 2);
        button->set_bitmap(strip.get(), 12);
        EXPECT_EQ(strip->getNbReference(), 2);
        EXPECT_EQ(button->frame_height, 12);
        button->set_bitmap(other.get(), 14);
        EXPECT_EQ(strip->getNbReference(), 1);
        EXPECT_EQ(other->getNbReference(), 2);
        button->set_bitmap(nullptr, 16);
        EXPECT_EQ(other->getNbReference(), 1);
        EXPECT_EQ(button->frame_height, 14);
        button->set_bitmap(strip.get(), 10);
        button->forget();
        EXPECT_EQ(strip->getNbReference(), 1);
    }
}

} // namespace
