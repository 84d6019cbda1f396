#pragma once
// Waiting in a test for what another thread or process brings about. The test waits for the
// event itself; the limit only turns a hang into a failure, and lies minutes past what the
// event takes on a loaded machine, so that a slow or busy machine never fails a test.
#include <chrono>
#include <thread>

namespace testing_support {

// How long a test waits for an event before it calls it a hang.
inline constexpr std::chrono::seconds hang_limit{120};

// Runs step until done() holds; false when the limit passed first.
template <class Done, class Step>
bool wait_until(Done&& done, Step&& step) {
    const auto limit = std::chrono::steady_clock::now() + hang_limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return done();
        step();
    }
    return true;
}

// Polls done() a millisecond apart until it holds; false when the limit passed first.
template <class Done>
bool wait_until(Done&& done) {
    return wait_until(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

} // namespace testing_support
