#include "base/platform/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

TEST(Process, OpenFileLimitIsOnlyEverRaisedAndNeverPastTheHardLimit) {
    const uint64_t none = uint64_t(RLIM_INFINITY);
    struct row {
        uint64_t soft, hard, expected;
    };
    const row rows[] = {
        {1024, 4096, 4096},        // raised as far as the hard limit allows
        {1024, 524288, 10000},     // raised to what is wanted
        {1024, none, 10000},
        {65536, 524288, 65536},    // a host's higher limit stays
        {none, none, none},
        {2048, 1024, 2048},        // nonsense in, nothing lowered
        {10000, 10000, 10000},
    };
    for (const row& r : rows)
        EXPECT_EQ(platform::open_file_soft_limit(r.soft, r.hard, 10000), r.expected) << r.soft << "/" << r.hard;
}

TEST(Process, RaisingTouchesOnlyTheSoftLimit) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = before.rlim_max < 256 ? before.rlim_max : 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const uint64_t result = platform::raise_open_file_limit(platform::wanted_open_files);
    rlimit after{};
    getrlimit(RLIMIT_NOFILE, &after);
    EXPECT_EQ(after.rlim_max, before.rlim_max);
    EXPECT_EQ(uint64_t(after.rlim_cur), result);
    EXPECT_EQ(result, platform::open_file_soft_limit(lowered.rlim_cur, before.rlim_max, platform::wanted_open_files));

    // Asking for less than there is changes nothing.
    EXPECT_EQ(platform::raise_open_file_limit(16), result);
    setrlimit(RLIMIT_NOFILE, &before);
}

} // namespace
