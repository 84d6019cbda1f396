// The editor's value-changed dispatcher: the frame every control change runs in, the table of
// the whole plug-in's rows in their group order, the browser commands and the controls the
// handlers share.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "base/err/exception.h"
#include "base/platform/dialogs.h"
#include "controls/automation_access.h"
#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/control.h"

namespace VST::quendel::dispatch {

namespace {

constexpr const char* dispatch_unknown_error =
    "Error! Please contact the support team with detailed explanation of what you have done before you got "
    "this alert message...";

// The whole plug-in's rows, in the order of their groups; an area that comes later adds its
// rows at its group's place (the groups without a row here are named, with their tags).
const dispatch_row dispatch_whole_plugin_table[] = {
    // 1: the layer list's redraw.
    {1, redraw_layer_list},
    // 2: the settings page's folder fields keep their own state.
    {-494},
    {-495},
    {-496},
    // 3: the keyboard's scroll bar.
    {-669, scroll_keyboard},
    // 4: help documents and web links.
    {-427, open_help_document},
    {-428, open_help_document},
    {-429, open_help_document},
    {-430, open_help_document},
    {-431, open_help_link},
    {-435, open_help_link},
    {-436, open_help_link},
    {-439, open_help_link},
    // 5: settings: the default author.
    {-600, set_default_author_name},
    {-601, set_default_author_weblink},
    // 6: the window-size switch, which ends the call.
    {-659, switch_window_size},
    // 7: settings: streaming, memory and the debug mode.
    {-75, set_preload_time},
    {-404, refresh_settings},
    {-529, refresh_settings},
    {-530, set_minimum_memory},
    {-797, switch_debug_mode},
    // 8: browser batch operations.
    {-605, reset_batch},
    {-606, run_batch},
    // 9: settings, folders and quick links, and the settings tabs.
    {-405, refresh_settings},
    {-406, refresh_settings},
    {-409, switch_midi_input_lock},
    {-414},
    {-448},
    {-449},
    {-450},
    {-451},
    {-452},
    {-453},
    {-527},
    {-264, settings_folder_row},
    {-795, settings_folder_row},
    {-796, settings_folder_row},
    {-798, settings_folder_row},
    {-800, settings_folder_row},
    {-801, settings_folder_row},
    {-802, settings_folder_row},
    {-804, settings_folder_row},
    {-805, settings_folder_row},
    {-806, settings_folder_row},
    {-808, settings_folder_row},
    {-809, settings_folder_row},
    {-810, choose_settings_tab},
    {-811, choose_settings_tab},
    {-812, choose_settings_tab},
    {-813, choose_settings_tab},
    {-815, choose_settings_tab},
    // 10: library management; -951 is also the name field of custom knob 58, whose row is the
    //     layer level's.
    {-817, rescan_libraries},
    {-818, add_libraries},
    {-951, remove_libraries, is_push_button, "are you sure you want to remove all selected libraries?",
     asks_remove_libraries, "remove library"},
    // 11: the layer search field and the set's selected-only switch.
    {-329, search_layers},
    {-563, choose_recent_search},
    {-330, clear_search},
    {-331, open_search},
    {-327, switch_selected_only},
    // 12: settings: surround, outputs, streaming, saving and the memory mode.
    {-77, switch_surround_mode},
    {-78, set_mono_outputs},
    {-79, set_stereo_outputs},
    {-190, set_stream_block_size},
    {-191, set_cache_time},
    {-192, save_settings},
    {-272, switch_memory_standard},
    {-273, switch_memory_32_bit},
    // 13: project values.
    {-289, set_project_volume},
    {-332, switch_follow_host_tempo},
    {-333, set_project_tempo},
    {-290, set_project_tune},
    {-322, set_project_reference_pitch},
    {-321, show_project_tuning_mode},
    // 14: the layer info page.
    {-295, toggle_page_11},
    // 15: layer-set values.
    {-298, set_set_volume},
    {-299, set_set_tune},
    {-324, set_set_reference_pitch},
    {-323, show_set_tuning_mode},
    // 16: layer sets, pages and the layer list.
    {-300, select_layer_set},
    {-301, toggle_page_10},
    {-302, choose_main_page},
    {-306, remove_selected_layers, nullptr, "Are you sure to remove the selected Layer(s)?",
     asks_remove_selected_layers},
    {-307, toggle_page_9},
    {-320, add_new_layer},
    // 17: content browser commands.
    {-545, update_browser},
    {-532, choose_browser_type},
    {-533, choose_browser_type},
    {-534, choose_browser_type},
    {-535, choose_browser_type},
    {-536, choose_browser_type},
    {-537, choose_browser_type},
    {-538, browser_go_home},
    {-539, browser_refresh},
    {-540, browser_go_back},
    {-564, browser_go_forward},
    // 18: the preview volume.
    {-565, set_preview_volume},
    // 19: content browser commands.
    {-541, browser_set_view_option},
    {-542, browser_set_media_option},
    {-544, update_browser},
    {-546, browser_clear_search},
    {-560, browser_set_import_mode},
};

// The browser commands after the whole plug-in's rows, in their order; -561 (the key menu)
// sets its own value.
const dispatch_row dispatch_browser_table[] = {
    {-561},
    {-562, browser_import_selected},
    {-579, browser_load_selected},
    {-588, browser_add_selected},
    {-580, browser_play_selected},
    {-581, browser_stop},
    {-566, browser_set_midi_option},
};

} // namespace

void report_failure(CVSTEffectEditor& editor, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const err::exception& e) {
        editor.alerts.show_later(e.what());
    } catch (...) {
        editor.alerts.show_later(dispatch_unknown_error);
    }
}

std::span<const dispatch_row> whole_plugin_rows() { return dispatch_whole_plugin_table; }
std::span<const dispatch_row> browser_command_rows() { return dispatch_browser_table; }

dispatch_tables standard_dispatch_tables() {
    dispatch_tables tables{whole_plugin_rows(), browser_command_rows(), {}};
    for (int32_t list = 1; list <= layer_list_count; ++list) tables.layer[std::size_t(list - 1)] = layer_rows(list);
    return tables;
}

const dispatch_row* find_row(std::span<const dispatch_row> rows, int32_t tag, const platform::gui::CControl& control) {
    for (const dispatch_row& row : rows)
        if (row.tag == tag && (!row.accepts || row.accepts(control))) return &row;
    return nullptr;
}

const dispatch_row* find_question_row(const dispatch_tables& tables, int32_t tag, const platform::gui::CControl& control) {
    const auto asking = [](const dispatch_row* row) { return row && row->question && row->asks ? row : nullptr; };
    if (const dispatch_row* row = find_row(tables.whole_plugin, tag, control)) return asking(row);
    if (const dispatch_row* row = find_row(tables.browser, tag, control)) return asking(row);
    // A layer-level row's question, when no whole-plug-in or browser row took the tag; its test
    // finds the selected layer itself.
    for (std::span<const dispatch_row> rows : tables.layer)
        if (const dispatch_row* row = find_row(rows, tag, control)) return asking(row);
    return nullptr;
}

bool is_push_button(const platform::gui::CControl& control) {
    return dynamic_cast<const VST::Controls::CVSTKickButton*>(&control) != nullptr;
}

bool is_text_field(const platform::gui::CControl& control) {
    return dynamic_cast<const VST::Controls::text_edit*>(&control) != nullptr;
}

platform::gui::CControl* control_of(CVSTEffectEditor& editor, int32_t tag) {
    return editor.control_as<platform::gui::CControl>(tag);
}

void set_value(CVSTEffectEditor& editor, int32_t tag, float value) {
    if (platform::gui::CControl* c = control_of(editor, tag)) c->setValue(value);
}

void set_value_and_redraw(CVSTEffectEditor& editor, int32_t tag, float value) {
    if (platform::gui::CControl* c = control_of(editor, tag)) {
        c->setValue(value);
        c->setDirty(true);
    }
}

void redraw(CVSTEffectEditor& editor, int32_t tag) {
    if (platform::gui::CView* v = editor.control_by_tag(tag)) v->setDirty(true);
}

void set_shown(CVSTEffectEditor& editor, int32_t tag, bool shown) {
    if (platform::gui::CView* v = editor.control_by_tag(tag)) v->setVisible(shown);
}

void set_text(CVSTEffectEditor& editor, int32_t tag, const std::string& text) {
    auto* field = editor.control_as<VST::Controls::text_edit>(tag);
    if (!field) return;
    field->set_text(text);
    field->editing = false;
    field->setDirty(true);
}

std::string text_of(const platform::gui::CControl& control) {
    const auto* field = dynamic_cast<const VST::Controls::text_edit*>(&control);
    return field ? field->get_text() : std::string();
}

void redraw_layer_list(dispatch_call& call) {
    if (call.editor.layer_edit_view) call.editor.layer_edit_view->setDirty(true);
}

bool run_guarded(dispatch_call& call, std::span<const dispatch_row> rows) {
    try {
        const dispatch_row* row = find_row(rows, call.tag, call.control);
        if (row && row->handler) row->handler(call);
        return true;
    } catch (...) {
        report_failure(call.editor, std::current_exception());
        return false;
    }
}

} // namespace VST::quendel::dispatch

void CVSTEffectEditor::valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* control) {
    editor_value_changed(control);
}

void CVSTEffectEditor::editor_value_changed(platform::gui::CControl* control) {
    using namespace VST::quendel::dispatch;
    if (!control || tearing_down) return;
    edits_to_check.store(true, std::memory_order_relaxed);
    const float value = control->getValue();
    // A question is answered before the region is entered: no one waiting for the region waits
    // on a person.
    bool confirmed = false;
    if (const dispatch_row* row = find_question_row(value_changed_rows, control->getTag(), *control);
        row && std::isfinite(value) && row->asks(*this, value))
        confirmed = platform::message_box_ok_cancel(row->question,
                                                    row->question_title ? row->question_title : platform::alert_title);
    // A change that moved the value its target reads edited the state, and the host may hear of
    // it without the state written to find out; any other change may have edited as well.
    const auto* automated = dynamic_cast<const VST::quendel::automated_control*>(control);
    const sampler_engine::automation_reading before =
        automated ? engine.get_automation_value(automated->get_automation_target()) : sampler_engine::automation_reading{};
    // Called from inside a pass that holds the region, that pass shows the alerts.
    const bool nested = handle_value_change(*control, confirmed);
    if ((before.flags & 1) != 0) {
        const sampler_engine::automation_reading after = engine.get_automation_value(automated->get_automation_target());
        if ((after.flags & 1) != 0 && after.value != before.value) edits_made.store(true, std::memory_order_relaxed);
    }
    if (!nested) alerts.show_pending();
}

bool CVSTEffectEditor::handle_value_change(platform::gui::CControl& control, bool confirmed) {
    using namespace VST::quendel::dispatch;
    controller_region.enter();
    const bool nested = controller_busy.exchange(true, std::memory_order_relaxed);
    struct leave_on_every_path {
        platform::sys::critical_region& region;
        std::atomic<bool>& busy;
        bool before;
        ~leave_on_every_path() {
            busy.store(before, std::memory_order_relaxed);
            region.leave();
        }
    } leave{controller_region, controller_busy, nested};

    const int32_t tag = control.getTag();
    char line[48];
    std::snprintf(line, sizeof line, "valueChanged tag id: %d", int(tag));
    err::log(line, err::log_level_debug, err::log_file_and_console);
    try {
        project& current = engine.get_project();
        dsp::sampler::multi* set = in_engine_section(engine, [&]() -> dsp::sampler::multi* {
            const int32_t index = current.get_selected_multi_position();
            if (index < 0 || std::size_t(index) >= current.get_multi_count()) return nullptr;
            return &current.get_multi(std::size_t(index));
        });
        // One reading of the value; one that is no number changes nothing.
        const float value = control.getValue();
        if (!set || !std::isfinite(value)) return nested;
        dispatch_call call{*this, control, tag, value, current, *set};
        call.confirmed = confirmed;
        if (!run_guarded(call, value_changed_rows.whole_plugin) || call.ends_call) return nested;
        if (!run_guarded(call, value_changed_rows.browser) || call.ends_call) return nested;
        call.layer = in_engine_section(engine, [&] { return set->get_selected_layer(); });
        if (call.layer) run_layer_level(call);
    } catch (...) {
        report_failure(*this, std::current_exception());
    }
    return nested;
}
