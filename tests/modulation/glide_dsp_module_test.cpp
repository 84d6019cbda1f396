#include "modulation/glide_dsp_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

bytes glide_bytes(float ms, int32_t glide_flags, float curve, uint8_t range, const std::string& preset = "",
                  int32_t version = 1001) {
    const std::string name = "GLIDE # 1";
    fx_test::writer w;
    w.tag("dsmd").word(uint32_t(144 + preset.size() - 8)).word(1000).word(2).word(uint32_t(version)).word(0);
    w.word(uint32_t(name.size())).text(name).zeros(64 - name.size()).word(module_open);
    w.word(bits(ms)).word(uint32_t(glide_flags)).word(bits(curve));
    w.out.push_back(range);
    w.zeros(19).strn(preset);
    return w.out;
}

std::unique_ptr<glide_dsp_module> glide(int32_t flags = 0, int32_t range = 127, float ms = 100.0f) {
    return std::make_unique<glide_dsp_module>("GLIDE # 1", 0, module_open, flags, range, ms, 0.0f, nullptr);
}

} // namespace

TEST(glide_dsp_module, rack_defaults_and_exact_chunk) {
    auto m = glide_dsp_module::create_for_rack("GLIDE # 1", nullptr);
    EXPECT_EQ(m->get_time().get_ms(), 100.0f);
    EXPECT_EQ(m->get_time().get_frames(), 4410u);
    EXPECT_EQ(m->get_range(), 127);
    EXPECT_EQ(m->get_glide_flags(), 0);
    EXPECT_EQ(m->get_flags(), uint32_t(module_open));
    EXPECT_STREQ(m->get_type_name(), "GLIDE");
    m->set_preset_url("p");
    EXPECT_EQ(m->get_chunk_size(), 145u);
    EXPECT_EQ(saved(*m), glide_bytes(100.0f, 0, 0.0f, 127, "p"));
}

TEST(glide_dsp_module, round_trip_and_the_range_byte) {
    auto m = std::make_unique<glide_dsp_module>("GLIDE # 1", 0, module_open, glide_legato_only | glide_per_semitone, 12,
                                                250.0f, -35.0f, nullptr);
    const auto factory = find_module_factory(module_glide);
    ASSERT_NE(factory, nullptr);
    const auto back = factory(chunk_of(saved(*m)), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(*back), saved(*m));
    EXPECT_EQ(saved(*m), glide_bytes(250.0f, 3, -35.0f, 12));

    struct range_case {
        uint8_t byte;
        int32_t range;
    } cases[] = {{200, 0}, {128, 0}, {127, 127}, {0, 0}, {12, 12}};
    for (const range_case& c : cases) {
        const auto g = glide_dsp_module::create(chunk_of(glide_bytes(100.0f, 0, 0.0f, c.byte)), nullptr);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(static_cast<const glide_dsp_module&>(*g).get_range(), c.range) << int(c.byte);
    }
    const auto curved = glide_dsp_module::create(chunk_of(glide_bytes(1e7f, 0, 400.0f, 1)), nullptr);
    EXPECT_EQ(static_cast<const glide_dsp_module&>(*curved).get_curve(), 100.0f);
    EXPECT_EQ(static_cast<const glide_dsp_module&>(*curved).get_time().get_ms(), 99000.0f);
    EXPECT_EQ(glide_dsp_module::create(chunk_of(glide_bytes(100.0f, 0, 0.0f, 1, "", 1002)), nullptr), nullptr);
}

TEST(glide_dsp_module, intervals) {
    // One row per note after a first note of key 60, with the module's settings of that row.
    struct interval_case {
        const char* what;
        int32_t flags;
        int32_t range;
        int32_t key;
        int32_t range_offset;
        std::size_t held;
        std::optional<int32_t> interval;
        uint64_t length;
    } cases[] = {
        {"up a fifth: previous - new", 0, 127, 67, 0, 2, -7, 4410},
        {"down a 19th, limited to 12", 0, 12, 41, 0, 2, 12, 4410},
        {"limit raised by the key-range modulation", 0, 12, 41, 7, 2, 19, 4410},
        {"range 0: no glide", 0, 0, 41, 0, 2, std::nullopt, 0},
        {"same key again: no glide", 0, 127, 60, 0, 2, std::nullopt, 0},
        {"per semitone: 3 x 100 ms", glide_per_semitone, 127, 63, 0, 2, -3, 13230},
        {"legato only, played alone", glide_legato_only, 127, 64, 0, 1, std::nullopt, 0},
        {"legato only, another held", glide_legato_only, 127, 64, 0, 2, -4, 4410},
    };
    for (const interval_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = glide(c.flags, c.range);
        EXPECT_FALSE(m->next_note(60, 0, c.range_offset, 1)) << "the first note never glides";
        const auto s = m->next_note(c.key, 0, c.range_offset, c.held);
        ASSERT_EQ(s.has_value(), c.interval.has_value());
        if (!s) continue;
        EXPECT_EQ(s->interval, *c.interval);
        EXPECT_EQ(s->length, c.length);
        EXPECT_FLOAT_EQ(s->pitch_offset(), float(*c.interval * std::log(2.0) / 12.0));
    }
}

TEST(glide_dsp_module, note_memory_time_offsets_and_switching_off) {
    auto m = glide(glide_per_semitone, 127, 50.0f);
    m->set_sample_rate(1000.0f); // 1 frame per ms
    m->next_note(60, 0, 0, 1);
    const auto s = m->next_note(63, 0, 0, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->length, 150u) << "50 ms per semitone, 3 semitones";
    EXPECT_EQ(m->get_previous_key(), 60);
    EXPECT_EQ(m->get_current_key(), 63);
    EXPECT_EQ(m->next_note(63, 0, 0, 1), std::nullopt);
    EXPECT_EQ(m->get_previous_key(), 60) << "a repeated key leaves the memory";
    const auto shorter = m->next_note(62, -60, 0, 1); // 50 - 60 frames: 0
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->length, 0u);

    m->set_parameter(5, 1.0f);
    EXPECT_EQ(m->next_note(40, 0, 0, 1), std::nullopt);
    EXPECT_EQ(m->get_current_key(), 62) << "a module switched off is not consulted at all";

    // A preset starts the memory afresh.
    m->set_parameter(5, 0.0f);
    m->load_chunk(chunk_of(glide_bytes(80.0f, 0, 0.0f, 127)));
    EXPECT_EQ(m->get_previous_key(), -1);
    EXPECT_EQ(m->get_current_key(), -1);
    EXPECT_EQ(m->get_time().get_frames(), 80u) << "the module's own rate stays";
}

TEST(glide_dsp_module, hostile_chunks_are_refused_or_read_within_their_bytes) {
    const int taken = module_test::sweep_chunk(glide_bytes(100.0f, 3, 10.0f, 12, "preset"), [](const chunks::chunk& c) {
        return glide_dsp_module::create(c, nullptr) != nullptr;
    });
    EXPECT_GT(taken, 0);
}

TEST(glide_dsp_module, parameters) {
    auto m = glide();
    m->set_parameter(1, 1.0f);
    EXPECT_EQ(m->get_glide_flags(), glide_legato_only);
    m->set_parameter(2, 1.0f);
    m->set_parameter(1, 0.999f);
    EXPECT_EQ(m->get_glide_flags(), glide_per_semitone);
    m->set_parameter(3, 0.25f);
    EXPECT_FLOAT_EQ(m->get_curve(), -50.0f);
    m->set_parameter(4, 0.5f);
    EXPECT_EQ(m->get_range(), 64);
    m->set_parameter(0, 1.0f / 99.0f);
    EXPECT_EQ(m->get_time().get_ms(), 1000.0f);
    EXPECT_NEAR(m->get_parameter(0).value, 1000.0 / 99000.0, 1e-7);
    EXPECT_NEAR(m->get_parameter(3).value, 0.25, 1e-6);
    EXPECT_NEAR(m->get_parameter(4).value, 64.0 / 127.0, 1e-6);
    EXPECT_EQ(m->get_parameter(6).tag, tagged_value::tag_none);
}
