// The effect torture, short enough for every build: each effect type with the settings it is
// made with, every parameter at 0 and every parameter at 1, fed noise and then silence in
// blocks of 1 to 4096 frames. The output stays finite; the silence decays below -120 dBFS
// within 30 s where the effect should decay; and once it has, no block computes with
// subnormal numbers (silence must not cost more than noise: the processor's denormal-operand
// flag is the cost's deterministic witness). A short run at 22.05 and 192 kHz in mono and 5.1
// follows. The seconds of silence can be raised with OBERLUNE_TORTURE_SECONDS.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/amp/grovik_cinderly_dsp_fx_module.h"
#include "fx/amp/grovik_dunmar_dsp_fx_module.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/convolution/pleatra_test_support.h"
#include "fx/core/render_buffers.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/delay_memory.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "fx/filters/filter_follower_dsp_fx_module.h"
#include "fx/filters/multi_mode_filter_dsp_fx_module.h"
#include "fx/modulation/analog_clipper_dsp_fx_module.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/phaser_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/rotary_dsp_fx_module.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"
#include "fx/utility/level_meter_dsp_fx_module.h"
#include "fx/utility/level_meter_pro_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/panorama_dsp_fx_module.h"
#include "fx/utility/phase_invert_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/reference_tone_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"

using namespace dsp::sampler;

namespace {

constexpr float rate = 44100.0f;
constexpr float silent = 1e-6f; // -120 dBFS
constexpr int32_t stereo = 1, mono = 0, five_one = 17;

// The settings a row runs with.
enum class setting { made, all_zero, all_one };
const char* name_of(setting s) {
    return s == setting::made ? "as made" : s == setting::all_zero ? "every parameter at 0" : "every parameter at 1";
}

struct effect {
    const char* name;
    std::function<std::unique_ptr<dsp_fx_module>()> make;
    // Whether the silence decays, per setting (made, all 0, all 1); a tone generator, noise
    // added on purpose or a held loop gain of 0.999 does not within 30 s.
    bool decays[3] = {true, true, true};
};

// One impulse for the convolution reverbs, alive for the program.
const pleatra_test::generated_impulse& short_impulse() {
    static const pleatra_test::generated_impulse impulse = pleatra_test::decaying(2, 8000, rate);
    return impulse;
}

template <class Module>
std::unique_ptr<dsp_fx_module> with_impulse(std::unique_ptr<Module> m) {
    m->set_sample_rate(rate);
    m->set_impulse(short_impulse().hold(), "generated");
    return m;
}

std::vector<effect> effects() {
    using std::make_unique;
    auto ptr = [](auto m) { return std::unique_ptr<dsp_fx_module>(std::move(m)); };
    return {
        {"1 x filter", [=] { return ptr(make_unique<filter_dsp_fx_module>("", 0, 0, 2, 900, 60, 30)); }},
        {"2 lofi", [=] { return ptr(lofi_dsp_fx_module::create_default()); }, {false, true, false}},
        {"3 dual distortion", [=] { return ptr(dual_distortion_dsp_fx_module::create_default()); }},
        {"4 compressor", [=] { return ptr(make_unique<compressor_dsp_fx_module>("", 0, 0)); }},
        {"5 six band parametric eq", [=] { return ptr(make_unique<six_band_parametric_eq_dsp_fx_module>("", 0, 0)); }},
        {"6 vintage eq", [=] { return ptr(make_unique<vintage_eq_dsp_fx_module>("", 0, 0)); }},
        {"7 low cut filter", [=] { return ptr(make_unique<low_cut_filter_dsp_fx_module>("", 0, 0, 3, 300)); }},
        {"8 hi cut filter", [=] { return ptr(make_unique<hi_cut_filter_dsp_fx_module>("", 0, 0, 3, 3000)); }},
        {"9 multi mode filter",
         [=] { return ptr(make_unique<multi_mode_filter_dsp_fx_module>("", 0, 0, 2, 700, 40, 0, -6, -120)); }},
        {"11 auto compressor", [=] { return ptr(make_unique<auto_compressor_dsp_fx_module>("", 0, 0)); }},
        {"12 limiter", [=] { return ptr(make_unique<limiter_dsp_fx_module>("", 0, 0)); }},
        {"13 auto gain limiter",
         [=] {
             return ptr(make_unique<auto_gain_limiter_dsp_fx_module>("", 0, 0, auto_gain_limiter_settings{2, -9, 250, 40}));
         }},
        {"14 gate", [=] { return ptr(make_unique<gate_dsp_fx_module>("", 0, 0)); }},
        {"15 sc gate", [=] { return ptr(make_unique<sc_gate_dsp_fx_module>("", 0, 0)); }},
        {"16 analog clipper", [=] { return ptr(analog_clipper_dsp_fx_module::create_default(nullptr)); }},
        {"17 chorus", [=] { return ptr(chorus_dsp_fx_module::create_default(nullptr)); }},
        {"18 flanger", [=] { return ptr(flanger_dsp_fx_module::create_default(nullptr)); }},
        {"18 flanger at 80 % feedback",
         [=] {
             return ptr(make_unique<flanger_dsp_fx_module>("", 0, 0, 10, 1u, 15.0f, 0.28f, 100.0f, 80.0f, 4400.0f, 2.0f,
                                                           nullptr));
         }},
        {"19 ring modulator", [=] { return ptr(ring_modulator_dsp_fx_module::create_default()); }},
        {"20 phaser", [=] { return ptr(phaser_dsp_fx_module::create_default(nullptr)); }},
        {"21 rotary", [=] { return ptr(rotary_dsp_fx_module::create_default(nullptr)); }},
        {"22 tube distortion", [=] { return ptr(tube_distortion_dsp_fx_module::create_default()); }},
        {"23 delay", [=] { return ptr(delay_dsp_fx_module::create_default(false, nullptr)); }, {true, true, false}},
        {"24 filter delay", [=] { return ptr(filter_delay_dsp_fx_module::create_default(false, nullptr)); },
         {true, true, false}},
        {"25 echo", [=] { return ptr(echo_dsp_fx_module::create_default(nullptr)); }, {true, true, false}},
        {"26 sample delay", [=] { return ptr(sample_delay_dsp_fx_module::create_default(nullptr)); }},
        {"27 phase invert", [=] { return ptr(make_unique<phase_invert_dsp_fx_module>("", 0, 0, 5)); }},
        {"28 volume", [=] { return ptr(make_unique<volume_dsp_fx_module>("", 0, 0, 3.5f)); }},
        {"29 panorama",
         [=] { return ptr(make_unique<panorama_dsp_fx_module>("", 0, 0, 15, 1, -20.0f, 80.0f, 30.0f, 2.5f, nullptr)); }},
        // At every parameter's top the reverbs ring for their longest time, longer than 30 s.
        {"30 reverb two", [=] { return ptr(reverb_two_dsp_fx_module::create_default()); }, {true, true, false}},
        {"31 reverb", [=] { return ptr(reverb_one_dsp_fx_module::create_default()); }, {true, true, false}},
        {"32 level meter", [=] { return ptr(make_unique<level_meter_dsp_fx_module>("", 0, 0)); }},
        {"33 bit reduction", [=] { return ptr(bit_reduction_dsp_fx_module::create_default()); }},
        {"34 four band parametric eq", [=] { return ptr(make_unique<four_band_parametric_eq_dsp_fx_module>("", 0, 0)); }},
        {"35 xy panorama", [=] { return ptr(make_unique<xy_panorama_dsp_fx_module>("", 0, 0, -60.0f, 70.0f)); }},
        {"36 pleatra le", [=] { return with_impulse(pleatra_dsp_fx_module::create_insert(nullptr)); }},
        {"37 positioner", [=] { return ptr(make_unique<positioner_dsp_fx_module>("", 0, 0, 12.5f, -3.0f)); }},
        {"38 filter follower",
         [=] { return ptr(make_unique<filter_follower_dsp_fx_module>("", 0, 0, 1, 6600, 90, 0, 90, 18, 22, 0)); }},
        {"39 filter", [=] { return ptr(make_unique<filter2_dsp_fx_module>("", 0, 0, 15, "", 2000, 20)); }},
        {"40 doubler", [=] { return ptr(doubler_dsp_fx_module::create_default(nullptr)); }},
        {"41 saro volume", [=] { return ptr(make_unique<saro_volume_dsp_fx_module>("", 0, 0, -4.5f)); }},
        {"42 saro delay",
         [=] { return ptr(make_unique<saro_delay_dsp_fx_module>("", 0, 0, saro_delay_dsp_fx_module::settings{}, nullptr)); },
         {true, true, false}},
        {"43 saro reverb one", [=] { return ptr(saro_reverb_one_dsp_fx_module::create_for_layer_import()); }},
        {"48 surround manager",
         [=] {
             return ptr(make_unique<surround_manager_dsp_fx_module>("", 0, 0, 0, nullptr,
                                                                    surround_manager_dsp_fx_module::default_items()));
         }},
        {"49 pleatra", [=] { return with_impulse(pleatra_pro_dsp_fx_module::create_insert(nullptr, nullptr)); }},
        {"51 reference tone",
         [=] { return ptr(make_unique<reference_tone_dsp_fx_module>("", 0, 0, 64, -30.0f, 441.0f)); },
         {false, true, false}},
        {"52 surround panner",
         [=] { return ptr(make_unique<surround_panner_dsp_fx_module>("", 0, 0, surround_panner_settings{})); }},
        {"53 lfe filter", [=] { return ptr(make_unique<lfe_filter_dsp_fx_module>("", 0, 0, 11, 1, 120, 0)); }},
        {"54 satellites filter at +24 dB",
         [=] { return ptr(make_unique<satellites_filter_dsp_fx_module>("", 0, 0, 11, 120, 24)); }},
        {"56 level meter pro", [=] { return ptr(make_unique<level_meter_pro_dsp_fx_module>("", 0, 0)); }},
        {"58 auto filter", [=] { return ptr(auto_filter_dsp_fx_module::create_default()); }},
        {"59 noise reduction", [=] { return ptr(noise_reduction_dsp_fx_module::create_default()); }},
        {"60 metalizer", [=] { return ptr(metalizer_dsp_fx_module::create_default()); }},
        {"61 chromatic tuner", [=] { return ptr(chromatic_tuner_dsp_fx_module::create_default()); }},
        {"62 spread", [=] { return ptr(spread_dsp_fx_module::create_default()); }},
        {"63 tremolo", [=] { return ptr(tremolo_dsp_fx_module::create_default()); }},
        {"64 vibrato", [=] { return ptr(vibrato_dsp_fx_module::create_default()); }},
        {"65 wah wah", [=] { return ptr(wah_wah_dsp_fx_module::create_default()); }},
        {"66 fuzz", [=] { return ptr(grovik_fuzz_dsp_fx_module::create_default()); }},
        {"67 sul vera", [=] { return ptr(grovik_sul_vera_dsp_fx_module::create_default()); }},
        {"68 dunmar", [=] { return ptr(grovik_dunmar_dsp_fx_module::create_default()); }},
        {"69 cinderly", [=] { return ptr(grovik_cinderly_dsp_fx_module::create_default()); }},
        {"70 bass distortion", [=] { return ptr(grovik_bass_distortion_dsp_fx_module::create_default()); }},
        {"71 guitar amp", [=] { return ptr(grovik_guitar_amp_dsp_fx_module::create_default()); }},
        {"72 cabinet simulation", [=] { return ptr(grovik_cab_simulation_dsp_fx_module::create_default()); }},
    };
}

// The processor's sticky flag for an operation on a subnormal operand, cleared before a block
// and read after it.
void clear_denormal_flag() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() & ~0x3Fu);
#endif
}
bool denormal_flag() {
#if defined(__x86_64__) || defined(__i386__)
    return (_mm_getcsr() & 0x2u) != 0;
#else
    return false;
#endif
}

uint32_t silence_seconds() {
    const char* text = std::getenv("OBERLUNE_TORTURE_SECONDS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? uint32_t(value) : 30;
}

void apply(dsp_fx_module& m, setting s) {
    if (s == setting::made) return;
    for (int32_t i = 0; i < m.get_parameter_count(); ++i) m.set_parameter(i, s == setting::all_one ? 1.0f : 0.0f);
}

// Blocks of 1 to 4096 frames, in a fixed order.
constexpr uint32_t block_sizes[] = {64, 1, 512, 13, 4096, 256, 1, 1024, 4096, 100};

struct runner {
    dsp_fx_module& m;
    uint32_t channels;
    render_buffers ctx{4096};
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    std::mt19937 rng{17};
    uint64_t call = 0;

    runner(dsp_fx_module& module, uint32_t count) : m(module), channels(count), data(count, std::vector<float>(4096)) {
        for (auto& d : data) pointers.push_back(d.data());
    }

    struct block_result {
        uint32_t frames;
        float peak;
        bool finite;
        bool subnormal; // an output sample or an operation was subnormal
    };
    block_result run(bool noise) {
        const uint32_t n = block_sizes[call++ % std::size(block_sizes)];
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (auto& c : data)
            for (uint32_t k = 0; k < n; ++k) c[k] = noise ? d(rng) : 0.0f;
        clear_denormal_flag();
        m.process_replacing(pointers.data(), n, ctx);
        block_result r{n, 0.0f, true, denormal_flag()};
        for (auto& c : data)
            for (uint32_t k = 0; k < n; ++k) {
                r.finite &= std::isfinite(c[k]);
                r.subnormal |= std::fpclassify(c[k]) == FP_SUBNORMAL;
                r.peak = std::max(r.peak, std::fabs(c[k]));
            }
        return r;
    }
};

class effect_torture : public ::testing::TestWithParam<effect> {};

TEST_P(effect_torture, finite_decaying_and_silence_costs_no_more_than_noise) {
    const effect& e = GetParam();
    const uint64_t noise_frames = uint64_t(rate / 2), longest = uint64_t(rate) * silence_seconds();
    // Quiet for this long counts as decayed for good (longer than any echo's time).
    const uint64_t settled = uint64_t(rate) * 6;
    for (const setting s : {setting::made, setting::all_zero, setting::all_one}) {
        SCOPED_TRACE(name_of(s));
        std::unique_ptr<dsp_fx_module> m = e.make();
        m->set_sample_rate(rate);
        m->set_channel_info(audio_channel_info(stereo));
        apply(*m, s);
        runner r(*m, 2);
        // Lines longer than the settings reserved grow on a worker: wait for it, so that the
        // run does not depend on its timing.
        r.run(false);
        ASSERT_TRUE(wait_for_delay_memory_worker(5000));
        uint64_t at = 0, noise_subnormal_blocks = 0, noise_blocks = 0;
        while (at < noise_frames) {
            const auto b = r.run(true);
            ASSERT_TRUE(b.finite) << "at frame " << at;
            noise_subnormal_blocks += b.subnormal;
            ++noise_blocks;
            at += b.frames;
        }
        // Silence: when does it fall below -120 dBFS for good, and what does it cost then?
        uint64_t last_loud = at, quiet_subnormal_blocks = 0, quiet_blocks = 0;
        const uint64_t end = at + longest;
        while (at < end && at - last_loud < settled) {
            const auto b = r.run(false);
            ASSERT_TRUE(b.finite) << "at frame " << at;
            at += b.frames;
            if (b.peak > silent) {
                last_loud = at;
                quiet_subnormal_blocks = quiet_blocks = 0;
            } else if (at - last_loud > uint64_t(rate)) {
                // A second below -120 dBFS: the tail is over and silence is just silence.
                quiet_subnormal_blocks += b.subnormal;
                ++quiet_blocks;
            }
        }
        const bool decayed = at - last_loud >= settled;
        if (e.decays[int(s)]) {
            EXPECT_TRUE(decayed) << "still above -120 dBFS after " << double(at - noise_frames) / rate << " s";
        }
        // The moment a state passes through the subnormal range on its way to 0 is allowed two
        // blocks; a tail that runs on there fails.
        if (quiet_blocks > 0) {
            EXPECT_LE(double(quiet_subnormal_blocks),
                      1.5 * double(noise_subnormal_blocks) / double(noise_blocks) * double(quiet_blocks) + 2.0)
                << quiet_subnormal_blocks << " of " << quiet_blocks << " silent blocks compute with subnormal numbers";
        }
    }
}

TEST_P(effect_torture, other_rates_and_layouts_stay_finite) {
    const effect& e = GetParam();
    struct config {
        float rate;
        int32_t layout;
        uint32_t channels;
    };
    for (const config c : {config{22050.0f, mono, 1}, config{192000.0f, five_one, 6}}) {
        SCOPED_TRACE(c.rate);
        for (const setting s : {setting::made, setting::all_one}) {
            SCOPED_TRACE(name_of(s));
            std::unique_ptr<dsp_fx_module> m = e.make();
            m->set_sample_rate(c.rate);
            m->set_channel_info(audio_channel_info(c.layout));
            apply(*m, s);
            runner r(*m, c.channels);
            for (uint64_t at = 0; at < uint64_t(c.rate / 2);) {
                const auto b = r.run(at < uint64_t(c.rate / 8));
                ASSERT_TRUE(b.finite) << "at frame " << at;
                at += b.frames;
            }
        }
    }
}

std::string row_name(const ::testing::TestParamInfo<effect>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(every_type, effect_torture, ::testing::ValuesIn(effects()), row_name);

} // namespace
