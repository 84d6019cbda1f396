#pragma once
// An insert-effect list in a real window under Xvfb: a plug-in whose editor holds only the list
// (328 x 343, the skin's bitmaps prepared as the editor prepares them, the bundle's resources
// beside the built plug-in), opened as a child of a window the test made, and the child's
// pixels read back with XGetImage.
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "controls/bitmap_cache.h"
#include "controls/fake_automation.h"
#include "editor/core/editor_palette.h"
#include "editor/effects/dsp_fx_module_edit_view.h"
#include "gui/bitmap.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui/x11/x11_port.h"
#include "gui_driver.h"
#include "vst/audio_effect.h"
#include "xvfb_server.h"

namespace effect_window_test {

using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

class list_plugin : public platform::vst::audio_effect {
public:
    list_plugin() : audio_effect(&gui_test::recording_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

class list_editor : public platform::gui::AEffGUIEditor {
public:
    static constexpr CRect area{0, 0, 328, 343};
    using filler = std::function<void(dsp::sampler::dsp_fx_chain&)>;

    list_editor(platform::vst::audio_effect* effect, filler fill) : AEffGUIEditor(effect), fill_(std::move(fill)) {
        setRect(area);
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        // The skin and the model lists the panels read.
        const std::string resources = (std::filesystem::path(OBERLUNE_PLUGIN_FILE).parent_path() / "Resources").string();
        setenv("OBERLUNE_RESOURCES_DIR", resources.c_str(), 1);
        platform::gui::CBitmap::setResourcesFolder(resources);
        platform::gui::COffscreenContext scratch(898, 765);
        VST::quendel::prepare_skin_bitmaps(scratch, bitmaps);
        fill_(chain);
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

private:
    filler fill_;
};

// The list opened in the host's window, idled, and its window read back; closed at the end.
class list_window {
public:
    explicit list_window(list_editor::filler fill) {
        parent_ = host.make_window(328, 343);
        platform::gui::x11::use_x11_ports();
        effect_ = new list_plugin;
        editor_ = new list_editor(effect_, std::move(fill));
        effect_->setEditor(std::unique_ptr<platform::gui::AEffGUIEditor>(editor_));
    }
    ~list_window() {
        if (image_) XDestroyImage(image_);
        effect_->dispatcher(effClose, 0, 0, nullptr, 0);
        platform::gui::set_window_port_factory(nullptr);
    }
    list_window(const list_window&) = delete;
    list_window& operator=(const list_window&) = delete;

    // Opens, idles and reads the child window; false (with a test failure) when any step fails.
    bool open_and_read() {
        if (!editor_->open(reinterpret_cast<void*>(uintptr_t(parent_)))) return false;
        for (int i = 0; i < 6; ++i) editor_->idle();
        XSync(host.display(), False);
        const auto kids = host.children(parent_);
        if (kids.size() != 1u) return false;
        image_ = XGetImage(host.display(), kids.front(), 0, 0, 328, 343, AllPlanes, ZPixmap);
        return image_ != nullptr;
    }
    CColor pixel(int x, int y) const {
        const unsigned long p = XGetPixel(image_, x, y);
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }

    x11_test::client host;

private:
    Window parent_ = 0;
    list_plugin* effect_ = nullptr;
    list_editor* editor_ = nullptr;
    XImage* image_ = nullptr;
};

} // namespace effect_window_test
