// Review pictures of the routing list with the skin the build drew, beside the module rack in
// the page's place, in build/review/editor/modulation: closed rows, a row with its curve panel,
// a pitchbend row with its two halves, a step-table row in the smooth-steps mode with a line
// being drawn, and the destination menu open on "VOL ENV". Every picture they draw is the skin's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "../int_menu_rows.h"
#include "editor/modulation/dsp_free_matrix_edit.h"
#include "editor/modulation/modulation_menus.h"
#include "gui/bitmap_recorder.h"
#include "gui/drawn_menu.h"
#include "modifier_row_fixture.h"

namespace review_routing_tests {

using namespace modrow_test;

std::string routing_review_picture(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/modulation";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

void routing_picture(modrow_fixture& f, const std::string& name) {
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.frame->setDirty(true);
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(routing_review_picture(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 12u, 13u, 15u, 16u, 17u, 23u, 37u, 43u, 79u, 95u, 96u, 108u, 120u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap)) << name << ": a " << drawn.width << " x " << drawn.height
                                              << " bitmap that is not the skin's";
}

TEST(ReviewRouting, ClosedRowsACurvePanelAndPitchbend) {
    modrow_fixture f(true);
    const int32_t lfo = f.add_module(module_rack_test::lfo("LFO 1"));
    f.add({dsp::sampler::source_velocity, dsp::sampler::destination_volume, 0});
    f.add({dsp::sampler::source_lfo, dsp::sampler::destination_pitch, 0, lfo});
    f.add({dsp::sampler::source_mod_wheel, dsp::sampler::destination_filter_frequency, dsp::sampler::modifier_show_curve});
    const int32_t bend = f.add({dsp::sampler::source_pitchbend, dsp::sampler::destination_pitch, dsp::sampler::modifier_show_curve});
    f.add({dsp::sampler::source_midi_automation, dsp::sampler::destination_panorama, dsp::sampler::modifier_selected});
    f.assignment(bend)->set_curve(40.0f);
    f.assignment(bend)->set_lower_curve(-40.0f);
    f.show();
    routing_picture(f, "routing_closed_curve_and_pitchbend_rows");
    EXPECT_EQ(f.row(3)->get_height(), 85);
}

TEST(ReviewRouting, AStepTableWithSmoothStepsAndALineBeingDrawn) {
    modrow_fixture f(true);
    const int32_t id = f.add({dsp::sampler::source_velocity, dsp::sampler::destination_volume,
                              dsp::sampler::modifier_show_curve | dsp::sampler::modifier_custom_curve |
                                  dsp::sampler::modifier_stepped});
    dsp::modifier::curve_multi_step_matrix& steps = f.assignment(id)->get_custom_curve();
    const float values[16] = {0.1f, 0.8f, 0.4f, 1.0f, 0.2f, 0.6f, 0.9f, 0.3f,
                              0.5f, 0.7f, 0.0f, 0.95f, 0.45f, 0.65f, 0.25f, 0.85f};
    for (int32_t i = 0; i < 16; ++i) steps.set_step(i, values[i]);
    f.show();
    VST::quendel::dsp_free_matrix_edit& editor = *f.row(0)->get_step_editor();
    const CRect r = editor.getViewSize();
    CPoint from(r.left + 10, r.bottom - 5);
    CPoint to(r.right - 20, r.top + 8);
    editor.onMouseDown(from, platform::gui::kRButton);
    editor.onMouseMoved(to, platform::gui::kRButton);
    f.list->setDirty(true);
    routing_picture(f, "routing_step_table_smooth_with_line");
    EXPECT_TRUE(editor.is_line_visible());
    editor.onMouseUp(to, platform::gui::kRButton);
}

TEST(ReviewRouting, TheDestinationMenuOpenOnTheVolumeEnvelope) {
    modrow_fixture f;
    const int32_t id = f.add({dsp::sampler::source_velocity, 13, 0});
    f.add_module(module_rack_test::lfo("LFO 1"));
    editor_test::popup_frame popup;
    VST::quendel::mod_dest_option_menu m(nullptr, f.assignment(id), &f.layer->get_modules(),
                                         keygroup::layer_section_id, &f.engine);
    popup.responder.dismiss();
    m.popup(popup.frame, {});
    const auto asked = popup.responder.menus_asked();
    ASSERT_EQ(asked.size(), 1u);
    const CRect screen(0, 0, 420, 540);
    platform::gui::drawn_menu open(asked[0], screen);
    const CRect& top = open.panel(0);
    // "VOL ENV" is the row at index 20 (six separators above it).
    open.handle({platform::gui::modal_event::mouse_moved,
                 CPoint(top.left + 30, top.top + platform::gui::drawn_menu::border +
                                           20 * platform::gui::drawn_menu::row_height + 9)});
    EXPECT_EQ(open.open_levels(), 2u);
    platform::gui::COffscreenContext picture(screen.width(), screen.height(), CColor{20, 24, 30, 255});
    open.draw(&picture);
    EXPECT_TRUE(picture.savePNG(routing_review_picture("destination_menu_vol_env")));
    EXPECT_EQ(m.get_text(), "VOL ENV / sust.");
}

} // namespace review_routing_tests
