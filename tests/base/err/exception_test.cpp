#include "base/err/exception.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace {

struct log_entry {
    std::string message;
    int level;
    int targets;
};
std::vector<log_entry> g_entries;
void record(const std::string& message, int level, int targets) { g_entries.push_back({message, level, targets}); }

class ExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_entries.clear();
        previous_ = err::get_log_hook();
        err::set_log_hook(&record);
    }
    void TearDown() override { err::set_log_hook(previous_); }
    err::log_hook previous_ = nullptr;
};

template <class E>
int caught_as(const E& error) {
    // 1: err::logic_error, 2: err::exception, 3: std::exception, 4: anything else.
    try {
        throw error;
    } catch (const err::logic_error&) {
        return 1;
    } catch (const err::exception&) {
        return 2;
    } catch (const std::exception&) {
        return 3;
    } catch (...) {
        return 4;
    }
}

TEST_F(ExceptionTest, FamilyIsCaughtByItsOwnRootsAndNeverAsStdException) {
    EXPECT_EQ(caught_as(err::out_of_range("x")), 1);
    EXPECT_EQ(caught_as(err::logic_error("x")), 1);
    EXPECT_EQ(caught_as(err::runtime_error("x")), 2);
    EXPECT_EQ(caught_as(err::overflow_error("x")), 2);
    EXPECT_EQ(caught_as(err::underflow_error("x")), 2);
    EXPECT_EQ(caught_as(err::exception("x")), 2);

    try {
        throw err::out_of_range("index 7 outside 0..3");
    } catch (const std::exception&) {
        FAIL() << "err::exception must not derive from std::exception";
    } catch (const err::exception& e) {
        EXPECT_STREQ(e.what(), "index 7 outside 0..3");
    }
}

TEST_F(ExceptionTest, WhatGoesThroughTheVirtualSlotAndKeepsEmptyMessages) {
    const err::exception& e = err::overflow_error("fifo_stack::push() stack is full! cannot append anything!");
    EXPECT_STREQ(e.what(), "fifo_stack::push() stack is full! cannot append anything!");
    EXPECT_STREQ(err::exception("").what(), "");
}

TEST_F(ExceptionTest, OnlyRuntimeErrorsLogAndOnlyWhenBuiltFromAMessage) {
    {
        err::overflow_error e("queue above its limit");
        ASSERT_EQ(g_entries.size(), 1u);
        EXPECT_EQ(g_entries[0].message, "queue above its limit");
        EXPECT_EQ(g_entries[0].level, 8);
        EXPECT_EQ(g_entries[0].targets, 3);

        err::overflow_error copy(e);
        try {
            throw copy;
        } catch (const err::exception&) {
        }
        EXPECT_EQ(g_entries.size(), 1u) << "copying or rethrowing must not log";
    }
    g_entries.clear();
    err::logic_error logic("a");
    err::out_of_range range("b");
    err::exception root("c");
    EXPECT_TRUE(g_entries.empty());
    err::underflow_error under("d");
    EXPECT_EQ(g_entries.size(), 1u);
}

TEST_F(ExceptionTest, SystemCallCodesAreAppendedInSignedDecimal) {
    struct row {
        long long code;
        const char* expected;
    } rows[] = {
        {35, "task::run() pthread_create failed!\n error id: 35"},
        {-1, "task::run() pthread_create failed!\n error id: -1"},
        {0, "task::run() pthread_create failed!\n error id: 0"},
        {1000000, "task::run() pthread_create failed!\n error id: 1000000"},
    };
    for (const row& r : rows) EXPECT_EQ(err::with_error_id("task::run() pthread_create failed!", r.code), r.expected);
}

} // namespace
