// Review pictures of the dynamics views with the skin the build drew, in
// build/review/editor/effects: the compressor with its meters moving, the limiter with one, four
// and nine channels, the gate, and the three views without automatable parameters. Every
// picture they draw is one of the skin's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "effect_view_fixture.h"
#include "fx/core/audio_channel_info.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"
#include "gui/bitmap_recorder.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;
using dsp::sampler::fx_open;

std::string dynamics_review_picture(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/effects";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

void dynamics_picture(effect_list_fixture& f, const std::string& name) {
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(dynamics_review_picture(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 12u, 44u, 45u, 47u, 52u, 63u, 64u, 65u, 66u, 67u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap)) << name << ": a " << drawn.width << " x " << drawn.height
                                              << " bitmap that is not the skin's";
}

void dynamics_channels(dsp_fx_module& m, int32_t n) {
    m.set_channel_info(audio_channel_info(audio_channel_info::from_channel_count(n).get_layout_id(), n));
}

// Levels in every channel of a module's input and output banks, the output a little lower.
template <class Module>
void dynamics_levels(Module& m, int32_t channels) {
    for (int32_t k = 0; k < channels; ++k) {
        m.get_meter(Module::input_bank, std::size_t(k)).set_level(0.9f - 0.08f * float(k));
        m.get_meter(Module::output_bank, std::size_t(k)).set_level(0.6f - 0.05f * float(k));
    }
}

TEST(ReviewDynamicsViews, TheCompressorWithItsMetersMoving) {
    effect_list_fixture f(true);
    auto c = std::make_unique<dsp::sampler::compressor_dsp_fx_module>("", 0, fx_open);
    auto* compressor = c.get();
    f.add(std::move(c));
    f.show();
    f.settle();
    using bank = dsp::sampler::compressor_dsp_fx_module::meter_bank;
    compressor->get_meter(bank::input_bank, 0).set_level(0.8f);
    compressor->get_meter(bank::output_bank, 0).set_level(0.5f);
    compressor->get_meter(bank::reduction_bank, 0).set_reduction(0.4f);
    dynamics_picture(f, "compressor_meters_moving");
}

TEST(ReviewDynamicsViews, TheLimiterWithOneFourAndNineChannels) {
    for (int32_t n : {1, 4, 9}) {
        effect_list_fixture f(true);
        auto l = std::make_unique<dsp::sampler::limiter_dsp_fx_module>("", 0, fx_open);
        auto* limiter = l.get();
        f.add(std::move(l));
        dynamics_channels(*limiter, n);
        f.show();
        f.settle();
        dynamics_levels(*limiter, n);
        dynamics_picture(f, "limiter_" + std::to_string(n) + "_channels");
    }
}

TEST(ReviewDynamicsViews, TheGateAndTheViewsWithoutParameters) {
    {
        effect_list_fixture f(true);
        auto g = std::make_unique<dsp::sampler::gate_dsp_fx_module>("", 0, fx_open);
        auto* gate = g.get();
        f.add(std::move(g));
        f.show();
        f.settle();
        dynamics_levels(*gate, 2);
        dynamics_picture(f, "gate_stereo");
    }
    {
        effect_list_fixture f(true);
        f.add(std::make_unique<dsp::sampler::auto_compressor_dsp_fx_module>("", 0, fx_open));
        auto a = std::make_unique<dsp::sampler::auto_gain_limiter_dsp_fx_module>(
            "", 0, fx_open, dsp::sampler::auto_gain_limiter_settings{0.0f, -3.0f, 500.0f, 20.0f});
        auto* agl = a.get();
        f.add(std::move(a));
        f.add(std::make_unique<dsp::sampler::sc_gate_dsp_fx_module>("", 0, fx_open));
        f.show();
        f.settle();
        dynamics_levels(*agl, 2);
        dynamics_picture(f, "auto_compressor_auto_gain_limiter_sc_gate");
        f.list->clamp_scroll();
    }
    {
        effect_list_fixture f(true);
        auto s = std::make_unique<dsp::sampler::sc_gate_dsp_fx_module>("", 0, fx_open);
        auto* sc = s.get();
        f.add(std::move(s));
        f.add(std::make_unique<dsp::sampler::auto_compressor_dsp_fx_module>("", 0, 0));
        f.show();
        f.settle();
        dynamics_levels(*sc, 2);
        dynamics_picture(f, "sc_gate_and_folded_auto_compressor");
    }
}

} // namespace
