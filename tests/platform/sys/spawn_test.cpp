#include "sys/spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/test_wait.h"

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(Spawn, ArgumentsReachTheProgramVerbatim) {
    char pattern[] = "/tmp/oberlune-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // Shell text in an argument is a file name here, nothing more.
    const std::string name = folder + "/a b;touch injected $(id) `id` | cat";
    ASSERT_EQ(platform::sys::spawn_detached({"touch", name}), 0);
    EXPECT_TRUE(testing_support::wait_until([&] { return exists(name); }));
    unlink(name.c_str());
    rmdir(folder.c_str());
}

TEST(Spawn, FailuresAreReportedNotThrown) {
    EXPECT_EQ(platform::sys::spawn_detached({}), EINVAL);
    EXPECT_EQ(platform::sys::spawn_detached({"oberlune-no-such-program"}), ENOENT);
}

} // namespace
