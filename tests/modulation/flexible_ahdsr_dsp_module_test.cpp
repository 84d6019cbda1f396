#include "modulation/flexible_ahdsr_dsp_module.h"

#include <gtest/gtest.h>

#include <string>

#include "base/err/exception.h"
#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"
#include "modulation/dsp_module_list.h"
#include "modulation/media_synchronization.h"

using namespace dsp::sampler;
using dsp::modifier::value_marker;
using dsp::modifier::value_markers;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;
using fx_test::word_at;

namespace {

std::unique_ptr<flexible_ahdsr_dsp_module> menu_module(int32_t envelope_flags = 0, media_synchronization* clock = nullptr) {
    return std::make_unique<flexible_ahdsr_dsp_module>("FLEXIBLE AHDSR # 1", 3, module_open,
                                                       flexible_ahdsr_dsp_module::default_markers(), envelope_flags,
                                                       clock);
}

bytes markers_bytes(const value_markers& m) {
    bytes out(m.chunk_size());
    uint32_t size = 0;
    m.write_chunk(out.data(), uint32_t(out.size()), size);
    return out;
}

} // namespace

TEST(flexible_ahdsr_dsp_module, menu_shape_and_ranges) {
    const auto m = menu_module();
    const value_markers& v = m->markers();
    ASSERT_EQ(v.size(), 4u);
    struct expected {
        double position;
        float value;
        int32_t flags;
    };
    const expected shape[] = {{0, 0.0f, 12}, {1000, 1.0f, 20}, {2000, 0.5f, 36}, {3000, 0.0f, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].position, shape[i].position);
        EXPECT_EQ(v[i].value, shape[i].value);
        EXPECT_EQ(v[i].flags, shape[i].flags);
        EXPECT_EQ(v[i].curve, 0.0f);
        EXPECT_EQ(v[i].tag, 0);
    }
    EXPECT_EQ(v.get_time_max(), 99000.0);
    EXPECT_EQ(v.get_value_max(), 1.0f);
    EXPECT_EQ(v.get_curve_min(), -100.0f);
    EXPECT_EQ(v.get_spacing(), 1.0);
    EXPECT_EQ(m->get_type_id(), 3);
    EXPECT_STREQ(m->get_type_name(), "FLEXIBLE AHDSR");
}

TEST(flexible_ahdsr_dsp_module, five_switches) {
    struct switch_case {
        int32_t index;
        uint32_t module_bit;
        int32_t envelope_bit;
    };
    const switch_case cases[] = {{0, module_restart_per_note, 0}, {1, 0, flexible_loop}, {2, 0, flexible_tempo_sync},
                                 {3, 0, flexible_bipolar}, {4, module_off, 0}};
    for (const switch_case& c : cases) {
        SCOPED_TRACE(c.index);
        auto m = menu_module();
        for (float value : {1.0f, 0.5f, 0.999f, 1.0001f}) {
            m->set_parameter(c.index, 1.0f);
            m->set_parameter(c.index, value); // on only at exactly 1
            const bool on = value == 1.0f;
            EXPECT_EQ(m->get_parameter(c.index).tag, tagged_value::tag_normalized);
            EXPECT_EQ(m->get_parameter(c.index).value, on ? 1.0 : 0.0);
            if (c.module_bit) {
                EXPECT_EQ(m->has_flag(c.module_bit), on);
            }
            if (c.envelope_bit) {
                EXPECT_EQ(m->has_envelope_flag(c.envelope_bit), on);
            }
        }
    }
    const auto m = menu_module();
    EXPECT_EQ(m->get_parameter(5).tag, tagged_value::tag_none);
    EXPECT_EQ(m->get_parameter(-1).tag, tagged_value::tag_none);
}

TEST(flexible_ahdsr_dsp_module, dsmd_layout) {
    auto m = menu_module(flexible_loop | flexible_bipolar);
    m->set_preset_url("Swell");
    const bytes b = saved(*m);
    ASSERT_EQ(b.size(), 128u + 224u + 16u + 5u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "dsmd");
    EXPECT_EQ(word_at(b, 4), b.size() - 8);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 3u);
    EXPECT_EQ(word_at(b, 16), 1001u);
    EXPECT_EQ(word_at(b, 92), uint32_t(module_open));
    EXPECT_EQ(word_at(b, 96), uint32_t(flexible_loop | flexible_bipolar));
    EXPECT_EQ(bytes(b.begin() + 100, b.begin() + 128), bytes(28, 0));
    EXPECT_EQ(bytes(b.begin() + 128, b.begin() + 352), markers_bytes(m->markers()));
    EXPECT_EQ(std::string(b.begin() + 352, b.begin() + 356), "strn");
    EXPECT_EQ(std::string(b.end() - 5, b.end()), "Swell");
    EXPECT_EQ(m->get_chunk_size(), b.size());

    bytes small(b.size() - 1);
    EXPECT_FALSE(m->save_chunk(small.data(), uint32_t(small.size())));
}

TEST(flexible_ahdsr_dsp_module, round_trip_through_the_module_list) {
    media_synchronization clock;
    dsp_module_list rack;
    auto module = menu_module(flexible_tempo_sync, &clock);
    module->edit_markers([](value_markers& v) { v.insert(value_marker(1500.0, 0.7f, 2, -30.0f, 0)); });
    module->set_preset_url("Pad swell");
    rack.add(std::move(module));
    bytes b(rack.chunk_size());
    ASSERT_TRUE(rack.write_chunk(b.data(), uint32_t(b.size())));

    dsp_module_list back;
    back.read_chunk(chunk_of(b), &clock);
    ASSERT_EQ(back.size(), 1u);
    auto& read = dynamic_cast<flexible_ahdsr_dsp_module&>(*back.begin());
    EXPECT_EQ(read.get_envelope_flags(), flexible_tempo_sync);
    EXPECT_EQ(read.markers().size(), 5u);
    EXPECT_EQ(read.markers()[2].curve, -30.0f);
    EXPECT_EQ(read.get_preset_url(), "Pad swell");
    EXPECT_EQ(read.get_clock(), &clock);
    EXPECT_EQ(saved(read), saved(*rack.begin()));
}

TEST(flexible_ahdsr_dsp_module, refused_and_broken_chunks) {
    auto m = menu_module();
    bytes b = saved(*m);

    bytes newer = b;
    newer[19] = 0xEA; // data version 1002
    ASSERT_EQ(word_at(newer, 16), 1002u);
    EXPECT_EQ(flexible_ahdsr_dsp_module::create(chunk_of(newer), nullptr), nullptr);

    // A preset read into a module: a newer one changes nothing, a good one brings markers and flags.
    auto target = menu_module();
    target->edit_markers([](value_markers& v) { v.insert(value_marker(500.0, 0.1f, 0, 0.0f, 0)); });
    target->load_chunk(chunk_of(newer));
    EXPECT_EQ(target->markers().size(), 5u);
    auto source = menu_module(flexible_loop);
    target->load_chunk(chunk_of(saved(*source)));
    EXPECT_EQ(target->markers().size(), 4u);
    EXPECT_EQ(target->get_envelope_flags(), flexible_loop);

    // The markers' errors reach the caller.
    bytes broken = b;
    broken[128 + 8 + 3] = 0xE9; // 'vlcc' version 1001
    EXPECT_THROW(flexible_ahdsr_dsp_module::create(chunk_of(broken), nullptr), err::runtime_error);

    // Every truncation and random damage: read, refused or thrown, never past the end.
    const int taken = module_test::sweep_chunk(b, [](const chunks::chunk& c) {
        try {
            return flexible_ahdsr_dsp_module::create(c, nullptr) != nullptr;
        } catch (const err::exception&) {
            return false;
        }
    });
    EXPECT_GT(taken, 0);
}

TEST(flexible_ahdsr_dsp_module, published_lists_are_freed_only_after_the_blocks_that_read_them) {
    auto m = menu_module();
    const value_markers* before = &m->markers();

    // Between blocks nobody can hold the old list: freed at once.
    m->edit_markers([](value_markers& v) { v.insert(value_marker(10.0, 0.5f, 0, 0.0f, 0)); });
    EXPECT_NE(&m->markers(), before);
    EXPECT_EQ(m->replaced_count(), 0u);

    // Inside a block it is kept until that block ends.
    m->begin_block();
    const value_markers& read = m->markers();
    m->edit_markers([](value_markers& v) { v.insert(value_marker(20.0, 0.5f, 0, 0.0f, 0)); });
    EXPECT_EQ(m->replaced_count(), 1u);
    EXPECT_EQ(read.size(), 5u); // still readable
    EXPECT_EQ(m->markers().size(), 6u);
    m->collect_replaced();
    EXPECT_EQ(m->replaced_count(), 1u);
    m->end_block(64);
    m->collect_replaced();
    EXPECT_EQ(m->replaced_count(), 0u);
    // The editor's copy keeps its saved copy; published lists have none.
    // The editor's list keeps its saved copy; published lists have none.
    m->edit_markers([](value_markers& v) { v.save_copy(); });
    EXPECT_TRUE(m->markers().saved_copy().empty());
}
