// The editor's idle pass: applies what other code left in flags (a full update, a window size,
// meter values from other threads), lets the toolkit redraw what is dirty, and polls the engine
// for what moves on its own (voices, wheels, meters, memory) and for the marks it raises. It
// writes nothing of the engine but the marks it clears.
#include <charconv>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/pools/audio_pools.h"
#include "base/err/exception.h"
#include "controls/text_edit.h"
#include "editor/core/control_values.h"
#include "editor/core/engine_keyboard_display.h"
#include "editor/core/main_view.h"
#include "editor/core/vst_effect_editor.h"
#include "vsthost/obl_gui_vst_fx_gui.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "engine/selected_layer.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "plugin/vst_effect.h"

using VST::quendel::clamp_unit;
using VST::quendel::fourth_root;
using VST::quendel::no_value;

namespace {

// Runs one step of the pass; an error ends that step only, logged once with what it was.
template <class Alerts, class Step>
void run_logging_errors(Alerts& alerts, const char* what, Step&& step) {
    try {
        step();
    } catch (const err::exception& e) {
        alerts.log_once(std::string(what) + e.what());
    } catch (const std::exception& e) {
        alerts.log_once(std::string(what) + e.what());
    } catch (...) {
        alerts.log_once(std::string(what) + "unknown error");
    }
}

// The controls the pass sets.
enum tag : int32_t {
    tag_layer_volume = -2,
    tag_layer_pan = -3,
    tag_layer_tune = -4,
    tag_layer_level = -18,
    tag_output_left = -292,
    tag_output_right = -293,
    tag_layer_list = -304,
    tag_memory_reserved = -238,
    tag_memory_in_use = -239,
    tag_keyswitch_mode = -342,
    tag_keyswitch_hold = -343,
    tag_note_activity = -408,
    tag_keyboard = -660,
    tag_pitch_bend = -661,
    tag_modulation_wheel = -662,
    tag_section_filter = -187,
    tag_section_filter_knob = -336,
    tag_section_filter_picture = -335,
    tag_section_resonance = -285,
    tag_follow_host_tempo = -332,
    tag_volume_assignment = -415,
    tag_pan_assignment = -416,
};

// Section envelope displays: attack time, hold level, decay time, sustain level, release time.
constexpr int32_t envelope_tags[] = {-62, -64, -66, -69, -70};

// How long after the last edit made the state the host heard of is written to be noted.
constexpr int32_t seen_state_quiet_ms = 500;

std::string megabytes(int64_t bytes) {
    // Not the process's locale: a host with a decimal comma still reads "0.0 MB".
    char text[32];
    const auto [end, failed] = std::to_chars(text, text + sizeof text - 4, double(bytes) / 1048576.0,
                                             std::chars_format::fixed, 1);
    if (failed != std::errc()) return "-- MB";
    return std::string(text, end) + " MB";
}

} // namespace

void CVSTEffectEditor::idle() {
    if (!is_open) return;
    std::unique_lock<platform::sys::spin_lock> pass(idle_lock, std::try_to_lock);
    if (!pass.owns_lock()) return;
    retired_set retired;
    {
        // Another thread in the editor's regions (a state the host restores, a program change's
        // install, work a question left) makes this pass wait for a load: it is left to the next
        // one, and the host's GUI thread goes on.
        busy_hold editor_hold(editor_region, editor_busy, std::try_to_lock);
        if (!editor_hold.owns()) return;
        busy_hold controller_hold(controller_region, controller_busy, std::try_to_lock);
        if (!controller_hold.owns()) return;
        struct regions_flag {
            bool& flag;
            explicit regions_flag(bool& f) : flag(f) { flag = true; }
            ~regions_flag() { flag = false; }
        } held(in_idle_regions_);
        // What was replaced before this pass goes after it, once its views are rebound.
        retired = take_retired();
        bool resized = false;
        // An error ends the pass here; the next one runs as usual.
        run_logging_errors(alerts, "idle: ", [&] {
            // What other threads sent since the last pass, before anything is drawn.
            run_deferred_events();
            if (full_update_pending.exchange(false)) {
                show_selected_layer_set();
                full_gui_update();
            }
            if (resize_pending) {
                resize_pending = false;
                resized = true;
                apply_window_size(tall_window);
            }
            apply_pending_parameters();
            run_idle_steps();
        });
        // After a resize the keyboard reloads its state though no counter moved.
        if (resized)
            if (auto* keyboard = control_as<VST::quendel::engine_keyboard_display>(tag_keyboard))
                keyboard->invalidate_state();
    }
    // Panels kept aside may name a layer retired meanwhile: they go while it is still there.
    if (layers_retired_.exchange(false)) panel_shelf.clear();
    // The panel the pass asked for, built outside the regions, before what this pass retired
    // goes: its pictures and scripts are read while the plug-in object may replace the project
    // meanwhile (a layer it retires waits for the end of the next pass, whose full update
    // builds the panel again).
    if (std::exchange(panel_rebuild_pending_, false))
        run_logging_errors(alerts, "idle: ", [&] { rebuild_custom_panel(); });
    release_retired(retired);
    // The hosted plug-ins' editor windows get their time here, outside the editor's regions,
    // since a hosted editor may take its time and call back.
    if (dsp::sampler::obl_gui_vst_fx_gui* windows = shared_menus.get_effect_windows()) windows->idle();
    // What the pass's views posted, shown outside the regions and the pass.
    alerts.show_pending();
    tell_host_of_edits();
    // The first pass's texts waited for the fonts' setup: its thread is done.
    font_setup_.reset();
}

void CVSTEffectEditor::tell_host_of_edits() {
    platform::gui::CFrame* frame = getFrame();
    if (frame) {
        const uint32_t inputs = frame->getInputCount();
        if (inputs != inputs_seen) {
            inputs_seen = inputs;
            edits_to_check.store(true, std::memory_order_relaxed);
        }
        // A drag goes on: its release is input too, and the comparison waits for it.
        if (frame->getMouseDownView() != nullptr) return;
    }
    auto* effect = static_cast<App::CVSTEffect*>(getEffect());
    const int32_t now = platform::gui::current_ticks();
    const bool made = edits_made.exchange(false, std::memory_order_relaxed);
    const bool to_check = edits_to_check.exchange(false, std::memory_order_relaxed);
    // Once the edits made pause (a held arrow key repeats far faster), one write notes the state
    // the host heard of, so that the next input that changes nothing tells it nothing.
    const int32_t since_made = platform::gui::ticks_between(edit_made_ticks, now);
    const bool note_seen = effect->is_seen_state_unknown() && (since_made >= seen_state_quiet_ms || since_made < 0);
    try {
        if (made) {
            effect->tell_host_of_edit_made();
            edit_made_ticks = now;
        } else if (to_check || note_seen) {
            effect->tell_host_if_state_changed();
        }
    } catch (const err::exception& e) {
        alerts.log_once(std::string("telling the host of an edit: ") + e.what());
    } catch (const std::exception& e) {
        alerts.log_once(std::string("telling the host of an edit: ") + e.what());
    }
}

void CVSTEffectEditor::run_idle_steps() {
    // The pass's many controls read the selected layer once between two layer changes.
    const selected_layer_pass lookups(engine);
    refresh_project_meters();
    AEffGUIEditor::idle();
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);

    if (auto* voices = control_as<platform::gui::CControl>(tag_active_voices)) {
        voices->setValue(layer ? float(layer->get_voices().get_active_count()) : 0.0f);
        if (voices->isDirty()) voices->invalid();
    }
    if (layer) {
        const float wheel = layer->get_last_modulation_wheel();
        if (wheel != -1.0f) set_control_value(tag_modulation_wheel, wheel);
        const float bend = layer->get_last_pitch_bend();
        set_control_value(tag_pitch_bend, bend != 0.0f ? (bend + 1.0f) * 0.5f : 0.5f);
    }
    hover_custom_panel();
    poll_engine_state(layer);

    if (status_meters_enabled && disk_activity.page_requests.load(std::memory_order_relaxed) != 0) {
        setParameter(tag_disk_activity, 1.0f);
        disk_activity.take_page_requests();
    }
    setParameter(tag_host_tempo, float(engine.get_project().get_host_tempo()));
    refresh_memory_text(tag_memory_reserved, audio_pools.get_page_allocator().get_bytes_reserved());
    refresh_memory_text(tag_memory_in_use, audio_pools.get_page_allocator().get_bytes_in_use());
}

void CVSTEffectEditor::refresh_memory_text(int32_t tag, int64_t bytes) {
    auto* display = control_as<VST::Controls::text_edit>(tag);
    if (!display) return;
    const std::string text = megabytes(bytes);
    if (text != display->get_text()) display->set_text(text);
}

void CVSTEffectEditor::refresh_project_meters() {
    // The output meters are built with the project panel; without them nothing is set.
    if (!is_open) return;
    const project& current = engine.get_project();
    set_control_value(tag_output_left, current.get_output_level(0));
    set_control_value(tag_output_right, current.get_output_level(1));
}

void CVSTEffectEditor::poll_engine_state(dsp::sampler::layer_audio* layer) {
    project& current = engine.get_project();
    const float follows_host = (current.get_flags() & project::flag_host_tempo_seen) != 0 ? 1.0f : 0.0f;
    if (auto* button = control_as<platform::gui::CControl>(tag_follow_host_tempo); button && button->getValue() != follows_host)
        update_tempo_controls();
    if (layer) {
        if (layer->take_section_filter_changed()) {
            const float frequency = layer->get_selected_sections_filter_frequency();
            set_control_value(tag_section_filter, frequency);
            auto* knob = control_as<platform::gui::CControl>(tag_section_filter_knob);
            auto* picture = control_as<platform::gui::CView>(tag_section_filter_picture);
            if (knob && knob->getValue() != fourth_root(frequency)) {
                knob->setValue(fourth_root(frequency));
                if (picture) picture->invalid();
            }
            const float resonance = layer->get_selected_sections_filter_resonance();
            auto* resonance_display = control_as<platform::gui::CControl>(tag_section_resonance);
            if (resonance_display && resonance_display->getValue() != resonance) {
                resonance_display->setValue(resonance);
                if (picture) picture->invalid();
            }
        }
        // The envelope of the sections being edited; with none selected the displays stay.
        const float envelope[] = {layer->get_selected_sections_envelope_attack_time(),
                                  layer->get_selected_sections_envelope_hold_level(),
                                  layer->get_selected_sections_envelope_decay_time(),
                                  layer->get_selected_sections_envelope_sustain_level(),
                                  layer->get_selected_sections_envelope_release_time()};
        if (envelope[0] != no_value)
            for (std::size_t i = 0; i < std::size(envelope_tags); ++i) set_control_value(envelope_tags[i], envelope[i]);
        if (layer->shows_custom_panel() != custom_panel_shown) {
            custom_panel_shown = layer->shows_custom_panel();
            rebuild_custom_panel();
        }
    }
    const auto notes = uint32_t(current.get_note_message_count());
    if (notes != midi_note_count) {
        midi_note_count = notes;
        set_control_value(tag_note_activity, 1.0f);
    }
    if (current.take_full_update()) full_gui_update();
    if (current.any_layer_changed()) {
        dsp::sampler::layer_audio* selected = lookup_selected_layer(engine);
        if (selected && selected->get_display_changed() != 0) {
            const int32_t key = selected->get_selected_sections_keyswitch_key();
            if (auto* mode = control_as<VST::Controls::CVSTControl>(tag_keyswitch_mode)) mode->setEnabled(key != -2);
            if (auto* hold = control_as<platform::gui::CControl>(tag_keyswitch_hold)) {
                hold->setVisible(key != -1);
                hold->setValue(selected->get_selected_sections_keyswitch_active());
            }
            editor_event(0x1001E, nullptr);
        }
        if (auto* list = control_as<platform::gui::CView>(tag_layer_list)) list->invalid();
        current.set_all_layers_changed(0);
    }
    if (layer && !layer->is_plugin_layer()) {
        set_changed_value(tag_volume_assignment, has_volume_controller_assignment() ? 1.0f : 0.0f);
        set_changed_value(tag_pan_assignment, has_pan_controller_assignment() ? 1.0f : 0.0f);
    }
    if (layer && layer->take_zone_selection_changed()) editor_event(0x10000, nullptr);
    refresh_layer_values();
}

void CVSTEffectEditor::set_changed_value(int32_t tag, float value) {
    if (auto* control = control_as<platform::gui::CControl>(tag); control && control->getValue() != value) {
        control->setValue(value);
        control->setDirty(true);
    }
}

void CVSTEffectEditor::refresh_layer_values() {
    dsp::sampler::layer_audio* layer = lookup_selected_layer(engine);
    const auto row = [&](int32_t tag, float value) { set_control_value(tag, layer ? value : no_value); };
    float volume = 0, pan = 0, tune = 0, tone = 0, frequency = 0, resonance = 0, reverb = 0, level = 0;
    if (layer) {
        volume = clamp_unit((layer->get_volume_db() + 120.0f) / 132.0f);
        pan = clamp_unit((layer->get_pan() + 100.0f) / 200.0f);
        tune = clamp_unit((layer->get_tune() + 24.0f) / 48.0f);
        tone = clamp_unit((layer->get_tone() + 100.0f) / 200.0f);
        frequency = clamp_unit((layer->get_filter().get_frequency() - 100.0f) / 19900.0f);
        resonance = clamp_unit(layer->get_filter().get_resonance() / 100.0f);
        reverb = layer->get_pleatra_amount();
        level = layer->is_plugin_layer() ? no_value : clamp_unit((layer->get_level_db() + 60.0f) / 60.0f);
    }
    row(tag_layer_volume, volume);
    row(-498, volume * volume * volume);
    row(tag_layer_pan, pan);
    row(-499, pan);
    row(tag_layer_tune, tune);
    row(-500, tune);
    row(-501, tone);
    row(-505, tone);
    row(-502, fourth_root(frequency));
    row(-506, frequency);
    row(-503, resonance);
    row(-507, resonance);
    row(-504, reverb);
    row(-508, reverb);
    row(tag_layer_level, level);
    row(-222, layer ? layer->get_selected_alternate_switch() : 0.0f);
    if (layer) {
        // The current legato entry's and alternate's switches change only while they exist.
        if (const dsp::sampler::legato* entry = layer->find_legato_entry(layer->get_selected_legato()))
            set_control_value(-120, (entry->flags & 0x1) != 0 ? 1.0f : 0.0f);
        if (const dsp::sampler::alternate* alternate = layer->find_alternate(layer->get_selected_alternate()))
            set_control_value(-424, (alternate->flags & 0x4) != 0 ? 1.0f : 0.0f);
    }
    // Values of the sections being edited: -2 none, -1 (or 0.5 for switches) when they differ.
    const auto sections = [&](int32_t tag, float (dsp::sampler::layer_audio::*get)() const) {
        set_control_value(tag, layer ? (layer->*get)() : no_value);
    };
    using L = dsp::sampler::layer_audio;
    sections(-172, &L::get_selected_sections_voice_limit);
    sections(-193, &L::get_selected_sections_start_offset);
    sections(-173, &L::get_selected_sections_voice_limit_fade_time);
    sections(-183, &L::get_selected_sections_voices_per_key);
    sections(-184, &L::get_selected_sections_per_key_fade_time);
    sections(-224, &L::get_selected_sections_volume);
    sections(-225, &L::get_selected_sections_pan);
    sections(-226, &L::get_selected_sections_tune);
    sections(-228, &L::get_selected_sections_section_delay_time);
    sections(-166, &L::get_selected_sections_envelope_switch_1);
    sections(-185, &L::get_selected_sections_switch_40);
    update_section_option_controls();
}
