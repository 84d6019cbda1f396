#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "base/err/exception.h"
#include "engine/layer_audio.h"
#include "layer_fixtures.h"

namespace {

using dsp::sampler::alternate;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::legato;

TEST(LayerStructure, IdsAreUniqueOverEveryKind) {
    testing_support::paged_test_source sample(1000, 1, 256);
    layer_audio layer("layer", 0);
    std::set<int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.insert(layer.add_keygroup(test_support::section(0)));
        ids.insert(layer.add_alternate(alternate("alt", 0, 0)));
        ids.insert(layer.add_legato(legato("legato", 0)));
        ids.insert(layer.add_zone(test_support::audio_zone(&sample, 0, 60, 60)));
    }
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(layer.add_keygroup(nullptr), 0);
    EXPECT_EQ(layer.add_keygroup_keeping_id(test_support::section(777)), 777);
    EXPECT_NE(layer.find_section(777), nullptr);
}

TEST(LayerStructure, RemovingAnUnknownSectionOrAlternateThrowsAndChangesNothing) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    layer.set_modified(false);
    const auto sections = layer.get_sections().size();
    for (auto remove : {&layer_audio::remove_keygroup, &layer_audio::remove_alternate}) {
        try {
            (layer.*remove)(s + 100);
            ADD_FAILURE() << "no error";
        } catch (const err::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot remove a section that doesn`t exist"), std::string::npos);
        }
        EXPECT_FALSE(layer.get_automation_lock().is_locked());
    }
    EXPECT_EQ(layer.get_sections().size(), sections);
    EXPECT_FALSE(layer.is_modified());
    layer.remove_legato(s + 100); // a legato id nobody has: nothing
    EXPECT_FALSE(layer.is_modified());
    layer.remove_keygroup(s);
    EXPECT_EQ(layer.find_section(s), nullptr);
}

TEST(LayerStructure, AnAlternateTakesItsOwnSectionAlongAndLeavesItsMembers) {
    layer_audio layer("layer", 0);
    const int32_t member = layer.add_keygroup(test_support::section(0, "member"));
    const int32_t own = layer.add_keygroup(test_support::section(0, "own"));
    alternate a("alt", 0, own);
    a.main_slots[0].section_id = member;
    const int32_t id = layer.add_alternate(a);
    layer.find_section(own)->set_owner_alternate(id);
    layer.refresh_sections();
    ASSERT_EQ(layer.get_alternate_sections().size(), 1u);
    EXPECT_TRUE(layer.find_alternate(id)->contains_section(member));
    EXPECT_FALSE(layer.find_alternate(id)->contains_section(0)) << "empty slots name no section";

    for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
    layer.remove_alternate(id);
    EXPECT_EQ(layer.find_alternate(id), nullptr);
    EXPECT_EQ(layer.find_section(own), nullptr);
    EXPECT_NE(layer.find_section(member), nullptr);
    EXPECT_TRUE(layer.get_default_section()->has_flag(keygroup::flag_edit_selected));
}

TEST(LayerStructure, RemovingALegatoEntryUnhooksItsSection) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    legato l("legato", 0);
    l.attached_id = s;
    const int32_t id = layer.add_legato(l);
    EXPECT_EQ(layer.find_section(s)->legato_definition, layer.find_legato_entry(id));
    layer.remove_legato(id);
    EXPECT_EQ(layer.find_legato_entry(id), nullptr);
    EXPECT_EQ(layer.find_section(s)->legato_definition, nullptr);
    layer.add_legato(l);
    layer.add_legato(l);
    layer.remove_all_legatos();
    EXPECT_EQ(layer.get_legatos().size(), 0u);
}

} // namespace
