#include "audio/pitchtime/synthesis_instances.h"

#include <string>
#include <utility>

#include "audio/pitchtime/pitch_marks_data.h"
#include "base/err/exception.h"
#include "base/log/logbook.h"

namespace elastique {

// ---- synthesis_instance ---------------------------------------------------------------------

synthesis_instance::synthesis_instance(std::unique_ptr<kit_synthesis> synthesis) noexcept
    : synthesis_(std::move(synthesis)) {}

synthesis_instance::~synthesis_instance() = default;

// ---- synthesis_instances --------------------------------------------------------------------

synthesis_instances::synthesis_instances(uint32_t channels) : channels_(channels) { free_.reserve(capacity); }

synthesis_instances::~synthesis_instances() = default;

memory::intrusive_ptr<synthesis_instance> synthesis_instances::take() noexcept {
    memory::intrusive_ptr<synthesis_instance> instance;
    synchronization::scoped_lock<synchronization::spin_lock> guard(lock_);
    if (!free_.empty()) {
        instance = std::move(free_.back());
        free_.pop_back();
    }
    return instance;
}

void synthesis_instances::give_back(memory::intrusive_ptr<synthesis_instance> instance) noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> guard(lock_);
    // Members never outnumber the room reserved; anything else is dropped below, unlocked.
    if (free_.size() < free_.capacity()) free_.push_back(std::move(instance));
}

bool synthesis_instances::admit() noexcept {
    std::size_t members = members_.load(std::memory_order_relaxed);
    do {
        if (members >= capacity) return false;
    } while (!members_.compare_exchange_weak(members, members + 1, std::memory_order_acq_rel));
    return true;
}

std::size_t synthesis_instances::get_free_count() const noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> guard(lock_);
    return free_.size();
}

// ---- shared_synthesis_instance --------------------------------------------------------------

shared_synthesis_instance::shared_synthesis_instance(memory::intrusive_ptr<synthesis_instances> pool,
                                                     memory::intrusive_ptr<synthesis_instance> instance) noexcept
    : pool_(std::move(pool)), instance_(std::move(instance)) {}

shared_synthesis_instance::shared_synthesis_instance(shared_synthesis_instance&& other) noexcept
    : pool_(std::move(other.pool_)), instance_(std::move(other.instance_)) {}

shared_synthesis_instance& shared_synthesis_instance::operator=(shared_synthesis_instance&& other) noexcept {
    if (this != &other) {
        reset();
        pool_ = std::move(other.pool_);
        instance_ = std::move(other.instance_);
    }
    return *this;
}

shared_synthesis_instance::~shared_synthesis_instance() { reset(); }

void shared_synthesis_instance::reset() noexcept {
    if (instance_ && pool_ && instance_->get_reference_count() == 1) {
        // The marks may go with their sample; a pooled instance must not point at them.
        instance_->get().set_marks(nullptr);
        pool_->give_back(std::move(instance_));
    }
    instance_.reset();
    pool_.reset();
}

// ---- synthesis_context ----------------------------------------------------------------------

synthesis_context::synthesis_context(const kit& synthesiser, bool with_worker, int block_frames)
    : kit_(synthesiser), block_frames_(block_frames), slots_(new pool_slot[max_channels]) {
    for (uint32_t c = 1; c <= max_channels; ++c) slot(c).pool = new synthesis_instances(c);
    for (uint32_t c = 1; c <= 2; ++c) {
        slot(c).wanted.store(true, std::memory_order_relaxed);
        fill(slot(c), initial_instances);
    }
    if (!with_worker) return;
    if (wake_.status() != 0) {
        err::log("elastique::synthesis_context: no semaphore for the refill worker; pools are not topped up",
                 corvath::log_warning, corvath::log_to_file);
        return;
    }
    worker_ = synchronization::object_task<synthesis_context>::create(this, &synthesis_context::refill_loop);
    worker_->run();
}

synthesis_context::~synthesis_context() {
    if (worker_) {
        stopping_.store(true, std::memory_order_release);
        wake_.signal();
        worker_->wait_until_thread_is_finished(synchronization::thread::wait_forever);
    }
}

synthesis_context& synthesis_context::process_wide() {
    static synthesis_context context(kit::ours());
    return context;
}

synthesis_context::pool_slot& synthesis_context::slot(uint32_t channels) const {
    if (channels < 1 || channels > max_channels)
        throw err::out_of_range("elastique::synthesis_context::get_pool() no synthesis pool for " +
                                std::to_string(channels) + " channels!");
    return slots_[channels - 1];
}

synthesis_instances& synthesis_context::get_pool(uint32_t channels) const { return *slot(channels).pool; }

uint64_t synthesis_context::get_miss_count(uint32_t channels) const {
    return slot(channels).misses.load(std::memory_order_acquire);
}

memory::intrusive_ptr<synthesis_instance> synthesis_context::make_instance(const pitch_mark_instance* marks,
                                                                           int block_frames,
                                                                           uint32_t channels) const {
    return memory::intrusive_ptr<synthesis_instance>(new synthesis_instance(
        kit_.create_synthesis(marks ? &marks->get_marks() : nullptr, block_frames, int(channels))));
}

shared_synthesis_instance synthesis_context::take(const pitch_mark_instance* marks, int block_frames,
                                                  uint32_t channels, on_empty_pool when_empty) {
    pool_slot& s = slot(channels);
    if (!s.wanted.load(std::memory_order_relaxed)) s.wanted.store(true, std::memory_order_relaxed);
    if (memory::intrusive_ptr<synthesis_instance> instance = s.pool->take()) {
        instance->get().set_marks(marks ? &marks->get_marks() : nullptr);
        if (s.pool->get_free_count() < refill_below) request_refill();
        return shared_synthesis_instance(s.pool, std::move(instance));
    }
    if (when_empty == on_empty_pool::create) {
        memory::intrusive_ptr<synthesis_instance> instance = make_instance(marks, block_frames, channels);
        // Past the pool's room the instance is nobody's member and goes when it is released.
        memory::intrusive_ptr<synthesis_instances> owner;
        if (s.pool->admit()) owner = s.pool;
        return shared_synthesis_instance(std::move(owner), std::move(instance));
    }
    s.misses.fetch_add(1, std::memory_order_acq_rel);
    s.unreported.fetch_add(1, std::memory_order_acq_rel);
    request_refill();
    return {};
}

void synthesis_context::request_refill() noexcept {
    if (!worker_ || refill_requested_.exchange(true, std::memory_order_acq_rel)) return;
    wake_.signal();
}

void synthesis_context::fill(pool_slot& s, std::size_t target) {
    synthesis_instances& pool = *s.pool;
    while (pool.get_free_count() < target) {
        memory::intrusive_ptr<synthesis_instance> instance;
        try {
            instance = make_instance(nullptr, block_frames_, pool.get_channels());
        } catch (const err::exception&) {
            return; // logged where it was raised; the next refill tries again
        }
        if (!pool.admit()) return;
        pool.give_back(std::move(instance));
    }
}

void synthesis_context::refill() {
    std::lock_guard<std::mutex> guard(refill_lock_);
    for (uint32_t c = 1; c <= max_channels; ++c) {
        pool_slot& s = slot(c);
        if (s.wanted.load(std::memory_order_acquire)) fill(s, refill_target);
        if (const uint64_t missed = s.unreported.exchange(0, std::memory_order_acq_rel))
            err::log("elastique::synthesis_context: " + std::to_string(missed) + " voice(s) of " + std::to_string(c) +
                         " channel(s) found no free pitch-and-time synthesis and stayed silent",
                     corvath::log_warning, corvath::log_to_file);
    }
}

void synthesis_context::prepare(uint32_t channels) {
    pool_slot& s = slot(channels);
    s.wanted.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> guard(refill_lock_);
    fill(s, initial_instances);
}

void* synthesis_context::refill_loop() {
    for (;;) {
        wake_.wait();
        if (stopping_.load(std::memory_order_acquire)) break;
        // Cleared before the work, so a request made meanwhile wakes the worker once more.
        refill_requested_.store(false, std::memory_order_release);
        try {
            refill();
        } catch (...) {
            // Only a log line could fail here; the worker must outlive it.
        }
    }
    return nullptr;
}

shared_synthesis_instance get_shared_synthesis_instance(const pitch_mark_instance* marks, int block_frames,
                                                        uint32_t channels) {
    return synthesis_context::process_wide().take(marks, block_frames, channels, on_empty_pool::create);
}

} // namespace elastique
