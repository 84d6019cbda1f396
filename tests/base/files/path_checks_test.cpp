#include "base/files/path_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathChecks, PlainNamesAndPathsThatStayInside) {
    const struct {
        std::string text;
        bool plain_name;
        bool stays_inside;
    } cases[] = {
        {"kick.wav", true, true},   {"..kick", true, true},
        {"...", true, true},        {"", false, true},
        {".", false, false},        {"..", false, false},
        {"a/b.wav", false, true},   {"a\\b.wav", false, true},
        {"/abs/x", false, true}, // the leading separator does not count
        {"a//b/", false, true},     {"a/../b", false, false},
        {"a\\..\\b", false, false}, {"a/./b", false, false},
        {"a/..", false, false},     {std::string("a\0b", 3), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::is_plain_name(c.text), c.plain_name) << c.text;
        EXPECT_EQ(files::stays_inside_folder(c.text), c.stays_inside) << c.text;
    }
}

} // namespace
