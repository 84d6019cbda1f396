#include "voice/note_time_modulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "script/external_mod_source.h"
#include "voice/keygroup.h"

namespace {

using namespace dsp::sampler;

struct fake_sources : note_time_sources {
    fake_sources() : wheel(new dsp::modifier::external_mod_source(16, true, 0.5f)) {}
    const dsp::modifier::external_mod_source* mod_wheel() const override { return wheel_active ? wheel.get() : nullptr; }
    const dsp::modifier::external_mod_source* midi_controller(int32_t) const override { return nullptr; }
    const dsp::modifier::external_mod_source* host_automation(int32_t) const override { return nullptr; }
    const dsp::modifier::external_mod_source* custom_control(int32_t) const override { return nullptr; }
    std::optional<float> note_off_value(int32_t, uint8_t) const override { return note_off; }

    memory::intrusive_ptr<dsp::modifier::external_mod_source> wheel;
    bool wheel_active = true;
    std::optional<float> note_off;
};

struct assignment {
    int32_t source;
    int32_t destination;
    float lower, upper;
    float curve = 0.0f;
    int32_t key_range = 127;
    bool off = false;
};

// Two sections, outer first; each assignment goes to the section given.
struct stack_fixture {
    stack_fixture() : outer(keygroup_settings{}), inner(keygroup_settings{}) {
        stack.push(&outer);
        stack.push(&inner);
    }
    dsp_modifier& add(const assignment& a, bool to_inner = false) {
        auto m = std::make_unique<dsp_modifier>();
        m->set_source_kind(a.source);
        m->set_destination(a.destination);
        m->set_lower(a.lower);
        m->set_upper(a.upper);
        m->set_curve(a.curve);
        m->set_key_range(a.key_range);
        if (a.off) m->set_flag(modifier_off, true);
        dsp_modifier& ref = *m;
        (to_inner ? inner : outer).modifiers().add(std::move(m));
        return ref;
    }
    note_time_values run(note_time_note note = {}) {
        note_time_values v;
        evaluate_note_time(stack, note, sources, v);
        return v;
    }
    keygroup outer, inner;
    section_stack stack;
    fake_sources sources;
};

TEST(NoteTimeModulation, CurveShapes) {
    dsp_modifier m;
    struct row {
        float curve;
        double x, expected;
    };
    const row rows[] = {
        {0.0f, 0.25, 0.25},
        {-50.0f, 0.5, std::pow(0.5, 5.5)},        // k < 0: x^(1 - 9k)
        {50.0f, 0.5, 1.0 - std::pow(0.5, 5.5)},   // k > 0: 1 - (1 - x)^(1 + 9k)
        {-100.0f, 0.5, std::pow(0.5, 10.0)},
        {0.0f, 1.5, 1.0},                         // x clamped
        {0.0f, -0.5, 0.0},
    };
    for (const row& r : rows) {
        m.set_curve(r.curve);
        EXPECT_NEAR(apply_curve(m, r.x, 0.0, 1.0), r.expected, 1e-6) << r.curve << " " << r.x;
        EXPECT_NEAR(apply_curve(m, r.x, 10.0, 20.0), 10.0 + 10.0 * r.expected, 1e-5);
    }
}

TEST(NoteTimeModulation, EachDestinationFromOneSource) {
    // Note: key 72, velocity 64, last key 60.
    struct row {
        const char* what;
        assignment a;
        std::function<double(const note_time_values&)> read;
        double expected;
    };
    const double vel = 64.0 / 127.0;
    const std::vector<row> rows = {
        {"pitch by velocity", {source_velocity, 1, 0.0f, 12.0f}, [](auto& v) { return v.pitch_ratio; },
         std::exp2(12.0 * vel / 12.0)},
        {"volume fix", {source_fix_value, 2, -60.0f, -6.0f}, [](auto& v) { return v.gain; }, 0.5},
        {"pan by key", {source_key_position, 3, -100.0f, 100.0f}, [](auto& v) { return v.pan; },
         -1.0 + 2.0 * 72.0 / 127.0},
        {"skip by velocity", {source_velocity, 4, 0.0f, 1000.0f}, [](auto& v) { return v.skip_ms; }, 1000.0 * vel},
        {"delay by mod wheel", {source_mod_wheel, 5, 0.0f, 100.0f}, [](auto& v) { return v.delay_ms; }, 50.0},
        {"filter frequency ignores the mod wheel", {source_mod_wheel, 6, 0.0f, 100.0f},
         [](auto& v) { return v.filter_frequency; }, 0.0},
        {"resonance by key distance (range 24)", {source_key_distance, 7, 0.0f, 100.0f, 0.0f, 24},
         [](auto& v) { return v.filter_resonance; }, 0.5},
        {"intensity by velocity", {source_velocity, 8, 0.0f, 200.0f}, [](auto& v) { return v.envelope_intensity; },
         2.0 * vel},
        {"attack by key up (steps 5)", {source_key_up, 9, 0.0f, 100.0f, 0.0f, 5}, [](auto& v) { return v.attack_ms; },
         100.0},
        {"hold by key up (steps 25)", {source_key_up, 10, 0.0f, 240.0f, 0.0f, 25}, [](auto& v) { return v.hold_ms; },
         110.0},
        {"decay by key down: skipped on a rising key", {source_key_down, 12, 0.0f, 100.0f},
         [](auto& v) { return v.decay_ms; }, 0.0},
        {"sustain level fix", {source_fix_value, 14, -120.0f, -12.0f}, [](auto& v) { return v.sustain_factor; },
         0.25},
        {"hold level by velocity", {source_velocity, 11, 0.0f, -6.0f}, [](auto& v) { return v.hold_factor; },
         1.0 - 0.5 * vel},
        {"release fix", {source_fix_value, 15, 0.0f, 30.0f}, [](auto& v) { return v.release_ms; }, 30.0},
        {"sustain time fix", {source_fix_value, 13, 0.0f, 20.0f}, [](auto& v) { return v.sustain_ms; }, 20.0},
        {"tempo fix 50 %", {source_fix_value, 149, 100.0f, 50.0f}, [](auto& v) { return v.tempo_factor; }, 2.0},
        {"tempo fix 0 % is factor 100", {source_fix_value, 149, 100.0f, 0.0f}, [](auto& v) { return v.tempo_factor; },
         100.0},
        {"start delay by velocity", {source_velocity, 153, 0.0f, 127.0f},
         [](auto& v) { return v.start_delay_ms; }, 64.0},
        {"a disabled assignment is ignored", {source_fix_value, 4, 0.0f, 500.0f, 0.0f, 127, true},
         [](auto& v) { return v.skip_ms; }, 0.0},
    };
    for (const row& r : rows) {
        stack_fixture f;
        f.add(r.a);
        EXPECT_NEAR(r.read(f.run({72, 64, 60})), r.expected, 1e-4) << r.what;
    }
}

TEST(NoteTimeModulation, AccumulatesInStackOrderAndMultipliesFactors) {
    stack_fixture f;
    f.add({source_fix_value, 2, 0.0f, -6.0f});
    f.add({source_fix_value, 2, 0.0f, -6.0f}, true);
    f.add({source_fix_value, 4, 0.0f, 10.0f});
    f.add({source_fix_value, 4, 0.0f, 5.0f}, true);
    note_time_values v;
    v.gain = 2.0; // the caller's start gain
    evaluate_note_time(f.stack, {}, f.sources, v);
    EXPECT_NEAR(v.gain, 0.5, 1e-6);
    EXPECT_NEAR(v.skip_ms, 15.0, 1e-6);
}

TEST(NoteTimeModulation, InactiveSourcesAndTheNoteOffModule) {
    stack_fixture f;
    f.add({source_mod_wheel, 5, 0.0f, 100.0f});
    f.add({source_note_off, 4, 0.0f, 100.0f});
    f.sources.wheel_active = false;
    note_time_values v = f.run();
    EXPECT_EQ(v.delay_ms, 0.0);
    EXPECT_EQ(v.skip_ms, 0.0) << "no note-off module: skipped";
    f.sources.note_off = 0.25f;
    v = f.run();
    EXPECT_NEAR(v.skip_ms, 25.0, 1e-5);
}

TEST(NoteTimeModulation, PlayRangeGates) {
    struct row {
        assignment a;
        note_time_note note;
        bool vetoed;
    };
    const row rows[] = {
        {{source_velocity, 31, 64.0f, 127.0f}, {60, 64, 60}, false},
        {{source_velocity, 31, 64.0f, 127.0f}, {60, 63, 60}, true},
        {{source_key_position, 31, 0.0f, 59.0f}, {60, 100, 60}, true},
        {{source_key_distance, 31, 0.0f, 12.0f}, {80, 100, 60}, true},  // |80 - 60| / 127 above 12 / 127
        {{source_key_up, 31, 0.0f, 5.0f}, {50, 100, 60}, false},        // key went down: skipped
        {{source_mod_wheel, 31, 100.0f, 127.0f}, {60, 100, 60}, true},  // 0.5 < 100 / 127
        {{source_fix_value, 31, 100.0f, 127.0f}, {60, 100, 60}, false}, // not a play-range source
    };
    for (const row& r : rows) {
        stack_fixture f;
        f.add(r.a);
        EXPECT_EQ(f.run(r.note).vetoed, r.vetoed) << r.a.source << " " << int(r.note.key) << " " << int(r.note.velocity);
    }
    stack_fixture inactive;
    inactive.sources.wheel_active = false;
    inactive.add({source_mod_wheel, 31, 0.0f, 127.0f});
    EXPECT_FALSE(inactive.run().vetoed) << "an inactive controller reads 0";
}

TEST(NoteTimeModulation, RandomDrawsOncePerAssignment) {
    stack_fixture f;
    f.add({source_random, 4, 0.0f, 1000.0f});
    f.add({source_random, 5, 0.0f, 1000.0f});
    const note_time_values v = f.run();
    EXPECT_GE(v.skip_ms, 0.0);
    EXPECT_LT(v.skip_ms, 1000.0);
    EXPECT_NE(v.skip_ms, v.delay_ms);
}

} // namespace
