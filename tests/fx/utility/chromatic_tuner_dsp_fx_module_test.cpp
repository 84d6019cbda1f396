#include "fx/utility/chromatic_tuner_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <string>

#include "fx/core/chunk_bytes.h"

using namespace dsp::sampler;

namespace {

TEST(chromatic_tuner_effect, loading_a_chunk_changes_only_the_preset_url) {
    chromatic_tuner_dsp_fx_module source("chromatic tuner 2", 4, fx_open | fx_bypassed);
    source.set_preset_url("vfs://tuner/a");
    const fx_test::bytes b = fx_test::saved(source);
    ASSERT_EQ(b.size(), 144u + 13);
    for (std::size_t at = 96; at < 128; at += 4) EXPECT_EQ(fx_test::word_at(b, at), 0u) << at;
    EXPECT_EQ(std::string(b.begin() + 128, b.begin() + 132), "strn");

    auto target = chromatic_tuner_dsp_fx_module::create_default();
    target->clear_changed();
    target->load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(target->get_preset_url(), "vfs://tuner/a");
    EXPECT_EQ(target->get_instance_name(), "chromatic tuner");
    EXPECT_EQ(target->get_id(), 0);
    EXPECT_EQ(target->get_flags(), uint32_t(fx_open));
    EXPECT_EQ(target->get_parameter_count(), 0);
}

} // namespace
