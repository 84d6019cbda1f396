#include "base/sync/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"

namespace {

using namespace synchronization::error;

TEST(SynchronizationErrors, CarryTheCallsCodeAndLogWhenBuilt) {
    test_support::log_capture log;
    struct row {
        err::exception error;
        std::string expected;
    };
    const row rows[] = {
        {task_runtime_error("task::run() pthread_create failed!", 35), "task::run() pthread_create failed!\n error id: 35"},
        {task_runtime_error("task::run() pthread_create failed!", -1), "task::run() pthread_create failed!\n error id: -1"},
        {event_runtime_error("event::event() MPCreateEvent", 0), "event::event() MPCreateEvent\n error id: 0"},
        {semaphore_signal_error("semaphore::signal() semaphore_signal failed!", 22),
         "semaphore::signal() semaphore_signal failed!\n error id: 22"},
    };
    for (const row& r : rows) EXPECT_EQ(std::string(r.error.what()), r.expected);
    EXPECT_EQ(log.at_level(8).size(), 4u) << "each is a run-time error and logs once";
}

TEST(SynchronizationErrors, SignalErrorsAreSemaphoreErrors) {
    try {
        throw semaphore_signal_error("semaphore::signal() semaphore_signal failed!", 1);
    } catch (const semaphore_runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("error id: 1"), std::string::npos);
    }
}

} // namespace
