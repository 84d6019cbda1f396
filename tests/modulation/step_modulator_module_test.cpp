#include "modulation/step_modulator_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

using step_module = step_sequenzer_modifier_module;

// A whole type-4 'dsmd', spelled out; step i holds i / 128.
bytes step_bytes(int32_t count, int32_t version = 1001, int32_t tempo_index = 21, const std::string& preset = "") {
    fx_test::writer w;
    const std::string name = "STEP MOD # 1";
    w.tag("dsmd").word(uint32_t(688 + preset.size() - 8)).word(1000).word(4).word(uint32_t(version)).word(5);
    w.word(uint32_t(name.size())).text(name).zeros(64 - name.size()).word(10);
    w.word(bits(3.0f)).word(bits(20.0f)).word(step_bipolar | step_tempo_sync).word(uint32_t(tempo_index));
    w.word(uint32_t(count)).word(play_forward_and_back).word(bits(12.0f)).word(bits(40.0f)).zeros(32);
    for (int i = 0; i < 128; ++i) w.word(bits(float(i) / 128.0f));
    w.strn(preset);
    return w.out;
}

step_module& as_step(const std::unique_ptr<dsp_module>& m) { return static_cast<step_module&>(*m); }

} // namespace

TEST(step_modulator_module, parameters) {
    auto m = step_module::create_for_rack("STEP MOD # 1", false, nullptr);
    EXPECT_EQ(m->get_step_count(), 16);
    EXPECT_EQ(m->get_step(127), 0.5f);
    m->set_parameter(2, 1.0f);
    EXPECT_EQ(m->get_step_count(), 128);
    m->set_parameter(2, 0.0f);
    EXPECT_EQ(m->get_step_count(), 1);
    EXPECT_EQ(m->get_parameter(2).value, 0.0);

    m->set_parameter(10, 1.0f);
    EXPECT_TRUE(m->has_step_flag(step_tempo_sync));
    EXPECT_EQ(m->get_parameter(3).value, 1.0) << "indexes 3 and 10 are one switch";
    m->set_parameter(3, 0.0f);
    EXPECT_FALSE(m->has_step_flag(step_tempo_sync));

    struct row {
        int32_t index;
        float value;
    } switches[] = {{1, 1.0f}, {4, 1.0f}, {0, 0.0f}, {9, 1.0f}};
    for (const row& r : switches) {
        m->set_parameter(r.index, r.value);
        EXPECT_EQ(m->get_parameter(r.index).value, double(r.value)) << r.index;
    }
    EXPECT_TRUE(m->is_off());
    m->set_parameter(6, 0.0f);
    EXPECT_EQ(m->get_smoothing().get_ms(), 3.0f);
    m->set_parameter(6, 1.0f);
    EXPECT_EQ(m->get_smoothing().get_ms(), 1000.0f);
    m->set_parameter(7, 0.5f);
    EXPECT_FLOAT_EQ(m->get_rate(), 100.0f);
    m->set_parameter(8, 0.333f);
    EXPECT_FLOAT_EQ(m->get_swing(), 33.3f);
    m->set_parameter(11, 0.5f);
    EXPECT_EQ(m->get_tempo_index(), 13);
    EXPECT_EQ(m->get_parameter(12).tag, tagged_value::tag_none);
}

TEST(step_modulator_module, chunk_round_trip_with_the_steps_at_160) {
    const bytes good = step_bytes(6, 1001, 21, "groove");
    const auto factory = find_module_factory(module_step_modulator);
    ASSERT_NE(factory, nullptr);
    const auto m = factory(chunk_of(good), nullptr);
    ASSERT_NE(m, nullptr);
    const step_module& s = as_step(m);
    EXPECT_EQ(s.get_step_count(), 6);
    EXPECT_EQ(s.get_step(100), 100.0f / 128) << "steps beyond the count stay";
    EXPECT_EQ(s.get_play_mode(), play_forward_and_back);
    EXPECT_EQ(s.get_smoothing().get_ms(), 12.0f);
    EXPECT_EQ(s.get_swing(), 40.0f);
    EXPECT_EQ(s.get_preset_url(), "groove");
    const bytes again = saved(as_step(m));
    ASSERT_EQ(again.size(), 688u + 6u);
    EXPECT_EQ(again, good);
    EXPECT_EQ(word_at(again, 160 + 4 * 100), bits(100.0f / 128));
    EXPECT_EQ(std::string(again.begin() + 672, again.begin() + 676), "strn");
}

TEST(step_modulator_module, reading_clamps_counts_and_indexes_and_refuses_newer) {
    struct row {
        int32_t stored_count;
        int32_t stored_index;
        int32_t count;
        int32_t index;
    } rows[] = {{200, 21, 128, 21}, {0, 50, 1, 38}, {-3, -1, 1, 0}, {128, 38, 128, 38}};
    for (const row& r : rows) {
        const auto m = step_module::create(chunk_of(step_bytes(r.stored_count, 1001, r.stored_index)), nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(as_step(m).get_step_count(), r.count) << r.stored_count;
        EXPECT_EQ(as_step(m).get_tempo_index(), r.index) << r.stored_index;
    }
    EXPECT_EQ(step_module::create(chunk_of(step_bytes(4, 1002)), nullptr), nullptr);

    const int taken = module_test::sweep_chunk(step_bytes(16, 1001, 21, "x"), [](const chunks::chunk& c) {
        const auto r = step_module::create(c, nullptr);
        if (r) {
            EXPECT_GE(as_step(r).get_step_count(), 1);
            EXPECT_LE(as_step(r).get_step_count(), 128);
            EXPECT_LE(as_step(r).get_tempo_index(), 38);
        }
        return r != nullptr;
    });
    EXPECT_GT(taken, 0);
}
