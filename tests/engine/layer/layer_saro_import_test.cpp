// Layers of the Saro format: the fixed objects of the layer section, the conversion of the
// custom controls and assignments, and the distortion added to converted layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"

namespace {

using dsp::sampler::automation_item;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

keygroup& layer_section(layer_audio& layer) { return *layer.find_section(keygroup::layer_section_id); }

std::vector<int32_t> assignment_ids(layer_audio& layer) {
    std::vector<int32_t> ids;
    for (const dsp::sampler::dsp_modifier& m : layer_section(layer).modifiers()) ids.push_back(m.get_id());
    return ids;
}

std::vector<int32_t> effect_ids(layer_audio& layer) {
    std::vector<int32_t> ids;
    layer_section(layer).effects().for_each_module([&](dsp::sampler::dsp_fx_module& m) { ids.push_back(m.get_id()); });
    return ids;
}

bool effect_bypassed(layer_audio& layer, int32_t id) {
    bool bypassed = false;
    layer_section(layer).effects().find_by_id(id, [&](dsp::sampler::dsp_fx_module& m) { bypassed = m.is_bypassed(); });
    return bypassed;
}

// Items as (kind, source, target type, group, parameter) rows, in container order.
std::vector<std::vector<int32_t>> rows(const layer_audio& layer) {
    std::vector<std::vector<int32_t>> out;
    const dsp::sampler::automation_container items = layer.get_automation();
    for (const automation_item& i : items.items())
        out.push_back({i.kind, i.source_number, i.target_type, i.group_id, i.parameter});
    return out;
}

// Takes the reverb out of the layer section's chain again.
void remove_reverb(layer_audio& layer) {
    dsp::sampler::dsp_fx_chain& chain = layer_section(layer).effects();
    chain.deselect_all();
    // The import marks it kept, which removal would respect.
    chain.find_by_id(-7, [](dsp::sampler::dsp_fx_module& m) {
        m.set_flag(dsp::sampler::fx_kept, false);
        m.set_flag(dsp::sampler::fx_selected, true);
    });
    chain.remove_selected();
}

TEST(SaroImport, DefaultModulesAreMadeOnceAndHeldToTheirRanges) {
    layer_audio layer("slice", 0);
    layer.set_transpose_semitones(40);
    automation_item tune;
    tune.target_type = automation_item::target_layer_value;
    tune.parameter = 2;
    layer.set_target_value(tune, 1.0f); // +24 semitones
    layer_section(layer).set_volume_db(6.0f);
    layer.set_midi_input(2, 5);

    EXPECT_EQ(layer.add_saro_default_modules(), 36);
    EXPECT_EQ(layer.get_transpose(), 36);
    EXPECT_EQ(layer.get_tune(), 12.0f);
    EXPECT_EQ(layer_section(layer).volume().get_value().get(), 0.0f);
    EXPECT_EQ(layer.get_midi_input_port(), 0);
    EXPECT_EQ(layer.get_midi_input_channel(), -1);
    // Each inserted at the front.
    EXPECT_EQ(assignment_ids(layer), (std::vector<int32_t>{-5, -3, -2}));
    dsp::sampler::dsp_modifier& velocity = *layer_section(layer).modifiers().find_by_id(-2);
    EXPECT_EQ(velocity.get_curve(), -40.0f);
    EXPECT_EQ(velocity.get_lower_curve(), -40.0f);
    EXPECT_FALSE(velocity.is_off());
    const dsp::sampler::dsp_modifier& envelope_assignment = *layer_section(layer).modifiers().find_by_id(-5);
    EXPECT_EQ(envelope_assignment.get_source_module_id(), -4);
    EXPECT_TRUE(envelope_assignment.has_flag(dsp::sampler::modifier_lower_fixed | dsp::sampler::modifier_upper_fixed));
    auto* envelope = dynamic_cast<dsp::sampler::ahdsr_dsp_module*>(layer.get_modules().find_by_id(-4));
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->get_display_name(), "FILTER AHDSR");
    EXPECT_EQ(envelope->settings().attack.get_ms(), 10.0f);
    EXPECT_EQ(effect_ids(layer), (std::vector<int32_t>{-8, -6, -7}));
    EXPECT_TRUE(effect_bypassed(layer, -8)) << "the layer section's filter is off";
    EXPECT_TRUE(effect_bypassed(layer, -7)) << "the reverb starts bypassed";

    // Again: nothing new, the marks and ranges set once more.
    velocity.set_flag(dsp::sampler::modifier_off, true);
    EXPECT_EQ(layer.add_saro_default_modules(), 36);
    EXPECT_EQ(assignment_ids(layer), (std::vector<int32_t>{-5, -3, -2}));
    EXPECT_EQ(effect_ids(layer), (std::vector<int32_t>{-8, -6, -7}));
    EXPECT_FALSE(velocity.is_off());
}

// The velocity assignment's curves follow the sign of its range.
TEST(SaroImport, TheVelocityCurveFollowsItsRange) {
    struct row {
        float upper, lower;
        float amount, new_upper, new_lower;
    };
    const row cases[] = {
        {-10.0f, -20.0f, -40.0f, -10.0f, 0.0f},
        {10.0f, -20.0f, 40.0f, 0.0f, -20.0f},
        {10.0f, 5.0f, -40.0f, 10.0f, 5.0f},
    };
    for (const row& r : cases) {
        layer_audio layer("slice", 0);
        auto velocity = std::make_unique<dsp::sampler::dsp_modifier>();
        velocity->set_id(-2);
        velocity->set_source_kind(dsp::sampler::source_velocity);
        velocity->set_destination(dsp::sampler::destination_filter_frequency);
        velocity->set_upper(r.upper);
        velocity->set_lower(r.lower);
        const float upper = velocity->get_upper(), lower = velocity->get_lower();
        layer_section(layer).modifiers().add(std::move(velocity));
        layer.add_saro_default_modules();
        const dsp::sampler::dsp_modifier& m = *layer_section(layer).modifiers().find_by_id(-2);
        EXPECT_EQ(m.get_curve(), r.amount) << r.upper << " " << r.lower;
        EXPECT_EQ(m.get_upper(), r.new_upper == r.upper ? upper : r.new_upper) << r.upper << " " << r.lower;
        EXPECT_EQ(m.get_lower(), r.new_lower == r.lower ? lower : r.new_lower) << r.upper << " " << r.lower;
    }
}

TEST(SaroImport, ConversionAppliedTwiceEqualsOnce) {
    layer_audio layer("saro", 0);
    layer.add_saro_default_modules();
    layer.import_saro_layer_settings();
    EXPECT_EQ(layer.get_custom_panel_name(), "SARO V1.0 VIEW A");
    const auto once = rows(layer);
    // 25 custom-control, 27 host-parameter and 23 MIDI-controller assignments.
    EXPECT_EQ(once.size(), 25u + 27u + 23u);
    const std::pair<int32_t, const char*> names[] = {
        {0, "filter attack"}, {11, "reverb  bypass"}, {12, "cust. button 5"}, {23, "transpose"},
        {34, "filter type"},  {35, "cust. knob 20"},
    };
    for (const auto& [index, name] : names) EXPECT_EQ(layer.get_custom_control(index).name, name) << index;
    EXPECT_EQ(layer_section(layer).modifiers().find_by_id(-2)->get_curve(), -15.0f);
    auto* envelope = dynamic_cast<dsp::sampler::ahdsr_dsp_module*>(layer.get_modules().find_by_id(-4));
    EXPECT_EQ(envelope->settings().envelope_flags.load() & dsp::sampler::envelope_note_off_marks_only,
              dsp::sampler::envelope_note_off_marks_only);
    // Host parameter 24 drives custom control 9 inverted; controller 71 custom control 4 slower.
    bool found_host = false, found_midi = false;
    const dsp::sampler::automation_container items = layer.get_automation();
    for (const automation_item& i : items.items()) {
        if (i.kind == automation_item::kind_host && i.source_number == 24) {
            found_host = true;
            EXPECT_EQ(i.target_type, automation_item::target_custom_control);
            EXPECT_EQ(i.parameter, 9);
            EXPECT_TRUE(i.has_flag(automation_item::flag_invert));
        }
        if (i.kind == automation_item::kind_midi && i.source_number == 71) {
            found_midi = true;
            EXPECT_EQ(i.parameter, 4);
            EXPECT_EQ(i.curve, -2.0f);
        }
    }
    EXPECT_TRUE(found_host);
    EXPECT_TRUE(found_midi);

    layer.set_custom_control_name(0, "renamed");
    layer.import_saro_layer_settings();
    EXPECT_EQ(rows(layer), once);
    EXPECT_EQ(layer.get_custom_control(0).name, "renamed") << "a converted layer is left alone";

    // A layer marked as converted is never converted.
    layer_audio marked("marked", 0);
    marked.set_custom_panel_name("SARO V1.0 VIEW A");
    marked.import_saro_layer_settings();
    EXPECT_TRUE(rows(marked).empty());
}

TEST(SaroImport, TheDistortionIsAddedOnceToConvertedLayersWithTheFixedEffects) {
    layer_audio plain("plain", 0);
    plain.add_saro_default_modules();
    plain.import_saro_distortion_settings();
    EXPECT_EQ(effect_ids(plain), (std::vector<int32_t>{-8, -6, -7})) << "not converted";

    layer_audio no_reverb("no reverb", 0);
    no_reverb.add_saro_default_modules();
    remove_reverb(no_reverb);
    no_reverb.import_saro_layer_settings();
    no_reverb.import_saro_distortion_settings();
    EXPECT_EQ(effect_ids(no_reverb), (std::vector<int32_t>{-8, -6})) << "the chain lacks the reverb";

    layer_audio converted("converted", 0);
    converted.add_saro_default_modules();
    converted.import_saro_layer_settings();
    const std::size_t before = rows(converted).size();
    for (int pass = 0; pass < 2; ++pass) {
        converted.import_saro_distortion_settings();
        EXPECT_EQ(effect_ids(converted), (std::vector<int32_t>{-8, -6, -7, -9})) << pass;
        EXPECT_TRUE(effect_bypassed(converted, -9));
        EXPECT_EQ(rows(converted).size(), before + 8) << pass;
    }
    EXPECT_EQ(converted.get_custom_control(35).name, "distortion drive");
    EXPECT_EQ(converted.get_custom_control(12).name, "distortion bypass");
}

} // namespace
