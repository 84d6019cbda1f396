#pragma once
// The one object through which the plug-in object, the editor and the loaders reach the
// sound engine of one plug-in instance. It owns the current project, the engine's five
// locks, the enabled MIDI ports, a worker task for layer jobs and the queue of program-change
// loads. The host's audio thread calls process once per block; everything else runs on the
// GUI thread, a loader thread or the job task.
//
// Lock order: outer, process, MIDI, parameter lock, critical section; then the project's,
// the layer sets', the layers' and the mixer's own. Structural edits take all five, so the
// audio thread renders silence while they run instead of waiting for them. A layer put in
// (a program change's above all) is the exception: it leaves the three the block and the
// host's messages try free, so that every voice plays on and every message reaches its block.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/containers/bounded_queue.h"
#include "base/containers/latest_values.h"
#include "base/sync/async_task.h"
#include "base/sync/periodic_thread.h"
#include "engine/engine_locks.h"
#include "engine/engine_settings.h"
#include "engine/layer/layer_changes.h"
#include "engine/layer/layer_retirement.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/recent_information_list.h"
#include "engine/program_change_queue.h"
#include "engine/retirement_gate.h"
#include "fx/core/parameter_reading.h"

class project_chunk_format;

namespace quendel::filez {
class audio_pools;
class audio_load_context;
}

class sampler_engine final : public dsp::sampler::layer_retirement {
public:
    static constexpr int32_t midi_port_count = 32;
    static constexpr int32_t midi_channel_count = 16;
    static constexpr std::size_t recent_search_count = 20;
    static constexpr std::size_t project_chunk_reserve = 1000000;
    static constexpr std::size_t new_project_multis = 16;
    // Host messages that can wait while an edit holds the MIDI lock: more than a host sends
    // in many blocks.
    static constexpr std::size_t waiting_midi_capacity = 4096;

    // The objects the engine hands on; it owns none of them.
    struct services {
        // To every project, layer set and layer.
        dsp::sampler::multi_host_objects host;
        // Finds and reads the layers that MIDI program changes ask for; none: they load nothing.
        dsp::sampler::program_change_loader* program_loader = nullptr;
        // The process-wide audio pools: after layers were deleted on the job task, samples
        // only the pools still hold go and the pools are topped up. None: nothing of that.
        quendel::filez::audio_pools* pools = nullptr;
        // How often the engine's own housekeeper thread runs housekeeping; 0: only when a
        // caller asks for it.
        uint32_t housekeeping_interval_ms = 0;
    };

    // A project named "new project" (reference pitch 440 Hz, tempo 120) of sixteen empty
    // layer sets, its outputs built; the job task running.
    sampler_engine(const sampler_engine_settings& settings, float sample_rate, const services& with);
    sampler_engine(const sampler_engine&) = delete;
    sampler_engine& operator=(const sampler_engine&) = delete;
    // Stops the job task (a layer it is deleting is deleted first), then deletes the project.
    ~sampler_engine();

    // ---- audio thread ------------------------------------------------------------------------
    // One block. Never waits for an edit: while one holds the engine, the first
    // mono + 2 x stereo output channels are written silent. The host messages that waited for
    // the MIDI lock are handed on first. Then, unless an edit holds the engine by now, every
    // waiting program change is requested for loading.
    // offline: the host renders faster than real time and said so; reads of disk pages then
    // wait instead of playing silence, and the voice pools grow before the block (and before a
    // voice) that needs them, so that no note is refused. The block renders in parts cut at
    // its program changes: after each part the programs its layers took load on this thread
    // and go in place, so that each is there from its message's frame and a render repeats.
    void process(float* const* outputs, int32_t frames, bool offline = false);

    // ---- housekeeping (a host thread that is not the audio thread) ------------------------------
    // Tops the voice pools up when their spare runs low, logs what the rendering threads only
    // noted (failed renders, late workers, voices without sample data or refused for want of
    // pool blocks, failed script calls) and frees what the block let go of: the data of
    // released samples and the play lists of stopped MIDI tracks; gives the performance
    // scripts room for their next calls. Critical section, only tried: while another holds it
    // (a long walk, or the editor's work waiting for the person) the logs and the frees wait
    // for the next round, and the host's idle call that runs this never waits. Never holds up
    // a block. With a housekeeping interval in its services, the engine's own housekeeper
    // thread runs it at that rate too, so nothing depends on a host that idles the plug-in.
    void housekeeping();

    // ---- MIDI (host thread, before the block it belongs to) ------------------------------------
    // A message of the host's block: its offset is the frame in the next process call. Ports
    // that are not enabled are ignored; with the project's MIDI thru on, the message also goes
    // back out through the automation receiver. Never waits for an edit: while one holds the
    // MIDI lock, or messages wait already, the message waits in a bounded lock-free queue that
    // the next block (or the next call that finds the lock free) hands on first, in order. A
    // message handed on after its block has passed comes at the start of the block it reaches.
    // Only a full queue (a host flooding the plug-in during an edit) waits for the lock.
    // The messages after a program change wait for the block too, which hands them on before
    // it renders: the layers they are for may be replaced at the change (offline, at its frame).
    void receive_midi(int32_t port, const midi::midi_message& message);
    std::size_t get_waiting_midi_count() const noexcept { return waiting_midi_count_.load(std::memory_order_relaxed); }
    // A host parameter (0..127) took a value, from any thread. Never waits for an edit: while
    // one holds the parameter lock, the latest value of each parameter waits for the next
    // block (or the next call that finds the lock free), which hands the waiting ones on in
    // parameter order. Other numbers are ignored.
    void set_host_parameter(int32_t number, float value);
    bool has_waiting_parameters() const noexcept { return waiting_parameters_.any(); }
    // Any thread: the host's last value of the parameter still waits for a block to take it into
    // its targets. Until then the parameter is the host's: what a load or an assignment puts in
    // place takes that value with the next block, and no target's older value replaces it.
    bool host_value_waits(int32_t number) const noexcept;
    // The editor's on-screen keyboard and the custom-control buttons.
    void receive_keyboard_midi(const midi::midi_message& message);

    // ---- queries (critical section) -------------------------------------------------------------
    // Id 0: the project's selected layer; otherwise the layer with that id in any set (the
    // first, in the sets' order, should two have it).
    dsp::sampler::layer_audio* get_layer(int32_t id);
    // As get_layer, answered from the lookup, without the section, while it stands.
    dsp::sampler::layer_audio* get_layer(int32_t id, dsp::sampler::layer_lookup& lookup);
    // The selected layers of the project's selected set; 0 without a selected set.
    int32_t count_selected_layers();
    // The first enabled (port, channel) that no layer listens on; (0, 15) when all are taken.
    std::pair<int32_t, int32_t> find_free_midi_channel();
    // Outer lock.
    std::string get_library_filter();
    // Process lock: the first layer id, over all sets, with a program change waiting, or 0.
    int32_t next_pending_program_change();

    // ---- structural edits (all locks unless said otherwise) ----------------------------------
    // Every edit that removes objects deletes them after the locks are released: a block or a
    // host message never waits while an edit frees memory.
    // Installs the project (a null one is ignored), made for the engine's current sample
    // rate, outputs and block size before any lock is taken; a block or a message call sees
    // the old project or the new one, whole. The old project is deleted on the calling thread
    // once the locks are released: no block or message call can hold it any more.
    void assign_project(std::unique_ptr<project>&& loaded);
    // A new empty project at the engine's rate and outputs: what an instance starts with.
    std::unique_ptr<project> make_new_project() const;
    // The project's replace_multi and merge_multi.
    void replace_layer_set(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set);
    void append_layer_set(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set);
    // Puts the layer, with a new id, in place of the layer with replace_id (which is
    // deleted on the job task) or, for 0, at the end of the selected set. A replace id
    // that no set holds sends the new layer to the job task to be deleted. Returns the id
    // the layer took, or 0 when it went to the job task. Outer lock and critical section;
    // the block and the messages wait only for the relink under the project's and the set's
    // locks (all locks when the replaced layer's channel is refitted to another layout).
    int32_t insert_layer(int32_t replace_id, std::unique_ptr<dsp::sampler::layer_audio>&& layer);
    void add_layer(std::unique_ptr<dsp::sampler::layer_audio>&& layer) { insert_layer(0, std::move(layer)); }
    // A selected layer named "new layer" on the first free MIDI input, in the selected set.
    dsp::sampler::layer_audio* new_layer();
    void delete_selected_layers();
    // All locks: the project drops the custom channels, the buses, or both (custom channels
    // first, in one locked section) that nothing uses, and the assignments left without target.
    void remove_unused_custom_channels();
    void remove_unused_bus_channels();
    void remove_unused_bus_and_custom_channels();
    void reset_hard();
    void reset_all_layers();
    // On the calling thread. All locks: every layer stops, every zone lets go of its sample and
    // the pools drop what no one holds any more; the audio thread renders silence meanwhile.
    // Then every zone loads its sample again from its layer's data source (what the RAM cleaner
    // released stays out) while the layers play on, found with no lock held: no block and no
    // host call waits for the files or for a question about a missing one. The locks go on
    // every path. The pools are topped up afterwards.
    void reload_samples(quendel::filez::audio_load_context& context);
    // Every layer hard-reset under all locks; then the pools, once their readers are idle,
    // drop every sample that only they still hold.
    void purge_unused_samples();
    // All locks: the host's output channel count; the mixer fits its outputs to it.
    void set_output_channel_count(int32_t channel_count);
    // All locks, outside the audio thread: the largest block the host will ask for; the
    // project's buffers (and those of every project installed later) are made for it.
    void set_block_size(uint64_t frames);
    // Process and parameter lock: the host's sample rate, for the project and every project
    // installed later. Rates that are not positive and finite are ignored.
    void set_sample_rate(float rate);
    uint64_t get_block_size() const noexcept { return block_size_; }

    // ---- project chunks ------------------------------------------------------------------------
    // Empty bytes change nothing. Errors of the reader pass unchanged; an error that is no
    // err::exception while the project is installed or its outputs fitted becomes an
    // err::runtime_error.
    void load_project_chunk(std::string_view bytes, project_chunk_format& format);
    // Critical section: the string holds the project's chunk alone; returns its size.
    std::size_t save_project_chunk(std::string& out, project_chunk_format& format);

    // ---- browser search text (GUI thread) --------------------------------------------------------
    // A text that is not empty also goes to the front of the recent texts.
    void set_search_text(const std::string& text);
    const std::string& get_search_text() const noexcept { return search_text_; }
    std::vector<std::string> get_recent_search_texts() const { return recent_searches_.get_items(); }

    // ---- automation of the editor's controls (sampler_engine_automation.cpp) --------------------
    // Flags bit 0: the target exists and has a value; bit 2: it stands for several objects with
    // different values.
    struct automation_reading {
        int32_t flags = 0;
        double value = 0.0;
    };
    // Outer lock only, for one call. Layer targets (layer id 0: the selected layer); the
    // project's own targets (mixer, types 6 and 7) read as flags 0 and take no value here.
    void set_automation_value(const dsp::sampler::automation_item& target, float x);
    automation_reading get_automation_value(const dsp::sampler::automation_item& target);
    // Critical section: what a host shows of the target when it is an effect's parameter (its
    // names and its value now, as the effect's view shows it); false for any other target.
    bool read_effect_parameter(const dsp::sampler::automation_item& target, dsp::sampler::effect_parameter_view& view);
    // Critical section: table[n] becomes 1 for every host parameter n used by an assignment of
    // the project or of any layer; for every source number n of the kind used in the target's
    // container (the project's for types 6 and 7, else the selected layer's). 128 entries;
    // numbers outside 0..127 are not marked.
    void mark_used_host_parameters(uint8_t* table);
    // Outer lock only: table[n] becomes 1 for every host parameter n that an edit of the
    // target changes (set_automation_value reports its new value to the host).
    void mark_edited_host_parameters(const dsp::sampler::automation_item& target, uint8_t* table);
    // Critical section: the assignment the host's parameter list names host parameter n after
    // (project::find_host_assignment); false when none. The digest of all of them.
    bool find_host_parameter_assignment(int32_t number, dsp::sampler::automation_item& found);
    uint64_t host_assignment_digest();
    // The same, only tried: false (digest untouched) while another holds the section.
    bool try_host_assignment_digest(uint64_t& digest);
    void mark_used_sources(const dsp::sampler::automation_item& target, int32_t kind, uint8_t* table);
    // Critical section: the target's first assignment of the kind (-1 any) into found; false
    // when none (or no selected layer for a layer target).
    bool find_automation_assignment(const dsp::sampler::automation_item& target, int32_t kind,
                                    dsp::sampler::automation_item& found);
    bool find_automation_learn(const dsp::sampler::automation_item& target, int32_t kind);
    // Outer lock: a command record of the automation menu (its kind word is the command).
    void apply_automation_command(const dsp::sampler::automation_item& command);
    // No engine lock held: the host parameters that automation fed back go to the host (the
    // two edits above do it themselves once they let go of the lock).
    void deliver_host_parameters();
    // Critical section, then the outer lock: the value host parameter n has from its target,
    // the target's value mapped back through the assignment the host's names come from
    // (find_host_parameter_assignment); false without one, or when its target holds no value.
    bool read_host_parameter(int32_t number, float& value);
    // No engine lock held: every host parameter an assignment drives follows its target
    // (read_host_parameter), through the automation receiver's host_parameter_follows. The
    // installs of projects, layer sets and layers, the deletion of layers and the automation
    // commands call it once their locks are let go, so that a parameter reads its target's
    // value from the moment it is assigned or loaded. A parameter whose host value still waits
    // for its block (host_value_waits, or queued for its target's layer) keeps the host's value,
    // as does one the host or an edit sets while its target is read.
    void follow_host_parameter_targets();

    // ---- members read directly --------------------------------------------------------------
    // Never null. Hold one of the engine's locks while using it on a thread other than the
    // one that installs projects: a project is deleted once no lock can cover it any more.
    project& get_project() noexcept { return current(); }
    dsp::sampler::ranked_spin_lock& get_outer_lock() noexcept { return outer_lock_; }
    dsp::sampler::ranked_spin_lock& get_process_lock() noexcept { return process_lock_; }
    dsp::sampler::ranked_spin_lock& get_midi_lock() noexcept { return midi_lock_; }
    dsp::sampler::ranked_spin_lock& get_parameter_lock() noexcept { return parameter_lock_; }
    dsp::sampler::ranked_section& get_critical_section() noexcept { return section_; }

    // Bit n set when MIDI port n is enabled; port 0 alone at first.
    uint32_t get_midi_port_mask() const noexcept { return midi_port_mask_.load(std::memory_order_relaxed); }
    bool is_midi_port_enabled(int32_t port) const noexcept;
    // Ports outside 0..31 are ignored.
    void set_midi_port_enabled(int32_t port, bool enabled) noexcept;

    const sampler_engine_settings& get_settings() const noexcept { return settings_; }
    const services& get_services() const noexcept { return services_; }
    int32_t get_stereo_outputs() const noexcept { return settings_.stereo_outputs; }
    int32_t get_mono_outputs() const noexcept { return settings_.mono_outputs; }
    bool is_surround() const noexcept { return settings_.surround_mode; }
    float get_sample_rate() const noexcept { return sample_rate_.load(std::memory_order_relaxed); }
    // -1 until the host tells its channel count.
    int32_t get_output_channel_count() const noexcept { return host_output_channels_.load(std::memory_order_relaxed); }
    // Grows by one with every structural edit: the editor compares it to notice changes.
    int32_t get_change_counter() const noexcept { return change_counter_.load(std::memory_order_acquire); }

    synchronization::async_task_ex& get_job_task() noexcept { return job_task_; }
    // An open editor's gate (null: none). Replaced layers and projects wait for it.
    void set_retirement_gate(dsp::sampler::retirement_gate* gate) noexcept { gate_.store(gate, std::memory_order_release); }
    // The deletion of replaced layers: to the gate, else to the job task.
    void retire_layers(const memory::intrusive_ptr<dsp::sampler::layer_destructor_job>& job) override;
    quendel::filez::audio_pools* get_layer_pools() const noexcept override { return services_.pools; }
    dsp::sampler::program_change_queue& get_program_changes() noexcept { return program_changes_; }

private:
    using all_locks = dsp::sampler::ordered_hold<dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_spin_lock,
                                                 dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_spin_lock,
                                                 dsp::sampler::ranked_section>;

    // A host message waiting for the MIDI lock, with the block it came for.
    struct waiting_midi {
        int32_t port = 0;
        midi::midi_message message;
        uint64_t block = 0;
    };
    // A host message held back behind a program change, with its frame counted in the frames
    // the engine has rendered.
    struct held_midi {
        int32_t port = 0;
        midi::midi_message message;
        uint64_t at = 0;
    };
    static constexpr std::size_t held_midi_capacity = 4096;

    project& current() const noexcept { return *project_.load(std::memory_order_acquire); }
    all_locks hold_all();
    quendel::filez::audio_pools* sample_pools() const noexcept;
    // The MIDI lock held: the message to the project (and back out for MIDI thru), or held
    // back behind a program change.
    void deliver_midi(int32_t port, const midi::midi_message& message);
    // The MIDI lock held: the message kept with those held back; false when they fill the room.
    bool hold_midi(int32_t port, const midi::midi_message& message) noexcept;
    // The MIDI lock held: the message to the project; after a program change the messages
    // that follow are held back.
    void pass_midi(int32_t port, const midi::midi_message& message);
    // The MIDI lock held: every waiting message, in order.
    void deliver_waiting_midi();
    // The process and MIDI locks held: the messages held back go to the project in order, all
    // of them or up to and including the next program change.
    void release_held_midi(bool all);
    // A block (or the rest of one) rendered offline, in parts cut at its program changes.
    void process_offline(float* const* outputs, int32_t frames);
    // Offline, between the parts of a block, no engine lock held: the programs that the layers
    // took load here and go in place of them.
    void install_program_changes_now();
    // The parameter lock held: every waiting parameter value.
    void deliver_waiting_parameters();
    // At a block's start: the waiting host values reach their layers, and the count of host
    // values set so far is what the block takes in (none where the parameter lock was busy).
    std::optional<uint64_t> deliver_host_values();
    // Frames from `from` on.
    void clear_outputs(float* const* outputs, int32_t frames, int32_t from = 0) const noexcept;
    void queue_program_changes() noexcept;
    void bump_change_counter() noexcept { change_counter_.fetch_add(1, std::memory_order_acq_rel); }
    // insert_layer's install, which returns under the outer lock.
    int32_t place_layer(int32_t replace_id, std::unique_ptr<dsp::sampler::layer_audio>&& layer);
    // Any thread, once the value is queued for the block (or waits for the parameter lock): the
    // parameter's value counts as set now.
    void stamp_host_value(int32_t number) noexcept;
    // The parameter lock held: every host value that still waits for its block goes to what is
    // put in place now (give(number, value): a layer, a set or a project its queueing never
    // reached), and waits again for the next block.
    template <class Give>
    void give_waiting_host_values(Give&& give) {
        for (int32_t n = 0; n < host_parameter_count; ++n) {
            if (!host_value_waits(n)) continue;
            give(n, host_values_[std::size_t(n)].load(std::memory_order_relaxed));
            stamp_host_value(n);
        }
    }
    // Outer lock only: the parameter's target value, unless a host value of it waits in the
    // target's layer for the layer's next block (false, as without a value).
    bool read_followed_target(const dsp::sampler::automation_item& assigned, float& value);

    // The current project's layers by id, for get_layer: the editor's rows look theirs up many
    // times a pass. Made again once the layer change count or the project moved (each change
    // of a set's layers or of an id in a set moves the count). Under the section.
    struct layer_index {
        uint64_t count = 0;
        const project* of = nullptr;
        // Sorted by id; of equal ids the first in the sets' order comes first.
        std::vector<std::pair<int32_t, dsp::sampler::layer_audio*>> by_id;
    };
    dsp::sampler::layer_audio* find_indexed_layer(int32_t id);

    const sampler_engine_settings settings_;
    std::atomic<float> sample_rate_;
    dsp::sampler::ranked_spin_lock outer_lock_{dsp::sampler::lock_rank::engine_outer};
    dsp::sampler::ranked_spin_lock process_lock_{dsp::sampler::lock_rank::engine_process};
    dsp::sampler::ranked_spin_lock midi_lock_{dsp::sampler::lock_rank::engine_midi};
    dsp::sampler::ranked_spin_lock parameter_lock_{dsp::sampler::lock_rank::engine_parameter};
    dsp::sampler::ranked_section section_{dsp::sampler::lock_rank::engine_section};
    layer_index layer_index_;
    std::string search_text_;
    recent_information_list<std::string> recent_searches_{recent_search_count};
    const services services_;
    std::atomic<int32_t> host_output_channels_{-1};
    std::atomic<uint32_t> midi_port_mask_{1};
    std::atomic<int32_t> change_counter_{0};
    // Blocks begun; a waiting message stamped with an earlier count missed its block.
    std::atomic<uint64_t> blocks_{0};
    Container::bounded_queue<waiting_midi> waiting_midi_{waiting_midi_capacity};
    std::atomic<std::size_t> waiting_midi_count_{0};
    // Under the MIDI lock: the messages held back behind a program change (from held_head_ on,
    // room reserved for held_midi_capacity), and whether the next ones are held too.
    std::vector<held_midi> held_midi_;
    std::size_t held_head_ = 0;
    // Read without the lock too, as a hint, like the waiting count.
    std::atomic<bool> holding_midi_{false};
    // A program change that went to the project, at that frame of the frames rendered: an
    // offline block's part ends there.
    bool change_pending_ = false;
    uint64_t change_at_ = 0;
    // Every frame the engine rendered, in blocks and their parts; written by the block.
    std::atomic<uint64_t> frames_rendered_{0};
    static constexpr int32_t host_parameter_count = 128;
    Container::latest_values<float, host_parameter_count> waiting_parameters_;
    // The host's latest value of each parameter, and the count of host values set so far when it
    // was queued; a block takes every value counted before it began, and stores that count when
    // it has (host_values_taken_).
    std::array<std::atomic<float>, host_parameter_count> host_values_{};
    std::array<std::atomic<uint64_t>, host_parameter_count> host_value_counts_{};
    std::atomic<uint64_t> host_values_set_{0};
    std::atomic<uint64_t> host_values_taken_{0};
    uint64_t block_size_ = 0; // under all locks
    synchronization::async_task_ex job_task_;
    // Its load jobs point into it: the destructor stops the task before the queue goes.
    dsp::sampler::program_change_queue program_changes_;
    // Owned. Never null between construction and destruction; changed only under all locks.
    std::atomic<project*> project_{nullptr};
    std::atomic<dsp::sampler::retirement_gate*> gate_{nullptr};
    // Last: stops before anything it touches goes.
    memory::intrusive_ptr<synchronization::periodic_thread> housekeeper_;
};
