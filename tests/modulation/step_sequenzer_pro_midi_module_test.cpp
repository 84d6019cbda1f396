// The step sequencer pro: the arranger's chunk with the group size at 430, its own type id,
// the rack's construction, and a preset load that starts step count and grid afresh.
#include "modulation/step_sequenzer_pro_midi_module.h"

#include <gtest/gtest.h>

#include "base/chunks/byte_order.h"
#include "fx/core/chunk_bytes.h"
#include "arranger_fixtures.h"

using namespace dsp::sampler;
using arranger_test::beats_from;
using arranger_test::plain_settings;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using pro = step_sequenzer_pro_midi_module;

namespace {

TEST(step_sequenzer_pro_midi_module, rack_construction) {
    auto m = pro::create_for_rack(2, nullptr, plain_settings());
    EXPECT_EQ(m->get_display_name(), "STEP SEQ PRO #2");
    EXPECT_EQ(m->get_flags(), 10u);
    EXPECT_EQ(m->get_type_id(), 9);
    EXPECT_STREQ(m->get_type_name(), "Step Sequenzer Pro");
    EXPECT_EQ(m->get_mode(), arranger_dsp_module::mode_single);
    EXPECT_EQ(m->get_edit_slot(), 3120);
    EXPECT_EQ(m->get_step_count(), 16);
    EXPECT_EQ(m->get_group_size(), 16);
    EXPECT_EQ(m->get_cell(0), 0);
    EXPECT_EQ(m->get_marker(), 1);
    EXPECT_EQ(m->get_bank_source(), "enter step sequenzer pro info here...");
    EXPECT_EQ(find_module_factory(module_step_sequencer_pro), &pro::create);
}

TEST(step_sequenzer_pro_midi_module, chunk_with_the_group_size_at_430) {
    auto m = pro::create_for_rack(1, nullptr, plain_settings());
    m->set_group_size(0x0B);
    m->set_track_region(0, 3120, beats_from(48));
    const bytes b = saved(*m);
    EXPECT_EQ(chunks::read_be32(b.data() + 12), 9u);
    EXPECT_EQ(chunks::read_be32(b.data() + 16), 1010u);
    EXPECT_EQ(bytes(b.begin() + 430, b.begin() + 434), bytes({0, 0, 0, 0x0B}));
    EXPECT_EQ(b.size(), saved(static_cast<arranger_dsp_module&>(*m)).size());

    auto read = pro::create(chunk_of(b), nullptr);
    ASSERT_NE(read, nullptr);
    auto& r = static_cast<pro&>(*read);
    EXPECT_EQ(r.get_group_size(), 11);
    EXPECT_NE(r.get_track_region(0, 3120), nullptr);
    EXPECT_EQ(r.get_mode(), arranger_dsp_module::mode_single);

    // Refused by an arranger (type id), and by itself above version 1010.
    EXPECT_EQ(arranger_dsp_module::create(chunk_of(b), nullptr), nullptr);
    bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1011);
    EXPECT_EQ(pro::create(chunk_of(newer), nullptr), nullptr);

    // An arranger chunk with the type id changed to 9 loads with group size 1.
    arranger_dsp_module arranger("ARRANGER 1", 1, 0, nullptr, 0, plain_settings(), 1, 0, 0);
    bytes as_pro = saved(arranger);
    chunks::write_be32(as_pro.data() + 12, 9);
    auto from_arranger = pro::create(chunk_of(as_pro), nullptr);
    ASSERT_NE(from_arranger, nullptr);
    EXPECT_EQ(static_cast<pro&>(*from_arranger).get_group_size(), 1);
}

TEST(step_sequenzer_pro_midi_module, a_preset_load_resets_step_count_and_grid) {
    auto preset = pro::create_for_rack(1, nullptr, plain_settings());
    preset->set_group_size(4);
    preset->set_key(5);
    auto m = pro::create_for_rack(2, nullptr, plain_settings());
    m->set_step_count(40);
    m->set_cell(3, 7);
    m->set_cell(127, 1);
    m->load_chunk(chunk_of(saved(*preset)));
    EXPECT_EQ(m->get_step_count(), 16);
    EXPECT_EQ(m->get_cell(3), 0);
    EXPECT_EQ(m->get_cell(127), 0);
    EXPECT_EQ(m->get_group_size(), 4);
    EXPECT_EQ(m->get_key(), 5);
    EXPECT_EQ(m->get_display_name(), "STEP SEQ PRO #2");

    // An arranger's chunk is not a preset for it.
    arranger_dsp_module arranger("ARRANGER 1", 1, 0, nullptr, 0, plain_settings(), 1, 9, 0);
    m->load_chunk(chunk_of(saved(arranger)));
    EXPECT_EQ(m->get_key(), 5);

    // Assignment copies the grid too.
    pro copy("X", 0, 0, nullptr, 0, plain_settings(), 3, 0, 0, 2);
    m->set_cell(5, 9);
    copy = *m;
    EXPECT_EQ(copy.get_cell(5), 9);
    EXPECT_EQ(copy.get_group_size(), 4);
}

} // namespace
