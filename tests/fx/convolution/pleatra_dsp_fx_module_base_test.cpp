#include "fx/convolution/pleatra_dsp_fx_module_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "audio/cache/audio_sample_source.h"
#include "base/test_wait.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/convolution/pleatra_test_support.h"
#include "fx/core/malloc_counter.h"
#include "platform/pitchtime/allocation_probe.h"

namespace {

using dsp::sampler::pleatra_dsp_fx_module_base;
using dsp::sampler::pleatra_pro_dsp_fx_module;
using dsp::sampler::pleatra_settings;
using dsp::sampler::pleatra_dsp_fx_module;
using pleatra_test::generated_impulse;

constexpr float rate = 44100.0f;

// The locks a preparation and an install take, in reach of the test.
struct module_locks {
    virtual platform::sys::spin_lock& impulse_lock() = 0;
    virtual platform::sys::spin_lock& process_lock() = 0;

protected:
    ~module_locks() = default;
};
template <class Module>
struct exposed : Module, module_locks {
    using Module::Module;
    // Out of the request service before this class's destructor lets the module's vtable
    // show again, as the module itself leaves before its own members go.
    ~exposed() override { this->leave_request_service(); }
    platform::sys::spin_lock& impulse_lock() override { return this->impulse_lock_; }
    platform::sys::spin_lock& process_lock() override { return this->process_lock_; }
};

// The three reverbs a project holds: the LE insert, the pro insert (both with a preparation
// thread) and a layer's pro reverb (none).
struct edition {
    const char* name;
    std::function<std::unique_ptr<pleatra_dsp_fx_module_base>(const pleatra_settings&)> make;
};
std::vector<edition> editions() {
    return {
        {"le insert",
         [](const pleatra_settings& s) {
             return std::make_unique<exposed<pleatra_dsp_fx_module>>("", 0, 0, s, nullptr, nullptr, false);
         }},
        {"pro insert",
         [](const pleatra_settings& s) {
             return std::make_unique<exposed<pleatra_pro_dsp_fx_module>>("", 0, 0, s, nullptr, true, nullptr, nullptr);
         }},
        {"layer pro",
         [](const pleatra_settings& s) {
             return std::make_unique<exposed<pleatra_pro_dsp_fx_module>>("", 0, 0, s, nullptr, false, nullptr, nullptr);
         }},
    };
}

template <class Predicate>
bool eventually(Predicate done) {
    return testing_support::wait_until(done);
}

// Runs f on a thread marked as the audio thread and waits for it up to the hang limit: a call
// that waits on a lock the test holds never returns.
bool on_audio_thread(const std::function<void()>& f) {
    auto done = std::async(std::launch::async, [&f] {
        const audio::audio_thread_scope audio_thread;
        f();
    });
    if (done.wait_for(testing_support::hang_limit) != std::future_status::ready) {
        ADD_FAILURE() << "the audio thread waited";
        done.wait();
        return false;
    }
    return true;
}

// A pro module without a thread of its own: preparations finish inside the call.
std::unique_ptr<pleatra_pro_dsp_fx_module> module_with(const pleatra_settings& s, const generated_impulse& impulse) {
    auto m = std::make_unique<pleatra_pro_dsp_fx_module>("", 0, 0, s, nullptr, false, nullptr, nullptr);
    m->set_sample_rate(rate);
    m->set_impulse(impulse.hold(), "generated");
    return m;
}

TEST(pleatra_arithmetic, gain_law_distance_factors_and_hi_cut) {
    using base = pleatra_dsp_fx_module_base;
    EXPECT_EQ(base::fader_gain(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(base::fader_gain(0.0f), std::exp2(-20.0f));
    EXPECT_FLOAT_EQ(base::fader_gain(0.125f), std::exp2((120.0f * 0.5f - 120.0f) / 6.0f));
    EXPECT_EQ(base::fader_gain(2.0f), 1.0f);
    struct row {
        float d, dry, wet;
    };
    for (const row r : {row{0.37f, 1.0f, 1.0f}, row{1.0f, std::exp2(-16.0f / 6), std::exp2(-3.0f / 6)},
                        row{0.0f, std::exp2(3.0f / 6), std::exp2(1.0f / 6)}}) {
        SCOPED_TRACE(r.d);
        EXPECT_FLOAT_EQ(base::distance_dry_factor(r.d), r.dry);
        EXPECT_FLOAT_EQ(base::distance_wet_factor(r.d), r.wet);
    }
    EXPECT_EQ(base::distance_dry_factor(0.37f), 1.0f);
    const auto c = base::hi_cut_coefficients(5000.0f, 48000.0f);
    const double b = 2.0 * std::atan(M_PI * 5000.0 / 48000.0) * 48000.0;
    EXPECT_FLOAT_EQ(c[0], float(b / (96000.0 + b)));
    EXPECT_FLOAT_EQ(c[1], float((b - 96000.0) / (96000.0 + b)));
}

// The whole module against double-precision arithmetic: dry one frame late through the
// position ring, wet through the hi-cut and the convolution, 128 frames late.
TEST(pleatra_render, matches_a_double_precision_reference) {
    const generated_impulse impulse = pleatra_test::decaying(2, 5000, rate);
    pleatra_settings s;
    s.dry = -6.0f;
    s.wet = 0.0f;
    s.hi_cut = 9000.0f;
    auto m = module_with(s, impulse);
    ASSERT_TRUE(m->is_ready());
    const uint32_t frames = 47 * 256, block = 256;
    const auto input = convolution_test::noise(frames, 5, 3000);
    pleatra_test::block io(2, frames);
    for (uint32_t c = 0; c < 2; ++c) io.data[c] = c == 0 ? input : convolution_test::noise(frames, 6, 3000);
    dsp::sampler::render_buffers ctx(block);
    for (uint32_t off = 0; off < frames; off += block) {
        float* p[2] = {io.data[0].data() + off, io.data[1].data() + off};
        m->process_replacing(p, block, ctx);
    }
    const double b0 = m->get_hi_cut_b0(), a1 = m->get_hi_cut_a1();
    const double dry = pleatra_dsp_fx_module_base::fader_gain(std::pow((-6.0f + 120.0f) / 120.0f, 3.0f));
    for (uint32_t c = 0; c < 2; ++c) {
        const auto x = c == 0 ? input : convolution_test::noise(frames, 6, 3000);
        std::vector<float> filtered(frames);
        double px = 0, py = 0;
        for (uint32_t k = 0; k < frames; ++k) {
            const double delayed = k ? double(x[k - 1]) : 0.0;
            const double y = (delayed + px) * b0 - py * a1;
            px = delayed;
            py = y;
            filtered[k] = float(y);
        }
        const auto wet = convolution_test::direct_convolution(filtered, impulse.channels[c], frames);
        std::vector<double> reference(frames);
        for (uint32_t k = 0; k < frames; ++k)
            reference[k] = dry * (k ? double(x[k - 1]) : 0.0) + 0.115 * (k >= 128 ? wet[k - 128] : 0.0);
        const double peak = convolution_test::peak(reference);
        double error = 0;
        for (uint32_t k = 0; k < frames; ++k) error = std::max(error, std::abs(double(io.data[c][k]) - reference[k]));
        EXPECT_LT(error, 1e-5 * peak) << c;
    }
}

TEST(pleatra_render, position_and_distance_in_room_mode) {
    // Size 0 and tail 0: empty convolvers, the reverb input reaches the mix as it is.
    const generated_impulse impulse = pleatra_test::decaying(2, 2000, rate);
    struct row {
        float position;
        uint32_t delayed_channel;
    };
    for (const row r : {row{100.0f, 0}, row{-100.0f, 1}}) {
        SCOPED_TRACE(r.position);
        for (const bool wet_only : {false, true}) {
            pleatra_settings s;
            s.option_bits = pleatra_dsp_fx_module_base::bit_room;
            s.position = r.position;
            s.size = 0;
            s.tail = 0;
            s.dry = wet_only ? -120.0f : 0.0f;
            s.wet = wet_only ? 0.0f : -120.0f;
            auto m = module_with(s, impulse);
            ASSERT_TRUE(m->is_ready());
            const uint32_t frames = 1024;
            pleatra_test::block io(2, frames);
            io.data[0][10] = 1.0f;
            io.data[1][10] = 1.0f;
            dsp::sampler::render_buffers ctx(frames);
            m->process_replacing(io.get(), frames, ctx);
            EXPECT_EQ(m->get_shelf(0).get_gain_db(), 0.0f);
            EXPECT_EQ(m->get_shelf(1).get_gain_db(), 0.0f);
            const auto d = uint32_t(int64_t(rate * 0.000038f * 100.0f));
            for (uint32_t c = 0; c < 2; ++c) {
                const bool moved = c == r.delayed_channel;
                const uint32_t at = 10 + (moved ? d : 1);
                if (wet_only) {
                    // hi cut open at 20 kHz: the first output of the filter is b0 x.
                    const float expected = 0.115f * (moved ? 0.89f : 1.0f) * m->get_hi_cut_b0();
                    EXPECT_NEAR(io.data[c][at], expected, 2e-6) << c;
                } else {
                    EXPECT_NEAR(io.data[c][at], moved ? 0.5612f : 1.0f, 1e-5) << c;
                    EXPECT_NEAR(io.data[c][at - 1], 0.0f, 1e-5) << c;
                }
            }
        }
    }
}

TEST(pleatra_render, distance_shelves_and_factors) {
    const generated_impulse impulse = pleatra_test::decaying(2, 2000, rate);
    struct row {
        float distance, shelf_db;
    };
    for (const row r : {row{37.0f, 0.0f}, row{100.0f, -3.0f}, row{0.0f, 0.0f}}) {
        SCOPED_TRACE(r.distance);
        pleatra_settings s;
        s.option_bits = pleatra_dsp_fx_module_base::bit_room;
        s.distance = r.distance;
        auto m = module_with(s, impulse);
        pleatra_test::block io(2, 64);
        dsp::sampler::render_buffers ctx(64);
        m->process_replacing(io.get(), 64, ctx);
        EXPECT_NEAR(m->get_shelf(0).get_gain_db(), r.shelf_db, 1e-4);
        EXPECT_NEAR(m->get_shelf(1).get_gain_db(), r.shelf_db, 1e-4);
    }
}

TEST(pleatra_render, no_allocation_or_release_on_the_audio_thread_and_no_subnormals) {
    const generated_impulse impulse = pleatra_test::decaying(2, 4096, rate);
    pleatra_settings s;
    s.option_bits = pleatra_dsp_fx_module_base::bit_eq | pleatra_dsp_fx_module_base::bit_room;
    s.dry = 0.0f;
    s.pre_delay = 20.0f;
    auto m = std::make_unique<pleatra_pro_dsp_fx_module>("", 0, 0, s, nullptr, true, nullptr, nullptr);
    m->set_sample_rate(rate);
    m->set_impulse(impulse.hold(), "generated");
    const uint32_t block = 512;
    dsp::sampler::render_buffers ctx(block);
    pleatra_test::block io(2, block);
    // Wait for the first state, installed on this thread by a block.
    bool allocated = false;
    testing_support::wait_until([&] { return allocated || m->is_ready(); },
                                [&] {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                    pitchtime_fixture::allocation_probe probe;
                                    m->process_replacing(io.get(), block, ctx);
                                    allocated = probe.count() != 0 || probe.frees() != 0;
                                });
    ASSERT_FALSE(allocated) << "a block allocated or freed while the first state was made";
    ASSERT_TRUE(m->is_ready());
    const uint32_t loud = 4, silent = uint32_t(10 * rate / block);
    bool subnormal = false;
    for (uint32_t b = 0; b < loud + silent; ++b) {
        for (auto& ch : io.data)
            for (uint32_t k = 0; k < block; ++k) ch[k] = b < loud ? std::sin(float(k) * 0.3f) * 0.9f : 0.0f;
        pitchtime_fixture::allocation_probe probe;
        m->process_replacing(io.get(), block, ctx);
        ASSERT_EQ(probe.count(), 0u);
        ASSERT_EQ(probe.frees(), 0u);
        for (auto& ch : io.data)
            for (float v : ch) subnormal |= std::fpclassify(v) == FP_SUBNORMAL;
    }
    EXPECT_FALSE(subnormal);
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t h = 0; h < dsp::sampler::dsp_eq_item::history_size; ++h)
                EXPECT_NE(std::fpclassify(m->get_band(i).get_history(c)[h]), FP_SUBNORMAL);
}

// Automation of every parameter on the audio thread records the values and leaves the
// preparation to the request service: nothing allocated or freed there (every call into the C
// allocator counted), no lock taken (the test holds both of the module's), and the prepared
// state installs there without either.
TEST(pleatra_automation, every_parameter_on_the_audio_thread_allocates_frees_and_waits_for_nothing) {
    const generated_impulse impulse = pleatra_test::decaying(2, 6000, rate);
    for (const edition& e : editions()) {
        SCOPED_TRACE(e.name);
        auto m = e.make(pleatra_settings());
        module_locks& locks = dynamic_cast<module_locks&>(*m);
        m->set_sample_rate(rate);
        m->set_impulse(impulse.hold(), "generated");
        dsp::sampler::render_buffers ctx(256);
        pleatra_test::block io(2, 256);
        ASSERT_TRUE(eventually([&] {
            m->process_replacing(io.get(), 256, ctx);
            return m->is_ready();
        }));
        const uint64_t delivered = m->get_handover().delivered();
        std::vector<float> original;
        for (int32_t i = 0; i < m->get_parameter_count(); ++i) original.push_back(m->get_parameter(i));

        std::size_t allocations = 0, frees = 0;
        locks.impulse_lock().lock();
        locks.process_lock().lock();
        const bool returned = on_audio_thread([&] {
            fx_test::malloc_counter counter;
            for (const float v : {0.0f, 1.0f, 0.37f})
                for (int32_t i = 0; i < m->get_parameter_count(); ++i) m->set_parameter(i, v);
            for (int32_t i = 0; i < m->get_parameter_count(); ++i) m->set_parameter(i, original[std::size_t(i)]);
            allocations = counter.allocations();
            frees = counter.frees();
        });
        locks.process_lock().unlock();
        locks.impulse_lock().unlock();
        ASSERT_TRUE(returned);
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);

        // The request service prepares; the audio thread installs with a pointer swap.
        ASSERT_TRUE(eventually([&] { return m->get_handover().delivered() > delivered; }));
        EXPECT_TRUE(on_audio_thread([&] {
            fx_test::malloc_counter counter;
            for (int b = 0; b < 8; ++b) m->process_replacing(io.get(), 256, ctx);
            allocations = counter.allocations();
            frees = counter.frees();
        }));
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);
        EXPECT_EQ(m->get_state_slot().fading(), nullptr);
        EXPECT_FALSE(m->get_handover().has_pending());
        // What the audio thread let go of is freed without waiting for another preparation.
        EXPECT_TRUE(eventually([&] { return !m->get_handover().has_released(); }));
    }
}

// An impulse change under a steady input: the state played until then runs on for the new
// state's latency and crossfades into it over one partition. No window of the output falls
// silent, and none carries the dry input (at -120 dB here) in place of the reverb.
TEST(pleatra_impulse_change, crossfades_without_a_gap_or_a_dry_burst) {
    const generated_impulse first = pleatra_test::decaying(2, 100, rate);
    const generated_impulse second(2, 100, rate, [made = std::vector<std::vector<float>>{
                                                      convolution_test::decaying_impulse(100, 41),
                                                      convolution_test::decaying_impulse(100, 42)}](
                                                     uint64_t f, uint32_t c) { return made[c][f]; });
    constexpr uint32_t block = 64, window = 64;
    for (const edition& e : editions()) {
        SCOPED_TRACE(e.name);
        auto m = e.make(pleatra_settings());
        m->set_sample_rate(rate);
        m->set_impulse(first.hold(), "first");
        dsp::sampler::render_buffers ctx(block);
        const auto input = convolution_test::noise(1 << 20, 77);
        uint64_t at = 0;
        std::vector<float> dry, out;
        auto run_block = [&] {
            pleatra_test::block io(2, block);
            for (uint32_t c = 0; c < 2; ++c) std::copy_n(input.begin() + int64_t(at), block, io.data[c].begin());
            m->process_replacing(io.get(), block, ctx);
            dry.insert(dry.end(), input.begin() + int64_t(at), input.begin() + int64_t(at + block));
            out.insert(out.end(), io.data[0].begin(), io.data[0].end());
            at += block;
        };
        ASSERT_TRUE(eventually([&] {
            run_block();
            return m->is_ready();
        }));
        for (int b = 0; b < 64; ++b) run_block();
        const uint64_t settled = out.size();

        const uint64_t delivered = m->get_handover().delivered();
        m->set_impulse(second.hold(), "second");
        // Blocks go on while the preparation runs, as in a host.
        ASSERT_TRUE(eventually([&] {
            run_block();
            return m->get_handover().delivered() > delivered && !m->get_handover().has_pending();
        }));
        for (int b = 0; b < 64; ++b) run_block();

        auto rms = [&](uint64_t from, uint64_t n) {
            double sum = 0;
            for (uint64_t k = from; k < from + n; ++k) sum += double(out[k]) * double(out[k]);
            return std::sqrt(sum / double(n));
        };
        const double before = rms(settled - 2048, 2048), after = rms(out.size() - 2048, 2048);
        for (uint64_t w = settled - 1024; w + window <= out.size(); w += window) {
            const double level = rms(w, window);
            EXPECT_GT(level, 0.3 * std::min(before, after)) << "a gap at frame " << w - settled;
            // The dry path is one frame late; the reverb 128 frames.
            double xy = 0, xx = 0, yy = 0;
            for (uint64_t k = w; k < w + window; ++k) {
                xy += double(out[k]) * double(dry[k - 1]);
                xx += double(dry[k - 1]) * double(dry[k - 1]);
                yy += double(out[k]) * double(out[k]);
            }
            EXPECT_LT(std::abs(xy) / std::sqrt(xx * yy + 1e-30), 0.5) << "dry audio at frame " << w - settled;
        }
        EXPECT_TRUE(eventually([&] { return !m->get_handover().has_released(); }));
    }
}

} // namespace
