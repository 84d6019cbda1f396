#include "ui/question_fiber.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sys/critical_region.h"

namespace {

using platform::ui::question_fiber;

TEST(question_fiber, work_suspends_keeps_its_stack_and_ends_on_a_later_resume) {
    EXPECT_FALSE(question_fiber::suspend_current()) << "off a fiber the caller waits itself";
    question_fiber fiber;
    std::vector<std::string> trace;
    const auto work = [&] {
        EXPECT_TRUE(question_fiber::on_fiber());
        std::string local = "kept";
        for (int round = 0; round < 2; ++round) {
            trace.push_back("ask " + std::to_string(round));
            EXPECT_TRUE(question_fiber::suspend_current());
            trace.push_back("answered " + std::to_string(round) + " " + local);
        }
    };
    EXPECT_TRUE(fiber.run(work));
    EXPECT_FALSE(question_fiber::on_fiber());
    EXPECT_TRUE(fiber.suspended());
    EXPECT_TRUE(fiber.run([] { ADD_FAILURE() << "no second work while one waits"; }));
    EXPECT_TRUE(fiber.resume());
    // The second resume goes on from another thread, as a host's close may.
    bool again = true;
    std::thread([&] { again = fiber.resume(); }).join();
    EXPECT_FALSE(again);
    EXPECT_FALSE(fiber.busy());
    EXPECT_EQ(trace, (std::vector<std::string>{"ask 0", "answered 0 kept", "ask 1", "answered 1 kept"}));
    // The stack serves the next work.
    int ran = 0;
    EXPECT_FALSE(fiber.run([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
}

TEST(question_fiber, errors_stay_on_their_side_of_a_switch) {
    question_fiber fiber;
    // An error leaving the work is thrown from the resume that ends it.
    fiber.run([] {
        question_fiber::suspend_current();
        throw std::runtime_error("after the answer");
    });
    try {
        fiber.resume();
        ADD_FAILURE() << "the work's error reaches the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "after the answer");
    }
    // Work that asks inside a catch block finds its error again when resumed, while the
    // caller throws and catches errors of its own meanwhile.
    std::string rethrown;
    fiber.run([&] {
        try {
            throw std::logic_error("being handled");
        } catch (const std::logic_error&) {
            question_fiber::suspend_current();
            try {
                throw;
            } catch (const std::logic_error& again) {
                rethrown = again.what();
            }
        }
    });
    try {
        throw std::out_of_range("the caller's own");
    } catch (const std::out_of_range&) {
        EXPECT_EQ(std::current_exception() != nullptr, true);
    }
    EXPECT_FALSE(fiber.resume());
    EXPECT_EQ(rethrown, "being handled");
    EXPECT_EQ(std::current_exception(), nullptr);
}

// A question waits inside the regions its work entered (the editor's idle holds two): they are
// the work's. The thread that ran it holds nothing meanwhile, no thread enters them, and the
// thread that resumes the work (a host's close from another thread) leaves them in its name,
// its nested entries one by one; a region the work enters again is still its own there.
TEST(question_fiber, the_regions_its_work_entered_go_with_it_to_the_thread_that_resumes_it) {
    platform::sys::critical_region region;
    question_fiber fiber;
    std::vector<std::string> trace;
    const auto can_enter = [&region] {
        const bool entered = region.try_enter();
        if (entered) region.leave();
        return entered;
    };
    const auto elsewhere = [&](const auto& what) {
        bool answer = false;
        std::thread([&] { answer = what(); }).join();
        return answer;
    };
    ASSERT_TRUE(fiber.run([&] {
        region.enter();
        region.enter();
        trace.push_back(std::string("held ") + (platform::sys::holds_a_region() ? "by the work" : "by nobody"));
        question_fiber::suspend_current();
        trace.push_back(std::string("again ") + (region.try_enter() ? "its own" : "refused"));
        region.leave();
        region.leave();
        question_fiber::suspend_current();
        region.leave();
        trace.push_back(std::string("after the last leave ") + (region.is_held() ? "held" : "free"));
    }));
    EXPECT_FALSE(platform::sys::holds_a_region()) << "the thread that ran it holds nothing";
    EXPECT_FALSE(region.held_here());
    EXPECT_TRUE(region.is_held());
    EXPECT_FALSE(can_enter()) << "not even the thread that ran it enters";
    EXPECT_FALSE(elsewhere(can_enter));
    EXPECT_TRUE(elsewhere([&] { return fiber.resume(); })) << "resumed elsewhere, it asks again";
    EXPECT_TRUE(region.is_held()) << "one nested entry left";
    EXPECT_FALSE(can_enter());
    EXPECT_FALSE(elsewhere([&] { return fiber.resume(); }));
    EXPECT_FALSE(region.is_held());
    EXPECT_TRUE(can_enter());
    EXPECT_TRUE(elsewhere(can_enter));
    EXPECT_EQ(trace, (std::vector<std::string>{"held by the work", "again its own", "after the last leave free"}));
}

} // namespace
