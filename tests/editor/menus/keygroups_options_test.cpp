// The mapping page's editing menu: the tree it builds from the selected layer, its marks, and
// the zone, list-selection, create and preference commands.
#include "editor/menus/keygroups_options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "keygroups_menu_fixture.h"

namespace {

using keygroups_test::event;
using keygroups_test::fixture;
using VST::quendel::keygroups_options;

// The dump's top-level labels (separators as "-").
std::vector<std::string> top_level(const std::string& dump) {
    std::vector<std::string> out;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == ' ') continue;
        out.push_back(line == "-----" ? "-" : line.substr(4));
    }
    return out;
}

// The state of the first entry of the dump with that label: "on", "off" or "disabled", with
// "checked " before when checked; "missing" when absent.
std::string state_of(const std::string& dump, const std::string& label) {
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, 1, "[") != 0) continue;
        std::string text = line.substr(start + 4);
        const bool checked = line[start + 1] == 'x';
        if (text.size() > 2 && text.ends_with(" >")) text.resize(text.size() - 2);
        const bool disabled = text.ends_with(" (disabled)");
        if (disabled) text.resize(text.size() - 11);
        if (text == label) return std::string(checked ? "checked " : "") + (disabled ? "disabled" : "on");
    }
    return "missing";
}

TEST(KeygroupsOptions, WithoutOneSelectedLayerThePreviousTreeStaysAndAChoiceDoesNothing) {
    for (const int selected_layers : {0, 2}) {
        SCOPED_TRACE(selected_layers);
        fixture f;
        const int32_t strings = f.add_section("Strings");
        f.add_zone(strings, 10, 20, false);
        const std::string before = f.shown();
        f.add_section("Brass");
        if (selected_layers == 0) f.layer->set_selected(false);
        if (selected_layers == 2) f.first->engine().new_layer()->set_selected(true), f.layer->set_selected(true);
        EXPECT_EQ(f.shown(), before);
        ASSERT_TRUE(f.choose("select section / Strings"));
        ASSERT_TRUE(f.choose("edit preferences / show audio file name"));
        EXPECT_EQ(f.selected_zone_count(), 0);
        EXPECT_EQ(f.layer->get_view_options(), 0xDu);
        EXPECT_TRUE(f.listener().events.empty());
    }
}

TEST(KeygroupsOptions, ALayerWithoutSectionsOffersNoSectionTargets) {
    fixture f;
    f.add_zone(0, 10, 20, true);
    const std::string dump = f.shown();
    for (const char* label : {"select section", "move audio file(s) to section", "copy audio file(s) to section",
                              "remove from section(s)", "delete all sections", "delete all empty sections"}) {
        EXPECT_EQ(state_of(dump, label), "disabled") << label;
    }
    for (const char* title : {"select section", "move audio file(s) to section", "copy audio file(s) to section"})
        EXPECT_EQ(f.submenu(title), std::string("[ ] ") + title + " (disabled) >\n") << "empty: " << title;
    EXPECT_EQ(state_of(dump, "cut"), "on") << "the zone commands follow the selected zone";
}

TEST(KeygroupsOptions, TheMidiViewHidesTheSectionItems) {
    fixture f;
    f.add_section("Strings", true);
    f.layer->set_flags(keygroups_options::layer_midi_view);
    const std::vector<std::string> expected = {
        "create new section for selected audio files(s)",
        "create sections for every selected audio file",
        "-",
        "cut (disabled)",
        "copy (disabled)",
        "paste (disabled)",
        "delete (disabled)",
        "trim (disabled)",
        "select all (disabled)",
        "deselect all (disabled)",
        "invert selection (disabled)",
        "duplicate (disabled)",
        "replace selected audio file (disabled)",
        "-",
        "undo (disabled)",
        "redo (disabled)",
        "-",
        "move audio file(s) to section (disabled) >",
        "copy audio file(s) to section (disabled) >",
        "remove from section(s) (disabled)",
        "-",
        "root key >",
        "-",
        "edit preferences >",
        "-",
        "special >",
    };
    EXPECT_EQ(top_level(f.shown()), expected);
    f.layer->clear_flags(keygroups_options::layer_midi_view);
    EXPECT_EQ(top_level(f.shown()).size(), 47u) << "shown again once the MIDI view is gone";
}

TEST(KeygroupsOptions, ManyFreeSectionsAreGroupedByThirtyInTheCopyAndMoveSubmenusOnly) {
    const struct {
        int sections;
        std::vector<std::string> groups; // top entries of the copy submenu when grouped
        std::size_t last_group_size;
    } rows[] = {
        {30, {}, 0},
        {31, {"1 - 30", "31 - 60"}, 1},
        {60, {"1 - 30", "31 - 60"}, 30},
        {61, {"1 - 30", "31 - 60", "61 - 90"}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.sections);
        fixture f;
        for (int i = 1; i <= r.sections; ++i) f.add_section("s" + std::to_string(i));
        for (const char* title : {"copy audio file(s) to section", "move audio file(s) to section"}) {
            const std::string dump = f.submenu(title);
            const std::vector<std::string> top = top_level(dump.substr(dump.find('\n') + 1));
            if (r.groups.empty()) {
                ASSERT_EQ(top.size(), std::size_t(r.sections));
                EXPECT_EQ(top.back(), "s30");
                continue;
            }
            std::vector<std::string> expected;
            for (const std::string& g : r.groups) expected.push_back(g + " >");
            EXPECT_EQ(top, expected);
            const std::string last = r.groups.back();
            const std::string group = dump.substr(dump.find("] " + last));
            EXPECT_EQ(std::size_t(std::count(group.begin(), group.end(), '\n')), r.last_group_size + 1);
            EXPECT_NE(group.find("s" + std::to_string(r.sections)), std::string::npos);
        }
        const std::string select = f.submenu("select section");
        EXPECT_EQ(std::size_t(std::count(select.begin(), select.end(), '\n')), std::size_t(r.sections) + 1)
            << "never split";
    }
}

TEST(KeygroupsOptions, AlternatesListTheirSectionsAndSortByBytesInAlphabeticalOrder) {
    fixture f;
    const int32_t a = f.add_section("a");
    const int32_t big_b = f.add_section("B", true);
    f.add_section("free z");
    f.add_section("free A");
    f.add_alternate("zeta", {a, big_b});
    f.add_alternate("Empty", {});
    EXPECT_EQ(f.submenu("select section"), "[x] select section >\n"
                                           "[x] zeta >\n"
                                           "  [ ] show all sections\n"
                                           "  -----\n"
                                           "  [ ] a\n"
                                           "  [x] B\n"
                                           "[ ] Empty (disabled) >\n"
                                           "-----\n"
                                           "[ ] free z\n"
                                           "[ ] free A\n");
    f.layer->set_view_options(f.layer->get_view_options() | dsp::sampler::layer_audio::view_alphabetical);
    EXPECT_EQ(f.submenu("select section"), "[x] select section >\n"
                                           "[ ] Empty (disabled) >\n"
                                           "[x] zeta >\n"
                                           "  [ ] show all sections\n"
                                           "  -----\n"
                                           "  [x] B\n"
                                           "  [ ] a\n"
                                           "-----\n"
                                           "[ ] free A\n"
                                           "[ ] free z\n");
    f.add_zone(a, 1, 2, true);
    EXPECT_EQ(f.submenu("copy audio file(s) to section"), "[ ] copy audio file(s) to section >\n"
                                                          "[ ] Empty >\n"
                                                          "[ ] zeta >\n"
                                                          "  [ ] B\n"
                                                          "  [ ] a\n"
                                                          "-----\n"
                                                          "[ ] free A\n"
                                                          "[ ] free z\n");
}

TEST(KeygroupsOptions, TheSectionCommandsFollowHowManySectionsAreSelected) {
    const char* const single[] = {"duplicate selected section", "rename selected section",
                                  "replace selected section incl. audio files"};
    const char* const any[] = {"export selected section(s)", "copy selected section(s)", "cut selected section(s)",
                               "delete selected section(s)", "delete selected section(s) incl. audio files"};
    for (const int listed : {0, 1, 2}) {
        SCOPED_TRACE(listed);
        fixture f;
        f.add_section("one", listed >= 1);
        f.add_section("two", listed >= 2);
        const std::string dump = f.shown();
        for (const char* label : single) EXPECT_EQ(state_of(dump, label), listed == 1 ? "on" : "disabled") << label;
        for (const char* label : any) EXPECT_EQ(state_of(dump, label), listed > 0 ? "on" : "disabled") << label;
        EXPECT_EQ(state_of(dump, "select section"), listed > 0 ? "checked on" : "on");
        EXPECT_EQ(state_of(dump, "delete all sections"), "on");
        EXPECT_EQ(state_of(dump, "delete all empty sections"), "on");
        EXPECT_EQ(state_of(dump, "paste section(s)"), "disabled");
    }
}

TEST(KeygroupsOptions, ZoneCountsUndoAndClipboardsEnableTheirItems) {
    fixture f;
    const int32_t s = f.add_section("s");
    f.add_zone(s, 10, 20, true);
    f.add_zone(s, 30, 40, false);
    std::string dump = f.shown();
    EXPECT_EQ(state_of(dump, "replace selected audio file"), "on");
    EXPECT_EQ(state_of(dump, "delete all empty sections"), "disabled");
    EXPECT_EQ(state_of(dump, "undo"), "disabled");
    EXPECT_EQ(state_of(dump, "paste"), "disabled");
    f.layer->get_zones().back()->set_flag(keygroups_test::zone::flag_selected, true);
    f.first->clip.copy(*f.layer);
    f.layer->save_undo_zones();
    f.first->hd().set_section_clipboard("sctf");
    dump = f.shown();
    EXPECT_EQ(state_of(dump, "replace selected audio file"), "disabled") << "two zones selected";
    EXPECT_EQ(state_of(dump, "undo"), "on");
    EXPECT_EQ(state_of(dump, "paste"), "on");
    EXPECT_EQ(state_of(dump, "paste section(s)"), "on");
    f.first->hd().set_section_clipboard("");
}

TEST(KeygroupsOptions, PreferencesShowTheLayerAndToggleItsBits) {
    fixture f;
    EXPECT_EQ(f.submenu("edit preferences"), "[ ] edit preferences >\n"
                                             "[x] show audio file name\n"
                                             "[x] auto move root key\n"
                                             "[x] show root key of selected zone\n"
                                             "[ ] show playing audio file\n"
                                             "[x] show note on velocity\n"
                                             "[x] show MIDI files\n");
    const struct {
        const char* path;
        bool layer_flags;
        uint32_t bit;
        bool refresh;
    } rows[] = {
        {"edit preferences / show audio file name", false, 0x1, true},
        {"edit preferences / auto move root key", false, 0x8, true},
        {"edit preferences / show root key of selected zone", true, 0x40000000, true},
        {"edit preferences / show playing audio file", false, 0x2, true},
        {"edit preferences / show note on velocity", false, 0x4, true},
        {"edit preferences / show MIDI files", false, 0x20, true},
        {"special / classic alternate mode", true, 0x4000000, false},
        {"special / select audio file via MIDI input", true, 0x10000000, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        const uint32_t flags = f.layer->get_flags();
        const uint32_t options = f.layer->get_view_options();
        const std::string label = std::string(r.path).substr(std::string(r.path).find(" / ") + 3);
        const std::string before = state_of(f.shown(), label);
        f.listener().events.clear();
        ASSERT_TRUE(f.choose(r.path));
        EXPECT_EQ(f.layer->get_flags() ^ flags, r.layer_flags ? r.bit : 0u);
        EXPECT_EQ(f.layer->get_view_options() ^ options, r.layer_flags ? 0u : r.bit);
        EXPECT_EQ(f.listener().ids(), r.refresh ? std::vector<int32_t>{0x10000} : std::vector<int32_t>{});
        EXPECT_NE(state_of(f.shown(), label), before);
    }
}

} // namespace
