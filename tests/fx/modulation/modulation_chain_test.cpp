// The auto filter, noise reduction, chromatic tuner, metalizer, spread, tremolo, vibrato, wah
// wah, rotary, analog clipper, chorus, flanger, phaser and ring modulator together: chunk sizes and versions, the factory and a chain that saves
// back what it loaded, presets taken into a running chain, the settings-only modules' audio,
// and the parameter indices past each table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_factory.h"
#include "fx/core/test_modifiers.h"
#include "fx/dynamics/dynamics_test_support.h"
#include "fx/modulation/analog_clipper_dsp_fx_module.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/phaser_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/rotary_dsp_fx_module.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

struct kind {
    int32_t type_id;
    uint32_t size; // with an empty preset URL
    bool renders;  // false: a settings-only module
    std::function<std::unique_ptr<dsp_fx_module>()> make;
    int32_t version = 1001; // the state version written
};

// One of each, with settings away from the insert menu's.
std::vector<kind> kinds() {
    return {
        {58, 176, false,
         [] { return std::make_unique<auto_filter_dsp_fx_module>("auto filter", 0, fx_open, 2, 21, 2500.0f, 30.5f, 80.0f, 2.25f, 1); }},
        {59, 176, false, [] { return std::make_unique<noise_reduction_dsp_fx_module>("noise reduction", 0, fx_open, -48.5f); }},
        {60, 176, false, [] { return std::make_unique<metalizer_dsp_fx_module>("metalizer", 0, fx_open, 1, 1, 3300.0f); }},
        {61, 144, false, [] { return std::make_unique<chromatic_tuner_dsp_fx_module>("chromatic tuner", 0, fx_open); }},
        {62, 176, false, [] { return std::make_unique<spread_dsp_fx_module>("spread", 0, fx_open, 42.5f); }},
        {63, 176, false,
         [] { return std::make_unique<tremolo_dsp_fx_module>("tremolo", 0, fx_open, tremolo_vibrato_settings{20, 7, 55.5f, 4.5f, 60.0f, 1}); }},
        {64, 176, false,
         [] { return std::make_unique<vibrato_dsp_fx_module>("vibrato", 0, fx_open, tremolo_vibrato_settings{9, 0, 25.0f, 6.25f, 10.0f, 0}); }},
        {65, 176, true,
         [] {
             return std::make_unique<wah_wah_dsp_fx_module>(
                 "wah wah", 0, fx_open, wah_wah_dsp_fx_module::settings{1, 3, 60.0f, 20.0f, 300.0f, -25.0f, -3.5f, 300.0f, 3000.0f});
         }},
        {21, 176, true,
         [] {
             return std::make_unique<rotary_dsp_fx_module>("rotary", 0, fx_open, 7, 30, 1250.0f, 12.5f, 40.0f, 75.5f, 1.25f,
                                                           6.5f, 80.0f, 20.5f, -3.5f, 4.5f, 0x101u, nullptr);
         },
         1011},
        {16, 176, true,
         [] { return std::make_unique<analog_clipper_dsp_fx_module>("analog clipper", 0, fx_open, 12, 0x10u, -12.5f, 6.0f, 45.5f, 3.25f, 2.5f, nullptr); }},
        {17, 176, true,
         [] { return std::make_unique<chorus_dsp_fx_module>("chorus", 0, fx_open, 22, 0u, 55.5f, 1.75f, 9000.0f, 35.0f, 62.5f, nullptr); }},
        {18, 176, true,
         [] {
             return std::make_unique<flanger_dsp_fx_module>("flanger", 0, fx_open, 3, 1u, 25.0f, 0.75f, 80.0f, 66.5f, 7000.0f,
                                                            12.5f, nullptr);
         }},
        {20, 176, true,
         [] {
             return std::make_unique<phaser_dsp_fx_module>("phaser", 0, fx_open, 0u, 24, 1.5f, 35.0f, 45.5f, 60.0f, 25.0f,
                                                           70.0f, nullptr);
         }},
        {19, 176, true, [] { return std::make_unique<ring_modulator_dsp_fx_module>("ring modulator", 0, fx_open, 2, 440.0f); }},
    };
}

template <class Module>
bool is(const dsp_fx_module* m) {
    return dynamic_cast<const Module*>(m) != nullptr;
}

// The real class of a type id, not a placeholder.
bool is_real(const dsp_fx_module& m) {
    switch (m.get_type_id()) {
    case 58: return is<auto_filter_dsp_fx_module>(&m);
    case 59: return is<noise_reduction_dsp_fx_module>(&m);
    case 60: return is<metalizer_dsp_fx_module>(&m);
    case 61: return is<chromatic_tuner_dsp_fx_module>(&m);
    case 62: return is<spread_dsp_fx_module>(&m);
    case 63: return is<tremolo_dsp_fx_module>(&m);
    case 64: return is<vibrato_dsp_fx_module>(&m);
    case 65: return is<wah_wah_dsp_fx_module>(&m);
    case 19: return is<ring_modulator_dsp_fx_module>(&m);
    case 21: return is<rotary_dsp_fx_module>(&m);
    case 16: return is<analog_clipper_dsp_fx_module>(&m);
    case 17: return is<chorus_dsp_fx_module>(&m);
    case 18: return is<flanger_dsp_fx_module>(&m);
    case 20: return is<phaser_dsp_fx_module>(&m);
    default: return false;
    }
}

TEST(modulation_chunks, sizes_versions_and_round_trips_through_the_factory) {
    for (const kind& k : kinds()) {
        auto m = k.make();
        ASSERT_EQ(m->get_type_id(), k.type_id);
        EXPECT_EQ(m->get_chunk_size(), k.size) << k.type_id;
        m->set_preset_url(std::string(40, 'u'));
        const bytes b = saved(*m);
        ASSERT_EQ(b.size(), k.size + 40) << k.type_id;
        EXPECT_EQ(fx_test::word_at(b, 12), uint32_t(k.type_id));
        EXPECT_EQ(fx_test::word_at(b, 16), uint32_t(k.version)) << k.type_id;

        auto back = create_fx_module(chunk_of(b), fx_load_context{});
        ASSERT_NE(back, nullptr) << k.type_id;
        EXPECT_TRUE(is_real(*back)) << k.type_id;
        EXPECT_EQ(back->get_preset_url(), std::string(40, 'u'));
        EXPECT_EQ(saved(*back), b) << k.type_id;

        // One byte short, nothing written.
        bytes small(b.size() - 1, 0xAB);
        EXPECT_FALSE(m->save_chunk(small.data(), uint32_t(small.size()))) << k.type_id;
        EXPECT_EQ(small, bytes(b.size() - 1, 0xAB)) << k.type_id;

        // The next version is refused by the factory and leaves a loading module as it was.
        bytes newer = b;
        chunks::write_be32(newer.data() + 16, uint32_t(k.version + 1));
        EXPECT_EQ(create_fx_module(chunk_of(newer), fx_load_context{}), nullptr) << k.type_id;
        auto target = k.make();
        const bytes before = saved(*target);
        target->load_chunk(chunk_of(newer));
        EXPECT_EQ(saved(*target), before) << k.type_id;
        // A record cut short is refused too.
        bytes cut(b.begin(), b.begin() + (k.size - 16) - 4);
        chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
        EXPECT_EQ(create_fx_module(chunk_of(cut), fx_load_context{}), nullptr) << k.type_id;
    }
}

TEST(modulation_chunks, loading_takes_the_settings_and_keeps_the_identity) {
    for (const kind& k : kinds()) {
        auto source = k.make();
        source->set_preset_url("vfs://presets/x");
        auto target = k.make();
        // Start the target from a chunk of another id and name with a different URL.
        target->set_instance_name(" 7");
        target->set_id(12);
        target->set_flags(fx_bypassed);
        for (int32_t i = 0; i < target->get_parameter_count(); ++i) target->set_parameter(i, 0.0f);
        target->load_chunk(chunk_of(saved(*source)));
        EXPECT_EQ(target->get_instance_name(), " 7") << k.type_id;
        EXPECT_EQ(target->get_id(), 12) << k.type_id;
        EXPECT_EQ(target->get_flags(), uint32_t(fx_bypassed)) << k.type_id;
        EXPECT_EQ(target->get_preset_url(), "vfs://presets/x") << k.type_id;
        const bytes a = saved(*source), b = saved(*target);
        EXPECT_EQ(bytes(a.begin() + 96, a.end()), bytes(b.begin() + 96, b.end())) << k.type_id;
    }
    // A chunk of another type changes nothing.
    const std::vector<kind> all = kinds();
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto target = all[i].make();
        const bytes before = saved(*target);
        target->load_chunk(chunk_of(saved(*all[(i + 1) % all.size()].make())));
        EXPECT_EQ(saved(*target), before) << all[i].type_id;
    }
}

TEST(modulation_chain, one_of_each_loads_as_the_real_classes_and_saves_back_identically) {
    dsp_fx_chain source;
    source.set_name("Motion");
    std::vector<int32_t> types;
    for (const kind& k : kinds()) {
        auto m = k.make();
        m->set_preset_url("vfs://" + std::to_string(k.type_id));
        types.push_back(k.type_id);
        source.add_module(std::move(m));
    }
    const bytes stored = saved(source);
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), fx_load_context{});
    std::vector<int32_t> loaded;
    std::vector<bool> real;
    chain.for_each_module([&](dsp_fx_module& m) {
        loaded.push_back(m.get_type_id());
        real.push_back(is_real(m));
    });
    EXPECT_EQ(loaded, types);
    EXPECT_EQ(real, std::vector<bool>(types.size(), true));
    EXPECT_EQ(saved(chain), stored);
}

TEST(modulation_chain, presets_load_into_a_running_chain_by_id_and_blocks_allocate_nothing) {
    dsp_fx_chain chain;
    std::vector<int32_t> ids;
    for (const kind& k : kinds()) {
        auto m = k.make();
        for (int32_t i = 0; i < m->get_parameter_count(); ++i) m->set_parameter(i, 0.0f);
        ids.push_back(chain.add_module(std::move(m)));
    }
    chain.set_sample_rate(48000.0f);
    chain.set_channel_info(audio_channel_info::from_channel_count(2));
    const std::vector<kind> all = kinds();
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto preset = all[i].make();
        preset->set_preset_url("vfs://presets/p" + std::to_string(i));
        const bytes b = saved(*preset);
        EXPECT_TRUE(chain.load_module_chunk(ids[i], chunk_of(b), fx_load_context{})) << all[i].type_id;
        EXPECT_FALSE(chain.load_module_chunk(ids[(i + 1) % all.size()], chunk_of(b), fx_load_context{}));
        chain.find_by_id(ids[i], [&](dsp_fx_module& m) {
            EXPECT_EQ(m.get_sample_rate(), 48000.0f);
            const bytes got = saved(m);
            EXPECT_EQ(bytes(got.begin() + 96, got.end()), bytes(b.begin() + 96, b.end())) << all[i].type_id;
        });
    }
    // The ring modulator's frequency moves under a modulator; the wah glides.
    chain.add_module_modifier(ids.back(), 0,
                              std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_dynamic, 0.0f, 1e-5f));
    chain.set_module_parameter(ids[7], 0, 1.0f);
    render_buffers ctx(512);
    std::vector<dynamics_test::samples> x(2, dynamics_test::noise(512, 0.8));
    float* p[2] = {x[0].data(), x[1].data()};
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 8; ++block) chain.process(p, 512, ctx);
    EXPECT_EQ(probe.count(), 0u);
    for (const auto& c : x)
        for (float v : c) ASSERT_TRUE(std::isfinite(v));
}

// The settings-only modules pass every block bit for bit, whatever their flags and settings.
TEST(modulation_family, settings_only_modules_leave_the_audio_bit_identical_in_every_flag_state) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const kind& k : kinds()) {
        if (k.renders) continue;
        for (uint32_t flags : {0u, uint32_t(fx_open), uint32_t(fx_bypassed), uint32_t(fx_bypassed | fx_open | fx_selected)}) {
            auto m = k.make();
            m->set_flags(flags);
            for (int32_t i = 0; i < m->get_parameter_count(); ++i) m->set_parameter(i, 0.7f);
            std::vector<dynamics_test::samples> x(3, dynamics_test::noise(300, 2.0));
            x[1][5] = nan;
            x[2][9] = -0.0f;
            const auto before = x;
            dynamics_test::run(*m, x, 128);
            render_buffers ctx(64);
            m->process_bypassed(64, ctx);
            m->reset();
            dynamics_test::run(*m, x, 100);
            for (std::size_t c = 0; c < x.size(); ++c)
                EXPECT_EQ(std::memcmp(x[c].data(), before[c].data(), 300 * sizeof(float)), 0) << k.type_id << " " << flags;
        }
    }
}

TEST(modulation_family, indices_past_the_table_read_minus_one_and_set_only_the_changed_flag) {
    for (const kind& k : kinds()) {
        auto m = k.make();
        const int32_t count = m->get_parameter_count();
        const bytes before = saved(*m);
        for (int32_t index : {count, count + 1, 100, -2}) {
            m->clear_changed();
            EXPECT_EQ(m->get_parameter(index), -1.0f) << k.type_id << " " << index;
            EXPECT_STREQ(m->get_parameter_name(index), "") << k.type_id << " " << index;
            m->set_parameter(index, 0.5f);
            // The chromatic tuner's set does nothing at all.
            EXPECT_EQ(m->is_changed(), k.type_id != 61) << k.type_id << " " << index;
        }
        EXPECT_EQ(saved(*m), before) << k.type_id;
    }
}

} // namespace
