// Page 3 as the construction builds it: the alternates editor and the legato editor with their
// empty entries, markers, texts at the given values, automation items, key menus, step lists,
// name fields and list button; the menus' references; the skin's regions for their pictures;
// the review pictures.
#include "editor/core/construct_alternates_page.h"

#include <gtest/gtest.h>

#include "construction_test_support.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/key_option_menu.h"
#include "controls/option_menu_control.h"
#include "editor/mapping/alternate_name_fields.h"
#include "editor/mapping/alternate_options.h"
#include "editor/mapping/alternate_step_tables.h"
#include "editor/mapping/alternates_section_select.h"
#include "editor/mapping/legato_menus.h"
#include "engine/layer/layer_audio.h"
#include "gui/bitmap_recorder.h"
#include "page_skin_check.h"

namespace alternates_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::kCommand;
using platform::gui::kLButton;

// Page 3 lies at (320, 49) in the window.
constexpr CPoint page_origin{320, 49};

class AlternatesPage : public ::testing::Test, public standard_editor {
protected:
    // A selected layer with an alternate and a legato entry, selected, and page 3 shown.
    void open_page_3() {
        if (!layer) make_layer();
        ASSERT_TRUE(open());
        editor->main_view->set_page(3);
        driver.render();
    }
    void make_layer() {
        layer = add_layer();
        dsp::sampler::alternate a("main", 0, 0);
        a.main_keys = {60, 72};
        a.counter_keys = {48, 50};
        layer->set_selected_alternate(layer->add_alternate(a));
        dsp::sampler::legato l("slur", 0);
        l.lowest_key = 40;
        l.highest_key = 80;
        l.ghost_key = 30;
        layer->set_selected_legato(layer->add_legato(l));
    }
    VST::Controls::CVSTParamDisplayDeluxe* display(int32_t tag) const {
        return control<VST::Controls::CVSTParamDisplayDeluxe>(tag);
    }
    CPoint centre(int32_t tag) const {
        const CRect r = control<platform::gui::CView>(tag)->getFrameRect();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    dsp::sampler::alternate* alternate() const { return layer->find_alternate(layer->get_selected_alternate()); }
    dsp::sampler::legato* legato() const { return layer->find_legato_entry(layer->get_selected_legato()); }

    dsp::sampler::layer_audio* layer = nullptr;
};

TEST_F(AlternatesPage, TheEmptyEntriesHoldNothingAndTheMarkersNoListenerNorTag) {
    ASSERT_TRUE(open());
    for (int32_t entry : {84, 85, 90, 98, 104, 109, 276}) EXPECT_EQ(editor->controls[size_t(entry)], nullptr) << entry;
    for (int32_t entry = 121; entry <= 164; ++entry) EXPECT_EQ(editor->controls[size_t(entry)], nullptr) << entry;
    for (const int32_t entry : {102, 103}) {
        auto* marker = dynamic_cast<alternate_position*>(editor->controls[size_t(entry)]);
        ASSERT_NE(marker, nullptr) << entry;
        EXPECT_EQ(marker->getTag(), 0);
        EXPECT_EQ(marker->getListener(), nullptr);
        EXPECT_EQ((std::array<int32_t, 3>{marker->column_width, marker->row_height, marker->index}),
                  (std::array<int32_t, 3>{12, 20, entry - 102}));
        EXPECT_EQ(marker->marker_offset, CPoint(14, 1));
    }
}

// A press on a marker reaches no listener: nothing ever hears of tag 0 from it.
TEST_F(AlternatesPage, APressOnAMarkerReachesNobody) {
    open_page_3();
    struct counting_listener : VST::Controls::CVSTControlListener {
        void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl* c) override {
            tags.push_back(c->getTag());
        }
        std::vector<int32_t> tags;
    } heard;
    // Every control of the page tells this listener; the markers have none to tell.
    std::vector<platform::gui::CControl*> told;
    for (platform::gui::CView* v : editor->controls)
        if (auto* c = dynamic_cast<platform::gui::CControl*>(v); c && c->getListener()) {
            c->setListener(&heard);
            told.push_back(c);
        }
    for (const CPoint& at : {CPoint(320 + 17, 49 + 100), CPoint(320 + 556, 49 + 300)}) {
        driver.advance_ms(1000);
        driver.click(at.x, at.y);
        driver.drag({at, CPoint(at.x, at.y - 10)});
    }
    dispatch(effEditIdle);
    for (platform::gui::CControl* c : told) c->setListener(editor);
    EXPECT_TRUE(heard.tags.empty()) << heard.tags.size() << " changes heard";
}

// What the displays show at the values and defaults the page gives: the defaults through the
// default gesture, so that a default set before the display lay in its page would show.
TEST_F(AlternatesPage, TheDisplaysTextsAtTheirEndsAndDefaults) {
    open_page_3();
    enum action { set, by_default };
    const struct {
        int32_t tag;
        action what;
        float value;
        const char* shown;
    } rows[] = {
        // The alternates.
        {-91, set, 0.0f, "1"},
        {-91, set, 1.0f, "16"},
        {-99, set, 1.0f, "16"},
        {-170, by_default, 0, "30 ms"},
        {-171, by_default, 0, "30 ms"},
        {-93, by_default, 0, "30.000 s"},
        {-95, by_default, 0, "300 ms"},
        {-94, by_default, 0, "0 ms"},
        {-101, by_default, 0, "0 ms"},
        {-92, by_default, 0, "0 %"},
        {-93, set, 1.0f, "99.000 s"},
        {-170, set, 1.0f, "9.000 s"},
        // The legato entry: the signed ones at their middle, the lower limit of 2 ms.
        {-111, by_default, 0, "0.00 ms"},
        {-113, by_default, 0, "0.0 %"},
        {-117, by_default, 0, "0.0 %"},
        {-112, set, 0.0f, "2.00 ms"},
        {-115, set, 0.0f, "2.00 ms"},
        {-116, set, 0.0f, "2.00 ms"},
        {-110, by_default, 0, "50.00 ms"},
        {-112, by_default, 0, "35.00 ms"},
        {-116, by_default, 0, "40.00 ms"},
        {-111, set, 0.0f, "-9.000 s"},
        {-111, set, 1.0f, "9.000 s"},
        {-114, set, 100.0f / 99000, "100.0 ms"},
        {-119, set, 1.0f, "100.0 %"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " " + r.shown);
        VST::Controls::CVSTParamDisplayDeluxe* d = display(r.tag);
        ASSERT_NE(d, nullptr);
        d->setValue(0.77f);
        // No press here follows another as a double click.
        driver.advance_ms(1000);
        if (r.what == set) {
            d->setValue(r.value);
        } else {
            const CPoint c = centre(r.tag);
            driver.click(c.x, c.y, kLButton | kCommand);
        }
        EXPECT_EQ(shown_text(d), r.shown);
    }
}

TEST_F(AlternatesPage, TheAutomationButtonsCarryTheirItemsAndTheMenusFlags) {
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        bool kick;
        int32_t type, group, index;
        CPoint strip;
    } rows[] = {
        {-222, false, 12, 0, 0, {235, 154}},
        {-223, true, 12, 0, 1, {278, 154}},
        {-120, false, 13, 0, 0, {235, 154}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        const auto check = [&](auto* b) {
            ASSERT_NE(b, nullptr);
            const dsp::sampler::automation_item& t = b->target;
            EXPECT_EQ((std::array<int32_t, 3>{t.target_type, t.group_id, t.parameter}),
                      (std::array<int32_t, 3>{r.type, r.group, r.index}));
            EXPECT_EQ((std::array<float, 2>{t.minimum, t.maximum}), (std::array<float, 2>{0.0f, 1.0f}));
            // The press offers custom-control learning, not the panels' own entries.
            EXPECT_TRUE(b->offer_custom_learn);
            EXPECT_FALSE(b->offer_extended_entries);
            EXPECT_EQ(b->bitmap_offsets[0], r.strip);
        };
        if (r.kick)
            check(control<automation_kick_button>(r.tag));
        else
            check(control<automation_on_off_button>(r.tag));
    }
}

// The key menus show the selected alternate's and legato entry's keys and step one key for
// every 2 pixels of a vertical drag; the ghost key only opens its menu.
TEST_F(AlternatesPage, TheKeyMenusStepOneKeyPerTwoPixelsOfDrag) {
    open_page_3();
    const struct {
        int32_t tag;
        int32_t* key;
        int32_t before, after;
    } rows[] = {
        {-88, &alternate()->main_keys.lowest, 60, 65},
        {-89, &alternate()->main_keys.highest, 72, 77},
        {-96, &alternate()->counter_keys.lowest, 48, 50},  // never above the highest
        {-97, &alternate()->counter_keys.highest, 50, 55},
        {-107, &legato()->lowest_key, 40, 45},
        {-108, &legato()->highest_key, 80, 85},
        {-118, &legato()->ghost_key, 30, 30},
    };
    dispatch(effEditIdle);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        auto* menu = control<VST::Controls::vst_option_menu>(r.tag);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(*r.key, r.before);
        EXPECT_EQ(menu->text, VST::quendel::key_option_menu_ex::key_label(r.before));
        driver.advance_ms(1000);
        const CPoint c = centre(r.tag);
        // Ten pixels up, two at a time.
        driver.drag({c, CPoint(c.x, c.y - 2), CPoint(c.x, c.y - 4), CPoint(c.x, c.y - 6), CPoint(c.x, c.y - 8),
                     CPoint(c.x, c.y - 10)});
        menu->popup_pending = false;
        EXPECT_EQ(*r.key, r.after);
        dispatch(effEditIdle);
        EXPECT_EQ(menu->text, VST::quendel::key_option_menu_ex::key_label(r.after));
    }
}

// Each menu made for the page is held by its control alone once the construction is done.
TEST_F(AlternatesPage, EachKeyMenuIsHeldByItsControlAlone) {
    ASSERT_TRUE(open());
    for (const alternates_page::key_menu_row& r : alternates_page::key_menus()) {
        auto* menu = control<VST::Controls::vst_option_menu>(r.tag);
        ASSERT_NE(menu, nullptr) << r.tag;
        ASSERT_NE(menu->get_menu(), nullptr) << r.tag;
        EXPECT_EQ(menu->get_menu()->get_reference_count(), 1) << r.tag;
    }
    // The two editors' menus, each held by its button alone.
    platform::option_menu::menu* alternates = control<VST::Controls::dynamic_option_menu_ex>(-82)->get_menu();
    platform::option_menu::menu* legatos = control<VST::Controls::dynamic_option_menu_ex>(-105)->get_menu();
    EXPECT_NE(dynamic_cast<alternate_options*>(alternates), nullptr);
    EXPECT_NE(dynamic_cast<legato_section_edit_select*>(legatos), nullptr);
    for (platform::option_menu::menu* m : {alternates, legatos}) EXPECT_EQ(m->get_reference_count(), 1);
    // Each target choice over the menu of its target, showing "unused" before the first update.
    for (const alternates_page::section_choice_row& r : alternates_page::section_choices()) {
        auto* choice = control<VST::Controls::vst_option_menu>(r.tag);
        ASSERT_NE(choice, nullptr) << r.tag;
        auto* targets = dynamic_cast<legato_section_select*>(choice->get_menu());
        ASSERT_NE(targets, nullptr) << r.tag;
        EXPECT_EQ(targets->target_index, r.choice) << r.tag;
        EXPECT_EQ(targets->engine, &engine()) << r.tag;
        EXPECT_EQ(choice->text, "unused") << r.tag;
    }
}

TEST_F(AlternatesPage, TheStepListsShowSixteenRowsOfTwentyPixels) {
    ASSERT_TRUE(open());
    for (const alternates_page::step_list_row& r : alternates_page::step_lists()) {
        SCOPED_TRACE(r.tag);
        auto* list = control<step_edit>(r.tag);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->row_height, 20);
        EXPECT_EQ(list->getViewSize().height() / list->row_height, 16);
        EXPECT_EQ(list->getViewSize().height() % list->row_height, 0);
        EXPECT_EQ(list->index, r.index);
        EXPECT_EQ(list->get_bitmap(1), editor->get_bitmaps().get(8));
        EXPECT_EQ(list->bitmap_offsets[0], CPoint(27, 48));
        EXPECT_EQ(list->bitmap_offsets[1], CPoint(27, 68));
        // Its own section menu, for its own table.
        auto* sections = dynamic_cast<alternates_section_select*>(list->section_select.get());
        ASSERT_NE(sections, nullptr);
        EXPECT_EQ(sections->table_index, r.index);
        EXPECT_EQ(sections->get_reference_count(), 1);
    }
    // The markers stand beside them, row for row.
    for (const int32_t entry : {102, 103}) {
        const CRect m = editor->controls[size_t(entry)]->getViewSize();
        EXPECT_EQ(m.top, 88);
        EXPECT_EQ(m.bottom, 408);
    }
}

// The name fields show "edit me" before the first update and take 31 characters.
TEST_F(AlternatesPage, TheNameFieldsTakeThirtyOneCharacters) {
    open_page_3();
    for (const int32_t tag : {-83, -275}) {
        SCOPED_TRACE(tag);
        auto* field = control<VST::Controls::text_edit>(tag);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->get_text(), "edit me");
        // The fields show the layer from the first update on; the page's menus start the edit:
        // a rename, its name selected.
        editor->message(0x1000F, nullptr);
        if (tag == -83) editor->message(0x10011, reinterpret_cast<void*>(intptr_t(layer->get_selected_alternate())));
        else editor->message(0x1001A, reinterpret_cast<void*>(intptr_t(layer->get_selected_legato())));
        for (int i = 0; i < 40; ++i) driver.key('a');
        EXPECT_EQ(field->get_text(), std::string(31, 'a'));
        driver.key(0, VKEY_RETURN);
    }
    EXPECT_EQ(control<alternate_text_edit>(-83)->engine, &engine());
    EXPECT_EQ(control<legato_text_edit>(-275)->engine, &engine());
}

// -313 draws bitmap 2 from (1, 95) at the section page's list button's place; on, 15 rows down.
TEST_F(AlternatesPage, TheListButtonDrawsItsPictureAtTheSectionPagesButtonsPlace) {
    probe_skin probes(tmp, {2});
    open_page_3();
    const CRect section_page_button{522, 4, 568, 19};
    EXPECT_EQ(control<platform::gui::CView>(-313)->getViewSize(), section_page_button);
    const CPoint corner(page_origin.x + section_page_button.left, page_origin.y + section_page_button.top);
    EXPECT_EQ(driver.source_at(corner.x, corner.y), CPoint(1, 95));
    EXPECT_EQ(driver.source_at(corner.x + 45, corner.y + 14), CPoint(46, 109));
    control<platform::gui::CControl>(-313)->setValue(1.0f);
    driver.render();
    EXPECT_EQ(driver.source_at(corner.x, corner.y), CPoint(1, 110));
}

// Which picture the page's controls draw, through probe pictures of bitmaps 7 and 8.
TEST_F(AlternatesPage, TheControlsDrawTheirPicturesFromThePointsTheirRowsGive) {
    probe_skin probes(tmp, {7, 8});
    open_page_3();
    const struct {
        const char* what;
        CPoint in_page, source;
    } rows[] = {
        {"-82's own place", {5, 4}, {5, 4}},
        {"-83's well", {95, 5}, {95, 5}},
        {"-88's own place", {52, 44}, {52, 44}},
        {"-91's own place", {114, 44}, {114, 44}},
        {"-222, off", {430, 4}, {235, 154}},
        {"-223, at rest", {476, 4}, {278, 154}},
        {"-120, off", {526, 416}, {235, 154}},
        {"-106's own place", {321, 497}, {321, 497}},
        {"-274's own place", {321, 456}, {321, 456}},
        {"-118's own place", {200, 564}, {200, 564}},
        {"-110's own place", {75, 465}, {75, 465}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(driver.source_at(page_origin.x + r.in_page.x, page_origin.y + r.in_page.y), r.source) << r.what;
}

// Every picture a row of page 3 reads lies inside one region of its bitmap in the catalogue.
TEST(AlternatesPageSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace alternates_page;
    skin_regions skin;
    const auto own = [](const CRect& r) { return CPoint(r.left, r.top); };
    for (const display_row& r : displays()) {
        const std::string what = "display " + std::to_string(r.tag);
        skin.expect_inside(what, page_bitmap, skin.at(r.background_at.value_or(own(r.rect)), r.rect));
        skin.expect_inside(what, sheet_bitmap, skin.at(display_edit_look, r.rect));
        skin.expect_inside(what, sheet_bitmap, skin.at(display_second_look, r.rect));
    }
    for (const key_menu_row& r : key_menus()) {
        const std::string what = "key menu " + std::to_string(r.tag);
        skin.expect_inside(what, page_bitmap, skin.at(own(r.rect), r.rect));
        skin.expect_inside(what, sheet_bitmap, skin.at(key_pressed_look, r.rect));
    }
    for (const section_choice_row& r : section_choices()) {
        const std::string what = "section choice " + std::to_string(r.tag);
        skin.expect_inside(what, page_bitmap, skin.at(r.background_at, r.rect));
        skin.expect_inside(what, sheet_bitmap, skin.at(section_pressed_look, r.rect));
    }
    for (const automation_button_row& r : automation_buttons())
        skin.expect_inside("button " + std::to_string(r.tag), sheet_bitmap, skin.at(r.strip_at, r.rect, 2));
    for (const options_button_row& r : options_buttons())
        skin.expect_inside("options " + std::to_string(r.tag), page_bitmap, skin.at(own(r.rect), r.rect));
    for (const step_list_row& r : step_lists()) {
        const std::string what = "step list " + std::to_string(r.tag);
        // One row of the list's width.
        const CRect row(0, 0, r.rect.width(), step_row_height);
        skin.expect_inside(what, sheet_bitmap, skin.at(step_row_look, row));
        skin.expect_inside(what, sheet_bitmap, skin.at(step_highlight_look, row));
        skin.expect_inside(what, page_bitmap, skin.at(own(r.rect), r.rect));
    }
    for (const marker_row& r : markers()) {
        const std::string what = "marker " + std::to_string(r.entry);
        skin.expect_inside(what, sheet_bitmap, skin.at(marker_column_look, r.rect));
        skin.expect_inside(what, sheet_bitmap, skin.at(marker_look, CRect(0, 0, marker_width, step_row_height)));
    }
    for (const name_field_row& r : name_fields()) {
        const std::string what = "name " + std::to_string(r.tag);
        skin.expect_inside(what, page_bitmap, skin.at(own(r.rect), r.rect));
        skin.expect_inside(what, sheet_bitmap, skin.at(r.edit_look, r.rect));
    }
    skin.expect_inside("list button", 2, skin.at(list_button_look, list_button_rect, 2));
    EXPECT_GT(skin.checked(), 80);
}

// Drawing page 3 uses only pictures of the bitmap cache, loaded from the generated skin, and
// its own two among them.
TEST_F(AlternatesPage, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    open_page_3();
    skin_regions skin;
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.catalogue().bitmaps())
        ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    driver.render();
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {2u, 7u, 8u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 3 with a layer, its alternate and legato entry, in the tall and the short window.
TEST_F(AlternatesPage, ReviewPicturesOfPage3InBothWindows) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        open_page_3();
        for (int i = 0; i < 3; ++i) {
            driver.advance_ms(100);
            dispatch(effEditIdle);
        }
        driver.render();
        EXPECT_TRUE(driver.save_png(folder + (tall ? "/page_3_tall.png" : "/page_3_short.png")));
        dispatch(effEditClose);
    }
}

} // namespace alternates_page_tests
