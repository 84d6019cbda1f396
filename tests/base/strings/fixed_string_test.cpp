#include "base/strings/fixed_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text32 = strings::fixed_string<32>;

TEST(FixedString, AppendsAreCutAtTheRoomAndAlwaysTerminated) {
    const struct {
        std::string first, second;
        std::string expected;
    } cases[] = {
        {"", "", ""},
        {"3", "/2", "3/2"},
        {std::string(31, 'a'), "b", std::string(31, 'a')},
        {std::string(20, 'a'), std::string(20, 'b'), std::string(20, 'a') + std::string(11, 'b')},
        {std::string(40, 'c'), "", std::string(31, 'c')},
    };
    for (const auto& c : cases) {
        text32 t(c.first);
        t.append(c.second);
        EXPECT_EQ(t.view(), c.expected) << c.first << "+" << c.second;
        EXPECT_EQ(t.length(), c.expected.size());
        EXPECT_EQ(t.c_str()[t.length()], '\0');
    }
    text32 full(std::string(31, 'x'));
    full.append('y');
    EXPECT_EQ(full.view(), std::string(31, 'x'));
}

TEST(FixedString, CopiesAndSelfAssignment) {
    text32 a("700.0");
    text32 b("2/1");
    b = a;
    EXPECT_EQ(b.view(), "700.0");
    const text32& same = b;
    b = same;
    EXPECT_EQ(b.view(), "700.0");
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(a, text32("700.0"));
}

} // namespace
