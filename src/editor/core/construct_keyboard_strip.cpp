// The lower strip below the regular window: the keyboard that plays the selected layer, its
// scroll bar, the pitch-bend wheel that springs back and the modulation wheel that stays; and
// in the top-left panel the switch that chooses the window's height. The strip is always
// built, seen in the tall window only, and takes its events in either.
#include "editor/core/construct_keyboard_strip.h"

#include <array>

#include "controls/buttons.h"
#include "controls/knob.h"
#include "controls/skin/engine_keyboard_layout.h"
#include "controls/slider.h"
#include "editor/core/construction_areas.h"
#include "editor/core/engine_keyboard_display.h"
#include "editor/core/vst_effect_editor.h"

namespace VST::quendel::keyboard_strip {

namespace {

using namespace VST::Controls;
namespace ek = ::quendel::skin::engine_keyboard;

constexpr container_id keyboard_container = container_id::bottom_strip;

// On while the editor opens in the tall window.
void keyboard_make_height_switch(construction_plan& plan) {
    button_spec s;
    s.tag = height_switch_tag;
    s.into = container_id::top_left;
    s.rect = height_switch_rect;
    s.strip = height_switch_look;
    s.image_height = height_switch_image_height;
    s.style = height_switch_style;
    s.then.default_value = 0.0f;
    s.then.value = plan.editor().tall_window ? 1.0f : 0.0f;
    build_on_off_button(plan, s);
}

void keyboard_make_keyboard(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    // No listener: it plays the selected layer itself.
    auto* keyboard = new engine_keyboard_display(keyboard_rect, nullptr, plan.bitmap(strip_bitmap),
                                                 ek::image_offset, 0, ek::white_key_width, ek::black_key_height,
                                                 std::to_array(ek::key_table), &e.engine);
    plan.place(keyboard_entry, keyboard_container, keyboard);
    plan.after_added(keyboard_entry,
                     [](platform::gui::CView& v) { static_cast<engine_keyboard_display&>(v).set_scroll(keyboard_scroll); });
}

void keyboard_make_wheel(construction_plan& plan, const wheel_row& r) {
    auto* wheel = new CVSTKnob(r.rect, plan.listener(), r.tag, wheel_frames, wheel_frame_height, 10000.0f, 0.0f,
                               plan.bitmap(wheel_bitmap), nullptr, -150, 150, CPoint(), false, r.style);
    plan.place(-r.tag, keyboard_container, wheel, set_values(r.default_value, r.default_value));
}

void keyboard_make_scroll_bar(construction_plan& plan) {
    auto* bar = new dynamic_slider(scroll_bar_rect, plan.listener(), scroll_bar_tag, plan.bitmap(strip_bitmap),
                                   plan.bitmap(scroll_handle.bitmap), nullptr, scroll_bar_ground, false,
                                   slider_style::horizontal, 0, 0, scroll_end, scroll_page, keyboard_scroll,
                                   scroll_handle_width, scroll_handle_height, scroll_handle.at);
    plan.place(-scroll_bar_tag, keyboard_container, bar, set_values(scroll_bar_value, scroll_bar_value));
}

} // namespace

} // namespace VST::quendel::keyboard_strip

namespace VST::quendel {

void construct_keyboard_strip(construction_plan& plan) {
    using namespace keyboard_strip;
    keyboard_make_height_switch(plan);
    keyboard_make_keyboard(plan);
    keyboard_make_wheel(plan, pitch_wheel);
    keyboard_make_wheel(plan, modulation_wheel);
    // Entries 663 to 668 stay empty.
    keyboard_make_scroll_bar(plan);
}

} // namespace VST::quendel
