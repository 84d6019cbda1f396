#pragma once
// The rows of the editor's value-changed dispatcher: one table from tag to handler for the
// whole plug-in, the browser commands and the five layer-level lists, each read in order, the
// first row of the tag (and of the reporting control's class, where a row asks for one) being
// the one that runs. A row without handler passes the tag over: its control keeps its own
// state. The handlers are grouped by area in files of their own (dispatch_pages_and_layers.cpp,
// dispatch_project_values.cpp, layer_dispatch.cpp); an area that comes later adds its rows at
// their places in these tables. GUI thread only, inside the controller's region.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>

#include "engine/automation/automation_item.h"

class CVSTEffectEditor;
class project;

namespace dsp::sampler {
class alternate;
class layer_audio;
class legato;
class multi;
class zone;
} // namespace dsp::sampler

namespace platform::gui {
class CControl;
class CView;
} // namespace platform::gui

namespace VST::quendel::dispatch {

// What one change acts on, found once at the dispatcher's entry (and, for the layer-level
// lists, the layer's objects found once before their first row).
struct dispatch_call {
    CVSTEffectEditor& editor;
    platform::gui::CControl& control;
    int32_t tag = 0;
    // The control's value, read once; finite (a change of another value runs nothing).
    float value = 0.0f;
    project& current;
    dsp::sampler::multi& set;
    // The answer to a row's question, asked before the dispatcher entered its region.
    bool confirmed = false;
    // Set by a handler after which no later list runs.
    bool ends_call = false;

    // The layer level.
    dsp::sampler::layer_audio* layer = nullptr;
    int32_t current_alternate_id = 0;
    int32_t current_legato_id = 0;
    int32_t current_section_id = 0;
    dsp::sampler::alternate* current_alternate = nullptr;
    dsp::sampler::legato* current_legato = nullptr;

    bool pressed() const { return value == 1.0f; }
};

using dispatch_handler = void (*)(dispatch_call&);
using control_test = bool (*)(const platform::gui::CControl&);
// Whether the row's question is asked for this change (the editor, the value).
using question_test = bool (*)(CVSTEffectEditor&, float);

struct dispatch_row {
    int32_t tag = 0;
    // None: the tag is passed over.
    dispatch_handler handler = nullptr;
    // None: any control; otherwise only a control of that class matches the row.
    control_test accepts = nullptr;
    // A confirmation asked outside every region, before the change is handled; its answer is
    // the call's `confirmed`.
    const char* question = nullptr;
    question_test asks = nullptr;
    // The question's title; none: the editor's own.
    const char* question_title = nullptr;
};

// The tables in their order. The layer-level lists are 1 to 5.
std::span<const dispatch_row> whole_plugin_rows();
std::span<const dispatch_row> browser_command_rows();
std::span<const dispatch_row> layer_rows(int32_t list);
inline constexpr int32_t layer_list_count = 5;

// The tables one editor dispatches by: the standard ones unless a test chooses its own.
struct dispatch_tables {
    std::span<const dispatch_row> whole_plugin;
    std::span<const dispatch_row> browser;
    std::array<std::span<const dispatch_row>, layer_list_count> layer;
};
dispatch_tables standard_dispatch_tables();

// A list with its guard: the first row of the tag runs; a failing row leaves one alert for
// after the dispatcher's region and false (the call ends).
bool run_guarded(dispatch_call& call, std::span<const dispatch_row> rows);
void report_failure(CVSTEffectEditor& editor, const std::exception_ptr& failure);
// The layer-level step: the layer's objects found once, then lists 1 to 5.
void run_layer_level(dispatch_call& call);

// The first row of the table for the tag and the control, or none.
const dispatch_row* find_row(std::span<const dispatch_row> rows, int32_t tag, const platform::gui::CControl& control);

// The row whose question is asked before the dispatcher's region for the tag and the control:
// the whole plug-in's row of the tag, else the layer-level row; none when that row asks nothing.
const dispatch_row* find_question_row(const dispatch_tables& tables, int32_t tag, const platform::gui::CControl& control);

// The classes two controls of one tag are told apart by.
bool is_push_button(const platform::gui::CControl& control);
bool is_text_field(const platform::gui::CControl& control);

// ---- what the handlers share ----------------------------------------------------------------
// The control of the tag, or none (an entry past the table's end, or of another kind).
platform::gui::CControl* control_of(CVSTEffectEditor& editor, int32_t tag);
// The value, when there is the control; no report, no redraw.
void set_value(CVSTEffectEditor& editor, int32_t tag, float value);
// The value and a redraw, when there is the control.
void set_value_and_redraw(CVSTEffectEditor& editor, int32_t tag, float value);
void redraw(CVSTEffectEditor& editor, int32_t tag);
void set_shown(CVSTEffectEditor& editor, int32_t tag, bool shown);
// A text field's text and its shown copy, its editing mark cleared, marked for redraw.
void set_text(CVSTEffectEditor& editor, int32_t tag, const std::string& text);
// A text field's current text; empty for a control that is none.
std::string text_of(const platform::gui::CControl& control);

// ---- the whole plug-in's handlers (dispatch_pages_and_layers.cpp) ---------------------------
void redraw_layer_list(dispatch_call& call);
void select_layer_set(dispatch_call& call);
void choose_main_page(dispatch_call& call);
void toggle_page_11(dispatch_call& call);
void toggle_page_10(dispatch_call& call);
void toggle_page_9(dispatch_call& call);
void remove_selected_layers(dispatch_call& call);
bool asks_remove_selected_layers(CVSTEffectEditor& editor, float value);
void add_new_layer(dispatch_call& call);
void scroll_keyboard(dispatch_call& call);
void switch_window_size(dispatch_call& call);

// ---- project and layer-set values (dispatch_project_values.cpp) ---------------------------
void set_project_volume(dispatch_call& call);
void set_project_tune(dispatch_call& call);
void set_project_reference_pitch(dispatch_call& call);
void show_project_tuning_mode(dispatch_call& call);
void set_set_volume(dispatch_call& call);
void set_set_tune(dispatch_call& call);
void set_set_reference_pitch(dispatch_call& call);
void show_set_tuning_mode(dispatch_call& call);
void switch_selected_only(dispatch_call& call);
void switch_follow_host_tempo(dispatch_call& call);
void set_project_tempo(dispatch_call& call);
void set_preview_volume(dispatch_call& call);
void search_layers(dispatch_call& call);
void choose_recent_search(dispatch_call& call);
void clear_search(dispatch_call& call);
void open_search(dispatch_call& call);

// ---- help, settings, batch and libraries (help_rows.cpp, settings_rows.cpp,
//      batch_operations.cpp, library_rows.cpp) ------------------------------------------------
// The four documents, each with its web page when the documentation folder is missing.
void open_help_document(dispatch_call& call);
// The four help links.
void open_help_link(dispatch_call& call);
// Whether the text is a web address the system browser may be handed: http or https only.
bool is_web_address(const std::string& address);
void set_default_author_name(dispatch_call& call);
void set_default_author_weblink(dispatch_call& call);
void set_preload_time(dispatch_call& call);
void refresh_settings(dispatch_call& call);
void set_minimum_memory(dispatch_call& call);
void switch_debug_mode(dispatch_call& call);
void switch_midi_input_lock(dispatch_call& call);
void switch_surround_mode(dispatch_call& call);
void set_mono_outputs(dispatch_call& call);
void set_stereo_outputs(dispatch_call& call);
void set_stream_block_size(dispatch_call& call);
void set_cache_time(dispatch_call& call);
void save_settings(dispatch_call& call);
void switch_memory_standard(dispatch_call& call);
void switch_memory_32_bit(dispatch_call& call);
void settings_folder_row(dispatch_call& call);
void choose_settings_tab(dispatch_call& call);
void reset_batch(dispatch_call& call);
void run_batch(dispatch_call& call);
void rescan_libraries(dispatch_call& call);
void add_libraries(dispatch_call& call);
void remove_libraries(dispatch_call& call);
bool asks_remove_libraries(CVSTEffectEditor& editor, float value);
// The output limit the counts are held to: the engine's, 256 when it has none.
int32_t output_limit(CVSTEffectEditor& editor);

// ---- scaled values ----------------------------------------------------------------------------
// int(v x range + 0.5) with v held to 0..1, the integer the scaled rows store.
int32_t scaled(float v, int32_t range);
// The tempo of the tempo display: 1.000 to 999.000 BPM.
float tempo_of(float v);

// ---- the layer level (layer_dispatch.cpp) ---------------------------------------------------
// The automation target a report builds (the fields these rows set; all others zero): the
// range maximum 1.0 and the reported value.
dsp::sampler::automation_item report_item(int32_t target_type, int32_t set_index, int32_t layer_id,
                                          int32_t section_id, int32_t address_1, int32_t address_2, float value);
// The offset of a 0..127 zone parameter for a relative edit of several zones: -127 below 0,
// +127 above 1, else int(v x 254 + 0.5) - 127.
int32_t multi_zone_offset_127(float v);
// The twin of a value edited from a knob and a value display: the stored value (0..1 after the
// twin's own scale) to the twin's control, held to 0..1; nothing without the twin.
void update_twin(CVSTEffectEditor& editor, int32_t twin_tag, float value);

// The rule of the zone controls for the selected zones of the call's layer: none changes
// nothing; one, or several whose control is in its normal state (they agree), take the
// absolute value; otherwise each selected zone with a copy in the drag list moves from its
// copy's value by the handler's offset, in list order, and a zone without a copy keeps its
// value. After a change of several the zone editor (-28) is marked for redraw. Returns how many
// zones changed.
using zone_absolute = std::function<void(dsp::sampler::zone&)>;
using zone_relative = std::function<void(dsp::sampler::zone&, const dsp::sampler::zone& copy)>;
int32_t apply_to_selected_zones(dispatch_call& call, bool agreed, const zone_absolute& absolute,
                                const zone_relative& relative);

// ---- the content browser's commands (browser_command_rows.cpp) -----------------------------
// The browser page's controls from the browser information.
void update_browser(dispatch_call& call);
// A type tab: on press its type and a frame redraw; any value updates the page.
void choose_browser_type(dispatch_call& call);
void browser_go_home(dispatch_call& call);
void browser_refresh(dispatch_call& call);
void browser_go_back(dispatch_call& call);
void browser_go_forward(dispatch_call& call);
void browser_set_view_option(dispatch_call& call);
void browser_set_media_option(dispatch_call& call);
void browser_clear_search(dispatch_call& call);
void browser_set_import_mode(dispatch_call& call);
void browser_set_midi_option(dispatch_call& call);
// The command list, each by the type the page shows.
void browser_import_selected(dispatch_call& call);
void browser_load_selected(dispatch_call& call);
void browser_add_selected(dispatch_call& call);
void browser_play_selected(dispatch_call& call);
void browser_stop(dispatch_call& call);

// ---- the mapping page's browser, import and picture rows (mapping_browser_rows.cpp) --------
// Where folder up leads from the browser's path: nowhere (an empty path, or one that ends in
// "/"), the root (a path without "/"), or the folder before its last "/" ("/" for "/a").
enum class mapping_folder_up_step { nothing, root, folder };
mapping_folder_up_step mapping_folder_up(const std::string& path, std::string& folder);
void mapping_folder_up(dispatch_call& call);
void mapping_go_to_root(dispatch_call& call);
void mapping_refresh(dispatch_call& call);
void mapping_browser_changed(dispatch_call& call);
void mapping_set_option(dispatch_call& call);
void mapping_choose_model(dispatch_call& call);
void mapping_import(dispatch_call& call);
// ---- end of the mapping page's rows ----------------------------------------------------------

} // namespace VST::quendel::dispatch
