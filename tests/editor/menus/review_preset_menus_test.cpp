// Review pictures of the preset menus as a musician sees them: an open menu with a heading, a
// separator, a disabled empty sub-folder and a checked path, and an option-menu control that
// shows the loaded preset's name. Written to build/review/editor/menus/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/option_menu_control.h"
#include "editor/menus/mini_presets_menu.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "gui/drawn_menu.h"
#include "gui/fonts.h"
#include "menu_review.h"
#include "preset_menu_fixture.h"

namespace {

using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::drawn_menu;
using platform::gui::modal_event;

std::string review_path(const std::string& name) { return menu_review::path("menus", name); }

struct review_case : preset_test::preset_fixture {
    review_case() {
        file("base/presets/Quick edit Filter/Bass (Low End).---");
        file("base/presets/Quick edit Filter/Bass Deep.qwp");
        file("base/presets/Quick edit Filter/Bass Sub.qwp");
        file("base/presets/Quick edit Filter/Bz.---");
        file("base/presets/Quick edit Filter/Pads/Airy Pad.qwp");
        file("base/presets/Quick edit Filter/Pads/Warm Pad.qwp");
        folder("base/presets/Quick edit Filter/Empty Folder");
        file("home/presets/Quick edit Filter/My Filter.qwp");
        layer->get_filter().set_preset_url("com.files.base/presets/Quick edit Filter/Pads/Warm Pad.qwp");
    }
    std::unique_ptr<VST::quendel::mini_presets_menu> make() {
        return std::make_unique<VST::quendel::mini_presets_menu>(sources(), engine, "layer/filter", &listener,
                                                                 "com.files.main/presets/Quick edit Filter", nullptr,
                                                                 "", "qwp", 0x1003D, true);
    }
};

TEST(ReviewPresetMenus, AnOpenPresetMenuWithItsHeadingsSeparatorsAndCheckedPath) {
    review_case f;
    auto m = f.make();
    m->update();
    const std::string shown = f.shown(*m);
    EXPECT_EQ(shown,
              "[ ]  --- Low End ---  (disabled)\n[ ] Bass Deep\n[ ] Bass Sub\n-----\n[ ] Empty Folder (disabled) >\n"
              "[x] Pads >\n  [ ] Airy Pad\n  [x] Warm Pad\n-----\n[ ] My Filter\n");
    const auto asked = f.frame.responder.menus_asked();
    ASSERT_EQ(asked.size(), 1u);
    const CRect screen(0, 0, 420, 260);
    // "Pads" is the sixth row: its submenu opens beside it.
    EXPECT_EQ(menu_review::save_open(asked[0], {5}, screen, review_path("preset_menu_open.png")), 2u);
}

TEST(ReviewPresetMenus, TheControlShowsTheLoadedPresetsName) {
    review_case f;
    COffscreenContext picture(200, 60, CColor{27, 32, 39, 255});
    // The control before a preset is loaded, and after.
    for (int row = 0; row < 2; ++row) {
        f.layer->get_filter().set_preset_url(row == 1 ? "com.files.base/presets/Quick edit Filter/Pads/Warm Pad.qwp" : "");
        auto* m = f.make().release();
        const platform::gui::CCoord top = 10 + row * 24;
        auto* control = new VST::Controls::vst_option_menu(
            CRect(10, top, 190, top + 16), nullptr, 1, nullptr, nullptr, CPoint(), 0, CColor{52, 58, 68, 255},
            CColor{70, 78, 90, 255}, platform::gui::bundle_font_name, CColor{232, 236, 240, 255}, CPoint(6, 0), 11, 0,
            m, "", false, 0, CPoint(), CPoint(), CColor{255, 255, 255, 255}, CPoint(), CPoint(), CRect(16, top, 190, top + 16));
        f.frame.frame->addView(control);
        control->update(nullptr);
        EXPECT_EQ(m->get_text(), row == 0 ? "please select..." : "Warm Pad");
        control->draw(&picture);
    }
    EXPECT_TRUE(picture.savePNG(review_path("preset_control.png")));
}

} // namespace
