// The surround manager on 5.1 and the panner below it in a real window under Xvfb: the window's
// pixels read back with XGetImage (and kept as a review picture), the manager's row labels and
// the panner's lit speakers found where the layout puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect_list_window.h"
#include "fx/core/audio_channel_info.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "probe_bitmap.h"

namespace {

using effect_window_test::CColor;

TEST(SurroundPanelsInWindow, TheRowsAndTheSpeakersShowInAHostsWindow) {
    REQUIRE_XVFB();
    effect_window_test::list_window w([](dsp::sampler::dsp_fx_chain& chain) {
        chain.add_module(std::make_unique<dsp::sampler::surround_manager_dsp_fx_module>(
            "", 0, dsp::sampler::fx_open, 0, nullptr, dsp::sampler::surround_manager_dsp_fx_module::default_items()));
        chain.add_module(std::make_unique<dsp::sampler::surround_panner_dsp_fx_module>(
            "", 0, dsp::sampler::fx_open, dsp::sampler::surround_panner_settings{}));
        chain.set_channel_info(dsp::sampler::audio_channel_info(21)); // 5.1 Music
    });
    ASSERT_TRUE(w.open_and_read());
    std::vector<CColor> pixels;
    for (int y = 0; y < 343; ++y)
        for (int x = 0; x < 328; ++x) pixels.push_back(w.pixel(x, y));
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR);
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = gui_test::png_bytes(328, 343, pixels);
    std::ofstream(folder + "/surround_panels_in_window.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // The manager's six label grounds from row 1 + 52, 15 apart; the panner below it at
    // 1 + 146, its stereo circles' lit C speaker (in the lit speakers' colour).
    const CColor label{0x30, 0x38, 0x44, 255};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.pixel(7, 1 + 52 + 15 * i + 2), label) << i;
    const int panner_top = 1 + 56 + 15 * 6;
    EXPECT_EQ(w.pixel(5 + 59 + 3, panner_top + 56 + 3), (CColor{0xf0, 0xb4, 0x3c, 255}));
}

} // namespace
