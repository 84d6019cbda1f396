#include "base/sync/async_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/sync/event.h"
#include "base/test_wait.h"
#include "log_capture.h"

namespace {

using synchronization::async_job;
using synchronization::async_task;
using synchronization::async_task_ex;
using synchronization::event;

// Only ever reached when something is broken.
constexpr uint32_t patience_ms = uint32_t(std::chrono::milliseconds(testing_support::hang_limit).count());

class journal {
public:
    void add(int id) {
        std::lock_guard<std::mutex> hold(mutex_);
        ids_.push_back(id);
    }
    std::vector<int> ids() {
        std::lock_guard<std::mutex> hold(mutex_);
        return ids_;
    }

private:
    std::mutex mutex_;
    std::vector<int> ids_;
};

class recording_job : public async_job {
public:
    recording_job(journal& j, int id, event* done = nullptr) : journal_(j), id_(id), done_(done) {}
    void execute() override {
        journal_.add(id_);
        if (done_) done_->signal();
    }

private:
    journal& journal_;
    int id_;
    event* done_;
};

// Holds the worker until the test opens it.
class gate_job : public async_job {
public:
    void execute() override {
        entered.signal();
        gate.wait(event::wait_forever);
        finished = true;
    }
    void open() { gate.signal(); }

    event entered;
    std::atomic<bool> finished{false};

private:
    event gate;
};

class throwing_job : public async_job {
public:
    explicit throwing_job(bool system_error) : system_error_(system_error) {}
    void execute() override {
        if (system_error_) throw err::runtime_error("throwing_job::execute() failed on purpose");
        throw 7;
    }

private:
    bool system_error_;
};

// Occupies the worker with its gate job and returns it.
template <class Task>
memory::intrusive_ptr<gate_job> occupy(Task& task) {
    memory::intrusive_ptr<gate_job> gate(new gate_job);
    task.add_job(gate);
    EXPECT_TRUE(gate->entered.wait(patience_ms));
    return gate;
}

TEST(AsyncTask, FullRingRefusesTheJobAndQueuedJobsStillRunInOrder) {
    test_support::log_capture log;
    memory::intrusive_ptr<async_task> task(new async_task(2));
    task->run();
    auto gate = occupy(*task);

    journal ran;
    event done;
    task->add_job(new recording_job(ran, 1));
    task->add_job(new recording_job(ran, 2, &done));
    std::string refused;
    try {
        task->add_job(new recording_job(ran, 3));
    } catch (const Container::error::fifo_stack_overflow& e) {
        refused = e.what();
    }
    EXPECT_EQ(refused, "fifo_stack::push() stack is full! cannot append anything!");

    gate->open();
    ASSERT_TRUE(done.wait(patience_ms));
    EXPECT_EQ(ran.ids(), (std::vector<int>{1, 2}));
    task->stop_and_wait();
}

// Queues a job that throws an err::exception, one that throws something else, then one
// that records; returns what ran once the last one has.
template <class Task>
std::vector<int> run_after_throwing_jobs(Task& task) {
    task.run();
    journal ran;
    event done;
    task.add_job(new throwing_job(true));
    task.add_job(new throwing_job(false));
    task.add_job(new recording_job(ran, 1, &done));
    EXPECT_TRUE(done.wait(patience_ms));
    task.stop_and_wait();
    return ran.ids();
}

TEST(AsyncTask, ThrowingJobsAreLoggedAndTheWorkerGoesOn) {
    test_support::log_capture log;
    memory::intrusive_ptr<async_task> task(new async_task(8));
    EXPECT_EQ(run_after_throwing_jobs(*task), std::vector<int>{1});
    EXPECT_EQ(log.at_level(3),
              (std::vector<test_support::log_entry>{{"throwing_job::execute() failed on purpose", 3, 3}}))
        << "an err::exception is logged as critical, anything else is swallowed";
}

TEST(AsyncTaskEx, ThrowingJobsAreSwallowedAndTheWorkerGoesOn) {
    test_support::log_capture log;
    memory::intrusive_ptr<async_task_ex> task(new async_task_ex);
    EXPECT_EQ(run_after_throwing_jobs(*task), std::vector<int>{1});
    EXPECT_TRUE(log.at_level(3).empty());
    EXPECT_EQ(log.at_level(8).size(), 1u) << "only the error's own construction logs";
}

// The behaviour both worker tasks share.
template <class Task>
class WorkerTask : public ::testing::Test {
protected:
    memory::intrusive_ptr<Task> make() {
        if constexpr (std::is_same_v<Task, async_task>)
            return memory::intrusive_ptr<Task>(new async_task(16));
        else
            return memory::intrusive_ptr<Task>(new async_task_ex);
    }
};
using worker_tasks = ::testing::Types<async_task, async_task_ex>;
TYPED_TEST_SUITE(WorkerTask, worker_tasks);

TYPED_TEST(WorkerTask, StoppingReleasesQueuedJobsUnexecuted) {
    auto task = this->make();
    task->run();
    auto gate = occupy(*task);

    journal ran;
    std::vector<memory::intrusive_ptr<recording_job>> queued;
    for (int id = 1; id <= 3; ++id) {
        queued.emplace_back(new recording_job(ran, id));
        task->add_job(queued.back());
        EXPECT_EQ(queued.back()->get_reference_count(), 2);
    }
    task->stop();
    EXPECT_TRUE(task->is_running()) << "the running job completes first";
    gate->open();
    task->stop_and_wait(); // a second stop must not set the worker going again
    EXPECT_FALSE(task->is_running());
    EXPECT_TRUE(gate->finished);
    EXPECT_TRUE(ran.ids().empty());
    for (const auto& job : queued) EXPECT_EQ(job->get_reference_count(), 1) << "the queue's reference is gone";

    memory::intrusive_ptr<recording_job> late(new recording_job(ran, 4));
    task->add_job(late);
    task.reset();
    EXPECT_TRUE(ran.ids().empty()) << "a job queued after the stop never runs";
    EXPECT_EQ(late->get_reference_count(), 1);
}

TYPED_TEST(WorkerTask, StopAndWaitReturnsAfterTheRunningJob) {
    auto task = this->make();
    task->run();
    auto gate = occupy(*task);
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate->open();
    });
    task->stop_and_wait();
    EXPECT_TRUE(gate->finished);
    EXPECT_FALSE(task->is_running());
    EXPECT_FALSE(task->is_busy());
    opener.join();
}

TYPED_TEST(WorkerTask, DestroyingARunningTaskStopsAndJoinsIt) {
    auto task = this->make();
    task->run();
    auto gate = occupy(*task);
    journal ran;
    memory::intrusive_ptr<recording_job> queued(new recording_job(ran, 1));
    task->add_job(queued);
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate->open();
    });
    task.reset(); // returns only when the worker is gone
    EXPECT_TRUE(gate->finished);
    EXPECT_EQ(queued->get_reference_count(), 1);
    opener.join();
}

// Counts what happened to every job: run, or dropped unexecuted.
class counted_job : public async_job {
public:
    counted_job(std::atomic<int>& executed, std::atomic<int>& destroyed) : executed_(executed), destroyed_(destroyed) {}
    ~counted_job() override { ++destroyed_; }
    void execute() override {
        volatile int work = 0;
        for (int i = 0; i < 200; ++i) work = work + i;
        ++executed_;
    }

private:
    std::atomic<int>& executed_;
    std::atomic<int>& destroyed_;
};

TEST(AsyncTaskEx, ClearRacingABusyWorkerFinishes) {
    std::atomic<int> executed{0}, destroyed{0};
    constexpr int rounds = 100, jobs_per_round = 20;
    {
        memory::intrusive_ptr<async_task_ex> task(new async_task_ex);
        task->run();
        std::atomic<bool> adding{true};
        std::thread clearer([&] {
            while (adding) task->clear();
        });
        for (int r = 0; r < rounds; ++r) {
            for (int j = 0; j < jobs_per_round; ++j) task->add_job(new counted_job(executed, destroyed));
            task->clear();
        }
        adding = false;
        clearer.join();

        // The worker still runs after all that clearing.
        journal ran;
        event done;
        task->add_job(new recording_job(ran, 1, &done));
        EXPECT_TRUE(done.wait(patience_ms));
        task->stop_and_wait();
    }
    EXPECT_EQ(destroyed.load(), rounds * jobs_per_round) << "every job was run or dropped, and let go";
    EXPECT_LE(executed.load(), destroyed.load());
}

// A job added while clear drops another (here: from the dropped job's destructor, once the
// worker has taken the dropped job's wake-up and found nothing) keeps its own wake-up.
class adding_on_drop_job : public async_job {
public:
    adding_on_drop_job(async_task_ex& task, const memory::intrusive_ptr<gate_job>& gate, journal& ran, event& done)
        : task_(task), gate_(gate), ran_(ran), done_(done) {}
    ~adding_on_drop_job() override {
        // Let the worker go: it takes this job's wake-up, finds the list empty and sleeps again.
        const uint64_t passes = task_.get_passes();
        gate_->open();
        testing_support::wait_until([&] { return task_.get_passes() >= passes + 2; }, [] { std::this_thread::yield(); });
        task_.add_job(new recording_job(ran_, 2, &done_));
    }
    void execute() override { ran_.add(1); }

private:
    async_task_ex& task_;
    memory::intrusive_ptr<gate_job> gate_;
    journal& ran_;
    event& done_;
};

TEST(AsyncTaskEx, ClearLeavesTheWakeUpOfAJobAddedMeanwhile) {
    for (int round = 0; round < 20; ++round) {
        memory::intrusive_ptr<async_task_ex> task(new async_task_ex);
        task->run();
        journal ran;
        event done;
        memory::intrusive_ptr<gate_job> gate = occupy(*task);
        task->add_job(new adding_on_drop_job(*task, gate, ran, done));
        task->clear();
        EXPECT_TRUE(done.wait(patience_ms)) << "round " << round << ": the added job was never run";
        EXPECT_EQ(ran.ids(), std::vector<int>{2});
        task->stop_and_wait();
    }
}

TEST(AsyncTask, ManyProducersFeedOneRingInOrderPerProducer) {
    constexpr int producers = 3, jobs_each = 300;
    journal ran;
    event done;
    {
        memory::intrusive_ptr<async_task> task(new async_task(producers * jobs_each + 1));
        task->run();
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&, p] {
                for (int j = 0; j < jobs_each; ++j) task->add_job(new recording_job(ran, p * jobs_each + j));
            });
        for (auto& t : threads) t.join();
        task->add_job(new recording_job(ran, -1, &done));
        EXPECT_TRUE(done.wait(patience_ms));
        task->stop_and_wait();
    }
    const std::vector<int> ids = ran.ids();
    ASSERT_EQ(ids.size(), std::size_t(producers * jobs_each + 1));
    std::vector<int> last(producers, -1);
    for (int id : ids) {
        if (id < 0) continue;
        const int p = id / jobs_each;
        EXPECT_GT(id, last[p]) << "a producer's jobs keep their order";
        last[p] = id;
    }
}

} // namespace
