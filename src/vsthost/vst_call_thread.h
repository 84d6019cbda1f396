#pragma once
// Calls into a hosted plug-in made from the editor's side (parameters read and set, resets,
// rate and layout changes, its state), run on a thread of the slot's own and waited for at
// most a bound: a plug-in that does not return in time leaves the caller free (it reports
// the slot unresponsive) instead of freezing the editor. The call that hangs keeps the
// thread; every later call fails at once. A call keeps what it reads and writes in its own
// shared record, so that one returning after its caller gave up touches nothing gone. The
// thread starts with the first call: every layer has a slot, and most never host a plug-in.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vst {

class vst_call_thread {
public:
    vst_call_thread();
    // Ends an idle thread; a thread still held in a plug-in is left behind to end by itself.
    ~vst_call_thread();
    vst_call_thread(const vst_call_thread&) = delete;
    vst_call_thread& operator=(const vst_call_thread&) = delete;

    // Runs call there and waits for it at most bound: true when it ran to its end in time
    // (false too when the thread cannot be started). call must capture only what outlives
    // the wait (values, shared records, the plug-in).
    bool run(std::function<void()> call, std::chrono::milliseconds bound);
    // A call outran its bound and has not returned yet.
    bool is_held() const noexcept;

    // What the thread and its callers share; it outlives a caller that gave up waiting.
    struct shared_state;

private:
    std::shared_ptr<shared_state> shared_;
    std::thread thread_;
};

} // namespace vst
