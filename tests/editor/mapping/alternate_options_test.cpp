// The alternate page's options menu on a real layer: what it offers as the layer stands, the
// names and sections of new alternates, selection, bypass and the two deletions with their
// questions, and the events the editor hears in their order.
#include "editor/mapping/alternate_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/menus/keygroups_menu_fixture.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"

namespace alternate_options_tests {

using dsp::sampler::keygroup;
using keygroups_test::event;
using VST::quendel::alternate_options;

// A section id travels in the data pointer itself.
class id_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        events.push_back({id, int32_t(reinterpret_cast<intptr_t>(data))});
        return 0;
    }
    std::vector<event> events;
};

struct options_fixture : keygroups_test::fixture {
    id_listener heard;
    memory::intrusive_ptr<alternate_options> menu{
        new alternate_options(nullptr, &heard, nullptr, &first->engine(), nullptr)};
    options_fixture() { menu->set_layer(layer); }
    std::string open() { return shown(*menu); }
    bool pick(const std::string& path) { return choose(*menu, path); }
    std::vector<std::string> alternate_names() const {
        std::vector<std::string> out;
        for (const dsp::sampler::alternate& a : layer->get_alternates()) out.push_back(a.get_name());
        return out;
    }
};

constexpr int32_t bypassed = 0x8;

TEST(AlternateOptions, WithoutAlternatesOffersCreationAndBypassOnly) {
    options_fixture f;
    EXPECT_EQ(f.open(),
              "[ ] create new alternate\n-----\n[ ] rename selected alternate (disabled)\n"
              "[ ] delete selected alternate (disabled)\n[ ] delete all alternates (disabled)\n-----\n"
              "[ ] bypass all\n");
    // Alternates listed in their order, the selected one checked; without a selection the
    // edit items stay disabled.
    const int32_t a = f.add_alternate("first", {});
    f.add_alternate("second", {});
    EXPECT_EQ(f.open(),
              "[ ] create new alternate\n-----\n[ ] first\n[ ] second\n-----\n"
              "[ ] rename selected alternate (disabled)\n[ ] delete selected alternate (disabled)\n"
              "[ ] delete all alternates (disabled)\n-----\n[ ] bypass all\n");
    ASSERT_TRUE(f.pick("first"));
    EXPECT_EQ(f.layer->get_selected_alternate(), a);
    EXPECT_EQ(f.heard.events, (std::vector<event>{{0x1000F, 0}}));
    EXPECT_EQ(f.open(),
              "[ ] create new alternate\n-----\n[x] first\n[ ] second\n-----\n[ ] rename selected alternate\n"
              "[ ] delete selected alternate\n[ ] delete all alternates\n-----\n[ ] bypass all\n");
}

TEST(AlternateOptions, ANewAlternateIsNamedSelectedAndGetsASectionOfItsOwn) {
    options_fixture f;
    ASSERT_TRUE(f.pick("create new alternate"));
    ASSERT_TRUE(f.pick("create new alternate"));
    EXPECT_EQ(f.alternate_names(), (std::vector<std::string>{"untitled new alternate 1", "untitled new alternate 2"}));
    const dsp::sampler::alternate& second = f.layer->get_alternates().back();
    EXPECT_EQ(f.layer->get_selected_alternate(), second.get_id());
    // Its section carries the same name and links back to it; it is no ordinary section.
    const keygroup* own = f.layer->find_section(second.own_section_id);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->get_name(), "untitled new alternate 2");
    EXPECT_EQ(own->get_owner_alternate(), second.get_id());
    EXPECT_TRUE(f.section_names().empty());
    // Empty steps, the defaults of a new alternate.
    for (const dsp::sampler::alternate_slot& s : second.main_slots) EXPECT_EQ(s.section_id, 0);
    EXPECT_EQ(second.main_slots.size(), 16u);
    EXPECT_EQ(second.counter_slots.size(), 16u);
    // The name field starts on it, then the page and the lists follow.
    const std::vector<event> one_creation{{0x10010, second.get_id()}, {0x10012, 0}, {0x1001E, 0}};
    EXPECT_EQ(std::vector<event>(f.heard.events.begin() + 3, f.heard.events.end()), one_creation);

    // The next number follows the highest one in use.
    f.layer->rename_alternate(f.layer->get_alternates().front().get_id(), "untitled new alternate 7");
    ASSERT_TRUE(f.pick("create new alternate"));
    EXPECT_EQ(f.alternate_names().back(), "untitled new alternate 8");
}

// The project puts the section into its selected layer: when the menu shows another, the
// section stays a free one there and no alternate is made.
TEST(AlternateOptions, ASectionThatCannotBeFoundAgainLeavesNoAlternate) {
    options_fixture f;
    dsp::sampler::layer_audio* shown = f.layer;
    f.first->engine().get_project().get_selected_multi().deselect_all_layers();
    dsp::sampler::layer_audio* selected = f.first->engine().new_layer();
    selected->set_selected(true);
    ASSERT_NE(selected, shown);
    ASSERT_TRUE(f.pick("create new alternate"));
    EXPECT_TRUE(shown->get_alternates().empty());
    EXPECT_TRUE(selected->get_alternates().empty());
    EXPECT_EQ(f.section_names(selected), (std::vector<std::string>{"untitled new alternate 1"}));
    EXPECT_TRUE(f.heard.events.empty());
    EXPECT_EQ(shown->get_selected_alternate(), 0);
    // Without any selected layer nothing is made at all.
    selected->set_selected(false);
    ASSERT_TRUE(f.pick("create new alternate"));
    EXPECT_EQ(f.section_names(selected).size(), 1u);
    EXPECT_TRUE(f.section_names(shown).empty());
}

TEST(AlternateOptions, BypassAllIsCheckedByTheFlagAndTwiceRestoresIt) {
    options_fixture f;
    const uint32_t before = f.layer->get_flags();
    ASSERT_EQ(before & bypassed, 0u);
    f.layer->set_modified(false);
    ASSERT_TRUE(f.pick("bypass all"));
    EXPECT_EQ(f.layer->get_flags(), before | bypassed) << "no other bit moves";
    EXPECT_TRUE(f.layer->is_modified());
    EXPECT_NE(f.open().find("[x] bypass all"), std::string::npos);
    EXPECT_EQ(f.heard.events, (std::vector<event>{{0x1001E, 0}, {0x10012, 0}}));
    ASSERT_TRUE(f.pick("bypass all"));
    EXPECT_EQ(f.layer->get_flags(), before);
    EXPECT_NE(f.open().find("[ ] bypass all"), std::string::npos);
}

TEST(AlternateOptions, DeletionsAskFirstAndCancelChangesNothing) {
    struct row {
        const char* item;
        const char* question;
        bool ok;
        std::vector<std::string> left;
        int32_t sections_left;  // ordinary ones stay in every case
    };
    const row rows[] = {
        {"delete selected alternate", "Are you sure to delete the selected Alternate?", false, {"one", "two"}, 1},
        {"delete all alternates", "Are you sure to delete all Alternates?", false, {"one", "two"}, 1},
        {"delete selected alternate", "Are you sure to delete the selected Alternate?", true, {"one"}, 1},
        {"delete all alternates", "Are you sure to delete all Alternates?", true, {}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.item) + (r.ok ? " OK" : " Cancel"));
        options_fixture f;
        const int32_t member = f.add_section("member");
        ASSERT_TRUE(f.pick("create new alternate"));
        ASSERT_TRUE(f.pick("create new alternate"));
        f.layer->rename_alternate(f.layer->get_alternates().front().get_id(), "one");
        f.layer->rename_alternate(f.layer->get_alternates().back().get_id(), "two");
        f.layer->get_alternates().back().main_slots[0].section_id = member;
        const int32_t second_own = f.layer->get_alternates().back().own_section_id;
        f.heard.events.clear();
        f.frame.responder.queue_alert_answer(r.ok ? 0 : 1);
        ASSERT_TRUE(f.pick(r.item));
        EXPECT_EQ(f.alert_texts(), (std::vector<std::string>{std::string("Holvo Oberlune: ") + r.question}));
        EXPECT_EQ(f.alternate_names(), r.left);
        EXPECT_EQ(int32_t(f.section_names().size()), r.sections_left);
        if (!r.ok) {
            EXPECT_TRUE(f.heard.events.empty());
            continue;
        }
        EXPECT_EQ(f.heard.events, (std::vector<event>{{0x1000F, 0}, {0x10014, 0}}));
        EXPECT_EQ(f.layer->find_section(second_own), nullptr) << "the alternate's own section went with it";
        // The first one left is selected, or none.
        EXPECT_EQ(f.layer->get_selected_alternate(),
                  r.left.empty() ? 0 : f.layer->get_alternates().front().get_id());
    }
}

TEST(AlternateOptions, WithoutALayerEveryChoiceDoesNothing) {
    options_fixture f;
    const std::size_t sections = f.layer->get_sections().size();
    f.menu->set_layer(nullptr);
    EXPECT_EQ(f.open(),
              "[ ] create new alternate\n-----\n[ ] rename selected alternate\n[ ] delete selected alternate\n"
              "[ ] delete all alternates\n-----\n[ ] bypass all (disabled)\n");
    for (const char* item : {"create new alternate", "rename selected alternate", "delete selected alternate",
                             "delete all alternates"})
        f.pick(item);
    EXPECT_TRUE(f.heard.events.empty());
    EXPECT_TRUE(f.alert_texts().empty());
    EXPECT_TRUE(f.layer->get_alternates().empty());
    EXPECT_EQ(f.layer->get_sections().size(), sections);
}

TEST(AlternateOptions, RenameStartsTheNameFieldOnTheSelectedAlternate) {
    options_fixture f;
    const int32_t id = f.add_alternate("x", {});
    f.layer->set_selected_alternate(id);
    ASSERT_TRUE(f.pick("rename selected alternate"));
    EXPECT_EQ(f.heard.events, (std::vector<event>{{0x10011, id}}));
}

} // namespace alternate_options_tests
