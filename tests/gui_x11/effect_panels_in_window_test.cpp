// The effect list with a fuzz panel and a cabinet modeler panel in a real window under Xvfb:
// the editor opened as a child of a window the test made, the window's pixels read back with
// XGetImage and the panels' looks found where they stand.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/bitmap_cache.h"
#include "controls/fake_automation.h"
#include "editor/core/editor_palette.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/x11/x11_port.h"
#include "gui_driver.h"
#include "vst/audio_effect.h"
#include "xvfb_server.h"

namespace {

using platform::gui::AEffGUIEditor;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

class panels_plugin : public platform::vst::audio_effect {
public:
    panels_plugin() : audio_effect(&gui_test::recording_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

class panels_editor : public AEffGUIEditor {
public:
    static constexpr CRect area{0, 0, 328, 343};

    explicit panels_editor(platform::vst::audio_effect* effect) : AEffGUIEditor(effect) { setRect(area); }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        // The bundle's resources beside the built plug-in: the skin and the model lists.
        const std::string resources = (std::filesystem::path(OBERLUNE_PLUGIN_FILE).parent_path() / "Resources").string();
        setenv("OBERLUNE_RESOURCES_DIR", resources.c_str(), 1);
        platform::gui::CBitmap::setResourcesFolder(resources);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
        std::unique_ptr<dsp::sampler::dsp_fx_module> made[] = {
            dsp::sampler::grovik_fuzz_dsp_fx_module::create_default(),
            dsp::sampler::cabinet_dsp_fx_module::create_default(nullptr)};
        for (auto& m : made) {
            m->set_flags(dsp::sampler::fx_open);
            chain.add_module(std::move(m));
        }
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

TEST(EffectPanelsInWindow, TheFuzzAndCabinetPanelsShowInAHostsWindow) {
    REQUIRE_XVFB();
    x11_test::client host;
    const Window parent = host.make_window(328, 343);
    platform::gui::x11::use_x11_ports();
    auto* effect = new panels_plugin;
    auto* editor = new panels_editor(effect);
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
    // The amplifier look's ground between the fuzz's tone and level columns, and the cabinet
    // picture's well below the fuzz (the list stacks from row 1).
    EXPECT_EQ(pixel(190, 60), (CColor{0x26, 0x2d, 0x36, 255}));
    const int cabinet_top = 1 + 97;
    EXPECT_EQ(pixel(163, cabinet_top + 40), (CColor{0x2e, 0x3a, 0x46, 255}));
    XDestroyImage(image);
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    platform::gui::set_window_port_factory(nullptr);
}

} // namespace
