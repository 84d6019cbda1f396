#include "modulation/lfo_dsp_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"
#include "modulation/media_synchronization.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

struct lfo_values {
    float frequency = 4.6f;
    int32_t waveform = 2;
    float width = 50.0f;
    float delay = 0.0f;
    int32_t sync = 0;
    float amount = 100.0f;
    int32_t tempo_index = 21;
};

// A whole type-0 'dsmd', spelled out.
bytes lfo_bytes(const lfo_values& v, int32_t version = 1001, const std::string& preset = "",
                const std::string& name = "LFO # 1", uint32_t flags = 10, int32_t id = 3) {
    fx_test::writer w;
    w.tag("dsmd").word(uint32_t(176 + preset.size() - 8)).word(1000).word(0).word(uint32_t(version)).word(uint32_t(id));
    w.word(uint32_t(name.size())).text(name).zeros(64 - name.size()).word(flags);
    w.word(bits(v.frequency)).word(uint32_t(v.waveform)).word(bits(v.width)).word(bits(v.delay));
    w.word(uint32_t(v.sync)).word(bits(v.amount)).word(uint32_t(v.tempo_index)).zeros(36).strn(preset);
    return w.out;
}

lfo_dsp_module& as_lfo(const std::unique_ptr<dsp_module>& m) { return static_cast<lfo_dsp_module&>(*m); }

} // namespace

TEST(note_lengths, table_positions_and_synced_rates) {
    EXPECT_EQ(note_length_beats(0), 32.0);
    EXPECT_EQ(note_length_beats(13), 1.5);
    EXPECT_EQ(note_length_beats(21), 0.25);
    EXPECT_EQ(note_length_beats(30), note_length_beats(29)) << "stored indexes rely on the repeated rows";
    EXPECT_EQ(note_length_beats(32), note_length_beats(31));
    EXPECT_EQ(note_length_beats(38), 18.0);
    EXPECT_EQ(note_length_beats(-1), 0.0) << "a track without a length";
    EXPECT_EQ(note_length_beats(99), 18.0);
    // The two position tables are inverse, and positions run from the shortest to the longest.
    for (int32_t i = 0; i < tempo_index_count; ++i) EXPECT_EQ(tempo_index_at_position(tempo_position_of_index(i)), i);
    for (int32_t p = 1; p < tempo_index_count; ++p)
        EXPECT_LE(note_length_beats(tempo_index_at_position(p - 1)), note_length_beats(tempo_index_at_position(p)));

    media_synchronization clock;
    clock.set_tempo(120.0);
    lfo_dsp_module m("LFO # 1", 1, 0, 1, lfo_tempo_sync, 4.6f, 50, 0, 100, 21, &clock);
    EXPECT_DOUBLE_EQ(m.current_rate(), 8.0);
    m.set_tempo_index(0);
    EXPECT_DOUBLE_EQ(m.current_rate(), 0.0625);
}

TEST(lfo_dsp_module, parameters) {
    auto m = lfo_dsp_module::create_for_rack("LFO # 1", 1, nullptr);
    struct row {
        int32_t index;
        float set;
        int32_t tempo_index;
    } tempo_rows[] = {{7, 0.0f, 32}, {7, 1.0f, 0}, {7, 0.5f, 13}, {7, -3.0f, 32}, {7, 7.0f, 0}};
    for (const row& r : tempo_rows) {
        m->set_parameter(r.index, r.set);
        EXPECT_EQ(m->get_tempo_index(), r.tempo_index) << r.set;
    }
    m->set_parameter(7, 0.5f);
    EXPECT_DOUBLE_EQ(m->get_parameter(7).value, 19.0 / 38.0);
    EXPECT_EQ(note_length_beats(m->get_tempo_index()), 1.5);

    m->set_parameter(0, 1.0f);
    EXPECT_TRUE(m->is_tempo_synced());
    m->set_parameter(0, 0.999f);
    EXPECT_FALSE(m->is_tempo_synced()) << "a switch is on only at exactly 1";

    m->set_parameter(2, 0.5f);
    EXPECT_FLOAT_EQ(m->get_width(), 50.0f);
    m->set_parameter(2, 0.123f);
    EXPECT_FLOAT_EQ(m->get_width(), float(int(0.123 * 900 + 0.5)) * 0.1f + 5.0f);
    m->set_parameter(4, 0.023f);
    EXPECT_FLOAT_EQ(m->get_frequency(), 4.6f);
    EXPECT_NEAR(m->get_parameter(4).value, 0.023, 1e-6);
    m->set_parameter(3, 0.25f);
    EXPECT_FLOAT_EQ(m->get_amount(), 25.0f);
    m->set_parameter(1, 0.5f);
    EXPECT_FLOAT_EQ(m->get_delay().get_ms(), 49500.0f);
    m->set_parameter(6, 1.0f);
    EXPECT_TRUE(m->is_off());
    m->set_parameter(5, 0.0f);
    EXPECT_FALSE(m->has_flag(module_restart_per_note));
    EXPECT_EQ(m->get_parameter(8).tag, tagged_value::tag_none);
}

TEST(lfo_dsp_module, running_phase_free_and_synced) {
    media_synchronization clock;
    clock.set_tempo(120.0);
    clock.set_block_size(441);
    lfo_dsp_module m("LFO # 1", 1, 0, 1, 0, 10.0f, 50, 0, 100, 21, &clock);
    m.begin_block();
    EXPECT_DOUBLE_EQ(m.phase_at_offset(441), 0.1);
    EXPECT_DOUBLE_EQ(m.phase_at_block_end(441), 0.1);
    m.end_block(441);
    EXPECT_DOUBLE_EQ(m.get_running_phase(), 0.1);

    // Synced: the song position in quarter beats, whatever the block's frame count.
    m.set_parameter(0, 1.0f);
    clock.set_position(3.3);
    m.begin_block();
    EXPECT_DOUBLE_EQ(m.get_running_phase(), 13.2);
    const double advance = clock.get_position_advance() / 0.25;
    EXPECT_DOUBLE_EQ(m.phase_at_block_end(7), 13.2 + advance);
    EXPECT_DOUBLE_EQ(m.phase_at_offset(441), 13.2 + advance);
    m.end_block(441);
    EXPECT_DOUBLE_EQ(m.get_running_phase(), 13.2 + advance);
}

TEST(lfo_dsp_module, chunk_round_trip_at_its_offsets) {
    lfo_dsp_module m("LFO # 7", 9, module_open | module_restart_per_note, 3, lfo_tempo_sync, 12.34f, 33.3f, 250.0f,
                     80.0f, 13, nullptr);
    m.set_preset_url("wobble");
    const bytes b = saved(m);
    ASSERT_EQ(b.size(), 176u + 6u);
    EXPECT_EQ(b, lfo_bytes({12.34f, 3, 33.3f, 250.0f, lfo_tempo_sync, 80.0f, 13}, 1001, "wobble", "LFO # 7", 10, 9));
    EXPECT_EQ(word_at(b, 12), 0u);
    EXPECT_EQ(std::string(b.begin() + 160, b.begin() + 164), "strn");

    const auto factory = find_module_factory(module_lfo);
    ASSERT_NE(factory, nullptr);
    const auto back = factory(chunk_of(b), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(as_lfo(back)), b);
    EXPECT_EQ(as_lfo(back).get_delay().get_frames(), 11025u);

    bytes small(175);
    EXPECT_FALSE(m.save_chunk(small.data(), uint32_t(small.size())));
}

TEST(lfo_dsp_module, reading_mends_and_refuses) {
    lfo_values zero_wave;
    zero_wave.waveform = 0;
    zero_wave.tempo_index = 77;
    zero_wave.frequency = 500.0f;
    const auto m = lfo_dsp_module::create(chunk_of(lfo_bytes(zero_wave)), nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(as_lfo(m).get_waveform(), 1) << "a waveform word of 0 is the sine";
    EXPECT_EQ(as_lfo(m).get_tempo_index(), 38) << "tempo indexes are clamped when read";
    EXPECT_EQ(as_lfo(m).get_frequency(), 200.0f);
    lfo_values negative;
    negative.tempo_index = -4;
    EXPECT_EQ(as_lfo(lfo_dsp_module::create(chunk_of(lfo_bytes(negative)), nullptr)).get_tempo_index(), 0);

    EXPECT_EQ(lfo_dsp_module::create(chunk_of(lfo_bytes({}, 1002)), nullptr), nullptr);
    auto kept = lfo_dsp_module::create_for_rack("LFO # 2", 4, nullptr);
    lfo_values other;
    other.frequency = 1.0f;
    kept->load_chunk(chunk_of(lfo_bytes(other, 1002, "newer")));
    EXPECT_EQ(kept->get_frequency(), 4.6f) << "a newer chunk changes nothing";
    kept->load_chunk(chunk_of(lfo_bytes(other, 1001, "preset")));
    EXPECT_EQ(kept->get_frequency(), 1.0f);
    EXPECT_EQ(kept->get_display_name(), "LFO # 2");
    EXPECT_EQ(kept->get_preset_url(), "preset");

    const int taken = module_test::sweep_chunk(lfo_bytes({}, 1001, "name"), [](const chunks::chunk& c) {
        const auto r = lfo_dsp_module::create(c, nullptr);
        if (r) {
            EXPECT_LE(as_lfo(r).get_tempo_index(), 38);
        }
        return r != nullptr;
    });
    EXPECT_GT(taken, 0);
}
