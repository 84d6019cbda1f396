#pragma once
// Ending questions from any thread. A question (a drawn dialog or menu, a desktop chooser)
// waits inside a scope named by the editor it belongs to: the host's window that holds the
// editor. When the host closes the editor or the plug-in, on whatever thread, every scope of
// that editor is told to end at once (its descriptor wakes its wait) and answers "cancelled";
// a question asked after that, until the editor opens again, ends before it waits. A scope may
// serve one question or every question of a window: allowing the owner's questions again
// makes its open scopes wait as usual.
#include <atomic>

namespace platform::ui {

class question_scope {
public:
    // owner: the host's window that holds the editor; null ends nothing early.
    explicit question_scope(const void* owner);
    ~question_scope();
    question_scope(const question_scope&) = delete;
    question_scope& operator=(const question_scope&) = delete;

    // True once the editor's questions were told to end.
    bool ended() const noexcept { return ended_.load(std::memory_order_acquire); }
    // A descriptor that becomes readable when the scope is told to end (for poll); -1 for none.
    int wake_fd() const noexcept { return wake_fd_; }

private:
    friend void end_questions(const void* owner) noexcept;
    friend void allow_questions(const void* owner) noexcept;

    const void* owner_;
    std::atomic<bool> ended_{false};
    int wake_fd_ = -1;
};

// Any thread: ends every question of the editor in that window, now and until it opens again.
void end_questions(const void* owner) noexcept;
// The editor opened (again) in that window, or a host call that ended its questions is done:
// its questions, in the scopes open now too, wait as usual.
void allow_questions(const void* owner) noexcept;

} // namespace platform::ui
