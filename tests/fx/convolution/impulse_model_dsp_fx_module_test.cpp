#include "fx/convolution/impulse_model_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "audio/pools/audio_load_context.h"
#include "base/chunks/byte_order.h"
#include "fx/convolution/impulse_test_support.h"
#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using impulse_test::channels_t;

namespace {

enum class kind { cabinet, mic, bass_preamp };

std::unique_ptr<impulse_model_dsp_fx_module> make(kind k, const impulse_model_dsp_fx_module::settings& s,
                                                  quendel::filez::audio_pools* pools) {
    switch (k) {
    case kind::cabinet: return std::make_unique<cabinet_dsp_fx_module>("cab", 3, 0, s, pools);
    case kind::mic: return std::make_unique<mic_dsp_fx_module>("mic", 3, 0, s, pools);
    case kind::bass_preamp: return std::make_unique<bass_preamp_dsp_fx_module>("bass", 3, 0, s, pools);
    }
    return nullptr;
}

channels_t noise_channels(uint32_t count, uint64_t frames, uint32_t seed) {
    channels_t x;
    for (uint32_t c = 0; c < count; ++c) x.push_back(convolution_test::noise(frames, seed + c));
    return x;
}

std::vector<float> constant(uint64_t frames, float v) { return std::vector<float>(frames, v); }

class impulse_model_test : public ::testing::Test {
protected:
    impulse_test::content content;
};

} // namespace

TEST_F(impulse_model_test, new_modules_pass_their_input_unchanged) {
    const channels_t x = noise_channels(2, 1000, 1);
    for (auto& m : {std::unique_ptr<impulse_model_dsp_fx_module>(cabinet_dsp_fx_module::create_default(&content.pools)),
                    std::unique_ptr<impulse_model_dsp_fx_module>(mic_dsp_fx_module::create_default(&content.pools)),
                    std::unique_ptr<impulse_model_dsp_fx_module>(
                        bass_preamp_dsp_fx_module::create_default(&content.pools))}) {
        m->set_channel_info(audio_channel_info::from_channel_count(2));
        EXPECT_FALSE(m->is_ready());
        EXPECT_EQ(impulse_test::render(*m, x), x) << m->get_name();
    }
}

// Every channel is convolved with the file's left channel, scaled by k x output gain, 128 late.
TEST_F(impulse_model_test, output_is_the_convolution_with_the_left_channel_times_k_and_gain) {
    const std::vector<float> left = impulse_test::filtered_impulse(700, 5);
    const std::vector<float> right = impulse_test::filtered_impulse(700, 6);
    const std::string url = content.impulse("stereo.wav", {left, right});
    struct row {
        kind type;
        float model_volume;
        float output_gain;
        double k;
    };
    const row rows[] = {
        {kind::cabinet, -6.0f, 0.0f, 0.115 * 0.5},
        {kind::cabinet, 0.0f, 6.0f, 0.115 * 2.0},
        {kind::mic, 12.0f, 0.0f, 0.36510223}, // the mic has no model volume
        {kind::bass_preamp, 3.0f, -3.0f, 0.115 * std::exp2(0.5) * std::exp2(-0.5)},
    };
    const channels_t x = noise_channels(3, 3000, 9);
    for (const row& r : rows) {
        impulse_model_dsp_fx_module::settings s;
        s.impulse_url = url;
        s.model_volume = r.model_volume;
        s.output_gain = r.output_gain;
        auto m = make(r.type, s, &content.pools);
        m->set_channel_info(audio_channel_info::from_channel_count(3));
        ASSERT_TRUE(m->is_ready());
        EXPECT_EQ(m->get_impulse_url(), impulse_test::content::canonical(url));
        const channels_t y = impulse_test::render(*m, x, 100);
        for (std::size_t c = 0; c < 3; ++c) {
            std::vector<double> reference = convolution_test::direct_convolution(x[c], left, x[c].size());
            for (double& v : reference) v *= r.k;
            EXPECT_LT(convolution_test::max_error(y[c], reference, 128), 1e-5 * convolution_test::peak(reference))
                << m->get_name() << " channel " << c;
        }
    }
}

TEST_F(impulse_model_test, an_impulse_at_twice_the_rate_keeps_its_level) {
    // A positive, smooth response: its sum, the gain at low frequencies, is well defined.
    std::vector<float> h(400);
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double rise = i < 40 ? std::pow(std::sin(M_PI * double(i) / 80.0), 2.0) : 1.0;
        h[i] = float(rise * std::exp(-double(i) / 60.0)) * 0.05f;
    }
    const std::string url = content.impulse("smooth.wav", {h});
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = url;
    double levels[2] = {};
    const float rates[2] = {44100.0f, 88200.0f};
    for (int i = 0; i < 2; ++i) {
        auto m = make(kind::cabinet, s, &content.pools);
        m->set_sample_rate(rates[i]);
        EXPECT_EQ(m->get_impulse_length(), i == 0 ? 400u : 800u);
        EXPECT_FLOAT_EQ(m->get_rate_ratio(), i == 0 ? 1.0f : 0.5f);
        const channels_t y = impulse_test::render(*m, {constant(4000, 0.5f)});
        levels[i] = y[0][3999];
    }
    EXPECT_NEAR(levels[1] / levels[0], 1.0, 0.002);
}

TEST_F(impulse_model_test, selecting_the_loaded_model_changes_nothing) {
    const std::string one = content.impulse("Amp One.wav", {impulse_test::filtered_impulse(300, 1)});
    const std::string two = content.impulse("Amp Two.wav", {impulse_test::filtered_impulse(300, 2)});
    auto m = bass_preamp_dsp_fx_module::create_default(&content.pools);
    m->select_model(impulse_test::content::canonical(one), "3", 0, nullptr, -2.0f);
    EXPECT_EQ(m->get_picture(), "3");
    EXPECT_FLOAT_EQ(m->get_model_volume_db(), -2.0f);
    m->select_model(impulse_test::content::canonical(one), "9", 0, nullptr, 5.0f);
    EXPECT_EQ(m->get_picture(), "3");
    EXPECT_FLOAT_EQ(m->get_model_volume_db(), -2.0f);
    m->select_model(two, "4", 0, nullptr, 1.0f);
    EXPECT_EQ(m->get_impulse_url(), impulse_test::content::canonical(two));
    EXPECT_EQ(m->get_picture(), "4");
    EXPECT_FLOAT_EQ(m->get_model_volume_db(), 1.0f);
    // A model that does not load leaves model, picture and volume as they were.
    m->select_model("com.files.audio/missing.wav", "7", 0, nullptr, 8.0f);
    EXPECT_EQ(m->get_impulse_url(), impulse_test::content::canonical(two));
    EXPECT_EQ(m->get_picture(), "4");
    EXPECT_FLOAT_EQ(m->get_model_volume_db(), 1.0f);
}

TEST_F(impulse_model_test, sample_rate_sets_the_glide_lengths) {
    struct row {
        float rate;
        uint64_t frames;
    };
    for (const row r : {row{44100.0f, 1764}, row{48000.0f, 4800}, row{96000.0f, 9600}}) {
        auto m = cabinet_dsp_fx_module::create_default(nullptr);
        m->set_sample_rate(r.rate);
        EXPECT_EQ(m->get_output_ramp().get_length(), r.frames) << r.rate;
        for (uint32_t b = 0; b < 2; ++b) {
            EXPECT_EQ(m->get_band(b).get_gain_ramp().get_length(), r.frames);
            EXPECT_EQ(m->get_band(b).get_frequency_ramp().get_length(), r.frames);
            EXPECT_FLOAT_EQ(m->get_band(b).get_sample_rate(), r.rate);
        }
    }
}

namespace {
double shelf_magnitude(const dsp_eq_item::coefficients& c, double f, double rate) {
    // First-order section: (b0 + b1 z^-1) / (1 + a z^-1).
    const double w = 2.0 * M_PI * f / rate;
    const double nr = c.b0 + c.b1 * std::cos(w), ni = -c.b1 * std::sin(w);
    const double dr = 1.0 + c.a * std::cos(w), di = -c.a * std::sin(w);
    return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}
double peak_magnitude(const dsp_eq_item::coefficients& c, double f, double rate) {
    // Biquad as the band runs it: (b0 + b1 z^-1 + b2 z^-2) / (1 + b1 z^-1 + a z^-2).
    const double w = 2.0 * M_PI * f / rate;
    auto mag = [&](double z0, double z1, double z2) {
        const double r = z0 + z1 * std::cos(w) + z2 * std::cos(2 * w);
        const double i = -z1 * std::sin(w) - z2 * std::sin(2 * w);
        return std::sqrt(r * r + i * i);
    };
    return mag(c.b0, c.b1, c.b2) / mag(1.0, c.b1, c.a);
}
} // namespace

// The colour's bands: their gains, and the chain's magnitude at the band frequencies against
// the bands' analytic response (a one-frame impulse makes the convolution k alone).
TEST_F(impulse_model_test, colour_drives_the_bands) {
    const std::string dirac = content.impulse("dirac.wav", {{1.0f}});
    struct row {
        kind type;
        float control; // 0..1
        float color;
        std::vector<float> band_db;
        std::vector<double> frequencies;
    };
    const row rows[] = {
        {kind::cabinet, 0.5f, 0.0f, {0.0f, 0.0f}, {90.0, 12000.0}},
        {kind::cabinet, 1.0f, 100.0f, {-9.0f, 9.0f}, {90.0, 12000.0}},
        {kind::cabinet, 0.0f, -100.0f, {9.0f, -9.0f}, {90.0, 12000.0}},
        {kind::bass_preamp, 0.0f, 0.0f, {0.0f}, {6000.0}},
        {kind::bass_preamp, 1.0f, 100.0f, {12.0f}, {6000.0}},
    };
    const double rate = 44100.0;
    for (const row& r : rows) {
        impulse_model_dsp_fx_module::settings s;
        s.impulse_url = dirac;
        auto m = make(r.type, s, &content.pools);
        m->set_parameter(1, r.control);
        EXPECT_FLOAT_EQ(m->get_color(), r.color);
        EXPECT_FLOAT_EQ(m->get_parameter(1), r.control);
        ASSERT_EQ(m->get_band_count(), r.band_db.size());
        for (uint32_t b = 0; b < m->get_band_count(); ++b)
            EXPECT_NEAR(m->get_band(b).get_gain_db(), r.band_db[b], 1e-4) << m->get_name() << " band " << b;
        for (double f : r.frequencies) {
            std::vector<float> x(8192 + 44100);
            for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.25f * float(std::sin(2.0 * M_PI * f * double(i) / rate));
            const channels_t y = impulse_test::render(*m, {x}, 256);
            double expected = 1.0;
            for (uint32_t b = 0; b < m->get_band_count(); ++b) {
                const dsp_eq_item& band = m->get_band(b);
                const float g = band.get_gain();
                const auto kind_of = band.get_kind();
                if (kind_of == dsp_eq_item::low_shelf)
                    expected *= shelf_magnitude(dsp_eq_item::low_shelf_coefficients(band.get_frequency(), g, 44100.0f), f, rate);
                else if (kind_of == dsp_eq_item::high_shelf)
                    expected *= shelf_magnitude(dsp_eq_item::high_shelf_coefficients(band.get_frequency(), g, 44100.0f), f, rate);
                else
                    expected *= peak_magnitude(dsp_eq_item::peak_coefficients(band.get_frequency(), g,
                                                                              band.get_bandwidth() * 0.2f, 44100.0f),
                                               f, rate);
            }
            const double measured = impulse_test::sine_amplitude(y[0], 8192, 44100, f, rate) / (0.25 * 0.115);
            EXPECT_NEAR(20.0 * std::log10(measured), 20.0 * std::log10(expected), 0.05)
                << m->get_name() << " colour " << r.color << " at " << f << " Hz";
        }
    }
}

TEST_F(impulse_model_test, an_output_gain_change_glides_over_the_ramp) {
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = content.impulse("dirac.wav", {{1.0f}});
    auto m = make(kind::mic, s, &content.pools);
    // Let the input reach the output first, then move the gain to +24 dB.
    const uint32_t block = 64;
    channels_t y = impulse_test::render(*m, {constant(512, 1.0f)}, block);
    m->set_parameter(0, 1.0f);
    EXPECT_FLOAT_EQ(m->get_output_gain_db(), 24.0f);
    y = impulse_test::render(*m, {constant(4096, 1.0f)}, block);
    const double k = mic_dsp_fx_module::mic_gain;
    const double top = 16.0; // 2^(24/6)
    EXPECT_NEAR(y[0][0] / k, 1.0, 1e-3);
    EXPECT_NEAR(y[0][882] / k, 1.0 + (top - 1.0) * 882.0 / 1764.0, 0.05);
    EXPECT_NEAR(y[0][2000] / k, top, 1e-3);
    for (std::size_t i = 1; i < 1764; ++i) ASSERT_GE(y[0][i], y[0][i - 1]) << i;
    EXPECT_EQ(m->get_output_ramp().get_frames_left(), 0u);
}

TEST_F(impulse_model_test, blocks_pass_dry_while_a_load_holds_the_lock) {
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = content.impulse("h.wav", {impulse_test::filtered_impulse(300, 3)});
    auto m = make(kind::cabinet, s, &content.pools);
    ASSERT_TRUE(m->is_ready());
    const channels_t x = noise_channels(1, 256, 4);
    m->get_lock().lock();
    EXPECT_EQ(impulse_test::render(*m, x), x);
    m->get_lock().unlock();
    EXPECT_NE(impulse_test::render(*m, x), x);
}

// Channels past the ninth pass unchanged; no state is kept for them.
TEST_F(impulse_model_test, channels_past_the_ninth_pass_unchanged) {
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = content.impulse("h.wav", {impulse_test::filtered_impulse(300, 3)});
    auto m = make(kind::cabinet, s, &content.pools);
    m->set_channel_info(audio_channel_info(-1, 11));
    const channels_t x = noise_channels(11, 512, 20);
    const channels_t y = impulse_test::render(*m, x);
    for (std::size_t c = 0; c < 9; ++c) EXPECT_NE(y[c], x[c]) << c;
    EXPECT_EQ(y[9], x[9]);
    EXPECT_EQ(y[10], x[10]);
}

TEST_F(impulse_model_test, samples_that_are_not_finite_count_as_zero) {
    std::vector<float> h = impulse_test::filtered_impulse(300, 3);
    std::vector<float> cleaned = h;
    h[10] = std::numeric_limits<float>::quiet_NaN();
    h[20] = std::numeric_limits<float>::infinity();
    cleaned[10] = cleaned[20] = 0.0f;
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = content.impulse("bad.wav", {h});
    auto m = make(kind::mic, s, &content.pools);
    const channels_t x = noise_channels(1, 1000, 2);
    const channels_t y = impulse_test::render(*m, x);
    std::vector<double> reference = convolution_test::direct_convolution(x[0], cleaned, 1000);
    for (double& v : reference) v *= mic_dsp_fx_module::mic_gain;
    EXPECT_LT(convolution_test::max_error(y[0], reference, 128), 1e-5 * convolution_test::peak(reference));
}

// A rate of 0 and a file that gives no audio leave the module as it was.
TEST_F(impulse_model_test, failed_loads_leave_the_module_as_it_was) {
    const std::string good = content.impulse("good.wav", {impulse_test::filtered_impulse(300, 3)});
    const std::string other = content.impulse("other.wav", {impulse_test::filtered_impulse(300, 4)});
    content.tree.file("home/audio files/broken.wav", "RIFF....WAVEjunk");
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = good;
    auto m = make(kind::cabinet, s, &content.pools);
    const std::string loaded = m->get_impulse_url();

    quendel::filez::audio_load_context context(content.pools, false);
    m->set_impulse_url("com.files.audio/broken.wav", &context, 3.0f);
    m->set_impulse_url("not a url", &context, 3.0f);
    m->set_impulse_url("", &context, 3.0f);
    context.aborted = true; // the load was given up: nothing more is loaded
    m->set_impulse_url(other, &context, 3.0f);
    EXPECT_EQ(m->get_impulse_url(), loaded);
    EXPECT_FLOAT_EQ(m->get_model_volume_db(), 0.0f);
    EXPECT_TRUE(m->is_ready());

    auto zero = make(kind::cabinet, {}, &content.pools);
    zero->set_sample_rate(0.0f);
    quendel::filez::audio_load_context fresh(content.pools, false);
    EXPECT_FALSE(zero->set_impulse_url(good, &fresh, 0.0f));
    EXPECT_FALSE(zero->is_ready());
    EXPECT_EQ(zero->get_impulse_url(), "");
}

TEST_F(impulse_model_test, release_keeps_the_model_and_reload_brings_the_audio_back) {
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = content.impulse("h.wav", {impulse_test::filtered_impulse(300, 3)});
    s.model_volume = -4.0f;
    auto m = make(kind::bass_preamp, s, &content.pools);
    const channels_t x = noise_channels(1, 512, 2);
    const channels_t before = impulse_test::render(*m, x);
    m->release_data();
    EXPECT_FALSE(m->has_impulse_audio());
    EXPECT_TRUE(m->is_ready());
    m->reset();
    EXPECT_EQ(impulse_test::render(*m, x), before);
    quendel::filez::audio_load_context context(content.pools, false);
    m->reload_data(&context);
    EXPECT_TRUE(m->has_impulse_audio());
    EXPECT_FLOAT_EQ(m->get_model_volume_db(), -4.0f);
    EXPECT_EQ(impulse_test::render(*m, x), before);
}

TEST_F(impulse_model_test, steady_blocks_allocate_nothing) {
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = content.impulse("h.wav", {impulse_test::filtered_impulse(2000, 3)});
    auto m = make(kind::cabinet, s, &content.pools);
    m->set_channel_info(audio_channel_info::from_channel_count(2));
    m->set_parameter(1, 0.8f);
    const channels_t x = noise_channels(2, 4096, 2);
    channels_t y = impulse_test::render(*m, x); // warm up
    channels_t work = x;
    render_buffers ctx(64);
    float* p[2];
    pitchtime_fixture::allocation_probe probe;
    for (std::size_t done = 0; done < 4096; done += 64) {
        p[0] = work[0].data() + done;
        p[1] = work[1].data() + done;
        m->set_parameter(0, float(done % 256) / 256.0f);
        m->process_replacing(p, 64, ctx);
    }
    EXPECT_EQ(probe.count(), 0u);
}

TEST_F(impulse_model_test, no_subnormals_after_a_burst_and_ten_seconds_of_silence) {
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = content.impulse("h.wav", {impulse_test::filtered_impulse(3000, 3)});
    for (kind k : {kind::cabinet, kind::bass_preamp, kind::mic}) {
        auto m = make(k, s, &content.pools);
        m->set_parameter(1, 1.0f);
        channels_t x = noise_channels(1, 4410, 8);
        x[0].resize(4410 + 441000, 0.0f);
        const channels_t y = impulse_test::render(*m, x, 128);
        EXPECT_FALSE(impulse_test::has_subnormal(y[0])) << m->get_name();
        for (uint32_t b = 0; b < m->get_band_count(); ++b) {
            const float* h = m->get_band(b).get_history(0);
            for (uint32_t i = 0; i < dsp_eq_item::history_size; ++i)
                EXPECT_NE(std::fpclassify(h[i]), FP_SUBNORMAL) << m->get_name();
        }
    }
}

// A thread renders while another loads models and changes the rate: blocks never wait, and
// nothing is freed under the renderer.
TEST_F(impulse_model_test, loads_while_a_thread_renders) {
    const std::string a = content.impulse("a.wav", {impulse_test::filtered_impulse(1500, 3)});
    const std::string b = content.impulse("b.wav", {impulse_test::filtered_impulse(300, 4)}, 48000);
    auto m = cabinet_dsp_fx_module::create_default(&content.pools);
    m->set_channel_info(audio_channel_info::from_channel_count(2));
    std::atomic<bool> stop{false};
    std::thread renderer([&] {
        render_buffers ctx(64);
        std::vector<float> l(64), r(64);
        float* p[2] = {l.data(), r.data()};
        while (!stop.load()) {
            for (std::size_t i = 0; i < 64; ++i) l[i] = r[i] = float(i % 7) * 0.1f;
            m->process_replacing(p, 64, ctx);
            for (float v : l) ASSERT_TRUE(std::isfinite(v));
        }
    });
    for (int i = 0; i < 12; ++i) {
        m->select_model(i % 2 ? a : b, std::to_string(i), 0, nullptr, float(i));
        m->set_parameter(0, float(i) / 12.0f);
        m->set_parameter(1, float(i) / 12.0f);
        if (i % 4 == 3) m->set_sample_rate(i % 8 == 3 ? 48000.0f : 44100.0f);
    }
    stop = true;
    renderer.join();
    EXPECT_TRUE(m->is_ready());
}

// ---- chunks ----

namespace {
chunks::chunk as_chunk(const std::vector<uint8_t>& bytes) { return fx_test::chunk_of(bytes); }
uint32_t be(const std::vector<uint8_t>& b, std::size_t at) { return chunks::read_be32(b.data() + at); }
float be_float(const std::vector<uint8_t>& b, std::size_t at) {
    const uint32_t w = be(b, at);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
std::vector<uint8_t> saved(const dsp_fx_module& m) {
    std::vector<uint8_t> bytes(m.get_chunk_size());
    EXPECT_FALSE(m.save_chunk(bytes.data(), uint32_t(bytes.size() - 1)));
    EXPECT_TRUE(m.save_chunk(bytes.data(), uint32_t(bytes.size())));
    return bytes;
}
} // namespace

TEST_F(impulse_model_test, chunks_have_their_exact_layout_and_read_back) {
    const std::string url = content.impulse("Amp One.wav", {impulse_test::filtered_impulse(200, 3)});
    const std::string canonical = impulse_test::content::canonical(url);
    struct row {
        kind type;
        int32_t type_id;
        int32_t version;
        uint32_t fixed;
        uint32_t gain_at;
        uint32_t url_length_at;
    };
    const row rows[] = {{kind::cabinet, 46, 1012, 256, 104, 248},
                        {kind::mic, 47, 1011, 260, 100, 256},
                        {kind::bass_preamp, 50, 1012, 256, 104, 248}};
    for (const row& r : rows) {
        impulse_model_dsp_fx_module::settings s;
        s.stored_word = 0x12345678;
        s.impulse_url = url;
        s.output_gain = -3.5f;
        s.color = 42.5f;
        s.model_volume = 2.5f;
        auto m = make(r.type, s, &content.pools);
        m->set_preset_url("com.files.main/presets/x.qwp");
        m->select_model(canonical, "5", 0, nullptr, 2.5f); // same URL: the picture stays empty
        const std::string picture;
        const std::vector<uint8_t> b = saved(*m);
        const std::size_t u = canonical.size(), p = 28, q = picture.size();
        ASSERT_EQ(b.size(), r.fixed + 32 + u + p + q) << r.type_id;
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "dfxm");
        EXPECT_EQ(be(b, 4), b.size() - 8);
        EXPECT_EQ(be(b, 8), 1000u);
        EXPECT_EQ(int32_t(be(b, 12)), r.type_id);
        EXPECT_EQ(int32_t(be(b, 16)), r.version);
        EXPECT_EQ(be(b, 20), 3u);
        EXPECT_EQ(be(b, 96), 0x12345678u);
        EXPECT_FLOAT_EQ(be_float(b, r.gain_at), -3.5f);
        EXPECT_EQ(be(b, r.url_length_at), u);
        EXPECT_EQ(std::string(b.begin() + r.fixed, b.begin() + r.fixed + long(u)), canonical);
        if (r.type != kind::mic) {
            EXPECT_FLOAT_EQ(be_float(b, 108), 2.5f);
            EXPECT_FLOAT_EQ(be_float(b, 252), 42.5f);
        } else {
            for (std::size_t i = 104; i < 256; ++i) ASSERT_EQ(b[i], 0) << i;
        }
        const std::size_t strn = r.fixed + u;
        EXPECT_EQ(std::string(b.begin() + long(strn), b.begin() + long(strn) + 4), "strn");
        EXPECT_EQ(be(b, strn + 4), p + 8);
        EXPECT_EQ(be(b, strn + 8), 0u);
        EXPECT_EQ(be(b, strn + 12), p);
        const std::size_t second = strn + 16 + p;
        EXPECT_EQ(std::string(b.begin() + long(second), b.begin() + long(second) + 4), "strn");
        EXPECT_EQ(be(b, second + 8), 1u);
        EXPECT_EQ(be(b, second + 12), q);

        std::unique_ptr<dsp_fx_module> back;
        fx_load_context context;
        context.engine = &content.pools;
        back = create_fx_module(as_chunk(b), context);
        ASSERT_TRUE(back) << r.type_id;
        auto& read = dynamic_cast<impulse_model_dsp_fx_module&>(*back);
        EXPECT_EQ(read.get_type_id(), r.type_id);
        EXPECT_EQ(read.get_instance_name(), m->get_instance_name());
        EXPECT_EQ(read.get_stored_word(), 0x12345678);
        EXPECT_EQ(read.get_impulse_url(), canonical);
        EXPECT_TRUE(read.is_ready());
        EXPECT_FLOAT_EQ(read.get_output_gain_db(), -3.5f);
        EXPECT_FLOAT_EQ(read.get_model_volume_db(), r.type == kind::mic ? 0.0f : 2.5f);
        EXPECT_FLOAT_EQ(read.get_color(), r.type == kind::mic ? 0.0f : 42.5f);
        EXPECT_EQ(read.get_preset_url(), "com.files.main/presets/x.qwp");
        EXPECT_EQ(saved(read), b);
    }
}

TEST_F(impulse_model_test, the_picture_travels_in_its_own_sub_chunk) {
    const std::string url = content.impulse("Amp Two.wav", {impulse_test::filtered_impulse(200, 3)});
    auto m = cabinet_dsp_fx_module::create_default(&content.pools);
    m->select_model(url, "17", 0, nullptr, -1.0f);
    const std::vector<uint8_t> b = saved(*m);
    auto back = cabinet_dsp_fx_module::create_from_chunk(as_chunk(b), &content.pools, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_picture(), "17");
    EXPECT_FLOAT_EQ(back->get_model_volume_db(), -1.0f);

    // load_chunk takes the settings and keeps the identity.
    auto other = cabinet_dsp_fx_module::create_default(&content.pools);
    other->set_instance_name(" 2");
    other->set_id(9);
    other->set_sample_rate(48000.0f);
    other->load_chunk(as_chunk(b));
    EXPECT_EQ(other->get_instance_name(), " 2");
    EXPECT_EQ(other->get_id(), 9);
    EXPECT_EQ(other->get_picture(), "17");
    EXPECT_EQ(other->get_impulse_url(), m->get_impulse_url());
    EXPECT_FLOAT_EQ(other->get_band(0).get_sample_rate(), 48000.0f);
    EXPECT_NEAR(other->get_rate_ratio(), 44100.0 / 48000.0, 1e-6);
}

TEST_F(impulse_model_test, version_1010_chunks_and_refused_chunks) {
    const std::string url = content.impulse("h.wav", {impulse_test::filtered_impulse(200, 3)});
    impulse_model_dsp_fx_module::settings s;
    s.impulse_url = url;
    s.output_gain = 4.0f;
    s.color = -20.0f;
    s.model_volume = 6.0f;
    auto m = make(kind::cabinet, s, &content.pools);
    m->set_preset_url("preset");
    std::vector<uint8_t> b = saved(*m);

    std::vector<uint8_t> old = b;
    chunks::write_be32(old.data() + 16, 1010);
    auto read = cabinet_dsp_fx_module::create_from_chunk(as_chunk(old), &content.pools, nullptr);
    ASSERT_TRUE(read);
    EXPECT_FLOAT_EQ(read->get_output_gain_db(), 4.0f);
    EXPECT_FLOAT_EQ(read->get_color(), -20.0f);
    EXPECT_EQ(read->get_impulse_url(), m->get_impulse_url());
    EXPECT_FLOAT_EQ(read->get_model_volume_db(), 0.0f);
    EXPECT_EQ(read->get_preset_url(), "");
    EXPECT_EQ(read->get_picture(), "");

    struct damage {
        const char* what;
        std::size_t at;
        uint32_t word;
    };
    const damage cases[] = {
        {"newer state version", 16, 1013},
        {"URL past the end", 248, 100000},
        {"URL length wrapping", 248, 0xFFFFFFFF},
        {"another type", 12, 47},
    };
    for (const damage& d : cases) {
        std::vector<uint8_t> bad = b;
        chunks::write_be32(bad.data() + d.at, d.word);
        EXPECT_FALSE(cabinet_dsp_fx_module::create_from_chunk(as_chunk(bad), &content.pools, nullptr)) << d.what;
        auto target = make(kind::cabinet, {}, &content.pools);
        target->load_chunk(as_chunk(bad));
        EXPECT_EQ(target->get_impulse_url(), "") << d.what;
        EXPECT_FLOAT_EQ(target->get_output_gain_db(), 0.0f) << d.what;
    }
    // Sub-chunk sizes and lengths that run past the end stop the walk; nothing is read past it.
    struct walk_case {
        std::size_t at; // from the first 'strn'
        uint32_t word;
        const char* preset;
    };
    for (const walk_case w : {walk_case{4, 0xFFFFFFF0, "preset"}, walk_case{12, 0xFFFFFFF0, ""},
                              walk_case{4, 2, ""}, walk_case{12, 9, ""}}) {
        std::vector<uint8_t> walk = b;
        chunks::write_be32(walk.data() + 256 + m->get_impulse_url().size() + w.at, w.word);
        auto cut = cabinet_dsp_fx_module::create_from_chunk(as_chunk(walk), &content.pools, nullptr);
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->get_preset_url(), w.preset) << w.at << " " << w.word;
    }
    // Values that are not finite land where the value classes put them.
    std::vector<uint8_t> nan = b;
    chunks::write_be32(nan.data() + 104, 0x7FC00000);
    chunks::write_be32(nan.data() + 252, 0x7F800000);
    auto odd = cabinet_dsp_fx_module::create_from_chunk(as_chunk(nan), &content.pools, nullptr);
    ASSERT_TRUE(odd);
    EXPECT_FLOAT_EQ(odd->get_output_gain_db(), -24.0f);
    EXPECT_FLOAT_EQ(odd->get_color(), 100.0f);
}
