// Review pictures of the rack, bank and tuning menus as a musician sees them: the rack menu with
// "MODULATORS" open and an existing module, the bank menu, and a tuning control showing an
// edited tuning's name. Written to build/review/editor/menus/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controls/option_menu_control.h"
#include "editor/menus/dsp_module_options.h"
#include "editor/menus/insert_fx_presets_menu.h"
#include "editor/menus/tune_options_menu.h"
#include "gui/drawn_menu.h"
#include "gui/fonts.h"
#include "modulation/lfo_dsp_module.h"
#include "menu_review.h"
#include "preset_menu_fixture.h"

namespace {

using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::drawn_menu;
using platform::gui::modal_event;

std::string rack_review_path(const std::string& name) { return menu_review::path("menus", name); }

// The menu the responder was shown last, drawn with the submenu of top-level row `open_row`
// open (-1: none).
bool rack_review_draw_last_menu(preset_test::preset_fixture& f, int open_row, const CRect& screen, const std::string& file) {
    const auto asked = f.frame.responder.menus_asked();
    if (asked.empty()) return false;
    const std::vector<int> rows = open_row >= 0 ? std::vector<int>{open_row} : std::vector<int>{};
    return menu_review::save_open(asked.back(), rows, screen, rack_review_path(file)) != 0;
}

TEST(ReviewRackAndBankMenus, TheRackMenuWithModulatorsOpenAndAnExistingModule) {
    preset_test::preset_fixture f;
    f.file("base/presets/Modifier Modules/Basic/Vibrato.qwp");
    f.layer->add_dsp_module(dsp::sampler::lfo_dsp_module::create_for_rack("LFO # 1", 1, nullptr));
    VST::quendel::dsp_module_options m(f.sources(), "com.files.main/presets/Modifier Modules", "", f.engine,
                                       &f.listener, nullptr, 0);
    const std::string shown = f.shown(m);
    ASSERT_NE(shown.find("[ ]   LFO # 1"), std::string::npos) << shown;
    // "MODULATORS" is the row after "presets" and the 21 rows of the sources.
    ASSERT_NE(shown.find("[ ] MODULATORS >"), std::string::npos);
    EXPECT_TRUE(rack_review_draw_last_menu(f, 22, CRect(0, 0, 520, 760), "rack_menu_modulators.png"));
}

TEST(ReviewRackAndBankMenus, TheBankMenuWithItsPresetsOpen) {
    preset_test::preset_fixture f;
    f.file("base/presets/insert fx bank/Guitar Stack.qwp", "mfxc");
    f.file("base/presets/insert fx bank/Vocal Chain.qwp", "mfxc");
    f.file("home/presets/insert fx bank/My Drums.qwp", "mfxc");
    VST::quendel::section_insert_fx_presets m(f.sources(), f.engine, &f.listener,
                                              "com.files.main/presets/insert fx bank", nullptr, "", "qwp");
    m.section_id = -1;
    f.shown(m);
    EXPECT_TRUE(rack_review_draw_last_menu(f, 0, CRect(0, 0, 420, 260), "bank_menu.png"));
}

TEST(ReviewRackAndBankMenus, ATuningControlShowsAnEditedTuningsName) {
    preset_test::preset_fixture f;
    f.layer->set_tuning_url("com.files.home/presets/Tune Models/Werckmeister III.qwp");
    ASSERT_TRUE(f.layer->get_tuning().set_entry_text(4, "390"));
    auto* m = new VST::quendel::tune_options_menu_ex(f.sources(), f.engine, &f.listener,
                                                      "com.files.main/presets/Tune Models", nullptr, "", 1, "qwp");
    COffscreenContext picture(240, 36, CColor{27, 32, 39, 255});
    auto* control = new VST::Controls::vst_option_menu(
        CRect(10, 10, 230, 26), nullptr, 1, nullptr, nullptr, CPoint(), 0, CColor{52, 58, 68, 255},
        CColor{70, 78, 90, 255}, platform::gui::bundle_font_name, CColor{232, 236, 240, 255}, CPoint(6, 0), 11, 0, m, "",
        false, 0, CPoint(), CPoint(), CColor{255, 255, 255, 255}, CPoint(), CPoint(), CRect(16, 10, 230, 26));
    f.frame.frame->addView(control);
    control->update(nullptr);
    EXPECT_EQ(m->get_text(), "Werckmeister III (e)");
    control->draw(&picture);
    EXPECT_TRUE(picture.savePNG(rack_review_path("tuning_control_edited.png")));
}

} // namespace
