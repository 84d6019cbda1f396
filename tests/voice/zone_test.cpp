#include "voice/zone.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "base/chunks/chunk.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "voice/voice_sources.h"
#include "voice/voice_test_sources.h"

namespace {

using dsp::sampler::region_setting_value;
using dsp::sampler::zone;
using dsp::sampler::zone_ptr;
using dsp::sampler::zone_sample;
using dsp::sampler::zone_settings;
using dsp::sampler::zone_vector;

zone_settings settings(int32_t velocity_low = 30, int32_t velocity_high = 100) {
    zone_settings s;
    s.id = 7;
    s.root_key = 60;
    s.key_low = 48;
    s.key_high = 72;
    s.velocity_low = velocity_low;
    s.velocity_high = velocity_high;
    s.name = "piano C4";
    s.play_mode = zone::play_sample;
    return s;
}

zone_ptr audio_zone(const zone_settings& s = settings()) {
    const zone_sample part(nullptr);
    return zone_ptr(new zone(s, part));
}

zone_ptr midi_zone(const zone_settings& s = settings()) {
    midi::midi_region_ex region;
    region.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);
    return zone_ptr(new zone(s, region, nullptr));
}

chunks::chunk chunk_of(const std::string& whole) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
    chunks::mutable_chunk out(chunks::load_tag(bytes));
    out.append_data(bytes + 8, whole.size() - 8);
    return out;
}

uint32_t be32(const std::string& s, std::size_t at) { return chunks::read_be32(reinterpret_cast<const uint8_t*>(s.data()) + at); }
void put_be32(std::string& s, std::size_t at, uint32_t v) { chunks::write_be32(reinterpret_cast<uint8_t*>(s.data()) + at, v); }
void put_float(std::string& s, std::size_t at, float v) { put_be32(s, at, std::bit_cast<uint32_t>(v)); }

TEST(Zone, KeySettersClampAndKeepTheSpan) {
    struct row {
        const char* what;
        void (zone::*set)(int32_t) noexcept;
        int32_t argument;
        int32_t root, low, high, span;
    };
    const row rows[] = {
        {"root below -1", &zone::set_root_key, -5, -1, 48, 72, 24},
        {"root above 127", &zone::set_root_key, 200, 127, 48, 72, 24},
        {"root -1 kept", &zone::set_root_key, -1, -1, 48, 72, 24},
        {"low above high", &zone::set_key_low, 90, 60, 72, 72, 0},
        {"low below 0", &zone::set_key_low, -3, 60, 0, 72, 72},
        {"high below low", &zone::set_key_high, 10, 60, 48, 48, 0},
        {"high above 127", &zone::set_key_high, 300, 60, 48, 127, 79},
    };
    for (const row& r : rows) {
        const zone_ptr z = audio_zone();
        ((*z).*r.set)(r.argument);
        EXPECT_EQ(z->get_root_key(), r.root) << r.what;
        EXPECT_EQ(z->get_key_low(), r.low) << r.what;
        EXPECT_EQ(z->get_key_high(), r.high) << r.what;
        EXPECT_EQ(z->get_key_span(), r.span) << r.what;
    }
}

TEST(Zone, VelocitySettersFadesAndTheEffectiveWindow) {
    enum op { fade_high, fade_low, velocity_low, velocity_high, invert };
    struct row {
        const char* what;
        int32_t low, high;
        std::vector<std::pair<op, int32_t>> steps;
        int32_t want_low, want_high, want_fade_low, want_fade_high, window_first, window_last;
    };
    const row rows[] = {
        {"fade high limited by the room above", 30, 100, {{fade_high, 50}}, 30, 100, 0, 27, 30, 127},
        {"fade low limited by velocity low", 30, 100, {{fade_low, 50}}, 30, 100, 30, 0, 0, 100},
        {"no room above 127", 30, 127, {{fade_high, 20}}, 30, 127, 0, 0, 30, 127},
        {"no room below 0", 0, 100, {{fade_low, 20}}, 0, 100, 0, 0, 0, 100},
        {"both fades inside", 30, 100, {{fade_low, 10}, {fade_high, 5}}, 30, 100, 10, 5, 20, 105},
        {"velocity low above high", 30, 100, {{velocity_low, 120}}, 100, 100, 0, 0, 100, 100},
        {"velocity high below low", 30, 100, {{velocity_high, 5}}, 30, 30, 0, 0, 30, 30},
        {"raising velocity high cuts the fade", 30, 100, {{fade_high, 20}, {velocity_high, 120}}, 30, 120, 0, 7, 30, 127},
        {"lowering velocity low cuts the fade", 30, 100, {{fade_low, 25}, {velocity_low, 10}}, 10, 100, 10, 0, 0, 100},
        {"invert 10..40", 10, 40, {{fade_low, 5}, {fade_high, 50}, {invert, 0}}, 87, 117, 5, 10, 82, 127},
        {"invert 0..127 changes nothing", 0, 127, {{invert, 0}}, 0, 127, 0, 0, 0, 127},
        {"negative fade is 0", 30, 100, {{fade_high, -4}}, 30, 100, 0, 0, 30, 100},
    };
    for (const row& r : rows) {
        const zone_ptr z = audio_zone(settings(r.low, r.high));
        for (const auto& [what, value] : r.steps) {
            switch (what) {
            case fade_high: z->set_velocity_fade_high(value); break;
            case fade_low: z->set_velocity_fade_low(value); break;
            case velocity_low: z->set_velocity_low(value); break;
            case velocity_high: z->set_velocity_high(value); break;
            case invert: z->invert_velocity_range(); break;
            }
        }
        EXPECT_EQ(z->get_velocity_low(), r.want_low) << r.what;
        EXPECT_EQ(z->get_velocity_high(), r.want_high) << r.what;
        EXPECT_EQ(z->get_fade_low(), r.want_fade_low) << r.what;
        EXPECT_EQ(z->get_fade_high(), r.want_fade_high) << r.what;
        EXPECT_EQ(z->get_window_low(), r.window_first) << r.what;
        EXPECT_EQ(z->get_window_low() + z->get_window_span(), r.window_last) << r.what;
        EXPECT_FALSE(z->contains_velocity(r.window_first - 1)) << r.what;
        EXPECT_TRUE(z->contains_velocity(r.window_first)) << r.what;
        EXPECT_TRUE(z->contains_velocity(r.window_last)) << r.what;
        EXPECT_FALSE(z->contains_velocity(r.window_last + 1)) << r.what;
    }
}

TEST(Zone, ConstructorClampsValuesButTakesTheWindowFromTheArguments) {
    zone_settings s = settings();
    s.velocity_low = -10;
    s.velocity_high = 140;
    s.fade_low = 5;
    s.fade_high = 200;
    s.pan = 250.0f;
    s.fade_low_curve = -300.0f;
    s.volume_db = 40.0f;
    const zone_ptr z = audio_zone(s);
    EXPECT_EQ(z->get_velocity_low(), 0);
    EXPECT_EQ(z->get_velocity_high(), 127);
    EXPECT_EQ(z->get_fade_high(), 127);
    EXPECT_FLOAT_EQ(z->pan().get(), 100.0f);
    EXPECT_FLOAT_EQ(z->fade_low_curve().get(), -100.0f);
    EXPECT_FLOAT_EQ(z->volume().get_db(), 12.0f);
    EXPECT_EQ(z->get_window_low(), -15);
    EXPECT_EQ(z->get_window_span(), 140 + 200 + 15);
    EXPECT_EQ(z->get_reference_count(), 1u);
}

TEST(Zone, MidiFileZoneKeepsFadesAndSection) {
    const zone_ptr z = midi_zone();
    EXPECT_TRUE(z->is_midi_file());
    ASSERT_NE(z->region(), nullptr);
    z->set_velocity_fade_high(10);
    z->set_velocity_fade_low(10);
    z->set_section(5);
    EXPECT_EQ(z->get_fade_high(), 0);
    EXPECT_EQ(z->get_fade_low(), 0);
    EXPECT_EQ(z->get_section_id(), 0);
    z->set_velocity_low(50);
    EXPECT_EQ(z->get_window_low(), 50);
    // The MIDI-file bit is fixed.
    z->set_flag(zone::flag_midi_file, false);
    EXPECT_TRUE(z->is_midi_file());
}

TEST(Zone, PlayModesGiveTheSamplePartItsLoopMode) {
    const int32_t loop_modes[] = {0, 0, 1, 0, 0, 0, 2, 0};
    const zone_ptr z = audio_zone();
    for (int32_t mode = 0; mode < 8; ++mode) {
        z->set_play_mode(mode);
        EXPECT_EQ(z->get_play_mode(), mode);
        EXPECT_EQ(z->sample().get_loop().get_mode(), loop_modes[mode]) << mode;
    }
    z->set_play_mode(42);
    EXPECT_EQ(z->get_play_mode(), 7);
    EXPECT_STREQ(zone::play_mode_text(6), "loop forward/backward");
    EXPECT_STREQ(zone::play_mode_text(9), "");
}

TEST(Zone, RegionSettingScaleRoundTripsEveryPosition) {
    for (int32_t position = 0; position < zone::region_positions; ++position)
        EXPECT_EQ(zone::region_position_of_code(zone::region_code_of_position(position)), position);
    const struct {
        int32_t code;
        float value;
    } reads[] = {{0, 1.0f}, {-1, 0.0f}, {13, 20.0f / 39.0f}, {38, 35.0f / 39.0f}, {99, 35.0f / 39.0f}, {-7, 0.0f}};
    const zone_ptr z = midi_zone();
    for (const auto& r : reads) {
        z->region()->delay = r.code;
        EXPECT_EQ(z->get_region_setting(0), (region_setting_value{9, r.value})) << r.code;
    }
    z->set_region_setting(1, 0.5f);
    EXPECT_EQ(z->region()->grid, 13);
    z->set_region_setting(0, 2.0f);
    EXPECT_EQ(z->region()->delay, 0);
    EXPECT_EQ(z->get_region_setting(2), region_setting_value{});
    const zone_ptr a = audio_zone();
    EXPECT_EQ(a->get_region_setting(0), region_setting_value{});
    a->set_region_setting(0, 0.5f); // nothing to change, and no crash
}

TEST(ZoneVector, FindsZonesByIdForRegionSettingsAndSelects) {
    zone_vector v;
    zone_settings s = settings();
    s.id = 3;
    v.push_back(audio_zone(s));
    s.id = 4;
    v.push_back(midi_zone(s));
    v[1]->region()->delay = 0;
    EXPECT_EQ(v.get_region_setting(4, 0), (region_setting_value{9, 1.0f}));
    EXPECT_EQ(v.get_region_setting(99, 0), region_setting_value{});
    v.set_region_setting(4, 0, 0.0f);
    EXPECT_EQ(v[1]->region()->delay, -1);
    v.set_region_setting(99, 0, 1.0f);

    v[0]->set_flag(zone::flag_selected, true);
    v[0]->set_velocity_low(10);
    v[0]->set_velocity_high(40);
    v.invert_selected_velocity_ranges();
    EXPECT_EQ(v[0]->get_velocity_low(), 87);
    EXPECT_EQ(v[1]->get_velocity_low(), 30);
    v.deselect_all();
    EXPECT_FALSE(v[0]->is_selected());
}

TEST(ZoneVector, CopiesAreNewZonesWithOneReference) {
    zone_vector v{audio_zone(), midi_zone()};
    v[1]->set_flag(zone::flag_selected, true);
    EXPECT_TRUE(dsp::sampler::copy_selected_zones(zone_vector{audio_zone()}).empty());
    const zone_vector all = dsp::sampler::copy_all_zones(v);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0].get(), v[0].get());
    EXPECT_EQ(all[0]->get_reference_count(), 1u);
    EXPECT_EQ(all[0]->get_id(), v[0]->get_id());
    const zone_vector selected = dsp::sampler::copy_selected_zones(v);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(selected[0]->is_midi_file());
    // The region is the copy's own.
    EXPECT_NE(selected[0]->region(), v[1]->region());
    EXPECT_EQ(selected[0]->region()->get_events(), v[1]->region()->get_events());
}

// ---- the "zone" chunk ----

TEST(ZoneChunk, RecordLayoutOfAnAudioZone) {
    zone_settings s = settings();
    s.name = std::string(40, 'n');
    s.flags = 0x1 | 0x10 | 0x1000;
    s.play_mode = zone::play_loop_forward;
    s.section_id = 12;
    s.root_key = -1;
    s.volume_db = -6.0f;
    const zone_ptr z = audio_zone(s);
    z->sample().tempo().set(128.5f);
    std::string out = "pre";
    const uint64_t n = z->write_raw(out);
    ASSERT_EQ(out.size(), 3 + n);
    const std::string chunk = out.substr(3);
    const uint64_t data = n - 200;
    EXPECT_EQ(chunk.substr(0, 4), "zone");
    EXPECT_EQ(be32(chunk, 4), 192 + data);
    EXPECT_EQ(be32(chunk, 8), 1006u);
    EXPECT_EQ(be32(chunk, 12), 7u);
    EXPECT_EQ(chunk.substr(16, 32), std::string(31, 'n') + '\0');
    EXPECT_EQ(uint8_t(chunk[80]), 0xFF);
    EXPECT_EQ(be32(chunk, 85), 0x1011u);
    EXPECT_EQ(std::bit_cast<float>(be32(chunk, 89)), -6.0f);
    EXPECT_EQ(chunk[121], 2);
    EXPECT_EQ(be32(chunk, 163), 12u);
    EXPECT_EQ(std::bit_cast<float>(be32(chunk, 167)), 128.5f);
    EXPECT_EQ(be32(chunk, 196), 1u);
    EXPECT_EQ(chunk.substr(200, 4), "smpl");

    const zone_ptr back = zone::load(chunk_of(chunk), nullptr);
    EXPECT_EQ(back->get_reference_count(), 1u);
    EXPECT_EQ(back->get_name(), std::string(31, 'n'));
    EXPECT_EQ(back->get_root_key(), -1);
    EXPECT_EQ(back->get_key_low(), 48);
    EXPECT_EQ(back->get_key_high(), 72);
    EXPECT_EQ(back->get_flags(), 0x1011u);
    EXPECT_EQ(back->get_play_mode(), 2);
    EXPECT_EQ(back->get_section_id(), 12);
    EXPECT_FLOAT_EQ(back->volume().get_db(), -6.0f);
    EXPECT_FLOAT_EQ(back->sample().tempo().get(), 128.5f);
    std::string again;
    back->write_raw(again);
    EXPECT_EQ(again, chunk);
}

TEST(ZoneChunk, MidiFileZoneCarriesItsRegion) {
    const zone_ptr z = midi_zone();
    z->region()->grid = 5;
    std::string out;
    const uint64_t n = z->write_raw(out);
    EXPECT_EQ(n, 200 + z->region()->chunk_size());
    EXPECT_EQ(out.substr(200, 4), "terc");
    const zone_ptr back = zone::load(chunk_of(out), nullptr);
    ASSERT_TRUE(back->is_midi_file());
    ASSERT_NE(back->region(), nullptr);
    EXPECT_EQ(back->region()->get_events(), z->region()->get_events());
    EXPECT_EQ(back->region()->grid, 5);
    EXPECT_FALSE(back->sample().has_source());
}

TEST(ZoneChunk, OlderVersionsAreReadWithTheirRules) {
    // Tempo before 1004 is 0; 1004 and 1005 take the record's tempo; from 1006 the part's own.
    const zone_ptr z = audio_zone();
    z->sample().tempo().set(100.0f);
    std::string base;
    z->write_raw(base);
    put_float(base, 167, 140.0f);
    const struct {
        uint32_t version;
        float tempo;
    } tempos[] = {{1000, 0.0f}, {1003, 0.0f}, {1004, 140.0f}, {1005, 140.0f}, {1006, 100.0f}};
    for (const auto& t : tempos) {
        std::string c = base;
        put_be32(c, 8, t.version);
        EXPECT_FLOAT_EQ(zone::load(chunk_of(c), nullptr)->sample().tempo().get(), t.tempo) << t.version;
    }
    put_float(base, 167, 5000.0f);
    put_be32(base, 8, 1004);
    EXPECT_FLOAT_EQ(zone::load(chunk_of(base), nullptr)->sample().tempo().get(), 999.0f);

    // Version 1000: play mode 2 over a forward/backward loop was mode 6.
    const zone_ptr looped = audio_zone();
    looped->set_play_mode(zone::play_loop_forward);
    looped->sample().set_loop_mode(2);
    std::string c;
    looped->write_raw(c);
    for (uint32_t version : {1000u, 1002u}) {
        put_be32(c, 8, version);
        const zone_ptr back = zone::load(chunk_of(c), nullptr);
        EXPECT_EQ(back->get_play_mode(), version == 1000 ? 6 : 2) << version;
        EXPECT_EQ(back->sample().get_loop().get_mode(), 2) << version;
    }

    // Version 1002 MIDI-file zones played at a fixed pitch from their lowest key.
    zone_settings s = settings();
    s.key_low = 36;
    s.key_high = 60;
    std::string m;
    midi_zone(s)->write_raw(m);
    for (uint32_t version : {1002u, 1003u}) {
        put_be32(m, 8, version);
        const zone_ptr back = zone::load(chunk_of(m), nullptr);
        EXPECT_EQ(back->get_root_key(), version == 1002 ? 36 : 60) << version;
        EXPECT_EQ(back->has_flag(zone::flag_fixed_pitch), version == 1002) << version;
    }
}

TEST(ZoneChunk, BadChunksAreRefusedWithTheirMessages) {
    std::string good;
    audio_zone()->write_raw(good);
    struct row {
        const char* what;
        std::string bytes;
        const char* message;
    };
    std::string newer = good;
    put_be32(newer, 8, 1007);
    std::string other = good;
    other.replace(0, 4, "enoz");
    std::string cut = good.substr(0, 150);
    std::string no_data = good.substr(0, 200);
    std::string bad_size = good;
    put_be32(bad_size, 204, 0xFFFFFFF0u);
    std::string wrong_data = good;
    wrong_data.replace(200, 4, "terc");
    const row rows[] = {
        {"newer", newer, "cannot load zone chunk! newer version needed!"},
        {"other tag", other, "not a valid zone chunk!"},
        {"record cut short", cut, nullptr},
        {"no data after the record", no_data, nullptr},
        {"data size past the end", bad_size, nullptr},
        {"region where a sample part belongs", wrong_data, "not a valid sample chunk!"},
    };
    for (const row& r : rows) {
        try {
            zone::load(chunk_of(r.bytes), nullptr);
            ADD_FAILURE() << r.what << ": no error";
        } catch (const err::runtime_error& e) {
            if (r.message) {
                EXPECT_STREQ(e.what(), r.message) << r.what;
            }
        }
    }
}

TEST(ZoneChunk, OutOfRangeBytesAreBounded) {
    std::string c;
    audio_zone()->write_raw(c);
    c[121] = char(-3);
    c[81] = char(-20);
    c[83] = char(-1);
    const zone_ptr low = zone::load(chunk_of(c), nullptr);
    EXPECT_EQ(low->get_play_mode(), 0);
    EXPECT_EQ(low->get_key_low(), 0);
    EXPECT_EQ(low->get_velocity_low(), 0);
    c[121] = 100;
    EXPECT_EQ(zone::load(chunk_of(c), nullptr)->get_play_mode(), 7);
}


// ---- operations over the sample part ----

zone_ptr zone_over(audio::audio_sample_source* source, int32_t play_mode) {
    zone_settings s = settings();
    s.play_mode = play_mode;
    const zone_sample part(source, nullptr, "test");
    return zone_ptr(new zone(s, part));
}

TEST(Zone, UpdatePlayModeFollowsTheSourceLoop) {
    struct row {
        int32_t file_loop, play_mode, want_mode, want_loop;
    };
    const row rows[] = {
        {1, 1, 2, 1}, {2, 1, 6, 2}, {1, 6, 2, 1}, {0, 2, 1, 0}, {0, 6, 1, 0}, {0, 3, 3, 0}, {0, 7, 7, 0},
    };
    for (const row& r : rows) {
        testing_support::paged_test_source source(10000, 1, 4096);
        source.loop = {100, 900, r.file_loop};
        const zone_ptr z = zone_over(&source, r.play_mode);
        z->update_play_mode();
        EXPECT_EQ(z->get_play_mode(), r.want_mode) << r.file_loop << " " << r.play_mode;
        EXPECT_EQ(z->sample().get_loop().get_mode(), r.want_loop) << r.file_loop << " " << r.play_mode;
    }
}

TEST(Zone, ExtendLoopEndByOneFrameWithinTheSample) {
    testing_support::paged_test_source source(1000, 1, 4096);
    const zone_ptr z = zone_over(&source, zone::play_loop_forward);
    z->sample().set_loop(audio::loop_region(1, 100, 500, 0, 0));
    z->extend_loop_end();
    EXPECT_EQ(z->sample().get_loop().get_end(), 501);
    EXPECT_EQ(z->sample().get_source().get_loop_region().get_end(), 501);
    z->sample().set_loop(audio::loop_region(1, 100, 1000, 0, 0));
    z->extend_loop_end();
    EXPECT_EQ(z->sample().get_loop().get_end(), 1000);
    // No loop: nothing changes.
    z->sample().set_loop(audio::loop_region(0, 100, 500, 0, 0));
    z->extend_loop_end();
    EXPECT_EQ(z->sample().get_loop().get_end(), 500);
}

TEST(ZoneVector, NormalizeOnlyTheSelectedZones) {
    std::vector<float> half(1000, 0.5f);
    float* buffers[1] = {half.data()};
    audio::static_buffer_sample_source source(buffers, 1000, 1, 0, 44100.0f);
    zone_vector v{zone_over(&source, 1), zone_over(&source, 1)};
    v[1]->set_flag(zone::flag_selected, true);
    dsp::sampler::normalize_selected_zones(v);
    EXPECT_FLOAT_EQ(v[0]->sample().volume().get_db(), 0.0f);
    EXPECT_FLOAT_EQ(v[1]->sample().volume().get_db(), 6.0f);
}

// ---- voice sources ----

struct recording_sink : dsp::sampler::voice_source_sink {
    std::vector<std::string> calls;
    void add_volume_source(const dsp::values::volume_dsp_base& g) override {
        calls.push_back("volume " + std::to_string(g.get_gain()));
    }
    void add_pitch_source(const dsp::values::pitch_dsp_base& r) override {
        calls.push_back("pitch " + std::to_string(r.get_ratio()));
    }
    void add_pan_source(const dsp::values::straight_float_base& p) override {
        calls.push_back("pan " + std::to_string(p.get()));
    }
    void add_filter_cutoff_modifier(std::unique_ptr<dsp::modifier::value_modifier>) override { calls.push_back("cutoff"); }
    void add_filter_resonance_modifier(std::unique_ptr<dsp::modifier::value_modifier>) override {
        calls.push_back("resonance");
    }
};

TEST(Zone, VoiceSourcesZoneFirstThenSamplePart) {
    zone_settings s = settings();
    s.volume_db = -6.0f;
    s.pitch = 12.0f;
    s.pan = 50.0f;
    const zone_ptr z = audio_zone(s);
    z->sample().pan().set(-25.0f);
    recording_sink sink;
    z->add_voice_sources(sink);
    const std::vector<std::string> want = {"volume 0.500000", "pitch 2.000000", "pan 50.000000",
                                           "volume 1.000000", "pitch 1.000000", "pan -25.000000"};
    EXPECT_EQ(sink.calls, want);
}

} // namespace
