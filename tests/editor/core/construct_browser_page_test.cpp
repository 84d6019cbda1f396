// The browser page as the construction builds it over the editor's browser holder: the type
// tabs' places and pictures, the search field's limit, the scanning picture on the fake clock
// while the layer browser's scan is held, the layer browser's list with its headline and scroll
// bars on the holder's own models (kept over openings), the bottom bar's displays, menus, batch
// text and same-place pairs, the recent layer searches and the layer switches of pages 2 and 3;
// the skin's regions for every row; the review pictures of both layouts in both windows.
#include "editor/core/construct_browser_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "construction_test_support.h"
#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/slider.h"
#include "controls/switches.h"
#include "editor/browser/audio_browser_display.h"
#include "editor/browser/browser_search_controls.h"
#include "editor/browser/browser_test_kind.h"
#include "editor/browser/files_scanning_picture.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/mapping_browser_menus.h"
#include "editor/browser/midi_browser_display.h"
#include "editor/browser/obl_browser_headline.h"
#include "editor/core/construction_areas.h"
#include "editor/menus/browser_batch_option_menu.h"
#include "editor/menus/browser_import_menu.h"
#include "editor/midi/midi_speed_menus.h"
#include "gui/bitmap_recorder.h"
#include "plugin/layer_patch.h"

namespace browser_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::CCoord;

using layer_headline = quendel::obl_browser_headline<quendel::layer_browser_info>;

class BrowserPage : public ::testing::Test, public standard_editor {
protected:
    template <class T>
    T* at(int32_t tag) const {
        auto* c = control<T>(tag);
        EXPECT_NE(c, nullptr) << tag;
        return c;
    }
    quendel::global_obl_browser_info& holder() const { return *editor->global_browser_info; }
    CPoint corner(int32_t tag) const {
        const CRect r = control<platform::gui::CView>(tag)->getFrameRect();
        return CPoint(r.left, r.top);
    }
    CPoint centre(int32_t tag) const {
        const CRect r = control<platform::gui::CView>(tag)->getFrameRect();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void show_page(int32_t page) {
        editor->main_view->set_page(page);
        dispatch(effEditIdle);
    }
    // What the browser page update will show for the type (its two layouts, the type's list set,
    // the tabs as radio buttons, -541 hidden).
    void show_type(int32_t type) {
        holder().browser_type = type;
        const bool files = type <= 3, media = type >= 4;
        const auto show = [&](int32_t tag, bool shown) {
            if (auto* v = control<platform::gui::CView>(tag)) v->setVisible(shown);
        };
        for (int32_t tag : {-603, -604, -605, -606}) show(tag, files);
        show(-588, type <= 1);
        show(-579, files);
        for (int32_t tag : {-542, -580, -581, -560, -562}) show(tag, media);
        show(-565, type == 4);
        for (int32_t tag : {-566, -602}) show(tag, type == 5);
        show(-561, type == 5);
        show(-541, false);
        for (const browser_page::list_set_row& r : browser_page::list_sets()) {
            const bool current = r.type == type;
            if (auto* v = editor->controls[size_t(r.list_entry)]) v->setVisible(current);
            for (int32_t tag : {r.vertical_tag, r.headline_tag, r.horizontal_tag}) show(tag, current);
        }
        for (const browser_page::tab_row& r : browser_page::tabs())
            at<platform::gui::CControl>(r.tag)->setValue(r.type == type ? 1.0f : 0.0f);
    }
    // The pixels of a window rectangle as last rendered.
    std::vector<CColor> pixels(const CRect& r) {
        std::vector<CColor> out;
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x) out.push_back(driver.pixel(x, y));
        return out;
    }
};

// The layer browser's rescan held inside the one layer file until the end of the scope, and the
// worker's hook taken away before the hook goes.
class held_layer_scan {
public:
    held_layer_scan(editor_fixture& f, quendel::global_obl_browser_info& holder) : layers_(holder.layers) {
        f.tmp.file("content/layers/held.qwil", "held");
        EXPECT_TRUE(browser_test::wait_idle(layers_));
        layers_.set_scan_hook(&gate_);
    }
    ~held_layer_scan() {
        gate_.release();
        EXPECT_TRUE(browser_test::wait_idle(layers_));
        layers_.set_scan_hook(nullptr);
    }
    held_layer_scan(const held_layer_scan&) = delete;
    held_layer_scan& operator=(const held_layer_scan&) = delete;

    void hold() {
        gate_.hold_at("held.qwil");
        layers_.update_home_tree();
        ASSERT_TRUE(gate_.wait_arrived());
    }
    void release() {
        gate_.release();
        ASSERT_TRUE(browser_test::wait_idle(layers_));
    }

private:
    quendel::layer_browser_info& layers_;
    browser_test::gate_hook gate_;
};

// ---- the top bar ---------------------------------------------------------------------------------

TEST_F(BrowserPage, TheTypeTabsStandAtTheirPlacesDrawTheirImagesAndStartOff) {
    probe_skin probes(tmp, {10});
    ASSERT_TRUE(open());
    show_page(5);
    driver.render();
    const struct {
        int32_t tag;
        CRect rect;
        CPoint image;
        int32_t type;
    } rows[] = {
        {-532, {5, 7, 73, 22}, {1, 1}, 2},     {-533, {78, 7, 146, 22}, {74, 1}, 1},
        {-534, {151, 7, 219, 22}, {147, 1}, 0}, {-535, {224, 7, 292, 22}, {220, 1}, 3},
        {-536, {297, 7, 365, 22}, {293, 1}, 5}, {-537, {370, 7, 438, 22}, {366, 1}, 4},
    };
    ASSERT_EQ(browser_page::tabs().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.tag);
        auto* tab = at<VST::Controls::CVSTOnOffButton>(r.tag);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->getViewSize(), r.rect);
        EXPECT_EQ(tab->getParentView(), editor->main_view->get_slot(3));
        EXPECT_FLOAT_EQ(tab->getValue(), 0.0f);
        EXPECT_EQ(browser_page::tabs()[i].tag, r.tag);
        EXPECT_EQ(browser_page::tabs()[i].type, r.type);
        EXPECT_EQ(driver.source_at(corner(r.tag).x, corner(r.tag).y), r.image);
        tab->setValue(1.0f);
    }
    driver.render();
    for (const auto& r : rows) EXPECT_EQ(driver.source_at(corner(r.tag).x, corner(r.tag).y), CPoint(r.image.x, r.image.y + 15)) << r.tag;
    // The filter caption starts hidden; -541 is the page update's to hide.
    EXPECT_FALSE(at<platform::gui::CView>(-543)->isVisible());
    EXPECT_TRUE(at<platform::gui::CView>(-541)->isVisible());
    EXPECT_EQ(holder().browser_type, 0);
}

TEST_F(BrowserPage, TheSearchFieldTakesThirtyOneCharactersAndListensToItselfFirst) {
    ASSERT_TRUE(open());
    show_page(5);
    auto* field = at<quendel::browser_search_text>(-545);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "search here...");
    EXPECT_EQ(field->browser_info, &holder());
    EXPECT_EQ(field->getListener(), static_cast<platform::gui::CControlListener*>(field));
    EXPECT_EQ(field->outer_listener, static_cast<VST::Controls::CVSTControlListener*>(editor));
    EXPECT_EQ(field->style, VST::Controls::text_style::report_while_typing);
    field->set_text("");
    const CPoint c = centre(-545);
    driver.click(c.x, c.y);
    for (int i = 0; i < 40; ++i) driver.key('s');
    EXPECT_EQ(field->get_text(), std::string(31, 's'));
    auto* path = at<VST::Controls::text_edit>(-547);
    EXPECT_EQ(path->get_text(), "text");
    EXPECT_EQ(path->max_length, 128);
    // The path only shows: a click starts no edit.
    driver.advance_ms(1000);
    driver.click(centre(-547).x, centre(-547).y);
    EXPECT_FALSE(path->editing);
}

// The menus of the top bar and the filter caption over the holder.
TEST_F(BrowserPage, TheTopBarsMenusAndTheFilterCaptionReadTheHolder) {
    ASSERT_TRUE(open());
    auto* recent = at<VST::Controls::vst_option_menu>(-544);
    auto* searches = dynamic_cast<quendel::browser_recent_searchs*>(recent->get_menu());
    ASSERT_NE(searches, nullptr);
    EXPECT_EQ(searches->browser_info, &holder());
    EXPECT_EQ(recent->style, 0x901000u);
    auto* filter = at<quendel::filter_options_display>(-543);
    auto* filters = dynamic_cast<quendel::browser_display_filter*>(filter->get_menu());
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(filters->browser_info, &holder());
    EXPECT_EQ(filter->browser_info, &holder());
    EXPECT_EQ(quendel::filter_caption(filter->current_filters()), "all files");
    // The layer browser's date filter is the current type's.
    holder().layers.set_date_filter(30);
    EXPECT_EQ(quendel::filter_caption(filter->current_filters()), "last month");
    holder().browser_type = quendel::global_obl_browser_info::type_audio_files;
    EXPECT_EQ(quendel::filter_caption(filter->current_filters()), "all files");
}

// The picture turns while the current browser scans, on the toolkit's fake clock.
TEST_F(BrowserPage, TheScanningPictureTurnsWhileTheCurrentBrowserScans) {
    probe_skin probes(tmp, {10});
    held_layer_scan scan(*this, holder());
    ASSERT_TRUE(open());
    show_page(5);
    auto* picture = at<quendel::files_scanning_picture>(-598);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getListener(), nullptr);
    EXPECT_EQ(picture->getViewSize(), CRect(346, 34, 362, 50));
    const CPoint p = corner(-598);
    const auto drawn = [&] {
        dispatch(effEditIdle);
        driver.render();
        return driver.source_at(p.x, p.y);
    };
    EXPECT_EQ(drawn(), CPoint(571, 193));
    scan.hold();
    EXPECT_EQ(drawn(), CPoint(571, 1));
    EXPECT_FLOAT_EQ(picture->getValue(), 1.0f);
    driver.advance_ms(83);
    EXPECT_EQ(drawn(), CPoint(571, 17));
    driver.advance_ms(82);
    EXPECT_EQ(drawn(), CPoint(571, 17));
    driver.advance_ms(1);
    EXPECT_EQ(drawn(), CPoint(571, 33));
    driver.advance_ms(10 * 83);  // twelve frames after the start
    EXPECT_EQ(drawn(), CPoint(571, 1));
    // An hour hidden: one pass lands on the frame the time gives, 43373 frames on.
    driver.advance_ms(3600000);
    EXPECT_EQ(drawn(), CPoint(571, 1 + 16 * (43373 % 12)));
    // Another type shown: idle at the next pass, whatever the layer browser does.
    holder().browser_type = quendel::global_obl_browser_info::type_sections;
    EXPECT_EQ(drawn(), CPoint(571, 193));
    holder().browser_type = quendel::global_obl_browser_info::type_layers;
    EXPECT_EQ(drawn(), CPoint(571, 1));
    scan.release();
    EXPECT_EQ(drawn(), CPoint(571, 193));
    EXPECT_FLOAT_EQ(picture->getValue(), 0.0f);
}

// ---- the lists, headlines and scroll bars ------------------------------------------------------------

TEST_F(BrowserPage, TheLayerListsBarsAndHeadlineWorkOnTheHoldersOwnModels) {
    ASSERT_TRUE(open());
    quendel::layer_browser_info& layers = holder().layers;
    auto* list = dynamic_cast<quendel::layer_browser_display*>(editor->controls[550]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getTag(), 0);
    EXPECT_EQ(control<platform::gui::CView>(-550), list) << "a lookup by the entry's tag finds the list";
    EXPECT_EQ(&list->info, &layers);
    EXPECT_EQ(&list->columns, &layers.display_config);
    EXPECT_EQ(list->folder_message_id, 0x10038);
    EXPECT_EQ(list->getListener(), static_cast<platform::gui::CControlListener*>(editor));
    EXPECT_EQ(&list->engine, &engine());
    EXPECT_EQ(list->recent, &plugin->get_global_data().get_hd_access());
    EXPECT_EQ(list->font_size, 8);
    EXPECT_FALSE(list->background_bitmap_mode);
    // The editor's list colours, copied.
    const auto& set = editor->list_colours.colours;
    const CColor copied[] = {list->colours.line,          list->colours.background,    list->colours.selected_background,
                             list->colours.text,          list->colours.selected_text, list->colours.separator_row,
                             list->colours.disabled_row,  list->colours.disabled_text};
    for (std::size_t i = 0; i < set.size(); ++i) {
        EXPECT_EQ(copied[i], set[i]) << i;
        EXPECT_EQ(set[i], *palette_variable(list_colour_pixels[i].x, list_colour_pixels[i].y)) << i;
    }

    auto* vertical = at<VST::Controls::slider>(-551);
    auto* horizontal = at<VST::Controls::slider>(-583);
    auto* headline = at<layer_headline>(-569);
    ASSERT_TRUE(vertical && horizontal && headline);
    EXPECT_EQ(vertical->model, &list->vertical_scroll);
    EXPECT_EQ(vertical->model, &layers.vertical_scroll);
    EXPECT_EQ(horizontal->model, &list->horizontal_scroll);
    EXPECT_EQ(horizontal->model, &layers.horizontal_scroll);
    EXPECT_EQ(&headline->scroll, &layers.horizontal_scroll);
    EXPECT_EQ(&headline->info, &layers);
    EXPECT_FALSE(vertical->is_horizontal());
    EXPECT_TRUE(horizontal->is_horizontal());
    EXPECT_EQ(vertical->minimum_length(), 15);
    EXPECT_EQ(horizontal->minimum_length(), 15);
    // The list's height and the shown columns' width (at least the list's).
    EXPECT_EQ(layers.vertical_scroll.positions_per_page, 481);
    EXPECT_GE(layers.vertical_scroll.end_position, 481);
    EXPECT_EQ(layers.horizontal_scroll.positions_per_page, 551);
    EXPECT_EQ(layers.horizontal_scroll.end_position,
              std::max<int64_t>(551, layers.display_config.get_total_width()));

    // No odd entry holds a list.
    for (int32_t entry = 549; entry <= 559; entry += 2) {
        platform::gui::CView* v = editor->controls[size_t(entry)];
        EXPECT_EQ(dynamic_cast<quendel::layer_browser_display*>(v), nullptr) << entry;
        EXPECT_NE(dynamic_cast<VST::Controls::slider*>(v), nullptr) << entry;
    }
}

// Every kind's set stands at the one place and works on its own information in the holder:
// the list, both bars on the list's models, the headline on the same column set and
// horizontal model; the audio list's model is the holder's audio member.
TEST_F(BrowserPage, EveryKindsSetWorksOnItsOwnInformationInTheHolder) {
    ASSERT_TRUE(open());
    quendel::global_obl_browser_info& h = holder();
    const auto check = [&](auto& info, int32_t entry, int32_t vertical_tag, int32_t headline_tag,
                           int32_t horizontal_tag) {
        using info_type = std::remove_reference_t<decltype(info)>;
        SCOPED_TRACE(entry);
        auto* list = dynamic_cast<quendel::basic_browser_display<info_type>*>(editor->controls[size_t(entry)]);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(&list->info, &info);
        EXPECT_EQ(&list->columns, &info.display_config);
        EXPECT_EQ(list->getViewSize(), CRect(6, 77, 557, 558));
        EXPECT_EQ(list->folder_message_id, 0x10038);
        auto* vertical = at<VST::Controls::slider>(vertical_tag);
        auto* horizontal = at<VST::Controls::slider>(horizontal_tag);
        auto* headline = at<quendel::obl_browser_headline<info_type>>(headline_tag);
        ASSERT_TRUE(vertical && horizontal && headline);
        EXPECT_EQ(vertical->model, &info.vertical_scroll);
        EXPECT_EQ(horizontal->model, &info.horizontal_scroll);
        EXPECT_EQ(&headline->scroll, &info.horizontal_scroll);
        EXPECT_EQ(&headline->info, &info);
    };
    check(h.audio, 548, -549, -571, -582);
    check(h.layers, 550, -551, -569, -583);
    check(h.layer_sets, 552, -553, -568, -584);
    check(h.projects, 554, -555, -567, -585);
    check(h.sections, 556, -557, -570, -586);
    check(h.midi_files, 558, -559, -572, -587);
    EXPECT_NE(dynamic_cast<quendel::audio_browser_display*>(editor->controls[548]), nullptr);
    EXPECT_NE(dynamic_cast<quendel::midi_browser_display*>(editor->controls[558]), nullptr);
}

// Nothing of the page is left pending.
TEST_F(BrowserPage, NothingOfThePageIsLeftPending) {
    construction_plan plan(*editor);
    construct_frame(plan);
    construct_browser_page(plan);
    EXPECT_TRUE(plan.pending_entries().empty());
}

// The scroll positions live in the holder: a new opening's bars show them where they were.
TEST_F(BrowserPage, TheScrollPositionsOutliveTheWindow) {
    ASSERT_TRUE(open());
    quendel::layer_browser_info& layers = holder().layers;
    layers.vertical_scroll.set_end(2000);
    layers.vertical_scroll.set_position(700);
    const int64_t before = layers.vertical_scroll.position;
    dispatch(effEditClose);
    ASSERT_TRUE(open());
    auto* vertical = at<VST::Controls::slider>(-551);
    EXPECT_EQ(vertical->model, &layers.vertical_scroll);
    EXPECT_EQ(layers.vertical_scroll.position, before);
}

// ---- the bottom bar ---------------------------------------------------------------------------------

TEST_F(BrowserPage, TheBottomBarsDisplayAndMenus) {
    ASSERT_TRUE(open());
    auto* volume = at<VST::Controls::CVSTParamDisplayDeluxe>(-565);
    EXPECT_FLOAT_EQ(volume->getDefaultValue(), 0.95f);
    volume->setValue(volume->getDefaultValue());
    EXPECT_EQ(shown_text(volume), "-6.0 dB");
    volume->setValue(0.0f);
    EXPECT_EQ(shown_text(volume), "-120.0 dB");
    volume->setValue(1.0f);
    EXPECT_EQ(shown_text(volume), "0.0 dB");

    auto* speed = at<VST::Controls::vst_option_menu>(-602);
    auto* speeds = dynamic_cast<VST::quendel::preview_midi_speed_menu*>(speed->get_menu());
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(speeds->engine, &engine());
    EXPECT_EQ(speeds->items().size(), 5u);

    auto* key = at<VST::Controls::vst_option_menu>(-561);
    auto* keys = dynamic_cast<VST::quendel::browser_key_menu*>(key->get_menu());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->browser, &holder());
    EXPECT_EQ(keys->engine, &engine());
    EXPECT_EQ(keys->default_key, 36);
    EXPECT_TRUE(key->drag_stepping);
    EXPECT_EQ(key->step_pixels, 2);

    // The import layouts and the batch operations.
    auto* layout = at<VST::Controls::vst_option_menu>(-560);
    auto* layouts = dynamic_cast<VST::quendel::browser_import_menu*>(layout->get_menu());
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(layouts->value, 0x301);
    auto* batch = at<VST::Controls::vst_option_menu>(-603);
    auto* batches = dynamic_cast<VST::quendel::browser_batch_option_menu*>(batch->get_menu());
    ASSERT_NE(batches, nullptr);
    EXPECT_EQ(batches->get_text(), "select batch");
}

// The batch text shows its prompt exactly as it would show the text, while empty and not
// edited; once typed, its text.
TEST_F(BrowserPage, TheBatchTextShowsItsPromptUntilSomethingIsTyped) {
    ASSERT_TRUE(open());
    show_page(5);
    show_type(0);
    auto* field = at<VST::Controls::text_edit>(-604);
    EXPECT_EQ(field->get_text(), "");
    EXPECT_EQ(field->max_length, 128);
    const CRect place = field->getFrameRect();
    dispatch(effEditIdle);
    driver.render();
    const std::vector<CColor> prompt = pixels(place);
    field->set_text("enter information here...");
    driver.render();
    EXPECT_EQ(pixels(place), prompt) << "the prompt is drawn as the field's own text";
    field->set_text("");
    driver.render();
    const std::vector<CColor> empty = pixels(place);
    EXPECT_EQ(empty, prompt);

    const CPoint c = centre(-604);
    driver.click(c.x, c.y);
    for (char k : std::string("keys")) driver.key(k);
    driver.key(13);
    EXPECT_EQ(field->get_text(), "keys");
    EXPECT_FALSE(field->editing);
    driver.render();
    const std::vector<CColor> typed = pixels(place);
    EXPECT_NE(typed, prompt);
    field->set_text("keys");
    driver.render();
    EXPECT_EQ(pixels(place), typed);
}

// Of two controls at one place, the later one lies above; the one the update shows takes the
// click either way.
TEST_F(BrowserPage, OfTwoControlsAtOnePlaceTheShownOneTakesTheClick) {
    ASSERT_TRUE(open());
    show_page(5);
    auto* page = dynamic_cast<platform::gui::CViewContainer*>(editor->main_view->get_slot(3));
    ASSERT_NE(page, nullptr);
    const auto index = [&](int32_t tag) {
        for (int32_t i = 0; i < page->getNbViews(); ++i)
            if (page->getView(i) == control<platform::gui::CView>(tag)) return i;
        return -1;
    };
    EXPECT_LT(index(-562), index(-579));
    EXPECT_LT(index(-565), index(-566));
    EXPECT_LT(index(-566), index(-602));
    for (const int32_t shown : {-562, -579}) {
        const int32_t hidden = shown == -562 ? -579 : -562;
        at<platform::gui::CView>(hidden)->setVisible(false);
        at<platform::gui::CView>(shown)->setVisible(true);
        driver.advance_ms(1000);
        const CPoint c = centre(shown);
        driver.mouse_down(c.x, c.y);
        EXPECT_FLOAT_EQ(at<platform::gui::CControl>(shown)->getValue(), 1.0f) << shown;
        EXPECT_FLOAT_EQ(at<platform::gui::CControl>(hidden)->getValue(), 0.0f) << shown;
        driver.mouse_up(c.x, c.y);
    }
}

// ---- the controls of other pages ---------------------------------------------------------------------

TEST_F(BrowserPage, TheRecentLayerSearchesAndTheLayerSwitchesStandOnTheirPages) {
    probe_skin probes(tmp, {21, 8});
    add_layer();
    ASSERT_TRUE(open());
    auto* recent = at<VST::Controls::vst_option_menu>(-563);
    EXPECT_EQ(recent->getParentView(), editor->main_view->get_slot(15));
    EXPECT_EQ(recent->getViewSize(), CRect(198, 26, 210, 41));
    auto* searches = dynamic_cast<quendel::layers_recent_searchs*>(recent->get_menu());
    ASSERT_NE(searches, nullptr);
    EXPECT_EQ(searches->engine, &engine());

    show_page(2);
    driver.render();
    EXPECT_EQ(driver.source_at(corner(-607).x, corner(-607).y), CPoint(1, 277));
    EXPECT_EQ(driver.source_at(corner(-608).x, corner(-608).y), CPoint(72, 277));
    at<platform::gui::CControl>(-607)->setValue(1.0f);
    driver.render();
    EXPECT_EQ(driver.source_at(corner(-607).x, corner(-607).y), CPoint(1, 292));
    show_page(3);
    driver.render();
    EXPECT_EQ(driver.source_at(corner(-609).x, corner(-609).y), CPoint(47, 266));
}

// ---- the skin -----------------------------------------------------------------------------------------

// Every picture a row of the page draws lies inside one region of its bitmap in the skin
// catalogue; on the page's own picture the page's wells are the pictures.
TEST(BrowserPageSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::browser_page;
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
    for (const tab_row& r : tabs()) inside("tab " + std::to_string(r.tag), sheet_bitmap, at(r.first_image, r.rect, 2));
    for (const button_row& r : buttons()) {
        const CRect one(0, 0, r.rect.width(), r.image_height);
        const CCoord frames = (r.style & VST::Controls::style::disabled_look) ? 3 : 2;
        inside("button " + std::to_string(r.tag), r.strip.bitmap, at(r.strip.at, one, frames));
    }
    for (const page_menu_row& r : menus()) {
        inside("menu " + std::to_string(r.tag), r.normal.bitmap, at(r.normal.at, r.rect));
        const uint32_t looks = r.pressed_bitmap != 0 ? r.pressed_bitmap : r.normal.bitmap;
        inside("menu pressed " + std::to_string(r.tag), looks, at(r.pressed_look, r.rect));
        inside("menu hover " + std::to_string(r.tag), looks, at(r.hover_look, r.rect));
    }
    inside("filter", sheet_bitmap, at(filter_look, filter_rect));
    inside("filter pressed", sheet_bitmap, at(filter_pressed_look, filter_rect));
    inside("search", sheet_bitmap, at(search_look, search_rect));
    inside("search edited", sheet_bitmap, at(search_edit_look, search_rect));
    inside("path", page_bitmap, path_rect);
    // The twelve frames as one strip of looks, the still image below them.
    inside("scanning frames", sheet_bitmap, at(scanning_origin, scanning_rect, scanning_frames));
    inside("scanning still image", sheet_bitmap,
           at(CPoint(scanning_origin.x, scanning_origin.y + scanning_frame_step * scanning_frames), scanning_rect));
    inside("headline ground", page_bitmap, headline_rect);
    inside("vertical ground", page_bitmap, vertical_bar_rect);
    inside("horizontal ground", page_bitmap, horizontal_bar_rect);
    inside("vertical handle", handle_bitmap, CRect(vertical_handle.x, vertical_handle.y, vertical_handle.x + 9, vertical_handle.y + 21));
    inside("horizontal handle", handle_bitmap,
           CRect(horizontal_handle.x, horizontal_handle.y, horizontal_handle.x + 7, horizontal_handle.y + 27));
    for (const CCoord sorted : {0, 15})
        inside("headline pieces", list_bitmap,
               CRect(headline_pieces.x, headline_pieces.y + sorted, headline_pieces.x + 21, headline_pieces.y + sorted + 15));
    inside("headline arrows", list_bitmap, CRect(headline_arrows.x, headline_arrows.y, headline_arrows.x + 14, headline_arrows.y + 15));
    inside("headline separator", list_bitmap,
           CRect(headline_separator.x, headline_separator.y, headline_separator.x + 1, headline_separator.y + 15));
    inside("volume", sheet_bitmap, at(volume_look, volume_rect));
    inside("volume edited", sheet_bitmap, at(volume_edit_look, volume_rect));
    inside("batch text", sheet_bitmap, at(batch_text_look, batch_text_rect));
    inside("batch text edited", sheet_bitmap, at(batch_text_edit_look, batch_text_rect));
    EXPECT_GT(checked, 60);
}

// Drawing page 5 in both layouts uses only pictures of the generated skin.
TEST_F(BrowserPage, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    ASSERT_TRUE(open());
    show_page(5);
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    for (const int32_t type : {0, 4}) {
        show_type(type);
        platform::gui::bitmap_recorder recorder;
        driver.render();
        ASSERT_FALSE(recorder.bitmaps().empty());
        for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
        for (uint32_t number : {9u, 10u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
        if (type == 0) {
            for (uint32_t number : {2u, 85u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
        }
    }
}

// ---- review pictures ------------------------------------------------------------------------------------

// Page 5 in the layers layout over a few layer files and in the audio-file layout, in the tall
// and the short window.
TEST_F(BrowserPage, ReviewPicturesOfBothLayoutsInBothWindows) {
    for (const char* name : {"Strings/Violins.qwil", "Strings/Cellos.qwil", "Grand Piano.qwil", "Warm Pad.qwil"}) {
        dsp::sampler::layer_audio layer(name, 1);
        std::string bytes;
        patch_files::create_layer_chunk(bytes, layer);
        tmp.file(std::string("content/layers/") + name, bytes);
    }
    // The factory's layers folder came after the first scan.
    holder().layers.reset_home_tree();
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    for (const int32_t type : {0, 4}) {
        for (const bool tall : {true, false}) {
            editor->tall_window = tall;
            ASSERT_TRUE(open());
            show_page(5);
            editor->page_tabs->setValue(5.0f / 8);
            show_type(type);
            // The Strings folder open and a layer chosen, as a musician leaves them; the volume at
            // its default.
            if (type == 0 && tall) {
                quendel::layer_browser_info& layers = holder().layers;
                ASSERT_TRUE(browser_test::wait_idle(layers));
                layers.rebuild_visible_list();
                const auto row_of = [&](const std::string& name) {
                    const std::vector<std::string> rows = browser_test::row_names(layers);
                    return int32_t(std::find(rows.begin(), rows.end(), name) - rows.begin());
                };
                layers.toggle_folder(row_of("Strings"));
                ASSERT_TRUE(browser_test::wait_idle(layers));
                layers.select_row(row_of("  Violins.qwil"));
            }
            at<platform::gui::CControl>(-565)->setValue(0.95f);
            for (int i = 0; i < 3; ++i) {
                driver.advance_ms(100);
                dispatch(effEditIdle);
            }
            driver.render();
            const std::string name = std::string(type == 0 ? "browser_layers_" : "browser_audio_files_") +
                                     (tall ? "tall" : "short");
            EXPECT_TRUE(driver.save_png(folder + "/" + name + ".png"));
            dispatch(effEditClose);
        }
    }
}

// The page with each of the six types current, in the tall window, as the page update will
// show it: written to build/review/editor/browser/.
TEST_F(BrowserPage, ReviewPicturesOfEveryTypeCurrent) {
    for (const char* name : {"Strings/Violins.qwil", "Grand Piano.qwil", "Warm Pad.qwil"}) {
        dsp::sampler::layer_audio layer(name, 1);
        std::string bytes;
        patch_files::create_layer_chunk(bytes, layer);
        tmp.file(std::string("content/layers/") + name, bytes);
    }
    holder().layers.reset_home_tree();
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/browser";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(open());
    show_page(5);
    editor->page_tabs->setValue(5.0f / 8);
    const char* names[] = {"layers", "layer_sets", "projects", "sections", "audio_files", "midi_files"};
    for (int32_t type = 0; type < 6; ++type) {
        show_type(type);
        for (int i = 0; i < 3; ++i) {
            driver.advance_ms(100);
            dispatch(effEditIdle);
        }
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + "/browser_page_" + names[type] + ".png")) << type;
    }
    dispatch(effEditClose);
    ASSERT_TRUE(browser_test::wait_idle(holder().layers));
}

} // namespace browser_page_tests
