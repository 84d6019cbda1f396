#include "modulation/dsp_modifier.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;

namespace {

constexpr float semitone = 0.057762265046662105f;

// An assignment as the rack's add menu would make it, aimed at a destination.
dsp_modifier make(int32_t source, int32_t destination, uint32_t flags = 0, int32_t module_id = 0) {
    return dsp_modifier(1, source, module_id, 0, destination, 0.0f, 0.0f, 100.0f, -30.0f, 0, flags, 127, 0);
}

float float_at(const bytes& b, std::size_t offset) { return std::bit_cast<float>(word_at(b, offset)); }

// A saved chunk cut to an older version's header.
bytes older(const bytes& b, uint32_t version, std::size_t header) {
    bytes out(b.begin(), b.begin() + std::ptrdiff_t(header));
    chunks::write_be32(out.data() + 4, uint32_t(header - 8));
    chunks::write_be32(out.data() + 8, version);
    return out;
}

void put(bytes& b, std::size_t offset, uint32_t v) { chunks::write_be32(b.data() + offset, v); }
void put_float(bytes& b, std::size_t offset, float v) { put(b, offset, std::bit_cast<uint32_t>(v)); }

} // namespace

TEST(dsp_modifier, choosing_a_destination_sets_kind_range_and_curves) {
    struct row {
        int32_t destination;
        int32_t kind;
        float upper, lower;                   // plain
        float upper_internal, lower_internal; // derived
        float neutral;
        float curve;
    };
    const row rows[] = {
        {1, kind_pitch, 1.0f, -1.0f, semitone, -semitone, 0.0f, 0.0f},
        {2, kind_volume, 0.0f, -120.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {3, kind_panorama, 100.0f, -100.0f, 1.0f, -1.0f, 0.0f, 0.0f},
        {5, kind_time, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {6, kind_percent, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -40.0f},
        {8, kind_intensity, 100.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {14, kind_volume, 0.0f, -120.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {16, kind_frequency, 4.6f, 0.0f, 4.6f / 44100.0f, 0.0f, 0.0f, 0.0f},
        {19, kind_percent, 50.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f},
        {26, kind_intensity, 100.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {30, kind_glide_keys, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {31, kind_play_range, 127.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {35, kind_note_on, 36.0f, 36.0f, 36.0f / 127.0f, 36.0f / 127.0f, 0.0f, 0.0f},
        {36, kind_intensity, 0.0f, 100.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {38, kind_velocity, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {39, kind_percent, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -40.0f},
        {47, kind_volume, 0.0f, -120.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {100, kind_percent, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {149, kind_tempo, 100.0f, 100.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {153, kind_time, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const row& r : rows) {
        const dsp_modifier m = make(source_velocity, r.destination);
        EXPECT_EQ(m.get_value_kind(), r.kind) << r.destination;
        EXPECT_FLOAT_EQ(m.get_upper(), r.upper) << r.destination;
        EXPECT_FLOAT_EQ(m.get_lower(), r.lower) << r.destination;
        EXPECT_NEAR(m.get_upper_internal(), r.upper_internal, 1e-7f) << r.destination;
        EXPECT_NEAR(m.get_lower_internal(), r.lower_internal, 1e-7f) << r.destination;
        EXPECT_EQ(m.get_neutral(), r.neutral) << r.destination;
        EXPECT_EQ(m.get_curve(), r.curve) << r.destination;
        EXPECT_EQ(m.get_lower_curve(), r.curve) << r.destination;
    }
}

TEST(dsp_modifier, the_same_destination_again_keeps_range_and_curves) {
    dsp_modifier m = make(source_mod_wheel, destination_pitch);
    m.set_upper(7.0f);
    m.set_curve(30.0f);
    EXPECT_TRUE(m.set_destination(destination_pitch));
    EXPECT_EQ(m.get_upper(), 7.0f);
    EXPECT_EQ(m.get_curve(), 30.0f);
    // Ids 89 and 91 keep the current kind and range; the curves reset.
    EXPECT_TRUE(m.set_destination(89));
    EXPECT_EQ(m.get_value_kind(), kind_pitch);
    EXPECT_EQ(m.get_upper(), 7.0f);
    EXPECT_EQ(m.get_curve(), 0.0f);
}

TEST(dsp_modifier, locked_assignments_keep_source_and_destination) {
    dsp_modifier m = make(source_mod_wheel, destination_pitch, modifier_locked | modifier_custom_curve);
    EXPECT_FALSE(m.set_destination(destination_volume));
    EXPECT_FALSE(m.set_source_kind(source_velocity));
    EXPECT_EQ(m.get_destination(), destination_pitch);
    EXPECT_EQ(m.get_source_kind(), source_mod_wheel);
    m.set_flag(modifier_locked, false);
    EXPECT_TRUE(m.set_source_kind(source_pitchbend));
    EXPECT_FALSE(m.has_flag(modifier_custom_curve)) << "pitchbend has no custom curve";
}

TEST(dsp_modifier, mapping_through_range_and_curve) {
    const dsp_modifier volume = make(source_velocity, destination_volume);
    EXPECT_NEAR(volume.map(64.0f / 127.0f), 64.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(volume.map(64.0f / 127.0f), 0.504f, 1e-3f);

    dsp_modifier bent = make(source_velocity, destination_panorama); // -1 .. 1 internal
    bent.set_curve(-100.0f);
    EXPECT_NEAR(bent.map(0.5f), -1.0f + 2.0f * std::pow(0.5f, 10.0f), 1e-6f);
    bent.set_curve(50.0f);
    EXPECT_NEAR(bent.map(0.5f), 1.0f - 2.0f * std::pow(0.5f, 5.5f), 1e-6f);
    EXPECT_EQ(bent.map(-2.0f), -1.0f);
    EXPECT_EQ(bent.map(3.0f), 1.0f);
    bent.set_flag(modifier_linear, true);
    EXPECT_EQ(bent.get_curve_factor(), 0.0f);
    EXPECT_NEAR(bent.map(0.25f), -0.5f, 1e-6f);

    // Pitchbend: each half from the neutral value to its end.
    dsp_modifier bend = make(source_pitchbend, destination_pitch);
    EXPECT_NEAR(bend.map_centered(-1.0f), -semitone, 1e-7f);
    EXPECT_EQ(bend.map_centered(0.0f), 0.0f);
    EXPECT_NEAR(bend.map_centered(1.0f), semitone, 1e-7f);
    EXPECT_NEAR(bend.map_centered(-0.5f), -semitone / 2.0f, 1e-7f);
    bend.set_lower_curve(-100.0f);
    EXPECT_NEAR(bend.map_centered(-0.5f), -semitone * std::pow(0.5f, 10.0f), 1e-9f);
    EXPECT_NEAR(bend.map_centered(0.5f), semitone / 2.0f, 1e-7f);
    // Around a neutral of 1 (intensity): -1 reaches the lower value.
    const dsp_modifier intensity = make(source_pitchbend, 8);
    EXPECT_EQ(intensity.map_centered(0.0f), 1.0f);
    EXPECT_EQ(intensity.map_centered(-1.0f), 0.0f);
}

TEST(dsp_modifier, custom_curves_replace_the_power_curve) {
    dsp_modifier m = make(source_mod_wheel, destination_panorama, modifier_custom_curve);
    auto& curve = m.get_custom_curve();
    curve.set_step_count(4);
    for (int i = 0; i < 4; ++i) curve.set_step(i, i % 2 ? 1.0f : 0.0f);
    EXPECT_NEAR(m.map(1.0f / 6.0f), 0.0f, 1e-6f) << "polyline halfway from step 0 to 1";
    m.set_flag(modifier_stepped, true);
    EXPECT_EQ(m.map(0.3f), 1.0f);
    EXPECT_EQ(m.map(1.0f), 1.0f);
    EXPECT_EQ(m.map(0.0f), -1.0f);
}

TEST(dsp_modifier, normalised_range_values) {
    dsp_modifier m = make(source_mod_wheel, destination_panorama);
    EXPECT_TRUE(m.set_upper_normalized(0.6f));
    EXPECT_FLOAT_EQ(m.get_upper(), 20.0f);
    EXPECT_NEAR(m.get_upper_normalized(), 0.6f, 1e-6f);
    m.set_flags(modifier_upper_fixed | modifier_lower_fixed);
    EXPECT_FALSE(m.set_upper_normalized(0.0f));
    EXPECT_FALSE(m.set_lower_normalized(1.0f));
    EXPECT_FLOAT_EQ(m.get_upper(), 20.0f);
    EXPECT_FLOAT_EQ(m.get_lower(), -100.0f);
    // Plain sets clamp to the kind's range.
    m.set_upper(500.0f);
    EXPECT_EQ(m.get_upper(), 100.0f);

    dsp_modifier tempo = make(source_mod_wheel, destination_tempo);
    tempo.set_upper_normalized(0.5f);
    EXPECT_FLOAT_EQ(tempo.get_upper(), 400.0f);
    EXPECT_FLOAT_EQ(tempo.get_upper_internal(), 4.0f);
}

TEST(dsp_modifier, automation_parameters) {
    dsp_modifier m = make(source_mod_wheel, destination_panorama);
    EXPECT_EQ(m.get_parameter(0).tag, tagged_value::tag_normalized);
    EXPECT_EQ(m.get_parameter(0).value, 0.0);
    m.set_parameter(0, 0.5f);
    EXPECT_TRUE(m.is_off());
    EXPECT_EQ(m.get_parameter(0).value, 1.0);
    m.set_parameter(0, 0.49f);
    EXPECT_FALSE(m.is_off());
    m.set_parameter(1, 0.25f);
    EXPECT_FLOAT_EQ(m.get_lower(), -50.0f);
    EXPECT_NEAR(m.get_parameter(2).value, 1.0, 1e-6);
    EXPECT_EQ(m.get_parameter(3).tag, tagged_value::tag_none);
}

TEST(dsp_modifier, sample_rate_moves_frames_frequencies_and_the_ramp) {
    dsp_modifier m = make(source_mod_wheel, 16);
    EXPECT_EQ(m.get_external_source().get_ramp_length(), 2048);
    m.set_sample_rate(48000.0f);
    EXPECT_EQ(m.get_external_source().get_ramp_length(), 4800);
    EXPECT_NEAR(m.get_upper_internal(), 4.6f / 48000.0f, 1e-10f);
    m.shift_filter_curves(); // not a filter destination
    EXPECT_EQ(m.get_curve(), 0.0f);
    m.set_destination(destination_filter_frequency);
    m.shift_filter_curves();
    EXPECT_EQ(m.get_curve(), -20.0f);
    EXPECT_NEAR(m.get_curve_factor(), -0.2f, 1e-7f);
}

TEST(dsp_modifier, availability_and_module_use) {
    EXPECT_TRUE(is_available(destination_pitch, source_lfo));
    EXPECT_FALSE(is_available(destination_pitch, source_step_sequencer));
    EXPECT_TRUE(is_available(destination_note_on, source_arpeggiator));
    EXPECT_FALSE(is_available(destination_note_on, source_velocity));
    EXPECT_TRUE(is_available(100, source_mono_aftertouch));
    EXPECT_FALSE(is_available(100, source_velocity));
    EXPECT_TRUE(is_available(destination_tempo, source_velocity));
    EXPECT_FALSE(is_available(154, source_velocity));
    EXPECT_FALSE(is_available(1, 25));
    EXPECT_STREQ(source_kind_name(source_fix_value), "fix value");
    EXPECT_STREQ(source_kind_name(source_custom_control), "custom control");
    EXPECT_EQ(source_kind_name(source_lfo), nullptr);

    const dsp_modifier lfo = make(source_lfo, destination_pitch, 0, 3);
    EXPECT_TRUE(lfo.uses_module(3));
    EXPECT_FALSE(lfo.uses_module(4));
    dsp_modifier wheel_on_lfo = make(source_mod_wheel, 16, 0, 3);
    wheel_on_lfo.set_destination_object_id(4);
    EXPECT_FALSE(wheel_on_lfo.uses_module(3)) << "a controller source names no module";
    EXPECT_TRUE(wheel_on_lfo.uses_module(4));
    dsp_modifier play_range = make(source_mod_wheel, destination_play_range);
    play_range.set_destination_object_id(4);
    EXPECT_FALSE(play_range.uses_module(4)) << "the play range is not continuous";
}

TEST(dpmd_chunk, exact_bytes_of_a_saved_assignment) {
    dsp_modifier m(7, source_lfo, 3, 11, destination_pitch, 0.0f, 0.0f, 80.0f, 20.0f, 5, modifier_selected, 24, 2);
    m.set_upper(12.0f);
    m.set_curve(-25.0f);
    m.set_preset_url("vibrato");
    m.get_custom_curve().set_preset_url("c");
    m.reset_external_value(0.5f);
    EXPECT_EQ(m.get_chunk_size(), 632u + 7u + 1u);
    const bytes b = saved(m);
    ASSERT_EQ(b.size(), 640u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "dpmd");
    const std::vector<std::pair<std::size_t, uint32_t>> words = {
        {4, 632}, {8, 3001}, {12, 7}, {16, 9}, {20, 3}, {24, 11}, {28, 1}, {32, 5}, {44, 1}, {56, 24}, {60, 16},
        {584, 2}, {592, 0}, {596, 0},
    };
    for (const auto& [offset, value] : words) EXPECT_EQ(word_at(b, offset), value) << offset;
    EXPECT_EQ(float_at(b, 36), 12.0f);
    EXPECT_EQ(float_at(b, 40), -1.0f);
    EXPECT_EQ(float_at(b, 48), -25.0f);
    EXPECT_EQ(float_at(b, 52), 0.0f);
    EXPECT_EQ(float_at(b, 64), 0.0f);
    EXPECT_EQ(float_at(b, 64 + 4 * 15), 1.0f);
    EXPECT_EQ(float_at(b, 576), 80.0f);
    EXPECT_EQ(float_at(b, 580), 20.0f);
    EXPECT_EQ(float_at(b, 588), 0.5f);
    EXPECT_EQ(std::string(b.begin() + 600, b.begin() + 604), "strn");
    EXPECT_EQ(word_at(b, 604), 15u);
    EXPECT_EQ(word_at(b, 608), 0u);
    EXPECT_EQ(word_at(b, 612), 7u);
    EXPECT_EQ(std::string(b.begin() + 616, b.begin() + 623), "vibrato");
    EXPECT_EQ(std::string(b.begin() + 623, b.begin() + 627), "strn");
    EXPECT_EQ(word_at(b, 631), 1u);
    EXPECT_EQ(b.back(), 'c');

    bytes small(639, 0x5A);
    EXPECT_FALSE(m.save_chunk(small.data(), 639));
    EXPECT_EQ(small, bytes(639, 0x5A));
}

TEST(dpmd_chunk, round_trip_keeps_every_setting) {
    dsp_modifier m(-3, source_custom_control, 0, 5, destination_volume, 0.0f, 0.0f, 40.0f, -70.0f, 0,
                   modifier_custom_curve | modifier_stepped | modifier_permanent, 60, 0);
    m.set_upper(-6.0f);
    m.set_lower(-48.5f);
    m.set_curve(10.0f);
    m.set_lower_curve(-90.0f);
    m.get_custom_curve().set_step_count(5);
    m.get_custom_curve().set_step(2, 0.125f);
    m.set_preset_url("swell");
    m.reset_external_value(0.75f);
    const bytes b = saved(m);
    const auto back = dsp_modifier::create_from_chunk(chunk_of(b));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(*back), b);
    EXPECT_EQ(back->get_preset_url(), "swell");
    EXPECT_EQ(back->get_external_source().get_value(), 0.75f);
    EXPECT_TRUE(back->get_external_source().is_active());
    EXPECT_NEAR(back->get_lower_internal(), std::exp2(-48.5f / 6.0f), 1e-6f);
}

TEST(dpmd_chunk, older_versions_convert) {
    dsp_modifier m(4, source_poly_aftertouch, 0, 0, 8, 0.0f, 0.0f, 55.0f, 10.0f, 0, 0, 100, 9);
    m.set_lower(20.0f);
    m.get_custom_curve().set_step_count(3);
    m.set_preset_url("named");
    m.reset_external_value(0.3f);
    const bytes current = saved(m);

    struct row {
        const char* what;
        bytes chunk;
        float lower;            // aftertouch on intensity starts at 100 up to version 3000
        float smoothing, bend;  // defaults 100 and -30 where the version has none
        int32_t steps;          // 16 where the version has no custom curve
        int32_t parameter_index;
        const char* name;
        bool external_active;
    };
    const row rows[] = {
        {"3001", current, 20.0f, 55.0f, 10.0f, 3, 9, "named", true},
        {"3000", older(current, 3000, current.size()), 100.0f, 55.0f, 10.0f, 3, 9, "named", false},
        {"2500", older(current, 2500, 584), 100.0f, 55.0f, 10.0f, 3, 0, "", false},
        {"2000", older(current, 2000, 584), 100.0f, 100.0f, -30.0f, 3, 0, "", false},
        {"1500", older(current, 1500, 72), 100.0f, 100.0f, -30.0f, 16, 0, "", false},
    };
    for (const row& r : rows) {
        const auto back = dsp_modifier::create_from_chunk(chunk_of(r.chunk));
        ASSERT_NE(back, nullptr) << r.what;
        EXPECT_EQ(back->get_id(), 4) << r.what;
        EXPECT_EQ(back->get_destination(), 8) << r.what;
        EXPECT_EQ(back->get_key_range(), 100) << r.what;
        EXPECT_EQ(back->get_lower(), r.lower) << r.what;
        EXPECT_NEAR(back->get_lower_internal(), r.lower * 0.01f, 1e-6f) << r.what;
        EXPECT_EQ(back->get_step_smoothing(), r.smoothing) << r.what;
        EXPECT_EQ(back->get_smoothing_bend(), r.bend) << r.what;
        EXPECT_EQ(back->get_custom_curve().get_step_count(), r.steps) << r.what;
        EXPECT_EQ(back->get_destination_parameter_index(), r.parameter_index) << r.what;
        EXPECT_EQ(back->get_preset_url(), r.name) << r.what;
        EXPECT_EQ(back->get_external_source().is_active(), r.external_active) << r.what;
    }

    // Aftertouch on the LFO's intensity rests at 0; on volume at 0 dB; the tempo keeps its value.
    struct neutral_row {
        int32_t destination;
        float stored_lower, lower;
    };
    for (const neutral_row& r : {neutral_row{17, 50.0f, 0.0f}, neutral_row{2, -60.0f, 0.0f},
                                 neutral_row{149, 250.0f, 250.0f}, neutral_row{1, -12.0f, 0.0f}}) {
        dsp_modifier a(1, source_mono_aftertouch, 0, 0, r.destination, 0, 0, 100, -30, 0, 0, 127, 0);
        a.set_lower(r.stored_lower);
        const auto back = dsp_modifier::create_from_chunk(chunk_of(older(saved(a), 2999, 584)));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_lower(), r.lower) << r.destination;
    }
}

TEST(dpmd_chunk, stored_values_are_clamped) {
    dsp_modifier m = make(source_midi_automation, destination_panorama);
    bytes b = saved(m);
    put(b, 24, 300);               // controller
    put(b, 56, 0);                 // key range
    put_float(b, 36, 1000.0f);     // upper, percent
    put_float(b, 48, -400.0f);     // curve
    put(b, 60, 5000);              // step count
    put_float(b, 576, 150.0f);     // smoothing
    put_float(b, 580, -150.0f);    // bend
    const auto back = dsp_modifier::create_from_chunk(chunk_of(b));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_controller(), 127);
    EXPECT_EQ(back->get_key_range(), 1);
    EXPECT_EQ(back->get_upper(), 100.0f);
    EXPECT_EQ(back->get_curve(), -100.0f);
    EXPECT_EQ(back->get_custom_curve().get_step_count(), 128);
    EXPECT_EQ(back->get_step_smoothing(), 100.0f);
    EXPECT_EQ(back->get_smoothing_bend(), -100.0f);
}

TEST(dpmd_chunk, newer_and_broken_chunks) {
    dsp_modifier m(9, source_mod_wheel, 0, 1, destination_pitch, 0, 0, 100, -30, 0, modifier_selected, 127, 0);
    m.set_preset_url("kept?");
    m.set_sample_rate(48000.0f);
    dsp::modifier::external_mod_source* own = &m.get_external_source();

    // A truncated chunk changes nothing.
    const bytes before = saved(m);
    dsp_modifier other = make(source_velocity, destination_volume);
    bytes cut = older(saved(other), 3001, 590);
    m.load_chunk(chunk_of(cut));
    EXPECT_EQ(saved(m), before);
    EXPECT_EQ(dsp_modifier::create_from_chunk(chunk_of(cut)), nullptr);

    // A newer version resets to an empty assignment; the external source and rate stay.
    bytes newer = saved(other);
    put(newer, 8, 3002);
    m.load_chunk(chunk_of(newer));
    EXPECT_EQ(m.get_id(), 0);
    EXPECT_EQ(m.get_source_kind(), 0);
    EXPECT_EQ(m.get_destination(), 0);
    EXPECT_EQ(m.get_flags(), 0u);
    EXPECT_EQ(m.get_key_range(), 127);
    EXPECT_EQ(m.get_step_smoothing(), 100.0f);
    EXPECT_EQ(m.get_smoothing_bend(), -30.0f);
    EXPECT_EQ(m.get_preset_url(), "");
    EXPECT_EQ(&m.get_external_source(), own);
    EXPECT_EQ(m.get_sample_rate(), 48000.0f);

    // A good chunk is taken whole, into the same external source.
    const dsp_modifier source = make(source_lfo, 16, 0, 6);
    m.load_chunk(chunk_of(saved(source)));
    EXPECT_EQ(m.get_source_module_id(), 6);
    EXPECT_NEAR(m.get_upper_internal(), 4.6f / 48000.0f, 1e-10f) << "read at our own rate";
    EXPECT_EQ(&m.get_external_source(), own);
}

TEST(dsp_modifier, a_copy_has_its_own_external_source) {
    dsp_modifier m = make(source_mod_wheel, destination_pitch);
    m.set_preset_url("x");
    m.reset_external_value(0.9f);
    const dsp_modifier copy(m);
    EXPECT_NE(&copy.get_external_source(), &m.get_external_source());
    EXPECT_FALSE(copy.get_external_source().is_active());
    EXPECT_EQ(copy.get_preset_url(), "x");
    EXPECT_EQ(copy.get_upper_internal(), m.get_upper_internal());
}

TEST(dsp_modifier, curve_amounts_from_control_values) {
    const struct {
        float v;
        float amount;
    } rows[] = {{0.5f, 0.0f},    {1.0f, 100.0f},  {0.75f, 50.0f},      {1.7f, 100.0f},
                {-0.2f, -100.0f}, {0.50004f, 0.0f}, {std::nanf(""), -100.0f}, {0.0f, -100.0f}};
    for (const auto& r : rows) {
        dsp_modifier m;
        m.set_curve_normalized(r.v);
        m.set_curve2_normalized(r.v);
        EXPECT_FLOAT_EQ(m.get_curve(), r.amount) << r.v;
        EXPECT_FLOAT_EQ(m.get_lower_curve(), r.amount) << r.v;
        EXPECT_FLOAT_EQ(m.get_curve_factor(), r.amount * 0.01f) << r.v;
    }
    // While linear the cached factors stay 0.
    dsp_modifier linear;
    linear.set_flag(modifier_linear, true);
    linear.set_curve_normalized(1.0f);
    EXPECT_FLOAT_EQ(linear.get_curve(), 100.0f);
    EXPECT_FLOAT_EQ(linear.get_curve_factor(), 0.0f);
}

TEST(dsp_modifier, what_a_routing_row_shows) {
    // (source, destination) -> curve applies, end shown, start shown, key range shown.
    const struct {
        int32_t source, destination;
        bool curve, end, start, keys;
    } rows[] = {
        {source_velocity, 0, false, false, false, false},       {source_glide, 1, false, false, false, false},
        {source_fix_value, 2, false, true, false, false},       {source_fix_value, 31, false, true, true, false},
        {source_lfo, 2, false, true, false, false},             {source_lfo, 17, false, true, true, false},
        {source_note_off, 2, true, true, true, false},          {source_velocity, 35, false, true, true, false},
        {source_key_distance, 2, true, true, true, true},       {source_key_up, 31, false, true, true, false},
        {source_step_sequencer_pro, 2, false, true, true, false},
    };
    for (const auto& r : rows) {
        dsp_modifier m;
        m.set_source_kind(r.source);
        m.set_destination(r.destination);
        EXPECT_EQ(m.curve_applies(), r.curve) << r.source << " " << r.destination;
        EXPECT_EQ(m.shows_end_value(), r.end) << r.source << " " << r.destination;
        EXPECT_EQ(m.shows_start_value(), r.start) << r.source << " " << r.destination;
        EXPECT_EQ(m.shows_key_range(), r.keys) << r.source << " " << r.destination;
    }
    dsp_modifier fixed;
    fixed.set_source_kind(source_velocity);
    fixed.set_destination(2);
    fixed.set_flags(modifier_upper_fixed);
    EXPECT_FALSE(fixed.end_value_editable());
    EXPECT_TRUE(fixed.start_value_editable());
}
