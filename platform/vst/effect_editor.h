#pragma once
// The editor of a plug-in as the host sees it: a rectangle the host asks for before it makes
// the window, then open (with the host's native parent window), idle while shown, and close.
// The editor toolkit derives its frame-owning editor from this.
//
// The host's calls reach the editor through the host_ functions, which run the editor's work
// (idle, and keys from the thread that idles) on a stack of its own: a question that work asks
// (a dialog, a menu, a desktop chooser) gives the host its thread back while it waits, and
// each later idle resumes it for a round of the question's events. So no question holds the
// host's editor thread, nor a lock the host holds around its calls. The critical regions the
// waiting work entered are the work's, not the thread's (sys/critical_region.h): a host call
// from any thread that needs them (a close, a state, a program) ends the question
// ("cancelled") and finishes the work itself, on its own thread, before it goes on. One call
// at a time reaches the editor's work.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "vst/vst_interface.h"

namespace platform::ui {
class question_fiber;
}

namespace platform::vst {

class audio_effect;

class effect_editor {
public:
    explicit effect_editor(audio_effect* effect);
    virtual ~effect_editor();
    effect_editor(const effect_editor&) = delete;
    effect_editor& operator=(const effect_editor&) = delete;

    // Hands out the editor's rectangle, which stays valid as long as the editor.
    virtual bool getRect(ERect** rect);
    // parent is the host's native window (an X11 window id on Linux).
    virtual bool open(void* parent);
    virtual void close();
    virtual void idle() {}
    // Keys the host routes to the editor; true when a view used the key.
    virtual bool onKeyDown(VstKeyCode& /*key*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*key*/) { return false; }
    // A wheel turn the host sends through its vendor-specific call (at the pointer, no
    // buttons); true when a view used it.
    virtual bool onWheel(float /*distance*/) { return false; }

    // Any thread, before the host's close reaches the editor: every question the editor has
    // open ends at once ("cancelled"), so that none holds the thread or the locks the close
    // needs; questions asked after it end before they wait, until the editor opens again.
    void end_questions() noexcept;

    // ---- the host's calls, as the dispatcher makes them --------------------------------------
    // effEditIdle: a question's next round while one waits, else idle on the editor's stack.
    void host_idle();
    // effEditKeyDown and effEditKeyUp: true when a view used the key (or it opened a question);
    // while a question waits the key stays the host's.
    bool host_key(VstKeyCode& key, bool down);
    // effEditOpen: a question still waiting ends first. The opening runs in place: the host
    // may idle the editor on another thread, where a question of the opening could not go on.
    bool host_open(void* parent);
    // effEditClose, from any thread: the questions end, the work finishes on the closing
    // thread, the editor closes.
    void host_close();
    // effClose, from any thread: the questions end and the work finishes there; the editor goes
    // with the instance. From then on questions stay ended and no work starts (an idle, a key
    // or a state the host sent just before, still on its way in, finds nothing to do).
    void host_release();
    // Before a host call that changes what waiting work holds (the program, the state, the
    // rate), from any thread: an open question ends ("cancelled") and the work finishes on the
    // calling thread first; the editor's later questions wait as usual. Never a wait (the
    // engine's set-up may come from the audio thread): work another thread runs or resumes
    // right now is left to it.
    void settle();
    // The editor's work waits for a question.
    bool question_waiting() const;
    // Whether the calling code is this editor's work on its own stack, on whichever thread
    // runs it now: what it does is the editor's own, as on the GUI thread.
    bool inside_work() const noexcept;
    // The host's wheel call (its vendor-specific one): false while a question waits, where the
    // turn stays the host's, as keys do.
    bool host_wheel(float distance);

    // For a host call that enters what the editor's work holds (its regions: a state or a file
    // the plug-in object puts in place of the project), from any thread, for the call's scope:
    // a question that waits, or is asked on another thread meanwhile, ends ("cancelled"), the
    // work finishes here, and no work starts until the hold goes. Later questions wait as
    // usual. Made inside the work itself (a menu's load), it holds nothing: the work holds what
    // it needs. A null editor holds nothing.
    class work_hold {
    public:
        explicit work_hold(effect_editor* editor);
        ~work_hold() = default;
        work_hold(const work_hold&) = delete;
        work_hold& operator=(const work_hold&) = delete;

    private:
        std::unique_lock<std::recursive_mutex> hold_;
    };

    bool isOpen() const noexcept { return system_window_ != nullptr; }
    audio_effect* getEffect() const noexcept { return effect_; }
    void* getSystemWindow() const noexcept { return system_window_; }

protected:
    audio_effect* effect_;
    void* system_window_ = nullptr;
    ERect rect_{};

private:
    using work_lock = std::unique_lock<std::recursive_mutex>;
    // work_lock_ for a host call, or nothing where the call comes from inside the work itself
    // (the host called back from the work's own call to it): the thread that runs the work
    // holds it then, and no level of the lock waits with the work when it suspends.
    work_lock enter_work();
    // work_lock_ held: a host call that ended the questions is done, and they wait as usual
    // again, unless the plug-in closes.
    void allow_questions_again();
    // Runs the work on the editor's stack; true when a question suspended it.
    bool run_work(void (*work)(effect_editor&));
    // Waiting work goes on here, on the calling thread (work_lock_ held), until it ends: its
    // questions, and those it asks after, end at once.
    void finish_work();

    // The host's window, as the questions of this editor are named.
    std::atomic<void*> question_owner_{nullptr};
    // Held while the work runs or resumes, by open and close, and by a work_hold: never while
    // the work waits, and only by a thread (never by the work on its own stack).
    mutable std::recursive_mutex work_lock_;
    // effClose has begun.
    std::atomic<bool> closing_{false};
    std::unique_ptr<ui::question_fiber> fiber_;
    // The same, for inside_work from any thread.
    std::atomic<const ui::question_fiber*> work_stack_{nullptr};
    // The thread the host idles the editor on, once it has.
    std::thread::id idle_thread_;
    // What a call hands to the work on the editor's stack, and what became of it: the call's
    // frame is gone when the work waits for a question.
    VstKeyCode work_key_{};
    bool work_key_down_ = false;
    bool work_key_used_ = false;
};

} // namespace platform::vst
