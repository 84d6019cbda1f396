// The help page as the construction builds it: the eight buttons at their places with their
// images, the empty entries between them, the skin's regions for their pictures and the page's
// labels, and the review pictures.
#include "editor/core/construct_help_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "construction_test_support.h"
#include "controls/buttons.h"
#include "gui/bitmap_recorder.h"

namespace help_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using VST::Controls::CVSTKickButton;

class HelpPage : public ::testing::Test, public standard_editor {
protected:
    // Page 8 shows over a selected layer only; without one the no-layer cover lies over it.
    void show_help_page() {
        add_layer();
        editor->main_view->set_page(8);
        if (auto* page_tabs = control<platform::gui::CControl>(-302)) page_tabs->setValue(1.0f);
        dispatch(effEditIdle);
    }
};

// Each button at its rectangle on page 8, a kick button of bitmap 2 whose image (document or web
// page) and the pressed image 14 rows below it are drawn from where its row says.
TEST_F(HelpPage, TheButtonsStandInTwoColumnsWithTheirImages) {
    probe_skin probes(tmp, {2});
    ASSERT_TRUE(open());
    show_help_page();
    platform::gui::CView* page = editor->main_view->get_slot(28);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    const struct {
        int32_t tag;
        CRect rect;
        CPoint image;
    } rows[] = {
        {-427, {200, 120, 262, 134}, {64, 173}}, {-428, {200, 188, 262, 202}, {64, 173}},
        {-429, {200, 256, 262, 270}, {64, 173}}, {-430, {200, 324, 262, 338}, {64, 173}},
        {-436, {480, 120, 542, 134}, {1, 173}},  {-431, {480, 188, 542, 202}, {1, 173}},
        {-435, {480, 256, 542, 270}, {1, 173}},  {-439, {480, 324, 542, 338}, {1, 173}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        auto* b = control<CVSTKickButton>(r.tag);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getParentView(), page);
        EXPECT_EQ(b->getViewSize(), r.rect);
        EXPECT_EQ(b->getTag(), r.tag);
        driver.render();
        const CRect w = b->getFrameRect();
        EXPECT_EQ(driver.source_at(w.left, w.top), r.image);
        EXPECT_EQ(driver.source_at(w.right - 1, w.bottom - 1), CPoint(r.image.x + 61, r.image.y + 13));
        b->setValue(1.0f);
        driver.render();
        EXPECT_EQ(driver.source_at(w.left, w.top), CPoint(r.image.x, r.image.y + help_page::image_height));
        b->setValue(0.0f);
    }
    for (int32_t entry : help_page::empty_entries) EXPECT_EQ(editor->controls[size_t(entry)], nullptr) << entry;
    EXPECT_EQ(help_page::buttons().size(), 8u);
}

// Every picture the help page's buttons draw lies in a region of bitmap 2 of its own size, and
// the page's picture holds a label beside each button.
TEST(HelpPageSkin, EveryButtonsPictureAndLabelLieInRegionsOfTheirBitmaps) {
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    const quendel::skin::bitmap_entry* sheet = skin.find(int32_t(help_page::button_bitmap));
    const quendel::skin::bitmap_entry* page = skin.find(int32_t(help_page::page_bitmap));
    ASSERT_TRUE(sheet && page);
    EXPECT_GE(page->width, 573);
    EXPECT_GE(page->height, 592);
    const auto has_region = [](const quendel::skin::bitmap_entry& b, const CRect& part, bool exact) {
        return std::any_of(b.regions.begin(), b.regions.end(), [&](const quendel::skin::region& r) {
            const CRect f = r.footprint();
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   (exact ? f == part : CRect(f).bound(part) == part);
        });
    };
    for (const help_page::help_button_row& r : help_page::buttons()) {
        SCOPED_TRACE(r.tag);
        // Both images, 62 wide and 14 high each.
        EXPECT_TRUE(has_region(*sheet, CRect(r.image.x, r.image.y, r.image.x + 62, r.image.y + 28), true));
        // A label in the page's picture on the button's row, left of it.
        const bool labelled = std::any_of(page->regions.begin(), page->regions.end(), [&](const quendel::skin::region& g) {
            return !g.label.empty() && g.rect.top == r.rect.top && g.rect.right <= r.rect.left &&
                   g.rect.right >= r.rect.left - 10;
        });
        EXPECT_TRUE(labelled);
    }
}

// Drawing page 8 uses only pictures of the generated skin, among them the page's and the buttons'.
TEST_F(HelpPage, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    ASSERT_TRUE(open());
    show_help_page();
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    driver.render();
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {2u, 107u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 8 in the tall and the short window.
TEST_F(HelpPage, ReviewPicturesOfPageEightInBothWindows) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        show_help_page();
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + (tall ? "/help_page_tall.png" : "/help_page_short.png")));
        dispatch(effEditClose);
    }
}

} // namespace help_page_tests
