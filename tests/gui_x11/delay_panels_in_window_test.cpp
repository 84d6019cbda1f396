// The delay panel on a 10.1 chain and the Saro delay below it in a real window under Xvfb: the
// editor opened as a child of a window the test made, the window's pixels read back with
// XGetImage (and kept as a review picture), the rows' labels found where the layout puts them.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/bitmap_cache.h"
#include "controls/fake_automation.h"
#include "editor/core/editor_palette.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "fx/core/audio_channel_info.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/x11/x11_port.h"
#include "gui_driver.h"
#include "probe_bitmap.h"
#include "vst/audio_effect.h"
#include "xvfb_server.h"

namespace {

using platform::gui::AEffGUIEditor;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

class delay_panels_plugin : public platform::vst::audio_effect {
public:
    delay_panels_plugin() : audio_effect(&gui_test::recording_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

class delay_panels_editor : public AEffGUIEditor {
public:
    static constexpr CRect area{0, 0, 328, 343};

    explicit delay_panels_editor(platform::vst::audio_effect* effect) : AEffGUIEditor(effect) { setRect(area); }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        platform::gui::CBitmap::setResourcesFolder(
            (std::filesystem::path(OBERLUNE_PLUGIN_FILE).parent_path() / "Resources").string());
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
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
        VST::quendel::fx_view_context c;
        c.bitmaps.cache = &bitmaps;
        c.bitmaps.numbers = VST::quendel::fx_view_bitmap_numbers;
        c.header_bitmap = bitmaps.get(44);
        c.bitmap_b = bitmaps.get(45);
        c.bitmap_c = bitmaps.get(47);
        c.colour_1 = {240, 180, 60, 255};
        c.colour_2 = {216, 221, 227, 255};
        c.automation = &automation;
        VST::quendel::fx_scroll_bar_setup bar;
        bar.rect = CRect(319, 0, 328, 342);
        bar.listener = &scroll_listener;
        bar.background = bitmaps.get(12);
        bar.handle = bitmaps.get(2);
        bar.background_offset = CPoint(563, 249);
        bar.style = 2;
        list = new VST::quendel::dsp_fx_module_edit_view(area, bitmaps.get(12), CPoint(244, 249), 0, c, bar);
        scroll_listener.owner = list;
        frame_->addView(list);
        list->setParentFrame(frame_);
        list->set_modules(&chain, VST::quendel::automation_item(), 1);
        return true;
    }
    void close() override {
        if (list) list->clear_modules();
        list = nullptr;
        AEffGUIEditor::close();
    }

    dsp::sampler::dsp_fx_chain chain;
    automation_test::fake_automation automation;
    VST::Controls::bitmap_cache bitmaps;
    VST::quendel::dsp_fx_module_listener scroll_listener;
    VST::quendel::dsp_fx_module_edit_view* list = nullptr;
};

TEST(DelayPanelsInWindow, TheChannelListShowsInAHostsWindow) {
    REQUIRE_XVFB();
    x11_test::client host;
    const Window parent = host.make_window(328, 343);
    platform::gui::x11::use_x11_ports();
    auto* effect = new delay_panels_plugin;
    auto* editor = new delay_panels_editor(effect);
    effect->setEditor(std::unique_ptr<AEffGUIEditor>(editor));
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(uintptr_t(parent))));
    for (int i = 0; i < 6; ++i) editor->idle();
    XSync(host.display(), False);
    const auto kids = host.children(parent);
    ASSERT_EQ(kids.size(), 1u);
    XImage* image = XGetImage(host.display(), kids.front(), 0, 0, 328, 343, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const auto pixel = [&](int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    };
    std::vector<CColor> pixels;
    for (int y = 0; y < 343; ++y)
        for (int x = 0; x < 328; ++x) pixels.push_back(pixel(x, y));
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR);
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = gui_test::png_bytes(328, 343, pixels);
    std::ofstream(folder + "/delay_panels_in_window.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // The list stacks from row 1: the labels' ground in the first and the last of eleven rows,
    // and the view 45 + 15 x 11 rows high, the Saro delay's title strip below it.
    const CColor label{0x30, 0x38, 0x44, 255};
    EXPECT_EQ(pixel(50, 1 + 37 + 6), label);
    EXPECT_EQ(pixel(50, 1 + 37 + 150 + 6), label);
    EXPECT_EQ(pixel(200, 1 + 210 + 9), (CColor{0x30, 0x38, 0x44, 255}));
    XDestroyImage(image);
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    platform::gui::set_window_port_factory(nullptr);
}

} // namespace
