#pragma once
// Layers that record what the dispatcher asks of them, for the dispatcher and layer-set tests.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "base/err/exception.h"
#include "base/test_wait.h"
#include "engine/layer/layer_audio.h"
#include "fx/core/render_buffers.h"

namespace test_support {

// Enough that a block of one such layer pays for waking every worker.
inline constexpr std::size_t busy_voices = 1024;

class counting_layer : public dsp::sampler::layer_audio {
public:
    // Busy as a layer of many voices is, so the dispatcher shares it out to its workers.
    std::size_t voices_to_render() const noexcept override { return busy_voices; }
    enum class failure { none, corvath_error, std_error, other };

    explicit counting_layer(failure fails = failure::none) : layer_audio("counting layer", 0), fails_(fails) {}

    void process_block(int32_t frames, dsp::sampler::render_buffers& scratch) override {
        renders.fetch_add(1, std::memory_order_relaxed);
        last_frames.store(frames, std::memory_order_relaxed);
        scratch_frames.store(scratch.get_frames(), std::memory_order_relaxed);
        thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        switch (fails_) {
        case failure::corvath_error:
            throw err::logic_error("counting_layer::process_block() failed on purpose");
        case failure::std_error:
            throw std::runtime_error("std failure on purpose");
        case failure::other:
            throw 42;
        case failure::none:
            break;
        }
        // What reaches the mixer; a failed render never gets here.
        output.store(1.0f, std::memory_order_relaxed);
    }
    void idle_block(int32_t frames) override {
        idles.fetch_add(1, std::memory_order_relaxed);
        last_frames.store(frames, std::memory_order_relaxed);
    }

    std::atomic<int> renders{0};
    std::atomic<int> idles{0};
    std::atomic<int32_t> last_frames{-1};
    std::atomic<std::size_t> scratch_frames{0};
    std::atomic<std::thread::id> thread{};
    std::atomic<float> output{0.0f};

private:
    failure fails_;
};

// Counts its renders and idles by the frames of each item: one layer stands for many items of a
// block, told apart by their frames (a real layer is costly to make, and a ring holds 4096).
class item_counting_layer : public dsp::sampler::layer_audio {
public:
    // Busy as a layer of many voices is, so the dispatcher shares it out to its workers.
    std::size_t voices_to_render() const noexcept override { return busy_voices; }
    static constexpr int32_t frame_limit = 256;

    item_counting_layer() : layer_audio("item counting layer", 0) {}

    void process_block(int32_t frames, dsp::sampler::render_buffers&) override { count(renders, frames); }
    void idle_block(int32_t frames) override { count(idles, frames); }

    int calls() const {
        int total = strays.load();
        for (int32_t f = 0; f < frame_limit; ++f) total += renders[std::size_t(f)].load() + idles[std::size_t(f)].load();
        return total;
    }
    void clear() {
        for (auto& n : renders) n = 0;
        for (auto& n : idles) n = 0;
        strays = 0;
    }

    std::array<std::atomic<int>, frame_limit> renders{};
    std::array<std::atomic<int>, frame_limit> idles{};
    std::atomic<int> strays{0}; // frames outside the table

private:
    void count(std::array<std::atomic<int>, frame_limit>& table, int32_t frames) {
        if (frames >= 0 && frames < frame_limit) table[std::size_t(frames)].fetch_add(1, std::memory_order_relaxed);
        else strays.fetch_add(1, std::memory_order_relaxed);
    }
};

// Records the order in which one thread rendered or idled its layers.
class ordered_layer : public dsp::sampler::layer_audio {
public:
    // Busy as a layer of many voices is, so the dispatcher shares it out to its workers.
    std::size_t voices_to_render() const noexcept override { return busy_voices; }
    struct record {
        const ordered_layer* layer;
        int32_t kind;
        int32_t frames;
    };

    ordered_layer(record* log, std::size_t* count) : layer_audio("ordered layer", 0), log_(log), count_(count) {}

    void process_block(int32_t frames, dsp::sampler::render_buffers&) override { log_[(*count_)++] = {this, 1, frames}; }
    void idle_block(int32_t frames) override { log_[(*count_)++] = {this, 2, frames}; }

private:
    record* log_;
    std::size_t* count_;
};

// Tells the test when it is deleted, and on which thread.
class watched_layer : public dsp::sampler::layer_audio {
public:
    // Busy as a layer of many voices is, so the dispatcher shares it out to its workers.
    std::size_t voices_to_render() const noexcept override { return busy_voices; }
    watched_layer(std::atomic<bool>* deleted, std::atomic<std::thread::id>* deleted_on)
        : layer_audio("watched layer", 0), deleted_(deleted), deleted_on_(deleted_on) {}
    ~watched_layer() override {
        deleted_on_->store(std::this_thread::get_id());
        deleted_->store(true, std::memory_order_release);
    }

private:
    std::atomic<bool>* deleted_;
    std::atomic<std::thread::id>* deleted_on_;
};

// A layer whose render cannot finish until the test lets it; it notes whether a render was
// still going on when it was deleted.
class stuck_layer : public dsp::sampler::layer_audio {
public:
    // Busy as a layer of many voices is, so the dispatcher shares it out to its workers.
    std::size_t voices_to_render() const noexcept override { return busy_voices; }
    explicit stuck_layer(std::atomic<bool>* deleted_while_inside = nullptr)
        : layer_audio("stuck layer", 0), deleted_while_inside_(deleted_while_inside) {}
    ~stuck_layer() override {
        if (deleted_while_inside_ != nullptr) deleted_while_inside_->store(inside.load());
    }
    void process_block(int32_t, dsp::sampler::render_buffers&) override {
        inside = true;
        renders.fetch_add(1);
        started = true;
        while (!released) std::this_thread::yield();
        inside = false;
    }
    void idle_block(int32_t) override { idles.fetch_add(1); }

    std::atomic<int> renders{0};
    std::atomic<int> idles{0};
    std::atomic<bool> started{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> released{false};

private:
    std::atomic<bool>* deleted_while_inside_;
};

// Waits, yielding, until the condition holds; false after the hang limit, so a broken
// hand-over fails the test instead of hanging it.
template <class Condition>
bool eventually(Condition&& condition) {
    return testing_support::wait_until(condition, [] { std::this_thread::yield(); });
}

// Holds the audio thread until a worker has picked up the stuck layer: pushed first, it is
// taken by the audio thread before the worker wakes, so the worker gets the stuck layer.
class gate_layer : public dsp::sampler::layer_audio {
public:
    // Busy as a layer of many voices is, so the dispatcher shares it out to its workers.
    std::size_t voices_to_render() const noexcept override { return busy_voices; }
    explicit gate_layer(stuck_layer& stuck) : layer_audio("gate layer", 0), stuck_(&stuck) {}
    void process_block(int32_t, dsp::sampler::render_buffers&) override {
        if (stuck_ != nullptr && !eventually([&] { return stuck_->started.load(); })) timed_out = true;
    }
    // Once the stuck layer is gone, the gate no longer waits for it.
    void forget() noexcept { stuck_ = nullptr; }
    std::atomic<bool> timed_out{false};

private:
    stuck_layer* stuck_;
};

// Runs the edit on a thread of its own while a late worker is inside the stuck layer, then
// releases the layer; true when the edit came back only after that.
template <class Edit>
bool waits_for_release(stuck_layer& stuck, Edit edit) {
    std::atomic<bool> returned{false};
    std::thread editor([&] {
        edit();
        returned = true;
    });
    // Time for an edit that did not wait to come back.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const bool early = returned.load();
    stuck.released = true;
    editor.join();
    return !early;
}

} // namespace test_support
