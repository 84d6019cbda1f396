// The menus and automation pages stay as built through the update passes gui_demo runs: every
// control that reads its menu, key, automation state or layer value reads back what the page
// set. Building the menus page leaves the process's dialog back-end as it found it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control_gallery.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "ui/back_end.h"

namespace {

using platform::gui::CColor;
using platform::gui::CRect;

const control_gallery::page& page_named(const std::string& name) {
    for (const control_gallery::page& p : control_gallery::pages())
        if (p.name == name) return p;
    throw std::runtime_error("no page " + name);
}

// The whole page drawn into the port's image, pixel by pixel.
std::vector<CColor> picture_of(platform::gui::CFrame& frame, platform::gui::headless_port& port) {
    platform::gui::COffscreenContext* image = port.image();
    image->setOffset(platform::gui::CPoint());
    image->resetClipRect();
    frame.drawRect(image, frame.getViewSize());
    std::vector<CColor> pixels;
    const CRect size = frame.getViewSize();
    for (platform::gui::CCoord y = 0; y < size.height(); ++y)
        for (platform::gui::CCoord x = 0; x < size.width(); ++x) pixels.push_back(image->getPixel(x, y));
    return pixels;
}

TEST(MenusAndAutomationPages, LookTheSameAfterUpdatePasses) {
    const control_gallery::pictures skin(OBERLUNE_GALLERY_CATALOGUE);
    for (const char* name : {"menus", "automation"}) {
        SCOPED_TRACE(name);
        const control_gallery::page& p = page_named(name);
        platform::ui::back_end* before = &platform::ui::get_back_end();
        auto port = std::make_unique<platform::gui::headless_port>(p.width, p.height);
        platform::gui::headless_port* image_port = port.get();
        auto* frame = new platform::gui::CFrame(CRect(0, 0, p.width, p.height), std::move(port));
        frame->setBackgroundColor(control_gallery::page_background);
        std::unique_ptr<control_gallery::page_state> state = p.build(*frame, skin);
        EXPECT_EQ(&platform::ui::get_back_end(), before);
        const std::vector<CColor> built = picture_of(*frame, *image_port);
        for (int pass = 0; pass < 3; ++pass) frame->idle();
        const std::vector<CColor> updated = picture_of(*frame, *image_port);
        ASSERT_EQ(built.size(), updated.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < built.size(); ++i) changed += !(built[i] == updated[i]);
        EXPECT_EQ(changed, 0u);
        frame->forget();
        state.reset();
    }
}

} // namespace
