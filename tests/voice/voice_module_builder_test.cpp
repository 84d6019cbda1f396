#include "voice/voice_module_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "modulation/ahdsr_dsp_module.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/dsp_module_list.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_mod.h"
#include "modulation/lfo_waveforms.h"
#include "modulation/ramp_mod.h"
#include "modulation/step_modifier_mod.h"
#include "modulation/step_modulator_module.h"
#include "voice/keygroup.h"

namespace {

using namespace dsp::sampler;
using kind = voice_module_builders::module_kind;

struct no_note_sources : note_time_sources {
    const dsp::modifier::external_mod_source* mod_wheel() const override { return nullptr; }
    const dsp::modifier::external_mod_source* midi_controller(int32_t) const override { return nullptr; }
    const dsp::modifier::external_mod_source* host_automation(int32_t) const override { return nullptr; }
    const dsp::modifier::external_mod_source* custom_control(int32_t) const override { return nullptr; }
    std::optional<float> note_off_value(int32_t, uint8_t) const override { return std::nullopt; }
};

struct builder_fixture {
    builder_fixture() : section(keygroup_settings{}) {
        stack.push(&section);
        modules.set_sample_rate(44100.0f);
    }
    // An assignment whose source is the module, kept by the test (not in the stack).
    dsp_modifier& source_of(int32_t module_id, int32_t source_kind) {
        auto m = std::make_unique<dsp_modifier>();
        m->set_source_kind(source_kind);
        m->set_source_module_id(module_id);
        owned.push_back(std::move(m));
        return *owned.back();
    }
    // An assignment in the section aimed at a module parameter.
    dsp_modifier& aim(int32_t source_kind, int32_t source_module, int32_t parameter, int32_t module_id, float lower,
                      float upper) {
        auto m = std::make_unique<dsp_modifier>();
        m->set_source_kind(source_kind);
        m->set_source_module_id(source_module);
        m->set_destination(parameter);
        m->set_destination_object_id(module_id);
        m->set_lower(lower);
        m->set_upper(upper);
        dsp_modifier& ref = *m;
        section.modifiers().add(std::move(m));
        return ref;
    }
    lfo_dsp_module& add_lfo(int32_t id, uint32_t flags, float delay_ms) {
        return static_cast<lfo_dsp_module&>(modules.add(std::make_unique<lfo_dsp_module>(
            "LFO", id, flags, dsp::waveform_sine, 0, 5.0f, 50.0f, delay_ms, 100.0f, 21, nullptr)));
    }
    glide_dsp_module& add_glide(int32_t id, int32_t glide_flags, int32_t range, float time_ms) {
        return static_cast<glide_dsp_module&>(
            modules.add(std::make_unique<glide_dsp_module>("G", id, 0, glide_flags, range, time_ms, 0.0f, nullptr)));
    }
    voice_module_builder builder(uint8_t key = 60, uint8_t velocity = 127, std::size_t held = 0) {
        voice_module_builder::context c;
        c.modules = &modules;
        c.stack = &stack;
        c.note = {key, velocity, 60};
        c.note_sources = &note_sources;
        c.sample_rate = 44100.0;
        c.layer_held_notes = held;
        return voice_module_builder(c);
    }

    keygroup section;
    section_stack stack;
    dsp_module_list modules;
    no_note_sources note_sources;
    std::vector<std::unique_ptr<dsp_modifier>> owned;
};

TEST(VoiceModuleBuilder, GlideOnPitchStartsAtThePreviousKeyClamped) {
    struct row {
        int32_t first, second, range;
        int32_t glide_flags;
        std::size_t held;
        bool glides;
        double start_semitones;
    };
    const row rows[] = {
        {60, 72, 12, 0, 0, true, -12.0},
        {60, 90, 12, 0, 0, true, -12.0},  // clamped to the key range
        {72, 65, 12, 0, 0, true, 7.0},
        {60, 60, 12, 0, 0, false, 0.0},   // the same key does not glide
        {60, 72, 0, 0, 0, false, 0.0},    // range 0
        {60, 72, 12, glide_legato_only, 1, false, 0.0}, // legato only, this note alone held
        {60, 72, 12, glide_legato_only, 2, true, -12.0},
    };
    for (const row& r : rows) {
        builder_fixture f;
        f.add_glide(1, r.glide_flags, r.range, 100.0f);
        dsp_modifier& a = f.source_of(1, source_glide);
        EXPECT_EQ(f.builder(uint8_t(r.first), 127, r.held).build(kind::glide, a, 0, 0.0f, 127.0f, true), nullptr)
            << "the first key has nothing to glide from";
        auto m = f.builder(uint8_t(r.second), 127, r.held).build(kind::glide, a, 0, 0.0f, 127.0f, true);
        ASSERT_EQ(m != nullptr, r.glides) << r.first << " -> " << r.second;
        if (!m) continue;
        EXPECT_NEAR(m->get_value(), r.start_semitones / 17.312340490667562, 1e-6);
        if (r.start_semitones == -12.0) {
            EXPECT_NEAR(std::exp(m->get_value()), 0.5, 1e-6) << "an octave low";
        }
    }
}

TEST(VoiceModuleBuilder, GlideWithoutThePitchFlagRunsBetweenTheRangeValues) {
    builder_fixture f;
    f.add_glide(1, 0, 12, 100.0f);
    dsp_modifier& a = f.source_of(1, source_glide);
    f.builder(60).build(kind::glide, a, 0, 0.2f, 0.8f, false);
    auto up = f.builder(72).build(kind::glide, a, 0, 0.2f, 0.8f, false);   // interval < 0
    ASSERT_NE(up, nullptr);
    EXPECT_FLOAT_EQ(up->get_value(), 0.2f);
    auto down = f.builder(65).build(kind::glide, a, 0, 0.2f, 0.8f, false); // interval > 0
    ASSERT_NE(down, nullptr);
    EXPECT_FLOAT_EQ(down->get_value(), 0.8f);
}

TEST(VoiceModuleBuilder, LfoDelayAndNoteTimeOffsets) {
    struct row {
        uint32_t flags;
        float module_delay_ms;
        float added_ms;
        uint64_t delay_left;
    };
    const row rows[] = {
        {module_restart_per_note, 200.0f, 0.0f, 8820},
        {module_restart_per_note, 200.0f, 100.0f, 13230},
        {0, 200.0f, 0.0f, 0}, // runs at once; its fade-in waits instead
    };
    for (const row& r : rows) {
        builder_fixture f;
        f.add_lfo(3, r.flags, r.module_delay_ms);
        if (r.added_ms != 0.0f) f.aim(source_fix_value, 0, 18, 3, 0.0f, r.added_ms);
        f.aim(source_velocity, 0, 17, 3, 0.0f, 100.0f); // intensity by velocity 64
        dsp_modifier& a = f.source_of(3, source_lfo);
        auto m = f.builder(60, 64).build(kind::lfo, a, 0, 0.0f, 1.0f, false);
        ASSERT_NE(m, nullptr);
        auto* lfo = dynamic_cast<dsp::modifier::dsp_lfo_mod*>(m.get());
        ASSERT_NE(lfo, nullptr);
        EXPECT_EQ(lfo->get_delay_left(), r.delay_left);
        EXPECT_NEAR(lfo->get_minimum() + lfo->get_range(), 64.0 / 127.0, 1e-5) << "intensity scales the top";
    }
}

TEST(VoiceModuleBuilder, MissingBypassedAndMistypedModulesAndDepthGiveNothing) {
    builder_fixture f;
    f.add_lfo(1, module_restart_per_note, 0.0f);
    f.modules.add(std::make_unique<lfo_dsp_module>("off", 2, module_off, dsp::waveform_sine, 0, 5.0f, 50.0f, 0.0f,
                                                   100.0f, 21, nullptr));
    auto b = f.builder();
    EXPECT_EQ(b.build(kind::lfo, f.source_of(9, source_lfo), 0, 0.0f, 1.0f, false), nullptr) << "no module 9";
    EXPECT_EQ(b.build(kind::lfo, f.source_of(2, source_lfo), 0, 0.0f, 1.0f, false), nullptr) << "bypassed";
    EXPECT_EQ(b.build(kind::ahdsr, f.source_of(1, source_ahdsr), 0, 0.0f, 1.0f, false), nullptr) << "not an AHDSR";
    EXPECT_NE(b.build(kind::lfo, f.source_of(1, source_lfo), 9, 0.0f, 1.0f, false), nullptr) << "depth 9";
    EXPECT_EQ(b.build(kind::lfo, f.source_of(1, source_lfo), 10, 0.0f, 1.0f, false), nullptr) << "depth 10";
}

TEST(VoiceModuleBuilder, ModulesModulatingEachOtherStopAfterTenLevels) {
    builder_fixture f;
    f.add_lfo(1, module_restart_per_note, 0.0f);
    f.add_lfo(2, module_restart_per_note, 0.0f);
    f.aim(source_lfo, 2, 16, 1, 0.0f, 1.0f); // B drives A's frequency
    f.aim(source_lfo, 1, 16, 2, 0.0f, 1.0f); // A drives B's frequency
    auto m = f.builder().build(kind::lfo, f.source_of(1, source_lfo), 0, 0.0f, 1.0f, false);
    ASSERT_NE(m, nullptr);
    // Walk the chain of frequency lists: ten levels below the voice's own LFO at most.
    int levels = 0;
    const dsp::modifier::lfo_modulator* at = dynamic_cast<const dsp::modifier::lfo_modulator*>(m.get());
    while (at != nullptr && !at->get_frequency_list().empty()) {
        ++levels;
        at = dynamic_cast<const dsp::modifier::lfo_modulator*>(&*at->get_frequency_list().begin());
    }
    EXPECT_EQ(levels, voice_module_builder::max_depth);
}

TEST(VoiceModuleBuilder, StepModulatorRateDelayAndPhrase) {
    struct row {
        uint32_t flags;
        float added_hz, added_delay_ms;
        double rate;
        uint64_t delay_left;
    };
    const row rows[] = {
        {module_restart_per_note, 0.0f, 0.0f, 100.0, 0},
        {module_restart_per_note, 50.0f, 10.0f, 150.0, 441},
    };
    for (const row& r : rows) {
        builder_fixture f;
        std::array<float, 128> steps{};
        f.modules.add(std::make_unique<step_sequenzer_modifier_module>("S", 5, r.flags, 0, 21, 100.0f, 0.0f, 3.0f,
                                                                        0.0f, 16, steps.data(), play_loop, nullptr));
        if (r.added_hz != 0.0f) f.aim(source_fix_value, 0, 34, 5, 0.0f, r.added_hz);
        if (r.added_delay_ms != 0.0f) f.aim(source_fix_value, 0, 33, 5, 0.0f, r.added_delay_ms);
        auto m = f.builder().build(kind::step_modulator, f.source_of(5, source_step_modulator), 0, 0.0f, 1.0f, false);
        auto* step = dynamic_cast<dsp::modifier::dsp_step_modifier_mod*>(m.get());
        ASSERT_NE(step, nullptr);
        EXPECT_DOUBLE_EQ(step->get_rate(), r.rate);
        EXPECT_EQ(step->get_delay_left(), r.delay_left);
    }
}

TEST(VoiceModuleBuilder, AhdsrBuildsFromItsModuleWithNoteTimeParameters) {
    builder_fixture f;
    ahdsr_settings settings;
    f.modules.add(std::make_unique<ahdsr_dsp_module>("E", 4, module_restart_per_note, settings, 0, nullptr));
    f.aim(source_velocity, 0, 20, 4, 0.0f, 100.0f);
    f.aim(source_fix_value, 0, 21, 4, 0.0f, 10.0f); // attack + 10 ms
    auto m = f.builder(60, 64).build(kind::ahdsr, f.source_of(4, source_ahdsr), 0, 0.0f, 1.0f, false);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(dynamic_cast<dsp::modifier::ahdsr_mod*>(m.get()), nullptr);
}

} // namespace
