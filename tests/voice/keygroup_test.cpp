#include "voice/keygroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "voice/random_unit.h"
#include "voice/voice_sources.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::keygroup_settings;
using dsp::sampler::keygroups;
using dsp::sampler::dsp_fx_module;
using dsp::sampler::section_stack;

std::unique_ptr<keygroup> section(int32_t id = 1, uint32_t flags = keygroup::default_flags, int32_t owner = 0) {
    keygroup_settings s;
    s.name = "section " + std::to_string(id);
    s.id = id;
    s.flags = flags;
    s.owner_alternate = owner;
    return std::make_unique<keygroup>(s);
}

TEST(Keygroup, DefaultsOfANewSectionAndTheLayerSection) {
    const auto k = section();
    EXPECT_EQ(k->polyphony.get(), 1024);
    EXPECT_EQ(k->voices_per_key.get(), 4);
    EXPECT_FLOAT_EQ(k->polyphony_fade.get_ms(), 50.0f);
    EXPECT_EQ(k->polyphony_fade.get_frames(), 2205u);
    EXPECT_EQ(k->get_flags(), 0x20000u);
    EXPECT_FLOAT_EQ(k->get_cutoff(), 20000.0f);
    EXPECT_FLOAT_EQ(k->cutoff_ramp().get_target(), 1.0f);
    EXPECT_FLOAT_EQ(k->cutoff_source()->get_value(), 1.0f);
    EXPECT_FLOAT_EQ(k->volume().get_current(), 1.0f);
    EXPECT_EQ(k->volume().get_ramp_length(), 1764u);
    EXPECT_EQ(k->keyswitch_key, -1);
    EXPECT_EQ(k->get_play_direction(), 1);
    EXPECT_EQ(k->get_hand_mode(), 4);
    EXPECT_EQ(k->release_zone_marker, 1);
    EXPECT_FLOAT_EQ(k->placement().angle.get(), 180.0f);
    EXPECT_EQ(k->placement().outputs[8].channel, -1);
    EXPECT_DOUBLE_EQ(k->placement_radius, std::sqrt(2.0));
    const auto layer = keygroup::make_layer_section("layer");
    EXPECT_EQ(layer->get_id(), -1);
    EXPECT_EQ(layer->get_owner_alternate(), -1);
    EXPECT_EQ(layer->get_flags(), 0x21000u);
}

TEST(Keygroup, ConstructorClampsEveryValue) {
    keygroup_settings s;
    s.polyphony = 0;
    s.voices_per_key = 5000;
    s.start_delay_ms = -20000.0f;
    s.random_start_delay_ms = 20000.0f;
    s.output_delay_ms = 9000.0f;
    s.cutoff_hz = 10.0f;
    s.resonance = 400.0f;
    s.filter_type = 12;
    s.volume_db = 50.0f;
    const keygroup k(s);
    EXPECT_EQ(k.polyphony.get(), 1);
    EXPECT_EQ(k.voices_per_key.get(), 1025);
    EXPECT_FLOAT_EQ(k.start_delay.get_ms(), -9900.0f);
    EXPECT_FLOAT_EQ(k.random_start_delay.get_ms(), 9000.0f);
    EXPECT_FLOAT_EQ(k.output_delay.get_ms(), 5000.0f);
    EXPECT_FLOAT_EQ(k.get_cutoff(), 100.0f);
    EXPECT_FLOAT_EQ(k.get_resonance(), 100.0f);
    EXPECT_EQ(k.get_filter_type(), 8);
    EXPECT_FLOAT_EQ(k.volume().get_value().get_db(), 12.0f);
}

TEST(Keygroup, DirectionAndHandModes) {
    const auto k = section();
    struct row {
        int32_t set;
        int32_t direction;
        uint32_t bits;
    };
    for (const row& r : {row{3, 3, 0x80}, row{2, 2, 0x100}, row{5, 2, 0x100}, row{1, 1, 0}, row{0, 1, 0}}) {
        k->set_play_direction(r.set);
        EXPECT_EQ(k->get_play_direction(), r.direction) << r.set;
        EXPECT_EQ(k->get_flags() & 0x180u, r.bits) << r.set;
    }
    k->set_flags(k->get_flags() | 0x180);
    EXPECT_EQ(k->get_play_direction(), 1);
    k->set_play_direction(1);
    for (const row& r : {row{6, 6, 0x40000}, row{5, 5, 0x80000}, row{3, 5, 0x80000}, row{4, 4, 0}}) {
        k->set_hand_mode(r.set);
        EXPECT_EQ(k->get_hand_mode(), r.direction) << r.set;
        EXPECT_EQ(k->get_flags() & 0xC0000u, r.bits) << r.set;
    }
    k->set_flags(k->get_flags() | 0xC0000);
    EXPECT_EQ(k->get_hand_mode(), 4);

    keygroups list;
    EXPECT_FALSE(list.has_hand_sections());
    list.push_back(section(1));
    EXPECT_FALSE(list.has_hand_sections());
    list.push_back(section(2));
    list.find_by_id(2)->set_hand_mode(6);
    EXPECT_TRUE(list.has_hand_sections());
}

TEST(Keygroup, AutomationIndexes) {
    struct row {
        int32_t index;
        float write;
        float read;
    };
    // Written value and what reads back, per index.
    const row rows[] = {
        {0, 0.5f, 0.5f},          // cutoff 10050 Hz
        {1, 0.3333f, 0.333f},     // resonance in steps of 0.1
        {2, 1.0f, 1.0f},          // polyphony 1025
        {2, 0.0f, 0.0f},          // polyphony 1
        {3, 0.25f, 0.25f},        // attack time
        {4, 0.75f, 0.75f},        // attack curve 50
        {5, 1.0f, 1.0f},          // hold level 12 dB
        {8, 0.0f, 0.0f},          // decay curve -100
        {9, 0.5f, 0.5f},          // sustain level -54 dB
        {11, 0.1f, 0.1f},         // release time
        {12, 1.0f, 1.0f},         // release curve
        {13, 0.5f, 0.5f},         // start delay 0 ms
        {14, 120.0f / 132.0f, 120.0f / 132.0f}, // volume 0 dB
        {15, 0.75f, 0.75f},       // transpose 30
        {16, 0.25f, 0.25f},       // pan -50
        {17, 0.2f, 0.2f},         // polyphony fade 1000 ms
        {18, 3.0f / 1024.0f, 3.0f / 1024.0f}, // voices per key 4
        {19, 0.01f, 0.01f},       // voices-per-key fade
        {20, 0.1f, 0.1f},         // output delay 500 ms
        {21, 1.0f, 1.0f},         // mute on
        {21, 0.999f, 0.0f},       // only exactly 1 sets it
        {22, 1.0f, 1.0f},         // filter on
        {23, 1.0f, 1.0f},         // envelope off
        {23, 0.5f, 0.0f},
        {24, 0.5f, 0.5f},         // filter type 4
        {24, 2.0f, 1.0f},         // held to 0..1: type 8
        {13, -1.0f, 0.0f},        // held to 0..1: -9900 ms
    };
    const auto k = section();
    for (const row& r : rows) {
        k->set_automation_value(r.index, r.write);
        const dsp::sampler::tagged_value v = k->get_automation_value(r.index);
        EXPECT_EQ(v.tag, 9) << r.index;
        EXPECT_NEAR(v.value, r.read, 1e-4) << r.index << " written " << r.write;
    }
    EXPECT_EQ(k->get_automation_value(25).tag, 0);
    EXPECT_EQ(k->get_automation_value(-1).tag, 0);
    k->set_automation_value(25, 1.0f); // nothing

    // The effects on the section's own values.
    const auto f = section();
    f->set_automation_value(0, 0.5f);
    EXPECT_FLOAT_EQ(f->get_cutoff(), 10050.0f);
    EXPECT_FLOAT_EQ(f->cutoff_ramp().get_target(), std::pow(0.5f, 0.25f));
    EXPECT_EQ(f->cutoff_ramp().get_frames_left(), 1764u);
    f->set_automation_value(2, 1.0f);
    EXPECT_EQ(f->polyphony.get(), 1025);
    f->set_automation_value(2, 0.0f);
    EXPECT_EQ(f->polyphony.get(), 1);
    f->set_automation_value(24, 0.5f);
    EXPECT_EQ(f->get_filter_type(), 4);
    f->set_automation_value(20, 0.1f);
    EXPECT_EQ(f->output_delay_line().get_delay(), 22050u);
    EXPECT_EQ(f->output_delay_line().get_channels(), 8u);
    f->set_automation_value(14, 0.0f);
    EXPECT_FLOAT_EQ(f->volume().get_target(), 0.0f);
    EXPECT_EQ(f->volume().get_frames_left(), 1764u);
    f->set_automation_value(16, 1.0f);
    EXPECT_FLOAT_EQ(f->pan().get_target(), 1.0f);

    keygroups list;
    list.push_back(section(3));
    list.set_automation_value(3, 22, 1.0f);
    EXPECT_TRUE(list.find_by_id(3)->has_flag(keygroup::flag_filter_on));
    EXPECT_EQ(list.get_automation_value(3, 22).value, 1.0);
    EXPECT_EQ(list.get_automation_value(4, 22).tag, 0);
    list.set_automation_value(4, 22, 0.0f);
}

TEST(Keygroup, StartDelayRangeWithSkipAssignments) {
    const auto k = section();
    k->start_delay.set(10.7f);
    k->random_start_delay.set(-30.0f);
    EXPECT_EQ(k->get_start_delay_range(44100.0f), (std::pair<int32_t, int32_t>{-882, 441}));
    auto skip = std::make_unique<dsp::sampler::dsp_modifier>();
    skip->set_id(5);
    skip->set_destination(4);
    skip->set_upper(-5.0f);
    skip->set_lower(20.0f);
    const float lower = skip->get_lower(), upper = skip->get_upper();
    k->add_modifier(std::move(skip));
    const int32_t low = -20 + int32_t(std::min(lower, upper)), high = 10 + int32_t(std::max(lower, upper));
    EXPECT_EQ(k->get_start_delay_range(1000.0f), (std::pair<int32_t, int32_t>{low, high}));
}

TEST(Keygroup, StartDelayDrawsFromTheThreadsGenerator) {
    std::thread t([] {
        dsp::sampler::random_seed(5489u);
        const auto k = section();
        k->start_delay.set(100.0f);
        k->random_start_delay.set(1000.0f);
        dsp::sampler::random_seed(5489u);
        const double r = dsp::sampler::random_unit();
        dsp::sampler::random_seed(5489u);
        EXPECT_EQ(k->draw_start_delay_frames(), 4410 + int64_t(std::floor(44100.0 * r)));
        // Constructing another section does not reseed: the sequence goes on.
        dsp::sampler::random_seed(5489u);
        (void)dsp::sampler::random_unit();
        const auto other = section(2);
        const double second = dsp::sampler::random_unit();
        dsp::sampler::random_seed(5489u);
        (void)dsp::sampler::random_unit();
        EXPECT_EQ(dsp::sampler::random_unit(), second);
    });
    t.join();
}

TEST(Keygroup, CopyHasNoVoicesLookupOrLegatoAndOwnAssignments) {
    auto k = section(4, 0x20000 | keygroup::flag_filter_on);
    k->second_text = "second";
    k->set_cutoff(1000.0f);
    k->per_key[60].push_back(dsp::sampler::zone_ptr());
    k->legato_definition = reinterpret_cast<dsp::sampler::legato*>(k.get());
    k->release_zone_marker = 0;
    k->placement().angle.set(90.0f);
    k->placement_radius = 3.0;
    auto m = std::make_unique<dsp::sampler::dsp_modifier>();
    m->set_id(9);
    k->add_modifier(std::move(m));
    k->modifiers().set_name("mods");
    const keygroup copy(*k);
    EXPECT_EQ(copy.get_id(), 4);
    EXPECT_EQ(copy.get_flags(), k->get_flags());
    EXPECT_FLOAT_EQ(copy.get_cutoff(), 1000.0f);
    EXPECT_TRUE(copy.second_text.empty());
    EXPECT_TRUE(copy.per_key[60].empty());
    EXPECT_EQ(copy.legato_definition, nullptr);
    EXPECT_EQ(copy.release_zone_marker, 1);
    EXPECT_FLOAT_EQ(copy.placement().angle.get(), 90.0f);
    EXPECT_DOUBLE_EQ(copy.placement_radius, std::sqrt(2.0));
    EXPECT_EQ(copy.modifiers().get_name(), "mods");
    ASSERT_EQ(copy.modifiers().size(), 1u);
    EXPECT_NE(&*copy.modifiers().begin(), &*k->modifiers().begin());
    EXPECT_NE(copy.cutoff_source().get(), k->cutoff_source().get());
}

TEST(Keygroup, FullCopyHasItsOwnEffects) {
    auto k = section(4);
    k->effects().add_module(std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("low cut", 0, 0, 1, 250.0f));
    k->effects().set_name("inserts");
    const keygroup plain(*k);
    EXPECT_EQ(plain.get_id(), 4);
    EXPECT_EQ(const_cast<keygroup&>(plain).effects().size(), 0u);
    keygroup full(*k, dsp::sampler::fx_load_context{});
    ASSERT_EQ(full.effects().size(), 1u);
    EXPECT_EQ(full.effects().get_name(), "inserts");
    const dsp_fx_module* original = nullptr;
    const dsp_fx_module* copied = nullptr;
    k->effects().for_each_module([&](dsp_fx_module& m) { original = &m; });
    full.effects().for_each_module([&](dsp_fx_module& m) {
        copied = &m;
        EXPECT_EQ(m.get_type_id(), dsp::sampler::low_cut_filter_dsp_fx_module::type_id);
    });
    EXPECT_NE(original, copied);
}

// A rate change reaches every time of the section, its assignments (whose frequencies count in
// fractions of the rate) and its effects, and keeps every millisecond; an assignment added
// afterwards (read from a chunk at the default rate, say) takes the section's rate.
TEST(Keygroup, ARateChangeReachesEveryTimeAssignmentAndEffectOfTheSection) {
    using dsp::values::time_frames_base;
    const auto k = section();
    dsp::sampler::volume_ahdsr& e = k->envelope();
    struct row {
        const char* what;
        time_frames_base& time;
        float ms;
    };
    const row rows[] = {
        {"attack", e.attack_time, 100.0f},          {"hold", e.hold_time, 50.0f},
        {"decay", e.decay_time, 200.0f},            {"sustain", e.sustain_time, 10.0f},
        {"release", e.release_time, 30.0f},         {"polyphony fade", k->polyphony_fade, 20.0f},
        {"voices per key fade", k->voices_per_key_fade, 25.0f}, {"start delay", k->start_delay, 12.5f},
        {"random start delay", k->random_start_delay, 7.0f}, {"output delay", k->output_delay, 5.0f},
        {"placement delay", k->placement().outputs[3].delay, 9.0f},
    };
    for (const row& r : rows) r.time.set(r.ms);
    const auto lfo_speed = [](int32_t id) {
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_id(id);
        m->set_destination(16); // an LFO's frequency: Hz as a fraction of the rate
        m->set_upper(4.6f);
        return m;
    };
    k->add_modifier(lfo_speed(1));
    k->effects().add_module(std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("low cut", 0, 0, 1, 250.0f));

    k->set_sample_rate(96000.0f);
    for (const row& r : rows) {
        EXPECT_EQ(r.time.get_ms(), r.ms) << r.what;
        EXPECT_EQ(r.time.get_frames(), time_frames_base::frames_of(r.ms, 96000.0f)) << r.what;
    }
    EXPECT_EQ(k->get_sample_rate(), 96000.0f);
    k->add_modifier(lfo_speed(2));
    for (int32_t id : {1, 2}) {
        const dsp::sampler::dsp_modifier& m = *k->modifiers().find_by_id(id);
        EXPECT_EQ(m.get_sample_rate(), 96000.0f) << id;
        EXPECT_FLOAT_EQ(m.get_upper_internal(), m.get_upper() / 96000.0f) << id;
    }
    k->effects().for_each_module([](dsp_fx_module& m) { EXPECT_EQ(m.get_sample_rate(), 96000.0f); });

    // A copy plays at the rate of what it copies.
    const keygroup copy(*k);
    EXPECT_EQ(copy.envelope().release_time.get_frames(), 2880u);
    EXPECT_EQ(copy.get_sample_rate(), 96000.0f);
}

TEST(Keygroup, ModifierWrappers) {
    const auto k = section();
    auto add = [&](int32_t id, int32_t source, int32_t number, uint32_t flags) {
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_id(id);
        m->set_source_kind(source);
        m->set_controller(number);
        m->set_flags(flags);
        k->add_modifier(std::move(m));
    };
    add(1, 23, 3, 0);
    add(2, 23, 9, 0);
    add(3, 18, 2, 0);
    add(4, 7, 0, dsp::sampler::modifier_selected);
    add(5, 7, 0, dsp::sampler::modifier_selected | dsp::sampler::modifier_permanent);
    add(6, 7, 0, dsp::sampler::modifier_locked);
    EXPECT_TRUE(k->uses_custom_control(3));
    EXPECT_TRUE(k->uses_custom_control(9));
    EXPECT_TRUE(k->uses_host_automation(2));
    EXPECT_FALSE(k->uses_host_automation(3));
    k->disable_low_custom_controls();
    EXPECT_FALSE(k->uses_custom_control(3));
    EXPECT_TRUE(k->uses_custom_control(9));
    k->disable_custom_control(9);
    EXPECT_FALSE(k->uses_custom_control(9));

    k->set_modifier_source(6, 23, 1);
    EXPECT_EQ(k->modifiers().find_by_id(6)->get_source_kind(), 7);
    k->set_modifier_source(4, 23, 1);
    EXPECT_EQ(k->modifiers().find_by_id(4)->get_source_kind(), 23);
    k->set_modifier_destination(4, 2, 0, 0);
    EXPECT_EQ(k->modifiers().find_by_id(4)->get_destination(), 2);

    k->remove_marked_modifiers();
    EXPECT_EQ(k->modifiers().find_by_id(4), nullptr);
    EXPECT_NE(k->modifiers().find_by_id(5), nullptr);
    EXPECT_EQ(k->modifiers().size(), 5u);
    k->keep_flagged_modifiers();
    ASSERT_EQ(k->modifiers().size(), 1u);
    EXPECT_EQ(k->modifiers().begin()->get_id(), 5);
}

TEST(Keygroups, SelectionAndOrphanRemoval) {
    keygroups list;
    list.push_back(keygroup::make_layer_section("layer"));
    list.push_back(section(1, 0x20000, 0));
    list.push_back(section(2, 0x20000, 50)); // the section of alternate 50
    list.push_back(section(3, 0x20000, 51)); // alternate 51 is gone
    list.select_alternate_sections();
    EXPECT_TRUE(list.find_by_id(2)->has_flag(keygroup::flag_edit_selected));
    EXPECT_FALSE(list.find_by_id(1)->has_flag(keygroup::flag_edit_selected));
    list.deselect_alternate_sections();
    EXPECT_FALSE(list.find_by_id(3)->has_flag(keygroup::flag_edit_selected));
    list.select_ordinary_sections();
    EXPECT_TRUE(list.find_by_id(1)->has_flag(keygroup::flag_edit_selected));
    EXPECT_FALSE(list.find_by_id(2)->has_flag(keygroup::flag_edit_selected));
    list.deselect_free_sections();
    EXPECT_FALSE(list.find_by_id(1)->has_flag(keygroup::flag_edit_selected));
    EXPECT_TRUE(list.find_by_id(-1)->has_flag(keygroup::flag_edit_selected)); // owner -1: not touched
    const int32_t alternates[] = {50};
    list.remove_orphan_alternate_sections(alternates, 1);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.find_by_id(3), nullptr);
    EXPECT_NE(list.find_by_id(-1), nullptr);
}

// ---- the section stack ----

struct filter_sink : dsp::sampler::voice_source_sink {
    int cutoff = 0, resonance = 0;
    std::vector<float> pitch;
    void add_volume_source(const dsp::values::volume_dsp_base&) override {}
    void add_pitch_source(const dsp::values::pitch_dsp_base& r) override { pitch.push_back(r.get_ratio()); }
    void add_pan_source(const dsp::values::straight_float_base&) override {}
    void add_filter_cutoff_modifier(std::unique_ptr<dsp::modifier::value_modifier> m) override {
        cutoff += m != nullptr;
    }
    void add_filter_resonance_modifier(std::unique_ptr<dsp::modifier::value_modifier> m) override {
        resonance += m != nullptr;
    }
};

TEST(SectionStack, FilterQueries) {
    constexpr uint32_t own = keygroup::flag_own_filter, on = keygroup::flag_filter_on;
    struct row {
        const char* what;
        std::vector<uint32_t> flags; // outermost first
        std::vector<int32_t> types;
        bool enabled;
        int32_t type;
        int modifiers;
    };
    const row rows[] = {
        {"empty", {}, {}, false, 0, 0},
        {"inner without own filter: the first entry's", {on, 0}, {3, 5}, true, 3, 1},
        {"first entry counts even without 0x8", {0, on}, {3, 5}, false, 3, 1},
        {"innermost own filter wins", {on, own, own | on}, {1, 2, 6}, true, 6, 1},
        {"own filter in the middle", {on, own, on}, {1, 2, 6}, false, 2, 1},
        {"outer filters add up to the own one", {on, own | on, on}, {1, 2, 6}, true, 2, 2},
        {"all on, none own", {on, on, on}, {1, 2, 6}, true, 1, 3},
    };
    for (const row& r : rows) {
        std::vector<std::unique_ptr<keygroup>> sections;
        section_stack stack;
        for (std::size_t i = 0; i < r.flags.size(); ++i) {
            sections.push_back(section(int32_t(i), r.flags[i]));
            sections.back()->set_filter_type(r.types[i]);
            ASSERT_TRUE(stack.push(sections.back().get()));
        }
        EXPECT_EQ(stack.filter_enabled(), r.enabled) << r.what;
        EXPECT_EQ(stack.filter_type(), r.type) << r.what;
        filter_sink sink;
        stack.add_filter_modifiers(sink);
        EXPECT_EQ(sink.cutoff, r.modifiers) << r.what;
        EXPECT_EQ(sink.resonance, r.modifiers) << r.what;
    }
}

TEST(SectionStack, PitchSourcesOutermostFirstAndCapacity) {
    std::vector<std::unique_ptr<keygroup>> sections;
    section_stack stack;
    for (int i = 0; i < 10; ++i) {
        sections.push_back(section(i));
        sections.back()->transpose.set(float(i * 12));
        ASSERT_TRUE(stack.push(sections.back().get()));
    }
    sections.push_back(section(10));
    EXPECT_FALSE(stack.push(sections.back().get()));
    stack.pop();
    stack.pop();
    filter_sink sink;
    stack.add_pitch_sources(sink);
    ASSERT_EQ(sink.pitch.size(), 8u);
    EXPECT_FLOAT_EQ(sink.pitch[0], 1.0f);
    EXPECT_FLOAT_EQ(sink.pitch[1], 2.0f);
    EXPECT_FLOAT_EQ(sink.pitch[2], 4.0f);
    EXPECT_FALSE(stack.start_delays_off());
    sections[3]->set_flag(keygroup::flag_no_start_delays, true);
    EXPECT_TRUE(stack.start_delays_off());
}

} // namespace
