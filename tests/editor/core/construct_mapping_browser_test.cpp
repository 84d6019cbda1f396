// The mapping browser panel as the construction builds it: the folder line, the buttons' places
// and pictures, the key menu over the browser holder, the display options' style, the entries
// left to the panel's audio browser; the panel shown on page 2 with the layer's flag; the
// skin's regions for every row, drawing only generated pictures; the review pictures.
#include "editor/core/construct_mapping_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "construction_test_support.h"
#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/switches.h"
#include "controls/slider.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/browser/mapping_browser_display.h"
#include "editor/browser/mapping_browser_menus.h"
#include "editor/core/construction_areas.h"
#include "editor/menus/browser_import_menu.h"
#include "gui/bitmap_recorder.h"

namespace mapping_browser_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::CCoord;

// The layer's flag that shows the panel on page 2.
constexpr uint32_t shows_mapping_browser = 0x80000;

class MappingBrowser : public ::testing::Test, public standard_editor {
protected:
    template <class T>
    T* at(int32_t tag) const {
        auto* c = control<T>(tag);
        EXPECT_NE(c, nullptr) << tag;
        return c;
    }
    CPoint corner(int32_t tag) const {
        const CRect r = control<platform::gui::CView>(tag)->getFrameRect();
        return CPoint(r.left, r.top);
    }
    platform::gui::CView* panel() const { return editor->main_view->get_slot(27); }
    void show_panel() {
        dsp::sampler::layer_audio* layer = add_layer();
        layer->set_flags(shows_mapping_browser);
        editor->main_view->set_page(2);
        dispatch(effEditIdle);
    }
};

TEST_F(MappingBrowser, ThePanelsControlsStandInThePanelWithTheirValues) {
    ASSERT_TRUE(open());
    auto* folder = at<VST::Controls::text_edit>(-396);
    EXPECT_EQ(folder->get_text(), "text");
    EXPECT_EQ(folder->max_length, 128);
    EXPECT_EQ(folder->getParentView(), panel());
    EXPECT_EQ(folder->getViewSize(), CRect(7, 18, 315, 30));
    const struct {
        int32_t tag;
        CRect rect;
        int32_t image_height;
        bool kick;
    } buttons[] = {
        {-399, {246, 2, 276, 15}, 13, true}, {-400, {171, 2, 201, 15}, 13, true},
        {-403, {260, 544, 309, 559}, 15, true}, {-410, {279, 2, 309, 15}, 13, false},
        {-425, {204, 2, 243, 15}, 13, true},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.tag);
        auto* button = at<VST::Controls::strip_button>(b.tag);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getParentView(), panel());
        EXPECT_EQ(button->getViewSize(), b.rect);
        EXPECT_EQ(button->frame_height, b.image_height);
        EXPECT_EQ(dynamic_cast<VST::Controls::CVSTKickButton*>(button) != nullptr, b.kick);
    }
    // The key of the audio browser, through the holder.
    auto* key = at<VST::Controls::vst_option_menu>(-402);
    auto* keys = dynamic_cast<audio_browser_key_menu*>(key->get_menu());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->browser, editor->global_browser_info.get());
    EXPECT_EQ(keys->engine, &engine());
    EXPECT_EQ(keys->default_key, 36);
    EXPECT_TRUE(key->drag_stepping);
    EXPECT_EQ(key->step_pixels, 2);
    // The display options: bits 12, 20 and 23, the caption only (the menu names no item), over
    // the mapping page's audio browser; the mapping model starts on "chromatic".
    auto* options = at<VST::Controls::vst_option_menu>(-443);
    EXPECT_EQ(options->style, (1u << 12) | (1u << 20) | (1u << 23));
    EXPECT_EQ(options->text, "");
    auto* mode = dynamic_cast<quendel::audio_browser_display_mode*>(options->get_menu());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->browser_info, editor->mapping_browser_info.get());
    auto* model = at<VST::Controls::vst_option_menu>(-401);
    auto* layouts = dynamic_cast<VST::quendel::browser_import_menu*>(model->get_menu());
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(layouts->get_text(), "chromatic");
    // Entry 397 holds nothing; 398 is the list and -531 its bar, on the mapping browser's own
    // models and the editor's two-column set.
    EXPECT_EQ(editor->controls[397], nullptr);
    auto* list = dynamic_cast<quendel::mapping_browser_display*>(editor->controls[398]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(&list->info, editor->mapping_browser_info.get());
    EXPECT_EQ(&list->columns, &editor->mapping_columns);
    EXPECT_EQ(list->getParentView(), panel());
    EXPECT_EQ(list->getViewSize(), CRect(7, 32, 305, 532));
    auto* bar = at<VST::Controls::slider>(-531);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->model, &list->vertical_scroll);
    EXPECT_EQ(bar->getViewSize(), CRect(305, 33, 314, 532));
}

TEST_F(MappingBrowser, NothingOfThePanelIsLeftPending) {
    construction_plan plan(*editor);
    construct_frame(plan);
    construct_mapping_browser(plan);
    EXPECT_TRUE(plan.pending_entries().empty());
}

// The panel takes page 2's left side while the layer asks for it; its controls draw from the
// points their rows give.
TEST_F(MappingBrowser, ThePanelShowsOnPageTwoWithTheLayersFlagAndDrawsItsPictures) {
    probe_skin probes(tmp, {85, 86});
    ASSERT_TRUE(open());
    show_panel();
    ASSERT_TRUE(panel()->isVisible());
    driver.render();
    const struct {
        int32_t tag;
        CPoint source;
    } rows[] = {
        {-396, {7, 18}},    {-399, {132, 59}}, {-400, {163, 59}}, {-401, {1, 47}},
        {-402, {85, 1}},    {-403, {132, 1}},  {-410, {178, 32}}, {-425, {209, 32}},
        {-443, {5, 2}},
    };
    for (const auto& r : rows) EXPECT_EQ(driver.source_at(corner(r.tag).x, corner(r.tag).y), r.source) << r.tag;
    at<platform::gui::CControl>(-410)->setValue(1.0f);
    driver.render();
    EXPECT_EQ(driver.source_at(corner(-410).x, corner(-410).y), CPoint(178, 45));
    // Without the flag page 2 shows its usual left side.
    add_layer()->clear_flags(shows_mapping_browser);
    dispatch(effEditIdle);
    EXPECT_FALSE(panel()->isVisible());
}

// Every picture a row of the panel draws lies inside one region of its bitmap in the skin
// catalogue; the panel's picture holds the wells of its own controls.
TEST(MappingBrowserSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::mapping_browser;
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    int32_t checked = 0;
    const auto inside = [&](const std::string& what, uint32_t bitmap, const CRect& part) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked;
        const quendel::skin::bitmap_entry* b = skin.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        const auto area = [](const CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   CRect(r.footprint()).bound(part) == part &&
                   (r.footprint().height() == part.height() || area(r.footprint()) <= 4 * area(part));
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size, CCoord rows = 1) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height() * rows);
    };
    for (const button_row& r : buttons())
        inside("button " + std::to_string(r.tag), r.strip.bitmap,
               at(r.strip.at, CRect(0, 0, r.rect.width(), r.image_height), 2));
    for (const panel_menu_row& r : menus()) {
        inside("menu " + std::to_string(r.tag), r.normal.bitmap, at(r.normal.at, r.rect));
        const uint32_t looks = r.pressed_bitmap != 0 ? r.pressed_bitmap : r.normal.bitmap;
        inside("menu pressed " + std::to_string(r.tag), looks, at(r.pressed_look, r.rect));
        inside("menu hover " + std::to_string(r.tag), looks, at(r.hover_look, r.rect));
    }
    inside("folder line", panel_bitmap, folder_rect);
    inside("folder line edited", folder_edit_bitmap, at(folder_edit_look, folder_rect));
    inside("list", panel_bitmap, list_rect);
    inside("scroll ground", panel_bitmap, scroll_bar_rect);
    EXPECT_GT(checked, 15);
}

TEST_F(MappingBrowser, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    ASSERT_TRUE(open());
    show_panel();
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    driver.render();
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {85u, 86u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 2 with the mapping browser panel, in the tall and the short window.
TEST_F(MappingBrowser, ReviewPicturesOfPageTwoWithThePanelInBothWindows) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    dsp::sampler::layer_audio* layer = add_layer();
    layer->set_flags(shows_mapping_browser);
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        editor->main_view->set_page(2);
        editor->page_tabs->setValue(2.0f / 8);
        // What the mapping browser's update will write: the panel's root.
        at<VST::Controls::text_edit>(-396)->set_text("/");
        for (int i = 0; i < 3; ++i) {
            driver.advance_ms(100);
            dispatch(effEditIdle);
        }
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + "/mapping_browser_" + std::string(tall ? "tall" : "short") + ".png"));
        dispatch(effEditClose);
    }
}

} // namespace mapping_browser_tests
