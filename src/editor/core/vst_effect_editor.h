#pragma once
// The editor of one plug-in instance, as the host opens and closes it. The plug-in object makes
// it in its constructor and deletes it before anything the editor points into. Constructed it
// has no window, frame or control, so a host that scans plug-ins without a display can load
// the plug-in; open makes the frame, reads the skin's palette and has the construction build
// the views; the idle pass brings what the engine and other threads changed to the controls;
// close lets go of all of it.
//
// Locks, always taken in this order: idle_lock (only tried), editor_region (open, close, the
// idle pass, and the plug-in object while it replaces the program or the project),
// controller_region (the idle pass, the dispatcher, the event handler), then the engine's
// critical section around single reads of the project. A busy flag beside each region is set
// right after entering and cleared right before leaving. No alert is shown inside a region.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/browser_display_config.h"
#include "editor/core/construction_areas.h"
#include "editor/core/dispatch_rows.h"
#include "editor/core/editor_alerts.h"
#include "editor/core/editor_palette.h"
#include "editor/core/effect_editor.h"
#include "editor/core/scroll_listeners.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "editor/menus/editor_shared_menus.h"
#include "editor/panels/built_panels.h"
#include "editor/panels/control_events.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "engine/layer/layer_destructor_job.h"
#include "engine/retirement_gate.h"
#include "plugin/editor_link.h"
#include "sys/critical_region.h"
#include "voice/zone.h"

class sampler_engine;

namespace App {
class CVSTEffect;
}

namespace quendel::filez {
class audio_pools;
struct streaming_statistics;
}

namespace quendel::settings {
class global_settings;
}

namespace quendel {
class global_obl_browser_info;
class audio_browser_info;
}

namespace dsp::sampler {
class layer_audio;
class multi;
class zone_clipboard;
}

class project;

namespace platform::gui {
class CViewContainer;
class font_setup;
}

namespace VST::quendel {
class audio_import_run;
class audio_view_listener;
class main_view;
}

namespace quendel {
class lua_obl_display;
}

namespace VST::Controls {
class vari_horizontal_switch;
}

class CVSTEffectEditor : public VST::CEffectEditor,
                         public App::editor_link,
                         public dsp::sampler::retirement_gate {
public:
    static constexpr std::size_t menu_owner_size = 32768;
    // The controls the host's and the engine's values reach from any thread.
    static constexpr int32_t tag_host_tempo = -334;
    static constexpr int32_t tag_disk_activity = -303;
    static constexpr int32_t tag_meter = -291;
    static constexpr int32_t tag_active_voices = -74;
    static constexpr std::array<int32_t, 4> parameter_tags{tag_host_tempo, tag_disk_activity, tag_meter,
                                                           tag_active_voices};

    explicit CVSTEffectEditor(App::CVSTEffect* effect);
    ~CVSTEffectEditor() override;

    // ---- the host's editor calls ---------------------------------------------------------------
    // 898 x 765 in the tall window, 898 x 646 in the short one.
    bool getRect(ERect** rect) override;
    // Opening an open editor closes it first. False (nothing open) when the host's window cannot
    // be used; an error while building leaves an open editor with what was built, and one alert.
    bool open(void* parent) override;
    void close() override;
    // The idle pass (editor_idle.cpp).
    void idle() override;
    // Tags -334, -303, -291 and -74 only. On the GUI thread the control takes the value at once;
    // from any other thread it waits for the next idle pass, so no view is touched there.
    void setParameter(int32_t index, float value) override;
    // Only host parameters (0 to 127) reach the host; a control's own tag never does.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    // A control's edit begins and ends for exactly the host parameters that it changes: those
    // assigned to the control's automation target (none for a control that stands for none),
    // looked up when the edit begins. The values it sent reach the host before the end.
    void beginEdit(platform::gui::CControl* control) override;
    void endEdit(platform::gui::CControl* control) override;
    // At the pointer's place, axis 0, no buttons.
    bool onWheel(float distance) override;
    void initializeGui() override;
    // Every numbered event reaches editor_event from here.
    int32_t message(int32_t id, void* data) override;

    // ---- telling the host of edits (editor_idle.cpp) ------------------------------------------
    // At the end of an idle pass, outside every region and engine lock, once no press is being
    // dragged: after an edit made (a control's change that moved its target's value) the host
    // is told at once, without the state written; else, once the musician's input, a control's
    // change or an event came since the last look, the plug-in compares its state with the
    // host's and tells the host of a change. So the host hears of every edit that changes the
    // state, at most once a pass, and only from the GUI thread. The state the host saw is noted
    // again (written, nothing told) in the first pass half a second after the last edit made.
    void tell_host_of_edits();
    // Set by controls' changes and the editor's own events; taken by the pass.
    std::atomic<bool> edits_to_check{false};
    // Set by a control's change that moved the value its automation target reads.
    std::atomic<bool> edits_made{false};
    // When the last edit made reached the host (the frame's ticks).
    int32_t edit_made_ticks = 0;
    // Set first in the destructor: a field that commits as its view goes sends no event then
    // (the regions and views an event reaches are being taken apart).
    bool tearing_down = false;
    uint32_t inputs_seen = 0;

    // ---- the dispatcher (editor_value_changed.cpp, dispatch_*.cpp, layer_dispatch.cpp) ----------
    // Every control's change: the row of its tag in the whole plug-in's list, the browser
    // commands and the selected layer's lists, inside controller_region. A failing row ends the
    // change with one alert, shown once the region is left.
    void valueChanged(platform::gui::CDrawContext* context, platform::gui::CControl* control) override;
    void editor_value_changed(platform::gui::CControl* control);
    // The selected layer's assignments of its value (group, number) follow the change (0..1);
    // nothing unless exactly one layer is selected.
    void editor_report_layer_parameter(int32_t group, int32_t number, float value);
    // The same for a value of another target type of the layer (12 an alternate's, 13 a
    // legato entry's, with its id as the first address number).
    void editor_report_parameter(int32_t target_type, int32_t address_1, int32_t address_2, float value);
    // The layer's single selected section (none with none or several): its assignments of the
    // section parameter follow the change.
    void editor_report_section_parameter(dsp::sampler::layer_audio& layer, int32_t number, float value);
    // The rows the dispatcher runs: the standard tables unless a test chooses its own.
    VST::quendel::dispatch::dispatch_tables value_changed_rows = VST::quendel::dispatch::standard_dispatch_tables();
    // ---- end of the dispatcher --------------------------------------------------------------------

    // ---- the event handler (editor_event.cpp, editor_zone_selection.cpp) ------------------------
    // The numbered events of the views, the menus, the dispatcher and the plug-in object. On
    // the GUI thread the event's case runs at once, under controller_region. From any other
    // thread the event is only recorded (the caller holds editor_region) and the next idle
    // pass runs it on the GUI thread, first of all; only 0x10052 acts at once there, on the
    // panel engine it holds under panel_lock. An id without a case is only logged.
    void editor_event(int32_t id, void* data);
    // The page the project remembers (the selected layer's own with the per-layer flag); 0
    // without a single selected layer.
    int32_t editor_selected_page();
    // The zone whose sample the sample editor shows, with that sample part; both null while
    // it shows nothing. The reference keeps the zone while the layer lets go of it.
    struct shown_audio_zone {
        memory::intrusive_ptr<dsp::sampler::zone> zone;
        dsp::sampler::zone_sample* sample = nullptr;
    };
    shown_audio_zone audio_editor_zone;
    // What the plug-in object asks of its editor (App::editor_link).
    void link_enter_region() override;
    void link_leave_region() override { editor_region.leave(); }
    bool link_is_open() const override { return is_editor_open(); }
    void link_event(int32_t id, void* data) override;
    void link_full_update() override { full_update_pending.store(true); }
    // Whether the caller is the thread that opened the editor, or the editor's own work on its
    // stack wherever it runs.
    bool on_gui_thread() const;
    // Ids recorded from other threads and not yet run.
    std::size_t deferred_event_count() const;
    // The threads that entered editor_region through the link (tests: never the audio thread).
    std::vector<std::thread::id> link_region_threads() const;
    // While the editor is open, replaced layers and projects wait for the end of the next
    // idle pass (whose deferred events and full update rebind the views first); once closed,
    // they go at once (retirement_gate).
    bool hold_layers(const memory::intrusive_ptr<dsp::sampler::layer_destructor_job>& job) override;
    void hold_object(std::shared_ptr<void> old) override;
    std::size_t retired_count() const;

    // ---- the controller ---------------------------------------------------------------------------
    // Marks the pages and the lower strip for redraw, sizes the frame and asks the host for the
    // window of that height. From the idle pass only.
    void apply_window_size(bool tall);
    // A wheel turn at a point of the frame; false without a frame.
    bool forward_wheel(const platform::gui::CPoint& where, float distance, int32_t buttons);
    // The project's selected layer set to the layer list view.
    void show_selected_layer_set();
    // The selected layer's custom control panel, or none.
    void rebuild_custom_panel();
    // Sets every control from the engine (full_gui_update.cpp).
    void full_gui_update();
    // ---- the content browser's controls ---------------------------------------------------------
    // The browser page's type tabs, path, search, options and per-type controls from
    // global_browser_info (update_browser_controls.cpp). A type outside 0 to 5 throws the
    // browser information's error to the caller.
    void update_browser_controls();
    // ---- end of the content browser's controls -------------------------------------------------
    // The area updates, each also run on its own (one file each: update_layer_controls.cpp,
    // update_section_page.cpp, update_section_envelope.cpp, update_alternate_and_legato.cpp,
    // update_layer_page.cpp, update_tuning_area.cpp).
    void update_tempo_controls();
    bool has_volume_controller_assignment();
    bool has_pan_controller_assignment();
    void update_controller_assignment_buttons();
    void update_section_page();
    void update_pan_controls();
    void update_section_option_controls();
    void update_section_envelope();
    void update_envelope_display_state();
    void update_alternate_and_legato();
    void update_layer_page();
    void update_tuning_area();
    // ---- the mapping browser and the surround outputs (update_mapping_browser.cpp) -------------
    // The mapping page's audio browser into its path field, list, scroll bar and option button.
    void update_mapping_browser_controls();
    // The settings page's streaming values and, with "surround mode", the channel names and
    // output menus of the project's three surround outputs; without it they are hidden.
    void update_surround_output_controls();
    // ---- end of the mapping browser and the surround outputs -----------------------------------
    // Parts of the idle pass.
    void refresh_project_meters();
    void poll_engine_state(dsp::sampler::layer_audio* layer);
    void refresh_layer_values();

    platform::sys::critical_region& get_editor_region() { return editor_region; }
    bool is_editor_busy() const { return editor_busy.load(std::memory_order_relaxed); }
    bool is_controller_busy() const { return controller_busy.load(std::memory_order_relaxed); }
    platform::sys::spin_lock& get_idle_lock() { return idle_lock; }

    // Whether opening ends with the full update; without it the controls stay as the
    // construction built them but for the page and the custom panel (the construction's own
    // tests look at them so).
    bool update_when_opened = true;
    // The areas the construction builds after the frame, the standard ones unless a test
    // chooses its own.
    std::vector<VST::quendel::construction_area> construction_areas;

    // ---- fields the construction sets and the controller reads ----------------------------------
    std::array<uint8_t, menu_owner_size> menu_owner_block{};
    uint16_t menu_owner_value = 1000;
    VST::quendel::main_view* main_view = nullptr;
    sampler_engine& engine;
    quendel::filez::streaming_statistics& disk_activity;
    bool status_meters_enabled = true;
    quendel::settings::global_settings& settings;
    quendel::filez::audio_pools& audio_pools;
    // Views the construction keeps; null while closed, and null until the view is built.
    platform::gui::CView* layer_edit_view = nullptr;
    VST::Controls::vari_horizontal_switch* page_tabs = nullptr;
    platform::gui::CViewContainer* root_container = nullptr;
    platform::gui::CViewContainer* extension_strip = nullptr;
    platform::gui::CViewContainer* custom_panel_container = nullptr;
    platform::gui::CViewContainer* settings_page = nullptr;
    // The settings page's tabs: A general, B folders, C outputs, D author, E libraries.
    platform::gui::CViewContainer* settings_tab_a = nullptr;
    platform::gui::CViewContainer* settings_tab_b = nullptr;
    platform::gui::CViewContainer* settings_tab_c = nullptr;
    platform::gui::CViewContainer* settings_tab_d = nullptr;
    platform::gui::CViewContainer* settings_tab_e = nullptr;
    // Tab E's list of the installed libraries; null until the library list view lands.
    platform::gui::CView* library_list = nullptr;
    platform::gui::CViewContainer* mixer_upper_panel = nullptr;
    platform::gui::CViewContainer* channel_panel = nullptr;
    platform::gui::CViewContainer* top_bar = nullptr;
    platform::gui::CViewContainer* page_12_container = nullptr;
    platform::gui::CViewContainer* no_layer_overlay = nullptr;
    platform::gui::CViewContainer* several_layers_overlay = nullptr;
    // The zone page's sample editor and MIDI edit view; null until their subsystems build them.
    platform::gui::CView* sample_editor = nullptr;
    platform::gui::CView* midi_edit_view = nullptr;
    // The zone map's two-byte state word, which the zone map reads and writes; kept over openings.
    uint16_t zone_map_state = 0;
    // The plug-in object's editor of the selected layer's zones, handed to the zone page's
    // controls; none until zone editing lands.
    void* zones_modifier = nullptr;
    // The zone clipboard of this instance: the mapping menu's cut, copy and paste, kept over
    // openings.
    std::unique_ptr<dsp::sampler::zone_clipboard> zone_clipboard;
    // The scrolling views of page 1 and of the mixer page.
    VST::quendel::dsp_module_edit_view* module_rack = nullptr;
    VST::quendel::dsp_fx_module_edit_view* section_effects = nullptr;
    VST::quendel::channel_edit_view* channel_strips = nullptr;
    // The listeners their scroll bars report to; their views are kept members too.
    VST::quendel::dsp_module_listener module_listener;
    VST::quendel::dsp_fx_module_listener effect_listener;
    VST::quendel::dsp_modifier_listener modulation_listener;
    VST::quendel::mixer_view_listener mixer_listener;
    // The sample editor's controls report here; its page is set when the page is made.
    std::unique_ptr<VST::quendel::audio_view_listener> sample_listener;
    // What the module editors keep between openings, and the effect views' bitmaps.
    VST::quendel::module_view_settings rack_state;
    VST::quendel::fx_view_bitmaps effect_view_bitmaps;
    uint32_t midi_note_count = 0;
    // The requested window height, applied by the next idle pass.
    bool resize_pending = false;
    bool tall_window = true;
    VST::quendel::skin_colours skin_colours;
    // The browser lists' font size and colours, read from the palette at every opening.
    VST::quendel::list_colour_set list_colours;
    VST::quendel::editor_shared_menus shared_menus;
    bool custom_panel_shown = true;
    // The custom panel's script engine (the editor holds one reference; an engine without
    // layer while no panel is shown) and its handler texts.
    quendel::lua_obl_display* custom_panel_engine = nullptr;
    quendel::control_events_list custom_panel_events;
    // What the shown panel was built from (none while no built panel is shown), and the panels
    // of the last layers shown, kept built aside.
    std::unique_ptr<quendel::panel_origin> shown_panel_origin;
    quendel::built_panel_shelf panel_shelf;
    // Set by the event handler and by the plug-in object (under editor_region).
    std::atomic<bool> full_update_pending{false};
    VST::quendel::editor_alerts alerts;
    // The audio-file imports into layers; stopped when the editor closes.
    std::unique_ptr<VST::quendel::audio_import_run> audio_import;
    // The plug-in instance's content browsers, kept over openings: the browser page's lists,
    // headlines and scroll bars and the mapping page's list point into them, and go with the
    // frame before them. The mapping page's audio browser with its two-column set.
    std::unique_ptr<quendel::audio_browser_info> mapping_browser_info;
    std::unique_ptr<quendel::global_obl_browser_info> global_browser_info;
    VST::Controls::browser_display_config mapping_columns;

private:
    // Enters a region and sets its busy flag; clears the flag and leaves on every way out.
    class busy_hold {
    public:
        busy_hold(platform::sys::critical_region& region, std::atomic<bool>& busy) : region_(region), busy_(busy) {
            region_.enter();
            busy_.store(true, std::memory_order_relaxed);
        }
        // Only a region free to this execution at once is held; owns() tells.
        busy_hold(platform::sys::critical_region& region, std::atomic<bool>& busy, std::try_to_lock_t)
            : region_(region), busy_(busy), owned_(region.try_enter()) {
            if (owned_) busy_.store(true, std::memory_order_relaxed);
        }
        ~busy_hold() {
            if (!owned_) return;
            busy_.store(false, std::memory_order_relaxed);
            region_.leave();
        }
        busy_hold(const busy_hold&) = delete;
        busy_hold& operator=(const busy_hold&) = delete;
        bool owns() const noexcept { return owned_; }

    private:
        platform::sys::critical_region& region_;
        std::atomic<bool>& busy_;
        const bool owned_ = true;
    };

    // Sets a control's value when the control exists.
    void set_control_value(int32_t tag, float value);
    // The same, and only when the value differs.
    void set_changed_value(int32_t tag, float value);
    // What the full update looked up, for the groups it sets itself: read without a lock
    // after the lookup, for this update only.
    struct update_selection {
        project* current = nullptr;
        dsp::sampler::multi* set = nullptr;
        dsp::sampler::layer_audio* layer = nullptr;
        bool plugin = false;
    };
    // The groups of the layer, layer-set and project controls (update_layer_controls.cpp).
    void update_option_buttons(const update_selection& s);
    void update_set_and_project(const update_selection& s);
    void update_layer_strip(const update_selection& s);
    void update_patch_texts(const update_selection& s);
    void update_zone_scroll_bars(const update_selection& s);
    void update_remaining_controls(const update_selection& s, int32_t step);
    bool has_controller_assignment(int32_t parameter);
    // The narrow or the wide window, and the page the project remembers (full_gui_update.cpp).
    void apply_window_layout(const update_selection& s);
    void restore_page();
    // The panel's ui_state into its layer, then a new engine for the layer id (0: none) and
    // an empty handler list in place of the old ones; the panel's views go when asked.
    void store_ui_state();
    void renew_custom_panel(int32_t layer_id, bool remove_views);
    // The shown built panel onto the shelf (its ui_state stored first); nothing without one.
    void shelve_custom_panel();
    // The kept panel back into the container as the shown one; its update_ui runs again.
    void show_kept_panel(std::unique_ptr<quendel::built_panel> kept);
    // The pictures no panel of the process uses any more go.
    void release_unused_panel_pictures();
    // The custom panel's hover: the view under the pointer to the handler list.
    void hover_custom_panel();
    void clear_views();
    // The values other threads left for setParameter's controls.
    void apply_pending_parameters();
    void run_idle_steps();
    void refresh_memory_text(int32_t tag, int64_t bytes);
    // The event handler's parts.
    void run_event_frame(int32_t id, void* data);
    void run_event_case(int32_t id, void* data);
    void run_deferred_events();
    void save_panel_state();
    void zone_selection_update();
    void zone_editor_zoom(int32_t id);
    void zone_editor_scroll(int32_t id);
    void loading_cover(int32_t id);
    // The alternates and legato page's views let go of the layer (a load or a replacement begins).
    void detach_alternate_page();
    void preview_toggle(void* data);
    void learn_request(int32_t id, void* data);
    void note_event(int32_t id, void* data);
    void section_insert_effects(bool locked);
    void clear_sample_editor();
    void parameter_change(void* data);
    // The selected layer read under the engine's critical section, or null.
    dsp::sampler::layer_audio* locked_selected_layer();

    // The dispatcher's frame inside controller_region; true when the call came from inside a
    // pass that already held it (that pass shows the alerts).
    bool handle_value_change(platform::gui::CControl& control, bool confirmed);

    platform::sys::critical_region controller_region;
    std::atomic<bool> controller_busy{false};
    platform::sys::critical_region editor_region;
    std::atomic<bool> editor_busy{false};
    platform::sys::spin_lock idle_lock;
    // Under open_lock: the thread that opened the editor, the host's GUI thread.
    std::thread::id gui_thread_;
    // One per parameter tag; NaN while none waits.
    std::array<std::atomic<float>, 4> pending_parameters_;
    // The controls whose edits have begun, each with the host parameters its edit began for
    // (GUI thread only; the control is only compared, never read).
    struct host_edit {
        platform::gui::CControl* control;
        std::array<uint8_t, 128> parameters;
    };
    std::vector<host_edit> host_edits_;
    // The event handler's: ids other threads sent, in their order, for the next idle pass.
    mutable platform::sys::spin_lock deferred_lock_;
    std::vector<int32_t> deferred_events_;
    // Guards custom_panel_engine against a replacement while another thread saves its state.
    std::mutex panel_lock_;
    // Raised when a layer or project is retired: the panels kept aside may name layers that
    // are going, and are dropped at the next rebuild.
    std::atomic<bool> layers_retired_{false};
    // Set while the idle pass holds its regions: a panel rebuild asked for then waits until the
    // pass has left them, so that no thread waits for the editor while it reads a panel's files.
    bool in_idle_regions_ = false;
    // From the opening to the end of the first pass: the fonts' setup on a thread of its own.
    std::unique_ptr<platform::gui::font_setup> font_setup_;
    bool panel_rebuild_pending_ = false;
    // What waits for the end of an idle pass; released outside every region.
    struct retired_set {
        std::vector<memory::intrusive_ptr<dsp::sampler::layer_destructor_job>> layers;
        std::vector<std::shared_ptr<void>> objects;
    };
    retired_set take_retired();
    void release_retired(retired_set& retired);
    mutable std::mutex retired_lock_;
    retired_set retired_;
    std::vector<std::thread::id> link_threads_;
    // A preview failure is logged once per message text.
    std::string last_preview_error_;
};
