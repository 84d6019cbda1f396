#include "base/sync/thread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "base/sync/errors.h"
#include "base/sync/event.h"
#include "base/test_wait.h"
#include "log_capture.h"

// Stands in for the C library's pthread_setschedparam in this test program: while a test has
// opened the gate below, callers wait inside the "system call" so the test can see how many
// are in it at once; otherwise the real function runs.
namespace priority_gate {
std::atomic<bool> armed{false};
std::atomic<int> inside{0};
std::atomic<int> most_inside{0};
std::atomic<bool> release{false};
} // namespace priority_gate

extern "C" int pthread_setschedparam(pthread_t thread, int policy, const sched_param* param) {
    using real_function = int (*)(pthread_t, int, const sched_param*);
    static const auto real = reinterpret_cast<real_function>(dlsym(RTLD_NEXT, "pthread_setschedparam"));
    if (priority_gate::armed.load()) {
        const int now = ++priority_gate::inside;
        int most = priority_gate::most_inside.load();
        while (now > most && !priority_gate::most_inside.compare_exchange_weak(most, now)) {
        }
        testing_support::wait_until([] { return priority_gate::release.load(); }, [] { std::this_thread::yield(); });
        --priority_gate::inside;
    }
    return real(thread, policy, param);
}

namespace {

// A body that waits until the test opens its gate, then ends with a result or an error.
class gated_thread : public synchronization::thread {
public:
    enum class ending { result, error, unknown_error };

    explicit gated_thread(ending e = ending::result, std::atomic<bool>* ended = nullptr) : ending_(e), ended_(ended) {}
    ~gated_thread() override { finish_before_destruction(); }

    void open() { gate_.signal(); }
    int value = 42;

protected:
    void* execute() override {
        gate_.wait(synchronization::event::wait_forever);
        if (ended_) *ended_ = true;
        switch (ending_) {
        case ending::error: throw err::runtime_error("gated_thread failed");
        case ending::unknown_error: throw 7;
        case ending::result: break;
        }
        return &value;
    }

private:
    synchronization::event gate_;
    ending ending_;
    std::atomic<bool>* ended_;
};

TEST(Thread, RunsItsBodyOnceAndKeepsItsResult) {
    memory::intrusive_ptr<gated_thread> t(new gated_thread);
    EXPECT_FALSE(t->is_running());
    EXPECT_TRUE(t->wait_until_thread_is_finished(0)) << "never started: nothing to wait for";
    t->run();
    EXPECT_TRUE(t->is_running());
    EXPECT_FALSE(t->wait_until_thread_is_finished(10)) << "the time-out is honoured";
    EXPECT_TRUE(t->is_running());
    t->open();
    EXPECT_TRUE(t->wait_until_thread_is_finished(synchronization::thread::wait_forever));
    EXPECT_FALSE(t->is_running());
    EXPECT_EQ(t->get_result(), &t->value);
    EXPECT_TRUE(t->wait_until_thread_is_finished(0)) << "joined once, later waits return at once";
}

TEST(Thread, ErrorsEscapingTheBodyAreLoggedAtLevelFour) {
    struct row {
        gated_thread::ending ending;
        std::string logged;
    };
    const row rows[] = {
        {gated_thread::ending::error, "gated_thread failed"},
        {gated_thread::ending::unknown_error, "unknown error in thread!"},
    };
    for (const row& r : rows) {
        test_support::log_capture log;
        memory::intrusive_ptr<gated_thread> t(new gated_thread(r.ending));
        t->run();
        t->open();
        t->wait_until_thread_is_finished(synchronization::thread::wait_forever);
        EXPECT_EQ(t->get_result(), nullptr);
        EXPECT_EQ(log.at_level(4), (std::vector<test_support::log_entry>{{r.logged, 4, 3}}));
    }
}

TEST(Thread, DestroyingARunningThreadWaitsForItsBody) {
    std::atomic<bool> ended{false};
    auto* t = new gated_thread(gated_thread::ending::result, &ended);
    memory::intrusive_ptr<gated_thread> held(t);
    t->run();
    std::thread opener([t] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        t->open();
    });
    held.reset(); // joins the body before the object goes
    EXPECT_TRUE(ended);
    opener.join();
}

struct counter_object {
    int calls = 0;
    void* count() {
        ++calls;
        return this;
    }
};

TEST(Thread, ObjectTaskCallsTheMemberFunctionOnItsObject) {
    counter_object object;
    auto task = synchronization::object_task<counter_object>::create(&object, &counter_object::count);
    EXPECT_EQ(task->get_reference_count(), 1);
    task->run();
    task->wait_until_thread_is_finished(synchronization::thread::wait_forever);
    EXPECT_EQ(object.calls, 1);
    EXPECT_EQ(task->get_result(), &object);
}

TEST(Thread, JoiningItselfIsAnErrorNotAHang) {
    struct self_joiner : synchronization::thread {
        ~self_joiner() override { finish_before_destruction(); }
        std::string error;
        void* execute() override {
            try {
                wait_until_thread_is_finished(wait_forever);
            } catch (const synchronization::error::task_runtime_error& e) {
                error = e.what();
            }
            return nullptr;
        }
    };
    test_support::log_capture log;
    memory::intrusive_ptr<self_joiner> t(new self_joiner);
    t->run();
    t->wait_until_thread_is_finished(synchronization::thread::wait_forever);
    EXPECT_EQ(t->error, err::with_error_id("thread::wait_until_thread_is_finished() pthread_join failed!", EDEADLK));
}

TEST(Thread, RefusedPrioritiesAreLoggedAndReturned) {
    test_support::log_capture log;
    memory::intrusive_ptr<gated_thread> t(new gated_thread);
    EXPECT_EQ(t->posix_set_priority(SCHED_FIFO, 99), ESRCH) << "not started yet";
    t->run();
    // Other policies pass the level as the priority, which Linux refuses for SCHED_OTHER.
    EXPECT_EQ(t->posix_set_priority(SCHED_OTHER, 65), EINVAL);
    // Real-time policies need privileges: either granted, or refused and logged.
    const int fifo = t->posix_set_priority(SCHED_FIFO, 99);
    t->open();
    t->wait_until_thread_is_finished(synchronization::thread::wait_forever);

    const auto warnings = log.at_level(5);
    ASSERT_EQ(warnings.size(), fifo == 0 ? 2u : 3u);
    for (const auto& w : warnings) {
        EXPECT_EQ(w.message.rfind("thread::posix_set_priority() pthread_setschedparam failed!", 0), 0u);
        EXPECT_EQ(w.targets, 3);
    }
}

// Two requests for one thread are both inside the system call at once: none of them waits
// on a lock held across the call (a spin lock held there makes every other caller spin for
// as long as the kernel takes).
TEST(Thread, PriorityRequestsHoldNoLockDuringTheSystemCall) {
    memory::intrusive_ptr<gated_thread> t(new gated_thread);
    t->run();
    priority_gate::most_inside = 0;
    priority_gate::release = false;
    priority_gate::armed = true;
    std::thread first([&] { t->try_set_priority(SCHED_OTHER, 0); });
    std::thread second([&] { t->try_set_priority(SCHED_OTHER, 0); });
    testing_support::wait_until([] { return priority_gate::most_inside.load() >= 2; }, [] { std::this_thread::yield(); });
    priority_gate::release = true;
    first.join();
    second.join();
    priority_gate::armed = false;
    EXPECT_EQ(priority_gate::most_inside.load(), 2);
    t->open();
    EXPECT_TRUE(t->wait_until_thread_is_finished(synchronization::thread::wait_forever));
    EXPECT_EQ(t->try_set_priority(SCHED_OTHER, 0), ESRCH) << "a joined handle is not used again";
}

// Set by a thread-local object when the thread that made it has ended completely.
std::atomic<bool> g_self_owner_thread_ended{false};
struct thread_end_marker {
    ~thread_end_marker() { g_self_owner_thread_ended = true; }
};

// Holds the only reference to itself and lets it go in its body, as a fire-and-forget
// worker does.
class self_owning_thread : public synchronization::thread {
public:
    self_owning_thread() : self_(this) {}
    ~self_owning_thread() override {
        finish_before_destruction();
        destroyed = true;
    }
    static inline std::atomic<bool> destroyed{false};

protected:
    void* execute() override {
        static thread_local thread_end_marker marker;
        (void)marker;
        self_.reset(); // the object goes here
        return nullptr;
    }

private:
    memory::intrusive_ptr<self_owning_thread> self_;
};

TEST(Thread, AThreadDestroyedByItsOwnBodyEndsWithoutTouchingIt) {
    g_self_owner_thread_ended = false;
    self_owning_thread::destroyed = false;
    (new self_owning_thread)->run();
    testing_support::wait_until([] { return g_self_owner_thread_ended.load(); }, [] { std::this_thread::yield(); });
    // The sanitizer reports a write into the freed object, had the thread's end made one.
    EXPECT_TRUE(g_self_owner_thread_ended.load());
    EXPECT_TRUE(self_owning_thread::destroyed.load());
}

} // namespace
