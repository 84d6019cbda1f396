#include "fx/delay/delay_memory.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "base/err/exception.h"
#include "base/memory/reference_counter.h"
#include "base/sync/async_task.h"

namespace dsp::sampler {

// One allocation of rings; `next` links retired blocks until the worker frees them.
struct delay_memory::block {
    block(uint32_t channels, uint64_t length) : frames(length), samples(new float[channels * length]()) {}
    uint64_t frames;
    std::unique_ptr<float[]> samples;
    block* next = nullptr;
};

namespace {

using block = delay_memory::block;

void free_chain(block* b) noexcept {
    while (b) {
        block* next = b->next;
        delete b;
        b = next;
    }
}

void log_failed(uint64_t frames, uint32_t channels) noexcept {
    try {
        err::log("delay memory: " + std::to_string(frames) + " frames x " + std::to_string(channels) +
                     " channels could not be allocated; the delays stay shortened",
                 err::log_level_error, err::log_file_and_console);
    } catch (...) {
        // Nothing left to say it with.
    }
}

// Pushes onto a lock-free stack linked through `next`.
void push_block(std::atomic<block*>& head, block* b) noexcept {
    block* old = head.load(std::memory_order_relaxed);
    do b->next = old;
    while (!head.compare_exchange_weak(old, b, std::memory_order_release, std::memory_order_relaxed));
}

} // namespace

// What a module's memory shares with the worker: the size asked for, the grown block on its
// way in and the old ones on their way out. Counted: the worker's queue holds a reference while
// a job is pending, so a module destroyed meanwhile leaves the worker nothing dangling.
struct delay_memory::exchange : memory::reference_counter_ex {
    explicit exchange(uint32_t c) noexcept : channels(c) {}
    ~exchange() {
        delete ready.exchange(nullptr);
        free_chain(retired.exchange(nullptr));
    }

    // Worker: frees what was retired and grows to the size asked for.
    void work() noexcept {
        free_chain(retired.exchange(nullptr, std::memory_order_acquire));
        const uint64_t want = wanted.load(std::memory_order_acquire);
        if (want <= delivered.load(std::memory_order_acquire)) return;
        block* grown = nullptr;
        try {
            grown = new block(channels, want);
        } catch (const std::bad_alloc&) {
            log_failed(want, channels);
            delivered.store(want, std::memory_order_release); // do not try the same size again
            return;
        }
        delete ready.exchange(grown, std::memory_order_acq_rel);
        delivered.store(want, std::memory_order_release);
        if (!logged.exchange(true)) {
            try {
                err::log("delay memory grown to " + std::to_string(want) +
                             " frames; the delays were shortened for the blocks until then",
                         err::log_level_warning, err::log_file_and_console);
            } catch (...) {
            }
        }
    }

    const uint32_t channels;
    std::atomic<uint64_t> wanted{0};
    std::atomic<uint64_t> delivered{0};
    std::atomic<block*> ready{nullptr};
    std::atomic<block*> retired{nullptr};
    std::atomic<bool> queued{false};
    std::atomic<bool> logged{false};
    exchange* next_queued = nullptr;
};

namespace {

using exchange = delay_memory::exchange;

// The worker of all delay memories: a basic task whose queue is a lock-free stack of
// exchanges, so that posting from the audio thread neither allocates nor throws.
class delay_memory_worker : public synchronization::basic_async_task {
public:
    delay_memory_worker() { run(); }
    ~delay_memory_worker() override { shut_down(); }

    // The exchange is queued at most once at a time; the queue holds one reference.
    void post(exchange& e) noexcept {
        if (e.queued.exchange(true, std::memory_order_acq_rel)) return;
        e.add_reference();
        pending_.fetch_add(1, std::memory_order_acq_rel);
        exchange* old = head_.load(std::memory_order_relaxed);
        do e.next_queued = old;
        while (!head_.compare_exchange_weak(old, &e, std::memory_order_release, std::memory_order_relaxed));
        try {
            job_queued();
        } catch (...) {
            // The worker wakes for the next post; the job waits in the queue until then.
        }
    }

    bool idle() const noexcept { return pending_.load(std::memory_order_acquire) == 0; }

protected:
    void execute_one_job() override {
        exchange* e = head_.exchange(nullptr, std::memory_order_acquire);
        while (e) {
            exchange* next = e->next_queued;
            e->queued.store(false, std::memory_order_release);
            e->work();
            release(e);
            e = next;
        }
    }
    void drop_queued_jobs() noexcept override {
        exchange* e = head_.exchange(nullptr, std::memory_order_acquire);
        while (e) {
            exchange* next = e->next_queued;
            release(e);
            e = next;
        }
    }

private:
    void release(exchange* e) noexcept {
        if (e->remove_reference() == 0) delete e;
        pending_.fetch_sub(1, std::memory_order_acq_rel);
    }

    std::atomic<exchange*> head_{nullptr};
    std::atomic<int64_t> pending_{0};
};

// Started by the first delay memory, which is never made on the audio thread.
delay_memory_worker& worker() {
    static delay_memory_worker w;
    return w;
}

} // namespace

delay_memory::delay_memory(uint32_t channels, uint64_t frames)
    : channels_(std::max<uint32_t>(channels, 1)), exchange_(new exchange(std::max<uint32_t>(channels, 1))) {
    worker();
    adopt(new block(channels_, std::max<uint64_t>(frames, 1)));
}

delay_memory::~delay_memory() { delete current_; }

void delay_memory::adopt(block* b) noexcept {
    current_ = b;
    frames_ = b->frames;
    data_ = b->samples.get();
}

bool delay_memory::reserve(uint64_t frames) noexcept {
    if (frames <= frames_) return false;
    block* b = nullptr;
    try {
        b = new block(channels_, frames);
    } catch (const std::bad_alloc&) {
        // The blocks clamp their delays to what there is and ask the worker again.
        log_failed(frames, channels_);
        return false;
    }
    delete current_;
    adopt(b);
    return true;
}

void delay_memory::clear() noexcept { std::fill(data_, data_ + uint64_t(channels_) * frames_, 0.0f); }

void delay_memory::clear_front(uint64_t frames) noexcept {
    const uint64_t n = std::min(frames, frames_);
    for (uint32_t c = 0; c < channels_; ++c) std::fill(channel(c), channel(c) + n, 0.0f);
}

void delay_memory::swap(delay_memory& other) noexcept {
    std::swap(channels_, other.channels_);
    std::swap(frames_, other.frames_);
    std::swap(data_, other.data_);
    std::swap(current_, other.current_);
    exchange_.swap(other.exchange_);
}

bool delay_memory::install_grown() noexcept { return install_grown(nullptr, 0); }

bool delay_memory::install_grown(uint64_t* positions, uint32_t used) noexcept {
    exchange& e = *exchange_;
    if (e.ready.load(std::memory_order_relaxed) == nullptr) return false;
    block* b = e.ready.exchange(nullptr, std::memory_order_acq_rel);
    if (b == nullptr) return false;
    const bool longer = b->frames > frames_;
    if (longer) {
        const uint64_t old_frames = frames_;
        for (uint32_t c = 0; c < std::min(used, channels_); ++c) {
            const float* from = channel(c);
            float* to = b->samples.get() + uint64_t(c) * b->frames;
            const uint64_t w = positions[c] < old_frames ? positions[c] : 0;
            std::copy(from + w, from + old_frames, to);
            std::copy(from, from + w, to + (old_frames - w));
            positions[c] = old_frames;
        }
        // The old block is freed by the worker, after this copy.
        push_block(e.retired, current_);
        adopt(b);
    } else {
        // Memory reserved meanwhile is already as long: the grown one goes back.
        push_block(e.retired, b);
    }
    worker().post(e);
    return longer;
}

void delay_memory::request(uint64_t frames) noexcept {
    if (frames <= frames_) return;
    exchange& e = *exchange_;
    uint64_t asked = e.wanted.load(std::memory_order_relaxed);
    while (asked < frames && !e.wanted.compare_exchange_weak(asked, frames, std::memory_order_acq_rel)) {}
    if (frames > e.delivered.load(std::memory_order_acquire)) worker().post(e);
}

bool delay_memory::is_growing() const noexcept {
    const exchange& e = *exchange_;
    return e.wanted.load(std::memory_order_acquire) > frames_ &&
           e.delivered.load(std::memory_order_acquire) < e.wanted.load(std::memory_order_acquire);
}

bool wait_for_delay_memory_worker(uint32_t timeout_ms) {
    for (uint32_t waited = 0; waited <= timeout_ms; ++waited) {
        if (worker().idle()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return worker().idle();
}

} // namespace dsp::sampler
