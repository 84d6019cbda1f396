// The tuning page as the construction builds it: the steps display held to 1 to 24, the step
// lists' rows, the key scales without a root key, the hidden covers that take no click, the
// menus with their captions and text rectangles, the buttons' pictures; the skin's regions for
// their pictures; the review pictures.
#include "editor/menus/alternate_tune_mode.h"
#include "editor/core/construct_tuning_page.h"

#include <gtest/gtest.h>

#include "editor/menus/tune_options_menu.h"

#include "construction_test_support.h"
#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/picture_controls.h"
#include "controls/tune_item_edit.h"
#include "gui/bitmap_recorder.h"
#include "voice/tuning.h"

namespace tuning_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::kLButton;

class TuningPage : public ::testing::Test, public standard_editor {
protected:
    template <class T>
    T* at(int32_t tag) const {
        auto* c = control<T>(tag);
        EXPECT_NE(c, nullptr) << tag;
        return c;
    }
    void show_tuning_page() {
        editor->main_view->set_page(12);
        dispatch(effEditIdle);
    }
    // Typed into the display as a person would: the field, the text, return.
    void type_into(VST::Controls::CVSTParamDisplayDeluxe* d, const std::string& text) {
        d->takeFocus();
        for (char c : text) driver.key(c);
        driver.key(13);
    }
};

// The steps per octave show value x 23 + 1 rounded: 12 at the default, 1 to 24 at the ends, and
// a typed or dragged count beyond them is held to them.
TEST_F(TuningPage, TheStepsDisplayHoldsItsCountToOneToTwentyFour) {
    add_layer();
    ASSERT_TRUE(open());
    show_tuning_page();
    auto* d = at<VST::Controls::CVSTParamDisplayDeluxe>(tuning_page::steps_tag);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->max_length, 2);
    enum action { gesture, set, typed, drag_up, drag_down };
    const struct {
        action what;
        float value;
        const char* text;
        const char* shown;
    } rows[] = {
        {gesture, 0, "", "12"}, {set, 0.0f, "", "1"},   {set, 1.0f, "", "24"},  {typed, 0, "30", "24"},
        {typed, 0, "7", "7"},   {typed, 0, "0", "1"},   {typed, 0, "-5", "1"},  {typed, 0, "24", "24"},
        {drag_up, 0, "", "24"}, {set, 0.0f, "", "1"},   {drag_down, 0, "", "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " " + r.shown);
        driver.advance_ms(1000);
        const CRect w = d->getFrameRect();
        const CPoint c((w.left + w.right) / 2, (w.top + w.bottom) / 2);
        switch (r.what) {
        case gesture: driver.click(c.x, c.y, kLButton | platform::gui::kCommand); break;
        case set: d->setValue(r.value); break;
        case typed: type_into(d, r.text); break;
        case drag_up: driver.drag({c, CPoint(c.x, c.y - 2), CPoint(c.x, c.y - 4)}); break;
        case drag_down: driver.drag({c, CPoint(c.x, c.y + 2), CPoint(c.x, c.y + 4)}); break;
        }
        EXPECT_EQ(shown_text(d), r.shown);
        EXPECT_GE(d->getValue(), 0.0f);
        EXPECT_LE(d->getValue(), 1.0f);
    }
}

// Each list shows 24 rows of 15 pixels, 5 apart, so the last row ends at the list's foot; a
// click between rows opens none. The scales beside them have no root key until the update.
TEST_F(TuningPage, TheStepListsShowTwentyFourRowsOfFifteenPixels) {
    dsp::sampler::layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    show_tuning_page();
    layer->get_tuning().set_flags(tuning::flag_two_tables);
    for (const tuning_page::step_list_row& r : tuning_page::step_lists()) {
        SCOPED_TRACE(r.tag);
        auto* list = at<tune_item_edit>(r.tag);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ((std::array<int32_t, 4>{list->column, list->rows, list->row_height, list->row_gap}),
                  (std::array<int32_t, 4>{r.list, 24, 15, 5}));
        EXPECT_EQ(list->get_tuning(), nullptr) << "the update shows the layer's tuning";
        list->set_tuning(&layer->get_tuning());
        const CRect w = list->getFrameRect();
        driver.advance_ms(1000);
        driver.click(w.left + 20, w.top + 23 * 20 + 7);
        ASSERT_TRUE(list->is_editing());
        EXPECT_EQ(list->get_field()->getViewSize(),
                  CRect(r.rect.left, r.rect.top + 460, r.rect.right, r.rect.top + 475));
        EXPECT_EQ(r.rect.top + 475, r.rect.bottom);
        EXPECT_EQ(list->get_field()->max_length, 31);
        list->end_edit();
        editor->getFrame()->setFocusView(nullptr);
        driver.advance_ms(1000);
        driver.click(w.left + 20, w.top + 17);
        EXPECT_FALSE(list->is_editing()) << "between two rows";
        list->set_tuning(nullptr);

        auto* scale = dynamic_cast<tune_item_scale*>(editor->controls[size_t(r.scale_entry)]);
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->get_first_key(), -1);
        EXPECT_EQ(scale->getTag(), 0);
        EXPECT_EQ(scale->row_height, 20);
        EXPECT_EQ(scale->getViewSize(), r.scale_rect);
    }
}

// The covers stay hidden: neither drawn nor hit, so a click on a list under them opens its row;
// even shown, an image control passes the click through.
TEST_F(TuningPage, TheHiddenCoversTakeNoClick) {
    probe_skin probes(tmp, {41});
    dsp::sampler::layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    show_tuning_page();
    for (const tuning_page::cover_row& r : tuning_page::covers()) {
        auto* cover = dynamic_cast<VST::Controls::CVSTImageControl*>(editor->controls[size_t(r.entry)]);
        ASSERT_NE(cover, nullptr) << r.entry;
        EXPECT_FALSE(cover->isVisible());
        EXPECT_EQ(cover->getTag(), INT32_MIN);
        EXPECT_EQ(cover->bitmap_offsets[0], r.picture_at);
        EXPECT_FALSE(cover->getTransparency());
    }
    auto* list = at<tune_item_edit>(-378);
    list->set_tuning(&layer->get_tuning());
    driver.render();
    // The page's own picture at the list's place, not the cover's from below the page.
    const CRect w = list->getFrameRect();
    EXPECT_EQ(driver.source_at(w.left + 3, w.top + 3), CPoint(50, 79));
    driver.click(w.left + 20, w.top + 5);
    EXPECT_TRUE(list->is_editing());
    list->end_edit();
    editor->getFrame()->setFocusView(nullptr);
    // Shown, the cover over the lists draws its picture from below the page and still lets the
    // click through.
    auto* cover = editor->controls[395];
    cover->setVisible(true);
    driver.render();
    EXPECT_EQ(driver.source_at(w.left + 3, w.top + 3), CPoint(50, 630 + 23));
    driver.advance_ms(1000);
    driver.click(w.left + 20, w.top + 25);
    EXPECT_TRUE(list->is_editing());
    cover->setVisible(false);
    list->set_tuning(nullptr);
}

// The menus as the construction leaves them: the tuning files showing "standard", the root key
// menu from key 36 with its text, the text rectangles of the layer strip's and the title's menus.
TEST_F(TuningPage, TheMenusCaptionsModelsAndTextRectangles) {
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        bool has_menu;
        const char* text;
        CRect text_area;  // in the container
        CRect window;
    } rows[] = {
        {-338, true, "standard", {36, 101, 109, 112}, {34, 234, 122, 249}},
        {-339, true, "standard", {95, 4, 492, 19}, {325, 53, 902, 68}},
        {-375, true, "", {93, 35, 133, 48}, {410, 84, 453, 98}},
        {-376, true, "", {393, 35, 458, 48}, {713, 84, 781, 98}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        auto* m = at<VST::Controls::vst_option_menu>(r.tag);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->get_menu() != nullptr, r.has_menu);
        EXPECT_EQ(m->text, r.text);
        EXPECT_EQ(m->text_area(), r.text_area);
        EXPECT_EQ(m->getFrameRect(), r.window);
    }
    EXPECT_NE(dynamic_cast<VST::quendel::alternate_tune_mode*>(at<VST::Controls::vst_option_menu>(-376)->get_menu()),
              nullptr);
    // The tuning files: "edit" in the layer strip, "save as..." and "exit" in the title.
    for (const auto& [tag, mode] : {std::pair{-338, 0}, std::pair{-339, 1}}) {
        auto* files = dynamic_cast<VST::quendel::tune_options_menu_ex*>(at<VST::Controls::vst_option_menu>(tag)->get_menu());
        ASSERT_NE(files, nullptr) << tag;
        EXPECT_EQ(files->mode, mode) << tag;
        EXPECT_EQ(files->folder_url, "com.files.main/presets/Tune Models");
        EXPECT_EQ(files->event_target, editor);
    }
    auto* root = dynamic_cast<tuning_root_key_menu*>(at<VST::Controls::vst_option_menu>(-375)->get_menu());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->default_key, 36);
    EXPECT_EQ(at<VST::Controls::vst_option_menu>(-338)->getParentView(), editor->main_view->get_slot(17));
}

// The reset button and the second list's switch draw from bitmap 42; the switch's on image comes
// first.
TEST_F(TuningPage, TheButtonsDrawTheirImagesOfTheTuningSheet) {
    probe_skin probes(tmp, {42});
    ASSERT_TRUE(open());
    show_tuning_page();
    const struct {
        int32_t tag;
        float value;
        CPoint source;
    } rows[] = {{-340, 0.0f, {1, 1}}, {-360, 1.0f, {159, 1}}, {-360, 0.0f, {159, 10}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " at " + std::to_string(r.value));
        auto* c = control<platform::gui::CControl>(r.tag);
        ASSERT_NE(c, nullptr);
        c->setValue(r.value);
        driver.render();
        const CRect w = c->getFrameRect();
        EXPECT_EQ(driver.source_at(w.left, w.top), r.source);
    }
}

// Every picture a row of the tuning page draws lies inside one region of its bitmap in the skin
// catalogue.
TEST(TuningPageSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::tuning_page;
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    int32_t checked = 0;
    const auto inside = [&](const std::string& what, uint32_t bitmap, const CRect& part, bool page_picture = false) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked;
        const quendel::skin::bitmap_entry* b = skin.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        const auto area = [](const CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   CRect(r.footprint()).bound(part) == part && (page_picture || area(r.footprint()) <= 4 * area(part));
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size, platform::gui::CCoord rows = 1) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height() * rows);
    };
    for (const tuning_menu_row& r : menus()) {
        const std::string what = "menu " + std::to_string(r.tag);
        // The title bar's rectangle runs past the page; what shows of it is the page's width.
        const CRect shown = CRect(r.rect).bound(CRect(0, 0, r.into == container_id::page_12 ? 573 : 320, 646));
        inside(what, r.background.bitmap, at(r.background.at, shown), r.background.bitmap == page_bitmap);
        inside(what + " pressed", r.hover.bitmap, at(r.hover.at, shown), r.hover.bitmap == page_bitmap);
    }
    for (const button_row& r : buttons())
        inside("button " + std::to_string(r.tag), r.strip.bitmap, at(r.strip.at, r.rect, 2));
    inside("steps", page_bitmap, at(CPoint(steps_rect.left, steps_rect.top), steps_rect));
    inside("steps pointed at", cell_bitmap, at(cell_look, steps_rect));
    inside("steps typed into", cell_bitmap, at(cell_edit_look, steps_rect));
    for (const step_list_row& r : step_lists()) {
        const std::string what = "list " + std::to_string(r.tag);
        inside(what, page_bitmap, at(CPoint(r.rect.left, r.rect.top), r.rect));
        const CRect row(0, 0, r.rect.width(), list_row_height);
        for (int32_t k = 0; k < list_rows; ++k)
            inside(what + " row " + std::to_string(k), page_bitmap,
                   at(CPoint(r.rect.left, r.rect.top + k * (list_row_height + list_row_gap)), row));
        inside(what + " row pointed at", cell_bitmap, at(cell_look, row));
        inside(what + " row typed into", cell_bitmap, at(cell_edit_look, row));
        inside("scale " + std::to_string(r.scale_entry), page_bitmap,
               at(CPoint(r.scale_rect.left, r.scale_rect.top), r.scale_rect));
    }
    for (const cover_row& r : covers()) inside("cover " + std::to_string(r.entry), page_bitmap, at(r.picture_at, r.rect));
    const quendel::skin::bitmap_entry* page = skin.find(int32_t(page_bitmap));
    ASSERT_NE(page, nullptr);
    EXPECT_GE(page->width, 573);
    EXPECT_GE(page->height, 1166);
    EXPECT_GT(checked, 60);
}

// Drawing page 12 uses only pictures of the generated skin.
TEST_F(TuningPage, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    add_layer();
    ASSERT_TRUE(open());
    show_tuning_page();
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    driver.render();
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {1u, 41u, 42u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 12 in the tall and the short window, its lists showing the layer's tuning.
TEST_F(TuningPage, ReviewPicturesOfPageTwelveInBothWindows) {
    dsp::sampler::layer_audio* layer = add_layer();
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        show_tuning_page();
        // What the update will show: the layer's tuning in both lists and its root key.
        for (int32_t tag : {-378, -379}) at<tune_item_edit>(tag)->set_tuning(&layer->get_tuning());
        for (int32_t entry : {380, 381})
            static_cast<tune_item_scale*>(editor->controls[size_t(entry)])->set_first_key(layer->get_tuning().get_root_key());
        at<VST::Controls::CVSTParamDisplayDeluxe>(tuning_page::steps_tag)
            ->setValue(float(layer->get_tuning().get_steps() - 1) / 23.0f);
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + (tall ? "/tuning_page_tall.png" : "/tuning_page_short.png")));
        for (int32_t tag : {-378, -379}) at<tune_item_edit>(tag)->set_tuning(nullptr);
        dispatch(effEditClose);
    }
}

} // namespace tuning_page_tests
