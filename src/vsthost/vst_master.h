#pragma once
// The host side that hosted plug-ins talk to: the callback every AEffect is created with, and
// the answers it gives. One master per instance of the program; the AEffect's second host word
// points at it, the first at the vst_plugin that wraps the AEffect.
#include <cstdint>
#include <vector>

#include "sys/spin_lock.h"
#include "vst/vst_interface.h"

namespace vst {

class vst_plugin;

class vst_master {
public:
    vst_master();
    virtual ~vst_master();
    vst_master(const vst_master&) = delete;
    vst_master& operator=(const vst_master&) = delete;

    // The audioMasterCallback handed to every plug-in. Never lets an exception reach the plug-in:
    // failures are logged and answered with 0.
    static intptr_t audio_master_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                          float opt);

    virtual intptr_t dispatch_audio_master(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                           float opt);

    virtual void set_sample_rate(float rate);
    virtual bool is_input_connected(int32_t pin);
    virtual bool is_output_connected(int32_t pin);
    virtual bool automate(vst_plugin* plugin, int32_t index, float value);
    virtual bool process_events(vst_plugin* plugin, VstEvents* events);
    virtual VstTimeInfo* get_time();
    virtual intptr_t set_time(intptr_t filter, void* time);
    virtual intptr_t get_num_automatable_parameters();
    virtual intptr_t get_parameter_quantization();
    virtual intptr_t io_changed();
    virtual intptr_t vendor_specific(vst_plugin* plugin, int32_t index, intptr_t value, void* ptr, float opt);
    virtual intptr_t get_language();
    virtual intptr_t begin_edit(int32_t index);
    virtual intptr_t end_edit(int32_t index);
    virtual intptr_t open_file_selector(void* selector);
    virtual intptr_t close_file_selector(void* selector);
    virtual intptr_t get_input_speaker_arrangement();
    virtual intptr_t edit_file(void* file);
    virtual intptr_t get_chunk_file(void* file);
    virtual intptr_t get_output_speaker_arrangement(intptr_t value, void* ptr);
    virtual void set_output_sample_rate(float rate);
    virtual intptr_t offline_start(void* files, intptr_t count, int32_t new_count);
    virtual intptr_t offline_read(void* task, intptr_t option, bool read_source);
    virtual intptr_t offline_write(void* task, intptr_t option);
    virtual intptr_t offline_get_current_pass();
    virtual intptr_t offline_get_current_meta_pass();
    virtual intptr_t get_automation_state();
    virtual intptr_t get_current_process_level();
    virtual intptr_t will_replace_or_accumulate();
    virtual intptr_t get_output_latency();
    virtual intptr_t get_input_latency();
    virtual intptr_t get_current_id();
    virtual bool get_vendor_string(char* text);
    virtual intptr_t get_vendor_version();
    virtual bool get_product_string(char* text);
    virtual intptr_t tempo_at(intptr_t sample_position);
    virtual intptr_t get_version();
    virtual intptr_t get_previous_plug();
    virtual intptr_t get_next_plug();
    virtual intptr_t get_block_size();
    virtual intptr_t get_sample_rate(vst_plugin* plugin);
    virtual bool size_window(vst_plugin* plugin, int32_t width, int32_t height);
    virtual bool need_idle(vst_plugin* plugin);
    virtual bool can_do(const char* text);
    virtual bool want_midi(vst_plugin* plugin, intptr_t filter);
    virtual void idle();
    virtual intptr_t get_directory(vst_plugin* plugin);
    virtual bool update_display(vst_plugin* plugin);

    // Registration of the plug-ins made with this master (their constructor and destructor).
    void add_plugin(vst_plugin* plugin);
    void remove_plugin(vst_plugin* plugin);

    // The plug-in object copies its per-block time into here.
    void set_time_info(const VstTimeInfo& info) noexcept { time_info_ = info; }
    const VstTimeInfo& get_time_info() const noexcept { return time_info_; }

private:
    VstTimeInfo time_info_;
    platform::sys::spin_lock plugins_lock_;
    std::vector<vst_plugin*> plugins_;
};

// The name of a callback opcode for log lines ("audioMasterAutomate"...); "" for 5 and above 49.
const char* audio_master_opcode_name(int32_t opcode) noexcept;

} // namespace vst
