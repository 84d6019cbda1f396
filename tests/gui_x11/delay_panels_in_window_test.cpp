// The delay panel on a 10.1 chain and the Saro delay below it in a real window under Xvfb: the
// editor opened as a child of a window the test made, the window's pixels read back with
// XGetImage (and kept as a review picture), the rows' labels found where the layout puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect_list_window.h"
#include "fx/core/audio_channel_info.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "probe_bitmap.h"

namespace {

using effect_window_test::CColor;

TEST(DelayPanelsInWindow, TheChannelListShowsInAHostsWindow) {
    REQUIRE_XVFB();
    effect_window_test::list_window w([](dsp::sampler::dsp_fx_chain& chain) {
        auto delay = dsp::sampler::delay_dsp_fx_module::create_default(true, nullptr);
        delay->set_options(0);
        delay->set_flags(dsp::sampler::fx_open);
        chain.add_module(std::move(delay));
        auto saro = dsp::sampler::saro_delay_dsp_fx_module::create_for_layer_import(nullptr);
        saro->set_flags(dsp::sampler::fx_open);
        chain.add_module(std::move(saro));
        for (int32_t id = 0; id < dsp::sampler::audio_channel_info::layout_count; ++id)
            if (std::string(dsp::sampler::audio_channel_info::short_name(id)) == "10.1 VST")
                chain.set_channel_info(dsp::sampler::audio_channel_info(id));
    });
    ASSERT_TRUE(w.open_and_read());
    std::vector<CColor> pixels;
    for (int y = 0; y < 343; ++y)
        for (int x = 0; x < 328; ++x) pixels.push_back(w.pixel(x, y));
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR);
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = gui_test::png_bytes(328, 343, pixels);
    std::ofstream(folder + "/delay_panels_in_window.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // The list stacks from row 1: the labels' ground in the first and the last of eleven rows,
    // and the view 45 + 15 x 11 rows high, the Saro delay's title strip below it.
    const CColor label{0x30, 0x38, 0x44, 255};
    EXPECT_EQ(w.pixel(50, 1 + 37 + 6), label);
    EXPECT_EQ(w.pixel(50, 1 + 37 + 150 + 6), label);
    EXPECT_EQ(w.pixel(200, 1 + 210 + 9), (CColor{0x30, 0x38, 0x44, 255}));
}

} // namespace
