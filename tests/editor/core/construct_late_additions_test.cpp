// The late additions as the construction builds them: the covers, hidden and never hit; the
// section page's switches at 0; the zone page's tempo display, hidden, showing "undefined" for
// no tempo; the analysis button; the legato editor's hidden choice and chance, which take no
// clicks; the styles and instruments lines; the empty entries after them; the skin's regions.
#include "editor/core/construct_late_additions.h"

#include <gtest/gtest.h>

#include <limits>

#include "construction_test_support.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/picture_controls.h"
#include "controls/text_edit.h"
#include "controls/zone_param_display.h"
#include "editor/mapping/legato_menus.h"
#include "gui/view_container.h"
#include "page_skin_check.h"

namespace late_additions_tests {

using namespace construction_test;
using namespace VST::quendel;

class LateAdditions : public ::testing::Test, public standard_editor {
protected:
    void open_with_layer() {
        add_layer();
        ASSERT_TRUE(open());
    }
};

// A control under a cover that counts the presses that reach it.
class pressed_control : public VST::Controls::CVSTControl {
public:
    pressed_control(const CRect& size, int& presses) : CVSTControl(size, nullptr, 0), presses_(presses) {}
    CMouseEventResult onMouseDown(CPoint&, const int32_t&) override {
        ++presses_;
        return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

private:
    int& presses_;
};

TEST_F(LateAdditions, TheCoversAreHiddenPicturesThatNoClickEverHits) {
    // Under each cover, made before it in the run, a control that counts presses.
    int presses = 0;
    editor->construction_areas.push_back([&](construction_plan& plan) {
        plan.place_untabled(container_id::page_1, new pressed_control({0, 0, 40, 40}, presses), {1, 1});
        plan.place_untabled(container_id::left_strip, new pressed_control({0, 4, 40, 40}, presses), {1, 1});
        plan.place_untabled(container_id::left_strip, new pressed_control({0, 320, 40, 350}, presses), {1, 2});
    });
    open_with_layer();
    const struct {
        int32_t entry;
        int32_t slot;  // of the main view
        uint32_t bitmap;
        CPoint look;
        CPoint press;  // in the window, over the counting control
    } rows[] = {
        {651, 1, 24, {0, 0}, {323, 79}},
        {652, 17, 10, {0, 164}, {10, 150}},
        {653, 17, 10, {130, 160}, {10, 465}},
    };
    editor->main_view->set_page(1);
    driver.render();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        auto* cover = dynamic_cast<VST::Controls::CVSTImageControl*>(editor->controls[size_t(r.entry)]);
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->getParentView(), editor->main_view->get_slot(r.slot));
        EXPECT_EQ(cover->getTag(), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(cover->getListener(), nullptr);
        EXPECT_FALSE(cover->getTransparency());
        EXPECT_FALSE(cover->isVisible());
        EXPECT_EQ(cover->getBackground(), editor->get_bitmaps().get(r.bitmap));
        EXPECT_EQ(cover->bitmap_offsets[0], r.look);
        EXPECT_TRUE(cover->getFrameRect().pointInside(r.press));
        // Hidden, and shown as the update shows them for a plug-in layer, they let the press
        // through to what lies under them.
        for (const bool shown : {false, true}) {
            cover->setVisible(shown);
            const int before = presses;
            driver.advance_ms(1000);
            driver.click(r.press.x, r.press.y);
            EXPECT_EQ(presses, before + 1) << (shown ? "shown" : "hidden");
        }
        cover->setVisible(false);
    }
}

// Shown, the covers draw their pictures from the points their rows give.
TEST_F(LateAdditions, TheCoversDrawTheirPicturesWhenShown) {
    probe_skin probes(tmp, {10, 24});
    open_with_layer();
    editor->main_view->set_page(1);
    for (int32_t entry : {651, 652, 653}) editor->controls[size_t(entry)]->setVisible(true);
    driver.render();
    EXPECT_EQ(driver.source_at(320 + 0, 49 + 0), CPoint(0, 0)) << 651;
    EXPECT_EQ(driver.source_at(320 + 572, 49 + 205), CPoint(572, 205)) << 651;
    EXPECT_EQ(driver.source_at(0, 135 + 4), CPoint(0, 164)) << 652;
    EXPECT_EQ(driver.source_at(123, 135 + 116), CPoint(123, 276)) << 652;
    EXPECT_EQ(driver.source_at(0, 135 + 320), CPoint(130, 160)) << 653;
}

TEST_F(LateAdditions, TheSectionSwitchesStartAtZeroAndDrawTheirStrips) {
    probe_skin probes(tmp, {14});
    open_with_layer();
    editor->main_view->set_page(1);
    for (const late_additions::switch_row& r : late_additions::section_switches()) {
        SCOPED_TRACE(r.tag);
        auto* button = control<VST::Controls::CVSTOnOffButton>(r.tag);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getValue(), 0.0f);
        EXPECT_EQ(button->getDefaultValue(), 0.0f);
        const CPoint corner(320 + r.rect.left, 49 + r.rect.top);
        // Off, on, and sections that differ, 14 rows apart.
        for (const auto& [value, row] : {std::pair{0.0f, 0}, std::pair{1.0f, 14}, std::pair{0.5f, 28}}) {
            button->setValue(value);
            driver.render();
            EXPECT_EQ(driver.source_at(corner.x, corner.y), CPoint(r.look.x, r.look.y + row)) << value;
        }
    }
}

// The tempo display shows "undefined" for a tempo below 1, never a negative or made-up one.
TEST_F(LateAdditions, TheTempoDisplayShowsUndefinedBelowOneAndTheTempoAbove) {
    open_with_layer();
    auto* tempo = control<zone_param_display>(-792);
    ASSERT_NE(tempo, nullptr);
    EXPECT_FALSE(tempo->isVisible());
    EXPECT_EQ(tempo->getValue(), 0.0f);
    EXPECT_EQ(shown_text(tempo), "undefined");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value;
        const char* shown;
    } rows[] = {
        {0.0f, "undefined"}, {0.5f / 999, "undefined"}, {1.0f / 999, "1.000"}, {120.0f / 999, "120.000"},
        {1.0f, "999.000"},   {-0.5f, "undefined"},      {nan, "--"},
    };
    for (const auto& r : rows) {
        tempo->setValue(r.value);
        EXPECT_EQ(shown_text(tempo), r.shown) << r.value;
    }
    // Several zones shift by -999 to +999, shown with three decimals.
    EXPECT_EQ((std::array<double, 4>{tempo->change_scale, tempo->change_offset, tempo->step_scale, tempo->step_offset}),
              (std::array<double, 4>{1998, -999, 1998000, 0}));
    char buffer[VST::Controls::formatter_buffer_size] = {};
    tempo->stringConvert2(buffer, "", 0.25, tempo->change_scale, tempo->change_offset);
    EXPECT_STREQ(buffer, "-499.500");
    auto* analysis = control<VST::Controls::CVSTKickButton>(-794);
    ASSERT_NE(analysis, nullptr);
    EXPECT_FALSE(analysis->isVisible());
    EXPECT_EQ(analysis->bitmap_offsets[0], CPoint(141, 167));
}

// The legato editor's sixth choice and second chance stay hidden and take no clicks.
TEST_F(LateAdditions, TheHiddenLegatoControlsTakeNoClicks) {
    open_with_layer();
    editor->main_view->set_page(3);
    driver.render();
    auto* choice = control<VST::Controls::vst_option_menu>(-825);
    auto* chance = control<VST::Controls::CVSTParamDisplayDeluxe>(-826);
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(chance, nullptr);
    EXPECT_FALSE(choice->isVisible());
    EXPECT_FALSE(chance->isVisible());
    EXPECT_EQ(choice->text, "unused");
    // The entry's sixth target, chosen from a menu of its own.
    auto* targets = dynamic_cast<VST::quendel::legato_section_select*>(choice->get_menu());
    ASSERT_NE(targets, nullptr);
    EXPECT_EQ(targets->target_index, 5);
    EXPECT_EQ(shown_text(chance), "0.0 %");
    EXPECT_EQ(chance->getDefaultValue(), 0.0f);
    {
        const CRect at = choice->getFrameRect();
        driver.advance_ms(1000);
        driver.click((at.left + at.right) / 2, (at.top + at.bottom) / 2);
        // A shown choice would open its menu at the next update pass.
        EXPECT_FALSE(choice->popup_pending);
    }
    {
        const CRect at = chance->getFrameRect();
        const CPoint c((at.left + at.right) / 2, (at.top + at.bottom) / 2);
        driver.advance_ms(1000);
        driver.drag({c, CPoint(c.x, c.y - 4), CPoint(c.x, c.y - 8), CPoint(c.x, c.y - 12)});
    }
    dispatch(effEditIdle);
    EXPECT_EQ(chance->getValue(), 0.0f);
    // -826 is -119's twin below it: its range and formatter.
    chance->setValue(0.5f);
    EXPECT_EQ(shown_text(chance), "50.0 %");
}

// The styles and instruments lines of each page, drawn from the categories line's place, take
// 128 characters.
TEST_F(LateAdditions, TheStylesAndInstrumentsLinesTakeTheirPlacesAndLimits) {
    open_with_layer();
    const int32_t pages[3] = {9, 10, 11};
    const int32_t slots[3] = {10, 12, 13};
    for (const info_pages::line_row& r : late_additions::style_lines()) {
        SCOPED_TRACE(r.tag);
        auto* line = control<VST::Controls::text_edit>(r.tag);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getParentView(), editor->main_view->get_slot(slots[r.page]));
        EXPECT_EQ(line->get_text(), "text");
        EXPECT_EQ(line->bitmap_offsets[0], CPoint(17, 261));
        editor->main_view->set_page(pages[r.page]);
        driver.render();
        line->set_text("");
        const CRect at = line->getFrameRect();
        driver.advance_ms(1000);
        driver.click(at.left + 20, at.top + 5);
        for (int i = 0; i < 133; ++i) driver.key('a');
        driver.key(0, VKEY_RETURN);
        EXPECT_EQ(line->get_text(), std::string(128, 'a'));
    }
    EXPECT_EQ(control<platform::gui::CView>(-819)->getViewSize(), CRect(17, 337, 556, 348));
    EXPECT_EQ(control<platform::gui::CView>(-824)->getViewSize(), CRect(17, 375, 556, 386));
    for (int32_t entry : {827, 828, 829}) EXPECT_EQ(editor->controls[size_t(entry)], nullptr) << entry;
}

// Every picture the late additions read lies inside one region of its bitmap in the catalogue.
TEST(LateAdditionsSkin, EveryPictureLiesInsideARegionOfItsBitmap) {
    using namespace late_additions;
    skin_regions skin;
    for (const cover_row& r : covers())
        skin.expect_inside("cover " + std::to_string(r.entry), r.look.bitmap, skin.at(r.look.at, r.rect));
    for (const switch_row& r : section_switches())
        skin.expect_inside("switch " + std::to_string(r.tag), switch_bitmap,
                           CRect(r.look.x, r.look.y, r.look.x + r.rect.width(), r.look.y + 3 * switch_image_height));
    skin.expect_inside("tempo", zone_sheet_bitmap, skin.at(tempo_look, tempo_rect));
    skin.expect_inside("tempo, typed into", zone_sheet_bitmap, skin.at(tempo_edit_look, tempo_rect));
    skin.expect_inside("analysis", zone_sheet_bitmap,
                       CRect(analysis_look.x, analysis_look.y, analysis_look.x + analysis_rect.width(),
                             analysis_look.y + 2 * analysis_image_height));
    const alternates_page::section_choice_row& choice = legato_choice_5();
    skin.expect_inside("choice 5", alternates_page::page_bitmap, skin.at(choice.background_at, choice.rect));
    skin.expect_inside("choice 5, pressed", alternates_page::sheet_bitmap,
                       skin.at(alternates_page::section_pressed_look, choice.rect));
    const alternates_page::display_row& chance = legato_chance_2();
    skin.expect_inside("chance 2", alternates_page::page_bitmap, skin.at(*chance.background_at, chance.rect));
    for (const info_pages::line_row& r : style_lines())
        skin.expect_inside("line " + std::to_string(r.tag), info_pages::page_bitmap, skin.at(r.look, r.rect));
}

} // namespace late_additions_tests
