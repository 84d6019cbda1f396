#include "fx/convolution/pleatra_pro_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/chunks/byte_order.h"
#include "base/memory/data.h"
#include "base/sync/event.h"
#include "fx/convolution/pleatra_request_service.h"
#include "fx/convolution/pleatra_test_support.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "modulation/media_synchronization.h"
#include "platform/pitchtime/allocation_probe.h"

namespace {

using dsp::sampler::pleatra_dsp_fx_module_base;
using dsp::sampler::pleatra_pro_dsp_fx_module;
using dsp::sampler::pleatra_settings;
using pleatra_test::generated_impulse;

using bytes = std::vector<uint8_t>;

std::unique_ptr<pleatra_pro_dsp_fx_module> make(const pleatra_settings& s = pleatra_settings(), bool thread = false,
                                                media_synchronization* clock = nullptr) {
    return std::make_unique<pleatra_pro_dsp_fx_module>(" 1", 4, dsp::sampler::fx_open, s, nullptr, thread, clock,
                                                       nullptr);
}

bytes saved(const dsp::sampler::dsp_fx_module& m) {
    bytes b(m.get_chunk_size());
    EXPECT_TRUE(m.save_chunk(b.data(), uint32_t(b.size())));
    return b;
}

chunks::chunk chunk_of(const bytes& b) {
    const uint64_t n = b.size() - 8;
    auto* data = new memory::heap_data(n, n);
    std::memcpy(data->get_mutable_data(), b.data() + 8, n);
    return chunks::chunk(chunks::read_be32(b.data()) == 0 ? 0 : chunks::make_tag("dfxm"), memory::data_ptr(data));
}

uint32_t word_at(const bytes& b, uint64_t offset) { return chunks::read_be32(b.data() + offset); }
std::string tag_at(const bytes& b, uint64_t offset) { return std::string(b.begin() + int64_t(offset), b.begin() + int64_t(offset + 4)); }
void put_word(bytes& b, uint64_t offset, uint32_t v) { chunks::write_be32(b.data() + offset, v); }
float float_at(const bytes& b, uint64_t offset) {
    const uint32_t w = word_at(b, offset);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
void put_float(bytes& b, uint64_t offset, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    put_word(b, offset, w);
}

pleatra_settings full_settings() {
    pleatra_settings s;
    s.option_bits = 0x1F6; // bits 1, 2, 4, 5, 6, 7, 8 (0 and 3 are cleared by a load)
    s.pre_delay = -250.5f;
    s.size = 80;
    s.tail = 20;
    s.tail_curve = -30;
    s.hi_cut = 8000;
    s.dry = -10;
    s.wet = -3;
    s.position = 40;
    s.distance = 60;
    s.output = 2.5f;
    s.pitch = -1.5f;
    s.tempo = 150;
    s.original_bpm = 97.25f;
    s.impulse_layout = 3;
    s.impulse_url = "vfs://impulses/hall.wav";
    s.texts = {"info", "one", "two words", "", "https://example.org"};
    return s;
}

// ---- parameters ------------------------------------------------------------------------------

TEST(pleatra_pro_parameters, control_values_and_natural_units) {
    auto m = make();
    struct row {
        int32_t index;
        float control;
        float (*natural)(const pleatra_pro_dsp_fx_module&);
        float expected;
    };
    const row rows[] = {
        {0, 0.5f, [](const auto& x) { return x.get_pre_delay_ms(); }, -4350.0f},
        {1, 0.4567f, [](const auto& x) { return x.get_size(); }, 45.7f},
        {2, 0.25f, [](const auto& x) { return x.get_tail(); }, 25.0f},
        {3, 0.75f, [](const auto& x) { return x.get_tail_curve(); }, 50.0f},
        {4, 0.5f, [](const auto& x) { return x.get_hi_cut(); }, 10100.0f},
        {5, 0.5f, [](const auto& x) { return x.get_dry_db(); }, -60.0f},
        {6, 0.75f, [](const auto& x) { return x.get_wet_db(); }, -30.0f},
        {7, 0.5f, [](const auto& x) { return x.get_band(0).get_frequency(); }, 10010.0f},
        {8, 0.75f, [](const auto& x) { return x.get_band(0).get_gain_db(); }, 12.0f},
        {9, 0.5f, [](const auto& x) { return x.get_band(0).get_bandwidth(); }, 2.5f},
        {10, 0.25f, [](const auto& x) { return x.get_band(1).get_frequency(); }, 5015.0f},
        {11, 0.25f, [](const auto& x) { return x.get_band(1).get_gain_db(); }, -12.0f},
        {12, 0.2f, [](const auto& x) { return x.get_band(1).get_bandwidth(); }, 1.0f},
        {13, 0.0f, [](const auto& x) { return x.get_band(2).get_frequency(); }, 20.0f},
        {14, 1.0f, [](const auto& x) { return x.get_band(2).get_gain_db(); }, 24.0f},
        {15, 1.0f, [](const auto& x) { return x.get_band(3).get_frequency(); }, 20000.0f},
        {16, 0.5f, [](const auto& x) { return x.get_band(3).get_gain_db(); }, 0.0f},
        {17, 0.75f, [](const auto& x) { return x.get_output_db(); }, 12.0f},
        {18, 0.75f, [](const auto& x) { return x.get_pitch(); }, 30.0f},
        {19, 0.25f, [](const auto& x) { return x.get_tempo(); }, 200.0f},
        {20, 0.5f, [](const auto& x) { return x.get_original_bpm(); }, 499.5f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        m->clear_changed();
        m->set_parameter(r.index, r.control);
        EXPECT_TRUE(m->is_changed());
        EXPECT_NEAR(r.natural(*m), r.expected, std::fabs(r.expected) * 1e-5 + 1e-4);
        // Back within the value's step.
        EXPECT_NEAR(m->get_parameter(r.index), r.control, 5e-4);
        // Clamped at both ends.
        m->set_parameter(r.index, 7.0f);
        EXPECT_EQ(m->get_parameter(r.index), 1.0f);
        m->set_parameter(r.index, -3.0f);
        EXPECT_EQ(m->get_parameter(r.index), 0.0f);
    }
    // The switches take exactly 1.
    for (const int32_t index : {21, 22}) {
        m->set_parameter(index, 0.999f);
        EXPECT_EQ(m->get_parameter(index), 0.0f);
        m->set_parameter(index, 1.0f);
        EXPECT_EQ(m->get_parameter(index), 1.0f);
    }
    EXPECT_TRUE(m->has_option(pleatra_dsp_fx_module_base::bit_sync));
    EXPECT_TRUE(m->has_option(pleatra_dsp_fx_module_base::bit_reverse));
    EXPECT_EQ(m->get_parameter(23), -1.0f);
    EXPECT_EQ(m->get_parameter(-2), -1.0f);
    EXPECT_EQ(m->get_parameter_count(), 23);
    EXPECT_STREQ(m->get_parameter_name(20), "original bpm");
    EXPECT_STREQ(m->get_parameter_short_name(20), "orig. bpm");
    EXPECT_STREQ(m->get_parameter_name(23), "");
}

TEST(pleatra_pro_parameters, modulation_targets) {
    auto m = make();
    for (int32_t i = -1; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m->is_modulation_target(i), i == -1 || i == 5 || i == 6);
        EXPECT_EQ(m->get_modulation_target(i), i == 5 ? 92 : i == 6 ? 93 : 0);
    }
}

TEST(pleatra_pro_module, creators_and_the_pre_delay_skip) {
    auto insert = pleatra_pro_dsp_fx_module::create_insert(nullptr, nullptr);
    EXPECT_EQ(insert->get_flags(), uint32_t(dsp::sampler::fx_open));
    EXPECT_EQ(insert->get_dry_db(), -120.0f);
    EXPECT_TRUE(insert->has_own_thread());
    auto layer = pleatra_pro_dsp_fx_module::create_for_layer(nullptr, nullptr);
    EXPECT_EQ(layer->get_flags(), uint32_t(dsp::sampler::fx_open | dsp::sampler::fx_bypassed));
    EXPECT_EQ(layer->get_dry_db(), 0.0f);
    EXPECT_EQ(layer->get_original_bpm(), 120.0f);
    EXPECT_FALSE(layer->has_own_thread());

    // A negative pre delay skips frames at the impulse's own rate and delays nothing.
    const generated_impulse impulse = pleatra_test::decaying(2, 44100, 44100.0f);
    auto m = make();
    m->set_sample_rate(48000.0f);
    m->set_impulse(impulse.hold(), "generated");
    m->set_parameter(0, (-500.0f + 9000.0f) / 9300.0f);
    EXPECT_NEAR(m->get_pre_delay_ms(), -500.0f, 0.05f);
    EXPECT_EQ(m->make_prepare_values().skip, 22050u);
    EXPECT_TRUE(m->is_ready());
    EXPECT_FLOAT_EQ(m->get_rate_ratio_gain(), 44100.0f / 48000.0f);
}

TEST(pleatra_pro_module, a_mono_impulse_takes_the_module_layout_and_four_channels_form_a_matrix) {
    const generated_impulse mono = pleatra_test::decaying(1, 3000, 44100.0f);
    auto m = make();
    m->set_impulse(mono.hold(), "mono");
    EXPECT_EQ(m->get_impulse_channel_info().get_layout_id(), 1);

    const generated_impulse four = pleatra_test::decaying(4, 3000, 44100.0f);
    auto matrix = make();
    matrix->set_matrix(1.0f);
    // The request the switch raised is served before the impulse comes: no job on the shared
    // worker outlives this test holding the impulse.
    dsp::sampler::pleatra_request_service::instance().serve_now();
    matrix->set_impulse(four.hold(), "four");
    EXPECT_EQ(matrix->get_impulse_channel_info(), dsp::sampler::audio_channel_info(1));
    // Every cell of the 2 x 2 matrix carries its own response: a click on the right input
    // reaches output o through impulse channel o + 2.
    pleatra_test::block io(2, 512);
    io.data[1][0] = 1.0f;
    dsp::sampler::render_buffers ctx(512);
    matrix->process_replacing(io.get(), 512, ctx);
    std::vector<float> filtered(512, 0.0f);
    double py = 0, px = 0;
    for (uint32_t k = 0; k < 512; ++k) {
        const double x = k == 1 ? 1.0 : 0.0;
        py = (x + px) * matrix->get_hi_cut_b0() - py * matrix->get_hi_cut_a1();
        px = x;
        filtered[k] = float(py);
    }
    for (uint32_t o = 0; o < 2; ++o) {
        const auto wet = convolution_test::direct_convolution(filtered, four.channels[o + 2], 512);
        for (uint32_t k = 128; k < 512; ++k) ASSERT_NEAR(io.data[o][k], 0.115 * wet[k - 128], 1e-5) << o << " " << k;
    }
}

TEST(pleatra_pro_module, analyse_original_bpm_measures_the_impulse) {
    // Clicks every half second (120 beats per minute), the first of each bar louder, at 4 kHz.
    const generated_impulse clicks(1, 4000 * 12, 4000.0f, [](uint64_t f, uint32_t) {
        const uint64_t beat = f / 2000, k = f % 2000;
        const float level = beat % 4 == 0 ? 1.0f : 0.4f;
        return k < 200 ? level * std::exp(-float(k) / 40.0f) * (k % 2 ? -1.0f : 1.0f) : 0.0f;
    });
    auto m = make();
    EXPECT_FALSE(m->analyse_original_bpm());
    m->set_impulse(clicks.hold(), "clicks");
    ASSERT_TRUE(m->analyse_original_bpm());
    EXPECT_NEAR(m->get_original_bpm(), 120.0f, 0.5f);
}

// ---- hand-over with a thread ------------------------------------------------------------------

// Holds the module's preparation thread until released.
class latch_job : public synchronization::async_job {
public:
    void execute() override {
        entered.signal();
        released.wait(synchronization::event::wait_forever);
    }
    synchronization::event entered;
    synchronization::event released;
};

TEST(pleatra_pro_module, blocks_go_on_while_a_preparation_waits_and_only_the_last_change_is_installed) {
    const generated_impulse impulse = pleatra_test::decaying(2, 8000, 44100.0f);
    auto m = make(pleatra_settings(), true);
    m->set_impulse(impulse.hold(), "generated");
    dsp::sampler::render_buffers ctx(256);
    pleatra_test::block io(2, 256);
    testing_support::wait_until([&] { return m->is_ready(); },
                                [&] {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                    m->process_replacing(io.get(), 256, ctx);
                                });
    ASSERT_TRUE(m->is_ready());
    const uint64_t delivered = m->get_handover().delivered();

    memory::intrusive_ptr<latch_job> latch(new latch_job);
    m->get_preparation_task()->add_job(latch);
    // Running, so that the next preparation does not cancel it.
    latch->entered.wait(synchronization::event::wait_forever);
    m->set_size_normalized(0.5f);
    m->set_tail_normalized(0.0f);
    // The installed state plays on until the new one arrives: blocks never wait, and the dry
    // input (at -120 dB) never passes in place of the reverb.
    for (int b = 0; b < 20; ++b) {
        for (auto& ch : io.data) std::fill(ch.begin(), ch.end(), 0.25f);
        pitchtime_fixture::allocation_probe probe;
        m->process_replacing(io.get(), 256, ctx);
        EXPECT_EQ(probe.count(), 0u);
        EXPECT_TRUE(m->is_ready());
        EXPECT_NE(io.data[0][17], 0.25f);
    }
    EXPECT_EQ(m->get_handover().delivered(), delivered);
    latch->released.signal();
    ASSERT_TRUE(pleatra_test::drain(*m->get_preparation_task()));
    m->process_replacing(io.get(), 256, ctx);
    ASSERT_TRUE(m->is_ready());
    // The first change was cancelled while queued.
    EXPECT_EQ(m->get_handover().delivered(), delivered + 1);
}

TEST(pleatra_pro_module, a_layer_reverb_prepares_tempo_sync_changes_off_the_audio_thread) {
    const generated_impulse impulse = pleatra_test::decaying(1, 4000, 44100.0f);
    media_synchronization clock;
    pleatra_settings s;
    s.original_bpm = 100.0f;
    auto m = make(s, false, &clock);
    m->set_impulse(impulse.hold(), "generated");
    ASSERT_TRUE(m->is_ready());
    m->set_sync(1.0f);
    ASSERT_TRUE(m->is_ready());
    dsp::sampler::render_buffers ctx(128);
    pleatra_test::block io(2, 128);
    clock.set_tempo(133.0);
    {
        pitchtime_fixture::allocation_probe probe;
        m->process_replacing(io.get(), 128, ctx);
        EXPECT_EQ(probe.count(), 0u);
        EXPECT_EQ(probe.frees(), 0u);
    }
    // The block ends as the engine ends it: the tempo change is seen once.
    clock.advance();
    const uint64_t delivered = m->get_handover().delivered();
    testing_support::wait_until([&] { return m->get_handover().delivered() != delivered; });
    EXPECT_EQ(m->get_handover().delivered(), delivered + 1);
    EXPECT_FALSE(m->has_tempo_request());
    m->process_replacing(io.get(), 128, ctx);
    EXPECT_TRUE(m->is_ready());
}

// ---- chunk ------------------------------------------------------------------------------------

TEST(pleatra_pro_chunk, round_trip_with_exact_size_and_header) {
    auto m = make(full_settings());
    m->set_preset_url("vfs://presets/big hall.qwp");
    const bytes b = saved(*m);
    const uint64_t n = 23, pm = 26, texts = 4 + 3 + 9 + 0 + 19;
    ASSERT_EQ(b.size(), 484 + n + 2 * pm + texts);
    EXPECT_EQ(tag_at(b, 0), "dfxm");
    EXPECT_EQ(word_at(b, 4), b.size() - 8);
    EXPECT_EQ(word_at(b, 8), 1000u);
    EXPECT_EQ(word_at(b, 12), 49u);
    EXPECT_EQ(word_at(b, 16), 1024u);
    EXPECT_EQ(word_at(b, 20), 4u);
    EXPECT_EQ(word_at(b, 96), 0x1F6u);
    EXPECT_EQ(float_at(b, 100), -250.5f);
    EXPECT_EQ(word_at(b, 268), pm);
    EXPECT_EQ(word_at(b, 272), 3u);
    EXPECT_EQ(float_at(b, 284), 97.25f);
    EXPECT_EQ(word_at(b, 384), n);
    EXPECT_EQ(std::string(b.begin() + 388, b.begin() + 388 + int64_t(n)), "vfs://impulses/hall.wav");
    EXPECT_EQ(std::string(b.begin() + 388 + int64_t(n), b.begin() + 388 + int64_t(n + pm)), "vfs://presets/big hall.qwp");
    EXPECT_EQ(tag_at(b, 388 + n + pm), "strn");

    auto loaded = pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(b), nullptr, true, false, nullptr, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_preset_url(), "vfs://presets/big hall.qwp");
    EXPECT_EQ(loaded->get_string(2), "two words");
    EXPECT_EQ(loaded->get_impulse_url(), "vfs://impulses/hall.wav");
    EXPECT_EQ(saved(*loaded), b);
}

TEST(pleatra_pro_chunk, older_versions_and_refused_ones) {
    auto m = make(full_settings());
    m->set_preset_url("p");
    const bytes current = saved(*m);
    const uint64_t url_end = 388 + 23;
    struct row {
        int32_t version;
        float pitch, tempo, bpm;
        int32_t layout;
    };
    for (const row r : {row{1019, 0, 100, 0, 1}, row{1020, 0, 100, 0, 1}, row{1021, 0, 100, 0, 3},
                        row{1022, -1.5f, 150, 0, 3}, row{1023, -1.5f, 150, 97.25f, 3}}) {
        SCOPED_TRACE(r.version);
        bytes b = current;
        put_word(b, 16, uint32_t(r.version));
        if (r.version < 1020) {
            // No preset URL after the impulse URL.
            b.erase(b.begin() + int64_t(url_end), b.begin() + int64_t(url_end + 1));
            put_word(b, 4, uint32_t(b.size() - 8));
        }
        auto loaded = pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(b), nullptr, true, false, nullptr, nullptr);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->get_pitch(), r.pitch);
        EXPECT_EQ(loaded->get_tempo(), r.tempo);
        EXPECT_EQ(loaded->get_original_bpm(), r.bpm);
        EXPECT_EQ(loaded->get_impulse_channel_info().get_layout_id(), r.layout);
        EXPECT_EQ(loaded->get_string(1), "one");
        EXPECT_EQ(loaded->get_preset_url(), "p");
        EXPECT_FALSE(loaded->has_option(pleatra_dsp_fx_module_base::bit_view_page));
    }
    bytes newer = current;
    put_word(newer, 16, 1025);
    EXPECT_EQ(pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(newer), nullptr, true, false, nullptr, nullptr),
              nullptr);
    bytes other_type = current;
    put_word(other_type, 12, 36);
    EXPECT_EQ(pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(other_type), nullptr, true, false, nullptr, nullptr),
              nullptr);
    // A URL length past the chunk is refused whole.
    bytes long_url = current;
    put_word(long_url, 384, 100000);
    EXPECT_EQ(pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(long_url), nullptr, true, false, nullptr, nullptr),
              nullptr);
    bytes long_preset = current;
    put_word(long_preset, 268, 0xFFFFFFF0u);
    EXPECT_EQ(pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(long_preset), nullptr, true, false, nullptr, nullptr),
              nullptr);
}

TEST(pleatra_pro_chunk, hostile_strings_values_and_layouts) {
    pleatra_settings s = full_settings();
    s.texts[0] = dsp::sampler::pleatra_dsp_fx_module_base::info_placeholder;
    auto m = make(s);
    const bytes current = saved(*m);
    uint64_t strn = 388 + 23;
    // The placeholder info text reads as empty.
    auto plain = pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(current), nullptr, true, false, nullptr, nullptr);
    EXPECT_EQ(plain->get_string(0), "");
    // Offsets of the six 'strn' chunks.
    std::vector<uint64_t> at;
    for (uint64_t p = strn; p + 8 <= current.size(); p += 8 + word_at(current, p + 4)) at.push_back(p);
    ASSERT_EQ(at.size(), 6u);

    bytes runs_past = current;
    put_word(runs_past, at[3] + 4, 5000); // the fourth runs past the end: the walk ends there
    auto a = pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(runs_past), nullptr, true, false, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_string(1), "one");
    EXPECT_EQ(a->get_string(2), "two words");
    EXPECT_EQ(a->get_string(4), "");

    bytes bad_index = current;
    put_word(bad_index, at[1] + 8, 77); // an index outside 0..5 is skipped
    put_word(bad_index, at[2] + 12, 999); // a text length past its chunk is skipped
    auto b = pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(bad_index), nullptr, true, false, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get_string(1), "");
    EXPECT_EQ(b->get_string(2), "");
    EXPECT_EQ(b->get_string(4), "https://example.org");

    bytes odd_values = current;
    put_word(odd_values, 272, 85);             // no such layout: none
    put_float(odd_values, 104, NAN);           // size
    put_float(odd_values, 116, INFINITY);      // hi cut
    put_float(odd_values, 276, -1e30f);        // pitch
    auto c = pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(odd_values), nullptr, true, false, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_impulse_channel_info().get_layout_id(), 1);
    EXPECT_EQ(c->get_size(), 0.0f);
    EXPECT_EQ(c->get_hi_cut(), 20000.0f);
    EXPECT_EQ(c->get_pitch(), -60.0f);

    // Every truncation of the chunk is refused or read without reading past it.
    for (uint64_t size = 12; size < current.size(); size += 7) {
        bytes cut(current.begin(), current.begin() + int64_t(size));
        put_word(cut, 4, uint32_t(size - 8));
        (void)pleatra_pro_dsp_fx_module::create_from_chunk(chunk_of(cut), nullptr, true, false, nullptr, nullptr);
    }
}

TEST(pleatra_pro_chunk, string_chunk_of_another_tag_throws) {
    const chunks::chunk other(chunks::make_tag("strx"), memory::data_ptr(new memory::heap_data(8, 8)));
    try {
        chunks::string_chunk s(other);
        FAIL();
    } catch (const err::runtime_error& e) {
        EXPECT_STREQ(e.what(), "string_chunk initialized with wrong chunk data!");
    }
}

TEST(pleatra_pro_chunk, load_chunk_keeps_identity_and_bit_8_keeps_dry_and_wet) {
    auto source = make(full_settings());
    const bytes b = saved(*source);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        pleatra_settings s;
        s.dry = -7.0f;
        s.wet = -8.0f;
        auto m = std::make_unique<pleatra_pro_dsp_fx_module>(" 9", 12, 0, s, nullptr, false, nullptr, nullptr);
        m->set_keep_dry_wet(keep ? 1 : 0);
        m->load_chunk(chunk_of(b));
        EXPECT_EQ(m->get_id(), 12);
        EXPECT_EQ(m->get_instance_name(), " 9");
        EXPECT_EQ(m->get_size(), 80.0f);
        EXPECT_EQ(m->get_dry_db(), keep ? -7.0f : -10.0f);
        EXPECT_EQ(m->get_wet_db(), keep ? -8.0f : -3.0f);
        EXPECT_EQ(m->has_option(pleatra_dsp_fx_module_base::bit_keep_dry_wet), keep);
        EXPECT_EQ(m->get_string(4), "https://example.org");
    }
}

TEST(pleatra_pro_chunk, the_factory_builds_type_49) {
    auto source = make(full_settings());
    const bytes b = saved(*source);
    auto factory = dsp::sampler::find_fx_factory(49);
    ASSERT_NE(factory, nullptr);
    auto made = factory(chunk_of(b), dsp::sampler::fx_load_context{});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_type_id(), 49);
    EXPECT_EQ(saved(*made), b);
}

} // namespace
