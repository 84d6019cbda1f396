#include "base/strings/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> tokens(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> out;
    for (strings::tokenizer t(text, delimiters); !t.at_end(); t.next()) out.push_back(t.token());
    return out;
}

TEST(Tokenizer, YieldsTheTokensBetweenDelimiterRuns) {
    struct row {
        std::string text, delimiters;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {"a//b/", "/", {"a", "b"}},
        {"///", "/", {}},
        {"", "/", {}},
        {"abc", "/", {"abc"}},
        {"/a/b/c", "/", {"a", "b", "c"}},
        {"key = value;x", " =;", {"key", "value", "x"}},
        {"a", "", {"a"}},
        {std::string("a\0b", 3), "/", {std::string("a\0b", 3)}},
    };
    for (const row& r : rows) EXPECT_EQ(tokens(r.text, r.delimiters), r.expected) << "text \"" << r.text << "\"";
}

TEST(Tokenizer, StaysAtItsEndAndKeepsItsOwnCopies) {
    std::string text = "one two";
    strings::tokenizer t(text, std::string(" ")); // the delimiter text is a temporary
    text = "changed";
    EXPECT_EQ(t.token(), "one");
    t.next();
    EXPECT_EQ(t.token(), "two");
    t.next();
    EXPECT_TRUE(t.at_end());
    EXPECT_EQ(t.token(), "");
    t.next();
    EXPECT_TRUE(t.at_end());
}

} // namespace
