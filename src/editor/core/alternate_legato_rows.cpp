// The alternates and legato page's rows of the layer-level lists. The values go through their
// value classes, which hold the control value to 0..1 before any conversion; a row for the
// current alternate or legato entry does nothing without one.
#include "editor/core/alternate_legato_rows.h"

#include "editor/core/vst_effect_editor.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "gui/frame.h"
#include "voice/alternate.h"
#include "voice/legato.h"

namespace VST::quendel::dispatch {

namespace {

using dsp::sampler::automation_item;

constexpr int32_t alternate_tag_list = -317;
constexpr int32_t alternate_event_legato = 0x10012;
constexpr uint32_t alternate_second_flag_legato_page = 0x200;

float alternate_held(float v) {
    return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// A row of the current alternate: the value class takes v.
template <class Value> void alternate_value(dispatch_call& call, Value dsp::sampler::alternate_info::*value) {
    if (call.current_alternate) (call.current_alternate->*value).set_normalized(call.value);
}

template <class Value> void legato_value(dispatch_call& call, Value dsp::sampler::legato::*value) {
    if (call.current_legato) (call.current_legato->*value).set_normalized(call.value);
}

void alternate_report(dispatch_call& call, int32_t number, float v) {
    if (call.current_alternate)
        call.editor.editor_report_parameter(automation_item::target_alternate,
                                            call.current_alternate->get_id(), number, v);
}

void alternate_flag(dispatch_call& call, int32_t flag) {
    call.layer->set_selected_alternate_flag(flag, call.value);
}

bool alternate_shift_held(CVSTEffectEditor& editor) {
    platform::gui::CFrame* frame = editor.getFrame();
    // The latest event's modifiers: a query of the pointer would add a wait for the display.
    return frame && (frame->getLastButtons() & platform::gui::kShift) != 0;
}

} // namespace

// ---- the current alternate ---------------------------------------------------------------------------

void alternate_first_integer(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::main_start_slot);
}
void alternate_first_percentage(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::main_chance);
}
void alternate_first_time(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::sequence_time);
}

// The counter window's start never passes its end: a drag beyond it stops there, control included.
void alternate_second_time(dispatch_call& call) {
    dsp::sampler::alternate* a = call.current_alternate;
    if (!a) return;
    float v = alternate_held(call.value);
    const float end = a->counter_window_end.get_normalized();
    if (v > end) {
        v = end;
        set_value_and_redraw(call.editor, call.tag, v);
    }
    a->counter_window_start.set_normalized(v);
    if (a->counter_window_start.get_ms() > a->counter_window_end.get_ms())
        a->counter_window_start.set(a->counter_window_end.get_ms());
}

void alternate_third_time(dispatch_call& call) {
    dsp::sampler::alternate* a = call.current_alternate;
    if (!a) return;
    float v = alternate_held(call.value);
    const float start = a->counter_window_start.get_normalized();
    if (v < start) {
        v = start;
        set_value_and_redraw(call.editor, call.tag, v);
    }
    a->counter_window_end.set_normalized(v);
    if (a->counter_window_end.get_ms() < a->counter_window_start.get_ms())
        a->counter_window_end.set(a->counter_window_start.get_ms());
}

void alternate_second_integer(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::counter_start_slot);
}
void alternate_second_percentage(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::counter_chance);
}
void alternate_fourth_time(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::counter_time);
}
void alternate_fifth_time(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::repeat_window);
}
void alternate_sixth_time(dispatch_call& call) {
    alternate_value(call, &dsp::sampler::alternate_info::counter_repeat_window);
}

void alternate_on(dispatch_call& call) {
    if (!call.current_alternate) return;
    call.layer->set_selected_alternate_switch(call.value);
    alternate_report(call, 0, call.value);
    redraw(call.editor, alternate_tag_list);
}

void alternate_counter_switch(dispatch_call& call) {
    if (!call.current_alternate) return;
    alternate_flag(call, dsp::sampler::alternate::flag_no_counter);
    call.editor.update_alternate_and_legato();
}

void alternate_hold_switch(dispatch_call& call) {
    if (!call.current_alternate) return;
    alternate_flag(call, dsp::sampler::alternate::flag_hold);
    alternate_report(call, 2, call.value);
}

void alternate_reset(dispatch_call& call) {
    if (!call.pressed()) return;
    if (alternate_shift_held(call.editor)) {
        for (std::size_t i = 0; i < call.current.get_multi_count(); ++i)
            call.current.get_multi(i).restart_alternates();
    } else {
        call.layer->restart_alternates();
    }
    // An assignment of the button sees a press and a release.
    alternate_report(call, 1, 1.0f);
    alternate_report(call, 1, 0.0f);
}

// ---- the current legato entry -------------------------------------------------------------------------

void legato_first_time(dispatch_call& call) {
    if (call.current_legato) call.layer->set_selected_legato_time_1(call.value);
}
void legato_second_time(dispatch_call& call) {
    if (call.current_legato) call.layer->set_selected_legato_time_2(call.value);
}
void legato_third_time(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::fade_in_time);
}
void legato_first_curve(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::fade_in_curve);
}
void legato_fourth_time(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::fade_time);
}
void legato_fifth_time(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::delay);
}
void legato_sixth_time(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::fade_out_time);
}
void legato_second_curve(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::fade_level);
}
void legato_first_percentage(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::chance);
}
void legato_second_percentage(dispatch_call& call) {
    legato_value(call, &dsp::sampler::legato::chance_2);
}

void legato_on(dispatch_call& call) {
    if (call.current_legato) {
        call.layer->set_selected_legato_switch(call.value);
        if (const dsp::sampler::legato* entry = call.layer->find_legato_entry(call.current_legato_id))
            call.editor.editor_report_parameter(automation_item::target_legato, entry->get_id(), 0,
                                                call.value);
    }
    call.editor.message(alternate_event_legato, nullptr);
}

void legato_page_switch(dispatch_call& call) {
    const uint32_t flags = call.layer->get_second_flags();
    call.layer->set_second_flags(call.pressed() ? flags | alternate_second_flag_legato_page
                                                : flags & ~alternate_second_flag_legato_page);
    call.editor.message(alternate_event_legato, nullptr);
}

void legato_bypass(dispatch_call& call) {
    // Every change flips it, the button's release included.
    call.layer->set_legato_bypass(!call.layer->is_legato_bypassed());
    call.editor.message(alternate_event_legato, nullptr);
}

} // namespace VST::quendel::dispatch
