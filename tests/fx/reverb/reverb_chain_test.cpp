// The reverb family together: chunk sizes, round trips and newer versions through the factory,
// and a chain holding one module of each type.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_factory.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

// One module of each type, away from the start values.
std::vector<std::unique_ptr<dsp_fx_module>> one_of_each(const std::string& name = "") {
    std::vector<std::unique_ptr<dsp_fx_module>> m;
    m.push_back(std::make_unique<saro_reverb_one_dsp_fx_module>(name, 3, 2, 6, -12.5f, 2345.0f, 40.5f, 8000.0f,
                                                                 123.4f, 90.0f, 35.5f));
    m.push_back(std::make_unique<reverb_one_dsp_fx_module>(name, 4, 2, 7, -3.5f, 12000.0f, 20.0f, 5000.0f, 45.6f,
                                                           33.3f));
    m.push_back(std::make_unique<reverb_two_dsp_fx_module>(name, 5, 2, 2, 3, 3, -9.0f, 800.0f, 75.0f, 12000.0f, 0.0f,
                                                           55.5f, -6.0f, 25.0f, 30.5f, 0.75f, 66.6f));
    return m;
}

bool is_real(dsp_fx_module& m) {
    return dynamic_cast<saro_reverb_one_dsp_fx_module*>(&m) || dynamic_cast<reverb_one_dsp_fx_module*>(&m) ||
           dynamic_cast<reverb_two_dsp_fx_module*>(&m);
}

} // namespace

TEST(reverb_chunks, sizes_round_trips_and_newer_versions_refused) {
    const int32_t types[] = {43, 31, 30};
    auto modules = one_of_each(std::string(70, 'n'));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        dsp_fx_module& m = *modules[i];
        ASSERT_EQ(m.get_type_id(), types[i]);
        m.set_preset_url("vfs://reverbs");
        EXPECT_EQ(m.get_chunk_size(), 176u + 13u) << types[i];
        const bytes b = saved(m);
        EXPECT_EQ(fx_test::word_at(b, 16), 1001u);
        EXPECT_EQ(fx_test::word_at(b, 24), 63u) << "the name is cut to 63 characters";

        auto back = create_fx_module(chunk_of(b), {});
        ASSERT_NE(back, nullptr) << types[i];
        EXPECT_TRUE(is_real(*back)) << types[i];
        EXPECT_EQ(saved(*back), b) << types[i];
        for (int32_t p = 0; p < m.get_parameter_count(); ++p)
            EXPECT_EQ(back->get_parameter(p), m.get_parameter(p)) << types[i] << " parameter " << p;

        bytes newer = b;
        chunks::write_be32(newer.data() + 16, 1002);
        EXPECT_EQ(create_fx_module(chunk_of(newer), {}), nullptr) << types[i];
        back->set_parameter(1, 0.9f);
        const bytes before = saved(*back);
        back->load_chunk(chunk_of(newer));
        EXPECT_EQ(saved(*back), before) << types[i];
        back->load_chunk(chunk_of(b));
        EXPECT_EQ(saved(*back), b) << types[i];
    }
    // The reverb two keeps its switch word and models.
    const bytes b = saved(*modules[2]);
    EXPECT_EQ(fx_test::word_at(b, 96), 2u);
    EXPECT_EQ(fx_test::word_at(b, 100), 3u);
    EXPECT_EQ(fx_test::word_at(b, 104), 3u);
}

TEST(reverb_chunks, stored_models_outside_their_tables_come_in_clamped) {
    const uint32_t nan = 0x7fc00000u;
    // Reverb two: model 77, early-reflection model -5, then wild values.
    std::vector<uint32_t> words{77u, 0xfffffffbu, 1u, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan};
    auto m = create_fx_module(chunk_of(fx_test::dfxm_bytes(30, 1001, 1, " 1", 2, words)), {});
    ASSERT_NE(m, nullptr);
    auto& t = dynamic_cast<reverb_two_dsp_fx_module&>(*m);
    EXPECT_EQ(t.get_model(), 8);
    EXPECT_EQ(t.get_reflection_model(), 0);
    EXPECT_EQ(t.get_size().get_ms(), 400.0f);
    EXPECT_EQ(t.get_hf_cut(), 200.0f);
    auto s = create_fx_module(chunk_of(fx_test::dfxm_bytes(43, 1001, 1, " 1", 2, {0x80000000u})), {});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dynamic_cast<saro_reverb_one_dsp_fx_module&>(*s).get_model(), 0);
    // Too short a record is refused.
    EXPECT_EQ(create_fx_module(chunk_of(fx_test::dfxm_bytes(31, 1001, 1, " 1", 2, {}, "", 100)), {}), nullptr);
}

TEST(reverb_chunks, a_chain_of_one_of_each_loads_the_real_classes_and_saves_back_identically) {
    dsp_fx_chain source;
    source.set_name("Rooms");
    for (auto& m : one_of_each()) source.add_module(std::move(m));
    const bytes stored = saved(source);
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), {});
    std::vector<int32_t> types;
    std::vector<bool> real;
    chain.for_each_module([&](dsp_fx_module& m) {
        types.push_back(m.get_type_id());
        real.push_back(is_real(m));
    });
    EXPECT_EQ(types, (std::vector<int32_t>{43, 31, 30}));
    EXPECT_EQ(real, std::vector<bool>(3, true));
    EXPECT_EQ(saved(chain), stored);
}
