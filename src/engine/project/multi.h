#pragma once
// A layer set: an ordered, named list of layers with its own volume, transpose and reference
// pitch. The project plays all its sets at once; each block a set turns its layers into work
// items for the dispatcher. The set keeps its layers' shared context (project, mixer, release
// queue, outputs, sample rate) in step.
//
// Lock order: process lock, MIDI lock, parameter lock, list section, edit section, then the
// layers' own locks. The audio thread takes the process lock for its block and the MIDI lock for
// host MIDI (effProcessEvents comes on it); every change of the list takes both. The list
// section is the editor's and the loaders': their walks never hold up a block or a message.
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "base/files/filepath.h"
#include "base/sync/locks.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_host_objects.h"
#include "fx/core/parameter_values.h"
#include "script/patch_info.h"
#include "voice/smoothed_value.h"

class project;
class automation_receiver;
class media_synchronization;

namespace oberlune {
class global_data;
}
namespace vst {
class vst_master;
class vst_library_pool;
} // namespace vst
namespace synchronization {
class async_task_ex;
}
namespace quendel::filez {
class audio_load_context;
class audio_pools;
} // namespace quendel::filez

namespace dsp::sampler {

class layer_dispatcher;
class layer_retirement;
class layer_destructor_job;
class layer_update_source;
class obl_gui_vst_fx_gui;

class multi {
public:
    static constexpr uint32_t flag_tune_by_reference_pitch = 0x1;
    // Note-ons reach only the selected layers of the set.
    static constexpr uint32_t flag_selected_only = 0x2;

    // A new, empty set.
    explicit multi(const multi_host_objects& host);
    // A set read from a file; the reference pitch is held to 380..500 Hz.
    multi(std::string name, std::string info_text, int32_t value, float volume_db, float transpose,
          float reference_pitch, int32_t index, const multi_host_objects& host);
    multi(const multi&) = delete;
    multi& operator=(const multi&) = delete;
    // Deletes every layer, in list order.
    ~multi();

    // ---- list queries --------------------------------------------------------------------
    // Throws err::runtime_error for an index at or past the count.
    layer_audio& operator[](std::size_t index);
    int32_t size() const noexcept;
    layer_audio* find_layer(int32_t id) noexcept;
    // The list node that holds the layer, for the node operations below; null for a layer
    // of another set.
    layer_node* node_of(const layer_audio& layer) noexcept;
    int32_t max_layer_id();
    uint32_t count_selected_layers();
    // The selected layer when exactly one is selected, else null.
    layer_audio* get_selected_layer();
    int32_t index_of_selected_layer();
    void deselect_all_layers() noexcept;
    void select_first_layer();
    bool is_modified();
    void clear_modified();
    bool is_midi_input_used(int32_t port, int32_t channel);
    bool any_layer_changed();
    void set_all_layers_changed(uint8_t value);
    // True when no layer holds a zone.
    bool is_empty();
    bool is_host_parameter_assigned(int32_t parameter);
    // marks[n] becomes 1 for every host parameter n (0..127) a layer assigns.
    void mark_assigned_host_parameters(uint8_t* marks);
    // The first layer's first item of host parameter n; false when none.
    bool find_host_assignment(int32_t number, dsp::sampler::automation_item& found);
    uint64_t host_assignment_digest();
    bool is_bus_used(int32_t bus_id);
    bool is_output_used(int32_t output_id);
    // Every layer marked modified, its alternates' counters restarted.
    void restart_alternates();
    // Visits every layer in list order under the list section.
    template <class F>
    void for_each_layer(F&& visit) {
        synchronization::scoped_lock<synchronization::critical_section> hold(list_section_);
        for (layer_audio& layer : layers_) visit(layer);
    }
    // The same inside the block, under the set's process lock as push_work takes it.
    template <class F>
    void for_each_layer_in_block(F&& visit) {
        synchronization::scoped_lock<synchronization::spin_lock> hold(process_lock_);
        for (layer_audio& layer : layers_) visit(layer);
    }
    // Whether a layer of the set answers to the key as its layer keyswitch. Called by note-on
    // inside the block, which the list edits wait for; takes no lock.
    bool answers_layer_keyswitch(int32_t key) const noexcept;
    // The id of the first layer with a program change waiting, or 0.
    int32_t find_pending_program_change();
    // That layer itself, or null.
    layer_audio* find_pending_program_layer();

    // ---- shared context, handed to every layer --------------------------------------------
    void set_project(::project* owner);
    void set_mixer(dsp::mixer::mixer* m);
    void set_outputs(deferred_release_queue* queue, int32_t stereo_outputs, int32_t mono_outputs);
    void set_sample_rate(float rate);
    // The place the project gives the set in its list.
    void set_index(int32_t index);

    // ---- structure (all locks unless said otherwise) ----------------------------------------
    // Takes the layer in at the end and gives it a project-unique id; its update and
    // performance scripts run first (ready_scripts). A null layer does nothing. Refused with err::overflow_error, the layer left with the caller, when the
    // project (or a set of no project) would hold more layers than one block can carry.
    void append_layer(std::unique_ptr<layer_audio>&& layer);
    // Moves another set's layer node to the end of this set; the layer keeps its id. Refused
    // like append_layer when it would bring a project past the limit.
    void adopt_layer(layer_node* node);
    // Moves every layer of this set, in order, to the end of the target, whose own layers
    // lose their selected marks. Refused as a whole when the target's project cannot take them.
    void merge_into(multi& target);
    // Edit section: readies a layer to replace the layer with replace_id (it takes the old
    // layer's number and keep-on-replace flags), or to be added as a new one; then its scripts
    // run (ready_scripts), outside the section.
    void prepare_layer(int32_t replace_id, layer_audio& layer);
    // Moves the one layer of incoming in place of the layer with replace_id, which moves into
    // replaced for the caller to retire once it has let go of its locks; with an id no layer
    // has, appends it (refused like append_layer). Nothing is allocated or freed: the list
    // only relinks nodes the caller made.
    void insert_layer(int32_t replace_id, layer_list& incoming, layer_destructor_job& replaced);
    // Takes every selected layer out of the set: into removed, for the caller to delete once
    // it has let go of its locks, or without it deleted here and now.
    void delete_selected_layers(layer_list* removed = nullptr);
    // Every layer's hard reset (all locks) or soft reset (MIDI lock).
    void reset_hard();
    void reset_soft();
    // Parameter lock: every layer queues the change for its next block.
    void set_host_parameter(int32_t parameter, float value);
    // All locks: every layer lets go of its zones' samples. List section: every layer loads
    // them again (the layer holds off only its own blocks, and only to take them in).
    void release_sample_data();
    void reload_sample_data(quendel::filez::audio_load_context& context);
    // All locks: every layer lets go of, or loads again, its section effects' data.
    void release_effect_data();
    void reload_effect_data(quendel::filez::audio_load_context* context);
    // Edit section: every layer drops the automation items whose target is gone.
    void drop_dangling_automation();
    void move_layer_before(layer_node* position, layer_node* moving);
    void move_layer_after(layer_node* position, layer_node* moving);

    // ---- MIDI (MIDI lock) ------------------------------------------------------------------
    // Every layer takes the message through its input filter (port and channel), or, from the
    // on-screen keyboard, without it; note-ons reach only the selected layers while the set
    // plays only those.
    void receive_midi(int32_t port, const midi::midi_message& message);
    void receive_keyboard_midi(const midi::midi_message& message);
    const values::pitch<-60, 60, 100>& get_transpose_value() const noexcept { return transpose_; }

    // ---- block --------------------------------------------------------------------------
    // Audio thread, process lock: works out the block gains and pushes one item per layer
    // (idle for a disabled layer). A full ring throws Container::error::fifo_stack_overflow.
    void push_work(int32_t frames, layer_dispatcher& dispatcher);

    // ---- settings -----------------------------------------------------------------------
    const std::string& get_name() const noexcept { return name_; }
    // Editor thread, inside the engine's critical section: a save gives the set its file's name.
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& get_text() const noexcept { return text_; }
    int32_t get_value() const noexcept { return value_; }
    int32_t get_index() const noexcept { return index_; }
    float get_volume() const noexcept { return volume_ramp_.get_value().get(); }
    float get_transpose() const noexcept { return transpose_.get(); }
    float get_reference_pitch() const noexcept { return reference_pitch_.get(); }
    float get_tuning_factor() const noexcept { return tuning_factor_; }
    uint32_t get_flags() const noexcept { return flags_; }
    void set_flags(uint32_t flags) noexcept { flags_ = flags; }
    // The pitch factor from the pitch unit (flag bit 0): reference pitch / 440 in hertz, else
    // the transpose's ratio.
    void update_tuning_factor() noexcept;
    // Editor thread. The volume from a control value 0..1, as the project's: a gain that
    // differs from the last one asked for starts a ramp at the next block. The set is marked
    // changed either way. True when a ramp was asked for.
    bool set_volume_normalized(float x) noexcept;
    const gain_ramp& get_volume_ramp() const noexcept { return volume_ramp_; }
    // The descriptive texts saved with the set; its name is the set's own.
    patch_info& get_info() noexcept { return info_; }
    const patch_info& get_info() const noexcept { return info_; }
    float get_sample_rate() const noexcept { return sample_rate_; }
    bool is_set_modified() const noexcept { return modified_ != 0; }
    void set_modified() noexcept { modified_ = 1; }
    float get_block_start_gain() const noexcept { return block_gains_[0]; }
    float get_block_end_gain() const noexcept { return block_gains_[1]; }
    const multi_host_objects& get_host_objects() const noexcept { return host_; }
    // The file the set was loaded from or saved to (the browser sets it after a load), and the
    // URL by which the layer-set preset menu knows that file; editor thread.
    const files::filepath& get_file_path() const noexcept { return file_path_; }
    void set_file_path(const files::filepath& path) { file_path_ = path; }
    const std::string& get_preset_url() const noexcept { return preset_url_; }
    void set_preset_url(const std::string& url) { preset_url_ = url; }
    // The same without allocating or freeing: for callers inside an engine lock, which free
    // the old value (now in the argument) after they left it.
    void exchange_file_path(files::filepath& path) noexcept { std::swap(file_path_, path); }
    void exchange_preset_url(std::string& url) noexcept { preset_url_.swap(url); }

    ::project* get_project() const noexcept { return project_; }
    dsp::mixer::mixer* get_mixer() const noexcept { return mixer_; }
    deferred_release_queue* get_release_queue() const noexcept { return release_queue_; }
    int32_t get_stereo_outputs() const noexcept { return stereo_outputs_; }
    int32_t get_mono_outputs() const noexcept { return mono_outputs_; }

    // For the project's limit check: the length of the layer list.
    uint64_t get_layer_count() const noexcept { return layer_count_.load(std::memory_order_relaxed); }

    // The set's locks, for the project, which takes them after its own.
    synchronization::spin_lock& get_process_lock() noexcept { return process_lock_; }
    synchronization::critical_section& get_list_section() noexcept { return list_section_; }
    synchronization::critical_section& get_edit_section() noexcept { return edit_section_; }

private:
    friend void multi_set_master_tune(multi& set, float x) noexcept;
    friend void multi_set_reference_pitch(multi& set, float x) noexcept;
    class all_locks;

    void take_in(layer_audio& layer);
    // Before a layer joins the list, on the calling thread (never the audio thread): the update
    // scripts of its product that it has not had, then its performance script is loaded again.
    void ready_scripts(layer_audio& layer);
    void ensure_room(uint64_t added, const multi* from, const char* operation) const;
    layer_list::iterator find_node(int32_t id) noexcept;
    layer_list::iterator find_replaced(int32_t replace_id) noexcept;
    void move_node(layer_list::iterator before, layer_node* moving);

    std::string name_;
    std::atomic<uint64_t> layer_count_{0};
    layer_list layers_;
    gain_ramp volume_ramp_;
    // As the project's: the gain last asked for and the request the next block takes.
    float volume_target_ = std::numeric_limits<float>::quiet_NaN();
    std::atomic<float> volume_request_{std::numeric_limits<float>::quiet_NaN()};
    values::pitch<-60, 60, 100> transpose_;
    values::straight_float<380, 500, 100> reference_pitch_;
    float tuning_factor_ = 1.0f;
    std::string text_;
    int32_t value_ = 0;
    int32_t stereo_outputs_ = 0;
    int32_t mono_outputs_ = 0;
    deferred_release_queue* release_queue_ = nullptr;
    ::project* project_ = nullptr;
    dsp::mixer::mixer* mixer_ = nullptr;
    synchronization::spin_lock process_lock_;
    synchronization::spin_lock midi_lock_;
    synchronization::spin_lock parameter_lock_;
    synchronization::critical_section list_section_;
    synchronization::critical_section edit_section_;
    int32_t index_ = 0;
    float sample_rate_ = 44100.0f;
    uint32_t flags_ = 0;
    uint8_t modified_ = 0;
    float block_gains_[2] = {1.0f, 1.0f};
    multi_host_objects host_;
    patch_info info_;
    files::filepath file_path_;
    std::string preset_url_;
};

// Editor thread: the set's own tune and reference pitch, as the project's operations of the same
// names, by the set's own tuning-mode bit; both mark the set changed.
void multi_set_master_tune(multi& set, float x) noexcept;
void multi_set_reference_pitch(multi& set, float x) noexcept;

} // namespace dsp::sampler
