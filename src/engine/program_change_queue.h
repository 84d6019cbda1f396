#pragma once
// MIDI program changes: after a block the engine queues one job per layer that received a
// program change; the engine's job task loads the program's layer; after a later block the
// plug-in object installs each loaded layer in place of the layer that asked for it.
//
// The job list is touched only by the thread that runs the blocks (queue, has_finished,
// install_finished); the job task touches only the job it loads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/containers/item_list.h"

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
    // Null when the bank holds no readable layer for the program.
    virtual std::unique_ptr<layer_audio> load_program(int32_t bank, int32_t program) = 0;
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

    int32_t get_layer_id() const noexcept { return layer_id_; }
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
    int32_t layer_id_;
    int32_t bank_;
    int32_t program_;
    std::unique_ptr<layer_audio> layer_;
    std::atomic<bool> done_{false};
    std::atomic<bool> cancelled_{false};
};

class program_change_queue {
public:
    // The loader may be null: then no program finds a layer. The job task must be stopped
    // before the queue goes, since its load jobs point into the queue.
    program_change_queue(sampler_engine& engine, synchronization::async_task_ex& job_task,
                         program_change_loader* loader) noexcept;
    program_change_queue(const program_change_queue&) = delete;
    program_change_queue& operator=(const program_change_queue&) = delete;
    ~program_change_queue();

    // Cancels the jobs still queued for the layer, appends a new one and hands its load to
    // the job task.
    void queue(int32_t layer_id, int32_t bank, int32_t program);
    // True as soon as a finished job holds a layer; finished jobs without one are dropped.
    bool has_finished();
    // Every finished job's layer goes to the engine in place of the layer that asked for
    // it (an error there drops that layer); finished jobs are removed, others stay.
    void install_finished();

    std::size_t size() const noexcept { return jobs_.size(); }

private:
    sampler_engine& engine_;
    synchronization::async_task_ex& job_task_;
    program_change_loader* loader_;
    Container::owning_list<program_change_job> jobs_;
};

} // namespace dsp::sampler
