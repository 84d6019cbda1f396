#include "fx/utility/phase_invert_dsp_fx_module.h"

#include <gtest/gtest.h>

#include "fx/core/chunk_bytes.h"
#include "utility_test_support.h"

using namespace dsp::sampler;
using utility_test::channels;

namespace {

TEST(phase_invert_effect, the_mask_negates_by_layout) {
    struct row {
        int32_t layout;
        int32_t count;
        uint32_t mask;
        bool negate_first;
        bool negate_second;
    };
    const row rows[] = {
        {1, 2, 3, true, true},    {1, 2, 1, true, false},  {1, 2, 2, false, true}, {1, 2, 4, false, false},
        {0, 1, 3, false, false},  {0, 1, 4, true, false},  {0, 1, 0x1F8, false, false},
        {2, 3, 0x1FF, false, false}, // another layout passes unchanged
        {-1, 0, 7, false, false},
    };
    for (const row& r : rows) {
        phase_invert_dsp_fx_module m("phase invert", 0, fx_open, r.mask);
        m.set_channel_info(audio_channel_info(r.layout, r.count));
        channels x = utility_test::noise(3, 100);
        const channels before = x;
        utility_test::run(m, x, 64);
        for (std::size_t i = 0; i < 100; ++i) {
            ASSERT_EQ(x[0][i], r.negate_first ? -before[0][i] : before[0][i]) << r.layout << " " << r.mask;
            ASSERT_EQ(x[1][i], r.negate_second ? -before[1][i] : before[1][i]) << r.layout << " " << r.mask;
            ASSERT_EQ(x[2][i], before[2][i]);
        }
    }
}

TEST(phase_invert_effect, first_version_chunks_let_mono_follow_left_and_drop_their_url) {
    struct row {
        int32_t version;
        uint32_t stored;
        uint32_t loaded;
        const char* url;
    };
    const row rows[] = {{1000, 1, 5, ""}, {1000, 2, 2, ""}, {1001, 1, 1, "vfs://p"}, {1002, 0x1F9, 0x1F9, "vfs://p"},
                        {999, 1, 1, "vfs://p"}};
    for (const row& r : rows) {
        const fx_test::bytes b = fx_test::dfxm_bytes(27, r.version, 4, "inv", 2, {r.stored}, "vfs://p");
        auto m = phase_invert_dsp_fx_module::create_from_chunk(fx_test::chunk_of(b));
        ASSERT_NE(m, nullptr) << r.version;
        EXPECT_EQ(m->get_channel_mask(), r.loaded) << r.version;
        EXPECT_EQ(m->get_preset_url(), r.url) << r.version;
    }
    EXPECT_EQ(phase_invert_dsp_fx_module::create_from_chunk(
                  fx_test::chunk_of(fx_test::dfxm_bytes(27, 1003, 4, "inv", 2, {1}))),
              nullptr);
}

TEST(phase_invert_effect, loading_takes_the_mask_and_keeps_the_identity) {
    phase_invert_dsp_fx_module m("phase invert 1", 3, fx_open, 0);
    phase_invert_dsp_fx_module preset("x", 9, 0, 6);
    m.load_chunk(fx_test::chunk_of(fx_test::saved(preset)));
    EXPECT_EQ(m.get_channel_mask(), 6u);
    EXPECT_EQ(m.get_id(), 3);
    EXPECT_EQ(m.get_instance_name(), "phase invert 1");
    EXPECT_EQ(m.get_parameter_count(), 0);
    EXPECT_EQ(m.get_parameter(0), -1.0f);
}

} // namespace
