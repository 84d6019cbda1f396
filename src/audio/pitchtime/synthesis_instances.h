#pragma once
// Kit syntheses kept ready in pools, one pool per channel count, so that starting a voice
// takes one instead of making one. Only threads that may allocate make instances: the audio
// thread takes from a pool and, finding it empty, goes without (its voice stays silent) and
// asks the pool's worker to top the pool up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/pitchtime/kit.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/reference_counter.h"
#include "base/sync/locks.h"
#include "base/sync/thread.h"
#include "sys/semaphore.h"

namespace elastique {

class pitch_mark_instance;

// One kit synthesis. Counted atomically: voices on several threads give instances back.
class synthesis_instance : public memory::reference_counter_ex {
public:
    explicit synthesis_instance(std::unique_ptr<kit_synthesis> synthesis) noexcept;
    synthesis_instance(const synthesis_instance&) = delete;
    synthesis_instance& operator=(const synthesis_instance&) = delete;
    virtual ~synthesis_instance();

    kit_synthesis& get() const noexcept { return *synthesis_; }

private:
    std::unique_ptr<kit_synthesis> synthesis_;
};

// The free instances for one channel count. The list's room is taken up front for every
// instance the pool may ever own, so giving one back never allocates.
class synthesis_instances : public memory::reference_counter_ex {
public:
    static constexpr std::size_t capacity = 512;

    explicit synthesis_instances(uint32_t channels);
    synthesis_instances(const synthesis_instances&) = delete;
    synthesis_instances& operator=(const synthesis_instances&) = delete;
    virtual ~synthesis_instances();

    uint32_t get_channels() const noexcept { return channels_; }

    // The last free instance, or null.
    memory::intrusive_ptr<synthesis_instance> take() noexcept;
    // Back into the list (a member of this pool always finds room).
    void give_back(memory::intrusive_ptr<synthesis_instance> instance) noexcept;
    // Counts one more instance as the pool's own; false once it owns `capacity` of them.
    bool admit() noexcept;

    std::size_t get_free_count() const noexcept;
    std::size_t get_member_count() const noexcept { return members_.load(std::memory_order_acquire); }

private:
    const uint32_t channels_;
    std::vector<memory::intrusive_ptr<synthesis_instance>> free_;
    mutable synchronization::spin_lock lock_;
    std::atomic<std::size_t> members_{0};
};

// One borrowed instance. Moves, never copies; when it goes, an instance of a pool is emptied
// of its marks and returned.
class shared_synthesis_instance {
public:
    shared_synthesis_instance() noexcept = default;
    shared_synthesis_instance(memory::intrusive_ptr<synthesis_instances> pool,
                              memory::intrusive_ptr<synthesis_instance> instance) noexcept;
    shared_synthesis_instance(shared_synthesis_instance&& other) noexcept;
    shared_synthesis_instance& operator=(shared_synthesis_instance&& other) noexcept;
    virtual ~shared_synthesis_instance();

    void reset() noexcept;

    // Null when the pool had none to give.
    kit_synthesis* get() const noexcept { return instance_ ? &instance_->get() : nullptr; }
    explicit operator bool() const noexcept { return static_cast<bool>(instance_); }
    synthesis_instances* get_pool() const noexcept { return pool_.get(); }

private:
    // Counted so that an instance given back late (a voice outliving the process-wide pools at
    // exit) still finds its list.
    memory::intrusive_ptr<synthesis_instances> pool_;
    memory::intrusive_ptr<synthesis_instance> instance_;
};

// What to do when the pool for a channel count has no free instance.
enum class on_empty_pool {
    fail_soft, // the audio thread: go without, count a miss, ask the worker for more
    create     // any other thread: make one here
};

// The pools of one kit: one per channel count from 1 to max_channels, and the worker that
// tops them up. The pools for one and two channels start with 32 instances each; the others
// are filled when pitch marks are made for a sample of that many channels (prepare).
class synthesis_context {
public:
    static constexpr uint32_t max_channels = 10; // the channels a page reference carries
    static constexpr std::size_t initial_instances = 32;
    static constexpr std::size_t refill_target = 32;
    static constexpr std::size_t refill_below = 16;
    static constexpr int pooled_block_frames = 128;

    // With_worker false: pools are topped up only by refill() and prepare() (tests). Pooled
    // instances are made for blocks of up to block_frames frames.
    explicit synthesis_context(const kit& synthesiser, bool with_worker = true,
                               int block_frames = pooled_block_frames);
    synthesis_context(const synthesis_context&) = delete;
    synthesis_context& operator=(const synthesis_context&) = delete;
    virtual ~synthesis_context();

    // Over our kit, made on first use and gone at process exit.
    static synthesis_context& process_wide();

    const kit& get_kit() const noexcept { return kit_; }
    // Throws err::out_of_range for a channel count outside 1..max_channels.
    synthesis_instances& get_pool(uint32_t channels) const;

    // An instance for that channel count with the marks set (which resets it). The fail-soft
    // form never allocates and gives an empty result when the pool is empty; the create form
    // makes a new instance for the block size (throws err::runtime_error when the kit cannot).
    shared_synthesis_instance take(const pitch_mark_instance* marks, int block_frames, uint32_t channels,
                                   on_empty_pool when_empty);

    // Tops every pool asked for up to its target, from the calling thread (never the audio
    // thread), and logs the voices that went without since the last call.
    void refill();
    // Marks the pool for that channel count as asked for and fills it to its first size, from
    // the calling thread (a loading thread): a sample's first voice must not find it empty.
    // Throws err::out_of_range for a channel count outside 1..max_channels.
    void prepare(uint32_t channels);
    // Wakes the worker to refill; safe on the audio thread.
    void request_refill() noexcept;

    // Takes that found their pool empty and went without, since creation.
    uint64_t get_miss_count(uint32_t channels) const;

private:
    struct pool_slot {
        memory::intrusive_ptr<synthesis_instances> pool;
        std::atomic<bool> wanted{false};
        std::atomic<uint64_t> misses{0};
        std::atomic<uint64_t> unreported{0};
    };

    pool_slot& slot(uint32_t channels) const;
    memory::intrusive_ptr<synthesis_instance> make_instance(const pitch_mark_instance* marks, int block_frames,
                                                            uint32_t channels) const;
    void fill(pool_slot& s, std::size_t target);
    void* refill_loop();

    const kit& kit_;
    const int block_frames_;
    std::unique_ptr<pool_slot[]> slots_;
    std::mutex refill_lock_;
    platform::sys::semaphore wake_{0};
    std::atomic<bool> refill_requested_{false};
    std::atomic<bool> stopping_{false};
    memory::intrusive_ptr<synchronization::thread> worker_;
};

// From the process-wide pools, making an instance when the pool is empty (not for the audio
// thread: that goes through synthesis_context::take with on_empty_pool::fail_soft).
shared_synthesis_instance get_shared_synthesis_instance(const pitch_mark_instance* marks, int block_frames,
                                                        uint32_t channels);

} // namespace elastique
