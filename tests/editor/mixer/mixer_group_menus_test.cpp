// The groups menu, the show menu and the group-name field over a mixer made in the test: the
// items each pop-up builds, what each choice does to the groups, members, hidden bits and
// group-edit switches, the naming of a group from its start to its end, and the clearing of a
// menu's item tree that every prepare runs first.
#include "editor/mixer/mixer_group_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/mixer/lock_allocation_probe.h"
#include "editor/mixer/mixer_groups_edit_view.h"
#include "engine/mixer/mixer.h"
#include "ui/scripted_back_end.h"

namespace group_menu_tests {

using namespace VST::quendel;
using dsp::mixer::channel;
using dsp::mixer::channel_group;
using dsp::sampler::audio_channel_info;
using platform::option_menu::node;
using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock>;

// The tree as text: one line per item, two spaces a level, "[x]" for a check, "---" for a
// separator, ">" for a submenu, and the item's pair.
template <class Menu>
std::string dump(Menu& m, node* first = nullptr, int depth = 0) {
    std::string out;
    for (node* n = first ? first : m.items().first(); n; n = m.list_of(n).next_of(n)) {
        const auto* v = Menu::data_of(n);
        const int32_t flags = n->get()->flags;
        out += std::string(size_t(depth) * 2, ' ');
        if (flags & platform::option_menu::separator)
            out += "---";
        else
            out += n->get()->label;
        if (flags & platform::option_menu::checked) out += " [x]";
        if (flags & platform::option_menu::submenu) out += " >";
        if (v) {
            char pair[32];
            std::snprintf(pair, sizeof pair, " (%d,%d)", v->first, v->second);
            out += pair;
        }
        out += "\n";
        if (node* child = n->children().first()) out += dump(m, child, depth + 1);
    }
    return out;
}

// A mixer with two buses and a custom channel (ids 2, 3, 4 after the stereo output 1), the
// buses at -6 and -12 dB.
struct group_bench {
    group_bench() : m(1, 0, false, 0), field(*new mixer_group_text_edit(CRect(80, 1, 278, 14), nullptr, 3, nullptr, CPoint(), {}, {}, "Arial", 8)),
                    groups(nullptr, &field), show(nullptr) {
        m.rebuild_outputs();
        bus_a = m.add_bus(audio_channel_info(1));
        bus_b = m.add_bus(audio_channel_info(1));
        custom = m.add_custom_channel(audio_channel_info(1));
        {
            hold h(m.get_lock());
            m.find_channel_held(bus_a)->set_volume_db(-6.0f);
            m.find_channel_held(bus_b)->set_volume_db(-12.0f);
        }
        groups.set_mixer(&m);
        show.set_mixer(&m);
        field.set_mixer(&m);
    }
    ~group_bench() { field.forget(); }
    void select(std::vector<int32_t> ids) {
        hold h(m.get_lock());
        m.for_each_channel_held([&](channel& c) {
            const bool on = std::find(ids.begin(), ids.end(), c.get_id()) != ids.end();
            c.set_flags(on ? c.get_flags() | channel::flag_selected : c.get_flags() & ~channel::flag_selected);
        });
    }
    int32_t add_group(const std::string& name, std::vector<int32_t> members = {}) {
        channel_group g{name, 0, {}, 0};
        for (int32_t id : members) g.add_member(id, 0.0f);
        return m.get_groups().append(g);
    }
    channel_group* group(int32_t id) { return m.get_groups().find(id); }
    std::vector<bool> hidden_of(const std::vector<int32_t>& ids) {
        std::vector<bool> out;
        hold h(m.get_lock());
        for (int32_t id : ids) out.push_back((m.find_channel_held(id)->get_flags() & mixer_channel_hidden) != 0);
        return out;
    }

    dsp::mixer::mixer m;
    mixer_group_text_edit& field;
    mixer_groups_options groups;
    mixer_show_options show;
    int32_t bus_a = 0, bus_b = 0, custom = 0;
};

TEST(MixerGroupMenus, BothMenusListTheirItemsAndTheGroupsButAllChannels) {
    group_bench b;
    b.add_group("drums");
    b.groups.prepare(nullptr, CPoint());
    EXPECT_EQ(dump(b.groups),
              "create new group (1,0)\n"
              "rename group > (2,0)\n  drums (2,1)\n"
              "delete group > (3,0)\n  drums (3,1)\n"
              "insert to group > (4,0)\n  drums (4,1)\n"
              "remove from group > (5,0)\n  drums (5,1)\n"
              "--- (0,0)\n"
              "edit volume [x] (6,0)\nedit mute [x] (7,0)\nedit solo [x] (8,0)\n");
    b.show.prepare(nullptr, CPoint());
    EXPECT_EQ(dump(b.show),
              "show all (1,0)\nshow only selected (2,0)\nshow only layers (3,0)\nshow only custom (12,0)\n"
              "show only busses (4,0)\nshow only outputs (5,0)\nshow only group > (10,0)\n  drums (10,1)\n"
              "--- (0,0)\n"
              "hide selected (6,0)\nhide layers (7,0)\nhide custom (13,0)\nhide busses (8,0)\nhide outputs (9,0)\n"
              "hide group > (11,0)\n  drums (11,1)\n");
    // Rebuilt at every pop-up, never added to; without a mixer only the fixed items.
    b.groups.prepare(nullptr, CPoint());
    b.groups.set_mixer(nullptr);
    b.groups.prepare(nullptr, CPoint());
    EXPECT_EQ(dump(b.groups).find("drums"), std::string::npos);
    b.groups.run({mixer_groups_options::create, 0});
    EXPECT_EQ(b.m.get_groups().get_groups().size(), 2u);
}

// "create new group" numbers past the groups named "group n" and skips names that begin alike.
TEST(MixerGroupMenus, CreateNamesTheGroupPastTheNumbersInUse) {
    const struct {
        std::vector<std::string> names;
        std::string made;
    } cases[] = {
        {{}, "group 1"},
        {{"group 1", "group 3"}, "group 4"},
        {{"group 12"}, "group 13"},
        {{"group 1a"}, "group 2"},
    };
    for (const auto& c : cases) {
        group_bench b;
        for (const std::string& n : c.names) b.add_group(n);
        b.m.clear_changed();
        b.groups.run({mixer_groups_options::create, 0});
        const channel_group& made = b.m.get_groups().get_groups().back();
        EXPECT_EQ(made.name, c.made) << ::testing::PrintToString(c.names);
        EXPECT_EQ(made.flags & channel_group::flag_active, channel_group::flag_active);
        EXPECT_TRUE(b.m.is_changed());
        // The field names it, its whole text chosen.
        EXPECT_EQ(b.field.get_edit_mode(), mixer_group_text_edit::mode_create);
        EXPECT_EQ(b.field.get_group_id(), made.id);
        EXPECT_EQ(b.field.get_text(), c.made);
    }
}

TEST(MixerGroupMenus, CreateTakesTheSelectedChannelsWithTheirVolumes) {
    group_bench b;
    b.select({b.bus_b, b.bus_a});
    b.groups.run({mixer_groups_options::create, 0});
    const channel_group& made = b.m.get_groups().get_groups().back();
    ASSERT_EQ(made.members.size(), 2u);
    // Mixer order, each with its volume as both levels.
    EXPECT_EQ(made.members[0].channel_id, b.bus_a);
    EXPECT_EQ(made.members[0].offset, -6.0f);
    EXPECT_EQ(made.members[1].drag_reference, -12.0f);
    // With none selected: an empty active group.
    b.select({});
    b.groups.run({mixer_groups_options::create, 0});
    EXPECT_TRUE(b.m.get_groups().get_groups().back().members.empty());
}

// The naming: Escape keeps the generated name, typing and losing the focus stores the text, and
// detaching the field ends a naming without storing it.
TEST(MixerGroupMenus, TheNameFieldStoresOnlyATypedNameOnItsFocusLoss) {
    group_bench b;
    b.groups.run({mixer_groups_options::create, 0});
    const int32_t id = b.m.get_groups().get_last_id();
    EXPECT_TRUE(b.field.is_editing());
    VstKeyCode escape{0, VKEY_ESCAPE, 0};
    b.field.onKeyDown(escape);
    b.field.looseFocus();
    EXPECT_EQ(b.group(id)->name, "group 1");
    EXPECT_EQ(b.field.get_edit_mode(), mixer_group_text_edit::mode_none);

    // rename sets no changed flag; a typed name is stored when the focus goes.
    b.m.clear_changed();
    b.groups.run({mixer_groups_options::rename, id});
    EXPECT_FALSE(b.m.is_changed());
    EXPECT_EQ(b.field.get_edit_mode(), mixer_group_text_edit::mode_rename);
    for (char ch : std::string("keys")) {
        VstKeyCode k{ch, 0, 0};
        b.field.onKeyDown(k);
    }
    b.field.looseFocus();
    EXPECT_EQ(b.group(id)->name, "keys");
    EXPECT_TRUE(b.m.is_changed());

    // Detached mid-naming: nothing stored, the field inert.
    b.groups.run({mixer_groups_options::rename, id});
    for (char ch : std::string("xx")) {
        VstKeyCode k{ch, 0, 0};
        b.field.onKeyDown(k);
    }
    b.field.set_mixer(nullptr);
    EXPECT_EQ(b.group(id)->name, "keys");
    EXPECT_FALSE(b.field.is_editing());
    VstKeyCode k{'z', 0, 0};
    EXPECT_EQ(b.field.onKeyDown(k), -1);
    b.field.begin_edit(mixer_group_text_edit::mode_rename, id);
    EXPECT_EQ(b.field.get_edit_mode(), mixer_group_text_edit::mode_none);
    // A rename of a group that is gone starts nothing.
    b.field.set_mixer(&b.m);
    b.groups.run({mixer_groups_options::rename, 77});
    EXPECT_EQ(b.field.get_edit_mode(), mixer_group_text_edit::mode_none);
}

TEST(MixerGroupMenus, DeleteAsksFirstAndRemovesOnlyOnOk) {
    group_bench b;
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end scope(ui);
    const int32_t id = b.add_group("group 1");
    b.m.clear_changed();
    ui.queue_alert_answer(1);  // Cancel
    b.groups.run({mixer_groups_options::remove_group, id});
    EXPECT_NE(b.group(id), nullptr);
    EXPECT_FALSE(b.m.is_changed());
    ui.queue_alert_answer(0);  // OK
    b.groups.run({mixer_groups_options::remove_group, id});
    EXPECT_EQ(b.group(id), nullptr);
    EXPECT_TRUE(b.m.is_changed());
    const auto asked = ui.alerts_asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].message, "Are you sure to delete the selected Group?");
    EXPECT_EQ(asked[0].title, "Holvo Oberlune");
}

TEST(MixerGroupMenus, InsertStoresLevelsAgainstTheReferenceAndRemoveTakesTheSelected) {
    group_bench b;
    // The first member (bus a at -6) stored at -10: reference level 4.
    const int32_t id = b.add_group("group 1");
    b.group(id)->members.push_back({b.bus_a, -10.0f, -10.0f});
    b.select({b.bus_a, b.bus_b});
    b.groups.run({mixer_groups_options::insert, id});
    ASSERT_EQ(b.group(id)->members.size(), 2u);  // bus a is not added twice
    EXPECT_EQ(b.group(id)->members[1].offset, -16.0f);
    // All members gone: reference 0, the absolute volume stored.
    const int32_t gone = b.add_group("group 2");
    b.group(gone)->members.push_back({999, 5.0f, 5.0f});
    b.groups.run({mixer_groups_options::insert, gone});
    EXPECT_EQ(b.group(gone)->members.back().offset, -12.0f);
    b.select({b.bus_a});
    b.groups.run({mixer_groups_options::remove_selected, id});
    ASSERT_EQ(b.group(id)->members.size(), 1u);
    EXPECT_EQ(b.group(id)->members[0].channel_id, b.bus_b);
    // A group that is gone: nothing.
    b.m.clear_changed();
    b.groups.run({mixer_groups_options::insert, 55});
    b.groups.run({mixer_groups_options::remove_selected, 55});
    EXPECT_FALSE(b.m.is_changed());
}

TEST(MixerGroupMenus, TheEditSwitchesFlipTheirBitsAndShowAsChecks) {
    const struct {
        int action;
        int32_t bit;
        const char* label;
    } cases[] = {{mixer_groups_options::edit_volume, 2, "edit volume"},
                 {mixer_groups_options::edit_mute, 4, "edit mute"},
                 {mixer_groups_options::edit_solo, 8, "edit solo"}};
    for (const auto& c : cases) {
        group_bench b;
        b.m.clear_changed();
        b.groups.run({c.action, 0});
        EXPECT_EQ(b.m.get_group_edit_flags(), c.bit);
        EXPECT_FALSE(b.m.is_changed());
        b.groups.prepare(nullptr, CPoint());
        char unchecked[40];
        std::snprintf(unchecked, sizeof unchecked, "%s (%d", c.label, c.action);
        EXPECT_NE(dump(b.groups).find(unchecked), std::string::npos)
            << "unchecked";
        b.groups.run({c.action, 0});
        EXPECT_EQ(b.m.get_group_edit_flags(), 0);
    }
}

// Which of (output, bus a, bus b, custom) each choice leaves hidden, from all shown; group 1
// holds bus b, group 2 nobody; bus a is selected.
TEST(MixerGroupMenus, TheShowMenuShowsAndHidesByChoice) {
    using hidden_set = std::vector<bool>;
    const struct {
        mixer_menu_value value;
        hidden_set hidden;
    } cases[] = {
        {{mixer_show_options::show_selected, 0}, {true, false, true, true}},
        {{mixer_show_options::show_busses, 0}, {true, false, false, true}},
        {{mixer_show_options::show_custom, 0}, {true, true, true, false}},
        {{mixer_show_options::show_outputs, 0}, {false, true, true, true}},
        {{mixer_show_options::show_layers, 0}, {true, true, true, true}},
        {{mixer_show_options::hide_selected, 0}, {false, true, false, false}},
        {{mixer_show_options::hide_busses, 0}, {false, true, true, false}},
        {{mixer_show_options::hide_custom, 0}, {false, false, false, true}},
        {{mixer_show_options::hide_outputs, 0}, {true, false, false, false}},
        {{mixer_show_options::show_group, 1}, {true, true, false, true}},
        {{mixer_show_options::hide_group, 1}, {false, false, true, false}},
        {{mixer_show_options::show_group, 2}, {true, true, true, true}},      // an empty group
        {{mixer_show_options::show_group, 9}, {false, false, false, false}},  // no such group
        {{99, 0}, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        group_bench b;
        b.add_group("group 1", {b.bus_b});
        b.add_group("group 2");
        b.select({b.bus_a});
        b.m.clear_changed();
        b.show.run(c.value);
        EXPECT_EQ(b.hidden_of({1, b.bus_a, b.bus_b, b.custom}), c.hidden) << c.value.first << "," << c.value.second;
        b.show.run({mixer_show_options::show_all, 0});
        EXPECT_EQ(b.hidden_of({1, b.bus_a, b.bus_b, b.custom}), (hidden_set{false, false, false, false}));
    }
}

// The clearing every prepare runs: a range with its descendants, deepest first, back to the
// pools; an empty range changes nothing.
// The block takes the mixer lock in every block: no group edit, menu or list holds it across an
// allocation (a name, a member list, a menu's texts). Each choice builds what it needs under the
// groups' own section and takes the lock, if at all, for stores of single words.
TEST(MixerGroupMenus, NoGroupEditAllocatesUnderTheMixerLock) {
    if (!lock_allocation_test::lock_allocation_probe::available()) GTEST_SKIP() << "a build without lock records";
    group_bench b;
    const int32_t drums = b.add_group("drums", {b.bus_a});
    b.select({b.bus_a, b.bus_b});
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end scope(ui);
    auto* list = new mixer_groups_display(CRect(0, 0, 100, 100), nullptr, CPoint(), "Arial", 8, {});
    list->mixer = &b.m;
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"the groups menu's items", [&] { b.groups.prepare(nullptr, CPoint()); }},
        {"the show menu's items", [&] { b.show.prepare(nullptr, CPoint()); }},
        {"create", [&] { b.groups.run({mixer_groups_options::create, 0}); }},
        {"the name committed", [&] {
             for (char ch : std::string("pads")) {
                 VstKeyCode k{ch, 0, 0};
                 b.field.onKeyDown(k);
             }
             b.field.looseFocus();
         }},
        {"rename", [&] { b.groups.run({mixer_groups_options::rename, drums}); }},
        {"insert", [&] { b.groups.run({mixer_groups_options::insert, drums}); }},
        {"remove from group", [&] { b.groups.run({mixer_groups_options::remove_selected, drums}); }},
        {"an edit switch", [&] { b.groups.run({mixer_groups_options::edit_mute, 0}); }},
        {"show only group", [&] { b.show.run({mixer_show_options::show_group, drums}); }},
        {"hide group", [&] { b.show.run({mixer_show_options::hide_group, drums}); }},
        {"the groups list's rows", [&] { (void)list->read_rows(); }},
        {"delete", [&] {
             ui.queue_alert_answer(0);  // OK
             b.groups.run({mixer_groups_options::remove_group, drums});
         }},
    };
    for (const auto& c : cases) {
        lock_allocation_test::lock_allocation_probe probe(dsp::sampler::lock_rank::mixer);
        c.act();
        EXPECT_EQ(probe.count(), 0u) << c.what;
    }
    // The choices did their work.
    EXPECT_EQ(b.group(drums), nullptr);
    EXPECT_EQ(b.m.get_groups().find(b.m.get_groups().get_last_id())->name, "pads");
    list->forget();
}

TEST(MixerGroupMenus, ClearingATreeReturnsEveryNodeDeepestFirst) {
    static std::vector<std::string> ended;
    struct counted_item : platform::option_menu::menu_item_ex<mixer_menu_value> {
        using menu_item_ex::menu_item_ex;
        ~counted_item() override { ended.push_back(label); }
    };
    mixer_show_options m(nullptr);
    memory::quick_allocator_impl& nodes = platform::option_menu::menu_node_allocator();
    const int64_t before = nodes.get_bytes_in_use();
    node* top = m.append(nullptr, std::make_unique<counted_item>("top", 0, mixer_menu_value{1, 0}));
    node* middle = m.append(top, std::make_unique<counted_item>("middle", 0, mixer_menu_value{2, 0}));
    m.append(middle, std::make_unique<counted_item>("deep", 0, mixer_menu_value{3, 0}));
    m.append(nullptr, std::make_unique<counted_item>("second", 0, mixer_menu_value{4, 0}));
    EXPECT_GT(nodes.get_bytes_in_use(), before);
    m.clear_children(top, top);
    EXPECT_TRUE(ended.empty());
    m.clear_children(m.items().first(), nullptr);
    EXPECT_EQ(ended, (std::vector<std::string>{"deep", "middle", "top", "second"}));
    EXPECT_TRUE(m.items().empty());
    EXPECT_EQ(nodes.get_bytes_in_use(), before);
    // The pair items of the menus come from their pool and go back to it.
    m.prepare(nullptr, CPoint());
    m.clear_children(m.items().first(), nullptr);
    EXPECT_EQ(nodes.get_bytes_in_use(), before);
    EXPECT_EQ(m.get_text(), "");
}

} // namespace group_menu_tests
