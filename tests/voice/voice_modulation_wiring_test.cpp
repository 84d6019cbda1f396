#include "voice/voice_modulation_wiring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "voice/keygroup.h"
#include "voice/voice_fixture.h"

namespace {

using namespace dsp::sampler;
using dsp::modifier::external_source_ptr;
using dsp::modifier::external_value_modifier;
using linear = external_value_modifier<dsp::modifier::linear_mapping>;
using following = external_value_modifier<dsp::modifier::centered_following_mapping>;
using matrix = external_value_modifier<dsp::modifier::matrix_mapping>;

external_source_ptr make_source() { return external_source_ptr(new dsp::modifier::external_mod_source(16, true, 1.0f)); }

struct fake_sources : voice_modulation_sources {
    external_source_ptr pitchbend() const override { return bend; }
    external_source_ptr channel_aftertouch() const override { return other; }
    external_source_ptr poly_aftertouch(uint8_t) const override { return other; }
    external_source_ptr mod_wheel() const override { return wheel; }
    external_source_ptr midi_controller(int32_t) const override { return other; }
    external_source_ptr host_automation(int32_t) const override { return other; }
    external_source_ptr custom_control(int32_t) const override { return {}; }
    external_source_ptr bend = make_source(), wheel = make_source(), other = make_source();
};

// Records each build and returns a marker modulator whose mapping carries (s, e).
struct fake_builders : voice_module_builders {
    struct call {
        module_kind kind;
        int32_t assignment_id;
        float s, e;
        bool pitch_glide;
    };
    std::unique_ptr<dsp::modifier::value_modifier> build(module_kind kind, const dsp_modifier& a, int32_t depth,
                                                         float s, float e, bool pitch_glide) override {
        EXPECT_EQ(depth, 0);
        calls.push_back({kind, a.get_id(), s, e, pitch_glide});
        if (refuse) return nullptr;
        return std::make_unique<linear>(make_source(), dsp::modifier::linear_mapping{e, s, 0.0f});
    }
    std::vector<call> calls;
    bool refuse = false;
};

struct wiring_fixture {
    wiring_fixture() : z(1000, 1), outer(keygroup_settings{}), inner(keygroup_settings{}) {
        stack.push(&outer);
        stack.push(&inner);
        v = z.make(testing_support::zone_fixture::settings());
    }
    dsp_modifier& add(int32_t id, int32_t source, int32_t destination, float lower, float upper, bool to_inner = false) {
        auto m = std::make_unique<dsp_modifier>();
        m->set_id(id);
        m->set_source_kind(source);
        m->set_destination(destination);
        m->set_lower(lower);
        m->set_upper(upper);
        dsp_modifier& ref = *m;
        (to_inner ? inner : outer).modifiers().add(std::move(m));
        return ref;
    }
    bool wire() { return wire_voice_modulation(stack, {60}, sources, builders, *v); }

    testing_support::zone_fixture z;
    keygroup outer, inner;
    section_stack stack;
    fake_sources sources;
    fake_builders builders;
    std::unique_ptr<voice> v;
};

template <class M>
const M* only(dsp::modifier::value_modifier_list& list) {
    if (list.size() != 1) return nullptr;
    return dynamic_cast<const M*>(&*list.begin());
}

TEST(VoiceModulationWiring, ExternalSourcesByDestinationDomain) {
    {
        wiring_fixture f;
        f.add(1, source_mod_wheel, 2, -6.0f, 0.0f);
        f.wire();
        const linear* m = only<linear>(f.v->get_volume_list());
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->get_mapping().upper, 1.0f);
        EXPECT_FLOAT_EQ(m->get_mapping().lower, 0.5f);
    }
    {
        // The bend's range is the assignment's while the note sounds: a range changed under it
        // reaches it.
        wiring_fixture f;
        dsp_modifier& bend = f.add(1, source_pitchbend, 1, -2.0f, 2.0f);
        f.wire();
        const following* m = only<following>(f.v->get_pitch_list());
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->get_mapping().map(1.0f), 2.0 / 17.312340490667562, 1e-6);
        EXPECT_NEAR(m->get_mapping().map(-1.0f), -2.0 / 17.312340490667562, 1e-6);
        EXPECT_FLOAT_EQ(m->get_mapping().map(0.0f), 0.0f);
        bend.set_upper(12.0f);
        bend.set_lower(-12.0f);
        EXPECT_NEAR(m->get_mapping().map(0.5f), 6.0 / 17.312340490667562, 1e-6);
        EXPECT_NEAR(m->get_mapping().map(-1.0f), -12.0 / 17.312340490667562, 1e-6);
    }
    {
        wiring_fixture f;
        f.add(1, source_mod_wheel, 149, 50.0f, 200.0f);
        f.wire();
        const linear* m = only<linear>(f.v->get_tempo_list());
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->get_mapping().lower, 2.0f);
        EXPECT_FLOAT_EQ(m->get_mapping().upper, 0.5f);
        EXPECT_DOUBLE_EQ(voice_domain_value(149, 0.0, false), 100.0);
    }
    {
        wiring_fixture f;
        f.add(1, source_midi_automation, 3, -50.0f, 100.0f);
        f.add(2, source_mono_aftertouch, 6, 0.0f, 40.0f);
        f.add(3, source_host_automation, 7, 0.0f, 20.0f);
        f.add(4, source_mod_wheel, 5, 0.0f, 100.0f); // delay: sampled at note-on, no modulator
        f.add(5, source_custom_control, 3, 0.0f, 100.0f); // the layer lacks that source
        f.wire();
        const linear* pan = only<linear>(f.v->get_pan_list());
        ASSERT_NE(pan, nullptr);
        EXPECT_FLOAT_EQ(pan->get_mapping().lower, -0.5f);
        ASSERT_NE(only<linear>(f.v->get_filter().get_cutoff_modifiers()), nullptr);
        EXPECT_FLOAT_EQ(only<linear>(f.v->get_filter().get_resonance_modifiers())->get_mapping().upper, 0.2f);
        EXPECT_EQ(f.v->get_volume_list().size() + f.v->get_pitch_list().size() + f.v->get_tempo_list().size(), 0u);
    }
}

TEST(VoiceModulationWiring, AnOwnCurveTableIsCopied) {
    wiring_fixture f;
    dsp_modifier& a = f.add(1, source_mod_wheel, 2, -6.0f, 0.0f);
    a.set_flag(modifier_custom_curve, true);
    for (int32_t i = 0; i < 128; ++i) a.get_custom_curve().set_step(i, 0.25f);
    f.wire();
    const matrix* m = only<matrix>(f.v->get_volume_list());
    ASSERT_NE(m, nullptr);
    const float before = m->get_mapping().map(0.5f);
    for (int32_t i = 0; i < 128; ++i) a.get_custom_curve().set_step(i, 1.0f);
    EXPECT_FLOAT_EQ(m->get_mapping().map(0.5f), before) << "editing the assignment leaves the voice alone";
}

TEST(VoiceModulationWiring, ModuleSourcesAndTheirRanges) {
    wiring_fixture f;
    f.add(1, source_lfo, 2, 0.0f, -6.0f);
    f.add(2, source_glide, 1, -12.0f, 12.0f);
    f.add(3, source_glide, 3, -100.0f, 100.0f);
    f.add(4, source_lfo, 149, 50.0f, 200.0f);
    f.add(5, source_step_modulator, 6, 0.0f, 50.0f);
    EXPECT_FALSE(f.wire()) << "an LFO on volume is no volume envelope";
    struct expected_call {
        voice_module_builders::module_kind kind;
        float s, e;
        bool pitch_glide;
    };
    using k = voice_module_builders::module_kind;
    const expected_call expected[] = {
        {k::lfo, 0.0f, float(-6.0 / 8.656170245333781), false},
        {k::glide, 0.0f, 127.0f, true},
        {k::glide, -1.0f, 1.0f, false},
        {k::lfo, 2.0f, 0.5f, false},
        {k::step_modulator, 0.0f, 0.5f, false},
    };
    ASSERT_EQ(f.builders.calls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(f.builders.calls[i].kind, expected[i].kind) << i;
        EXPECT_NEAR(f.builders.calls[i].s, expected[i].s, 1e-6) << i;
        EXPECT_NEAR(f.builders.calls[i].e, expected[i].e, 1e-6) << i;
        EXPECT_EQ(f.builders.calls[i].pitch_glide, expected[i].pitch_glide) << i;
    }
}

TEST(VoiceModulationWiring, EnvelopesOnVolumeReplaceTheDefaultRelease) {
    struct row {
        int32_t source, destination;
        bool refuse, expected;
    };
    const row rows[] = {
        {source_ahdsr, 2, false, true},
        {source_flexible_envelope, 2, false, true},
        {source_ahdsr, 3, false, false},  // not on volume
        {source_ahdsr, 2, true, false},   // the module is missing: nothing added
        {source_step_modulator, 2, false, false},
    };
    for (const row& r : rows) {
        wiring_fixture f;
        f.builders.refuse = r.refuse;
        f.add(1, r.source, r.destination, 0.0f, 0.0f);
        EXPECT_EQ(f.wire(), r.expected) << r.source << " on " << r.destination;
    }
}

TEST(VoiceModulationWiring, OrderIsStackThenListAndDisabledAreLeftOut) {
    wiring_fixture f;
    f.add(1, source_mod_wheel, 3, 0.0f, 10.0f, true);
    f.add(2, source_mod_wheel, 3, 0.0f, 20.0f);
    f.add(3, source_mod_wheel, 3, 0.0f, 30.0f);
    f.add(4, source_mod_wheel, 3, 0.0f, 40.0f).set_flag(modifier_off, true);
    f.wire();
    std::vector<float> uppers;
    for (auto& m : f.v->get_pan_list()) uppers.push_back(dynamic_cast<const linear&>(m).get_mapping().upper);
    EXPECT_EQ(uppers, (std::vector<float>{0.2f, 0.3f, 0.1f}));
}

} // namespace
