#include "engine/script/lua_performance_classes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/log/logbook.h"
#include "base/strings/conversions.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_audio.h"
#include "engine/script/lua_performance_engine.h"
#include "script/lua_class_binder.h"
#include "voice/lua_sample.h"
#include "voice/voice_preparation.h"
#include "voice/zone_sample.h"

namespace dsp::sampler {

namespace {

using binder = corvath::lua_class_binder;

constexpr const char* voice_prepare_class = "voice_prepare";
constexpr const char* audio_sample_class = "audio_sample";
constexpr const char* audio_samples_class = "audio_samples";
constexpr const char* performance_class = "dsp_performance_class";
constexpr const char* automation_class = "automation";
constexpr const char* custom_control_class = "custom_control_config";

// Lua's number conversion (a non-number reads 0), truncated into 32 bits.
int32_t integer_at(lua_State* L, int index) {
    const double v = lua_tonumber(L, index);
    if (!std::isfinite(v)) return 0;
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

void no_heap_here(lua_State* L, const char* what) {
    if (corvath::lua::is_realtime(L)) luaL_error(L, "%s is not available in prepare_voice or note_on", what);
}

// Runs C++ work that may throw; the Lua error is raised only after its frames are gone.
template <class F>
void guarded(lua_State* L, F&& work) {
    bool failed = false;
    try {
        work();
    } catch (...) {
        failed = true;
    }
    if (failed) luaL_error(L, "the program could not do what the script asked");
}

// The name at index 1 in a buffer of the engine's, so the audio thread does not allocate.
const char* name_argument(lua_State* L, std::size_t& n) {
    if (lua_type(L, 1) != LUA_TSTRING) return nullptr;
    return lua_tolstring(L, 1, &n);
}

void push_slice(lua_State* L, std::pair<int32_t, int32_t> slice) {
    lua_pushnumber(L, slice.first);
    lua_pushnumber(L, slice.second);
}

// Looks a slice up by name without allocating for names up to the small-string size.
std::pair<int32_t, int32_t> slice_by_name(lua_State* L, const lua_sample& sample) {
    std::size_t n = 0;
    const char* name = name_argument(L, n);
    if (name == nullptr || n == 0) return {-1, -1};
    std::pair<int32_t, int32_t> found{-1, -1};
    if (corvath::lua::is_realtime(L) && n > 15) return found; // would allocate
    guarded(L, [&] { found = sample.get_slice_by_name(std::string(name, n)); });
    return found;
}

// ---- voice_prepare -------------------------------------------------------------------------------

voice_preparation& prep_of(void* self) { return *static_cast<voice_preparation*>(self); }

int vp_get_volume(void* s, lua_State* L) { lua_pushnumber(L, prep_of(s).volume); return 1; }
int vp_set_volume(void* s, lua_State* L) { prep_of(s).volume = float(lua_tonumber(L, 1)); return 0; }
int vp_get_pitch(void* s, lua_State* L) { lua_pushnumber(L, prep_of(s).pitch); return 1; }
int vp_set_pitch(void* s, lua_State* L) { prep_of(s).pitch = float(lua_tonumber(L, 1)); return 0; }
int vp_get_note(void* s, lua_State* L) { lua_pushnumber(L, prep_of(s).note); return 1; }
int vp_set_note(void* s, lua_State* L) { prep_of(s).note = integer_at(L, 1); return 0; }
int vp_get_reverse(void* s, lua_State* L) { lua_pushboolean(L, prep_of(s).reverse); return 1; }
int vp_set_reverse(void* s, lua_State* L) { prep_of(s).reverse = lua_toboolean(L, 1) != 0; return 0; }
int vp_get_start_frame(void* s, lua_State* L) { lua_pushnumber(L, prep_of(s).start_frame); return 1; }
int vp_set_start_frame(void* s, lua_State* L) { prep_of(s).start_frame = integer_at(L, 1); return 0; }
int vp_get_end_frame(void* s, lua_State* L) { lua_pushnumber(L, prep_of(s).end_frame); return 1; }
int vp_set_end_frame(void* s, lua_State* L) { prep_of(s).end_frame = integer_at(L, 1); return 0; }
int vp_get_bypass(void* s, lua_State* L) { lua_pushboolean(L, prep_of(s).bypass); return 1; }
int vp_set_bypass(void* s, lua_State* L) { prep_of(s).bypass = lua_toboolean(L, 1) != 0; return 0; }
int vp_get_play_mode(void* s, lua_State* L) { lua_pushnumber(L, prep_of(s).play_mode); return 1; }
int vp_set_play_mode(void* s, lua_State* L) { prep_of(s).play_mode = integer_at(L, 1); return 0; }

int vp_get_slice_by_name(void* s, lua_State* L) {
    std::pair<int32_t, int32_t> slice{-1, -1};
    {
        const lua_sample sample(prep_of(s).owner_zone);
        slice = slice_by_name(L, sample);
    }
    push_slice(L, slice);
    return 2;
}

void push_sample(lua_State* L, zone_ptr z) {
    void* slot = lua_newuserdata(L, sizeof(void*)); // may fail before anything is made
    *static_cast<void**>(slot) = nullptr;
    lua_sample* sample = nullptr;
    guarded(L, [&] { sample = new lua_sample(std::move(z)); });
    *static_cast<void**>(slot) = sample;
    luaL_getmetatable(L, audio_sample_class);
    lua_setmetatable(L, -2);
}

int vp_get_sample(void* s, lua_State* L) {
    push_sample(L, prep_of(s).owner_zone);
    return 1;
}

int vp_set_loop(void* s, lua_State* L) {
    prep_of(s).set_loop(integer_at(L, 1), integer_at(L, 2));
    return 0;
}

int vp_get_loop(void* s, lua_State* L) {
    int64_t start = 0, end = 0;
    prep_of(s).get_loop(start, end);
    lua_pushnumber(L, lua_Number(start));
    lua_pushnumber(L, lua_Number(end));
    return 2;
}

// Only the voice being prepared takes envelopes, and a bounded number of them: a kept record
// or a loop would otherwise pile envelopes up without end.
int vp_append_volume_asr(void* s, lua_State* L) {
    voice_preparation& prep = prep_of(s);
    const auto& engine = static_cast<const lua_performance_engine&>(*corvath::lua::owner_of(L));
    if (!engine.is_preparing(prep)) return luaL_error(L, "append_volume_asr: only the voice being prepared takes envelopes");
    if (prep.modifiers.size() >= lua_performance_engine::max_script_envelopes)
        return luaL_error(L, "append_volume_asr: a voice takes at most %d envelopes", int(lua_performance_engine::max_script_envelopes));
    const auto attack = float(lua_tonumber(L, 1)), level = float(lua_tonumber(L, 2)), release = float(lua_tonumber(L, 3));
    guarded(L, [&] { prep.append_volume_asr(attack, level, release); });
    return 0;
}

const binder::method voice_prepare_methods[] = {
    {"get_volume", vp_get_volume},
    {"set_volume", vp_set_volume},
    {"get_pitch", vp_get_pitch},
    {"set_pitch", vp_set_pitch},
    {"get_note", vp_get_note},
    {"set_note", vp_set_note},
    {"get_reverse", vp_get_reverse},
    {"set_reverse", vp_set_reverse},
    {"get_start_frame", vp_get_start_frame},
    {"set_start_frame", vp_set_start_frame},
    {"get_end_frame", vp_get_end_frame},
    {"set_end_frame", vp_set_end_frame},
    {"get_slice_by_name", vp_get_slice_by_name},
    {"get_sample", vp_get_sample},
    {"set_loop", vp_set_loop},
    {"get_loop", vp_get_loop},
    {"get_bypass", vp_get_bypass},
    {"set_bypass", vp_set_bypass},
    {"get_play_mode", vp_get_play_mode},
    {"set_play_mode", vp_set_play_mode},
    {"append_volume_asr", vp_append_volume_asr},
    {nullptr, nullptr},
};

void release_voice_prepare(void* p) noexcept {
    auto* prep = static_cast<voice_preparation*>(p);
    if (prep->remove_reference() == 0) delete prep;
}

int construct_voice_prepare(lua_State* L) {
    void* slot = lua_newuserdata(L, sizeof(void*));
    *static_cast<void**>(slot) = nullptr;
    voice_preparation* prep = nullptr;
    guarded(L, [&] { prep = new voice_preparation(nullptr, 0, false, 0, 0, 0.0f, 0.0f, 0.0f, 0); });
    prep->add_reference();
    *static_cast<void**>(slot) = prep;
    luaL_getmetatable(L, voice_prepare_class);
    lua_setmetatable(L, -2);
    return 1;
}

// ---- audio_sample ----------------------------------------------------------------------------------------

lua_sample& sample_of(void* self) { return *static_cast<lua_sample*>(self); }

int as_get_number_of_slices(void* s, lua_State* L) {
    int32_t n = 0;
    guarded(L, [&] { n = sample_of(s).get_number_of_slices(); });
    lua_pushnumber(L, n);
    return 1;
}

int as_get_slice_by_name(void* s, lua_State* L) {
    push_slice(L, slice_by_name(L, sample_of(s)));
    return 2;
}

int as_get_name_of_slice(void* s, lua_State* L) {
    no_heap_here(L, "audio_sample:get_name_of_slice");
    std::string name;
    bool found = false;
    const double index = lua_tonumber(L, 1);
    guarded(L, [&] {
        if (std::optional<std::string> n = sample_of(s).get_name_of_slice(index)) {
            name = std::move(*n);
            found = true;
        }
    });
    if (found)
        lua_pushlstring(L, name.data(), name.size());
    else
        lua_pushnil(L);
    return 1;
}

int as_auto_slice_detect_marker(void* s, lua_State* L) {
    no_heap_here(L, "audio_sample:auto_slice_detect_marker");
    const double sensitivity = lua_tonumber(L, 1);
    guarded(L, [&] { sample_of(s).auto_slice_detect_marker(sensitivity); });
    return 0;
}

int as_auto_slice_fix_grid(void* s, lua_State* L) {
    no_heap_here(L, "audio_sample:auto_slice_fix_grid");
    const double count = lua_tonumber(L, 1);
    guarded(L, [&] { sample_of(s).auto_slice_fix_grid(count); });
    return 0;
}

int as_force_slice_with_range(void* s, lua_State* L) {
    no_heap_here(L, "audio_sample:force_slice_with_range");
    const double start = lua_tonumber(L, 1), end = lua_tonumber(L, 2);
    std::string name;
    bool made = false;
    guarded(L, [&] {
        if (std::optional<std::string> n = sample_of(s).force_slice_with_range(start, end)) {
            name = std::move(*n);
            made = true;
        }
    });
    if (made)
        lua_pushlstring(L, name.data(), name.size());
    else
        lua_pushnil(L);
    return 1;
}

const binder::method audio_sample_methods[] = {
    {"get_number_of_slices", as_get_number_of_slices},
    {"get_slice_by_name", as_get_slice_by_name},
    {"get_name_of_slice", as_get_name_of_slice},
    {"auto_slice_detect_marker", as_auto_slice_detect_marker},
    {"auto_slice_fix_grid", as_auto_slice_fix_grid},
    {"force_slice_with_range", as_force_slice_with_range},
    {nullptr, nullptr},
};

void release_sample(void* p) noexcept { delete static_cast<lua_sample*>(p); }

// A script's own audio_sample(...) has no sample: only the program hands out zones.
int construct_sample(lua_State* L) {
    push_sample(L, nullptr);
    return 1;
}

// ---- audio_samples and dsp_performance_class ---------------------------------------------------------

int samples_get_first_sample(void* s, lua_State* L) {
    no_heap_here(L, "audio_samples:get_first_sample");
    zone_ptr first;
    guarded(L, [&] {
        for (const zone_ptr& z : static_cast<layer_audio*>(s)->get_zones())
            if (z && !z->is_midi_file()) {
                first = z;
                break;
            }
    });
    if (!first) return 0;
    push_sample(L, std::move(first));
    return 1;
}

const binder::method audio_samples_methods[] = {
    {"get_first_sample", samples_get_first_sample},
    {nullptr, nullptr},
};

int performance_restore_dsp_state(void* s, lua_State* L) {
    (void)L;
    static_cast<lua_performance_engine*>(s)->restore_dsp_state();
    return 0;
}

const binder::method performance_methods[] = {
    {"restore_dsp_state", performance_restore_dsp_state},
    {nullptr, nullptr},
};

// The engine and the layer belong to the program; a script's handle never frees them.
void release_nothing(void*) noexcept {}

// Made only by the engine: a script's own call gives nil.
int construct_nothing(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

// ---- layer.automation -------------------------------------------------------------------------------------

struct lua_automation {
    layer_audio* layer;
    automation_target target;
    bool valid;
};

lua_automation& automation_of(void* self) { return *static_cast<lua_automation*>(self); }

automation_item query_of(const lua_automation& a) {
    automation_item q;
    q.target_type = a.target.target_type;
    q.group_id = a.target.group_id;
    q.parameter = a.target.parameter;
    return q;
}

// The first assignment of the target and kind, copied under the automation lock.
bool find_assignment(const lua_automation& a, int32_t kind, automation_item& found) {
    const automation_container items = a.layer->get_automation();
    if (const automation_item* item = items.find(kind, query_of(a))) {
        found = *item;
        return true;
    }
    return false;
}

void send(const lua_automation& a, int32_t command, int32_t source_number, float value) {
    automation_item request = query_of(a);
    request.kind = command;
    request.source_number = source_number;
    request.value = value;
    a.layer->apply_automation_item(request);
}

template <int32_t Kind>
void get_id(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    int32_t id = -1;
    guarded(L, [&] {
        automation_item item;
        if (a.valid && find_assignment(a, Kind, item)) id = item.source_number;
    });
    lua_pushnumber(L, id);
}

template <int32_t Kind, int32_t Assign, int32_t Remove>
void set_id(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    const int32_t v = integer_at(L, 1);
    if (!a.valid) return;
    guarded(L, [&] { send(a, v == -1 ? Remove : Assign, v, 0.0f); });
}

void get_curve(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    int32_t curve = 0;
    guarded(L, [&] {
        automation_item item;
        if (a.valid && find_assignment(a, automation_item::kind_any, item)) {
            const auto stored = int32_t(std::lround(item.curve));
            if (stored >= -3 && stored <= 3 && stored != 0) curve = stored > 0 ? stored + 1 : stored - 1;
        }
    });
    lua_pushnumber(L, curve);
}

void set_curve(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    int32_t code = 0;
    switch (integer_at(L, 1)) {
    case 2: code = 17; break;
    case 3: code = 18; break;
    case 4: code = 19; break;
    case -4: code = 3; break;
    case -3: code = 2; break;
    case -2: code = 1; break;
    default: code = 0;
    }
    if (!a.valid) return;
    guarded(L, [&] { send(a, automation_container::set_curve, code, 0.0f); });
}

template <uint32_t Flag>
void get_flag(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    bool on = false;
    guarded(L, [&] {
        automation_item item;
        on = a.valid && find_assignment(a, automation_item::kind_any, item) && item.has_flag(Flag);
    });
    lua_pushboolean(L, on);
}

template <uint32_t Flag, int32_t Toggle>
void set_flag(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    const bool wanted = lua_toboolean(L, 1) != 0;
    if (!a.valid) return;
    guarded(L, [&] {
        automation_item item;
        const bool current = find_assignment(a, automation_item::kind_any, item) && item.has_flag(Flag);
        if (current != wanted) send(a, Toggle, 0, 0.0f);
    });
}

template <bool Upper>
void get_range(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    float v = Upper ? 1.0f : 0.0f;
    guarded(L, [&] {
        automation_item item;
        if (a.valid && find_assignment(a, automation_item::kind_any, item)) v = Upper ? item.maximum : item.minimum;
    });
    lua_pushnumber(L, v);
}

template <bool Upper>
void set_range(void* s, lua_State* L) {
    const lua_automation& a = automation_of(s);
    no_heap_here(L, "layer.automation");
    const auto v = float(lua_tonumber(L, 1));
    if (!a.valid) return;
    guarded(L, [&] { send(a, Upper ? automation_container::set_maximum : automation_container::set_minimum, 0, v); });
}

const binder::property automation_properties[] = {
    {"midi_id", get_id<automation_item::kind_midi>,
     set_id<automation_item::kind_midi, automation_container::assign_midi, automation_container::remove_midi>},
    {"host_id", get_id<automation_item::kind_host>,
     set_id<automation_item::kind_host, automation_container::assign_host, automation_container::remove_host>},
    {"custom_id", get_id<automation_item::kind_custom>,
     set_id<automation_item::kind_custom, automation_container::assign_custom, automation_container::remove_custom>},
    {"curve", get_curve, set_curve},
    {"invert", get_flag<automation_item::flag_invert>, set_flag<automation_item::flag_invert, automation_container::toggle_invert>},
    {"bypass", get_flag<automation_item::flag_bypass>, set_flag<automation_item::flag_bypass, automation_container::toggle_bypass>},
    {"min_value", get_range<false>, set_range<false>},
    {"max_value", get_range<true>, set_range<true>},
    {nullptr, nullptr, nullptr},
};

layer_audio* upvalue_layer(lua_State* L) { return static_cast<layer_audio*>(lua_touserdata(L, lua_upvalueindex(1))); }

void release_automation(void* p) noexcept { delete static_cast<lua_automation*>(p); }

int construct_automation(lua_State* L) {
    no_heap_here(L, "layer.automation");
    layer_audio* layer = upvalue_layer(L);
    std::size_t n = 0;
    const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tolstring(L, 2, &n) : nullptr;
    void* slot = lua_newuserdata(L, sizeof(void*));
    *static_cast<void**>(slot) = nullptr;
    lua_automation* a = nullptr;
    guarded(L, [&] {
        a = new lua_automation{layer, {}, false};
        if (text != nullptr && layer != nullptr) a->valid = parse_automation_path(std::string(text, n), a->target);
    });
    *static_cast<void**>(slot) = a;
    luaL_getmetatable(L, automation_class);
    lua_setmetatable(L, -2);
    return 1;
}

// ---- layer.custom_control_config ----------------------------------------------------------------------

struct lua_custom_control_config {
    layer_audio* layer;
    int32_t index; // -1: no record
};

void get_control_name(void* s, lua_State* L) {
    const auto& c = *static_cast<lua_custom_control_config*>(s);
    no_heap_here(L, "layer.custom_control_config");
    std::string name;
    if (c.layer != nullptr && c.index >= 0) guarded(L, [&] { name = c.layer->get_custom_control(c.index).name; });
    lua_pushlstring(L, name.data(), name.size());
}

void set_control_name(void* s, lua_State* L) {
    const auto& c = *static_cast<lua_custom_control_config*>(s);
    no_heap_here(L, "layer.custom_control_config");
    std::size_t n = 0;
    const char* text = lua_tolstring(L, 1, &n);
    if (text == nullptr || c.layer == nullptr || c.index < 0) return;
    guarded(L, [&] {
        c.layer->set_custom_control_name(c.index, std::string(text, n));
        c.layer->set_modified(true);
    });
}

const binder::property custom_control_properties[] = {
    {"name", get_control_name, set_control_name},
    {nullptr, nullptr, nullptr},
};

void release_custom_control(void* p) noexcept { delete static_cast<lua_custom_control_config*>(p); }

int construct_custom_control(lua_State* L) {
    no_heap_here(L, "layer.custom_control_config");
    layer_audio* layer = upvalue_layer(L);
    const double v = lua_tonumber(L, 2);
    // Indexes outside 0..127 name no record: reads give "", writes do nothing.
    const int32_t index = std::isfinite(v) && v >= 0.0 && v < double(layer_audio::custom_control_count) ? int32_t(v) : -1;
    void* slot = lua_newuserdata(L, sizeof(void*));
    *static_cast<void**>(slot) = nullptr;
    lua_custom_control_config* c = nullptr;
    guarded(L, [&] { c = new lua_custom_control_config{layer, index}; });
    *static_cast<void**>(slot) = c;
    luaL_getmetatable(L, custom_control_class);
    lua_setmetatable(L, -2);
    return 1;
}

int debug_message(lua_State* L) {
    // Console output is I/O: not on the audio thread.
    if (corvath::lua::is_realtime(L)) return 0;
    std::size_t n = 0;
    const char* text = luaL_checklstring(L, 1, &n);
    guarded(L, [&] { corvath::logbook::message(std::string(text, n), corvath::log_notice, corvath::log_to_console); });
    return 0;
}

const binder::class_description voice_prepare_description{voice_prepare_class, voice_prepare_methods, nullptr,
                                                          construct_voice_prepare, release_voice_prepare};
const binder::class_description audio_sample_description{audio_sample_class, audio_sample_methods, nullptr,
                                                         construct_sample, release_sample};
const binder::class_description audio_samples_description{audio_samples_class, audio_samples_methods, nullptr,
                                                          construct_nothing, release_nothing};
const binder::class_description performance_description{performance_class, performance_methods, nullptr,
                                                        construct_nothing, release_nothing};
const binder::class_description automation_description{automation_class, nullptr, automation_properties,
                                                       construct_automation, release_automation};
const binder::class_description custom_control_description{custom_control_class, nullptr, custom_control_properties,
                                                           construct_custom_control, release_custom_control};

} // namespace

bool parse_automation_path(const std::string& path, automation_target& target) {
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    const auto number = [&](int32_t low, int32_t high, int32_t& n) {
        if (rest.empty() || rest.size() > 4 || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        n = std::atoi(rest.c_str());
        return n >= low && n <= high;
    };
    int32_t n = 0;
    target = automation_target{};
    if ((strings::compare_no_case(first, "custom control") == 0)) {
        if (!number(0, 127, n)) return false;
        target.target_type = automation_item::target_custom_control;
        target.parameter = n;
    } else if ((strings::compare_no_case(first, "custom knob") == 0) || (strings::compare_no_case(first, "custom button") == 0)) {
        if (!number(1, 64, n)) return false;
        target.target_type = automation_item::target_custom_control;
        target.parameter = (n - 1) % 8 + 16 * ((n - 1) / 8) + ((strings::compare_no_case(first, "custom button") == 0) ? 8 : 0);
    } else if ((strings::compare_no_case(first, "layer volume") == 0)) {
        target.target_type = automation_item::target_layer_value;
        target.group_id = 0;
        target.parameter = 0;
    } else {
        return false;
    }
    return true;
}

void register_performance_classes(lua_State* L, lua_performance_engine& engine) {
    binder::register_class(L, voice_prepare_description);
    binder::register_class(L, audio_sample_description);
    binder::register_class(L, audio_samples_description);
    binder::register_class(L, performance_description);
    lua_newtable(L);
    const int layer_table = lua_gettop(L);
    binder::register_class(L, automation_description, layer_table, engine.get_layer());
    binder::register_class(L, custom_control_description, layer_table, engine.get_layer());
    lua_pushcfunction(L, debug_message);
    lua_setfield(L, layer_table, "debug_message");
    lua_setglobal(L, "layer");
}

void push_voice_prepare(lua_State* L, voice_preparation& prep) {
    void* slot = lua_newuserdata(L, sizeof(void*));
    *static_cast<void**>(slot) = nullptr;
    prep.add_reference();
    *static_cast<void**>(slot) = &prep;
    luaL_getmetatable(L, voice_prepare_class);
    lua_setmetatable(L, -2);
}

void push_performance_object(lua_State* L, lua_performance_engine& engine) { binder::push(L, performance_class, &engine); }

void push_samples_object(lua_State* L, layer_audio* layer) {
    if (layer == nullptr) {
        lua_pushnil(L);
        return;
    }
    binder::push(L, audio_samples_class, layer);
}

} // namespace dsp::sampler
