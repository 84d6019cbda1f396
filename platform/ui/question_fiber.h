#pragma once
// A stack of its own for work that may ask a question. A question waits for a person, and a
// host that holds its own lock around the editor's calls (effEditIdle on a GUI thread of its
// own, as Ardour does) must get its thread back meanwhile, or it cannot close the editor. So
// the editor's work runs on a fiber: a question that would wait suspends the fiber instead,
// and the host's call returns; the next call resumes it for one more round of the question's
// events. The work keeps its synchronous form: its stack stays as it was while suspended.
//
// One thread at a time runs or resumes a fiber (the caller serialises), not always the same
// one: the critical regions the work enters and the values it keeps per execution are the
// work's own (platform/sys/execution.h), so work suspended inside them can be resumed, and
// finished, on any thread. No exception
// crosses a switch: one that leaves the work is caught on the fiber and thrown again from run
// or resume.
#include <exception>
#include <functional>

namespace platform::ui {

class question_fiber {
public:
    // The fiber's stack: room for the deepest handler (a load, a script, the toolkit).
    static constexpr std::size_t stack_bytes = 8u << 20;

    question_fiber();
    // A fiber still suspended keeps its stack (the frames on it are never resumed): the owner
    // finishes the work first.
    ~question_fiber();
    question_fiber(const question_fiber&) = delete;
    question_fiber& operator=(const question_fiber&) = delete;

    // Runs the work on the fiber's stack until it ends or suspends; true when it suspended.
    // Only while no earlier work is suspended. An error that left the work is thrown here.
    bool run(std::function<void()> work);
    // Suspended work goes on until it ends or suspends again; true when it suspended again.
    bool resume();
    // Work started and not yet ended that waits for a resume.
    bool suspended() const noexcept { return suspended_; }
    // Work started and not yet ended: suspended, or running now.
    bool busy() const noexcept { return !finished_; }

    // On a fiber: gives the thread back to whoever ran or resumed it, and returns at the next
    // resume (true). Not on a fiber: returns false at once, and the caller waits itself.
    static bool suspend_current();
    // Whether the calling code runs on a fiber; the fiber it runs on, or null.
    static bool on_fiber() noexcept;
    static const question_fiber* current() noexcept;

private:
    struct context;
    static void entry();
    // From the caller's stack to the fiber's and back again when it suspends or ends.
    bool enter();

    context* context_;
    // Kept here: the caller's frame is gone while the work is suspended.
    std::function<void()> work_;
    std::exception_ptr error_;
    bool suspended_ = false;
    bool finished_ = true;
};

} // namespace platform::ui
