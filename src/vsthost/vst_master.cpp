#include "vsthost/vst_master.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "base/err/exception.h"
#include "base/log/logbook.h"
#include "vsthost/vst_plugin.h"
#include "vsthost/vst_time_info.h"

namespace vst {

namespace {

constexpr const char* vendor_string = "Holvo";
constexpr const char* product_string = "Oberlune";
constexpr intptr_t host_version = 2400;
constexpr intptr_t host_vendor_version = 2520;
constexpr intptr_t english = 1;

// The callback may run on any thread a plug-in owns, the audio thread included: problems are
// logged, never shown in a window that would stop that thread.
constexpr int error_level = err::log_level_error;
constexpr int error_targets = err::log_file_and_console;

// Every call but the time (asked each block) is traced at debug level on the log file and the
// console, when that level is written there at all.
constexpr uint32_t trace_level = corvath::log_debug;
constexpr uint32_t trace_targets = corvath::log_to_file | corvath::log_to_console;

vst_plugin* plugin_of(AEffect* effect) noexcept {
    return effect ? reinterpret_cast<vst_plugin*>(effect->resvd1) : nullptr;
}

// Answers while a plug-in is still being made and has no AEffect to call with.
intptr_t answer_without_effect(int32_t opcode, void* ptr) {
    switch (opcode) {
    case audioMasterVersion:
        return host_version;
    case audioMasterGetVendorString:
        if (!ptr) return 0;
        std::strcpy(static_cast<char*>(ptr), vendor_string);
        return 1;
    case audioMasterGetProductString:
        if (!ptr) return 0;
        std::strcpy(static_cast<char*>(ptr), product_string);
        return 1;
    case audioMasterGetVendorVersion:
        return host_vendor_version;
    case audioMasterGetLanguage:
        return english;
    case 50:
        return 0;
    default:
        err::log("audio master callback opcode: " + std::to_string(opcode) +
                     " is not supported during plugin initialization!",
                 error_level, error_targets);
        return 0;
    }
}

constexpr const char* opcode_names[] = {
    "audioMasterAutomate",
    "audioMasterVersion",
    "audioMasterCurrentId",
    "audioMasterIdle",
    "audioMasterPinConnected",
    "",
    "audioMasterWantMidi",
    "audioMasterGetTime",
    "audioMasterProcessEvents",
    "audioMasterSetTime",
    "audioMasterTempoAt",
    "audioMasterGetNumAutomatableParameters",
    "audioMasterGetParameterQuantization",
    "audioMasterIOChanged",
    "audioMasterNeedIdle",
    "audioMasterSizeWindow",
    "audioMasterGetSampleRate",
    "audioMasterGetBlockSize",
    "audioMasterGetInputLatency",
    "audioMasterGetOutputLatency",
    "audioMasterGetPreviousPlug",
    "audioMasterGetNextPlug",
    "audioMasterWillReplaceOrAccumulate",
    "audioMasterGetCurrentProcessLevel",
    "audioMasterGetAutomationState",
    "audioMasterOfflineStart",
    "audioMasterOfflineRead",
    "audioMasterOfflineWrite",
    "audioMasterOfflineGetCurrentPass",
    "audioMasterOfflineGetCurrentMetaPass",
    "audioMasterSetOutputSampleRate",
    "audioMasterGetOutputSpeakerArrangement",
    "audioMasterGetVendorString",
    "audioMasterGetProductString",
    "audioMasterGetVendorVersion",
    "audioMasterVendorSpecific",
    "audioMasterSetIcon",
    "audioMasterCanDo",
    "audioMasterGetLanguage",
    "audioMasterOpenWindow",
    "audioMasterCloseWindow",
    "audioMasterGetDirectory",
    "audioMasterUpdateDisplay",
    "audioMasterBeginEdit",
    "audioMasterEndEdit",
    "audioMasterOpenFileSelector",
    "audioMasterCloseFileSelector",
    "audioMasterEditFile",
    "audioMasterGetChunkFile",
    "audioMasterGetInputSpeakerArrangement",
};
static_assert(std::size(opcode_names) == 50);

} // namespace

const char* audio_master_opcode_name(int32_t opcode) noexcept {
    return opcode >= 0 && opcode < static_cast<int32_t>(std::size(opcode_names)) ? opcode_names[opcode] : "";
}

vst_master::vst_master() : time_info_(initial_time_info()) {
    plugins_.reserve(128);
    // Made here, not by the first callback, which may come on a plug-in's audio thread.
    corvath::logbook::instance();
}

vst_master::~vst_master() = default;

intptr_t vst_master::audio_master_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                           float opt) {
    try {
        if (!effect) return answer_without_effect(opcode, ptr);
        auto* master = reinterpret_cast<vst_master*>(effect->resvd2);
        if (!master) return 0;
        return master->dispatch_audio_master(effect, opcode, index, value, ptr, opt);
    } catch (const err::exception& e) {
        err::log(e.what(), error_level, error_targets);
    } catch (...) {
        err::log("unknown error in vst_master::audio_master_callback()", error_level, error_targets);
    }
    return 0;
}

intptr_t vst_master::dispatch_audio_master(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                           float opt) {
    vst_plugin* plugin = plugin_of(effect);
    // The check is two loads; the line is only made when it is written.
    if (opcode >= 0 && opcode < static_cast<int32_t>(std::size(opcode_names)) && opcode != audioMasterGetTime &&
        corvath::logbook::is_logged(trace_level, trace_targets))
        err::log(std::string("master callback opcode: ") + opcode_names[opcode], int(trace_level), int(trace_targets));
    switch (opcode) {
    case audioMasterAutomate:
        return automate(plugin, index, opt);
    case audioMasterVersion:
        return get_version();
    case audioMasterCurrentId:
        return get_current_id();
    case audioMasterIdle:
        idle();
        return 0;
    case audioMasterPinConnected:
        // The interface's sense is inverted: 0 means connected.
        return (value == 0 ? is_input_connected(index) : is_output_connected(index)) ? 0 : 1;
    case audioMasterWantMidi:
        return want_midi(plugin, value);
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(get_time());
    case audioMasterProcessEvents:
        return process_events(plugin, static_cast<VstEvents*>(ptr));
    case audioMasterSetTime:
        return set_time(value, ptr);
    case audioMasterTempoAt:
        return tempo_at(value);
    case audioMasterGetNumAutomatableParameters:
        return get_num_automatable_parameters();
    case audioMasterGetParameterQuantization:
        return get_parameter_quantization();
    case audioMasterIOChanged:
        return io_changed();
    case audioMasterNeedIdle:
        return need_idle(plugin);
    case audioMasterSizeWindow:
        return size_window(plugin, index, static_cast<int32_t>(value));
    case audioMasterGetSampleRate:
        return get_sample_rate(plugin);
    case audioMasterGetBlockSize:
        return get_block_size();
    case audioMasterGetInputLatency:
        return get_input_latency();
    case audioMasterGetOutputLatency:
        return get_output_latency();
    case audioMasterGetPreviousPlug:
        return get_previous_plug();
    case audioMasterGetNextPlug:
        return get_next_plug();
    case audioMasterWillReplaceOrAccumulate:
        return will_replace_or_accumulate();
    case audioMasterGetCurrentProcessLevel:
        return get_current_process_level();
    case audioMasterGetAutomationState:
        return get_automation_state();
    case audioMasterOfflineStart:
        return offline_start(ptr, value, index);
    case audioMasterOfflineRead:
        return offline_read(ptr, value, index != 0);
    case audioMasterOfflineWrite:
        return offline_write(ptr, value);
    case audioMasterOfflineGetCurrentPass:
        return offline_get_current_pass();
    case audioMasterOfflineGetCurrentMetaPass:
        return offline_get_current_meta_pass();
    case audioMasterSetOutputSampleRate:
        set_output_sample_rate(opt);
        return 1;
    case audioMasterGetOutputSpeakerArrangement:
        return get_output_speaker_arrangement(value, ptr);
    case audioMasterGetVendorString:
        return get_vendor_string(static_cast<char*>(ptr));
    case audioMasterGetProductString:
        return get_product_string(static_cast<char*>(ptr));
    case audioMasterGetVendorVersion:
        return get_vendor_version();
    case audioMasterVendorSpecific:
        return vendor_specific(plugin, index, value, ptr, opt);
    case audioMasterCanDo:
        return can_do(static_cast<const char*>(ptr));
    case audioMasterGetLanguage:
        return get_language();
    case audioMasterGetDirectory:
        return get_directory(plugin);
    case audioMasterUpdateDisplay:
        return update_display(plugin);
    case audioMasterBeginEdit:
        return begin_edit(index);
    case audioMasterEndEdit:
        return end_edit(index);
    case audioMasterOpenFileSelector:
        return open_file_selector(ptr);
    case audioMasterCloseFileSelector:
        return close_file_selector(ptr);
    case audioMasterEditFile:
        return edit_file(ptr);
    case audioMasterGetChunkFile:
        return get_chunk_file(ptr);
    case audioMasterGetInputSpeakerArrangement:
        return get_input_speaker_arrangement();
    default: // 5, set icon, open and close window, and everything above 49
        return 0;
    }
}

void vst_master::set_sample_rate(float rate) { time_info_.sampleRate = rate; }
bool vst_master::is_input_connected(int32_t) { return true; }
bool vst_master::is_output_connected(int32_t) { return true; }
bool vst_master::automate(vst_plugin* plugin, int32_t index, float value) {
    return plugin && plugin->automate(index, value);
}
bool vst_master::process_events(vst_plugin* plugin, VstEvents* events) {
    return plugin && plugin->process_events(events);
}
VstTimeInfo* vst_master::get_time() { return &time_info_; }
intptr_t vst_master::set_time(intptr_t, void*) { return 0; }
intptr_t vst_master::get_num_automatable_parameters() { return 0; }
intptr_t vst_master::get_parameter_quantization() { return 0x40000000; }
intptr_t vst_master::io_changed() { return 0; }
intptr_t vst_master::vendor_specific(vst_plugin* plugin, int32_t index, intptr_t value, void* ptr, float opt) {
    return plugin ? plugin->vendor_specific(index, value, ptr, opt) : 0;
}
intptr_t vst_master::get_language() { return english; }
intptr_t vst_master::begin_edit(int32_t) { return 0; }
intptr_t vst_master::end_edit(int32_t) { return 0; }
intptr_t vst_master::open_file_selector(void*) { return 0; }
intptr_t vst_master::close_file_selector(void*) { return 0; }
intptr_t vst_master::get_input_speaker_arrangement() { return 0; }
intptr_t vst_master::edit_file(void*) { return 0; }
intptr_t vst_master::get_chunk_file(void*) { return 0; }
intptr_t vst_master::get_output_speaker_arrangement(intptr_t, void*) { return 0; }
void vst_master::set_output_sample_rate(float) {}
intptr_t vst_master::offline_start(void*, intptr_t, int32_t) { return 0; }
intptr_t vst_master::offline_read(void*, intptr_t, bool) { return 0; }
intptr_t vst_master::offline_write(void*, intptr_t) { return 0; }
intptr_t vst_master::offline_get_current_pass() { return 0; }
intptr_t vst_master::offline_get_current_meta_pass() { return 0; }
intptr_t vst_master::get_automation_state() { return 0; }
intptr_t vst_master::get_current_process_level() { return 0; }
intptr_t vst_master::will_replace_or_accumulate() { return 0; }
intptr_t vst_master::get_output_latency() { return 0; }
intptr_t vst_master::get_input_latency() { return 0; }
intptr_t vst_master::get_current_id() { return 0; }

bool vst_master::get_vendor_string(char* text) {
    if (!text) return false;
    std::strcpy(text, vendor_string);
    return true;
}

intptr_t vst_master::get_vendor_version() { return host_vendor_version; }

bool vst_master::get_product_string(char* text) {
    if (!text) return false;
    std::strcpy(text, product_string);
    return true;
}

intptr_t vst_master::tempo_at(intptr_t) { return static_cast<intptr_t>(time_info_.tempo * 10000.0); }
intptr_t vst_master::get_version() { return host_version; }
intptr_t vst_master::get_previous_plug() { return -1; }
intptr_t vst_master::get_next_plug() { return -1; }

// The block size is the effect slot's to tell (effSetBlockSize); 0 means "not known here",
// so a plug-in keeps the size it was given instead of taking a made-up one.
intptr_t vst_master::get_block_size() { return 0; }

// A plug-in asking for the rate takes the answer as the rate, so the answer is the rate.
intptr_t vst_master::get_sample_rate(vst_plugin*) { return static_cast<intptr_t>(time_info_.sampleRate); }

bool vst_master::size_window(vst_plugin* plugin, int32_t width, int32_t height) {
    return plugin && plugin->size_window(width, height);
}
bool vst_master::need_idle(vst_plugin* plugin) { return plugin && plugin->need_idle(); }

bool vst_master::can_do(const char* text) {
    if (!text) return false;
    const std::string_view asked(text);
    return asked == "sendVstMidiEvent" || asked == "receiveVstMidiEvent" || asked == "sizeWindow";
}

bool vst_master::want_midi(vst_plugin* plugin, intptr_t) { return plugin && plugin->want_midi(); }

void vst_master::idle() {
    // A plug-in that asks for idle from inside its own idle would wait on the lock it holds.
    thread_local bool idling = false;
    if (idling) return;
    struct leave_idle {
        ~leave_idle() { idling = false; }
    } leave;
    idling = true;
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(plugins_lock_);
    for (vst_plugin* plugin : plugins_) plugin->idle();
}

intptr_t vst_master::get_directory(vst_plugin* plugin) { return plugin ? plugin->get_directory() : 0; }
bool vst_master::update_display(vst_plugin* plugin) { return plugin && plugin->update_display(); }

void vst_master::add_plugin(vst_plugin* plugin) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(plugins_lock_);
    plugins_.push_back(plugin);
}

void vst_master::remove_plugin(vst_plugin* plugin) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(plugins_lock_);
    auto it = std::find(plugins_.begin(), plugins_.end(), plugin);
    if (it != plugins_.end()) plugins_.erase(it);
}

} // namespace vst
