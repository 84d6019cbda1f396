#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "fx/core/test_fx_modules.h"
#include "layer_fixtures.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"

namespace {

using dsp::sampler::dsp_modifier;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;

std::unique_ptr<dsp_modifier> assignment(int32_t source_kind, int32_t source_module = 0) {
    auto m = std::make_unique<dsp_modifier>();
    m->set_source_kind(source_kind);
    m->set_source_module_id(source_module);
    return m;
}

int32_t add(layer_audio& layer, int32_t section, std::unique_ptr<dsp_modifier> m) {
    hold h(layer.get_layer_lock());
    return layer.add_section_modifier_unlocked(section, std::move(m));
}

int32_t add_ahdsr(layer_audio& layer, uint32_t flags = 0) {
    return layer.add_dsp_module(
        std::make_unique<dsp::sampler::ahdsr_dsp_module>("E", 0, flags, dsp::sampler::ahdsr_settings(), 0, nullptr));
}

TEST(LayerSectionModulation, LayerOnlySourcesGoOnlyToTheLayerSection) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    for (int32_t kind : {dsp::sampler::source_step_sequencer, dsp::sampler::source_arpeggiator,
                         dsp::sampler::source_arranger, dsp::sampler::source_step_sequencer_pro}) {
        EXPECT_EQ(add(layer, s, assignment(kind)), 0) << kind;
        EXPECT_NE(add(layer, -1, assignment(kind)), 0) << kind;
    }
    EXPECT_EQ(add(layer, 4242, assignment(dsp::sampler::source_mod_wheel)), 0) << "unknown section";
    EXPECT_EQ(layer.find_section(s)->modifiers().size(), 0u);
    EXPECT_EQ(layer.find_section(-1)->modifiers().size(), 4u);
}

TEST(LayerSectionModulation, KeyAreasAdmitTheirKeysInclusively) {
    layer_audio layer("layer", 0);
    const int32_t module = 77;
    auto area = assignment(dsp::sampler::source_arpeggiator, module);
    area->set_destination(dsp::sampler::destination_note_on);
    area->set_lower(60.0f);
    area->set_upper(64.0f);
    const int32_t id = add(layer, -1, std::move(area));
    auto other = assignment(dsp::sampler::source_arpeggiator, module + 1);
    other->set_destination(dsp::sampler::destination_note_on);
    other->set_lower(0.0f);
    other->set_upper(127.0f);
    add(layer, -1, std::move(other));

    struct row {
        int32_t key;
        bool in;
    };
    for (const row r : {row{59, false}, row{60, true}, row{62, true}, row{64, true}, row{65, false}})
        EXPECT_EQ(layer.is_key_in_module_key_area(r.key, module), r.in) << r.key;
    uint8_t keys[128] = {};
    layer.mark_module_key_areas(keys, module);
    for (int32_t k = 0; k < 128; ++k) EXPECT_EQ(keys[k], k >= 60 && k <= 64 ? 1 : 0) << k;

    // A disabled area, or a muted layer section, admits nothing.
    layer.find_section(-1)->modifiers().find_by_id(id)->set_flag(dsp::sampler::modifier_off, true);
    EXPECT_FALSE(layer.is_key_in_module_key_area(62, module));
    layer.find_section(-1)->modifiers().find_by_id(id)->set_flag(dsp::sampler::modifier_off, false);
    layer.find_section(-1)->set_flag(keygroup::flag_mute, true);
    EXPECT_FALSE(layer.is_key_in_module_key_area(62, module));
    uint8_t none[128] = {};
    layer.mark_module_key_areas(none, module);
    EXPECT_EQ(std::count(std::begin(none), std::end(none), 0), 128);
}

TEST(LayerSectionModulation, EffectModulatorsReachOnlyEffectsTheSectionHas) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    auto effect = std::make_unique<fx_test::gain_module>();
    fx_test::gain_module& gain = *effect;
    const int32_t effect_id = layer.find_section(s)->effects().add_module(std::move(effect));

    auto wheel = assignment(dsp::sampler::source_mod_wheel);
    wheel->set_destination_object_id(effect_id + 100); // no such effect
    add(layer, s, std::move(wheel));
    layer.refresh_sections();
    EXPECT_EQ(gain.modifier_count(), 0u);

    auto aimed = assignment(dsp::sampler::source_mod_wheel);
    aimed->set_destination_object_id(effect_id);
    add(layer, s, std::move(aimed));
    layer.refresh_sections();
    EXPECT_EQ(gain.modifier_count(), 1u);
    layer.refresh_sections(); // rebuilt, not added again
    EXPECT_EQ(gain.modifier_count(), 1u);
}

TEST(LayerSectionModulation, ModuleNestingEndsAtTenLevels) {
    layer_audio layer("layer", 0);
    const int32_t module = add_ahdsr(layer);
    // The envelope modulates its own intensity: a ring the depth limit ends.
    auto self = assignment(dsp::sampler::source_ahdsr, module);
    self->set_destination(20);
    self->set_destination_object_id(module);
    add(layer, -1, std::move(self));
    const dsp_modifier& a = layer.find_section(-1)->modifiers().front();
    dsp::sampler::section_stack stack;
    stack.push(layer.find_section(-1));
    EXPECT_NE(layer.make_effect_modulator(a, stack, 0), nullptr);
    EXPECT_NE(layer.make_effect_modulator(a, stack, 9), nullptr);
    EXPECT_EQ(layer.make_effect_modulator(a, stack, 10), nullptr);
    // A module of another type gives none.
    auto wrong = assignment(dsp::sampler::source_lfo, module);
    EXPECT_EQ(layer.make_effect_modulator(*wrong, stack, 0), nullptr);
}

TEST(LayerSectionModulation, RemovingSelectedAssignmentsDropsModulesOnlyTheyUsed) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    const int32_t only_selected = add_ahdsr(layer);
    const int32_t shared = add_ahdsr(layer);
    const int32_t kept_by_flag = add_ahdsr(layer, 0x10);
    for (int32_t m : {only_selected, shared, kept_by_flag}) {
        auto a = assignment(dsp::sampler::source_ahdsr, m);
        a->set_flag(dsp::sampler::modifier_selected, true);
        add(layer, s, std::move(a));
    }
    add(layer, -1, assignment(dsp::sampler::source_ahdsr, shared));
    layer.remove_selected_section_modifiers(s);
    EXPECT_EQ(layer.find_section(s)->modifiers().size(), 0u);
    EXPECT_EQ(layer.get_modules().find_by_id(only_selected), nullptr);
    EXPECT_NE(layer.get_modules().find_by_id(shared), nullptr);
    EXPECT_NE(layer.get_modules().find_by_id(kept_by_flag), nullptr);
    layer.remove_selected_section_modifiers(4242); // nothing happens
}

TEST(LayerSectionModulation, SourceAndDestinationEditsRespectTheLock) {
    layer_audio layer("layer", 0);
    const int32_t s = layer.add_keygroup(test_support::section(0));
    const int32_t free_one = add(layer, s, assignment(dsp::sampler::source_mod_wheel));
    auto locked = assignment(dsp::sampler::source_mod_wheel);
    locked->set_flag(dsp::sampler::modifier_locked, true);
    const int32_t locked_one = add(layer, s, std::move(locked));
    for (int32_t id : {free_one, locked_one}) {
        layer.set_section_modifier_source(s, id, dsp::sampler::source_ahdsr, 55);
        layer.set_section_modifier_destination(s, id, dsp::sampler::destination_volume, 3, 1);
    }
    const dsp_modifier& f = *layer.find_section(s)->modifiers().find_by_id(free_one);
    EXPECT_EQ(f.get_source_kind(), dsp::sampler::source_ahdsr);
    EXPECT_EQ(f.get_source_module_id(), 55);
    EXPECT_EQ(f.get_destination(), dsp::sampler::destination_volume);
    EXPECT_EQ(f.get_destination_object_id(), 3);
    const dsp_modifier& l = *layer.find_section(s)->modifiers().find_by_id(locked_one);
    EXPECT_EQ(l.get_source_kind(), dsp::sampler::source_mod_wheel);
    EXPECT_EQ(l.get_destination(), 0);
    // Unknown section or assignment: nothing to edit, no failure.
    layer.set_section_modifier_source(4242, free_one, dsp::sampler::source_lfo, 1);
    layer.set_section_modifier_destination(s, 4242, dsp::sampler::destination_pitch, 0, 0);
    layer.set_section_modifier_max_area_key(s, 4242, 0.5f);
}

} // namespace

namespace {

std::vector<int32_t> modifier_ids(const dsp::sampler::dsp_modifier_list& list) {
    std::vector<int32_t> out;
    for (const dsp_modifier& m : list) out.push_back(m.get_id());
    return out;
}

} // namespace

TEST(LayerSectionModulation, TheRoutingEditorsReorderRelinksTheScopesList) {
    layer_audio layer("layer", 0);
    std::vector<int32_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(add(layer, -1, assignment(dsp::sampler::source_velocity)));
    const dsp::sampler::dsp_modifier_list& list = layer.find_section(-1)->modifiers();
    const struct {
        const char* what;
        bool after;
        int32_t moving, target;
        std::vector<int32_t> order;
        bool moved, relinked;
    } cases[] = {
        {"first after the third", true, 0, 2, {1, 2, 0, 3}, true, true},
        {"last before the first", false, 3, 1, {3, 1, 2, 0}, true, true},
        {"already in place", false, 1, 2, {3, 1, 2, 0}, true, false},
        {"onto itself", true, 2, 2, {3, 1, 2, 0}, false, false},
    };
    for (const auto& c : cases) {
        const uint64_t count = list.get_structure_count();
        const auto outcome = c.after ? layer.move_section_modifier_after(-1, ids[std::size_t(c.moving)], ids[std::size_t(c.target)])
                                     : layer.move_section_modifier_before(-1, ids[std::size_t(c.moving)], ids[std::size_t(c.target)]);
        std::vector<int32_t> expected;
        for (int32_t i : c.order) expected.push_back(ids[std::size_t(i)]);
        EXPECT_EQ(modifier_ids(list), expected) << c.what;
        EXPECT_EQ(outcome.moved, c.moved) << c.what;
        EXPECT_EQ(outcome.count_before, count) << c.what;
        EXPECT_EQ(outcome.count_after != count, c.relinked) << c.what;
        EXPECT_EQ(list.get_structure_count(), outcome.count_after) << c.what;
    }
    // Ids that are gone, or a section nobody has, move nothing.
    const std::vector<int32_t> before = modifier_ids(list);
    EXPECT_FALSE(layer.move_section_modifier_before(-1, 4711, ids[0]).moved);
    EXPECT_FALSE(layer.move_section_modifier_after(-1, ids[0], 4711).moved);
    EXPECT_FALSE(layer.move_section_modifier_after(4242, ids[0], ids[1]).moved);
    EXPECT_EQ(modifier_ids(list), before);
}

TEST(LayerSectionModulation, ALearnedNumberMarksItsAssignment) {
    layer_audio layer("layer", 0);
    auto m = assignment(dsp::sampler::source_midi_automation);
    const int32_t id = add(layer, -1, std::move(m));
    dsp_modifier& a = *layer.find_section(-1)->modifiers().find_by_id(id);
    layer.add_learn_request({dsp::sampler::learn_request::kind_midi, 1, -1, id});
    layer.complete_learn_requests(dsp::sampler::learn_request::kind_host, 9);
    EXPECT_FALSE(a.is_learned());
    layer.complete_learn_requests(dsp::sampler::learn_request::kind_midi, 200);
    EXPECT_EQ(a.get_controller(), 127);
    EXPECT_TRUE(a.take_learned());
    EXPECT_FALSE(a.take_learned());
}
