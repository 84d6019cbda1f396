#include "vst/effect_editor.h"

#include <chrono>

#include "ui/question_fiber.h"
#include "ui/question_scope.h"

namespace platform::vst {

namespace {

// How long a close from another thread waits for the thread that runs the editor's work to
// let it finish; after that it is finished on the closing thread.
constexpr auto work_thread_patience = std::chrono::seconds(2);

} // namespace

effect_editor::effect_editor(audio_effect* effect) : effect_(effect) {}

effect_editor::~effect_editor() = default;

bool effect_editor::getRect(ERect** rect) {
    if (!rect) return false;
    *rect = &rect_;
    return true;
}

bool effect_editor::open(void* parent) {
    // Without a parent window there is nothing to show the editor in.
    if (!parent) return false;
    system_window_ = parent;
    // A window the host used before (and closed) asks questions again.
    ui::allow_questions(parent);
    question_owner_.store(parent, std::memory_order_release);
    return true;
}

void effect_editor::close() {
    system_window_ = nullptr;
    if (void* owner = question_owner_.exchange(nullptr, std::memory_order_acq_rel)) ui::allow_questions(owner);
}

void effect_editor::end_questions() noexcept { ui::end_questions(question_owner_.load(std::memory_order_acquire)); }

bool effect_editor::question_waiting() const {
    // Never a wait: this may come from any thread. Work another thread runs or closes now does
    // not wait for a question of this thread's.
    work_lock hold(work_lock_, std::try_to_lock);
    return hold.owns_lock() && fiber_ && fiber_->suspended();
}

bool effect_editor::run_work(void (*work)(effect_editor&)) {
    if (!fiber_) fiber_ = std::make_unique<ui::question_fiber>();
    work_thread_ = std::this_thread::get_id();
    const bool suspended = fiber_->run([this, work] { work(*this); });
    if (!suspended) work_changed_.notify_all();
    return suspended;
}

void effect_editor::resume_work() {
    struct told {
        std::condition_variable_any& changed;
        ~told() { changed.notify_all(); }
    } tell{work_changed_};
    fiber_->resume();
}

void effect_editor::finish_work(work_lock& hold) {
    const auto deadline = std::chrono::steady_clock::now() + work_thread_patience;
    while (fiber_ && fiber_->suspended()) {
        if (work_thread_ == std::this_thread::get_id() || std::chrono::steady_clock::now() >= deadline) {
            try {
                resume_work();
            } catch (...) {
                // The work's error ends it like any other: the close goes on.
            }
            continue;
        }
        work_changed_.wait_until(hold, deadline);
    }
}

void effect_editor::host_idle() {
    work_lock hold(work_lock_);
    idle_thread_ = std::this_thread::get_id();
    if (fiber_ && fiber_->busy()) {
        // The work itself had the host idle it (a host's call back): as it always did, in place.
        if (!fiber_->suspended()) {
            if (isOpen()) idle();
            return;
        }
        // Only the thread whose locks the work holds goes on with it.
        if (work_thread_ == std::this_thread::get_id()) resume_work();
        return;
    }
    if (isOpen()) run_work([](effect_editor& editor) { editor.idle(); });
}

bool effect_editor::host_key(VstKeyCode& key, bool down) {
    work_lock hold(work_lock_);
    if (!isOpen()) return false;
    if (fiber_ && fiber_->busy()) {
        if (fiber_->suspended()) return false;
        return down ? onKeyDown(key) : onKeyUp(key);
    }
    // Keys from a thread other than the one that idles the editor (Ardour sends them from
    // its main thread) are handled where they come: a question they ask could only go on
    // there, and no idle would come to it.
    if (idle_thread_ != std::thread::id() && idle_thread_ != std::this_thread::get_id())
        return down ? onKeyDown(key) : onKeyUp(key);
    // Handed over in members: this frame is gone if the key's work waits for a question.
    work_key_ = key;
    work_key_down_ = down;
    work_key_used_ = false;
    if (run_work([](effect_editor& editor) {
            VstKeyCode given = editor.work_key_;
            editor.work_key_used_ = editor.work_key_down_ ? editor.onKeyDown(given) : editor.onKeyUp(given);
        }))
        return true;
    return work_key_used_;
}

bool effect_editor::host_open(void* parent) {
    work_lock hold(work_lock_);
    if (fiber_ && fiber_->suspended()) {
        end_questions();
        finish_work(hold);
    }
    return open(parent);
}

void effect_editor::host_close() {
    end_questions();
    work_lock hold(work_lock_);
    // Closed by the host from inside the work's own call to it: the work sees the editor gone.
    if (!(fiber_ && fiber_->busy() && !fiber_->suspended())) finish_work(hold);
    close();
}

void effect_editor::host_release() {
    end_questions();
    work_lock hold(work_lock_);
    if (!(fiber_ && fiber_->busy() && !fiber_->suspended())) finish_work(hold);
}

void effect_editor::settle() {
    // Never a wait (the engine's set-up may come from the audio thread): while another thread
    // holds the work, no question of this thread's waits.
    work_lock hold(work_lock_, std::try_to_lock);
    if (!hold.owns_lock()) return;
    if (!fiber_ || !fiber_->suspended() || work_thread_ != std::this_thread::get_id()) return;
    void* owner = question_owner_.load(std::memory_order_acquire);
    ui::end_questions(owner);
    finish_work(hold);
    if (owner) ui::allow_questions(owner);
}

} // namespace platform::vst
