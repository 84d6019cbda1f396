// The browser information's search: words from the search string, one scan per new string, a
// search stopped while it runs and started anew, the search type and its resets.
#include "editor/browser/obl_browser_info.h"

#include <gtest/gtest.h>

#include "browser_test_kind.h"

namespace {

using browser_test::gate_hook;
using browser_test::test_browser;
using browser_test::wait_idle;
using strings_list = std::vector<std::string>;

TEST(obl_browser_info, SearchWordsAreTheStringSplitAtSpaces) {
    const struct {
        const char* text;
        strings_list words;
    } rows[] = {
        {"", {}},          {"   ", {}},          {"a", {"a"}},
        {"  Soft  pad ", {"Soft", "pad"}},       {"pad pad", {"pad", "pad"}},
        {"x\ty", {"x\ty"}},
    };
    for (const auto& r : rows) EXPECT_EQ(quendel::split_search_words(r.text), r.words) << r.text;
}

struct info_fixture {
    testing_support::temp_folder tmp;
    gate_hook hook;
    std::unique_ptr<test_browser> b;
    info_fixture() {
        for (const char* name : {"pad one.qwil", "pad two.qwil", "lead.qwil"}) tmp.file(std::string("r/") + name, "x");
        b = std::make_unique<test_browser>(strings_list{tmp.folder("r")});
        b->set_scan_hook(&hook);
        b->reset_home_tree();
        EXPECT_TRUE(wait_idle(*b));
    }
    ~info_fixture() { b.reset(); }
};

TEST(obl_browser_info, TheSameStringStartsOneScan) {
    info_fixture f;
    const int jobs = f.hook.jobs();
    f.b->set_search_string("pad");
    f.b->set_search_string("pad");
    EXPECT_TRUE(wait_idle(*f.b));
    EXPECT_EQ(f.hook.jobs(), jobs + 1);
    EXPECT_EQ(browser_test::row_names(*f.b), (strings_list{"pad one.qwil", "pad two.qwil"}));
    // Changing the search type repeats the search; without words it only stores the type.
    f.b->set_search_type_filter(3);
    EXPECT_TRUE(wait_idle(*f.b));
    EXPECT_EQ(f.hook.jobs(), jobs + 2);
    f.b->reset_search();
    EXPECT_EQ(f.b->search_type_filter, -1);
    EXPECT_EQ(f.b->search_string, "");
    EXPECT_TRUE(wait_idle(*f.b));
    const int browsing = f.hook.jobs();
    f.b->set_search_type_filter(5);
    EXPECT_TRUE(wait_idle(*f.b));
    EXPECT_EQ(f.hook.jobs(), browsing);
    EXPECT_EQ(f.b->search_type_filter, 5);
    // An empty string reset still rescans from the root.
    f.b->reset_search();
    EXPECT_TRUE(wait_idle(*f.b));
    EXPECT_EQ(f.hook.jobs(), browsing + 1);
    EXPECT_EQ(f.b->search_type_filter, 5);
}

TEST(obl_browser_info, ClearingARunningSearchStopsItAndKeepsItsText) {
    info_fixture f;
    f.hook.hold_at("pad one.qwil");
    f.b->set_search_type_filter(7);
    f.b->set_search_string("pad");
    ASSERT_TRUE(f.hook.wait_arrived());
    f.b->clear_search();
    EXPECT_TRUE(f.b->search_stopped);
    EXPECT_EQ(f.b->search_string, "pad");
    EXPECT_EQ(f.b->search_type_filter, 7);
    f.hook.release();
    EXPECT_TRUE(wait_idle(*f.b));
    const int jobs = f.hook.jobs();
    // The same string again starts the stopped search anew.
    f.b->set_search_string("pad");
    EXPECT_TRUE(wait_idle(*f.b));
    EXPECT_FALSE(f.b->search_stopped);
    EXPECT_EQ(f.hook.jobs(), jobs + 1);
    // Cleared while idle: the search ends and the browser browses.
    f.b->clear_search();
    EXPECT_TRUE(wait_idle(*f.b));
    EXPECT_EQ(f.b->search_string, "");
    EXPECT_EQ(f.b->search_type_filter, -1);
    f.b->rebuild_visible_list();
    EXPECT_EQ(browser_test::row_names(*f.b), (strings_list{"lead.qwil", "pad one.qwil", "pad two.qwil"}));
}

} // namespace
