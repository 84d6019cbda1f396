#pragma once
// The script engine of a custom control panel: a Lua state (corvath::lua, so the same sandbox,
// budgets and capped memory as the performance scripts) with the class "control", through which
// a script drives the panel's views, the global table "ui_state" that the layer keeps, and the
// script functions init_ui and update_ui.
//
// Panel scripts and saved ui_state texts come from content libraries and files, so nothing
// they do may reach past the panel: every text runs in a protected call under the main budget,
// and all the scripts of one load (imports, named controls, init_ui, the saved ui_state,
// update_ui) share one budget of that size: a load that spends it stops the panel's scripts
// for good, and the panel is shown without them;
// one that is stopped for running too long is not run again (a hover text that loops would
// otherwise hold the editor at every pointer move); errors are logged once per text and
// error, at level 4, and never shown. The saved ui_state runs in an empty environment. A text
// asked for while another runs (a control changed from inside a script) is passed over, so
// scripts never nest.
//
// A script "control" holds a counted reference to its view, and treats a view that has left
// the panel as no view: a script never reaches a view that a rebuild removed.
//
// GUI thread only; the reference count is not atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "script/lua.h"

class sampler_engine;

namespace dsp::sampler {
class layer_audio;
}

namespace platform::gui {
class CView;
}

namespace quendel {

// The object behind a script "control".
class lua_vst_control {
public:
    // Takes a reference to the view (null: a control without view).
    explicit lua_vst_control(platform::gui::CView* view);
    ~lua_vst_control();
    lua_vst_control(const lua_vst_control&) = delete;
    lua_vst_control& operator=(const lua_vst_control&) = delete;

    // The view while it is still part of a panel (it has a parent); null otherwise.
    platform::gui::CView* live_view() const;

private:
    platform::gui::CView* view_;
};

class lua_obl_display : public corvath::lua {
public:
    static constexpr const char* control_class = "control";
    // Distinct log lines kept per engine; past this many, failures are counted only.
    static constexpr std::size_t max_logged = 256;

    // layer_id 0: no layer; then init_ui, update_ui and save_ui_state do nothing. engine may
    // be null (no layer is ever found). Throws err::runtime_error when no state can be made.
    lua_obl_display(sampler_engine* engine, int32_t layer_set_index, int32_t layer_id);
    ~lua_obl_display() override;

    // A global of that name holding a control for the view (made here, so a script that
    // replaced the global "control" never sees the view's address). Names that are no Lua
    // names are taken too (scripts reach them through _G).
    void add_control(const std::string& name, platform::gui::CView* view);
    // Loads and runs one chunk (an imported file); its errors are logged, never shown.
    bool run_chunk(std::string_view bytes, const std::string& chunk_name);
    // Runs a handler text; false when it failed, was stopped or was passed over.
    bool run_text(const std::string& text, const std::string& chunk_name);

    // The one budget of a load (lua::get_limits(false)) from now until end_load_budget.
    void begin_load_budget();
    void end_load_budget();
    // A load spent its budget: nothing of the panel's scripts runs any more.
    bool scripts_stopped() const noexcept { return scripts_stopped_; }

    void init_ui();
    // The layer's saved ui_state (in an empty environment), then update_ui.
    void update_ui();
    // Serializes ui_state into the layer; a table that holds itself or nests too deep is
    // refused and the layer keeps its text. Only an engine whose update_ui has run (one that
    // holds the layer's state) saves: an engine made for a layer without a panel, or while the
    // editor is closed, would write an empty table over the state the layer keeps.
    void save_ui_state();

    int32_t get_layer_id() const noexcept { return layer_id_; }
    int32_t get_layer_set_index() const noexcept { return layer_set_index_; }
    // Failures logged or counted (tests).
    uint64_t get_failures() const noexcept { return failures_; }
    // Engines alive in the process (tests: a rebuild leaves none behind).
    static int64_t live_count() noexcept;

    // For the "control" class: the views add_control handed over (each held by the engine).
    bool is_panel_view(const platform::gui::CView* view) const;

private:
    dsp::sampler::layer_audio* find_layer() const;
    // Runs one piece as a call of its own; logs a failure, switches a stopped text off.
    template <class F>
    bool run_call(const std::string& what, const std::string* text, F&& piece);
    void log_failure(const std::string& what, const std::string& text, const std::string& error);
    bool has_function(const char* name);
    // Whether a script may run now; a load's budget spent stops them for good.
    bool scripts_may_run() noexcept;
    void check_load_budget() noexcept;

    sampler_engine* engine_;
    int32_t layer_set_index_;
    int32_t layer_id_;
    // Read by a state save on the host's thread while the GUI thread runs the panel.
    std::atomic<bool> running_{false};
    std::atomic<bool> restored_{false};
    std::unique_ptr<corvath::lua_shared_budget> load_budget_;
    std::atomic<bool> scripts_stopped_{false};
    uint64_t failures_ = 0;
    std::set<std::string> logged_;
    std::set<std::string> stopped_texts_;
    // Every view add_control was given, with a reference of the engine's.
    std::set<platform::gui::CView*> views_;
};

} // namespace quendel
