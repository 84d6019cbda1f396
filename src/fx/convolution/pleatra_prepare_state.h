#pragma once
// Impulse preparation of the convolution reverbs: everything that turns an impulse file into
// ready convolvers (copy, resampling to the module's rate, size and tail with a curved fade,
// reverse, pitch and time, impulse spectra) runs off the audio thread and yields a complete
// processing state whose convolvers start with cleared rings. The audio thread later takes the
// newest finished state from a hand-over and installs it with a pointer swap, never waiting
// (pleatra_state_slot).
//
// Memory: the audio thread frees nothing. States it drops, and the state it stops playing,
// go to the hand-over's reclaimer and are destroyed by the request service, the next
// preparation or the module's owner thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "base/containers/fifo_stack.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_job.h"
#include "base/sync/async_task.h"
#include "fx/convolution/convolution_memory.h"
#include "fx/convolution/ir_staged_convolver.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/real_fft.h"

namespace dsp::sampler {

inline constexpr uint64_t pleatra_slot_count = 81;
// Impulse channels a module convolves one by one (and the side of a matrix).
inline constexpr uint64_t pleatra_max_channels = 9;
// Frames cleared after the copied impulse: the cubic resampling reads three past its position.
inline constexpr uint64_t pleatra_padding_frames = 100;
// The longest impulse a preparation makes (about 50 minutes at 44.1 kHz per channel); longer
// conversions or stretches fail the preparation instead of exhausting memory.
inline constexpr uint64_t pleatra_max_prepared_frames = uint64_t(1) << 27;

using pleatra_source = ::audio::counted_hold<::audio::audio_sample_source>;

// What a module hands a preparation.
struct pleatra_prepare_values {
    pleatra_source impulse;
    uint64_t skip = 0;
    bool reverse = false;
    audio_channel_info impulse_info{1};
    audio_channel_info module_info{1};
    float sample_rate = 44100.0f;
    float size = 100.0f;
    float tail = 50.0f;
    float tail_curve = 0.0f;
    float pitch = 0.0f;
    float tempo = 100.0f;
    float impulse_tempo = 120.0f;
    float host_tempo = 120.0f;
    bool matrix = false;
    bool synthesis_option = true;
};

// The processed impulse of a preparation, before it becomes spectra.
struct pleatra_impulse {
    std::vector<std::vector<float>> channels; // each holds `length` frames (more capacity allowed)
    uint64_t length = 0;
    bool pitch_time_applied = false;
};

// Tempo in steps of 0.001, as the state keeps both tempos.
float pleatra_tempo_step(float bpm) noexcept;

// Steps 1 to 6 of a preparation: the impulse as the convolvers will play it. False (nothing
// to hand over) for no source, a rate of 0, an impulse no longer than the skip, or an empty
// conversion. Throws std::bad_alloc or err::runtime_error for lengths that do not fit and
// failed allocations; the caller logs. tempo receives the tempo used (3 acts as 5).
bool pleatra_build_impulse(const pleatra_prepare_values& values, double rate_ratio, pleatra_impulse& out,
                           float& tempo);

class pleatra_prepare_state : public reclaimable {
public:
    pleatra_prepare_state(const pleatra_prepare_values& values, real_fft& fft);
    ~pleatra_prepare_state() override;

    // On the preparing thread: builds the impulse and the convolvers; sets ready on success.
    // Throws what pleatra_build_impulse throws.
    void prepare();

    bool is_ready() const noexcept { return ready_; }
    double get_rate_ratio() const noexcept { return rate_ratio_; }
    uint64_t get_impulse_channels() const noexcept { return impulse_channels_; }
    uint64_t get_prepared_length() const noexcept { return prepared_length_; }
    const pleatra_prepare_values& get_values() const noexcept { return values_; }
    float get_tempo() const noexcept { return tempo_; }

    std::array<ir_staged_convolver, pleatra_slot_count>& convolvers() noexcept { return convolvers_; }
    std::array<memory::intrusive_ptr<ir_staged_data>, pleatra_slot_count>& data() noexcept { return data_; }

    // Blocks come from a pool of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

private:
    friend class pleatra_handover;
    pleatra_prepare_values values_;
    uint64_t sequence_ = 0;   // delivery number, given by the hand-over
    uint64_t generation_ = 0; // the hand-over's generation when the preparation was asked for
    double rate_ratio_ = 1.0;
    uint64_t impulse_channels_ = 0;
    uint64_t prepared_length_ = 0;
    float tempo_;
    bool ready_ = false;
    std::array<ir_staged_convolver, pleatra_slot_count> convolvers_;
    std::array<memory::intrusive_ptr<ir_staged_data>, pleatra_slot_count> data_;
    real_fft* fft_; // the preparing thread's, not owned
};

// Where finished states wait for the audio thread: the 16-state queue, one slot for the
// newest state while the queue is full (the preparing side never pops), and the reclaimer that
// takes back what the audio thread lets go of. Counted: a job that outlives its module keeps
// its hand-over.
class pleatra_handover : public memory::reference_counter_ex {
public:
    static constexpr std::size_t capacity = 16;

    pleatra_handover();
    ~pleatra_handover();
    pleatra_handover(const pleatra_handover&) = delete;
    pleatra_handover& operator=(const pleatra_handover&) = delete;

    // Preparing side (one at a time, under the writer lock): queues a finished state; when the
    // queue is full it waits in the newest-state slot, replacing an older one there. A state
    // of an earlier generation is destroyed instead.
    void deliver(pleatra_prepare_state* state) noexcept;
    // Audio thread: the newest finished state of the current generation, or null. Every other
    // state taken goes to the reclaimer. Lock-free, allocates nothing.
    pleatra_prepare_state* take_newest() noexcept;
    // The impulse went: every preparation asked for until now, running or finished, is of no
    // use; what it hands over later is dropped, never played.
    void retire() noexcept { generation_.fetch_add(1, std::memory_order_acq_rel); }
    uint64_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }
    // The generation a new preparation belongs to, taken when it is asked for.
    static void stamp(pleatra_prepare_state& state, uint64_t generation) noexcept { state.generation_ = generation; }
    // Audio thread: a state no longer wanted.
    void drop(pleatra_prepare_state* state) noexcept;
    // Any thread but the audio thread: destroys what the audio thread let go of.
    uint64_t collect() noexcept { return reclaimer_.collect(); }
    // Not while the audio thread reads: destroys every state queued.
    void clear() noexcept;

    bool has_pending() const noexcept;
    // States (or spectra) let go of on the audio thread and not yet freed.
    bool has_released() const noexcept { return !reclaimer_.empty(); }
    reclaimer& get_reclaimer() noexcept { return reclaimer_; }

    // Counts for tests: states delivered, dropped unseen by the preparing side, installed.
    uint64_t delivered() const noexcept { return delivered_.load(std::memory_order_acquire); }

private:
    Container::fifo_stack<pleatra_prepare_state*> queue_;
    std::atomic<pleatra_prepare_state*> newest_{nullptr};
    platform::sys::spin_lock writer_lock_;
    reclaimer reclaimer_;
    std::atomic<uint64_t> delivered_{0};
    std::atomic<uint64_t> generation_{0};
};

using pleatra_handover_ptr = memory::intrusive_ptr<pleatra_handover>;

class async_pleatra_prepare_job : public synchronization::async_job {
public:
    async_pleatra_prepare_job(const pleatra_prepare_values& values, pleatra_handover_ptr target, real_fft& fft);
    ~async_pleatra_prepare_job() override;

    // Prepares; a ready state goes to the hand-over. A failure is logged and hands nothing over.
    void execute() override;
    // The same, reporting failures to the caller (the synchronous path).
    void execute_or_throw();

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

private:
    pleatra_prepare_state* state_;
    pleatra_handover_ptr target_;
};

// The preparation thread of one module (or the shared one of modules without their own): a
// worker with an unbounded job list and its own FFT object, started at once.
class async_pleatra_task : public synchronization::async_task_ex {
public:
    async_pleatra_task();
    ~async_pleatra_task() override;
    real_fft& get_fft() noexcept { return fft_; }

private:
    real_fft fft_;
};

} // namespace dsp::sampler
