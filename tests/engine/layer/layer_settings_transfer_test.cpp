#include <gtest/gtest.h>

#include <memory>

#include "engine/layer/layer_audio.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"

namespace {

using dsp::sampler::automation_item;
using dsp::sampler::dsp_modifier;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

using hold = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;

int32_t add_envelope(layer_audio& layer, int32_t section) {
    const int32_t module = layer.add_dsp_module(
        std::make_unique<dsp::sampler::ahdsr_dsp_module>("E", 0, 0, dsp::sampler::ahdsr_settings(), 0, nullptr));
    auto a = std::make_unique<dsp_modifier>();
    a->set_source_kind(dsp::sampler::source_ahdsr);
    a->set_source_module_id(module);
    a->set_flag(dsp::sampler::modifier_selected, true);
    hold h(layer.get_layer_lock());
    layer.add_section_modifier_unlocked(section, std::move(a));
    return module;
}

TEST(LayerSettingsTransfer, TheLayerSectionComesOverWithItsModulesAndAutomation) {
    layer_audio other("other", 500);
    other.set_transpose_semitones(-5);
    other.set_flags(0x80000000u);
    other.set_custom_control_type(3, 1);
    const int32_t their_module = add_envelope(other, -1);
    other.find_section(-1)->set_volume_db(-9.0f);
    dsp::sampler::automation_container items;
    automation_item section_item;
    section_item.kind = automation_item::kind_midi;
    section_item.source_number = 20;
    section_item.target_type = automation_item::target_section_parameter;
    section_item.section_id = -1;
    section_item.parameter = 14;
    items.add(section_item);
    automation_item value_item;
    value_item.kind = automation_item::kind_midi;
    value_item.source_number = 21;
    value_item.target_type = automation_item::target_layer_value;
    value_item.parameter = 0;
    items.add(value_item);
    other.set_automation(items);

    layer_audio layer("layer", 0);
    const int32_t own_module = add_envelope(layer, -1);
    layer.copy_layer_settings(other);

    EXPECT_EQ(layer.get_transpose(), -5);
    EXPECT_NE(layer.get_flags() & 0x80000000u, 0u);
    EXPECT_EQ(layer.get_custom_control(3).send_note, 1);

    keygroup* d = layer.find_section(-1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(layer.get_default_section(), d);
    EXPECT_NEAR(d->volume().get_value().get(), -9.0f, 1e-4f);
    EXPECT_TRUE(d->has_flag(keygroup::flag_shown));
    ASSERT_EQ(d->modifiers().size(), 1u);
    const dsp_modifier& a = d->modifiers().front();
    EXPECT_FALSE(a.is_selected());
    EXPECT_LT(a.get_id(), 500) << "an id of this layer";
    // The module came over as a copy under a new id; the one only the old section used went.
    ASSERT_EQ(layer.get_modules().size(), 1u);
    const dsp::sampler::dsp_module& m = layer.get_modules().front();
    EXPECT_EQ(a.get_source_module_id(), m.get_module_id());
    EXPECT_NE(m.get_module_id(), their_module);
    EXPECT_NE(m.get_module_id(), own_module);
    EXPECT_FALSE(m.has_flag(0x4));
    EXPECT_EQ(other.get_modules().size(), 1u);

    const auto carried = layer.get_automation().items();
    ASSERT_EQ(carried.size(), 2u);
    int32_t section_items = 0;
    for (const automation_item& i : carried) section_items += i.section_id == -1 ? 1 : 0;
    EXPECT_EQ(section_items, 1);
    layer.copy_layer_settings(layer); // itself: nothing
    EXPECT_EQ(layer.get_automation().items().size(), 2u);
}

} // namespace
