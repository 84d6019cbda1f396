#include "control_gallery.h"

#include <cstdio>
#include <filesystem>

#include "base/err/exception.h"
#include "controls/skin/skin_painter.h"
#include "gui/draw_context.h"
#include "gui/frame.h"
#include "gui/window_port.h"

namespace control_gallery {

pictures::pictures(const std::string& catalogue_path) : catalogue_(quendel::skin::catalogue::load(catalogue_path)) {
    try {
        for (const auto& entry : catalogue_.bitmaps()) {
            const quendel::skin::picture p = quendel::skin::paint_bitmap(entry, catalogue_.file_name());
            auto* bitmap = new CBitmap(1, 1);
            bitmaps_[entry.number] = bitmap;
            if (!bitmap->loadFromPixels(p.width, p.height, p.pixels.data()))
                throw err::exception("gallery: bitmap " + std::to_string(entry.number) + " does not load");
        }
    } catch (...) {
        for (auto& [number, bitmap] : bitmaps_)
            bitmap->forget();
        throw;
    }
}

pictures::~pictures() {
    for (auto& [number, bitmap] : bitmaps_)
        bitmap->forget();
}

CBitmap* pictures::operator[](int32_t number) const {
    const auto found = bitmaps_.find(number);
    if (found == bitmaps_.end())
        throw err::exception("gallery: the catalogue has no bitmap " + std::to_string(number));
    return found->second;
}

bool pictures::generated(const CBitmap* bitmap) const {
    for (const auto& [number, b] : bitmaps_)
        if (b == bitmap) return true;
    return false;
}

const std::vector<page>& pages() {
    static const std::vector<page> all = {
        knobs_and_sliders_page(), switches_and_buttons_page(), text_and_value_page(),
        menus_page(),             meters_page(),               pads_and_envelopes_page(),
        waveform_page(),          keyboard_page(),             automation_page(),
    };
    return all;
}

void render_page(const page& p, const pictures& skin, const std::string& png_path) {
    using namespace platform::gui;
    auto port = std::make_unique<headless_port>(p.width, p.height);
    headless_port* image_port = port.get();
    auto* frame = new CFrame(CRect(0, 0, p.width, p.height), std::move(port));
    frame->setBackgroundColor(page_background);
    std::unique_ptr<page_state> state;
    bool written = false;
    const std::string temporary = png_path + ".part";
    try {
        state = p.build(*frame, skin);
        COffscreenContext* image = image_port->image();
        if (image) {
            image->setOffset(CPoint());
            image->resetClipRect();
            frame->drawRect(image, frame->getViewSize());
            written = image->savePNG(temporary);
        }
    } catch (...) {
        frame->forget();
        throw;
    }
    // The views go before what they point into.
    frame->forget();
    state.reset();
    std::error_code ignored;
    if (written) std::filesystem::rename(temporary, png_path, ignored);
    if (!written || ignored) {
        std::filesystem::remove(temporary, ignored);
        throw err::exception("gallery: cannot write \"" + png_path + "\"");
    }
}

} // namespace control_gallery
