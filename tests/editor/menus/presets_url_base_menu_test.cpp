// The URL-based preset menu as a musician sees it open: factory, library and user presets
// merged, marker files, filters, aliases, odd entries, check marks and the user folder made.
#include "editor/menus/presets_url_base_menu.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/non_regular_files.h"
#include "preset_menu_fixture.h"

namespace {

using VST::quendel::presets_url_base_menu;

struct base_menu_case : preset_test::preset_fixture {
    std::unique_ptr<presets_url_base_menu> make(const std::string& url, const std::string& filter = "",
                                                bool rebuild = true) {
        return std::make_unique<presets_url_base_menu>(sources(), engine, url, nullptr, filter, "qwp", rebuild);
    }
};

TEST(PresetsUrlBaseMenu, FactoryLibrariesAndUserFolderMergeInNameOrder) {
    base_menu_case f;
    f.file("base/presets/Delay/Warm.qwp");
    f.file("base/presets/Delay/Tape.qwp");
    const std::string lib = f.add_library("Strings Library", "guid-1");
    f.file("lib-guid-1/presets/Delay/warm.qwp");
    f.file("lib-guid-1/presets/Delay/Air.qwp");
    // A library without the folder adds nothing.
    f.add_library("Empty Library", "guid-2");
    f.file("home/presets/Delay/Mine.qwp");
    f.file("home/presets/Delay/Another.qwp");
    auto m = f.make("com.files.main/presets/Delay");
    EXPECT_EQ(m->sub_path, "/presets/Delay");
    EXPECT_EQ(m->url_root, "com.files.main");
    // The user's part keeps its folder's own (name) order after the separator.
    EXPECT_EQ(f.shown(*m), "[ ] Air\n[ ] Tape\n[ ] warm\n[ ] Warm\n-----\n[ ] Another\n[ ] Mine\n");
    // Rebuilt at every pop-up and dropped when it closes.
    EXPECT_TRUE(m->items().empty());
    EXPECT_EQ(m->get_text(), "");
}

// The line between the factory's and the user's presets only where both have some: the
// filter's presets of a user without factory content begin with the user's own.
TEST(PresetsUrlBaseMenu, TheLineBetweenFactoryAndUserPresetsOnlyWhereBothHaveSome) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        const char* shown;
    } cases[] = {
        {"both", {"base/presets/x filter/Dark.qwp", "home/presets/x filter/Mine.qwp"}, "[ ] Dark\n-----\n[ ] Mine\n"},
        {"the user's only", {"home/presets/x filter/Mine.qwp"}, "[ ] Mine\n"},
        {"the factory's only", {"base/presets/x filter/Dark.qwp"}, "[ ] Dark\n"},
        {"none", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        base_menu_case f;
        for (const std::string& file : c.files) f.file(file);
        auto m = f.make("com.files.main/presets/x filter");
        EXPECT_EQ(f.shown(*m), c.shown);
    }
}

TEST(PresetsUrlBaseMenu, OnlyAcceptedFilesAreListedAndMarkersBecomeHeadingsOrSeparators) {
    base_menu_case f;
    for (const char* name : {"Slap.QWP", "Notes", ".hidden.qwp", "Other.wav", "Bass (Low End).---", "Break.---",
                             "Empty ().---", "Odd (x.---"})
        f.file(std::string("home/list/") + name);
    auto m = f.make("com.files.home/list");
    EXPECT_EQ(f.shown(*m), "[ ]  --- Low End ---  (disabled)\n-----\n-----\n-----\n[ ] Slap\n");
}

TEST(PresetsUrlBaseMenu, TheNameFilterDropsFilesAndEmptiedFoldersThatOtherwiseShowDisabled) {
    base_menu_case f;
    f.file("home/pads/Big Pad.qwp");
    f.file("home/pads/Lead.qwp");
    f.file("home/pads/Leads/Saw.qwp");
    f.folder("home/pads/Nothing");
    EXPECT_EQ(f.shown(*f.make("com.files.home/pads", "pad")), "[ ] Big Pad\n");
    EXPECT_EQ(f.shown(*f.make("com.files.home/pads")),
              "[ ] Big Pad\n[ ] Lead\n[ ] Leads >\n  [ ] Saw\n[ ] Nothing (disabled) >\n");
}

TEST(PresetsUrlBaseMenu, AliasesAreFollowedTenDeepAndPlainFoldersDoNotCount) {
    base_menu_case f;
    // chain/l1 -> c1, c1/l2 -> c2, ...: each folder holds one preset and the next link.
    f.folder("home/chain");
    for (int i = 1; i <= 11; ++i) {
        const std::string n = std::to_string(i);
        f.file("home/c" + n + "/inner/p" + n + ".qwp");
        f.link(f.tmp / ("home/c" + n), (i == 1 ? std::string("home/chain") : "home/c" + std::to_string(i - 1) + "/inner") + "/l" + n);
    }
    const std::string shown = f.shown(*f.make("com.files.home/chain"));
    EXPECT_NE(shown.find("p10\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("p11"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("l11"), std::string::npos) << shown;
}

TEST(PresetsUrlBaseMenu, AFifoAndALinkLoopAreLeftOutAndTheRestIsListed) {
    base_menu_case f;
    f.file("home/odd/Good.qwp");
    f.fifo("home/odd/trap.qwp");
    f.link(f.tmp / "home/odd/loop-b", "home/odd/loop-a");
    f.link(f.tmp / "home/odd/loop-a", "home/odd/loop-b");
    f.link(f.tmp / "home/odd/missing", "home/odd/dangling");
    EXPECT_EQ(f.shown(*f.make("com.files.home/odd")), "[ ] Good\n");
}

TEST(PresetsUrlBaseMenu, AWalkThroughALinkToAHugeFolderOrALoopStopsAtItsBoundAndSaysSo) {
    base_menu_case f;
    f.file("base/presets/Delay/Warm.qwp");
    // A stand-in for a system folder behind a link, and a link back to the folder itself.
    for (std::size_t i = 0; i < presets_url_base_menu::max_walk_entries + 2000; ++i)
        f.file("system/d" + std::to_string(i % 4) + "/p" + std::to_string(i) + ".qwp");
    f.link(f.tmp / "system", "base/presets/Delay/system");
    f.link(f.tmp / "base/presets/Delay", "base/presets/Delay/loop");
    auto m = f.make("com.files.main/presets/Delay", "", false);
    testing_support::within_bound("a preset menu over a huge folder", [&] { m->prepare(nullptr, {}); });
    std::size_t listed = 0;
    const std::function<void(platform::option_menu::node_list&)> count = [&](platform::option_menu::node_list& level) {
        for (platform::option_menu::node* n = level.first(); n; n = level.next_of(n)) {
            ++listed;
            count(n->children());
        }
    };
    count(m->items());
    EXPECT_LE(listed, presets_url_base_menu::max_walk_entries + 8);
    ASSERT_NE(m->items().last(), nullptr);
    EXPECT_EQ(m->items().last()->get()->label, presets_url_base_menu::walk_stopped_text);
    EXPECT_TRUE(m->items().last()->get()->flags & platform::option_menu::disabled);
}

TEST(PresetsUrlBaseMenu, FoldersAreListedOnceAndAgainWhenOneOfThemChanges) {
    base_menu_case f;
    f.file("base/presets/Delay/Warm.qwp");
    f.file("base/presets/Delay/Sub/Tape.qwp");
    f.folder("home/presets/Delay");
    const std::string lib = f.add_library("Strings Library", "guid-1");
    f.file("lib-guid-1/presets/Delay/Air.qwp");
    // Folders that changed a while ago; one changed just now is listed at every pop-up until
    // its clock has moved on.
    const auto settle = [&](const std::string& relative) {
        const timespec hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, (f.tmp / relative).c_str(), hour_ago, 0);
    };
    for (const char* folder : {"base/presets/Delay", "base/presets/Delay/Sub", "home/presets/Delay", "lib-guid-1/presets/Delay"})
        settle(folder);
    auto m = f.make("com.files.main/presets/Delay");
    const std::string first = f.shown(*m);
    EXPECT_EQ(first, "[ ] Air\n[ ] Sub >\n  [ ] Tape\n[ ] Warm\n");
    EXPECT_EQ(m->get_walk_count(), 1u);
    EXPECT_EQ(f.shown(*m), first);
    EXPECT_EQ(f.shown(*m), first);
    EXPECT_EQ(m->get_walk_count(), 1u) << "unchanged folders are not read again";
    // A preset saved into a sub-folder, a new root, another library filter: listed anew.
    f.file("base/presets/Delay/Sub/Echo.qwp");
    settle("base/presets/Delay/Sub");
    f.shown(*m);
    EXPECT_EQ(m->get_walk_count(), 2u);
    f.file("lib-guid-1/presets/Delay/Zeta.qwp");
    f.shown(*m);
    EXPECT_EQ(m->get_walk_count(), 3u);
    settle("lib-guid-1/presets/Delay");
    EXPECT_EQ(f.shown(*m), "[ ] Air\n[ ] Sub >\n  [ ] Echo\n  [ ] Tape\n[ ] Warm\n[ ] Zeta\n");
    EXPECT_EQ(m->get_walk_count(), 4u);
    f.engine.get_project().set_library_filter("Strings Library");
    f.shown(*m);
    EXPECT_EQ(m->get_walk_count(), 5u);
    f.shown(*m);
    EXPECT_EQ(m->get_walk_count(), 5u);
}

TEST(PresetsUrlBaseMenu, AKeptTreeKeepsOldMarksAndAnUnknownUrlMarksNothing) {
    base_menu_case f;
    f.file("home/keep/A.qwp");
    f.file("home/keep/Sub/B.qwp");
    auto m = f.make("com.files.home/keep", "", false);
    m->current_url = "com.files.home/keep/nothing.qwp";
    EXPECT_EQ(f.shown(*m), "[ ] A\n[ ] Sub >\n  [ ] B\n");
    m->current_url = "COM.FILES.HOME/keep/sub/b.QWP";
    EXPECT_EQ(f.shown(*m), "[ ] A\n[x] Sub >\n  [x] B\n");
    m->current_url = "com.files.home/keep/A.qwp";
    EXPECT_EQ(f.shown(*m), "[x] A\n[x] Sub >\n  [x] B\n");
    EXPECT_FALSE(m->items().empty());
}

TEST(PresetsUrlBaseMenu, OpeningAMainMenuMakesTheUserFolderAndOnlyThat) {
    base_menu_case f;
    EXPECT_EQ(f.shown(*f.make("com.files.main/presets/Surround Format Outputs")), "");
    EXPECT_TRUE(std::filesystem::is_directory(f.tmp / "home/presets/Surround Format Outputs"));
    EXPECT_FALSE(std::filesystem::exists(f.tmp / "base/presets"));
    // Another root is only read.
    f.shown(*f.make("com.files.home/not here"));
    EXPECT_FALSE(std::filesystem::exists(f.tmp / "home/not here"));
}

TEST(PresetsUrlBaseMenu, TheProjectsLibraryFilterKeepsOneLibrary) {
    base_menu_case f;
    f.add_library("First", "g1");
    f.add_library("Second", "g2");
    f.file("lib-g1/presets/X/One.qwp");
    f.file("lib-g2/presets/X/Two.qwp");
    f.engine.get_project().set_library_filter("second");
    EXPECT_EQ(f.shown(*f.make("com.files.main/presets/X")), "[ ] Two\n");
}

TEST(PresetsUrlBaseMenu, UrlsMatchWithoutCaseButNeverAtAnotherLength) {
    using VST::quendel::preset_item;
    using VST::quendel::preset_item_url_equals;
    const preset_item item{0, "com.files.home/Pads/Warm.qwp"};
    EXPECT_TRUE(preset_item_url_equals(item, "COM.FILES.HOME/pads/warm.QWP"));
    EXPECT_FALSE(preset_item_url_equals(item, "com.files.home/Pads/Warm.qwp "));
    EXPECT_FALSE(preset_item_url_equals(item, "com.files.home/Pads/Warm.qw"));
    EXPECT_FALSE(preset_item_url_equals(item, "com.files.home/Pads/Warm.qwx"));

    base_menu_case f;
    auto m = f.make("com.files.home/none");
    auto* sub = m->add_submenu(nullptr, "presets", preset_item{VST::quendel::preset_submenu, ""});
    auto* paste = m->add_item(sub, "paste", preset_item{VST::quendel::preset_paste, ""});
    const auto kind_is = [](const preset_item& v, int k) { return v.kind == k; };
    EXPECT_EQ(platform::option_menu::find_item_by_kind_if(m->items().first(), nullptr, VST::quendel::preset_paste, kind_is),
              paste);
    EXPECT_EQ(platform::option_menu::find_item_by_kind_if(m->items().first(), nullptr, VST::quendel::preset_copy, kind_is),
              nullptr);
}

} // namespace
