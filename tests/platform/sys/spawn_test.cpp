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
    // Searched for on a PATH of one empty folder: a PATH holding a folder the user may not
    // enter reports EACCES for a program found nowhere.
    char pattern[] = "/tmp/oberlune-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* given = std::getenv("PATH");
    const std::string path = given != nullptr ? given : "";
    ::setenv("PATH", pattern, 1);
    EXPECT_EQ(platform::sys::spawn_detached({"oberlune-no-such-program"}), ENOENT);
    if (given != nullptr) ::setenv("PATH", path.c_str(), 1);
    else ::unsetenv("PATH");
    rmdir(pattern);
}

} // namespace
