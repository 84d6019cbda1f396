#include "fx/eq/dsp_eq_item.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "base/chunks/byte_order.h"
#include "fx/core/real_fft.h"
#include "fx/core/test_modifiers.h"
#include "fx/filters/filter_test_support.h"

using dsp::sampler::dsp_eq_item;
using dsp::sampler::render_buffers;
using coefficients = dsp_eq_item::coefficients;
using cplx = std::complex<double>;

namespace {

constexpr double pi = std::numbers::pi;

// The band's filter as its analog prototype at s, squared for the doubled kinds.
cplx prototype(int32_t kind, double f, double g, double bandwidth, double fs, cplx s) {
    const double w = 2 * pi * f;
    cplx h;
    if (kind == 0 || kind == 1) {
        h = g > 1 ? (s + g * w) / (s + w) : (s + w) / (s + w / g);
    } else if (kind == 4 || kind == 5) {
        const double wc = 2 * fs * std::atan(pi * f / fs);
        h = g > 1 ? (wc + g * s) / (wc + s) : (wc + s) / (wc + s / g);
    } else {
        const double q = 0.2 * std::pow(25.0, std::clamp(bandwidth * 0.2, 0.0, 1.0));
        h = (s * s + g * (w / q) * s + w * w) / (s * s + (w / q) * s + w * w);
    }
    return kind == 1 || kind == 3 || kind == 5 ? h * h : h;
}

// |H| of one coefficient set at digital frequency hz, for the band's sections.
double section_magnitude(int32_t kind, const coefficients& c, double hz, double fs) {
    const cplx z1 = std::polar(1.0, -2 * pi * hz / fs);
    cplx h;
    if (kind == 2 || kind == 3) {
        h = (double(c.b0) + double(c.b1) * z1 + double(c.b2) * z1 * z1) /
            (1.0 + double(c.b1) * z1 + double(c.a) * z1 * z1);
    } else {
        h = (double(c.b0) + double(c.b1) * z1) / (1.0 + double(c.a) * z1);
    }
    const double m = std::abs(h);
    return kind == 1 || kind == 3 || kind == 5 ? m * m : m;
}

// The impulse response of a band at rest, one channel.
std::vector<float> impulse_response(dsp_eq_item& band, std::size_t n, render_buffers& ctx) {
    std::vector<float> x = filter_test::impulse(n);
    float* p = x.data();
    band.process(&p, uint32_t(n), 1, ctx);
    return x;
}

double db(double x) { return 20 * std::log10(x); }

} // namespace

TEST(dsp_eq_item, every_kind_at_0_db_is_the_identity) {
    for (int32_t kind = 0; kind <= 5; ++kind) {
        for (float f : {20.0f, 1000.0f, 20000.0f}) {
            for (float p : {0.0f, 0.5f, 1.0f}) {
                const coefficients c =
                    dsp_eq_item::coefficients_of(kind, dsp_eq_item::frequency_position(f), 1.0f, p, 44100.0f);
                EXPECT_EQ(c.b0, 1.0f) << kind << " " << f;
                if (kind == 2 || kind == 3) {
                    EXPECT_EQ(c.b2, c.a) << kind << " " << f; // b1 is a1 by construction
                } else {
                    EXPECT_EQ(c.b1, c.a) << kind << " " << f;
                }
            }
        }
    }
    // Kinds outside 0..5 filter nothing.
    EXPECT_EQ(dsp_eq_item::coefficients_of(6, 0.5f, 4.0f, 0.5f, 44100.0f), (coefficients{1, 0, 0, 0}));
}

TEST(dsp_eq_item, peak_gain_at_its_warped_centre_and_shelf_end_gains) {
    struct row {
        int32_t kind;
        float f;
        float g;
        double want; // at the centre or at DC
    };
    const double fs = 44100;
    for (const row& r : {row{2, 1000, 2, 2}, row{3, 1000, 2, 4}, row{3, 5000, 16, 256}, row{3, 5000, 1.0f / 16, 1.0 / 256},
                         row{2, 15000, 0.5f, 0.5}}) {
        // Bandwidth position 0.2 (bandwidth 1), the vintage EQ's Q.
        const coefficients v = dsp_eq_item::peak_coefficients(r.f, r.g, 0.2f, float(fs));
        const double centre = fs / pi * std::atan(pi * r.f / fs);
        EXPECT_NEAR(section_magnitude(r.kind, v, centre, fs) / r.want, 1.0, 1e-4) << r.kind << " " << r.f;
    }
    // The peak lies at the warped centre, well below f near the top.
    const coefficients top = dsp_eq_item::peak_coefficients(15000, 4, 0.5f, float(fs));
    const double centre = fs / pi * std::atan(pi * 15000 / fs);
    EXPECT_NEAR(section_magnitude(2, top, centre, fs), 4.0, 1e-3);
    EXPECT_LT(section_magnitude(2, top, 15000, fs), 3.0);

    // Single-precision coefficients: exact up to their rounding.
    for (float g : {0.25f, 1.0f, 3.0f, 16.0f}) {
        const coefficients lo = dsp_eq_item::low_shelf_coefficients(300, g, float(fs));
        EXPECT_NEAR((lo.b0 + lo.b1) / (1 + lo.a), g, 1e-5 * g) << g;
        EXPECT_NEAR((lo.b0 - lo.b1) / (1 - lo.a), 1.0f, 1e-5) << g;
        const coefficients hi = dsp_eq_item::high_shelf_coefficients(3000, g, float(fs));
        EXPECT_NEAR((hi.b0 + hi.b1) / (1 + hi.a), 1.0f, 1e-5) << g;
        EXPECT_NEAR((hi.b0 - hi.b1) / (1 - hi.a), g, 1e-5 * g) << g;
    }
}

TEST(dsp_eq_item, high_shelf_corner_uses_the_arc_tangent) {
    // At gain 1, a = (wc - K) / (wc + K), so wc = K (1 + a) / (1 - a).
    const float fs = 44100;
    const coefficients c = dsp_eq_item::high_shelf_coefficients(20000, 1.0f, fs);
    const double k = 2.0 * fs;
    const double wc = k * (1 + double(c.a)) / (1 - double(c.a));
    const double want = 2 * 44100 * std::atan(pi * 20000 / 44100);
    EXPECT_TRUE(std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.a));
    EXPECT_NEAR(wc / want, 1.0, 1e-5);
}

TEST(dsp_eq_item, shelves_stay_finite_at_gain_0) {
    for (const coefficients& c : {dsp_eq_item::low_shelf_coefficients(100, 0.0f, 44100),
                                  dsp_eq_item::high_shelf_coefficients(100, 0.0f, 44100),
                                  dsp_eq_item::coefficients_of(0, 0.3f, std::nanf(""), 0, 44100)}) {
        EXPECT_TRUE(std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.a));
    }
}

TEST(dsp_eq_item, normalised_setters) {
    dsp_eq_item band(2, 1, 1000, 0, 1, 44100);
    struct row {
        float x;
        float hz;
    };
    for (const row& r : {row{0, 20}, row{0.5f, 10010}, row{1, 20000}, row{-3, 20}, row{7, 20000}}) {
        band.set_frequency_normalized(r.x);
        EXPECT_EQ(band.get_frequency(), r.hz) << r.x;
        EXPECT_FLOAT_EQ(band.get_frequency_ramp().get_pending_target(), std::cbrt((r.hz - 20) / 19980)) << r.x;
    }
    band.set_bandwidth_normalized(0.5f);
    EXPECT_FLOAT_EQ(band.get_bandwidth(), 2.5f);
    EXPECT_FLOAT_EQ(band.get_bandwidth_ramp().get_pending_target(), 0.5f);
    EXPECT_DOUBLE_EQ(dsp_eq_item::q_of_position(0.5f), 1.0);

    // The current gain leaves the ramp alone; another value moves its target.
    dsp_eq_item quiet(2, 1, 1000, 6, 1, 44100);
    const float pending = quiet.get_gain_ramp().get_pending_target();
    quiet.set_gain_normalized(quiet.get_gain_normalized());
    EXPECT_EQ(quiet.get_gain_ramp().get_pending_target(), pending);
    EXPECT_FLOAT_EQ(pending, 2.0f);
    quiet.set_gain_normalized(0.5f);
    EXPECT_EQ(quiet.get_gain_db(), 0.0f);
    EXPECT_FLOAT_EQ(quiet.get_gain_ramp().get_pending_target(), 1.0f);
}

TEST(dsp_eq_item, band_record_both_ways) {
    const dsp_eq_item band(3, 5, 1234, -7.5f, 2.5f, 44100);
    uint8_t record[dsp_eq_item::record_size];
    std::fill(std::begin(record), std::end(record), 0xAB);
    band.write_record(record);
    EXPECT_EQ(chunks::read_be32(record), 3u);
    EXPECT_EQ(std::bit_cast<float>(chunks::read_be32(record + 4)), 1234.0f);
    EXPECT_EQ(std::bit_cast<float>(chunks::read_be32(record + 8)), -7.5f);
    EXPECT_EQ(std::bit_cast<float>(chunks::read_be32(record + 12)), 2.5f);
    EXPECT_EQ(chunks::read_be32(record + 16), 5u);
    for (int i = 20; i < 32; ++i) EXPECT_EQ(record[i], 0) << i;

    // Stored values out of range are clamped: bandwidth 7 reads 5, 30 dB reads 24, 5 Hz reads 20.
    chunks::write_be32(record + 4, std::bit_cast<uint32_t>(5.0f));
    chunks::write_be32(record + 8, std::bit_cast<uint32_t>(30.0f));
    chunks::write_be32(record + 12, std::bit_cast<uint32_t>(7.0f));
    const dsp_eq_item read(record, 48000);
    EXPECT_EQ(read.get_kind(), 3);
    EXPECT_EQ(read.get_flags(), 5u);
    EXPECT_EQ(read.get_frequency(), 20.0f);
    EXPECT_EQ(read.get_gain_db(), 24.0f);
    EXPECT_EQ(read.get_bandwidth(), 5.0f);
    EXPECT_EQ(read.get_sample_rate(), 48000.0f);
    EXPECT_EQ(read.get_bandwidth_ramp().get_current(), 1.0f);
}

TEST(dsp_eq_item, magnitude_matches_the_analog_prototype) {
    struct row {
        int32_t kind;
        float f;
        float db;
        float bandwidth;
        float fs;
    };
    constexpr unsigned log2n = 15;
    constexpr uint32_t n = 1u << log2n;
    dsp::sampler::real_fft fft;
    fft.init();
    render_buffers ctx(n);
    const row rows[] = {
        {0, 200, 12, 0, 44100},   {0, 1000, -18, 0, 96000}, {1, 500, 6, 0, 44100},     {4, 5000, 9, 0, 44100},
        {4, 12000, -12, 0, 96000}, {5, 3000, -6, 0, 44100}, {2, 1000, 12, 0.8f, 44100}, {2, 8000, -15, 4, 96000},
        {3, 300, 5, 1, 44100},     {3, 15000, -9, 2.5f, 44100},
    };
    std::vector<float> scratch(n);
    for (const row& r : rows) {
        dsp_eq_item band(r.kind, 1, r.f, r.db, r.bandwidth, r.fs);
        std::vector<float> h = impulse_response(band, n, ctx);
        fft.forward(h.data(), n / 2, log2n, scratch.data());
        const double g = std::exp2(double(r.db) / 6);
        for (uint32_t bin = 3; bin < n / 2; bin += 97) {
            const double omega = 2 * pi * bin / n;
            const double measured = std::abs(cplx(h[bin], h[n / 2 + bin]));
            const cplx s(0, 2 * double(r.fs) * std::tan(omega / 2));
            const double want = std::abs(prototype(r.kind, r.f, g, r.bandwidth, r.fs, s));
            EXPECT_NEAR(db(measured), db(want), 0.01) << r.kind << " " << r.f << " Hz bin " << bin;
        }
    }
}

TEST(dsp_eq_item, a_band_that_is_off_leaves_block_and_ramps_alone) {
    render_buffers ctx(256);
    dsp_eq_item band(2, 0, 1000, 12, 1, 44100);
    band.set_frequency_normalized(0.5f);
    std::vector<float> x = filter_test::sine(256, 700, 44100);
    const std::vector<float> before = x;
    float* p = x.data();
    band.process(&p, 256, 1, ctx);
    EXPECT_EQ(x, before);
    EXPECT_EQ(band.get_frequency_ramp().get_frames_left(), 0u);
    EXPECT_EQ(band.get_frequency_ramp().get_current(), dsp_eq_item::frequency_position(1000));

    // Switched on, the pending change takes the whole ramp.
    band.set_flags(1);
    band.process(&p, 256, 1, ctx);
    EXPECT_EQ(band.get_frequency_ramp().get_frames_left(), 1764u - 256u);
    EXPECT_NE(x, before);
}

TEST(dsp_eq_item, ramping_band_matches_its_interpolated_coefficients) {
    // A gain change glides: after the ramp the band filters as one built at the new gain.
    render_buffers ctx(512);
    dsp_eq_item moving(2, 1, 1000, 0, 1, 44100);
    dsp_eq_item still(2, 1, 1000, 12, 1, 44100);
    moving.set_gain_normalized(36.0f / 48.0f);
    std::vector<float> a = filter_test::sine(4096, 1000, 44100), b = a;
    float* pa = a.data();
    float* pb = b.data();
    for (uint32_t at = 0; at < 4096; at += 512) {
        float* qa = pa + at;
        float* qb = pb + at;
        moving.process(&qa, 512, 1, ctx);
        still.process(&qb, 512, 1, ctx);
    }
    EXPECT_EQ(moving.get_gain_ramp().get_frames_left(), 0u);
    EXPECT_LT(filter_test::rms(a, 0) / filter_test::rms(b, 0), 0.95); // still gliding early on
    for (std::size_t i = 3500; i < 4096; ++i) EXPECT_NEAR(a[i], b[i], 2e-3f) << i;
}

TEST(dsp_eq_item, frequency_modulation_is_held_to_the_range) {
    using dsp::modifier::line_modifier;
    render_buffers ctx(128);
    struct row {
        float offset;
        float hz;
        int status;
    };
    for (const row& r : {row{2, 20000, dsp::modifier::status_constant}, row{-2, 20, dsp::modifier::status_constant},
                         row{3, 20000, dsp::modifier::status_dynamic}, row{-3, 20, dsp::modifier::status_dynamic}}) {
        dsp_eq_item modulated(2, 1, 1000, 12, 1, 44100);
        modulated.add_frequency_modifier(std::make_unique<line_modifier>(r.status, r.offset));
        dsp_eq_item fixed(2, 1, r.hz, 12, 1, 44100);
        std::vector<float> a = filter_test::sine(128, 300, 44100), b = a;
        float* pa = a.data();
        float* pb = b.data();
        modulated.process(&pa, 128, 1, ctx);
        fixed.process(&pb, 128, 1, ctx);
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6f) << r.offset << " " << i;
    }
}

TEST(dsp_eq_item, bad_values_do_not_silence_the_band_for_good) {
    using dsp::modifier::line_modifier;
    render_buffers ctx(64);
    // A gain modulator at 0 keeps a shelf finite; a NaN one reads as 0.
    for (float factor : {0.0f, std::nanf("")}) {
        dsp_eq_item shelf(0, 1, 200, -12, 0, 44100);
        shelf.add_gain_modifier(std::make_unique<line_modifier>(dsp::modifier::status_constant, factor));
        std::vector<float> x = filter_test::sine(64, 300, 44100);
        float* p = x.data();
        shelf.process(&p, 64, 1, ctx);
        for (float v : x) ASSERT_TRUE(std::isfinite(v)) << factor;
    }
    // One NaN input sample: its block is lost, the next one is filtered again.
    dsp_eq_item band(3, 1, 1000, 6, 1, 44100);
    dsp_eq_item clean(3, 1, 1000, 6, 1, 44100);
    std::vector<float> x = filter_test::sine(64, 300, 44100);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    float* p = x.data();
    band.process(&p, 64, 1, ctx);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(band.get_history(0)[i], 0.0f) << i;
    std::vector<float> a = filter_test::sine(64, 300, 44100), b = a;
    float* pa = a.data();
    float* pb = b.data();
    band.process(&pa, 64, 1, ctx);
    clean.process(&pb, 64, 1, ctx);
    EXPECT_EQ(a, b);
}

// Decays are flushed as each sample is filtered: the output after a burst never holds a
// subnormal number, reaches exactly 0, and is the same whatever the block length (a flush at
// block ends left 1-frame blocks at 192 kHz with a -111 dBFS residue).
TEST(dsp_eq_item, decays_end_at_zero_sample_by_sample_whatever_the_block_length) {
    struct row {
        int32_t kind;
        float hz, db, bandwidth, rate;
    };
    for (const row r : {row{dsp_eq_item::peak_2, 30, 24, 5, 192000}, row{dsp_eq_item::low_shelf_2, 20, 24, 1, 192000},
                        row{dsp_eq_item::high_shelf, 12000, -24, 1, 44100}, row{dsp_eq_item::peak, 1000, 6, 1, 44100}}) {
        SCOPED_TRACE(r.kind);
        const uint32_t frames = uint32_t(r.rate * 4);
        std::vector<std::vector<float>> out;
        for (const uint32_t block : {1u, 4096u}) {
            dsp_eq_item band(r.kind, dsp_eq_item::flag_on, r.hz, r.db, r.bandwidth, r.rate);
            render_buffers ctx(4096);
            std::vector<float> x(frames, 0.0f);
            for (uint32_t k = 0; k < 2000; ++k) x[k] = std::sin(float(k) * 0.05f) * 0.8f;
            for (uint32_t done = 0; done < frames; done += block) {
                float* p = x.data() + done;
                band.process(&p, std::min(block, frames - done), 1, ctx);
            }
            for (float v : x) ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << block;
            for (uint32_t h = 0; h < dsp_eq_item::history_size; ++h)
                EXPECT_EQ(band.get_history(0)[h], 0.0f) << block << " " << h;
            out.push_back(std::move(x));
        }
        EXPECT_EQ(out[0], out[1]);
        EXPECT_EQ(out[0].back(), 0.0f);
    }
}

TEST(dsp_eq_item, channels_past_ten_pass_and_long_blocks_go_in_pieces) {
    constexpr uint32_t channels = 12, n = 300;
    std::vector<std::vector<float>> x(channels, filter_test::sine(n, 500, 44100));
    std::vector<std::vector<float>> y = x;
    std::vector<float*> px, py;
    for (uint32_t c = 0; c < channels; ++c) {
        px.push_back(x[c].data());
        py.push_back(y[c].data());
    }
    dsp_eq_item small(2, 1, 500, 12, 1, 44100), whole(2, 1, 500, 12, 1, 44100);
    render_buffers short_ctx(64), long_ctx(512);
    small.process(px.data(), n, channels, short_ctx); // a block longer than the scratch
    whole.process(py.data(), n, channels, long_ctx);
    for (uint32_t c = 0; c < 10; ++c) EXPECT_EQ(x[c], y[c]) << c;
    EXPECT_NE(x[0], filter_test::sine(n, 500, 44100));
    for (uint32_t c = 10; c < channels; ++c) EXPECT_EQ(x[c], filter_test::sine(n, 500, 44100)) << c;
}

TEST(dsp_eq_item, copy_drops_modifiers_and_history_assignment_keeps_them) {
    using dsp::modifier::line_modifier;
    line_modifier::record log;
    render_buffers ctx(64);
    dsp_eq_item a(2, 1, 1000, 6, 1, 44100);
    a.add_gain_modifier(std::make_unique<line_modifier>(dsp::modifier::status_constant, 1.0f, 0.0f, &log));
    std::vector<float> x = filter_test::sine(64, 1000, 44100);
    float* p = x.data();
    a.process(&p, 64, 1, ctx);

    const dsp_eq_item copy(a);
    EXPECT_EQ(copy.get_history(0)[2], 0.0f);
    EXPECT_EQ(copy.get_gain_db(), 6.0f);

    const float kept = a.get_history(0)[2];
    const dsp_eq_item other(4, 0, 5000, -3, 2, 96000);
    a = other;
    EXPECT_EQ(a.get_kind(), 4);
    EXPECT_EQ(a.get_frequency(), 5000.0f);
    EXPECT_EQ(a.get_sample_rate(), 96000.0f);
    EXPECT_EQ(a.get_history(0)[2], kept);
    EXPECT_EQ(log.destroyed, 0);
    a.clear_modifiers();
    EXPECT_EQ(log.destroyed, 1);
}
