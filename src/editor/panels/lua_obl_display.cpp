#include "editor/panels/lua_obl_display.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/err/exception.h"
#include "controls/vst_control.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "editor/panels/panel_values.h"
#include "editor/sample/saro_slice_edit_view.h"
#include "gui/frame.h"
#include "gui/view.h"
#include "script/lua_class_binder.h"
#include "script/lua_table_text.h"
#include "script/protected_call.h"

namespace quendel {

namespace panel_script_detail {

using binder = corvath::lua_class_binder;
using platform::gui::CRect;
using platform::gui::CView;

// Atomic only for the tests that watch it from another thread.
std::atomic<int64_t> live_engines{0};

CView* view_of(void* self) { return static_cast<lua_vst_control*>(self)->live_view(); }

VST::Controls::CVSTControl* control_of(void* self) { return dynamic_cast<VST::Controls::CVSTControl*>(view_of(self)); }

// A script's number as a coordinate: truncated toward zero, held to the editor's coordinates.
int64_t coordinate_at(lua_State* L, int index) { return corvath::lua::whole_number(lua_tonumber(L, index)); }

// Applies a new rectangle as size and mouse area; the frame repaints the old and the new one.
void apply_rect(CView& view, const CRect& wanted) {
    const CRect old = view.getViewSize();
    const CRect now = ordered(wanted);
    view.setViewSize(now, true);
    view.setMouseableArea(now);
    if (platform::gui::CFrame* frame = view.getFrame()) {
        CRect both(std::min(old.left, now.left), std::min(old.top, now.top), std::max(old.right, now.right),
                   std::max(old.bottom, now.bottom));
        const platform::gui::CPoint origin = view.getFrameOrigin();
        frame->invalidRect(both.offset(origin.x, origin.y));
    }
}

int control_get_visible(void* self, lua_State* L) {
    CView* v = view_of(self);
    lua_pushboolean(L, v != nullptr && v->isVisible());
    return 1;
}

int control_set_visible(void* self, lua_State* L) {
    if (CView* v = view_of(self)) {
        v->setVisible(lua_toboolean(L, 1) != 0);
        if (platform::gui::CFrame* frame = v->getFrame()) frame->invalidRect(v->getFrameRect());
    }
    return 0;
}

// Units: floor((value x scale + offset) / step + 0.5) x step; a step of 0 or less does not round.
int control_get_value(void* self, lua_State* L) {
    double units = 0.0;
    if (VST::Controls::CVSTControl* c = control_of(self)) {
        units = double(c->getValue()) * c->value_scale + c->value_offset;
        const double step = c->value_step;
        if (step > 0.0 && std::isfinite(step)) units = std::floor(units / step + 0.5) * step;
        if (!std::isfinite(units)) units = 0.0;
    }
    lua_pushnumber(L, units);
    return 1;
}

// A scale of 0 (or a result that is no number) leaves the value as it was.
int control_set_value(void* self, lua_State* L) {
    VST::Controls::CVSTControl* c = control_of(self);
    if (c == nullptr) return 0;
    const double x = lua_tonumber(L, 1);
    const double scale = c->value_scale;
    if (!std::isfinite(x) || scale == 0.0 || !std::isfinite(scale)) return 0;
    double units = x - c->value_offset;
    const double step = c->value_step;
    if (step > 0.0 && std::isfinite(step)) units = std::floor(units / step + 0.5) * step;
    const double v = units / scale;
    if (!std::isfinite(v)) return 0;
    c->setValue(float(std::clamp(v, 0.0, 1.0)));
    c->invalid();
    return 0;
}

int control_get_frame_origin(void* self, lua_State* L) {
    const CView* v = view_of(self);
    lua_pushnumber(L, v ? v->getViewSize().left : 0);
    lua_pushnumber(L, v ? v->getViewSize().top : 0);
    return 2;
}

int control_set_frame_origin(void* self, lua_State* L) {
    if (CView* v = view_of(self)) {
        const CRect r = v->getViewSize();
        apply_rect(*v, rect_of_size(coordinate_at(L, 1), coordinate_at(L, 2), r.width(), r.height()));
    }
    return 0;
}

int control_get_frame_size(void* self, lua_State* L) {
    const CView* v = view_of(self);
    lua_pushnumber(L, v ? v->getViewSize().width() : 0);
    lua_pushnumber(L, v ? v->getViewSize().height() : 0);
    return 2;
}

int control_set_frame_size(void* self, lua_State* L) {
    if (CView* v = view_of(self)) {
        const CRect r = v->getViewSize();
        apply_rect(*v, rect_of_size(r.left, r.top, std::max<int64_t>(coordinate_at(L, 1), 0),
                                    std::max<int64_t>(coordinate_at(L, 2), 0)));
    }
    return 0;
}

int control_get_frame(void* self, lua_State* L) {
    const CView* v = view_of(self);
    const CRect r = v ? v->getViewSize() : CRect();
    lua_pushnumber(L, r.left);
    lua_pushnumber(L, r.top);
    lua_pushnumber(L, r.width());
    lua_pushnumber(L, r.height());
    return 4;
}

int control_set_frame(void* self, lua_State* L) {
    if (CView* v = view_of(self))
        apply_rect(*v, rect_of_size(coordinate_at(L, 1), coordinate_at(L, 2), std::max<int64_t>(coordinate_at(L, 3), 0),
                                    std::max<int64_t>(coordinate_at(L, 4), 0)));
    return 0;
}

// Only the slice editor zooms and randomizes; for every other view the methods do nothing.
VST::quendel::saro_slice_edit_view* slice_editor_of(void* self) {
    return dynamic_cast<VST::quendel::saro_slice_edit_view*>(view_of(self));
}
int control_zoom_in(void* self, lua_State*) {
    if (auto* v = slice_editor_of(self)) v->zoom_in();
    return 0;
}
int control_zoom_out(void* self, lua_State*) {
    if (auto* v = slice_editor_of(self)) v->zoom_out();
    return 0;
}
int control_randomize(void* self, lua_State*) {
    if (auto* v = slice_editor_of(self)) v->randomize();
    return 0;
}

const binder::method control_methods[] = {
    {"get_visible", control_get_visible},
    {"set_visible", control_set_visible},
    {"get_value", control_get_value},
    {"set_value", control_set_value},
    {"get_frame_origin", control_get_frame_origin},
    {"set_frame_origin", control_set_frame_origin},
    {"get_frame_size", control_get_frame_size},
    {"set_frame_size", control_set_frame_size},
    {"get_frame", control_get_frame},
    {"set_frame", control_set_frame},
    {"zoom_in", control_zoom_in},
    {"zoom_out", control_zoom_out},
    {"randomize", control_randomize},
    {nullptr, nullptr},
};

// A new object of the class for the view; the userdata comes first, so that running out of
// memory there leaves nothing to free.
int push_control(lua_State* L, CView* view) {
    auto* slot = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *slot = nullptr;
    luaL_getmetatable(L, lua_obl_display::control_class);
    lua_setmetatable(L, -2);
    lua_vst_control* object = nullptr;
    try {
        object = new lua_vst_control(view);
    } catch (...) {
        object = nullptr;
    }
    if (object == nullptr) return luaL_error(L, "not enough memory");
    *slot = object;
    return 1;
}

// control(view): a view the panel handed over, else a control without view.
int construct_control(lua_State* L) {
    auto* display = static_cast<lua_obl_display*>(lua_touserdata(L, lua_upvalueindex(1)));
    CView* view = nullptr;
    if (lua_type(L, 2) == LUA_TLIGHTUSERDATA) {
        auto* candidate = static_cast<CView*>(lua_touserdata(L, 2));
        if (display != nullptr && display->is_panel_view(candidate)) view = candidate;
    }
    return push_control(L, view);
}

void release_control(void* object) noexcept { delete static_cast<lua_vst_control*>(object); }

const binder::class_description control_description = {lua_obl_display::control_class, control_methods, nullptr,
                                                        construct_control, release_control};

constexpr int log_level_debug = 8;

} // namespace panel_script_detail

using namespace panel_script_detail;

// ---- lua_vst_control ---------------------------------------------------------------------------

lua_vst_control::lua_vst_control(CView* view) : view_(view) {
    if (view_) view_->remember();
}

lua_vst_control::~lua_vst_control() {
    if (view_) view_->forget();
}

CView* lua_vst_control::live_view() const { return view_ && view_->getParentView() ? view_ : nullptr; }

// ---- lua_obl_display ---------------------------------------------------------------------------------

lua_obl_display::lua_obl_display(sampler_engine* engine, int32_t layer_set_index, int32_t layer_id)
    : engine_(engine), layer_set_index_(layer_set_index), layer_id_(layer_id) {
    {
        entry hold(*this);
        lua_State* L = get_state();
        const int status = corvath::run_protected(*this, L, false, [&](lua_State* S) {
            binder::register_class(S, control_description, 0, this);
            lua_newtable(S);
            lua_setglobal(S, "ui_state");
            return 0;
        });
        lua_settop(L, 0);
        if (status != 0) throw err::runtime_error("lua_obl_display: cannot prepare the panel's script state");
    }
    ++live_engines;
}

lua_obl_display::~lua_obl_display() {
    --live_engines;
    for (CView* v : views_) v->forget();
    views_.clear();
}

int64_t lua_obl_display::live_count() noexcept { return live_engines; }

bool lua_obl_display::is_panel_view(const CView* view) const {
    return views_.count(const_cast<CView*>(view)) != 0;
}

dsp::sampler::layer_audio* lua_obl_display::find_layer() const {
    if (layer_id_ == 0 || engine_ == nullptr) return nullptr;
    return engine_->get_layer(layer_id_);
}

void lua_obl_display::log_failure(const std::string& what, const std::string& text, const std::string& error) {
    ++failures_;
    if (logged_.size() >= max_logged) return;
    if (!logged_.insert(text + '\0' + error).second) return;
    err::log("custom panel script: " + what + " failed: " + error, err::log_level_error, err::log_file_and_console);
}

void lua_obl_display::begin_load_budget() {
    auto budget = std::make_unique<corvath::lua_shared_budget>(corvath::lua::get_limits(false));
    // Under the state: a save on the host's thread reads the state's budget as it starts.
    entry hold(*this);
    load_budget_ = std::move(budget);
    set_shared_budget(load_budget_.get());
}

void lua_obl_display::end_load_budget() {
    std::unique_ptr<corvath::lua_shared_budget> ended;
    {
        entry hold(*this);
        set_shared_budget(nullptr);
        ended = std::move(load_budget_);
    }
}

bool lua_obl_display::scripts_may_run() noexcept {
    check_load_budget();
    return !scripts_stopped_;
}

void lua_obl_display::check_load_budget() noexcept {
    if (scripts_stopped_ || !load_budget_ || !load_budget_->is_spent()) return;
    scripts_stopped_ = true;
    err::log("custom panel script: the panel's load spent its budget; its scripts are stopped", err::log_level_error,
             err::log_file_and_console);
}

template <class F>
bool lua_obl_display::run_call(const std::string& what, const std::string* text, F&& piece) {
    if (running_ || !scripts_may_run()) return false;
    if (text != nullptr && stopped_texts_.count(*text) != 0) return false;
    running_ = true;
    int status = 0;
    bool stopped = false;
    std::string error;
    {
        entry hold(*this);
        lua_State* L = get_state();
        status = corvath::run_protected(*this, L, false, piece);
        stopped = get_meter().is_stopped();
        if (status != 0) {
            try {
                error = error_text(L);
            } catch (...) {
                error = "(no message)";
            }
        }
        lua_settop(L, 0);
    }
    running_ = false;
    check_load_budget();
    if (status != 0) {
        log_failure(what, text != nullptr ? *text : what, error);
        if (stopped && text != nullptr && stopped_texts_.size() < max_logged) stopped_texts_.insert(*text);
    }
    return status == 0;
}

bool lua_obl_display::has_function(const char* name) {
    if (!scripts_may_run()) return false;
    entry hold(*this);
    lua_State* L = get_state();
    bool found = false;
    corvath::run_protected(*this, L, false, [&](lua_State* S) {
        lua_getglobal(S, name);
        found = lua_isfunction(S, -1);
        return 0;
    });
    lua_settop(L, 0);
    return found;
}

void lua_obl_display::add_control(const std::string& name, CView* view) {
    if (view == nullptr || name.empty() || running_) return;
    if (views_.insert(view).second) view->remember();
    // The global's store may run a script (a __newindex on the globals).
    if (!scripts_may_run()) return;
    {
        entry hold(*this);
        lua_State* L = get_state();
        corvath::run_protected(*this, L, false, [&](lua_State* S) {
            lua_pushlstring(S, name.data(), name.size());
            push_control(S, view);
            lua_settable(S, LUA_GLOBALSINDEX);
            return 0;
        });
        lua_settop(L, 0);
    }
    check_load_budget();
}

bool lua_obl_display::run_chunk(std::string_view bytes, const std::string& chunk_name) {
    const std::string text(bytes);
    return run_call(chunk_name, &text, [&](lua_State* S) {
        if (corvath::lua::load_text(S, text, chunk_name) != 0) lua_error(S);
        lua_call(S, 0, LUA_MULTRET);
        return 0;
    });
}

bool lua_obl_display::run_text(const std::string& text, const std::string& chunk_name) {
    if (text.empty()) return false;
    return run_call(chunk_name, &text, [&](lua_State* S) {
        if (corvath::lua::load_text(S, text, chunk_name) != 0) lua_error(S);
        lua_call(S, 0, 0);
        return 0;
    });
}

void lua_obl_display::init_ui() {
    if (layer_id_ == 0) return;
    if (!has_function("init_ui")) {
        err::log("lua_obl_display: function init_ui not avail!", log_level_debug, err::log_file_and_console);
        return;
    }
    run_call("init_ui", nullptr, [](lua_State* S) {
        lua_getglobal(S, "init_ui");
        lua_call(S, 0, 0);
        return 0;
    });
}

void lua_obl_display::update_ui() {
    if (layer_id_ == 0) return;
    restored_ = true;
    if (dsp::sampler::layer_audio* layer = find_layer()) {
        const std::string saved = layer->get_ui_state();
        if (!saved.empty()) {
            std::string failure;
            const bool ran = run_call("the saved ui_state", &saved, [&](lua_State* S) {
                if (!corvath::table_text::restore_global(S, saved, "ui_state", &failure)) return luaL_error(S, "%s", failure.c_str());
                return 0;
            });
            (void)ran;
        }
    }
    if (!has_function("update_ui")) {
        err::log("lua_obl_display: function update_ui not avail!", log_level_debug, err::log_file_and_console);
        return;
    }
    run_call("update_ui", nullptr, [](lua_State* S) {
        lua_getglobal(S, "update_ui");
        lua_call(S, 0, 0);
        return 0;
    });
}

void lua_obl_display::save_ui_state() {
    // Stopped scripts may have left ui_state half restored: the layer keeps the text it has.
    if (layer_id_ == 0 || running_ || !restored_ || scripts_stopped_) return;
    bool refused = false;
    std::optional<std::string> text;
    {
        entry hold(*this);
        text = corvath::table_text::save_global(*this, "ui_state", &refused);
    }
    if (refused) {
        log_failure("saving ui_state", "ui_state", "ui_state holds itself or nests too deep; the layer keeps its saved text");
        return;
    }
    if (!text) return;
    // The host's thread saves too: the layer is looked up where no edit changes the tree.
    if (engine_ == nullptr) return;
    dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine_->get_critical_section());
    if (dsp::sampler::layer_audio* layer = find_layer()) layer->set_ui_state(std::move(*text));
}

} // namespace quendel
