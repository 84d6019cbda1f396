// The settings page's rows: the streaming and memory values, the debug mode, the MIDI-input
// lock, the output counts held to the engine's output limit, the surround mode, the default
// author, the user folder and the three quick links, the five tabs and the save button. Every
// change goes to the settings record in memory; only the save button writes "settings.cfg".
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "base/platform/dialogs.h"
#include "base/platform/launch.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/control.h"
#include "gui/view_container.h"
#include "plugin/global_settings.h"

namespace VST::quendel::dispatch {

namespace {

constexpr int32_t settings_tag_mono = -78;
constexpr int32_t settings_tag_memory_standard = -272;
constexpr int32_t settings_tag_memory_32_bit = -273;
constexpr int32_t settings_unlimited_outputs = 256;
constexpr float settings_output_steps = 64.0f;

constexpr const char* settings_debug_alert =
    "performance might suffer when activated!\r\nthe log files will be written in your logs folder.\r\n"
    "deactivate the debug mode when not needed any more!";
constexpr const char* settings_alert_title = "Alert!";
constexpr const char* settings_saved_alert =
    "To change to your new configuration please close and re-open Oberlune.";

// The folder settings: 0 the user folder, 1 to 3 the quick links.
enum class settings_folder_action { choose, show, reset, clear };
struct settings_folder_row_spec {
    int32_t tag;
    int32_t folder;
    settings_folder_action action;
};
constexpr settings_folder_row_spec settings_folder_rows[] = {
    {-264, 0, settings_folder_action::choose}, {-795, 0, settings_folder_action::show},
    {-796, 0, settings_folder_action::reset},  {-798, 1, settings_folder_action::choose},
    {-800, 1, settings_folder_action::show},   {-801, 1, settings_folder_action::clear},
    {-802, 2, settings_folder_action::choose}, {-804, 2, settings_folder_action::show},
    {-805, 2, settings_folder_action::clear},  {-806, 3, settings_folder_action::choose},
    {-808, 3, settings_folder_action::show},   {-809, 3, settings_folder_action::clear},
};
constexpr std::array<int32_t, 4> settings_folder_fields{-265, -799, -803, -807};
constexpr std::array<const char*, 4> settings_folder_titles{
    "Change User Folder Location", "Change Quick Link 1 Folder Location", "Change Quick Link 2 Folder Location",
    "Change Quick Link 3 Folder Location"};

constexpr std::array<int32_t, 5> settings_tab_tags{-810, -811, -812, -813, -815};

std::string& settings_folder_text(::quendel::settings::global_settings& s, int32_t folder) {
    return folder == 0 ? s.user_folder : s.quick_links[folder - 1];
}

// The folder a setting names when it is there now; the empty path otherwise (no error).
files::filepath settings_existing_folder(const std::string& text) {
    if (text.empty()) return files::filepath();
    try {
        files::filepath path(text);
        if (path.is_valid() && path.is_folder()) return path;
    } catch (const err::exception&) {
    }
    return files::filepath();
}

void settings_refresh(dispatch_call& call) { call.editor.update_surround_output_controls(); }

} // namespace

int32_t output_limit(CVSTEffectEditor& editor) {
    const int32_t limit = editor.engine.get_output_channel_count();
    return limit < 0 ? settings_unlimited_outputs : limit;
}

void set_default_author_name(dispatch_call& call) { call.editor.settings.default_author_name = text_of(call.control); }

void set_default_author_weblink(dispatch_call& call) {
    call.editor.settings.default_author_weblink = text_of(call.control);
}

void set_preload_time(dispatch_call& call) {
    call.editor.settings.rf_hdd_preload = 100 + scaled(call.value, 2900);
    settings_refresh(call);
}

void refresh_settings(dispatch_call& call) { settings_refresh(call); }

void set_minimum_memory(dispatch_call& call) {
    call.editor.settings.minimum_mb_ram_to_use = scaled(call.value, 512);
    settings_refresh(call);
}

void switch_debug_mode(dispatch_call& call) {
    if (call.pressed()) call.editor.alerts.show_later(settings_debug_alert, settings_alert_title);
    call.editor.settings.debug_mode = call.pressed();
    settings_refresh(call);
}

void switch_midi_input_lock(dispatch_call& call) {
    project& p = call.current;
    if (call.pressed()) {
        p.set_flags(p.get_flags() | project::flag_ignore_midi_input);
        p.reset_all_layers();
    } else {
        p.set_flags(p.get_flags() & ~project::flag_ignore_midi_input);
    }
}

void switch_surround_mode(dispatch_call& call) {
    call.editor.settings.surround_mode = call.pressed();
    settings_refresh(call);
}

void set_stereo_outputs(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    ::quendel::settings::global_settings& s = e.settings;
    const int32_t limit = output_limit(e);
    int32_t n = scaled(call.value, 64);
    if (n > limit / 2) {
        n = limit / 2;
        call.control.setValue(float(n) / settings_output_steps);
        call.control.setDirty(true);
    }
    s.stereo_outputs = n;
    const int32_t room = limit - 2 * n;
    if (room < s.mono_outputs) {
        s.mono_outputs = room;
        set_value_and_redraw(e, settings_tag_mono, float(room) / settings_output_steps);
    }
}

void set_mono_outputs(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    ::quendel::settings::global_settings& s = e.settings;
    const int32_t room = std::max(output_limit(e) - 2 * s.stereo_outputs, 0);
    int32_t m = scaled(call.value, 64);
    if (m > room) {
        m = room;
        set_value_and_redraw(e, settings_tag_mono, float(m) / settings_output_steps);
    }
    s.mono_outputs = m;
}

void set_stream_block_size(dispatch_call& call) {
    // Pages are whole multiples of 4096 frames: the nearest one.
    const int32_t size = 4096 + scaled(call.value, 61440);
    call.editor.settings.rf_hdd_blocksize = std::clamp((size + 2048) / 4096 * 4096, 4096, 65536);
    settings_refresh(call);
}

void set_cache_time(dispatch_call& call) {
    call.editor.settings.rf_hdd_cache_time = scaled(call.value, 20000);
    settings_refresh(call);
}

void save_settings(dispatch_call& call) {
    if (!call.pressed()) return;
    // A failure reaches the dispatcher's one alert; the confirmation is then not shown.
    call.editor.settings.write();
    call.editor.alerts.show_later(settings_saved_alert, platform::alert_title);
}

void switch_memory_standard(dispatch_call& call) {
    set_value_and_redraw(call.editor, settings_tag_memory_32_bit, call.pressed() ? 0.0f : 1.0f);
    call.editor.settings.memory_32_bit_mode = call.value == 0.0f;
}

void switch_memory_32_bit(dispatch_call& call) {
    set_value_and_redraw(call.editor, settings_tag_memory_standard, call.pressed() ? 0.0f : 1.0f);
    call.editor.settings.memory_32_bit_mode = call.pressed();
}

void settings_folder_row(dispatch_call& call) {
    if (!call.pressed()) return;
    CVSTEffectEditor& e = call.editor;
    for (const settings_folder_row_spec& r : settings_folder_rows) {
        if (r.tag != call.tag) continue;
        std::string& setting = settings_folder_text(e.settings, r.folder);
        const int32_t field = settings_folder_fields[std::size_t(r.folder)];
        switch (r.action) {
        case settings_folder_action::choose: {
            const files::filepath chosen = platform::choose_folder_dialog(
                settings_folder_titles[std::size_t(r.folder)], settings_existing_folder(setting), {});
            // Cancelled, or a folder that is gone by now: nothing changes.
            if (!chosen.is_valid() || !chosen.exists() || !chosen.is_folder()) return;
            setting = chosen.get_path();
            set_text(e, field, setting);
            return;
        }
        case settings_folder_action::show: platform::show_in_finder(settings_existing_folder(setting)); return;
        case settings_folder_action::reset: {
            const files::filepath folder = ::quendel::settings::global_settings::default_user_folder();
            if (!folder.is_valid()) return;
            setting = folder.get_path();
            set_text(e, field, setting);
            return;
        }
        case settings_folder_action::clear:
            setting.clear();
            set_text(e, field, std::string());
            return;
        }
    }
}

void choose_settings_tab(dispatch_call& call) {
    CVSTEffectEditor& e = call.editor;
    const std::array<platform::gui::CViewContainer*, 5> pages{e.settings_tab_a, e.settings_tab_b, e.settings_tab_c,
                                                              e.settings_tab_d, e.settings_tab_e};
    for (std::size_t i = 0; i < settings_tab_tags.size(); ++i) {
        const bool chosen = settings_tab_tags[i] == call.tag;
        set_value_and_redraw(e, settings_tab_tags[i], chosen ? 1.0f : 0.0f);
        if (pages[i] && pages[i]->isVisible() != chosen) pages[i]->setVisible(chosen);
    }
    if (e.settings_page) e.settings_page->setDirty(true);
}

} // namespace VST::quendel::dispatch
