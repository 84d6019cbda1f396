#pragma once
// MIDI program changes: after a block the engine requests a load for every layer that
// received a program change; the queue's poster thread turns the requests into jobs for the
// engine's job task, which loads the program's layer; after a later block the plug-in object
// installs each loaded layer in place of the layer that asked for it. A block rendered
// offline, which may wait, loads and installs its changes itself (install_now), each at its
// frame, so that a render repeats.
//
// The audio thread only writes requests into a ring made with the queue and raises a flag
// when a loaded layer waits: no allocation, no free, no system call, no blocking lock. The
// poster picks both up within a poll interval (a wake-up from the audio thread would be a
// system call): it makes the jobs, installs the loaded layers and deletes finished jobs. The
// job list is guarded by a spin lock held only to link or unlink jobs made or destroyed
// outside it, which the audio thread only ever tries; the job task touches only its own job.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/containers/item_list.h"
#include "base/sync/event.h"
#include "base/sync/locks.h"
#include "base/sync/periodic_thread.h"

class sampler_engine;

namespace synchronization {
class async_task_ex;
}

namespace dsp::sampler {

class layer_audio;

// Finds and reads the layer file of a program in a bank: it knows the installed libraries,
// the program folders and the layer file format. Runs on the engine's job task.
class program_change_loader {
public:
    virtual ~program_change_loader() = default;
    // Null when the bank holds no readable layer for the program. The library filter is the
    // project's (empty: the user's own program folder); the bank is 0..16383.
    virtual std::unique_ptr<layer_audio> load_program(const std::string& library_filter, int32_t bank,
                                                      int32_t program) = 0;
};

// Told around each install of loaded layers, on the poster thread (or, offline, inside the
// host's process call: in_host_call): before_install comes before the install takes any engine
// lock and after_install after every one is let go (installed: how many layers went in). The
// plug-in object holds its editor's region between the two, so the editor never shows a layer
// being replaced.
class program_change_install_observer {
public:
    virtual void before_install(bool in_host_call) = 0;
    virtual void after_install(std::size_t installed) = 0;

protected:
    ~program_change_install_observer() = default;
};

class program_change_job {
public:
    static constexpr int32_t highest_bank = 16383;
    static constexpr int32_t program_count = 128;

    program_change_job(sampler_engine& engine, int32_t layer_id, int32_t bank, int32_t program) noexcept;
    program_change_job(const program_change_job&) = delete;
    program_change_job& operator=(const program_change_job&) = delete;
    ~program_change_job();

    // Job task: loads the layer unless the job was cancelled, the layer is gone or now
    // ignores program changes, or the program is out of range. Errors of the loader leave
    // the job without a layer.
    void load(program_change_loader* loader) noexcept;

    int32_t get_layer_id() const noexcept { return layer_id_.load(std::memory_order_acquire); }
    // The layer the job was for was replaced by an earlier program's layer: the job replaces
    // that one instead.
    void retarget(int32_t layer_id) noexcept { layer_id_.store(layer_id, std::memory_order_release); }
    int32_t get_bank() const noexcept { return bank_; }
    int32_t get_program() const noexcept { return program_; }

    // Set once the load job is gone, run or dropped; the loaded layer is then readable.
    bool is_done() const noexcept { return done_.load(std::memory_order_acquire); }
    void mark_done() noexcept { done_.store(true, std::memory_order_release); }
    bool is_cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
    void cancel() noexcept { cancelled_.store(true, std::memory_order_release); }

    layer_audio* get_layer() const noexcept { return layer_.get(); }
    std::unique_ptr<layer_audio> release_layer() noexcept;
    // A new layer replaces (and deletes) one stored before.
    void set_layer(std::unique_ptr<layer_audio>&& layer) noexcept;

private:
    sampler_engine& engine_;
    std::atomic<int32_t> layer_id_;
    int32_t bank_;
    int32_t program_;
    std::unique_ptr<layer_audio> layer_;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancelled_{false};
};

class program_change_queue {
public:
    static constexpr std::size_t request_capacity = 256;
    static constexpr uint32_t poll_interval_ms = 10;

    // The loader may be null: then no program finds a layer. Starts the poster thread. The
    // job task must be stopped before the queue goes, since its load jobs point into the
    // queue; stop the poster first (stop_posting), so it adds no job after that.
    program_change_queue(sampler_engine& engine, synchronization::async_task_ex& job_task,
                         program_change_loader* loader);
    program_change_queue(const program_change_queue&) = delete;
    program_change_queue& operator=(const program_change_queue&) = delete;
    ~program_change_queue();

    // Audio thread: asks for the program's load. False, with nothing changed, when the ring
    // is full: the caller keeps the change for a later block.
    bool request(int32_t layer_id, int32_t bank, int32_t program) noexcept;
    // Outside the audio thread (the poster does it): queues every request made so far;
    // returns how many.
    std::size_t post_requests();
    // Ends the poster thread; requests made afterwards wait for a post_requests call.
    void stop_posting() noexcept;

    // Outside the audio thread: cancels the jobs still queued for the layer, appends a new
    // one and hands its load to the job task. The last program change of a layer wins: a
    // cancelled job is never installed, whether its load had not begun, was running or had
    // ended. A layer id that an installed program's layer took over stands for that layer.
    void queue(int32_t layer_id, int32_t bank, int32_t program);
    // Audio thread, after a block: true as soon as a finished job holds a layer. Frees
    // nothing and never waits: false while the poster holds the list.
    bool has_finished() noexcept;
    // Audio thread, after a block that saw has_finished: the poster installs the loaded
    // layers on its next round.
    void request_install() noexcept { install_requested_.store(true, std::memory_order_release); }
    // An offline block's change, on its thread between the parts of the block, no engine lock
    // held: the program loads at once and goes in place of the layer as an install does, so
    // that it is there from the change's frame. Jobs still queued for the layer (live blocks
    // before) are cancelled: this change is newer. How many layers went in (0 or 1).
    std::size_t install_now(int32_t layer_id, int32_t bank, int32_t program);
    // Outside the audio thread (the poster does it when asked): every finished job's layer
    // goes to the engine in place of the layer that asked for it (an error there drops that
    // layer), unless the job was cancelled; finished jobs are removed and deleted, others
    // stay. Jobs and requests still for the replaced layer are for the new one from now on.
    std::size_t install_finished();
    // Null: nobody is told. Set before the loads begin, cleared before the observer goes.
    void set_install_observer(program_change_install_observer* observer) noexcept {
        observer_.store(observer, std::memory_order_release);
    }
    // Outside the audio thread (the poster does it every round): deletes the finished jobs
    // that hold no layer; returns how many.
    std::size_t drop_finished_without_layer();

    // While the engine installs another project: no poster round runs as long as the lock
    // returned is held, and forget_project (with it held, once the new project is in place)
    // cancels every job and drops every request made so far. They named layers of the project
    // that went; a program loaded for one of them must not replace a layer of the new one.
    std::unique_lock<std::mutex> pause_posting() { return std::unique_lock<std::mutex>(post_lock_); }
    void forget_project(const std::unique_lock<std::mutex>& paused) noexcept;

    std::size_t size();
    std::size_t get_request_count() const noexcept;

private:
    using job_list = Container::owning_list<program_change_job>;
    // post_lock_ held.
    void queue_locked(int32_t layer_id, int32_t bank, int32_t program);
    std::size_t post_requests_locked();
    // The loaded layer in place of the one with that id; true when it went in.
    bool install_layer(int32_t replaced, std::unique_ptr<layer_audio>&& layer);
    void cancel_jobs_of(int32_t layer_id) noexcept;
    int32_t current_layer_id(int32_t layer_id) const noexcept;
    struct program_request {
        int32_t layer_id;
        int32_t bank;
        int32_t program;
    };
    // One round of the poster thread: requests become jobs, loaded layers are installed.
    void poster_round();

    sampler_engine& engine_;
    synchronization::async_task_ex& job_task_;
    program_change_loader* loader_;
    synchronization::spin_lock jobs_lock_;
    job_list jobs_;
    // Single producer (the audio thread), single consumer (post_requests, one caller at a
    // time under post_lock_, which allocates).
    program_request requests_[request_capacity] = {};
    std::atomic<std::size_t> request_head_{0}; // next to write
    std::atomic<std::size_t> request_tail_{0}; // next to read
    std::atomic<bool> install_requested_{false};
    std::atomic<program_change_install_observer*> observer_{nullptr};
    // One poster round at a time: posting, installing and dropping allocate or free.
    std::mutex post_lock_;
    // (replaced id, id of the program's layer that took its place) since the last post: the
    // requests still in the ring were made for the old ids. Under post_lock_.
    std::vector<std::pair<int32_t, int32_t>> replaced_ids_;
    // Last: stops first.
    memory::intrusive_ptr<synchronization::periodic_thread> poster_;
};

} // namespace dsp::sampler
