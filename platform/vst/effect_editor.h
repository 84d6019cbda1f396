#pragma once
// The editor of a plug-in as the host sees it: a rectangle the host asks for before it makes
// the window, then open (with the host's native parent window), idle while shown, and close.
// The editor toolkit derives its frame-owning editor from this.
//
// The host's calls reach the editor through the host_ functions, which run the editor's work
// (idle, and keys from the thread that idles) on a stack of its own: a question that work asks (a dialog, a menu, a desktop
// chooser) gives the host its thread back while it waits, and each later idle resumes it for
// a round of the question's events. So no question holds the host's editor thread, nor a lock
// the host holds around its calls: closing the editor ends the questions ("cancelled") and
// finishes the work before the window goes. One call at a time reaches the editor's work.
#include <atomic>
#include <condition_variable>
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
    // effEditClose, from any thread: the questions end, the work finishes, the editor closes.
    void host_close();
    // effClose: the questions end and the work finishes; the editor goes with the instance.
    void host_release();
    // Before a host call that changes what waiting work holds (the program, the state, the
    // rate): on the thread that runs the work, an open question ends ("cancelled") and the work
    // finishes first; the editor's later questions wait as usual.
    void settle();
    // The editor's work waits for a question.
    bool question_waiting() const;

    bool isOpen() const noexcept { return system_window_ != nullptr; }
    audio_effect* getEffect() const noexcept { return effect_; }
    void* getSystemWindow() const noexcept { return system_window_; }

protected:
    audio_effect* effect_;
    void* system_window_ = nullptr;
    ERect rect_{};

private:
    using work_lock = std::unique_lock<std::recursive_mutex>;
    // Runs the work on the editor's stack; true when a question suspended it.
    bool run_work(void (*work)(effect_editor&));
    void resume_work();
    // Waiting work goes on until it ends (its questions end first): resumed here on the thread
    // that runs it; from another thread that thread's next idle resumes it (waited for, a
    // while), then it is resumed here.
    void finish_work(work_lock& hold);

    // The host's window, as the questions of this editor are named.
    std::atomic<void*> question_owner_{nullptr};
    // Held while the work runs or resumes, and by open and close: never while it waits.
    mutable std::recursive_mutex work_lock_;
    std::condition_variable_any work_changed_;
    std::unique_ptr<ui::question_fiber> fiber_;
    // The thread whose locks waiting work holds: the one that started it.
    std::thread::id work_thread_;
    // The thread the host idles the editor on, once it has.
    std::thread::id idle_thread_;
    // What a call hands to the work on the editor's stack, and what became of it: the call's
    // frame is gone when the work waits for a question.
    VstKeyCode work_key_{};
    bool work_key_down_ = false;
    bool work_key_used_ = false;
};

} // namespace platform::vst
