#include "voice/voice.h"

#include <gtest/gtest.h>

#include <memory>

#include "fx/core/test_modifiers.h"
#include "platform/pitchtime/allocation_probe.h"
#include "modulation/ramp_mod.h"
#include "voice/voice_fixture.h"

namespace {

using dsp::modifier::line_modifier;
using dsp::modifier::status_constant;
using dsp::sampler::voice;
using testing_support::zone_fixture;

TEST(Voice, ConstructionStoresTheNoteAndMapsThePlayModes) {
    zone_fixture z(1000, 1);
    auto s = zone_fixture::settings(voice::mode_last_note_off);
    s.time_offset = 12;
    s.start_delay = 30;
    s.note_event_number = 7;
    s.group_number = 3;
    s.delay_destination_frames = 100;
    const auto v = z.make(s);
    EXPECT_TRUE(v->is_alive());
    EXPECT_FALSE(v->is_released());
    EXPECT_EQ(v->get_play_mode(), voice::mode_note_off) << "7 is stored as 4";
    EXPECT_EQ(v->get_note_on_offset(), 12);
    EXPECT_EQ(v->get_frames_until_start(), 42u);
    EXPECT_EQ(v->get_note_event_number(), 7);
    EXPECT_EQ(v->get_group_number(), 3);
    EXPECT_EQ(z.part.get_play_count(), 1) << "the reader counts the play";

    // The preview form plays 4 and 7 at once, with the note-on at frame 0 and tempo 1.
    for (int32_t mode : {voice::mode_note_off, voice::mode_last_note_off}) {
        s.play_mode = mode;
        s.tempo_factor = 2.0f;
        const voice preview(voice::preview_range{}, s, z.part);
        EXPECT_EQ(preview.get_play_mode(), voice::mode_one_shot);
        EXPECT_EQ(preview.get_frames_until_start(), 30u);
        EXPECT_EQ(preview.get_tempo_factor(), 1.0f);
    }
    // The short form: any source; the delay is the frames until start.
    s.play_mode = voice::mode_last_note_off;
    const voice short_form(s, &z.source);
    EXPECT_EQ(short_form.get_play_mode(), voice::mode_note_off);
    EXPECT_EQ(short_form.get_frames_until_start(), 30u);
    EXPECT_EQ(short_form.get_note_on_offset(), 0);
}

TEST(Voice, NoteOffReachesTheModifiersOnlyInTheReleasingModes) {
    struct row {
        int32_t mode;
        bool reaches;
    };
    for (const row r : {row{0, false}, row{1, true}, row{2, true}, row{3, false}, row{5, true}, row{6, true}}) {
        zone_fixture z(1000, 1);
        auto s = zone_fixture::settings(r.mode);
        s.delay_destination_frames = 100;
        s.start_delay = 40;
        line_modifier::record log; // outlives the voice, whose modifiers count into it
        const auto v = z.make(s);
        v->get_volume_list().add(std::make_unique<line_modifier>(status_constant, 1.0f, 0.0f, &log));
        v->get_filter().get_cutoff_modifiers().add(std::make_unique<line_modifier>(status_constant, 1.0f, 0.0f, &log));
        v->note_off(0, 50);
        EXPECT_TRUE(v->is_released()) << r.mode;
        EXPECT_TRUE(v->is_alive()) << r.mode;
        EXPECT_EQ(log.note_offs, r.reaches ? 2 : 0) << r.mode;
        if (r.reaches) {
            EXPECT_EQ(log.last_note_off, 50 - 40 + 100) << "in the modifiers' own time";
        }
    }
}

TEST(Voice, NoteOffTimes) {
    zone_fixture z(1000, 1);
    auto s = zone_fixture::settings(voice::mode_sample);
    s.time_offset = 20;
    s.start_delay = 200;
    s.delay_destination_frames = 50;
    {
        // Before the voice's own note-on: an earlier note's release.
        const auto v = z.make(s);
        v->note_off(0, 19);
        EXPECT_FALSE(v->is_released());
        EXPECT_TRUE(v->is_alive());
    }
    {
        // More than the delay-destination frames before the sample start: over at once.
        line_modifier::record log;
        const auto v = z.make(s);
        v->get_pitch_list().add(std::make_unique<line_modifier>(status_constant, 0.0f, 0.0f, &log));
        v->note_off(0, 100); // 100 - 220 + 50 < 0
        EXPECT_TRUE(v->is_released());
        EXPECT_FALSE(v->is_alive());
        EXPECT_EQ(log.last_note_off, 0);
    }
    {
        const auto v = z.make(s);
        v->note_off(0, 170); // exactly 0
        EXPECT_TRUE(v->is_alive());
    }
}

TEST(Voice, NextNoteOnIsPassedOnWhenLaterThanTheNoteOn) {
    zone_fixture z(1000, 1);
    auto s = zone_fixture::settings();
    s.time_offset = 10;
    s.start_delay = 100;
    s.delay_destination_frames = 5;
    line_modifier::record log;
    const auto v = z.make(s);
    for (auto* list : {&v->get_pitch_list(), &v->get_volume_list(), &v->get_pan_list(), &v->get_tempo_list(),
                       &v->get_filter().get_resonance_modifiers()})
        list->add(std::make_unique<line_modifier>(status_constant, 1.0f, 0.0f, &log));
    v->next_note_on(64, 90, 10);
    EXPECT_EQ(log.next_note_ons, 0) << "not later than the note-on";
    v->next_note_on(64, 90, 50);
    EXPECT_EQ(log.next_note_ons, 5);
    EXPECT_EQ(log.last_words[0], 64);
    EXPECT_EQ(log.last_words[1], 90);
    EXPECT_EQ(log.last_words[2], 0) << "50 - 110 + 5 is raised to 0";
    v->next_note_on(64, 90, 200);
    EXPECT_EQ(log.last_words[2], 200 - 110 + 5);
}

TEST(Voice, NoteOffModeWaitsAndThenPlaysAsOneShot) {
    zone_fixture z(4096, 1);
    auto s = zone_fixture::settings(voice::mode_note_off);
    s.delay_destination_frames = 16;
    const auto v = z.make(s);
    testing_support::render_record out(0, 256, 3);
    out.render(*v);
    out.render(*v);
    for (std::size_t k = 0; k < 512; ++k) ASSERT_EQ(out(0, k), 0.0f) << k;
    v->note_off(0, 100);
    EXPECT_EQ(v->get_play_mode(), voice::mode_one_shot);
    EXPECT_FALSE(v->is_released());
    EXPECT_EQ(v->get_frames_until_start(), 116u);
    out.render(*v);
    for (std::size_t k = 512; k < 512 + 116; ++k) ASSERT_EQ(out(0, k), 0.0f) << k;
    EXPECT_EQ(out(0, 512 + 116), z.source.at(0, 0));
}

TEST(Voice, FadeOutsAreGuardedOnePerReason) {
    zone_fixture z(1000, 1);
    auto s = zone_fixture::settings();
    s.delay_destination_frames = 40;
    const auto v = z.make(s);
    v->fade_out_for_voice_limit(0, 1000);
    v->fade_out_for_voice_limit(0, 1000);
    EXPECT_EQ(v->get_volume_list().size(), 1u) << "a second voice-limit request does nothing";
    v->fade_out_for_key_limit(0, 500);
    EXPECT_EQ(v->get_volume_list().size(), 2u) << "another reason adds its own ramp";
    v->fade_out_for_group_limit(0, 500);
    v->fade_out_for_key_group_limit(0, 500);
    v->fade_out_for_legato(10, 300, 50.0f);
    v->fade_out_for_legato(10, 300, 50.0f);
    EXPECT_EQ(v->get_volume_list().size(), 5u);
    for (auto r : {voice::fade_voice_limit, voice::fade_key_limit, voice::fade_group_limit, voice::fade_key_group_limit,
                   voice::fade_legato})
        EXPECT_TRUE(v->is_fading(r));

    auto it = v->get_volume_list().begin();
    const auto& first = static_cast<const dsp::modifier::delay_ramp_mod&>(*it);
    EXPECT_EQ(first.get_delay_left(), 40u);
    for (int i = 0; i < 4; ++i) ++it;
    EXPECT_EQ(static_cast<const dsp::modifier::delay_ramp_mod&>(*it).get_delay_left(), 50u) << "legato: + offset";
}

TEST(Voice, FollowersCombineTheirParameters) {
    zone_fixture z(1000, 1);
    const auto v = z.make(zone_fixture::settings());
    EXPECT_EQ(v->get_volume_follower().get_current(), 1.0f);
    EXPECT_EQ(v->get_pitch_follower().get_current(), 1.0f);
    EXPECT_EQ(v->get_pan_follower().get_current(), 0.0f);

    dsp::values::straight_float<-100, 100, 1> a(30.0f), b(-10.0f);
    EXPECT_TRUE(v->follow_pan(a));
    EXPECT_TRUE(v->follow_pan(b));
    v->update_pan_follower();
    EXPECT_FLOAT_EQ(v->get_pan_follower().get_target(), 0.2f);
    EXPECT_EQ(v->get_pan_follower().get_frames_left(), 1764u);
    v->update_pan_follower();
    EXPECT_EQ(v->get_pan_follower().get_frames_left(), 1764u) << "the same target does not restart the ramp";

    dsp::values::volume<-120, 12, 10> loud(0.0f);
    for (uint32_t i = 0; i < dsp::sampler::voice_follower<dsp::values::volume_dsp_base>::capacity; ++i)
        EXPECT_TRUE(v->follow_volume(loud));
    EXPECT_FALSE(v->follow_volume(loud)) << "full: refused, nothing allocated";
}

// Plain and pitch-and-time voices alike: the synthesis and its scratch come from pools reserved
// with the voices (a pitch-and-time voice took its scratch from the heap and gave it back there).
TEST(Voice, AReservedPoolBuildsAndDropsVoicesWithoutTheHeap) {
    for (bool pitch_and_time : {false, true}) {
        zone_fixture z(6000, 2);
        if (pitch_and_time) z.part.set_elastique_mode(1);
        voice::reserve_pool(4);
        ASSERT_TRUE(voice::can_start(z.part));
        const auto s = zone_fixture::settings();
        std::size_t allocations = 0, frees = 0;
        {
            pitchtime_fixture::allocation_probe probe;
            for (int i = 0; i < 8; ++i) {
                auto v = z.make(s);
                EXPECT_EQ(v->has_synthesis(), pitch_and_time);
                EXPECT_TRUE(v->is_alive());
            }
            allocations = probe.count();
            frees = probe.frees();
        }
        EXPECT_EQ(allocations, 0u) << (pitch_and_time ? "pitch and time" : "plain");
        EXPECT_EQ(frees, 0u) << (pitch_and_time ? "pitch and time" : "plain");
    }
}

} // namespace
