#include "voice/active_voices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/containers/fifo_stack.h"
#include "modulation/ramp_mod.h"
#include "voice/legato.h"
#include "voice/sample_release_target.h"
#include "voice/voice_fixture.h"

namespace {

using dsp::sampler::active_voices_ex;
using dsp::sampler::voice;
using testing_support::zone_fixture;

// The frame of the note that meets the limits: after the voices' start (their start delay).
constexpr int64_t pusher = 200;

struct voice_row {
    int32_t event;
    uint8_t key;
    int32_t group;
    bool alive = true;
    int32_t zone = 1;
};

// Voices added oldest first, so the list runs newest first as voice preparation leaves it.
struct list_fixture {
    explicit list_fixture(const std::vector<voice_row>& rows) : z(1000, 1) {
        for (const voice_row& r : rows) add(r);
    }
    void add(const voice_row& r) {
        auto s = zone_fixture::settings();
        s.note_event_number = r.event;
        s.limit_key = r.key;
        s.group_number = r.group;
        s.zone_id = r.zone;
        s.start_delay = 100;
        auto v = z.make(s);
        if (!r.alive) v->note_off(0, 10); // before its start: ends at once
        voices.add(std::move(v));
    }
    // Released flags, oldest voice first.
    std::string released() {
        std::string out;
        for (voice& v : voices.get_list()) out.insert(out.begin(), v.is_released() ? 'R' : '-');
        return out;
    }
    // Fade flags of the given reason, oldest voice first (the order of the rows).
    std::string fades(voice::fade_reason reason) {
        std::string out;
        for (voice& v : voices.get_list()) out.insert(out.begin(), v.is_fading(reason) ? 'F' : '-');
        return out;
    }
    zone_fixture z;
    active_voices_ex voices;
};

TEST(ActiveVoices, LimitScansFadeTheOldestBeyondTheCount) {
    const std::vector<voice_row> five_events = {{1, 60, 1}, {2, 60, 1}, {3, 60, 1}, {4, 60, 1}, {5, 60, 1}};
    struct limit_case {
        const char* what;
        std::vector<voice_row> rows;
        std::function<void(active_voices_ex&)> run;
        voice::fade_reason reason;
        std::string expected; // oldest first
    };
    const std::vector<limit_case> cases = {
        {"layer 2 of 5", five_events, [](active_voices_ex& a) { a.limit_voices(pusher, 2, 100); }, voice::fade_voice_limit,
         "FFF--"},
        {"layer 1025 = no limit", five_events, [](active_voices_ex& a) { a.limit_voices(pusher, 1025, 100); },
         voice::fade_voice_limit, "-----"},
        {"layer: dead voices neither counted nor faded",
         {{1, 60, 1}, {2, 60, 1, false}, {3, 60, 1}, {4, 60, 1, false}, {5, 60, 1}},
         [](active_voices_ex& a) { a.limit_voices(pusher, 2, 100); }, voice::fade_voice_limit, "F----"},
        {"key 1: the newest event's two voices stay",
         {{1, 60, 1}, {2, 60, 1}, {2, 60, 1}}, [](active_voices_ex& a) { a.limit_key_voices(pusher, 60, 1, 100); },
         voice::fade_key_limit, "F--"},
        {"key: other keys are not counted",
         {{1, 60, 1}, {2, 61, 1}, {3, 60, 1}, {4, 62, 1}}, [](active_voices_ex& a) { a.limit_key_voices(pusher, 60, 1, 100); },
         voice::fade_key_limit, "F---"},
        {"key 4 of 5 events", five_events, [](active_voices_ex& a) { a.limit_key_voices(pusher, 60, 4, 100); },
         voice::fade_key_limit, "F----"},
        {"key 1025", five_events, [](active_voices_ex& a) { a.limit_key_voices(pusher, 60, 1025, 100); }, voice::fade_key_limit,
         "-----"},
        {"section polyphony: one event on two keys counts twice",
         {{1, 60, 7}, {2, 60, 7}, {2, 64, 7}}, [](active_voices_ex& a) { a.limit_section_voices(pusher, 7, 2, 100); },
         voice::fade_group_limit, "F--"},
        {"section polyphony: other sections are not counted",
         {{1, 60, 7}, {2, 61, 8}, {3, 62, 7}}, [](active_voices_ex& a) { a.limit_section_voices(pusher, 7, 1, 100); },
         voice::fade_group_limit, "F--"},
        {"section voices per key",
         {{1, 60, 7}, {2, 60, 8}, {3, 60, 7}, {4, 61, 7}, {5, 60, 7}},
         [](active_voices_ex& a) { a.limit_section_key_voices(pusher, 60, 7, 1, 100); }, voice::fade_key_group_limit, "F-F--"},
    };
    for (const limit_case& c : cases) {
        list_fixture f(c.rows);
        c.run(f.voices);
        EXPECT_EQ(f.fades(c.reason), c.expected) << c.what;
    }
}

// The voices start at frame 100 (their start delay): a note before or at that frame pushes the
// oldest out before it has sounded, so it ends unheard and leaves the list before the render;
// a later note lets it sound up to its frame and fade from there.
TEST(ActiveVoices, AVoicePushedOutBeforeItSoundsEndsUnheardAndOneThatSoundedFadesFromThePushersFrame) {
    struct row {
        int64_t pusher;
        bool fades;
        std::size_t left; // voices listed after the drop
    };
    const row rows[] = {{0, false, 1}, {99, false, 1}, {100, false, 1}, {101, true, 2}, {5000, true, 2}};
    for (const row& r : rows) {
        SCOPED_TRACE("a note at frame " + std::to_string(r.pusher));
        for (int limit = 0; limit < 2; ++limit) {
            list_fixture f({{1, 60, 1}, {2, 60, 1}});
            if (limit == 0) f.voices.limit_voices(r.pusher, 1, 100);
            else f.voices.limit_key_voices(r.pusher, 60, 1, 100);
            voice& oldest = *std::prev(f.voices.get_list().end());
            EXPECT_EQ(oldest.is_alive(), r.fades);
            EXPECT_EQ(oldest.is_fading(voice::fade_voice_limit) || oldest.is_fading(voice::fade_key_limit), r.fades);
            if (r.fades) {
                // Counted from the voice's first frame.
                const auto& fade = static_cast<const dsp::modifier::delay_ramp_mod&>(*oldest.get_volume_list().begin());
                EXPECT_EQ(fade.get_delay_left(), uint64_t(r.pusher - 100));
            }
            f.voices.drop_ended_before_render();
            EXPECT_EQ(f.voices.get_list().size(), r.left);
            EXPECT_TRUE(f.voices.get_list().front().is_alive()) << "the pushing note's voice stays";
        }
    }
}

TEST(ActiveVoices, AFadeIsAddedOncePerReasonButAnotherLimitMayAddItsOwn) {
    list_fixture f({{1, 60, 1}, {2, 60, 1}});
    f.voices.limit_voices(pusher, 1, 100);
    f.voices.limit_voices(pusher, 1, 100);
    voice& oldest = *std::prev(f.voices.get_list().end());
    EXPECT_EQ(oldest.get_volume_list().size(), 1u);
    f.voices.limit_key_voices(pusher, 60, 1, 100);
    EXPECT_EQ(oldest.get_volume_list().size(), 2u);
    EXPECT_EQ(f.voices.get_list().front().get_volume_list().size(), 0u) << "the new note is never faded";
}

TEST(ActiveVoices, LegatoFadeAndNoteBroadcasts) {
    list_fixture f({{1, 60, 1}, {2, 60, 2}, {3, 61, 1}, {4, 60, 1, false}});
    dsp::sampler::legato definition("l", 0);
    f.voices.fade_out_for_legato(5, definition, 60, 1);
    EXPECT_EQ(f.fades(voice::fade_legato), "F--F") << "alive or not, key and section both match";

    // Key 60's voice in a legato fade is skipped; the dead one was released already.
    f.voices.note_off_key(60, 64, 0);
    std::string released;
    for (voice& v : f.voices.get_list()) released.insert(released.begin(), v.is_released() ? 'R' : '-');
    EXPECT_EQ(released, "-R-R");

    f.voices.all_notes_off();
    released.clear();
    for (voice& v : f.voices.get_list()) released.insert(released.begin(), v.is_released() ? 'R' : '-');
    EXPECT_EQ(released, "RRRR");
}

// A key's release reaches exactly the voices of that key still listed, whichever of them left
// before (the newest, the oldest, one between) and whichever came after.
TEST(ActiveVoices, AKeysReleaseFindsItsVoicesAfterRemovalsAndLaterStarts) {
    struct release_case {
        const char* what;
        std::vector<voice_row> before; // the dead ones leave before the release
        std::vector<voice_row> after;  // started after they left
        uint8_t key;
        std::string expected; // the voices left, oldest first
    };
    const std::vector<release_case> cases = {
        {"newest, middle and oldest of the key gone",
         {{1, 60, 1, false}, {2, 60, 1}, {3, 61, 1}, {4, 60, 1, false}, {5, 60, 1}, {6, 60, 1, false}},
         {{7, 60, 1}, {8, 62, 1}}, 60, "R-RR-"},
        {"another key between them", {{1, 61, 1}, {2, 60, 1, false}, {3, 61, 1}}, {{4, 61, 1}}, 61, "RRR"},
        {"every voice of the key gone, then a new one", {{1, 60, 1, false}, {2, 60, 1, false}, {3, 64, 1}},
         {{4, 60, 1}}, 60, "-R"},
        {"a key with no voice", {{1, 60, 1}}, {}, 0, "-"},
        {"the highest limit key", {{1, 255, 1}, {2, 255, 1, false}}, {{3, 255, 1}}, 255, "RR"},
    };
    for (const release_case& c : cases) {
        list_fixture f(c.before);
        f.voices.remove_finished();
        for (const voice_row& r : c.after) f.add(r);
        f.voices.note_off_key(c.key, 64, 0);
        EXPECT_EQ(f.released(), c.expected) << c.what;
    }
}

// A release queue that records hand-offs and refuses pushes beyond its room.
struct recording_queue : dsp::sampler::sample_release_target {
    explicit recording_queue(std::size_t room) : room(room) {}
    void push(audio::audio_sample_source* sample) override {
        if (held.size() == room)
            throw Container::error::fifo_stack_overflow("fifo_stack::push() stack is full! cannot append anything!");
        held.emplace_back(sample);
    }
    std::size_t room;
    std::vector<audio::counted_hold<audio::audio_sample_source>> held;
};

TEST(ActiveVoices, QueriesAndRemovalHandTheSamplesOver) {
    recording_queue queue(2);
    {
        list_fixture f({{1, 60, 1, true, 3}, {2, 60, 1, false, 4}, {3, 61, 1, true, 5}});
        f.voices.set_release_queue(&queue);
        EXPECT_EQ(f.voices.count_active(), 2);
        EXPECT_TRUE(f.voices.is_zone_playing(4)) << "any voice of the list, dead or alive";
        EXPECT_FALSE(f.voices.is_zone_playing(9));
        EXPECT_EQ(f.voices.get_active_count(), 0) << "nothing published yet";
        f.voices.publish_snapshot();
        EXPECT_EQ(f.voices.get_active_count(), 2);
        EXPECT_TRUE(f.voices.was_zone_playing(5));
        EXPECT_FALSE(f.voices.was_zone_playing(9));

        f.voices.remove_finished();
        EXPECT_EQ(f.voices.get_list().size(), 2u);
        EXPECT_EQ(queue.held.size(), 1u);

        // The queue has room for one more: the removal still takes every voice.
        f.voices.remove_all();
        EXPECT_TRUE(f.voices.get_list().empty());
        EXPECT_EQ(queue.held.size(), 2u);
        EXPECT_EQ(f.voices.get_lost_hand_offs(), 1u);
        queue.held.clear();
        zone_fixture untouched(1000, 1);
        EXPECT_EQ(f.z.source.get_reference_count(), untouched.source.get_reference_count())
            << "the voices took their references with them";
    }
    active_voices_ex empty;
    EXPECT_FALSE(empty.is_zone_playing(0));
    EXPECT_EQ(empty.count_active(), 0);
}

} // namespace
