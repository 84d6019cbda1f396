// The left lists as the construction builds them: the four frames at 316 to 319 with their
// lists, rectangles and pictures; where the lists of pages 1 and 3 stand when their flags show
// them, and that page 0's never shows; the shared automation menu's references over openings;
// the page-6 left panel; the skin's regions; the review pictures.
#include "editor/core/construct_left_lists.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "construction_test_support.h"
#include "controls/mapping_lists.h"
#include "controls/option_menu_control.h"
#include "editor/mixer/mixer_edit_options.h"
#include "engine/layer/layer_audio.h"
#include "gui/bitmap_recorder.h"
#include "page_skin_check.h"

namespace left_lists_tests {

using namespace construction_test;
using namespace VST::quendel;

constexpr uint32_t flag_list_1 = 0x2000;
constexpr uint32_t flag_list_3 = 0x4000;

class LeftLists : public ::testing::Test, public standard_editor {
protected:
    mapping_sections_display_edit* frame(int32_t entry) const {
        return dynamic_cast<mapping_sections_display_edit*>(editor->controls[size_t(entry)]);
    }
    platform::gui::CView* slot(int32_t n) const { return editor->main_view->get_slot(n); }
    // The main view's slots of the left lists of pages 1, 3 and 0, and of the left strip and header.
    static constexpr int32_t slot_list_1 = 19, slot_list_3 = 20, slot_list_0 = 21, slot_header = 16, slot_strip = 17;
};

TEST_F(LeftLists, TheFramesHoldTheModulesAlternatesLegatoAndSurroundListsInThatOrder) {
    ASSERT_TRUE(open());
    const struct {
        int32_t entry;
        std::type_index list;
        int32_t slot;
        CRect frame, list_rect, bar;
        CPoint frame_look, bar_look;
        uint32_t bitmap;
    } rows[] = {
        {316, typeid(modules_content_display), slot_list_1, {7, 18, 314, 562}, {0, 0, 298, 544}, {298, 1, 307, 544},
         {7, 96}, {305, 97}, 25},
        {317, typeid(alternates_content_display), slot_list_3, {7, 18, 314, 381}, {0, 0, 298, 363}, {298, 1, 307, 363},
         {7, 96}, {305, 97}, 26},
        {318, typeid(legato_content_display), slot_list_3, {7, 408, 314, 562}, {0, 0, 298, 154}, {298, 1, 307, 154},
         {7, 486}, {305, 487}, 26},
        {319, typeid(surround_content_display), slot_list_0, {7, 18, 314, 562}, {0, 0, 298, 544}, {298, 1, 307, 544},
         {7, 96}, {305, 97}, 25},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        mapping_sections_display_edit* f = frame(r.entry);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getParentView(), slot(r.slot));
        EXPECT_EQ(f->getTag(), 0);
        EXPECT_EQ(f->getListener(), nullptr);
        EXPECT_EQ(f->getViewSize(), r.frame);
        EXPECT_EQ(f->getBackground(), editor->get_bitmaps().get(r.bitmap));
        EXPECT_EQ(f->bitmap_offsets[0], r.frame_look);
        // The frame draws its container's picture at its own window position.
        EXPECT_EQ(r.frame_look, CPoint(r.frame.left, r.frame.top + 78));
        mapping_sections_display* list = f->get_list();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::type_index(typeid(*list)), r.list);
        EXPECT_EQ(list->getViewSize(), r.list_rect);
        EXPECT_EQ(list->getTag(), 0);
        // The list and its 9-pixel scroll bar fill the frame's width.
        EXPECT_EQ(r.list_rect.width() + f->scroll_bar.getViewSize().width(), r.frame.width());
        EXPECT_EQ(f->scroll_bar.getViewSize(), r.bar);
        EXPECT_EQ(f->scroll_bar.getBackground(), editor->get_bitmaps().get(r.bitmap));
        EXPECT_EQ(f->scroll_bar.bitmap_offsets[0], r.bar_look);
        // The lists' common values: no list menu, the shared automation menu, the row picture.
        EXPECT_EQ(list->menu.get(), nullptr);
        EXPECT_EQ(list->automation_menu.get(), editor->shared_menus.get_automation_options());
        EXPECT_EQ(list->get_bitmap(1), editor->get_bitmaps().get(32));
        EXPECT_EQ(list->font_name, VST::quendel::construction_font);
        EXPECT_EQ(list->list_look.text_colour, palette(12, 2));
        EXPECT_EQ(list->list_look.colours[7], palette(27, 7));
        EXPECT_EQ(list->list_look.row_colour, palette(72, 7));
    }
}

// Over openings and closings the shared automation menu's count comes back to where it was; while
// open, each list holds one reference of its own.
TEST_F(LeftLists, TheSharedAutomationMenusCountReturnsOverOpeningsAndClosings) {
    platform::option_menu::menu* shared = editor->shared_menus.get_automation_options();
    const int64_t before = shared->get_reference_count();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(open());
        int64_t held_by_lists = 0;
        for (int32_t entry = 316; entry <= 319; ++entry)
            if (frame(entry) && frame(entry)->get_list()->automation_menu.get() == shared) ++held_by_lists;
        EXPECT_EQ(held_by_lists, 4);
        EXPECT_GE(shared->get_reference_count(), before + 4);
        dispatch(effEditClose);
        EXPECT_EQ(shared->get_reference_count(), before);
    }
}

// With the page's list flag on, its left list covers the left header and the left strip;
// page 3's shows the alternates list above the legato list, 27 pixels apart; page 0's never.
TEST_F(LeftLists, ThePagesListFlagsShowTheirLeftListsInPlaceOfTheStrip) {
    dsp::sampler::layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        int32_t page;
        uint32_t flags;
        int32_t list_slot;  // shown; 0 for none
    } rows[] = {
        {1, flag_list_1, slot_list_1}, {1, 0, 0},
        {3, flag_list_3, slot_list_3}, {3, flag_list_1, 0},
        {0, flag_list_1 | flag_list_3 | 0x20 | 0x1000, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("page " + std::to_string(r.page) + " flags " + std::to_string(r.flags));
        layer->clear_flags(flag_list_1 | flag_list_3 | 0x20 | 0x1000);
        layer->set_flags(r.flags);
        editor->main_view->set_page(r.page);
        editor->main_view->update_pages();
        for (int32_t n : {slot_list_1, slot_list_3, slot_list_0})
            EXPECT_EQ(slot(n)->isVisible(), n == r.list_slot) << n;
        EXPECT_EQ(slot(slot_strip)->isVisible(), r.list_slot == 0);
        EXPECT_EQ(slot(slot_header)->isVisible(), r.list_slot == 0);
    }
    // In the window: the alternates frame ends at row 381 and the legato frame starts at row 408
    // of the left list, which starts at row 78.
    EXPECT_EQ(frame(317)->getFrameRect().bottom, 78 + 381);
    EXPECT_EQ(frame(318)->getFrameRect().top, 78 + 408);
    EXPECT_EQ(frame(318)->getViewSize().top - frame(317)->getViewSize().bottom, 27);
}

TEST_F(LeftLists, ThePage6LeftPanelHoldsTheMixersOptionsAndTheSelectedChannelsPlace) {
    ASSERT_TRUE(open());
    auto* options = control<VST::Controls::dynamic_option_menu_ex>(-363);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getParentView(), slot(22));
    EXPECT_EQ(options->getBackground(), editor->get_bitmaps().get(31));
    EXPECT_EQ(options->bitmap_offsets[0], CPoint(10, 5));
    EXPECT_EQ(options->font_size, 9);
    EXPECT_EQ(options->style, 0x100000u);
    // Its menu is the mixer edit menu; the selected channels' list stands in the panel.
    EXPECT_NE(dynamic_cast<VST::quendel::mixer_edit_options*>(options->get_menu()), nullptr);
    ASSERT_NE(editor->controls[328], nullptr);
    EXPECT_EQ(editor->controls[328]->getParentView(), slot(22));
}

// Every picture the left lists and the page-6 left panel read lies inside one region of its
// bitmap in the catalogue.
TEST(LeftListsSkin, EveryPictureLiesInsideARegionOfItsBitmap) {
    using namespace left_lists;
    skin_regions skin;
    for (const frame_row& r : frames()) {
        const std::string what = "frame " + std::to_string(r.entry);
        skin.expect_inside(what, r.frame_look.bitmap, skin.at(r.frame_look.at, r.frame));
        skin.expect_inside(what + "'s scroll bar", r.bar_look.bitmap, skin.at(r.bar_look.at, r.bar));
    }
    // The handle's three tiles of 9 x 7.
    skin.expect_inside("handle", handle_bitmap,
                       CRect(handle_look.x, handle_look.y, handle_look.x + 9, handle_look.y + 21));
    skin.expect_inside("rows", row_bitmap, CRect(0, 0, 298, 16));
    skin.expect_inside("mixer options", panel_bitmap,
                       skin.at({mixer_options_rect.left, mixer_options_rect.top}, mixer_options_rect));
    skin.expect_inside("selected channels", panel_bitmap,
                       skin.at(selected_channels_look, CRect(0, 0, 291, 188)));
    skin.expect_inside("selected channels' scroll bar", panel_bitmap,
                       skin.at(selected_channels_bar_look, selected_channels_bar));
}

// Drawing the pages with their left lists, the page-6 left panel and page 1 under its shown
// cover uses only pictures of the generated skin.
TEST_F(LeftLists, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    dsp::sampler::layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    skin_regions skin;
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.catalogue().bitmaps())
        ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    for (const auto& [page, flags] : {std::pair{3, flag_list_3}, std::pair{1, flag_list_1}}) {
        layer->clear_flags(flag_list_1 | flag_list_3);
        layer->set_flags(flags);
        editor->main_view->set_page(page);
        editor->main_view->update_pages();
        driver.render();
    }
    // Page 1 without its list: the layer strip with its covers.
    layer->clear_flags(flag_list_1 | flag_list_3);
    editor->main_view->update_pages();
    for (int32_t entry : {651, 652, 653}) editor->controls[size_t(entry)]->setVisible(true);
    driver.render();
    layer->set_selected(false);
    editor->main_view->set_page(6);
    editor->main_view->update_pages();
    driver.render();
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {10u, 24u, 25u, 26u, 31u})
        EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// The left lists of pages 1 and 3 and the page-6 left panel, in the tall and the short window.
TEST_F(LeftLists, ReviewPicturesOfTheLeftListsInBothWindows) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    dsp::sampler::layer_audio* layer = add_layer();
    const struct {
        const char* name;
        int32_t page;
        uint32_t flags;
        bool no_layer;
    } rows[] = {
        {"page_3_left_list", 3, flag_list_3, false},
        {"page_1_left_list", 1, flag_list_1, false},
        {"page_6_left_panel", 6, 0, true},
    };
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        for (const auto& r : rows) {
            layer->clear_flags(flag_list_1 | flag_list_3);
            layer->set_flags(r.flags);
            layer->set_selected(!r.no_layer);
            editor->main_view->set_page(r.page);
            editor->main_view->update_pages();
            driver.render();
            EXPECT_TRUE(driver.save_png(folder + "/" + r.name + (tall ? "_tall.png" : "_short.png")));
        }
        dispatch(effEditClose);
        layer->set_selected(true);
    }
}

} // namespace left_lists_tests
