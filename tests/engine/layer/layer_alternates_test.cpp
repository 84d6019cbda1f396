#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "layer_fixtures.h"

namespace {

using dsp::sampler::alternate;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::legato;
using dsp::sampler::multi;

// A layer whose layer section answers to the key as a layer keyswitch.
std::unique_ptr<layer_audio> keyed_layer(int32_t key) {
    auto layer = std::make_unique<layer_audio>("layer", 0);
    keygroup* d = layer->get_default_section();
    d->keyswitch_key = key;
    d->set_flag(keygroup::flag_keyswitch_on, true);
    layer->refresh_sections();
    return layer;
}

TEST(LayerKeyswitch, TwoLayersOfASetSwitchEachOtherByTheirKeys) {
    multi set(dsp::sampler::multi_host_objects{});
    auto first = keyed_layer(24);
    auto second = keyed_layer(26);
    layer_audio* a = first.get();
    layer_audio* b = second.get();
    set.append_layer(std::move(first));
    set.append_layer(std::move(second));
    ASSERT_EQ(a->get_layer_keyswitch_key(), 24);

    struct step {
        int32_t key;
        bool a_off, b_off;
        bool a_changed, b_changed; // the keyswitch-changed byte note-on reads
    };
    const step steps[] = {
        {24, false, true, true, false},
        {60, false, true, false, false}, // no layer's key: nothing moves
        {26, true, false, false, true},
        {26, true, false, false, true},
        {24, false, true, true, false},
    };
    for (const step& s : steps) {
        a->layer_keyswitch(s.key);
        b->layer_keyswitch(s.key);
        EXPECT_EQ(a->is_switched_off_by_keyswitch(), s.a_off) << s.key;
        EXPECT_EQ(b->is_switched_off_by_keyswitch(), s.b_off) << s.key;
        EXPECT_EQ(a->take_keyswitch_changed(), s.a_changed) << s.key;
        EXPECT_EQ(b->take_keyswitch_changed(), s.b_changed) << s.key;
    }
}

TEST(LayerKeyswitch, ALayerSectionLearnsItsKeyFromTheNextNote) {
    auto layer = keyed_layer(keygroup::keyswitch_learn);
    EXPECT_EQ(layer->get_layer_keyswitch_key(), -1);
    layer->layer_keyswitch(30);
    EXPECT_EQ(layer->get_default_section()->keyswitch_key, 30);
    EXPECT_EQ(layer->get_layer_keyswitch_key(), 30);
    EXPECT_TRUE(layer->take_keyswitch_changed());
    layer->layer_keyswitch(-5); // not a key: nothing
    EXPECT_FALSE(layer->take_keyswitch_changed());
}

TEST(LayerKeyswitch, SectionKeysSwitchSectionsUnlessTheLayerIsSwitchedOff) {
    auto layer = keyed_layer(24);
    const int32_t low = layer->add_keygroup(test_support::section(0, "low"));
    const int32_t high = layer->add_keygroup(test_support::section(0, "high"));
    for (auto [id, key] : {std::pair{low, 36}, std::pair{high, 38}}) {
        layer->find_section(id)->keyswitch_key = key;
        layer->find_section(id)->set_flag(keygroup::flag_keyswitch_on, true);
    }
    layer->refresh_sections();
    const auto muted = [&](int32_t id) { return layer->find_section(id)->has_flag(keygroup::flag_keyswitch_muted); };

    const int32_t before = layer->get_zone_change_count();
    layer->section_keyswitch(38);
    EXPECT_TRUE(muted(low));
    EXPECT_FALSE(muted(high));
    EXPECT_EQ(layer->get_zone_change_count(), before + 1);
    EXPECT_TRUE(layer->take_keyswitch_changed());

    layer->section_keyswitch(60); // a playing key changes nothing
    EXPECT_EQ(layer->get_zone_change_count(), before + 1);
    EXPECT_FALSE(layer->take_keyswitch_changed());

    layer->get_default_section()->set_flag(keygroup::flag_keyswitch_muted, true);
    layer->section_keyswitch(36);
    EXPECT_TRUE(muted(low)) << "a switched-off layer keeps its sections";
    EXPECT_EQ(layer->get_zone_change_count(), before + 1);
}

TEST(LayerLegato, TheEntryOfASectionElseTheEntryForEverySection) {
    layer_audio layer("layer", 0);
    const int32_t own = layer.add_keygroup(test_support::section(0, "own"));
    const int32_t other = layer.add_keygroup(test_support::section(0, "other"));
    legato every("every", 0);
    every.attached_id = -1;
    legato mine("mine", 0);
    mine.attached_id = own;
    const int32_t every_id = layer.add_legato(every);
    const int32_t mine_id = layer.add_legato(mine);

    struct row {
        int32_t section;
        bool bypassed;
        int32_t expected; // 0: none
    };
    const row rows[] = {
        {own, false, mine_id}, {other, false, every_id}, {0, false, every_id}, {own, true, 0}, {other, true, 0},
    };
    for (const row& r : rows) {
        layer.set_legato_bypass(r.bypassed);
        const legato* found = layer.legato_for_section(r.section);
        EXPECT_EQ(found != nullptr ? found->get_id() : 0, r.expected) << r.section << (r.bypassed ? " bypassed" : "");
    }
    EXPECT_TRUE(layer.is_main_slot_of_legato(own));
    EXPECT_FALSE(layer.is_main_slot_of_legato(other));
}

TEST(LayerLegato, SlotEditsOfTheSelectedEntry) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    legato entry("entry", 0);
    const int32_t id = layer.add_legato(entry);
    legato* l = layer.find_legato_entry(id);
    keygroup* section = layer.find_section(s);
    layer.set_selected_legato(-1); // none selected

    // Slot 1 rebuilds the routing even without a selected entry; slot 3 does nothing then.
    l->attached_id = s;
    layer.set_selected_legato_slot(3, s);
    EXPECT_EQ(section->legato_definition, nullptr);
    layer.set_selected_legato_slot(1, s);
    EXPECT_EQ(section->legato_definition, l);
    EXPECT_EQ(l->up_id, 0) << "no entry was selected";

    layer.set_selected_legato(id);
    const struct {
        int32_t slot;
        int32_t legato::*field;
    } slots[] = {{1, &legato::up_id},        {2, &legato::down_id},         {3, &legato::second_up_id},
                 {4, &legato::second_down_id}, {5, &legato::attached_id}, {6, &legato::extra_id}};
    for (const auto& row : slots) {
        layer.set_selected_legato_slot(row.slot, 1000 + row.slot);
        EXPECT_EQ(l->*row.field, 1000 + row.slot) << row.slot;
    }
    layer.set_selected_legato_slot(7, 5); // no such menu
    EXPECT_EQ(layer.is_section_used_by_legato(1006), true);
    EXPECT_EQ(layer.is_section_used_by_legato(1005), false) << "the main slot belongs, it does not use";

    layer.set_selected_legato_switch(1.0f);
    EXPECT_TRUE(l->is_bypassed());
    layer.set_selected_legato_switch(0.999f);
    EXPECT_FALSE(l->is_bypassed());
    layer.set_selected_legato_time_1(1.0f);
    layer.set_selected_legato_time_2(0.0f);
    EXPECT_FLOAT_EQ(l->start_offset.get_ms(), 99000.0f);
    EXPECT_FLOAT_EQ(l->random_start_range.get_ms(), -9000.0f);
    layer.rename_legato_entry(id, "renamed");
    layer.rename_legato_entry(id + 1000, "nobody");
    EXPECT_EQ(l->get_name(), "renamed");
}

TEST(LayerAlternates, TheSelectedAlternatesSwitch) {
    layer_audio layer("layer", 0);
    EXPECT_EQ(layer.get_selected_alternate_switch(), -1.0f);
    const int32_t own = layer.add_keygroup(test_support::section(0, "own"));
    const int32_t id = layer.add_alternate(alternate("alt", 0, own));
    layer.find_section(own)->set_owner_alternate(id);
    layer.set_selected_alternate(id);
    const struct {
        float value;
        float expected;
    } rows[] = {{1.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& r : rows) {
        layer.set_selected_alternate_switch(r.value);
        EXPECT_EQ(layer.get_selected_alternate_switch(), r.expected) << r.value;
    }
}

} // namespace
