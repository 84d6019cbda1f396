// The legato page's two menus on a real layer: the entries' menu (creation, selection, bypass,
// "next key only", the deletions and their questions) and the six target menus with the rules
// that keep a section from being offered twice.
#include "editor/mapping/legato_menus.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "editor/menus/keygroups_menu_fixture.h"

namespace legato_menu_tests {

using keygroups_test::event;
using VST::quendel::legato_section_edit_select;
using VST::quendel::legato_section_select;

class legato_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        events.push_back({id, int32_t(reinterpret_cast<intptr_t>(data))});
        return 0;
    }
    std::vector<event> events;
};

struct legato_fixture : keygroups_test::fixture {
    legato_listener heard;
    memory::intrusive_ptr<legato_section_edit_select> entries{new legato_section_edit_select(&heard, nullptr, nullptr)};
    std::array<memory::intrusive_ptr<legato_section_select>, 6> targets;
    legato_fixture() {
        entries->set_layer(layer);
        for (int32_t i = 0; i < 6; ++i)
            targets[std::size_t(i)] = memory::intrusive_ptr<legato_section_select>(
                new legato_section_select(&heard, nullptr, i, &first->engine()));
    }
    int32_t add_entry(const std::string& name) { return layer->add_legato(dsp::sampler::legato(name, 0)); }
    // An alternate as the page makes one: its own section under the same name.
    int32_t add_own_alternate(const std::string& name, int32_t stepped = 0) {
        const int32_t own = add_section(name);
        dsp::sampler::alternate alt(name, 0, own);
        alt.main_slots[0].section_id = stepped;
        const int32_t id = layer->add_alternate(alt);
        layer->find_section(own)->set_owner_alternate(id);
        layer->refresh_sections();
        return own;
    }
    // A target of an entry, set as the page sets it: through the selected entry.
    void set_target(int32_t entry, int32_t target, int value) {
        const int32_t kept = layer->get_selected_legato();
        layer->set_selected_legato(entry);
        targets[std::size_t(target)]->assign(value);
        layer->set_selected_legato(kept);
    }
    int32_t target_of(int32_t entry, int32_t target) const {
        return legato_section_select::target_of(*layer->find_legato_entry(entry), target);
    }
    // The line of an item in the target menu as it opens for the entry.
    std::string line(int32_t entry, int32_t target, const std::string& label) {
        layer->set_selected_legato(entry);
        const std::string all = shown(*targets[std::size_t(target)]);
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find('\n', at);
            std::string l = all.substr(at, end - at);
            at = end + 1;
            const std::size_t start = l.find_first_not_of(' ');
            l = l.substr(start);
            if (l.substr(4, label.size()) == label && (l.size() == 4 + label.size() || l[4 + label.size()] == ' '))
                return l;
        }
        return "<none>";
    }
    bool offered(int32_t entry, int32_t target, const std::string& label) {
        const std::string l = line(entry, target, label);
        return l != "<none>" && l.find("(disabled)") == std::string::npos;
    }
};

TEST(LegatoEditMenu, ANewEntryIsNamedSelectedAndItsNameOpens) {
    legato_fixture f;
    EXPECT_EQ(f.shown(*f.entries),
              "[ ] create new legato\n-----\n[ ] rename selected legato (disabled)\n"
              "[ ] delete selected legato (disabled)\n[ ] delete all legatos (disabled)\n-----\n"
              "[ ] bypass all\n[ ] next key only\n");
    ASSERT_TRUE(f.choose(*f.entries, "create new legato"));
    ASSERT_EQ(f.layer->get_legatos().size(), 1u);
    const dsp::sampler::legato& made = f.layer->get_legatos()[0];
    EXPECT_EQ(made.get_name(), "untitled new legato 1");
    EXPECT_EQ(f.layer->get_selected_legato(), made.get_id());
    for (int32_t t = 0; t < 6; ++t) EXPECT_EQ(f.target_of(made.get_id(), t), 0);
    EXPECT_EQ(f.heard.events,
              (std::vector<event>{{0x10039, made.get_id()}, {0x10012, 0}, {0x1001A, made.get_id()}}));
    EXPECT_EQ(f.shown(*f.entries),
              "[ ] create new legato\n-----\n[x] untitled new legato 1\n-----\n[ ] rename selected legato\n"
              "[ ] delete selected legato\n[ ] delete all legatos\n-----\n[ ] bypass all\n[ ] next key only\n");
    f.heard.events.clear();
    ASSERT_TRUE(f.choose(*f.entries, "rename selected legato"));
    EXPECT_EQ(f.heard.events, (std::vector<event>{{0x1001A, made.get_id()}}));
}

TEST(LegatoEditMenu, TheTwoSwitchesShowTheirFlagsAndTwiceRestoreThem) {
    legato_fixture f;
    const uint32_t second = f.layer->get_second_flags();
    const uint32_t first = f.layer->get_flags();
    const std::size_t pinned = f.layer->get_remember_count();
    ASSERT_TRUE(f.choose(*f.entries, "next key only"));
    EXPECT_EQ(f.layer->get_second_flags(), second ^ 0x200);
    ASSERT_TRUE(f.choose(*f.entries, "bypass all"));
    EXPECT_TRUE(f.layer->is_legato_bypassed());
    EXPECT_NE(f.shown(*f.entries).find("[x] bypass all\n[x] next key only\n"), std::string::npos);
    ASSERT_TRUE(f.choose(*f.entries, "next key only"));
    ASSERT_TRUE(f.choose(*f.entries, "bypass all"));
    EXPECT_EQ(f.layer->get_second_flags(), second);
    EXPECT_EQ(f.layer->get_flags(), first);
    EXPECT_EQ(f.layer->get_remember_count(), pinned);
    EXPECT_EQ(f.heard.events, (std::vector<event>(4, {0x10012, 0})));
}

TEST(LegatoEditMenu, DeletionsAskFirstAndCancelChangesNothing) {
    struct row {
        const char* item;
        const char* question;
        bool ok;
        std::size_t left;
    };
    const row rows[] = {
        {"delete selected legato", "Are you sure to delete the selected Legato?", false, 2},
        {"delete all legatos", "Are you sure to delete all Legatos?", false, 2},
        {"delete selected legato", "Are you sure to delete the selected Legato?", true, 1},
        {"delete all legatos", "Are you sure to delete all Legatos?", true, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.item) + (r.ok ? " OK" : " Cancel"));
        legato_fixture f;
        const int32_t a = f.add_entry("a");
        const int32_t b = f.add_entry("b");
        f.layer->set_selected_legato(b);
        f.frame.responder.queue_alert_answer(r.ok ? 0 : 1);
        ASSERT_TRUE(f.choose(*f.entries, r.item));
        EXPECT_EQ(f.alert_texts(), (std::vector<std::string>{std::string("Holvo Oberlune: ") + r.question}));
        EXPECT_EQ(f.layer->get_legatos().size(), r.left);
        EXPECT_EQ(f.heard.events, r.ok ? (std::vector<event>{{0x1000F, 0}}) : (std::vector<event>{}));
        EXPECT_EQ(f.layer->get_selected_legato(), !r.ok ? b : (r.left ? a : 0));
    }
}

TEST(LegatoEditMenu, WithoutALayerItKeepsItsItemsAndIgnoresChoices) {
    legato_fixture f;
    f.add_entry("a");
    const std::string before = f.shown(*f.entries);
    f.entries->set_layer(nullptr);
    EXPECT_EQ(f.shown(*f.entries), before);
    ASSERT_TRUE(f.choose(*f.entries, "create new legato"));
    EXPECT_EQ(f.layer->get_legatos().size(), 1u);
    EXPECT_TRUE(f.heard.events.empty());
}

TEST(LegatoTargetMenus, TheLayerIsTheWholeLayersTargetForOneEntryAtATime) {
    legato_fixture f;
    const int32_t a = f.add_entry("a");
    const int32_t b = f.add_entry("b");
    // Only the target-4 menu offers the layer.
    EXPECT_EQ(f.line(a, 0, "layer"), "<none>");
    EXPECT_TRUE(f.offered(a, 4, "layer"));
    f.set_target(a, 4, legato_section_select::value_layer);
    EXPECT_EQ(f.target_of(a, 4), -1);
    EXPECT_EQ(f.line(a, 4, "layer"), "[x] layer");
    EXPECT_FALSE(f.offered(b, 4, "layer"));
    f.layer->set_selected_legato(a);
    EXPECT_EQ(f.targets[4]->get_text(), "layer");
    EXPECT_EQ(f.targets[0]->get_text(), "unused");
}

TEST(LegatoTargetMenus, ASectionIsOfferedWhereNoOtherTargetClaimsIt) {
    legato_fixture f;
    const int32_t a = f.add_entry("a");
    const int32_t b = f.add_entry("b");
    f.add_section("main");
    f.add_section("up");
    const int32_t stepped = f.add_section("stepped");
    const int32_t main_id = f.section_named("main")->get_id();
    const int32_t up_id = f.section_named("up")->get_id();
    f.set_target(a, 4, main_id);
    f.set_target(a, 0, up_id);
    // An alternate holding "stepped" in its steps, with its own section.
    const int32_t own = f.add_own_alternate("pulse", stepped);

    const struct {
        int32_t entry, target;
        const char* label;
        bool offered;
    } rows[] = {
        // The section the entry belongs to (target 4 of a) is nobody's other target.
        {a, 4, "main", true}, {b, 4, "main", false}, {a, 0, "main", false}, {b, 1, "main", false},
        {b, 5, "main", false},
        // A section that is another target (0 of a) stays offered as 0 to 3 and 5, not as 4.
        {b, 0, "up", true}, {b, 3, "up", true}, {b, 5, "up", true}, {b, 4, "up", false}, {a, 4, "up", false},
        // A section in an alternate's steps is never offered; the alternate's own section is.
        {a, 0, "stepped", false}, {b, 4, "stepped", false}, {b, 2, "pulse", true}, {b, 4, "pulse", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(f.offered(r.entry, r.target, r.label), r.offered)
            << "entry " << (r.entry == a ? "a" : "b") << " target " << r.target << " " << r.label;
    // The current value checked with its submenu; texts name the submenu.
    EXPECT_EQ(f.line(a, 4, "main"), "[x] main");
    EXPECT_EQ(f.line(a, 4, "sections"), "[x] sections >");
    f.layer->set_selected_legato(a);
    EXPECT_EQ(f.targets[4]->get_text(), "sections / main");
    f.set_target(a, 2, own);
    EXPECT_EQ(f.targets[2]->get_text(), "alternates / pulse");
    // A target naming a section that is gone: empty text, nothing checked.
    f.set_target(a, 3, 9999);
    EXPECT_EQ(f.targets[3]->get_text(), "");
    const std::string shown = f.shown(*f.targets[3]);
    EXPECT_EQ(shown.find("[x]"), std::string::npos);
}

TEST(LegatoTargetMenus, ManyAlternatesAndSectionsComeInBlocksOfThirty) {
    legato_fixture f;
    const int32_t a = f.add_entry("a");
    f.layer->set_selected_legato(a);
    for (int i = 1; i <= 31; ++i) f.add_own_alternate("alt" + std::to_string(i));
    const std::string shown = f.shown(*f.targets[0]);
    EXPECT_NE(shown.find("[ ] alternates >\n  [ ] 1 - 30 >\n    [ ] alt1\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("    [ ] alt30\n  [ ] 31 - 60 >\n    [ ] alt31\n-----\n[ ] sections >\n"), std::string::npos)
        << shown;
}

TEST(LegatoTargetMenus, WithoutASelectedEntryTheyShowNothingAndChooseNothing) {
    legato_fixture f;
    f.add_section("main");
    for (auto& t : f.targets) EXPECT_EQ(t->get_text(), "");
    const std::string before = f.shown(*f.targets[4]);
    EXPECT_EQ(before, "[ ] unused\n-----\n[ ] layer\n-----\n[ ] alternates >\n-----\n[ ] sections >\n  [ ] main\n");
    // No single layer selected: the menus keep their items and ignore choices.
    f.layer->set_selected(false);
    EXPECT_EQ(f.shown(*f.targets[4]), before);
    EXPECT_EQ(f.targets[4]->get_text(), "");
}

} // namespace legato_menu_tests
