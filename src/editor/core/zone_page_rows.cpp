// The zone page's rows. Zone values follow the rule of the zone controls for one or several
// selected zones (apply_to_selected_zones): several differing zones move from their drag
// copies, found by zone id, and each result goes through the zone's setter or is held to the
// value's range. No row holds an engine or layer lock across its question, and the tempo
// analysis measures on the engine's worker without any lock the render takes.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "base/platform/dialogs.h"
#include "controls/option_menu_control.h"
#include "controls/zone_param_display.h"
#include "editor/core/event_views.h"
#include "editor/core/main_view.h"
#include "editor/core/view_bindings.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/core/zone_page_rows.h"
#include "editor/mapping/playback_mode_menu.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/zone_clipboard.h"
#include "engine/sampler_engine.h"
#include "fx/core/parameter_values.h"
#include "gui/frame.h"
#include "voice/tempo_detection.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace VST::quendel::dispatch {

namespace {

using dsp::sampler::zone;
namespace values = dsp::values;

constexpr int32_t zone_rows_editor = -28;
constexpr int32_t zone_rows_keyboard = -284;
constexpr int32_t zone_rows_fade_high = -42;
constexpr int32_t zone_rows_fade_low = -44;

constexpr int32_t zone_rows_event_selection = 0x10000;
constexpr int32_t zone_rows_event_full_update = 0x1000F;
constexpr int32_t zone_rows_event_clear_sample_editor = 0x1003B;

constexpr const char* zone_rows_tempo_question = "are you sure to analyse the bpm of this audio file?";
constexpr const char* zone_rows_tempo_title = "Request!";

uint32_t zone_rows_wait_choice = 0;

float zone_rows_held(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

void zone_rows_send(dispatch_call& call, int32_t id) { call.editor.message(id, nullptr); }

// Whether the reporting zone display shows a value the selected zones agree on.
bool zone_rows_agreed(const dispatch_call& call) {
    const auto* display = dynamic_cast<const zone_param_display*>(&call.control);
    return display && display->mode == zone_display::mode_single;
}

const zone* zone_rows_copy(const dispatch_call& call, const zone& z) {
    const dsp::sampler::zone_clipboard* clipboard = call.editor.zone_clipboard.get();
    return clipboard ? clipboard->find_drag_zone(z.get_id()) : nullptr;
}

// A value of -100..+100 from a control, in whole steps: int(clamp(v) x 200 + 0.5) - 100.
float zone_rows_percent(float v) { return float(scaled(v, 200) - 100); }

float zone_rows_clamped(float x, float low, float high) { return std::clamp(x, low, high); }

// The key rows: only a drag of differing zones moves them, always by the offset, each zone
// from its own drag copy.
template <class Move>
void zone_rows_keys(dispatch_call& call, Move move) {
    const auto* menu = dynamic_cast<const zone_options_param_display*>(&call.control);
    if (!menu || menu->mode != zone_display::mode_multi) return;
    const int32_t offset = multi_zone_offset_127(call.value);
    const dsp::sampler::zone_vector zones = call.layer->get_zones();
    for (const dsp::sampler::zone_ptr& z : zones)
        if (z && z->is_selected())
            if (const zone* copy = zone_rows_copy(call, *z)) move(*z, *copy, offset);
}

void zone_rows_after_key_range(dispatch_call& call) {
    redraw(call.editor, zone_rows_editor);
    call.layer->count_zone_change();
    call.layer->refresh_sections();
}

// The copy's fades again, after a velocity edit that may have narrowed them.
void zone_rows_restore_fades(const dispatch_call& call, zone& z) {
    if (const zone* copy = zone_rows_copy(call, z)) {
        z.set_velocity_fade_high(copy->get_fade_high());
        z.set_velocity_fade_low(copy->get_fade_low());
    }
}

// The lowest (low) or highest velocity of the selected zones.
void zone_rows_velocity(dispatch_call& call, bool low) {
    dsp::sampler::layer_audio& layer = *call.layer;
    if (layer.count_selected_zones() == 1) {
        const dsp::sampler::zone_ptr z = layer.get_first_selected_zone();
        if (!z) return;
        float v = call.value;
        // A low bound dragged past the high one goes back to it, and the other way round.
        const float other = float(low ? z->get_velocity_high() : z->get_velocity_low()) / 127.0f;
        if (low ? v > other : v < other) {
            v = other;
            set_value(call.editor, call.tag, v);
        }
        low ? set_zone_velocity_low_normalized(*z, v) : set_zone_velocity_high_normalized(*z, v);
        zone_rows_restore_fades(call, *z);
        set_value_and_redraw(call.editor, zone_rows_fade_high, float(z->get_fade_high()) / 127.0f);
        set_value_and_redraw(call.editor, zone_rows_fade_low, float(z->get_fade_low()) / 127.0f);
        redraw(call.editor, zone_rows_editor);
        return;
    }
    const float v = call.value;
    const int32_t offset = multi_zone_offset_127(v);
    apply_to_selected_zones(
        call, zone_rows_agreed(call),
        [&](zone& z) {
            low ? set_zone_velocity_low_normalized(z, v) : set_zone_velocity_high_normalized(z, v);
            zone_rows_restore_fades(call, z);
        },
        [&](zone& z, const zone& copy) {
            low ? z.set_velocity_low(std::clamp(copy.get_velocity_low() + offset, 0, 127))
                : z.set_velocity_high(std::clamp(copy.get_velocity_high() + offset, 0, 127));
            z.set_velocity_fade_high(copy.get_fade_high());
            z.set_velocity_fade_low(copy.get_fade_low());
        });
}

void zone_rows_fade(dispatch_call& call, bool high) {
    const float v = call.value;
    const int32_t offset = multi_zone_offset_127(v);
    const int32_t changed = apply_to_selected_zones(
        call, zone_rows_agreed(call),
        [&](zone& z) { high ? set_zone_fade_high_normalized(z, v) : set_zone_fade_low_normalized(z, v); },
        [&](zone& z, const zone& copy) {
            high ? z.set_velocity_fade_high(std::clamp(copy.get_fade_high() + offset, 0, 127))
                 : z.set_velocity_fade_low(std::clamp(copy.get_fade_low() + offset, 0, 127));
        });
    // One zone: the control shows what the zone's setter kept.
    if (changed == 1 && call.layer->count_selected_zones() == 1)
        if (const dsp::sampler::zone_ptr z = call.layer->get_first_selected_zone())
            set_value(call.editor, call.tag, float(high ? z->get_fade_high() : z->get_fade_low()) / 127.0f);
    redraw(call.editor, zone_rows_editor);
}

// A fade curve; MIDI-file zones have none.
void zone_rows_curve(dispatch_call& call, bool high) {
    const float absolute = zone_rows_percent(call.value);
    values::straight_float<-200, 200, 1> offset(0.0f);
    offset.set_normalized(zone_rows_held(call.value));
    const auto curve = [high](zone& z) -> values::straight_float<-100, 100, 1>& {
        return high ? z.fade_high_curve() : z.fade_low_curve();
    };
    apply_to_selected_zones(
        call, zone_rows_agreed(call),
        [&](zone& z) {
            if (!z.is_midi_file()) curve(z).set(absolute);
        },
        [&](zone& z, const zone& copy) {
            if (z.is_midi_file()) return;
            const float from = high ? copy.fade_high_curve().get() : copy.fade_low_curve().get();
            curve(z).set(zone_rows_clamped(from + offset.get(), -100.0f, 100.0f));
        });
    redraw(call.editor, zone_rows_editor);
}

template <class Set>
void zone_rows_view_buttons(platform::gui::CView* view, Set&& set) {
    if (auto* buttons = dynamic_cast<zone_view_option_buttons*>(view)) set(*buttons);
}

float zone_rows_bit(const dsp::sampler::layer_audio& layer, uint32_t bit) { return (layer.get_flags() & bit) != 0 ? 1.0f : 0.0f; }

// The MIDI view's buttons show the layer's two view-mode bits; then the main view redraws.
void zone_rows_after_view_mode(dispatch_call& call) {
    const dsp::sampler::layer_audio& layer = *call.layer;
    zone_rows_view_buttons(call.editor.midi_edit_view, [&](zone_view_option_buttons& b) {
        b.set_first_option(zone_rows_bit(layer, 0x1000));
        b.set_second_option(zone_rows_bit(layer, 0x80000));
    });
    if (call.editor.main_view) call.editor.main_view->setDirty(true);
}

void zone_rows_page_switch(dispatch_call& call, uint32_t bit) {
    call.pressed() ? call.layer->set_flags(bit) : call.layer->clear_flags(bit);
}

void zone_rows_redraw_main(dispatch_call& call) {
    if (call.editor.main_view) call.editor.main_view->setDirty(true);
}

} // namespace

// ---- the zone operations ------------------------------------------------------------------------------

void set_zone_velocity_low_normalized(zone& z, float v) { z.set_velocity_low(scaled(v, 127)); }
void set_zone_velocity_high_normalized(zone& z, float v) { z.set_velocity_high(scaled(v, 127)); }

void set_zone_fade_high_normalized(zone& z, float v) {
    if (!z.is_midi_file()) z.set_velocity_fade_high(scaled(v, 127));
}

void set_zone_fade_low_normalized(zone& z, float v) {
    if (!z.is_midi_file()) z.set_velocity_fade_low(scaled(v, 127));
}

void set_tempo_analysis_wait_ms(uint32_t ms) { zone_rows_wait_choice = ms; }

// ---- list 1 -------------------------------------------------------------------------------------------

void zoom_zone_rows_in(dispatch_call& call) {
    if (call.pressed()) zone_rows_send(call, 0x10007);
}
void zoom_zone_rows_out(dispatch_call& call) {
    if (call.pressed()) zone_rows_send(call, 0x10008);
}
void reset_zone_zoom(dispatch_call& call) {
    if (call.pressed()) zone_rows_send(call, 0x10009);
}
void zoom_zone_keys_in(dispatch_call& call) {
    if (call.pressed()) zone_rows_send(call, 0x10005);
}
void zoom_zone_keys_out(dispatch_call& call) {
    if (call.pressed()) zone_rows_send(call, 0x10006);
}

void move_zone_root_keys(dispatch_call& call) {
    zone_rows_keys(call, [](zone& z, const zone& copy, int32_t offset) { z.set_root_key(copy.get_root_key() + offset); });
    redraw(call.editor, zone_rows_editor);
    redraw(call.editor, zone_rows_keyboard);
}

// ---- list 2 -------------------------------------------------------------------------------------------

void scroll_zone_keys(dispatch_call& call) { zone_rows_send(call, 0x1000B); }
void scroll_zone_rows(dispatch_call& call) { zone_rows_send(call, 0x1000C); }

void move_zone_low_keys(dispatch_call& call) {
    zone_rows_keys(call, [](zone& z, const zone& copy, int32_t offset) { z.set_key_low(copy.get_key_low() + offset); });
    zone_rows_after_key_range(call);
}

void move_zone_high_keys(dispatch_call& call) {
    zone_rows_keys(call, [](zone& z, const zone& copy, int32_t offset) { z.set_key_high(copy.get_key_high() + offset); });
    zone_rows_after_key_range(call);
}

void set_zone_velocity_low(dispatch_call& call) { zone_rows_velocity(call, true); }
void set_zone_velocity_high(dispatch_call& call) { zone_rows_velocity(call, false); }

void set_zone_volume(dispatch_call& call) {
    const float v = zone_rows_held(call.value);
    values::volume<-132, 132, 10> offset(0.0f);
    offset.set_normalized(v);
    const float db = offset.get_db();
    apply_to_selected_zones(
        call, zone_rows_agreed(call), [v](zone& z) { z.volume().set_normalized(v); },
        [db](zone& z, const zone& copy) { z.volume().set(copy.volume().get_db() + db); });
    redraw(call.editor, zone_rows_editor);
}

void set_zone_pan(dispatch_call& call) {
    const float absolute = zone_rows_percent(call.value);
    values::straight_float<-200, 200, 10> offset(0.0f);
    offset.set_normalized(zone_rows_held(call.value));
    const float by = offset.get();
    apply_to_selected_zones(
        call, zone_rows_agreed(call), [absolute](zone& z) { z.pan().set(absolute); },
        [by](zone& z, const zone& copy) { z.pan().set(zone_rows_clamped(copy.pan().get() + by, -100.0f, 100.0f)); });
    redraw(call.editor, zone_rows_editor);
}

void set_zone_tune(dispatch_call& call) {
    const float v = zone_rows_held(call.value);
    values::pitch<-120, 120, 10> offset(0.0f);
    offset.set_normalized(v);
    const float by = offset.get_semitones();
    apply_to_selected_zones(
        call, zone_rows_agreed(call), [v](zone& z) { z.pitch().set_normalized(v); },
        [by](zone& z, const zone& copy) { z.pitch().set(copy.pitch().get_semitones() + by); });
    redraw(call.editor, zone_rows_editor);
}

void set_zone_tempo(dispatch_call& call) {
    const float absolute = float(scaled(call.value, 999000)) * 0.001f;
    values::straight_float<-999, 999, 1000> offset(0.0f);
    offset.set_normalized(zone_rows_held(call.value));
    const float by = offset.get();
    apply_to_selected_zones(
        call, zone_rows_agreed(call), [absolute](zone& z) { z.sample().tempo().set(absolute); },
        [by](zone& z, const zone& copy) {
            z.sample().tempo().set(zone_rows_clamped(copy.sample().tempo().get() + by, 0.0f, 999.0f));
        });
    redraw(call.editor, zone_rows_editor);
}

void set_zone_fade_high(dispatch_call& call) { zone_rows_fade(call, true); }
void set_zone_fade_low(dispatch_call& call) { zone_rows_fade(call, false); }
void set_zone_fade_high_curve(dispatch_call& call) { zone_rows_curve(call, true); }
void set_zone_fade_low_curve(dispatch_call& call) { zone_rows_curve(call, false); }

void analyse_zone_tempo(dispatch_call& call) {
    if (!call.pressed()) return;
    // Asked with no engine or layer lock held.
    if (!platform::message_box_ok_cancel(zone_rows_tempo_question, zone_rows_tempo_title)) return;
    CVSTEffectEditor& e = call.editor;
    // The cover shows while the worker measures; blocks go on meanwhile, since the jobs hold
    // counted zones and no lock.
    if (e.main_view) e.main_view->set_busy_cover(true);
    if (platform::gui::CFrame* frame = e.getFrame()) frame->idle();
    const std::vector<dsp::sampler::tempo_detection_job_ptr> jobs =
        call.layer->analyse_selected_zones_tempo(e.engine.get_job_task());
    const uint32_t limit = zone_rows_wait_choice != 0 ? zone_rows_wait_choice : tempo_analysis_wait_ms;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    for (const dsp::sampler::tempo_detection_job_ptr& job : jobs) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !job->wait(uint32_t(left.count()))) break;
    }
    if (e.main_view) e.main_view->set_busy_cover(false);
    zone_rows_send(call, zone_rows_event_selection);
}

void show_zone_playback_mode(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    const auto* menu_control = dynamic_cast<const Controls::dynamic_option_menu_ex*>(&call.control);
    const auto* modes = menu_control ? dynamic_cast<const playback_mode*>(menu_control->get_menu()) : nullptr;
    const int32_t mode = modes ? modes->last_choice : 0;
    auto* sample_view = dynamic_cast<sample_editor_binding*>(e.sample_editor);
    if (!sample_view) return;
    // Loop forward (2) and forward/backward (6) loop; the other modes do not.
    sample_view->set_loop_mode((mode & ~0x4) == 2);
    if (auto* range = dynamic_cast<sample_view_range*>(e.sample_editor)) {
        const int64_t end = e.audio_editor_zone.sample ? e.audio_editor_zone.sample->get_source().get_length() : 0;
        range->show_range(0, end);
    }
    e.sample_editor->setDirty(true);
}

void switch_zone_mute(dispatch_call& call) {
    if (call.value == 1.0f) call.layer->mute_selected_zones();
    else if (call.value == 0.0f) call.layer->unmute_selected_zones();
}

void switch_zone_solo(dispatch_call& call) {
    if (call.value == 1.0f) call.layer->solo_selected_zones();
    else if (call.value == 0.0f) call.layer->unsolo_selected_zones();
}

void switch_zone_mark(dispatch_call& call) {
    if (call.value == 1.0f) call.layer->set_selected_zones_reverse(true);
    else if (call.value == 0.0f) call.layer->set_selected_zones_reverse(false);
}

// ---- list 3 -------------------------------------------------------------------------------------------

void switch_zone_bit_20(dispatch_call& call) { call.layer->set_selected_zones_switch(call.value == 0.0f); }

void select_all_zones(dispatch_call& call) {
    if (!call.pressed()) return;
    call.layer->select_visible_zones();
    zone_rows_send(call, zone_rows_event_selection);
}

void delete_zones(dispatch_call& call) {
    if (!call.pressed()) return;
    zone_rows_send(call, zone_rows_event_clear_sample_editor);
    // Asks first, with no lock held, and keeps an undo copy.
    call.layer->delete_selected_zones();
    zone_rows_send(call, zone_rows_event_selection);
}

void switch_sample_view_mode(dispatch_call& call) {
    dsp::sampler::layer_audio& layer = *call.layer;
    layer.clear_flags(0x1000 | 0x80000);
    if (call.pressed()) layer.set_flags(0x1000);
    zone_rows_view_buttons(call.editor.sample_editor, [&](zone_view_option_buttons& b) {
        b.set_first_option(call.pressed() ? 1.0f : 0.0f);
        b.set_second_option(zone_rows_bit(layer, 0x80000));
    });
    zone_rows_after_view_mode(call);
}

void switch_sample_view_second_mode(dispatch_call& call) {
    dsp::sampler::layer_audio& layer = *call.layer;
    layer.clear_flags(0x1000 | 0x80000);
    if (call.pressed()) layer.set_flags(0x80000);
    zone_rows_view_buttons(call.editor.sample_editor, [&](zone_view_option_buttons& b) {
        b.set_first_option(0.0f);
        b.set_second_option(zone_rows_bit(layer, 0x80000));
    });
    zone_rows_after_view_mode(call);
}

void switch_layer_page_2000(dispatch_call& call) {
    zone_rows_page_switch(call, 0x2000);
    zone_rows_redraw_main(call);
}

void switch_layer_page_4000(dispatch_call& call) {
    zone_rows_page_switch(call, 0x4000);
    zone_rows_redraw_main(call);
}

void switch_layer_page_8000(dispatch_call& call) {
    zone_rows_page_switch(call, 0x8000);
    zone_rows_redraw_main(call);
}

void switch_layer_page_20(dispatch_call& call) {
    zone_rows_page_switch(call, 0x20);
    zone_rows_send(call, zone_rows_event_full_update);
    zone_rows_redraw_main(call);
}

} // namespace VST::quendel::dispatch
