#include "fx/utility/spread_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_modifier_tables.h"

using namespace dsp::sampler;
using fx_test::bytes;

namespace {

TEST(spread_effect, the_parameter_rounds_to_tenths_of_a_percent) {
    struct row {
        float control;
        float percent;
        float read;
    };
    const row rows[] = {{0.12345f, 12.3f, 0.123f}, {1.0f, 100.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {3.0f, 100.0f, 1.0f},
                        {0.00049f, 0.0f, 0.0f},    {0.0005f, 0.1f, 0.001f}};
    for (const row& r : rows) {
        auto m = spread_dsp_fx_module::create_default();
        EXPECT_EQ(m->spread().get(), 0.0f);
        m->clear_changed();
        m->set_parameter(0, r.control);
        EXPECT_TRUE(m->is_changed());
        EXPECT_FLOAT_EQ(m->spread().get(), r.percent) << r.control;
        EXPECT_NEAR(m->get_parameter(0), r.read, 1e-6f) << r.control;
    }
}

// A spread chunk as an older state wrote it: a 'dpms' list behind the record, before or after
// the preset URL, whole or damaged.
bytes with_dpms(const bytes& dpms, bool before_url) {
    fx_test::writer w;
    w.tag("dfxm").word(0).word(1000).word(62).word(1001).word(5).word(2).text(" 3").zeros(62).word(fx_open);
    w.word(std::bit_cast<uint32_t>(37.5f)).zeros(60);
    if (before_url) w.raw(dpms).strn("vfs://spread");
    else w.strn("vfs://spread").raw(dpms);
    chunks::write_be32(w.out.data() + 4, uint32_t(w.out.size() - 8));
    return w.out;
}

TEST(spread_effect, a_chunk_carrying_assignments_loads_like_one_without) {
    dsp_modifier_list list;
    list.set_name("old assignments");
    list.add(std::make_unique<dsp_modifier>(1, source_mod_wheel, 0, 0, 29, 0.5f, 0.0f, 100.0f, -30.0f, 1, 0, 127, 0));
    bytes dpms(list.chunk_size());
    ASSERT_TRUE(list.write_chunk(dpms.data(), uint32_t(dpms.size())));
    bytes damaged = dpms;
    chunks::write_be32(damaged.data() + 12, 0xFFFFFFFFu); // a count far past what follows
    damaged.resize(damaged.size() - 5);
    chunks::write_be32(damaged.data() + 4, uint32_t(damaged.size() - 8));
    bytes newer = dpms;
    chunks::write_be32(newer.data() + 8, 2000);

    spread_dsp_fx_module plain(" 3", 5, fx_open, 37.5f);
    plain.set_preset_url("vfs://spread");
    const bytes expected = fx_test::saved(plain);
    for (const bytes* d : {&dpms, &damaged, &newer}) {
        for (bool before_url : {true, false}) {
            const bytes b = with_dpms(*d, before_url);
            auto m = create_fx_module(fx_test::chunk_of(b), fx_load_context{});
            ASSERT_NE(m, nullptr) << before_url;
            ASSERT_NE(dynamic_cast<spread_dsp_fx_module*>(m.get()), nullptr);
            EXPECT_EQ(fx_test::saved(*m), expected) << before_url;
            EXPECT_EQ(m->get_modulation_target(0), 0);
        }
    }
}

} // namespace
