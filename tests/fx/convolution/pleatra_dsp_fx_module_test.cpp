#include "fx/convolution/pleatra_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/chunks/byte_order.h"
#include "base/memory/data.h"
#include "fx/convolution/pleatra_test_support.h"
#include "fx/core/fx_factory.h"

namespace {

using dsp::sampler::pleatra_dsp_fx_module;
using dsp::sampler::pleatra_dsp_fx_module_base;
using dsp::sampler::pleatra_settings;
using pleatra_test::generated_impulse;
using bytes = std::vector<uint8_t>;

bytes saved(const dsp::sampler::dsp_fx_module& m) {
    bytes b(m.get_chunk_size());
    EXPECT_TRUE(m.save_chunk(b.data(), uint32_t(b.size())));
    EXPECT_FALSE(m.save_chunk(b.data(), uint32_t(b.size() - 1)));
    return b;
}

chunks::chunk chunk_of(const bytes& b) {
    const uint64_t n = b.size() - 8;
    auto* data = new memory::heap_data(n, n);
    std::memcpy(data->get_mutable_data(), b.data() + 8, n);
    return chunks::chunk(chunks::make_tag("dfxm"), memory::data_ptr(data));
}

uint32_t word_at(const bytes& b, uint64_t offset) { return chunks::read_be32(b.data() + offset); }

pleatra_settings le_settings() {
    pleatra_settings s;
    s.option_bits = 0x6;
    s.pre_delay = -120.0f;
    s.size = 70;
    s.dry = -12;
    s.impulse_layout = 2;
    s.impulse_url = "vfs://impulses/room.wav";
    s.texts = {"a", "", "bc", "", "def"};
    return s;
}

void wait_until_ready(pleatra_dsp_fx_module& m, pleatra_test::block& io, dsp::sampler::render_buffers& ctx,
                      uint32_t frames) {
    testing_support::wait_until([&] { return m.is_ready(); },
                                [&] {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                    m.process_replacing(io.get(), frames, ctx);
                                });
}

TEST(pleatra_le_parameters, table_differences_from_the_pro_edition) {
    const generated_impulse impulse = pleatra_test::decaying(2, 48000, 48000.0f);
    auto m = pleatra_dsp_fx_module::create_insert(nullptr);
    EXPECT_EQ(m->get_parameter_count(), 18);
    EXPECT_EQ(m->get_flags(), uint32_t(dsp::sampler::fx_open));
    EXPECT_EQ(m->get_dry_db(), -120.0f);
    EXPECT_TRUE(m->has_own_thread());
    EXPECT_EQ(m->get_parameter(18), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(18), "");
    EXPECT_STREQ(m->get_parameter_name(17), "output gain");
    m->set_parameter(0, 0.25f);
    EXPECT_NEAR(m->get_pre_delay_ms(), -150.0f, 1e-3);
    EXPECT_NEAR(m->get_parameter(0), 0.25f, 1e-6);
    m->set_parameter(0, -1.0f);
    EXPECT_EQ(m->get_pre_delay_ms(), -300.0f);
    m->set_parameter(0, 2.0f);
    EXPECT_EQ(m->get_pre_delay_ms(), 300.0f);
    for (int32_t i = -1; i < 20; ++i) {
        EXPECT_EQ(m->is_modulation_target(i), i == -1 || i == 5 || i == 6) << i;
        EXPECT_EQ(m->get_modulation_target(i), i == 5 ? 94 : i == 6 ? 95 : 0) << i;
    }
    // -300 ms skips 0.3 s of the impulse.
    m->set_parameter(0, 0.0f);
    m->set_impulse(impulse.hold(), "generated");
    EXPECT_EQ(m->make_prepare_values().skip, 14400u);
    EXPECT_EQ(m->make_prepare_values().tempo, 100.0f);
    EXPECT_FALSE(m->make_prepare_values().matrix);
}

TEST(pleatra_le_module, keeps_playing_its_state_until_the_next_one_arrives) {
    const generated_impulse impulse = pleatra_test::decaying(2, 6000, 44100.0f);
    pleatra_settings s;
    s.dry = -120.0f;
    auto m = std::make_unique<pleatra_dsp_fx_module>("", 0, 0, s, nullptr, nullptr);
    m->set_impulse(impulse.hold(), "generated");
    dsp::sampler::render_buffers ctx(256);
    pleatra_test::block io(2, 256);
    wait_until_ready(*m, io, ctx, 256);
    ASSERT_TRUE(m->is_ready());
    const uint64_t delivered = m->get_handover().delivered();
    m->set_size_normalized(0.3f);
    // Still ready: a click is still turned into reverb while the new state is prepared.
    EXPECT_TRUE(m->is_ready());
    for (auto& ch : io.data) std::fill(ch.begin(), ch.end(), 0.0f);
    io.data[0][0] = 1.0f;
    m->process_replacing(io.get(), 256, ctx);
    float energy = 0;
    for (uint32_t k = 129; k < 256; ++k) energy += std::fabs(io.data[0][k]);
    EXPECT_GT(energy, 0.01f);
    ASSERT_TRUE(pleatra_test::drain(*m->get_preparation_task()));
    EXPECT_EQ(m->get_handover().delivered(), delivered + 1);

    // A preset of the same impulse changes the values and prepares nothing.
    auto preset = std::make_unique<pleatra_dsp_fx_module>("", 0, 0, s, nullptr, nullptr, false);
    preset->set_impulse(impulse.hold(), "generated");
    preset->set_parameter(6, 0.5f);
    const bytes b = saved(*preset);
    wait_until_ready(*m, io, ctx, 256);
    const uint64_t before = m->get_handover().delivered();
    m->load_chunk(chunk_of(b));
    EXPECT_NEAR(m->get_wet_db(), -60.0f, 1e-4);
    EXPECT_TRUE(m->is_ready());
    EXPECT_FALSE(m->has_preparation_request());
    ASSERT_TRUE(pleatra_test::drain(*m->get_preparation_task()));
    EXPECT_EQ(m->get_handover().delivered(), before);
}

TEST(pleatra_le_chunk, round_trip_sizes_versions_and_layout) {
    auto m = std::make_unique<pleatra_dsp_fx_module>(" 2", 7, dsp::sampler::fx_open, le_settings(), nullptr, nullptr);
    m->set_preset_url("vfs://presets/room.qwp");
    const bytes b = saved(*m);
    const uint64_t n = 23, pm = 22, texts = 1 + 2 + 3;
    ASSERT_EQ(b.size(), 484 + n + pm + texts);
    EXPECT_EQ(word_at(b, 12), 36u);
    EXPECT_EQ(word_at(b, 16), 1012u);
    EXPECT_EQ(word_at(b, 268), 2u);
    EXPECT_EQ(word_at(b, 384), n);
    EXPECT_EQ(std::string(b.begin() + int64_t(388 + n), b.begin() + int64_t(392 + n)), "strn");
    auto loaded = pleatra_dsp_fx_module::create_from_chunk(chunk_of(b), nullptr, true, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_preset_url(), "vfs://presets/room.qwp");
    EXPECT_EQ(loaded->get_impulse_channel_info().get_layout_id(), 2);
    EXPECT_EQ(saved(*loaded), b);

    bytes old = b;
    chunks::write_be32(old.data() + 16, 1010);
    auto older = pleatra_dsp_fx_module::create_from_chunk(chunk_of(old), nullptr, true, nullptr);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->get_impulse_channel_info().get_layout_id(), 1); // not the stored 2
    EXPECT_EQ(older->get_string(4), "def");

    bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1013);
    EXPECT_EQ(pleatra_dsp_fx_module::create_from_chunk(chunk_of(newer), nullptr, true, nullptr), nullptr);

    auto factory = dsp::sampler::find_fx_factory(36);
    ASSERT_NE(factory, nullptr);
    auto made = factory(chunk_of(b), dsp::sampler::fx_load_context{});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_type_id(), 36);
    EXPECT_STREQ(made->get_name(), "pleatra le");
}

} // namespace
