#include "voice/x_fade_audio_sample_source.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "audio/tools/block_operations.h"
#include "base/err/exception.h"
#include "sys/scheduling.h"
#include "voice/silent_page_reference.h"

namespace dsp::sampler {

using audio::float_buffers_data_page_reference;
using lock_guard = platform::sys::scoped_lock<platform::sys::spin_lock>;

// What one operation needs of the source, copied under the lock so that the inner source can
// be read without it. The hold keeps the inner source from being purged meanwhile.
struct x_fade_audio_sample_source::state {
    audio::counted_hold<audio::audio_sample_source> inner;
    int32_t mode = 0;      // the loop mode without flag bits
    int32_t mode_word = 0; // with them
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t crossfade = 0;
    uint64_t begin = 0;
    uint64_t xend = 0;
    uint64_t length = 0;
    uint32_t channels = 0;
    uint64_t generation = 0;

    uint64_t loop_length() const noexcept { return end - start; }
    bool in_region(int64_t frame) const noexcept {
        return frame >= 0 && uint64_t(frame) >= begin && uint64_t(frame) < xend;
    }
};

namespace {

constexpr int waiting_log_level = 8;
constexpr int log_file_and_console = 3;

// A reference narrowed to [first, end) of the frames it covers; the page stays counted.
class window : public float_buffers_data_page_reference {
public:
    window(const float_buffers_data_page_reference& r, uint64_t first, uint64_t end) noexcept
        : float_buffers_data_page_reference(r) {
        float* buffers[audio::float_data_page::_max_buffers] = {};
        const uint64_t shift = first - r.get_first();
        const uint64_t count = r.get_buffer_count();
        for (uint64_t k = 0; k < count; ++k) buffers[k] = r.get_buffer(k) + shift;
        set_window(first, end, count, buffers);
    }
};

// [first, end) of the crossfade page that holds frame.
void place(uint64_t begin, uint64_t loop_end, uint64_t xend, uint64_t length, uint64_t frame, uint64_t& first,
           uint64_t& end) noexcept {
    constexpr uint64_t n = x_fade_audio_sample_source::page_frames;
    first = begin + n * ((frame - begin) / n);
    uint64_t tentative = first + n;
    // The page that would pass the loop end runs on to the region's end.
    if (tentative > loop_end) tentative = std::max(length, xend);
    end = std::min(tentative, xend);
}

// The inner reference holding frame, refused when it does not (a source that answers with
// another page would make the walks below run forever).
float_buffers_data_page_reference inner_page(audio::audio_sample_source& inner, uint64_t frame) {
    float_buffers_data_page_reference r = inner.get(int64_t(frame));
    if (r.get_first() > frame || r.get_end() <= frame)
        throw err::runtime_error("x_fade_audio_sample_source: the sample gave no page for frame " +
                                 std::to_string(frame) + "!");
    return r;
}

memory::dynamic_memory& memory_of(memory::dynamic_memory* allocator) noexcept {
    return allocator ? *allocator : memory::heap_memory::instance();
}

// Whether the inner reference's page is a streamed page whose read failed: its silence is no
// material to keep in a crossfade.
bool failed(const float_buffers_data_page_reference& r) noexcept {
    const auto* page = dynamic_cast<const audiofiles::float_buffers_data_page*>(r.get_page());
    return page != nullptr && page->is_failed();
}

constexpr std::size_t shared_builder_capacity = 1024;
std::atomic<synchronization::async_task*> shared_builder{nullptr};

} // namespace

// Builds one crossfade page on the builder task. The source waits in its destructor until
// every job it queued is gone, so the plain pointer stays valid for the job's life.
class x_fade_audio_sample_source::build_job : public synchronization::async_job {
public:
    build_job(x_fade_audio_sample_source& source, uint64_t page_first) noexcept
        : source_(&source), page_first_(page_first) {
        source_->jobs_alive_.fetch_add(1, std::memory_order_acq_rel);
    }
    ~build_job() override {
        source_->build_finished(page_first_);
        // The last touch of the source.
        source_->jobs_alive_.fetch_sub(1, std::memory_order_acq_rel);
    }

    void execute() override {
        // The loop in force when the job runs; a page of an older loop is not needed any more.
        const state s = source_->snapshot();
        if (!s.inner || !s.in_region(int64_t(page_first_))) return;
        source_->build_and_list(s, page_first_);
    }

    CORVATH_POOLED_CLASS(build_job)

private:
    x_fade_audio_sample_source* source_;
    uint64_t page_first_;
};

// --- construction ------------------------------------------------------------------------

x_fade_audio_sample_source::x_fade_audio_sample_source(audio::audio_sample_source* inner,
                                                       memory::dynamic_memory* allocator, int64_t initial_count)
    : audio_sample_source(initial_count), inner_(inner), allocator_(allocator) {
    if (inner) {
        length_ = uint64_t(std::max<int64_t>(inner->get_length(), 0));
        channels_ = inner->get_channels();
    }
    compute_bounds();
}

x_fade_audio_sample_source::x_fade_audio_sample_source(const x_fade_audio_sample_source& other)
    : audio_sample_source(0), allocator_(other.allocator_) {
    lock_guard hold(other.lock_);
    inner_ = other.inner_;
    loop_ = other.loop_;
    crossfade_begin_ = other.crossfade_begin_;
    crossfade_end_ = other.crossfade_end_;
    mirror_begin_ = other.mirror_begin_;
    length_ = other.length_;
    channels_ = other.channels_;
    builder_ = other.builder_;
    wait_limit_ms_.store(other.wait_limit_ms_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

x_fade_audio_sample_source::~x_fade_audio_sample_source() {
    wait_for_builds();
    retired_.clear();
    current_.clear();
}

void x_fade_audio_sample_source::wait_for_builds() const {
    while (jobs_alive_.load(std::memory_order_acquire) != 0) platform::yield_thread();
}

// --- forwarding --------------------------------------------------------------------------

audio::counted_hold<audio::audio_sample_source> x_fade_audio_sample_source::get_source() const {
    lock_guard hold(lock_);
    return inner_;
}

int64_t x_fade_audio_sample_source::get_length() const {
    lock_guard hold(lock_);
    return int64_t(length_);
}

uint32_t x_fade_audio_sample_source::get_channels() const {
    lock_guard hold(lock_);
    return channels_;
}

uint32_t x_fade_audio_sample_source::get_sample_rate() const {
    const auto inner = get_source();
    return inner ? inner->get_sample_rate() : 0;
}

uint32_t x_fade_audio_sample_source::get_bits_per_sample() const {
    const auto inner = get_source();
    return inner ? inner->get_bits_per_sample() : 0;
}

bool x_fade_audio_sample_source::is_empty() const {
    lock_guard hold(lock_);
    return !inner_;
}

const audiofiles::audiofile_loop& x_fade_audio_sample_source::get_loop() const {
    static const audiofiles::audiofile_loop none;
    const auto inner = get_source();
    return inner ? inner->get_loop() : none;
}

const tools::mark_pos_list& x_fade_audio_sample_source::get_markers() const {
    static const tools::mark_pos_list none;
    const auto inner = get_source();
    return inner ? inner->get_markers() : none;
}

// --- loop and source ---------------------------------------------------------------------

void x_fade_audio_sample_source::set_loop(const audio::loop_region& loop) {
    {
        lock_guard hold(lock_);
        loop_ = loop;
        ++generation_;
        retire_pages();
        compute_bounds();
    }
    release_retired();
}

audio::loop_region x_fade_audio_sample_source::get_loop_region() const {
    lock_guard hold(lock_);
    return loop_;
}

void x_fade_audio_sample_source::set_source(audio::audio_sample_source* inner) {
    audio::counted_hold<audio::audio_sample_source> incoming(inner);
    const uint64_t length = inner ? uint64_t(std::max<int64_t>(inner->get_length(), 0)) : 0;
    const uint32_t channels = inner ? inner->get_channels() : 0;
    {
        lock_guard hold(lock_);
        std::swap(inner_, incoming);
        length_ = length;
        channels_ = channels;
        ++generation_;
        retire_pages();
        compute_bounds();
    }
    release_retired();
    // The old source's count goes back with `incoming`: an atomic decrement, no free.
}

void x_fade_audio_sample_source::retire_pages() noexcept { retired_.splice(retired_.end(), current_); }

// A retired page is in no list a reader searches, so once its count is 0 nobody can take it up
// again: a user dragging a loop point leaves only the pages sounding voices still hold.
void x_fade_audio_sample_source::release_retired() noexcept {
    if (audio::audio_thread_scope::active()) return; // a later change or clear() frees them
    page_list doomed; // freed after the lock
    lock_guard hold(lock_);
    for (auto it = retired_.begin(); it != retired_.end();) {
        auto next = it;
        ++next;
        if (it->get_reference_count() == 0) doomed.splice(doomed.end(), retired_, it);
        it = next;
    }
}

// A crossfade longer than the loop or the start is cut by the region's own rules; here the
// loop end is kept within the sample and the region ends at the sample's end at the latest, so
// no bound can pass the frames there are.
void x_fade_audio_sample_source::compute_bounds() noexcept {
    if (length_ > 0 && uint64_t(loop_.get_end()) > length_) loop_.set_end(int32_t(std::min<uint64_t>(length_, INT32_MAX)));
    const uint64_t s = uint64_t(loop_.get_start());
    const uint64_t e = uint64_t(loop_.get_end());
    const uint64_t x = uint64_t(loop_.get_crossfade());
    if ((loop_.get_mode() & 0xFF) == 0) {
        crossfade_begin_ = crossfade_end_ = e;
        mirror_begin_ = s;
        return;
    }
    crossfade_begin_ = e - x;
    crossfade_end_ = e + x;
    if (length_ > 0) crossfade_end_ = std::min(crossfade_end_, std::max(length_, e));
    mirror_begin_ = s - x;
}

uint64_t x_fade_audio_sample_source::get_crossfade_begin() const {
    lock_guard hold(lock_);
    return crossfade_begin_;
}

uint64_t x_fade_audio_sample_source::get_crossfade_end() const {
    lock_guard hold(lock_);
    return crossfade_end_;
}

uint64_t x_fade_audio_sample_source::get_mirror_begin() const {
    lock_guard hold(lock_);
    return mirror_begin_;
}

std::size_t x_fade_audio_sample_source::get_current_page_count() const {
    lock_guard hold(lock_);
    return current_.size();
}

std::size_t x_fade_audio_sample_source::get_retired_page_count() const {
    lock_guard hold(lock_);
    return retired_.size();
}

void x_fade_audio_sample_source::set_page_builder(synchronization::async_task* builder) noexcept {
    lock_guard hold(lock_);
    builder_ = builder;
}

synchronization::async_task* x_fade_audio_sample_source::builder_locked() const noexcept {
    return builder_ != nullptr ? builder_ : shared_builder.load(std::memory_order_acquire);
}

void x_fade_audio_sample_source::start_shared_builder() {
    static std::once_flag started;
    std::call_once(started, [] {
        // Kept to the end of the process: sources in any plug-in instance may queue on it.
        auto* task = new synchronization::async_task(shared_builder_capacity);
        task->run();
        shared_builder.store(task, std::memory_order_release);
        // A host may end its process without closing us: the worker stops before the pools and
        // statics a build touches go (exit handlers run in reverse order of registration).
        // Taken out of use first, so that no source queues on it once it is stopped.
        std::atexit([] {
            try {
                if (synchronization::async_task* stopping = shared_builder.exchange(nullptr)) {
                    stopping->stop_and_wait();
                    delete stopping;
                }
            } catch (...) {
                // A worker that cannot be woken sleeps on and touches nothing.
            }
        });
    });
}

synchronization::async_task* x_fade_audio_sample_source::get_shared_builder() noexcept {
    return shared_builder.load(std::memory_order_acquire);
}

void x_fade_audio_sample_source::reserve_build_jobs(uint64_t count) {
    // Kept beside what other owners keep in the pool of their size.
    static memory::kept_blocks kept(memory::static_quick_allocator<build_job>::pool());
    kept.set(std::max(kept.get(), int64_t(count)));
    kept.pool().top_up_kept_blocks();
}

x_fade_audio_sample_source::state x_fade_audio_sample_source::snapshot() const {
    state s;
    lock_guard hold(lock_);
    s.inner = inner_;
    s.mode_word = loop_.get_mode();
    s.mode = s.mode_word & 0xFF;
    s.start = uint64_t(loop_.get_start());
    s.end = uint64_t(loop_.get_end());
    s.crossfade = uint64_t(loop_.get_crossfade());
    s.begin = crossfade_begin_;
    s.xend = crossfade_end_;
    s.length = length_;
    s.channels = channels_;
    s.generation = generation_;
    return s;
}

// --- clear -------------------------------------------------------------------------------

void x_fade_audio_sample_source::clear() {
    // Unlinked under the lock, freed after it.
    page_list doomed;
    {
        lock_guard hold(lock_);
        for (page_list* list : {&current_, &retired_}) {
            for (auto it = list->begin(); it != list->end();) {
                auto next = it;
                ++next;
                if (it->get_reference_count() == 0) doomed.splice(doomed.end(), *list, it);
                it = next;
            }
        }
    }
    const auto inner = get_source();
    if (inner) inner->clear();
}

// --- get ---------------------------------------------------------------------------------

float_buffers_data_page_reference x_fade_audio_sample_source::get(int64_t frame) {
    const state s = snapshot();
    if (!s.inner) throw err::out_of_range("x_fade_audio_sample_source::get() the zone has no sample!");
    if (frame < 0 || uint64_t(frame) < s.begin) {
        float_buffers_data_page_reference r = s.inner->get(frame);
        if (r.get_end() > s.begin && r.get_first() < s.begin) return window(r, r.get_first(), s.begin);
        return r;
    }
    if (uint64_t(frame) >= s.xend) {
        float_buffers_data_page_reference r = s.inner->get(frame);
        if (r.get_first() < s.xend && r.get_end() > s.xend) return window(r, s.xend, r.get_end());
        return r;
    }
    return get_region(s, frame);
}

audio::float_data_page* x_fade_audio_sample_source::find_page(uint64_t frame) const noexcept {
    for (auto it = current_.begin(); it != current_.end(); ++it)
        if (it->contains(frame)) return const_cast<audio::float_data_page*>(&*it);
    return nullptr;
}

float_buffers_data_page_reference x_fade_audio_sample_source::get_region(const state& s, int64_t frame) {
    const uint64_t p = uint64_t(frame);
    uint64_t first = 0, end = 0;
    place(s.begin, s.end, s.xend, s.length, p, first, end);
    // An offline block builds and waits as other threads do.
    const bool audio_thread = audio::audio_thread_scope::active() && !audio::audio_thread_scope::waits_for_pages();
    // Taken when the first wait begins: a page that is there costs no clock read.
    std::chrono::steady_clock::time_point deadline{};
    bool waiting = false;
    for (;;) {
        bool queue = false;
        bool pending = false;
        synchronization::async_task* builder = nullptr;
        {
            lock_guard hold(lock_);
            // The reference is made under the lock: pages of count 0 may be freed elsewhere.
            if (audio::float_data_page* page = find_page(p)) return float_buffers_data_page_reference(page);
            if (generation_ != s.generation) break;
            pending = is_pending(first);
            builder = builder_locked();
            if (audio_thread && builder && !pending) queue = mark_pending(first);
        }
        if (audio_thread) {
            // The audio thread never builds nor waits: the frames of a page not built yet play silence.
            if (queue) submit(*builder, first);
            return dsp::sampler::silent_page_reference(p, s.channels, first, end);
        }
        if (!pending) {
            float_buffers_data_page_reference built = build_and_list(s, p);
            if (!built.empty()) return built;
            break; // the loop changed meanwhile
        }
        // A build queued by the audio thread or a pre-read is on its way: wait for it like a
        // streamed page being read.
        if (!waiting) {
            err::log("waiting for a crossfade page", waiting_log_level, log_file_and_console);
            deadline = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(wait_limit_ms_.load(std::memory_order_relaxed));
            waiting = true;
        } else if (std::chrono::steady_clock::now() >= deadline)
            throw err::runtime_error("x_fade_audio_sample_source::get() the crossfade page at " +
                                     std::to_string(first) + " was not built in time!");
        platform::yield_thread();
    }
    // The loop changed: ask again under the loop in force.
    return get(frame);
}

bool x_fade_audio_sample_source::is_pending(uint64_t page_first) const noexcept {
    return std::find(pending_, pending_ + pending_count_, page_first) != pending_ + pending_count_;
}

bool x_fade_audio_sample_source::mark_pending(uint64_t page_first) noexcept {
    if (pending_count_ == max_pending_builds) return false;
    pending_[pending_count_++] = page_first;
    return true;
}

void x_fade_audio_sample_source::build_finished(uint64_t page_first) noexcept {
    lock_guard hold(lock_);
    uint64_t* found = std::find(pending_, pending_ + pending_count_, page_first);
    if (found == pending_ + pending_count_) return;
    *found = pending_[--pending_count_];
}

// --- building ----------------------------------------------------------------------------

float_buffers_data_page_reference x_fade_audio_sample_source::build_and_list(const state& s, uint64_t frame) {
    release_retired();
    uint64_t first = 0, end = 0;
    place(s.begin, s.end, s.xend, s.length, frame, first, end);
    {
        lock_guard hold(lock_);
        if (generation_ != s.generation) return {};
        if (audio::float_data_page* page = find_page(frame)) return float_buffers_data_page_reference(page);
    }
    audiofiles::check_page_shape("x_fade_audio_sample_source::get()", s.channels, end - first);
    page_list built;
    built.push_back(std::unique_ptr<audio::float_data_page>(new audiofiles::float_buffers_data_page(
        first, end - first, s.channels, memory::virtual_allocator<char>(memory_of(allocator_)), 0, true, false)));
    audio::float_data_page& page = built.front();
    const uint64_t n = end - first;
    // The own material waits here while the page holds the mirror material; both are gathered
    // run by run and ramped per segment, so the frames do not depend on how the sample is paged.
    std::vector<float> own(n * page.get_buffer_count());
    const uint64_t L = s.loop_length();
    bool sound = true;
    for (uint64_t d = first; d < end;) {
        const uint64_t q = d - L;
        const float_buffers_data_page_reference mirror = inner_page(*s.inner, q);
        const float_buffers_data_page_reference here = inner_page(*s.inner, d);
        sound = sound && !failed(mirror) && !failed(here);
        const uint64_t run = std::min({mirror.get_end() - q, here.get_end() - d, end - d});
        // A page the inner source gave with fewer channels leaves the rest silent.
        for (uint64_t k = 0; k < page.get_buffer_count(); ++k) {
            float* to_page = page.get_buffer(k) + (d - first);
            float* to_own = own.data() + k * n + (d - first);
            if (k < mirror.get_buffer_count())
                std::copy_n(mirror.get_buffer(k) + (q - mirror.get_first()), run, to_page);
            else
                std::fill_n(to_page, run, 0.0f);
            if (k < here.get_buffer_count())
                std::copy_n(here.get_buffer(k) + (d - here.get_first()), run, to_own);
        }
        d += run;
    }
    // Before E the mirror fades in and the own material out; from E on the other way round.
    // Gains are computed in double precision and applied as floats.
    const uint64_t S = s.start, E = s.end;
    const double X = double(s.crossfade);
    const uint64_t split = std::clamp(E, first, end);
    for (const auto& [from, to] : {std::pair{first, split}, std::pair{split, end}}) {
        if (from == to) continue;
        const uint64_t q0 = from - L, q1 = to - L;
        double m0, m1, o0, o1;
        if (from < E) {
            m0 = (double(q0) - double(S - s.crossfade)) / X;
            m1 = (double(q1) - double(S - s.crossfade)) / X;
            o0 = 1.0 - (double(from) - double(E - s.crossfade)) / X;
            o1 = 1.0 - (double(to) - double(E - s.crossfade)) / X;
        } else {
            m0 = 1.0 - (double(q0) - double(S)) / X;
            m1 = 1.0 - (double(q1) - double(S)) / X;
            o0 = (double(from) - double(E)) / X;
            o1 = (double(to) - double(E)) / X;
        }
        for (uint64_t k = 0; k < page.get_buffer_count(); ++k) {
            float* out = page.get_buffer(k) + (from - first);
            Audio::tools::scale_ramp(out, to - from, float(m0), float(m1));
            Audio::tools::add_scaled_ramp(out, own.data() + k * n + (from - first), to - from, float(o0), float(o1));
        }
    }
    // Listed unless the loop changed or another reader listed the page first; otherwise the
    // local list frees it after the lock. A page blending failed material answers this reader
    // only: retired, it goes once the answer is dropped.
    lock_guard hold(lock_);
    if (generation_ != s.generation) return {};
    if (audio::float_data_page* listed = find_page(frame)) return float_buffers_data_page_reference(listed);
    float_buffers_data_page_reference answer(&page);
    (sound ? current_ : retired_).splice((sound ? current_ : retired_).end(), built);
    return answer;
}

// --- pre-reading -------------------------------------------------------------------------

void x_fade_audio_sample_source::pre_read(int64_t first_frame, int64_t frames, bool forward) {
    pre_read_walk(nullptr, first_frame, frames, forward);
}

void x_fade_audio_sample_source::pre_read(audio::page_reference_list& pages, int64_t first_frame, int64_t frames,
                                          bool forward) {
    pre_read_walk(&pages, first_frame, frames, forward);
}

void x_fade_audio_sample_source::pre_read_walk(audio::page_reference_list* pages, int64_t position, int64_t frames,
                                               bool forward) {
    const state s = snapshot();
    if (!s.inner || frames <= 0) return;
    if (s.mode == 0) {
        if (pages)
            s.inner->pre_read(*pages, position, frames, forward);
        else
            s.inner->pre_read(position, frames, forward);
        return;
    }
    const int64_t S = int64_t(s.start), E = int64_t(s.end);
    const bool past_end = (s.mode_word & pre_read_past_end_flag) != 0;
    int64_t left = frames;
    // Follows the loop for two laps at most.
    for (int laps = 0; laps < 2 && left > 0;) {
        if (forward) {
            if (position >= E) {
                pre_read_range(s, pages, position, left, true);
                return;
            }
            const int64_t run = std::min(left, E - position);
            pre_read_range(s, pages, position, run, true);
            position += run;
            left -= run;
            if (past_end && left > 0) pre_read_range(s, pages, position, left, true);
            if (position < E) continue;
            if (s.mode == 2)
                forward = false;
            else if (s.mode == 1)
                position = S;
            else
                return;
        } else {
            // Backward runs cover the frames from the position down.
            if (position < S) {
                pre_read_range(s, pages, position, left, false);
                return;
            }
            const int64_t run = std::min(left, position - S + 1);
            pre_read_range(s, pages, position, run, false);
            position -= run;
            left -= run;
            if (past_end && left > 0) pre_read_range(s, pages, position, left, false);
            if (position >= S) continue;
            if (s.mode == 2) {
                forward = true;
                position = S;
            } else if (s.mode == 1) {
                position = E - 1;
            } else {
                return;
            }
        }
        ++laps;
    }
}

// One run: unchanged outside the crossfade region; inside it, widened to whole crossfade pages
// and asked for at its own frames and one loop length earlier, which building them reads.
void x_fade_audio_sample_source::pre_read_range(const state& s, audio::page_reference_list* pages, int64_t position,
                                                int64_t frames, bool forward) {
    const auto ask = [&](int64_t at, int64_t count, bool fwd) {
        if (count <= 0) return;
        if (pages)
            s.inner->pre_read(*pages, at, count, fwd);
        else
            s.inner->pre_read(at, count, fwd);
    };
    if (s.crossfade == 0 || frames <= 0) {
        ask(position, frames, forward);
        return;
    }
    // The run as frames [lo, hi).
    int64_t lo, hi;
    if (forward) {
        lo = position;
        hi = position + frames;
    } else {
        hi = position + 1;
        lo = std::max<int64_t>(hi - frames, 0);
    }
    lo = std::max<int64_t>(lo, 0);
    if (hi <= lo) return;
    const int64_t B = int64_t(s.begin), Xe = int64_t(s.xend), L = int64_t(s.loop_length());
    // The region part, widened to the pages that hold its first and last frame.
    int64_t wlo = 0, whi = 0;
    const int64_t rlo = std::max(lo, B), rhi = std::min(hi, Xe);
    if (rlo < rhi) {
        uint64_t first = 0, end = 0;
        place(s.begin, s.end, s.xend, s.length, uint64_t(rlo), first, end);
        wlo = int64_t(first);
        place(s.begin, s.end, s.xend, s.length, uint64_t(rhi - 1), first, end);
        whi = int64_t(end);
    }
    const auto region = [&] {
        if (wlo >= whi) return;
        if (forward) {
            ask(wlo, whi - wlo, true);
            ask(wlo - L, whi - wlo, true);
        } else {
            ask(whi - 1, whi - wlo, false);
            ask(whi - 1 - L, whi - wlo, false);
        }
        queue_builds(s, uint64_t(wlo), uint64_t(whi));
    };
    if (forward) {
        ask(lo, std::min(hi, B) - lo, true);
        region();
        const int64_t from = std::max(lo, Xe);
        ask(from, hi - from, true);
    } else {
        const int64_t from = std::max(lo, Xe);
        ask(hi - 1, hi - from, false);
        region();
        const int64_t top = std::min(hi, B);
        ask(top - 1, top - lo, false);
    }
}

void x_fade_audio_sample_source::queue_builds(const state& s, uint64_t first, uint64_t end) {
    for (uint64_t at = first; at < end;) {
        uint64_t page_first = 0, page_end = 0;
        place(s.begin, s.end, s.xend, s.length, at, page_first, page_end);
        synchronization::async_task* builder = nullptr;
        bool queue = false;
        {
            lock_guard hold(lock_);
            builder = builder_locked();
            if (!builder || generation_ != s.generation) return;
            if (!find_page(at) && !is_pending(page_first)) {
                queue = mark_pending(page_first);
                if (!queue) return; // every slot busy: later pre-reads ask again
            }
        }
        if (queue && !submit(*builder, page_first)) return;
        at = page_end;
    }
}

// A full queue drops the job, whose destructor clears the mark again; a later request asks anew.
// The job comes from its pool (reserve_build_jobs) and a full queue throws nothing: the audio
// thread queues without touching the heap.
bool x_fade_audio_sample_source::submit(synchronization::async_task& builder, uint64_t page_first) noexcept {
    try {
        return builder.try_add_job(memory::intrusive_ptr<synchronization::async_job>(new build_job(*this, page_first)));
    } catch (...) {
        return false; // the pool could not grow
    }
}

} // namespace dsp::sampler
