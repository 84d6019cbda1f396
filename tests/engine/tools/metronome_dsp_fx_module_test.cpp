#include "engine/tools/metronome_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "platform/pitchtime/allocation_probe.h"
#include "fx/utility/special_package.h"
#include "fx/utility/utility_test_support.h"

using namespace dsp::sampler;
using fx_test::chunk_of;
using fx_test::saved;
using utility_test::channels;

namespace {
constexpr float k_accent_level = 0.5f;
constexpr float k_unaccented_level = 0.25f;

struct click {
    std::size_t frame;
    bool accent;
};

// Clicks that tell themselves apart: 32 frames of a level each.
class metronome_test : public ::testing::Test {
protected:
    metronome_test() {
        content.add("QW-SP-Metronome Acc", 1, 44100, 32, [](uint32_t, uint64_t) { return k_accent_level; });
        content.add("QW-SP-Metronome Unacc", 1, 44100, 32, [](uint32_t, uint64_t) { return k_unaccented_level; });
        pools = &content.pools();
    }

    // 0 dB for both clicks, so the output shows the files' levels.
    std::unique_ptr<metronome_dsp_fx_module> make(int32_t numerator, int32_t denominator, float tempo,
                                                  int32_t mode = 0, media_synchronization* shared = nullptr) {
        auto m = std::make_unique<metronome_dsp_fx_module>("metronome", 0, fx_open, numerator, denominator, tempo,
                                                           0.0f, 0.0f, mode, pools, shared, nullptr);
        m->set_channel_info(audio_channel_info(1));
        return m;
    }

    // Where a silent input gets a click, block by block; the shared clock (if any) is brought up
    // to date around each block as the project does.
    static std::vector<click> clicks(metronome_dsp_fx_module& m, std::size_t frames, uint32_t block,
                                     media_synchronization* shared = nullptr) {
        channels x = utility_test::constant(2, frames, 0.0f);
        render_buffers ctx(block);
        for (std::size_t at = 0; at < frames; at += block) {
            const auto n = uint32_t(std::min<std::size_t>(block, frames - at));
            if (shared) shared->set_block_size(int32_t(n));
            float* p[2] = {x[0].data() + at, x[1].data() + at};
            m.process_replacing(p, n, ctx);
            if (shared) shared->advance();
        }
        std::vector<click> found;
        for (std::size_t i = 0; i < frames; ++i) {
            if (x[0][i] != 0.0f && (i == 0 || x[0][i - 1] == 0.0f)) found.push_back({i, x[0][i] == k_accent_level});
            EXPECT_EQ(x[0][i], x[1][i]);
        }
        return found;
    }

    utility_test::special_package content;
    quendel::filez::audio_pools* pools = nullptr;
};

// Voices start on frames that are multiples of 4 after their delay.
void expect_beats(const std::vector<click>& found, double frames_per_beat, int32_t beats_per_bar, const char* what) {
    for (std::size_t k = 0; k < found.size(); ++k) {
        const double beat = double(k + 1) * frames_per_beat;
        EXPECT_GE(double(found[k].frame), std::floor(beat)) << what << ", click " << k;
        EXPECT_LE(double(found[k].frame), std::floor(beat) + 3.0) << what << ", click " << k;
        EXPECT_EQ(found[k].accent, (k + 1) % std::size_t(beats_per_bar) == 0) << what << ", click " << k;
    }
}
} // namespace

TEST_F(metronome_test, own_clock_beats_and_accents) {
    struct row {
        const char* what;
        int32_t numerator, denominator;
        float tempo;
        double frames_per_quarter;
        int32_t beats_per_bar;
        std::size_t expected_clicks;
    };
    const std::vector<row> rows = {
        // A click every 22050 frames, the first accent at 4 quarter notes.
        {"4/4 at 120", 4, 4, 120.0f, 22050.0, 4, 9},
        // Beats every half quarter note, an accent every 3 quarter notes.
        {"6/8 at 120", 6, 8, 120.0f, 22050.0, 6, 19},
        {"3/4 at 90", 3, 4, 90.0f, 29400.0, 3, 7},
    };
    for (const row& r : rows) {
        auto m = make(r.numerator, r.denominator, r.tempo);
        ASSERT_TRUE(m->has_clicks());
        EXPECT_DOUBLE_EQ(m->get_frames_per_beat(), r.frames_per_quarter) << r.what;
        const std::vector<click> found = clicks(*m, 44100 * 5, 512);
        EXPECT_EQ(found.size(), r.expected_clicks) << r.what;
        expect_beats(found, r.frames_per_quarter * 4.0 / double(r.denominator), r.beats_per_bar, r.what);
    }
    auto m = make(4, 4, 120.0f);
    clicks(*m, 22050 * 4 + 100, 512);
    EXPECT_EQ(m->get_last_click_kind(), metronome_dsp_fx_module::beat_accent);
}

TEST_F(metronome_test, beats_on_block_bounds_belong_to_the_block_that_ends_there) {
    // Blocks of exactly one beat: each beat lies on a block end and the next block's start.
    auto m = make(4, 4, 120.0f);
    channels x = utility_test::constant(2, 22050, 0.0f);
    render_buffers ctx(22050);
    float* p[2] = {x[0].data(), x[1].data()};
    m->process_replacing(p, 22050, ctx);
    EXPECT_EQ(m->get_voice_count(), 1u); // started for the beat at the block end
    EXPECT_EQ(m->get_beat_kind(), metronome_dsp_fx_module::beat_unaccented);
    EXPECT_EQ(x[0], std::vector<float>(22050, 0.0f));

    const std::vector<click> found = clicks(*m, 22050 * 3, 22050);
    ASSERT_EQ(found.size(), 3u); // no beat twice
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(found[k].frame, k * 22050) << k;
}

TEST_F(metronome_test, shared_clock_by_mode) {
    struct row {
        const char* what;
        int32_t mode;
        media_synchronization::sync_mode shared_mode;
        std::size_t expected_clicks;
    };
    const std::vector<row> rows = {
        {"own clock at 120", 0, media_synchronization::mode_own_tempo, 3},
        {"shared clock at 60", 1, media_synchronization::mode_own_tempo, 1},
        {"mode 3, shared clock on its own tempo: silent", 3, media_synchronization::mode_own_tempo, 0},
    };
    for (const row& r : rows) {
        media_synchronization shared;
        shared.set_tempo(60.0);
        shared.set_mode(r.shared_mode);
        auto m = make(4, 4, 120.0f, r.mode, &shared);
        const std::vector<click> found = clicks(*m, 66250, 441, &shared);
        EXPECT_EQ(found.size(), r.expected_clicks) << r.what;
        // The beat display follows the beats either way.
        EXPECT_EQ(m->get_beat_kind(), metronome_dsp_fx_module::beat_unaccented) << r.what;
    }
}

TEST_F(metronome_test, time_signature_values_are_clamped) {
    struct row {
        int32_t numerator, denominator;
        int32_t numerator_after, denominator_after;
    };
    for (const row& r : std::vector<row>{{4, 3, 4, 4}, {0, 0, 1, 2}, {200, 33, 64, 32}, {7, 16, 7, 16}, {-3, 5, 1, 8}}) {
        auto m = make(r.numerator, r.denominator, 120.0f);
        EXPECT_EQ(m->get_numerator(), r.numerator_after) << r.numerator;
        EXPECT_EQ(m->get_denominator(), r.denominator_after) << r.denominator;
    }
    auto m = make(4, 4, 120.0f);
    m->set_parameter(1, 1.0f / 30.0f); // 3 asked for
    EXPECT_EQ(m->get_denominator(), 4);
    m->set_parameter(0, 1.0f);
    EXPECT_EQ(m->get_numerator(), 64);
    EXPECT_FLOAT_EQ(m->get_parameter(1), 2.0f / 30.0f);
}

TEST_F(metronome_test, set_tempo_changes_the_beat_length_at_once) {
    auto m = make(4, 4, 120.0f);
    m->set_tempo((240.0f - 1.0f) / 998.0f);
    EXPECT_NEAR(m->get_tempo(), 240.0f, 0.001f);
    EXPECT_NEAR(m->get_frames_per_beat(), 11025.0, 0.1);
    m->set_sample_rate(48000.0f);
    EXPECT_NEAR(m->get_frames_per_beat(), 12000.0, 0.1);
    m->set_parameter(2, 0.0f);
    EXPECT_FLOAT_EQ(m->get_tempo(), 1.0f);
    EXPECT_NEAR(m->get_frames_per_beat(), 48000.0 * 60.0, 0.5);
}

TEST_F(metronome_test, missing_click_files_give_one_alert_each_and_silence) {
    utility_test::special_package empty;
    quendel::filez::audio_pools& no_clicks = empty.pools();
    quendel::filez::audio_load_context loud(no_clicks, true);
    metronome_dsp_fx_module m("metronome", 0, fx_open, 4, 4, 120.0f, 0.0f, 0.0f, 0, &no_clicks, nullptr, &loud);
    const std::vector<platform::ui::alert> alerts = empty.back_end.alerts_asked();
    ASSERT_EQ(alerts.size(), 2u);
    for (const auto& a : alerts) {
        EXPECT_EQ(a.title, "alert");
        EXPECT_EQ(a.message, metronome_dsp_fx_module::missing_file_text);
    }
    EXPECT_FALSE(m.has_clicks());
    m.set_channel_info(audio_channel_info(1));
    EXPECT_TRUE(clicks(m, 44100, 512).empty());

    // A silent load says nothing.
    m.reload_data(nullptr);
    EXPECT_EQ(empty.back_end.alerts_asked().size(), 2u);
}

TEST_F(metronome_test, release_and_reload) {
    auto m = make(4, 4, 240.0f);
    clicks(*m, 11040, 512);
    EXPECT_EQ(m->get_voice_count(), 1u); // the first click is sounding
    m->release_data();
    EXPECT_FALSE(m->has_clicks());
    EXPECT_EQ(m->get_voice_count(), 0u);
    EXPECT_TRUE(clicks(*m, 44100, 512).empty());
    m->reload_data(nullptr);
    EXPECT_TRUE(m->has_clicks());
    EXPECT_FALSE(clicks(*m, 44100, 512).empty());
}

TEST_F(metronome_test, clicks_past_the_free_voices_are_skipped_and_counted) {
    utility_test::special_package long_clicks;
    long_clicks.add("QW-SP-Metronome Acc", 1, 44100, 44100, [](uint32_t, uint64_t) { return 0.01f; });
    long_clicks.add("QW-SP-Metronome Unacc", 1, 44100, 44100, [](uint32_t, uint64_t) { return 0.01f; });
    quendel::filez::audio_pools& p = long_clicks.pools();
    // 999 BPM: a second of click every 2648 frames, so more than 16 sound at once.
    metronome_dsp_fx_module m("metronome", 0, fx_open, 4, 4, 999.0f, 0.0f, 0.0f, 0, &p, nullptr, nullptr);
    m.set_channel_info(audio_channel_info(1));
    clicks(m, 88200, 512);
    EXPECT_EQ(m.get_voice_count(), metronome_dsp_fx_module::max_voices);
    EXPECT_GT(m.get_skipped_clicks(), 0u);
}

TEST_F(metronome_test, chunk_round_trip_with_unaligned_words) {
    auto m = std::make_unique<metronome_dsp_fx_module>("metronome with a name much longer than 31 characters", 3,
                                                       fx_open, 7, 8, 133.5f, -3.0f, -18.5f, 3, pools, nullptr,
                                                       nullptr);
    m->set_preset_url("click");
    const std::vector<uint8_t> bytes = saved(*m);
    ASSERT_EQ(bytes.size(), 176u + 5u);
    EXPECT_EQ(bytes[96], 7);
    EXPECT_EQ(bytes[97], 8);
    const auto float_at = [&](std::size_t at) {
        const uint32_t w = chunks::read_be32(bytes.data() + at);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    };
    EXPECT_FLOAT_EQ(float_at(98), 133.5f);
    EXPECT_FLOAT_EQ(float_at(102), -3.0f);
    EXPECT_FLOAT_EQ(float_at(106), -18.5f);
    EXPECT_EQ(chunks::read_be32(bytes.data() + 110), 3u);

    fx_load_context context;
    context.engine = pools;
    std::unique_ptr<dsp_fx_module> loaded = create_fx_module(chunk_of(bytes), context);
    auto* real = dynamic_cast<metronome_dsp_fx_module*>(loaded.get());
    ASSERT_NE(real, nullptr);
    EXPECT_TRUE(real->has_clicks());
    EXPECT_EQ(real->get_instance_name().size(), 31u);
    EXPECT_EQ(saved(*real), bytes);

    // A denominator of 0 and a numerator of 0 from a chunk this project did not write.
    std::vector<uint8_t> odd = bytes;
    odd[96] = 0;
    odd[97] = 0;
    auto clamped = metronome_dsp_fx_module::create_from_chunk(chunk_of(odd), pools, nullptr, nullptr);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->get_numerator(), 1);
    EXPECT_EQ(clamped->get_denominator(), 2);

    auto other = make(4, 4, 120.0f);
    other->set_id(12);
    other->load_chunk(chunk_of(bytes));
    EXPECT_EQ(other->get_id(), 12);
    EXPECT_EQ(other->get_numerator(), 7);
    EXPECT_FLOAT_EQ(other->get_tempo(), 133.5f);
    EXPECT_TRUE(other->has_clicks());
}

TEST_F(metronome_test, steady_processing_allocates_nothing) {
    auto m = make(4, 4, 480.0f);
    channels x = utility_test::constant(2, 512, 0.0f);
    render_buffers ctx(512);
    float* p[2] = {x[0].data(), x[1].data()};
    // Until a click has started and ended: the thread's first voice sets up its pool cache.
    for (int i = 0; i < 16; ++i) m->process_replacing(p, 512, ctx);
    pitchtime_fixture::allocation_probe probe;
    // Clicks start and end in these blocks.
    for (int i = 0; i < 64; ++i) m->process_replacing(p, 512, ctx);
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_GT(m->get_last_click_kind(), metronome_dsp_fx_module::beat_none);
}

// What the view writes directly: the signature held to its ranges and copied into the own
// clock, the volumes, the mode bits; none of it raises the changed flag. The click report is
// taken and cleared in one step.
TEST_F(metronome_test, the_views_setters_and_the_taken_click_report) {
    auto m = make(4, 4, 120.0f);
    m->clear_changed();
    struct row {
        int32_t numerator, denominator;
        int32_t stored_numerator, stored_denominator;
    };
    for (const row& r : {row{0, 0, 1, 2}, row{100, 64, 64, 32}, row{7, 12, 7, 16}, row{3, 3, 3, 4}}) {
        m->set_numerator(r.numerator);
        m->set_denominator(r.denominator);
        EXPECT_EQ(m->get_numerator(), r.stored_numerator);
        EXPECT_EQ(m->get_denominator(), r.stored_denominator);
        const media_synchronization clock = m->get_own_clock();
        EXPECT_EQ(clock.get_time_signature().numerator, r.stored_numerator);
        EXPECT_EQ(clock.get_time_signature().denominator, r.stored_denominator);
    }
    m->set_accent_normalized(0.5f);
    m->set_unaccented_normalized(0.25f);
    EXPECT_FLOAT_EQ(m->get_accent_db(), -60.0f);
    EXPECT_FLOAT_EQ(m->get_unaccented_db(), -90.0f);
    m->set_mode(3);
    EXPECT_EQ(m->get_mode(), 3);
    EXPECT_FALSE(m->is_changed());
    m->set_mode(0);
    EXPECT_EQ(m->take_last_click_kind(), metronome_dsp_fx_module::beat_none);
    const auto found = clicks(*m, 44100 * 3, 512);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(m->take_last_click_kind(), metronome_dsp_fx_module::beat_none);
    EXPECT_EQ(m->take_last_click_kind(), metronome_dsp_fx_module::beat_none) << "taken once";
}
