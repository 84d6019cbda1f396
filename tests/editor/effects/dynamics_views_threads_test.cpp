// The dynamics views poll and reset their modules' meters and edit their values while a render
// thread runs the chain and writes the meters: every meter field and mark, every value and
// rebuild mark is a relaxed atomic (clean under ThreadSanitizer); a lost reset or a doubled
// update costs one reading.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "effect_view_fixture.h"
#include "fx/core/render_buffers.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;

TEST(DynamicsViewThreads, ViewsPollResetAndEditWhileTheChainRenders) {
    effect_list_fixture f;
    f.add(std::make_unique<dsp::sampler::compressor_dsp_fx_module>("", 0, fx_open));
    f.add(std::make_unique<dsp::sampler::auto_compressor_dsp_fx_module>("", 0, fx_open));
    f.add(std::make_unique<dsp::sampler::limiter_dsp_fx_module>("", 0, fx_open));
    f.add(std::make_unique<dsp::sampler::auto_gain_limiter_dsp_fx_module>(
        "", 0, fx_open, dsp::sampler::auto_gain_limiter_settings{0.0f, -6.0f, 200.0f, 10.0f}));
    f.add(std::make_unique<dsp::sampler::gate_dsp_fx_module>("", 0, fx_open));
    f.add(std::make_unique<dsp::sampler::sc_gate_dsp_fx_module>("", 0, fx_open));
    f.show();
    f.settle();
    ASSERT_EQ(f.views().size(), 6u);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        dsp::sampler::render_buffers ctx(64);
        std::vector<float> l(64), r(64);
        float* channels[2] = {l.data(), r.data()};
        for (int n = 0; !stop.load(); ++n) {
            // A loud burst, then quiet: the meters rise and fall, the gate opens and shuts.
            const float a = n % 8 < 4 ? 0.9f : 0.01f;
            for (std::size_t i = 0; i < 64; ++i) {
                l[i] = a * std::sin(float(i) * 0.3f);
                r[i] = -l[i];
            }
            f.chain.process(channels, 64, ctx);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round) {
        for (module_fx_edit_view* v : f.views()) {
            // Every control past the title strip's, the readouts' resets among them.
            for (VST::Controls::CVSTControl* c : v->get_controls()) {
                if (c->getTag() < 3) continue;
                if (c->getTag() < 31) c->setValue(float((round + c->getTag()) % 11) / 10.0f);
                v->valueChanged(nullptr, c);
            }
        }
        f.settle();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    // What the meters show is a level, never a NaN.
    for (module_fx_edit_view* v : f.views())
        for (VST::Controls::CVSTControl* c : v->get_controls()) EXPECT_TRUE(std::isfinite(c->getValue()));
}

} // namespace
