#include "vst/effect_editor.h"

#include "sys/critical_region.h"
#include "ui/question_fiber.h"
#include "ui/question_scope.h"

namespace platform::vst {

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

bool effect_editor::inside_work() const noexcept {
    const ui::question_fiber* running = ui::question_fiber::current();
    return running && running == work_stack_.load(std::memory_order_acquire);
}

effect_editor::work_lock effect_editor::enter_work() {
    // The work itself calling in (the host called the plug-in back from inside the work's call
    // to it) runs under the hold of the thread that runs the work: a level of its own would stay
    // with that thread while the work waits for a question, after the host's call returned.
    if (inside_work()) return work_lock();
    return work_lock(work_lock_);
}

void effect_editor::allow_questions_again() {
    if (closing_.load(std::memory_order_acquire)) return;
    if (void* owner = question_owner_.load(std::memory_order_acquire)) ui::allow_questions(owner);
}

bool effect_editor::run_work(void (*work)(effect_editor&)) {
    if (!fiber_) {
        fiber_ = std::make_unique<ui::question_fiber>();
        work_stack_.store(fiber_.get(), std::memory_order_release);
    }
    return fiber_->run([this, work] { work(*this); });
}

void effect_editor::finish_work() {
    while (fiber_ && fiber_->suspended()) {
        // Again each round: a question the work asks after the one that waited ends too.
        ui::end_questions(question_owner_.load(std::memory_order_acquire));
        try {
            fiber_->resume();
        } catch (...) {
            // The work's error ends it like any other: the host's call goes on.
        }
    }
}

void effect_editor::host_idle() {
    const work_lock hold = enter_work();
    if (closing_.load(std::memory_order_acquire)) return;
    idle_thread_ = std::this_thread::get_id();
    if (fiber_ && fiber_->busy()) {
        // The work itself had the host idle it (a host's call back): as it always did, in place.
        if (!fiber_->suspended()) {
            if (isOpen()) idle();
            return;
        }
        fiber_->resume();
        return;
    }
    if (!isOpen()) return;
    // Called back by the host from inside our own code that holds a region (a state being put
    // in place): the work could not enter it on a stack of its own; it runs in place.
    if (sys::holds_a_region()) {
        idle();
        return;
    }
    run_work([](effect_editor& editor) { editor.idle(); });
}

bool effect_editor::host_key(VstKeyCode& key, bool down) {
    const work_lock hold = enter_work();
    if (!isOpen() || closing_.load(std::memory_order_acquire)) return false;
    if (fiber_ && fiber_->busy()) {
        if (fiber_->suspended()) return false;
        return down ? onKeyDown(key) : onKeyUp(key);
    }
    // Keys from a thread other than the one that idles the editor (Ardour sends them from
    // its main thread) are handled where they come: a question they ask could only go on
    // there, and no idle would come to it.
    if ((idle_thread_ != std::thread::id() && idle_thread_ != std::this_thread::get_id()) || sys::holds_a_region())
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

bool effect_editor::host_wheel(float distance) {
    // The wheel reaches the views the work uses, and the window's connection: one call at a time.
    const work_lock hold = enter_work();
    if ((fiber_ && fiber_->suspended()) || closing_.load(std::memory_order_acquire)) return false;
    return onWheel(distance);
}

bool effect_editor::host_open(void* parent) {
    const work_lock hold = enter_work();
    // The instance goes: nothing opens whose questions would wait.
    if (closing_.load(std::memory_order_acquire)) return false;
    if (fiber_ && fiber_->suspended()) {
        finish_work();
        allow_questions_again();
    }
    return open(parent);
}

void effect_editor::host_close() {
    // Before the wait for the work: a question another thread asks in place meanwhile ends too.
    end_questions();
    const work_lock hold = enter_work();
    // Closed by the host from inside the work's own call to it: the work sees the editor gone.
    if (!inside_work()) finish_work();
    close();
}

void effect_editor::host_release() {
    // From here on no question waits again and no work starts: whatever a state, a settle or an
    // idle admitted just before does, the instance goes with no work waiting.
    closing_.store(true, std::memory_order_release);
    end_questions();
    const work_lock hold = enter_work();
    // Again under the hold, which every allowing of questions takes: one that came between the
    // release and the hold is undone.
    end_questions();
    if (!inside_work()) finish_work();
}

void effect_editor::settle() {
    work_lock hold(work_lock_, std::try_to_lock);
    if (!hold.owns_lock() || !fiber_ || !fiber_->suspended()) return;
    finish_work();
    allow_questions_again();
}

effect_editor::work_hold::work_hold(effect_editor* editor) {
    if (!editor || editor->inside_work()) return;
    // A question another thread asks in place meanwhile, or work that runs now and asks one
    // before it ends, ends too: the wait below is for the work's end, never for a person.
    void* owner = editor->question_owner_.load(std::memory_order_acquire);
    ui::end_questions(owner);
    hold_ = work_lock(editor->work_lock_);
    editor->finish_work();
    editor->allow_questions_again();
}

} // namespace platform::vst
