// The convolution reverb panels with the skin the build drew: every picture they read lies in a
// region drawn for it, and the review pictures in build/review/editor/effects show both panels
// on each page with a generated stereo impulse (size 50, tail 50, curve 30), without one, with
// the impulse menu and the pro preset menu open, folded and selected.
#include <gtest/gtest.h>

#include "controls/option_menu_control.h"
#include "editor/core/page_skin_check.h"
#include "editor/menus/menu_review.h"
#include "effect_panel_pictures.h"
#include "engine/sampler_engine.h"
#include "pleatra_panels_support.h"

namespace {

using namespace pleatra_test;
using pleatra_base_m = dsp::sampler::pleatra_dsp_fx_module_base;
using platform::gui::CColor;
using platform::gui::CRect;

TEST(PleatraPanelsSkin, EveryPictureTheyReadIsDrawn) {
    construction_test::skin_regions skin;
    const struct {
        const char* what;
        CRect rect;
    } header[] = {
        {"room button", CRect(238, 201, 294, 229)},
        {"room button, positioning", CRect(352, 201, 408, 229)},
        {"info button", CRect(295, 201, 351, 229)},
        {"EQ and band switches", CRect(315, 30, 324, 48)},
        {"shelf switches", CRect(325, 30, 334, 48)},
        {"dry and wet faders", CRect(1, 505, 177, 533)},
        {"output fader", CRect(238, 882, 414, 910)},
        {"pad handle", CRect(403, 44, 425, 75)},
        {"positioning switch", CRect(1, 918, 271, 970)},
        {"impulse menu", CRect(114, 795, 290, 809)},
        {"impulse menu pressed", CRect(114, 809, 290, 823)},
        {"channel menu", CRect(272, 945, 396, 959)},
        {"channel menu pressed", CRect(272, 959, 396, 973)},
        {"link button", CRect(298, 1539, 360, 1567)},
        {"reverse", CRect(372, 1330, 420, 1356)},
        {"cross-channel", CRect(422, 1330, 470, 1356)},
        {"pitch and time", CRect(340, 1424, 386, 1452)},
        {"sync", CRect(388, 1424, 419, 1452)},
        {"analyse", CRect(421, 1424, 467, 1452)},
        {"previous preset", CRect(480, 1330, 487, 1352)},
        {"next preset", CRect(488, 1330, 495, 1352)},
        {"selection frame", CRect(1, 980, 307, 1280)},
    };
    for (const auto& p : header) skin.expect_inside(p.what, 44, p.rect);
    for (const int32_t type : {36, 49}) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(type - 1)];
        const uint32_t bitmap = VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)];
        const std::string what = "type " + std::to_string(type);
        EXPECT_EQ(bitmap, type == 36 ? 82u : 110u);
        skin.expect_inside(what + " open", bitmap, CRect(0, 0, 306, 330), true);
        skin.expect_inside(what + " folded", bitmap, CRect(0, 330, 306, 348), true);
        skin.expect_inside(what + " position page", bitmap, CRect(0, 348, 306, 678), true);
        skin.expect_inside(what + " room picture", bitmap, CRect(5, 433, 301, 571), true);
        skin.expect_inside(what + " info page", bitmap, CRect(0, 696, 296, 979), true);
        skin.expect_inside(what + " wave ground", bitmap, CRect(6, 72, 300, 184), true);
    }
}

void pleatra_review_colours(VST::quendel::pleatra_impulse_display& d) {
    d.curve_colour = CColor{240, 180, 60, 255};
    d.fill_color = d.line_color = CColor{86, 184, 112, 255};
    d.marker_color = CColor{216, 221, 227, 255};
    d.selection_color = CColor{58, 68, 80, 255};
}

template <class Rig>
void pleatra_review(Rig& r, pleatra_content& c, const std::string& name) {
    using effect_test::panel_picture;
    pleatra_review_colours(*r.rig.view->get_wave_display());
    panel_picture(r.rig.f, name + "_no_impulse", {82, 110});
    choose_impulse(r, c, c.url_of(c.impulse({name + " hall.wav", 2, 48000, 24, 72000})));
    r.rig.turn(pleatra_panel::tag_size, 0.5f);
    r.rig.turn(pleatra_panel::tag_tail, 0.5f);
    r.rig.turn(pleatra_panel::tag_tail_curve, 0.65f);
    r.rig.turn(pleatra_panel::tag_eq, 1.0f);
    r.rig.turn(pleatra_panel::tag_band_1, 1.0f);
    panel_picture(r.rig.f, name + "_impulse_page", {82, 110});
    r.rig.turn(pleatra_panel::tag_page, 1.0f);
    panel_picture(r.rig.f, name + "_position_page", {82, 110});
    r.rig.turn(pleatra_panel::tag_positioning, 1.0f);
    r.rig.turn(pleatra_panel::tag_pad_x, 0.3f);
    r.rig.turn(pleatra_panel::tag_pad_y, 0.6f);
    panel_picture(r.rig.f, name + "_position_page_positioning", {82, 110});
    r.module().set_string(0, "a stone church, recorded at night");
    r.module().set_string(4, "www.example.org");
    r.rig.turn(pleatra_panel::tag_info, 1.0f);
    panel_picture(r.rig.f, name + "_info_page", {82, 110});
    r.rig.turn(pleatra_panel::tag_info, 0.0f);
    r.rig.turn(pleatra_panel::tag_page, 0.0f);
    // The impulse menu open: the pop-up's dump beside the picture.
    c.settings.add_recent_audio_file(files::filepath(c.tree.tmp / ("home/audio files/" + name + " hall.wav")));
    r.rig.responder.dismiss();
    r.rig.view->get_impulse_menu()->popup(r.rig.f.frame, {});
    ASSERT_FALSE(r.rig.responder.menus_asked().empty());
    EXPECT_EQ(menu_review::save_open(r.rig.responder.menus_asked().back(), {0}, CRect(0, 0, 420, 200),
                                     menu_review::path("effects", name + "_impulse_menu.png")),
              2u);
    r.module().set_flag(dsp::sampler::fx_selected, true);
    r.module().set_changed();
    panel_picture(r.rig.f, name + "_selected", {82, 110});
    r.module().set_flag(dsp::sampler::fx_selected, false);
    r.rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 0.0f);
    panel_picture(r.rig.f, name + "_folded", {82, 110});
}

TEST(ReviewPleatraPanels, Le) {
    pleatra_content c;
    le_rig r(c, le_module(c), true);
    pleatra_review(r, c, "pleatra_le");
}

TEST(ReviewPleatraPanels, Pro) {
    pleatra_content c;
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.mono_outputs = 0;
    settings.cpu_cores_to_use = 1;
    sampler_engine engine(settings, 44100.0f, {});
    pro_rig r(c, pro_module(c), true, dsp::sampler::audio_channel_info(1), &engine);
    pleatra_review(r, c, "pleatra_pro");
    // The preset steps stay in the title strip, folded and open.
    for (const int32_t tag : {int32_t(pleatra_pro_module_edit_view::tag_previous_preset),
                              int32_t(pleatra_pro_module_edit_view::tag_next_preset)}) {
        EXPECT_TRUE(r.visible(tag)) << "folded, " << tag;
        r.rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 1.0f);
        EXPECT_TRUE(r.visible(tag)) << "open, " << tag;
        r.rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 0.0f);
    }
    r.rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 1.0f);
    auto* control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(r.rig.control(2));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->get_menu(), nullptr);
    r.module().set_keep_dry_wet(1);
    r.rig.responder.dismiss();
    control->get_menu()->popup(r.rig.f.frame, {});
    ASSERT_FALSE(r.rig.responder.menus_asked().empty());
    EXPECT_EQ(menu_review::save_open(r.rig.responder.menus_asked().back(), {}, CRect(0, 0, 300, 260),
                                     menu_review::path("effects", "pleatra_pro_preset_menu.png")),
              1u);
}

} // namespace
