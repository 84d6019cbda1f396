#include "engine/program_change_queue.h"

#include <iterator>
#include <utility>

#include "base/err/exception.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_task.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"

namespace dsp::sampler {

namespace {

// The project's option bit that turns the loading of program changes off.
constexpr uint32_t project_program_changes_off = 0x20;

// Marks its job done when it goes, whether it ran or was dropped with the task.
class layer_program_change_load_job : public synchronization::async_job {
public:
    layer_program_change_load_job(program_change_job& job, program_change_loader* loader) noexcept
        : job_(job), loader_(loader) {}
    ~layer_program_change_load_job() override { job_.mark_done(); }

    void execute() override { job_.load(loader_); }

private:
    program_change_job& job_;
    program_change_loader* loader_;
};

} // namespace

// ---- job -------------------------------------------------------------------------------------

program_change_job::program_change_job(sampler_engine& engine, int32_t layer_id, int32_t bank,
                                       int32_t program) noexcept
    : engine_(engine), layer_id_(layer_id), bank_(bank), program_(program) {}

program_change_job::~program_change_job() = default;

void program_change_job::load(program_change_loader* loader) noexcept {
    if (is_cancelled() || loader == nullptr) return;
    if (program_ < 0 || program_ >= program_count) return;
    int32_t port = 0;
    int32_t channel = 0;
    bool selected = false;
    {
        // The layer may be replaced at any time: read it under the section that guards the tree.
        ranked_hold<ranked_section> hold(engine_.get_critical_section());
        const layer_audio* old = engine_.get_layer(get_layer_id());
        if (old == nullptr || old->ignores_program_changes()) return;
        if ((engine_.get_project().get_flags() & project_program_changes_off) != 0) return;
        port = old->get_midi_input_port();
        channel = old->get_midi_input_channel();
        selected = old->is_selected();
    }
    // A program change without a bank select carries bank -1: the first bank then.
    const int32_t bank = bank_ > highest_bank || bank_ < 0 ? 0 : bank_;
    std::unique_ptr<layer_audio> loaded;
    try {
        loaded = loader->load_program(engine_.get_library_filter(), bank, program_);
    } catch (...) {
        // A missing bank folder or an unreadable file: no layer, no message.
        return;
    }
    // Cancelled while it loaded: a newer change wins, this layer is never installed.
    if (!loaded || is_cancelled()) return;
    loaded->set_midi_input(port, channel);
    loaded->set_pending_bank(bank);
    loaded->clear_flags(layer_audio::flag_selected | layer_audio::flag_ignore_program_changes);
    loaded->set_selected(selected);
    loaded->set_modified(false);
    set_layer(std::move(loaded));
}

std::unique_ptr<layer_audio> program_change_job::release_layer() noexcept { return std::move(layer_); }

void program_change_job::set_layer(std::unique_ptr<layer_audio>&& layer) noexcept { layer_ = std::move(layer); }

// ---- queue -----------------------------------------------------------------------------------

program_change_queue::program_change_queue(sampler_engine& engine, synchronization::async_task_ex& job_task,
                                           program_change_loader* loader)
    : engine_(engine), job_task_(job_task), loader_(loader),
      // Polls the request ring: the audio thread cannot wake it without a system call.
      poster_(new synchronization::periodic_thread(poll_interval_ms, [this] { poster_round(); })) {
    poster_->run();
}

void program_change_queue::poster_round() {
    try {
        post_requests();
    } catch (...) {
        // Out of memory for a job: the requests left wait for the next round.
    }
    if (install_requested_.exchange(false, std::memory_order_acq_rel)) {
        program_change_install_observer* observer = observer_.load(std::memory_order_acquire);
        if (observer) observer->before_install(false);
        const std::size_t installed = install_finished(); // swallows the engine's errors
        if (observer) observer->after_install(installed);
    } else
        drop_finished_without_layer();
}

program_change_queue::~program_change_queue() { stop_posting(); }

bool program_change_queue::request(int32_t layer_id, int32_t bank, int32_t program) noexcept {
    const std::size_t head = request_head_.load(std::memory_order_relaxed);
    if (head - request_tail_.load(std::memory_order_acquire) >= request_capacity) return false;
    requests_[head % request_capacity] = {layer_id, bank, program};
    request_head_.store(head + 1, std::memory_order_release);
    return true;
}

std::size_t program_change_queue::get_request_count() const noexcept {
    return request_head_.load(std::memory_order_acquire) - request_tail_.load(std::memory_order_acquire);
}

std::size_t program_change_queue::post_requests() {
    std::lock_guard<std::mutex> one_poster(post_lock_);
    return post_requests_locked();
}

std::size_t program_change_queue::post_requests_locked() {
    std::size_t posted = 0;
    for (std::size_t tail = request_tail_.load(std::memory_order_relaxed);
         tail != request_head_.load(std::memory_order_acquire); ++tail, ++posted) {
        const program_request r = requests_[tail % request_capacity];
        queue_locked(r.layer_id, r.bank, r.program);
        // Taken only once queued: an error above leaves the request for the next round.
        request_tail_.store(tail + 1, std::memory_order_release);
    }
    // A replaced layer is out of the project: no later request names it.
    replaced_ids_.clear();
    return posted;
}

int32_t program_change_queue::current_layer_id(int32_t layer_id) const noexcept {
    for (const auto& [replaced, taken_by] : replaced_ids_)
        if (replaced == layer_id) layer_id = taken_by;
    return layer_id;
}

void program_change_queue::stop_posting() noexcept {
    if (!poster_) return;
    try {
        poster_->stop_and_wait();
    } catch (const err::exception&) {
        // Logged when it was built; the poster's destructor still joins it.
    }
    poster_.reset();
}

void program_change_queue::queue(int32_t layer_id, int32_t bank, int32_t program) {
    std::lock_guard<std::mutex> one_poster(post_lock_);
    queue_locked(layer_id, bank, program);
}

void program_change_queue::queue_locked(int32_t layer_id, int32_t bank, int32_t program) {
    layer_id = current_layer_id(layer_id);
    // Made outside the lock, linked under it.
    job_list incoming;
    auto position = incoming.push_back(std::make_unique<program_change_job>(engine_, layer_id, bank, program));
    memory::intrusive_ptr<synchronization::async_job> load(new layer_program_change_load_job(*position, loader_));
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
        cancel_jobs_of(layer_id);
        jobs_.splice(jobs_.end(), incoming, position);
    }
    // Should the task refuse the load, the refused load job is dropped, marks the job done
    // and has_finished removes it: no job waits in the list for good.
    job_task_.add_job(load);
}

// jobs_lock_ held.
void program_change_queue::cancel_jobs_of(int32_t layer_id) noexcept {
    for (program_change_job& job : jobs_)
        if (job.get_layer_id() == layer_id) job.cancel();
}

std::size_t program_change_queue::install_now(int32_t layer_id, int32_t bank, int32_t program) {
    job_list own;
    const auto position =
        own.push_back(std::make_unique<program_change_job>(engine_, layer_id, bank, program));
    program_change_job& job = *position;
    {
        std::lock_guard<std::mutex> one_poster(post_lock_);
        // Requests of blocks before are older: they become jobs first, and this change wins.
        post_requests_locked();
        job.retarget(current_layer_id(layer_id));
        synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
        cancel_jobs_of(job.get_layer_id());
        // In the list while it loads, so that another project cancels it; never done there,
        // so that the poster leaves it alone.
        jobs_.splice(jobs_.end(), own, position);
    }
    job.load(loader_);
    // As the poster installs: the editor told first, before any lock of the queue's.
    program_change_install_observer* observer =
        job.get_layer() != nullptr ? observer_.load(std::memory_order_acquire) : nullptr;
    if (observer) observer->before_install(true);
    bool installed = false;
    {
        std::lock_guard<std::mutex> one_poster(post_lock_);
        {
            synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
            own.splice(own.end(), jobs_, position);
        }
        std::unique_ptr<layer_audio> layer = job.is_cancelled() ? nullptr : job.release_layer();
        if (layer) installed = install_layer(job.get_layer_id(), std::move(layer));
    }
    if (observer) observer->after_install(installed ? 1 : 0);
    // A cancelled job's layer goes here, outside every lock.
    return installed ? 1 : 0;
}

bool program_change_queue::install_layer(int32_t replaced, std::unique_ptr<layer_audio>&& layer) {
    int32_t taken_by = 0;
    try {
        taken_by = engine_.insert_layer(replaced, std::move(layer));
    } catch (...) {
        // The layer stays out; the old one plays on.
    }
    if (taken_by == 0) return false;
    if (taken_by == replaced) return true;
    // Changes that came for the old layer meanwhile are for the new one.
    replaced_ids_.emplace_back(replaced, taken_by);
    synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
    for (program_change_job& waiting : jobs_)
        if (waiting.get_layer_id() == replaced) waiting.retarget(taken_by);
    return true;
}

bool program_change_queue::has_finished() noexcept {
    std::unique_lock<synchronization::spin_lock> hold(jobs_lock_, std::try_to_lock);
    if (!hold.owns_lock()) return false;
    for (const program_change_job& job : jobs_)
        if (job.is_done() && job.get_layer() != nullptr) return true;
    return false;
}

std::size_t program_change_queue::install_finished() {
    std::size_t installed = 0;
    std::lock_guard<std::mutex> one_poster(post_lock_);
    job_list finished;
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            auto next = std::next(it);
            if (it->is_done()) finished.splice(finished.end(), jobs_, it);
            it = next;
        }
    }
    for (program_change_job& job : finished) {
        // A newer program change for the layer came after this one: this one is not heard.
        if (job.is_cancelled()) continue;
        std::unique_ptr<layer_audio> layer = job.release_layer();
        if (layer && install_layer(job.get_layer_id(), std::move(layer))) ++installed;
    }
    // The cancelled jobs' layers go here, outside every lock.
    finished.clear();
    return installed;
}

std::size_t program_change_queue::drop_finished_without_layer() {
    std::lock_guard<std::mutex> one_poster(post_lock_);
    // Destroyed after the spin lock is let go.
    job_list dropped;
    synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        auto next = std::next(it);
        if (it->is_done() && it->get_layer() == nullptr) dropped.splice(dropped.end(), jobs_, it);
        it = next;
    }
    return dropped.size();
}

void program_change_queue::forget_project(const std::unique_lock<std::mutex>& paused) noexcept {
    if (paused.mutex() != &post_lock_ || !paused.owns_lock()) return;
    // The ring's reader is whoever holds the post lock: the requests left are skipped.
    request_tail_.store(request_head_.load(std::memory_order_acquire), std::memory_order_release);
    replaced_ids_.clear();
    synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
    for (program_change_job& job : jobs_) job.cancel();
}

std::size_t program_change_queue::size() {
    synchronization::scoped_lock<synchronization::spin_lock> hold(jobs_lock_);
    return jobs_.size();
}

} // namespace dsp::sampler
