// The engine's automation accessors for the editor: values of layer targets under the outer
// lock, lookups and marks inside the critical section, commands to the layer or the project,
// and every lock free again after each call.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"

namespace {

using dsp::sampler::automation_item;

sampler_engine_settings one_output() {
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    return settings;
}

automation_item pan_target() {
    automation_item t;
    t.target_type = automation_item::target_layer_value;
    t.parameter = 1;
    return t;
}

automation_item command(const automation_item& target, int32_t code, int32_t argument) {
    automation_item c = target;
    c.kind = code;
    c.source_number = argument;
    return c;
}

::testing::AssertionResult locks_free(sampler_engine& engine) {
    if (engine.get_outer_lock().is_locked()) return ::testing::AssertionFailure() << "outer lock held";
    if (engine.get_critical_section().is_busy()) return ::testing::AssertionFailure() << "section busy";
    return ::testing::AssertionSuccess();
}

TEST(SamplerEngineAutomation, ValuesOfLayerTargets) {
    sampler_engine engine(one_output(), 44100.0f, {});
    EXPECT_EQ(engine.get_automation_value(pan_target()).flags, 0); // no layer selected
    engine.set_automation_value(pan_target(), 0.3f);                // writes nothing, throws nothing
    ASSERT_NE(engine.new_layer(), nullptr);
    sampler_engine::automation_reading r = engine.get_automation_value(pan_target());
    EXPECT_EQ(r.flags, 1);
    EXPECT_NEAR(r.value, 0.5, 1e-6);
    engine.set_automation_value(pan_target(), 0.75f);
    EXPECT_NEAR(engine.get_automation_value(pan_target()).value, 0.75, 1e-6);
    engine.set_automation_value(pan_target(), std::nanf(""));
    EXPECT_NEAR(engine.get_automation_value(pan_target()).value, 0.75, 1e-6);
    automation_item unknown = pan_target();
    unknown.parameter = 999;
    EXPECT_EQ(engine.get_automation_value(unknown).flags, 0);
    automation_item mixer;
    mixer.target_type = automation_item::target_mixer_parameter;
    EXPECT_EQ(engine.get_automation_value(mixer).flags, 0); // no channel 0
    EXPECT_TRUE(locks_free(engine));
}

TEST(SamplerEngineAutomation, ValuesOfMixerTargetsGoThroughTheProject) {
    sampler_engine engine(one_output(), 44100.0f, {});
    dsp::sampler::layer_audio* layer = engine.new_layer();
    ASSERT_NE(layer, nullptr);
    const dsp::mixer::channel* channel = engine.get_project().get_mixer().find_layer_channel(0, layer->get_id());
    ASSERT_NE(channel, nullptr);
    automation_item pan;
    pan.target_type = automation_item::target_mixer_parameter;
    pan.address = channel->get_id();
    pan.parameter = 3;
    engine.set_automation_value(pan, 0.25f);
    const sampler_engine::automation_reading r = engine.get_automation_value(pan);
    EXPECT_EQ(r.flags, 1);
    EXPECT_NEAR(r.value, 0.25, 1e-6);
    // recalling an assignment's maximum moves the channel there
    automation_item assign = pan;
    assign.kind = automation_item::kind_midi;
    assign.source_number = 20;
    assign.maximum = 0.8f;
    engine.get_project().get_automation().add(assign);
    automation_item recall = pan;
    recall.kind = 11;
    engine.apply_automation_command(recall);
    EXPECT_NEAR(engine.get_automation_value(pan).value, 0.8, 1e-6);
    EXPECT_TRUE(locks_free(engine));
}

TEST(SamplerEngineAutomation, CommandsLookupsAndMarks) {
    sampler_engine engine(one_output(), 44100.0f, {});
    automation_item found;
    EXPECT_FALSE(engine.find_automation_assignment(pan_target(), -1, found)); // no layer
    ASSERT_NE(engine.new_layer(), nullptr);
    engine.apply_automation_command(command(pan_target(), 1, 74));
    engine.apply_automation_command(command(pan_target(), 0, 5));
    ASSERT_TRUE(engine.find_automation_assignment(pan_target(), automation_item::kind_midi, found));
    EXPECT_EQ(found.source_number, 74);
    ASSERT_TRUE(engine.find_automation_assignment(pan_target(), -1, found));
    EXPECT_FALSE(engine.find_automation_learn(pan_target(), -1));
    engine.apply_automation_command(command(pan_target(), 14, 0)); // custom learn
    EXPECT_TRUE(engine.find_automation_learn(pan_target(), automation_item::kind_custom));
    EXPECT_TRUE(engine.find_automation_learn(pan_target(), -1));
    engine.apply_automation_command(command(pan_target(), 14, 0)); // and withdrawn
    EXPECT_FALSE(engine.find_automation_learn(pan_target(), -1));

    // The project's own targets live in its container; a number past the tables is not marked.
    automation_item mixer;
    mixer.target_type = automation_item::target_mixer_parameter;
    mixer.group_id = 3;
    engine.apply_automation_command(command(mixer, 0, 9));
    engine.get_project().get_automation().add(command(mixer, 0, 300));
    ASSERT_TRUE(engine.find_automation_assignment(mixer, automation_item::kind_host, found));
    EXPECT_EQ(found.source_number, 9);

    std::array<uint8_t, 128> hosts{};
    engine.mark_used_host_parameters(hosts.data());
    std::array<uint8_t, 128> midi{};
    engine.mark_used_sources(pan_target(), automation_item::kind_midi, midi.data());
    std::array<uint8_t, 128> mixer_hosts{};
    engine.mark_used_sources(mixer, automation_item::kind_host, mixer_hosts.data());
    int host_marks = 0, midi_marks = 0, mixer_marks = 0;
    for (int i = 0; i < 128; ++i) {
        host_marks += hosts[std::size_t(i)];
        midi_marks += midi[std::size_t(i)];
        mixer_marks += mixer_hosts[std::size_t(i)];
    }
    EXPECT_EQ(hosts[5], 1);
    EXPECT_EQ(hosts[9], 1);
    EXPECT_EQ(host_marks, 2);
    EXPECT_EQ(midi[74], 1);
    EXPECT_EQ(midi_marks, 1);
    EXPECT_EQ(mixer_hosts[9], 1);
    EXPECT_EQ(mixer_marks, 1);

    engine.apply_automation_command(command(pan_target(), 5, 0)); // "off"
    EXPECT_FALSE(engine.find_automation_assignment(pan_target(), -1, found));
    EXPECT_TRUE(locks_free(engine));
}

} // namespace
