// The utility effects through the factory and inside an insert chain: chunk sizes, round
// trips, presets into a running chain and blocks that allocate nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_factory.h"
#include "fx/core/test_modifiers.h"
#include "fx/utility/level_meter_dsp_fx_module.h"
#include "fx/utility/level_meter_pro_dsp_fx_module.h"
#include "fx/utility/panorama_dsp_fx_module.h"
#include "fx/utility/phase_invert_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/reference_tone_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"
#include "utility_test_support.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

struct kind {
    int32_t type_id;
    uint32_t size; // with an empty preset URL
    int32_t highest_version;
    std::function<std::unique_ptr<dsp_fx_module>()> make;
};

// One of each, at the insert menu's settings (the positioner and Saro volume as chunks make them).
std::vector<kind> kinds() {
    return {
        {28, 176, 1001, [] { return std::make_unique<volume_dsp_fx_module>("volume", 0, fx_open, 3.5f); }},
        {32, 144, 1001, [] { return std::make_unique<level_meter_dsp_fx_module>("level meter", 0, fx_open); }},
        {27, 176, 1002, [] { return std::make_unique<phase_invert_dsp_fx_module>("phase invert", 0, fx_open, 5); }},
        {41, 176, 1001, [] { return std::make_unique<saro_volume_dsp_fx_module>("filter gain", -8, 10, -4.5f); }},
        {29, 176, 1001,
         [] {
             return std::make_unique<panorama_dsp_fx_module>("panorama", 0, fx_open, 15, 1, -20.0f, 80.0f, 30.0f, 2.5f,
                                                             nullptr);
         }},
        {35, 176, 1001, [] { return std::make_unique<xy_panorama_dsp_fx_module>("xy panorama", 0, fx_open, -60.0f, 70.0f); }},
        {37, 176, 1001, [] { return std::make_unique<positioner_dsp_fx_module>("positioner", 0, 0, 12.5f, -3.0f); }},
        {51, 180, 1001,
         [] { return std::make_unique<reference_tone_dsp_fx_module>("reference tone", 0, fx_open, 64, -30.0f, 441.0f); }},
        {56, 144, 1001, [] { return std::make_unique<level_meter_pro_dsp_fx_module>("level meter pro", 0, fx_open); }},
    };
}

TEST(utility_chunks, sizes_and_round_trips_through_the_factory) {
    for (const kind& k : kinds()) {
        std::unique_ptr<dsp_fx_module> m = k.make();
        EXPECT_EQ(m->get_type_id(), k.type_id);
        filter_test::expect_round_trip(*m, k.size);
        m->set_preset_url("vfs://presets/x");
        filter_test::expect_round_trip(*m, k.size + 15);
    }
}

TEST(utility_chunks, newer_versions_short_records_and_other_types_are_refused) {
    for (const kind& k : kinds()) {
        std::unique_ptr<dsp_fx_module> m = k.make();
        const bytes good = saved(*m);
        bytes newer = good;
        chunks::write_be32(newer.data() + 16, uint32_t(k.highest_version + 1));
        EXPECT_EQ(create_fx_module(chunk_of(newer), {}), nullptr) << k.type_id;
        // A chunk cut inside its fixed record.
        bytes cut(good.begin(), good.begin() + (k.size - 16 - 4));
        chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
        EXPECT_EQ(create_fx_module(chunk_of(cut), {}), nullptr) << k.type_id;
        // Loading any of these, or another type's chunk, leaves the module as it was.
        std::unique_ptr<dsp_fx_module> target = k.make();
        target->set_preset_url("kept");
        for (const kind& other : kinds())
            if (other.type_id != k.type_id) target->load_chunk(chunk_of(saved(*other.make())));
        target->load_chunk(chunk_of(newer));
        EXPECT_EQ(target->get_preset_url(), "kept") << k.type_id;
        target->set_preset_url("");
        EXPECT_EQ(saved(*target), good) << k.type_id;
    }
}

TEST(utility_chain, loads_the_real_classes_and_saves_back_identically) {
    dsp_fx_chain source;
    for (const kind& k : kinds()) source.add_module(k.make());
    const bytes stored = saved(source);
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), fx_load_context{});
    std::vector<int32_t> types, expected;
    for (const kind& k : kinds()) expected.push_back(k.type_id);
    chain.for_each_module([&](dsp_fx_module& m) {
        types.push_back(m.get_type_id());
        const bool real = dynamic_cast<volume_dsp_fx_module*>(&m) || dynamic_cast<level_meter_dsp_fx_module*>(&m) ||
                          dynamic_cast<phase_invert_dsp_fx_module*>(&m) ||
                          dynamic_cast<saro_volume_dsp_fx_module*>(&m) || dynamic_cast<panorama_dsp_fx_module*>(&m) ||
                          dynamic_cast<xy_panorama_dsp_fx_module*>(&m) || dynamic_cast<positioner_dsp_fx_module*>(&m) ||
                          dynamic_cast<reference_tone_dsp_fx_module*>(&m) ||
                          dynamic_cast<level_meter_pro_dsp_fx_module*>(&m);
        EXPECT_TRUE(real) << m.get_type_id();
    });
    EXPECT_EQ(types, expected);
    EXPECT_EQ(saved(chain), stored);
}

TEST(utility_chain, presets_load_into_each_module_by_id) {
    dsp_fx_chain chain;
    std::vector<int32_t> ids;
    for (const kind& k : kinds()) ids.push_back(chain.add_module(k.make()));
    const std::vector<kind> all = kinds();
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::unique_ptr<dsp_fx_module> preset = all[i].make();
        for (int32_t p = 0; p < preset->get_parameter_count(); ++p) preset->set_parameter(p, 0.3f);
        preset->set_preset_url("vfs://presets/" + std::to_string(i));
        chain.find_by_id(ids[i], [](dsp_fx_module& m) { m.clear_changed(); });
        EXPECT_TRUE(chain.load_module_chunk(ids[i], chunk_of(saved(*preset)), fx_load_context{})) << all[i].type_id;
        chain.find_by_id(ids[i], [&](dsp_fx_module& m) {
            // Marked for its view, whoever loaded it.
            EXPECT_TRUE(m.is_changed()) << all[i].type_id;
            EXPECT_EQ(m.get_preset_url(), preset->get_preset_url());
            for (int32_t p = 0; p < m.get_parameter_count(); ++p)
                EXPECT_EQ(m.get_parameter(p), preset->get_parameter(p)) << all[i].type_id << " " << p;
        });
        // Into another type's module: refused.
        EXPECT_FALSE(chain.load_module_chunk(ids[(i + 1) % all.size()], chunk_of(saved(*preset)), fx_load_context{}));
    }
}

TEST(utility_chain, processing_and_taking_settings_allocate_nothing) {
    dsp_fx_chain chain;
    std::vector<int32_t> ids;
    for (const kind& k : kinds()) ids.push_back(chain.add_module(k.make()));
    chain.set_sample_rate(48000.0f);
    for (int32_t id : ids) {
        chain.add_module_modifier(id, 0, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_dynamic, 0.0f, 1e-5f));
        chain.add_module_modifier(id, 1, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_constant, 0.1f));
        chain.set_module_parameter(id, 0, 0.6f);
    }
    render_buffers ctx(1024);
    utility_test::channels x = utility_test::noise(2, 1024);
    float* p[2] = {x[0].data(), x[1].data()};
    std::vector<std::unique_ptr<dsp_fx_module>> targets, sources;
    for (const kind& k : kinds()) {
        targets.push_back(k.make());
        sources.push_back(create_fx_module(chunk_of(saved(*k.make())), {}));
    }
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 6; ++block) chain.process(p, 1024, ctx);
    for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_TRUE(targets[i]->take_settings(*sources[i]));
    EXPECT_EQ(probe.count(), 0u);
}

} // namespace
