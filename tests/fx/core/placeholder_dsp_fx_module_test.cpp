#include "fx/core/placeholder_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <vector>

#include "chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"

using namespace dsp::sampler;
using namespace fx_test;

namespace {

// A chunk no writer of ours makes: an odd record, bytes behind the name's length, a foreign
// sub-chunk before the URL.
bytes unusual_chunk(int32_t type_id) {
    bytes b = dfxm_bytes(type_id, 1001, 5, " 1", fx_open, {0xDEADBEEF, 7}, "", 132);
    b[28 + 10] = 'g'; // after the stored name's two characters
    b.resize(132);
    writer tail;
    tail.tag("zzzz").word(2).raw({9, 9}).strn("vfs://kept");
    b.insert(b.end(), tail.out.begin(), tail.out.end());
    chunks::write_be32(b.data() + 4, uint32_t(b.size() - 8));
    return b;
}

} // namespace

TEST(placeholder_dsp_fx_module, keeps_any_chunk_byte_for_byte) {
    for (int32_t type_id : {2, 10, 57, 73, 5000, -4}) {
        const bytes original = unusual_chunk(type_id);
        std::unique_ptr<dsp_fx_module> m = placeholder_dsp_fx_module::create_from_chunk(chunk_of(original));
        ASSERT_NE(m, nullptr) << type_id;
        EXPECT_EQ(m->get_type_id(), type_id);
        EXPECT_EQ(m->get_id(), 5);
        EXPECT_EQ(m->get_instance_name(), " 1");
        EXPECT_EQ(m->get_flags(), uint32_t(fx_open));
        EXPECT_EQ(saved(*m), original) << type_id;
    }
}

TEST(placeholder_dsp_fx_module, names_come_from_the_type_table) {
    auto known = placeholder_dsp_fx_module::create_from_chunk(chunk_of(unusual_chunk(20)));
    EXPECT_STREQ(known->get_name(), "phaser");
    EXPECT_EQ(known->get_display_name(), "phaser 1");
    auto unknown = placeholder_dsp_fx_module::create_from_chunk(chunk_of(unusual_chunk(10)));
    EXPECT_STREQ(unknown->get_name(), "unknown effect");
    EXPECT_STREQ(unknown->get_short_name(), "unknown");
}

TEST(placeholder_dsp_fx_module, passes_audio_through_and_has_no_parameters) {
    auto m = placeholder_dsp_fx_module::create_from_chunk(chunk_of(unusual_chunk(17)));
    render_buffers ctx(16);
    std::vector<float> l = {0.1f, -0.2f, 0.3f}, r = {1, 2, 3};
    float* channels[2] = {l.data(), r.data()};
    m->process_replacing(channels, 3, ctx);
    EXPECT_EQ(l, (std::vector<float>{0.1f, -0.2f, 0.3f}));
    EXPECT_EQ(r, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(m->get_parameter_count(), 0);
    EXPECT_FALSE(m->is_modulation_target(-1));
}

TEST(placeholder_dsp_fx_module, identity_changes_are_written_back) {
    const bytes original = unusual_chunk(2);
    auto m = placeholder_dsp_fx_module::create_from_chunk(chunk_of(original));
    m->set_id(9);
    m->set_instance_name(std::string(40, 'x')); // lofi keeps 31 characters
    m->set_flag(fx_bypassed, true);
    const bytes b = saved(*m);
    ASSERT_EQ(b.size(), original.size());
    EXPECT_EQ(word_at(b, 20), 9u);
    EXPECT_EQ(word_at(b, 24), 31u);
    EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 59), std::string(31, 'x'));
    for (std::size_t i = 59; i < 92; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(word_at(b, 92), uint32_t(fx_open | fx_bypassed));
    EXPECT_EQ(bytes(b.begin() + 96, b.end()), bytes(original.begin() + 96, original.end()));

    m->set_instance_name(" 2");
    const bytes renamed = saved(*m);
    EXPECT_EQ(word_at(renamed, 24), 2u);
    EXPECT_EQ(renamed[29], '2');
    EXPECT_EQ(renamed[38], 0); // the stray byte behind the old name is gone with it
}

TEST(placeholder_dsp_fx_module, refusals) {
    // A known type's newer state version, as the type itself would refuse it.
    EXPECT_EQ(placeholder_dsp_fx_module::create_from_chunk(chunk_of(dfxm_bytes(2, 1002, 1, " 1", 0, {}))), nullptr);
    EXPECT_NE(placeholder_dsp_fx_module::create_from_chunk(chunk_of(dfxm_bytes(21, 1011, 1, " 1", 0, {}))), nullptr);
    // Any state version of an id no type has.
    EXPECT_NE(placeholder_dsp_fx_module::create_from_chunk(chunk_of(dfxm_bytes(99, 99999, 1, " 1", 0, {}))), nullptr);
    // Too short for an identity, or not a 'dfxm' at all.
    const bytes good = dfxm_bytes(2, 1001, 1, " 1", 0, {});
    EXPECT_EQ(placeholder_dsp_fx_module::create_from_chunk(chunk_of(bytes(good.begin(), good.begin() + 95))), nullptr);
    bytes other = good;
    other[0] = 'D';
    EXPECT_EQ(placeholder_dsp_fx_module::create_from_chunk(chunk_of(other)), nullptr);
}

TEST(placeholder_dsp_fx_module, load_chunk_takes_new_bytes_of_its_own_type) {
    auto m = placeholder_dsp_fx_module::create_from_chunk(chunk_of(dfxm_bytes(2, 1001, 4, " 1", 0, {1})));
    const bytes replacement = dfxm_bytes(2, 1001, 8, " 6", 0, {2, 3}, "vfs://p");
    m->load_chunk(chunk_of(replacement));
    EXPECT_EQ(m->get_id(), 4);
    const bytes b = saved(*m);
    EXPECT_EQ(b.size(), replacement.size());
    EXPECT_EQ(word_at(b, 20), 4u);                 // its own id
    EXPECT_EQ(std::string(b.begin() + 28, b.begin() + 30), " 1"); // its own name
    EXPECT_EQ(word_at(b, 96), 2u);                 // the new settings
    // Other types and newer versions change nothing.
    m->load_chunk(chunk_of(dfxm_bytes(3, 1001, 8, " 6", 0, {5})));
    m->load_chunk(chunk_of(dfxm_bytes(2, 1002, 8, " 6", 0, {5})));
    EXPECT_EQ(saved(*m), b);
}

TEST(fx_factory, types_not_built_yet_load_as_placeholders) {
    for (int32_t type_id = -1; type_id <= 80; ++type_id) {
        if (find_fx_factory(type_id)) continue; // built: its own tests cover it
        const bytes b = dfxm_bytes(type_id, 1001, 1, " 1", 0, {});
        auto m = create_fx_module(chunk_of(b), fx_load_context{});
        ASSERT_NE(m, nullptr) << type_id;
        EXPECT_EQ(m->get_type_id(), type_id);
        EXPECT_EQ(saved(*m), b);
    }
}
