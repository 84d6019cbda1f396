// The effect list with a fuzz panel and a cabinet modeler panel in a real window under Xvfb:
// the editor opened as a child of a window the test made, the window's pixels read back with
// XGetImage and the panels' looks found where they stand.
#include <gtest/gtest.h>

#include <memory>

#include "effect_list_window.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"

namespace {

using effect_window_test::CColor;

TEST(EffectPanelsInWindow, TheFuzzAndCabinetPanelsShowInAHostsWindow) {
    REQUIRE_XVFB();
    effect_window_test::list_window w([](dsp::sampler::dsp_fx_chain& chain) {
        std::unique_ptr<dsp::sampler::dsp_fx_module> made[] = {
            dsp::sampler::grovik_fuzz_dsp_fx_module::create_default(),
            dsp::sampler::cabinet_dsp_fx_module::create_default(nullptr)};
        for (auto& m : made) {
            m->set_flags(dsp::sampler::fx_open);
            chain.add_module(std::move(m));
        }
    });
    ASSERT_TRUE(w.open_and_read());
    // The amplifier look's ground between the fuzz's tone and level columns, and the cabinet
    // picture's well below the fuzz (the list stacks from row 1).
    EXPECT_EQ(w.pixel(190, 60), (CColor{0x26, 0x2d, 0x36, 255}));
    const int cabinet_top = 1 + 97;
    EXPECT_EQ(w.pixel(163, cabinet_top + 40), (CColor{0x2e, 0x3a, 0x46, 255}));
}

} // namespace
