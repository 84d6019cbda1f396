// The left column and page 0's level displays as the construction builds them: their
// bindings, their texts and values, what they read of the project, the pictures they draw and
// the lamps' timing; the skin's regions for their pictures; the review pictures.
#include "editor/core/construct_left_column.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "construction_test_support.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/peak_lamp.h"
#include "controls/vu_meter.h"
#include "engine/layer/layer_audio.h"
#include "gui/bitmap_recorder.h"

namespace left_column_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::kCommand;
using platform::gui::kLButton;

class LeftColumn : public ::testing::Test, public standard_editor {
protected:
    VST::Controls::CVSTParamDisplayDeluxe* display(int32_t tag) const {
        return control<VST::Controls::CVSTParamDisplayDeluxe>(tag);
    }
    std::string text(int32_t tag) const { return shown_text(display(tag)); }
    // The control's centre in the window.
    CPoint centre(int32_t tag) const {
        const CRect r = control<platform::gui::CView>(tag)->getFrameRect();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void default_gesture(int32_t tag) {
        const CPoint c = centre(tag);
        driver.click(c.x, c.y, kLButton | kCommand);
    }
    // One update pass of 100 ms.
    void pass() {
        driver.advance_ms(100);
        dispatch(effEditIdle);
    }
};

TEST_F(LeftColumn, TheBoundControlsCarryTheirTargetsAndNothingElse) {
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        int32_t type, group, index;
    } rows[] = {
        {-2, 9, 0, 0},   {-3, 9, 0, 1},   {-4, 9, 0, 2},   {-17, 9, 0, 22},  {-18, 9, 0, 4},
        {-19, 9, 0, 19}, {-20, 9, 0, 20}, {-22, 9, 0, 21}, {-447, 9, 0, 23},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        auto* bound = control<automation_param_display>(r.tag);
        ASSERT_NE(bound, nullptr);
        const dsp::sampler::automation_item& t = bound->target;
        EXPECT_EQ((std::array<int32_t, 3>{t.target_type, t.group_id, t.parameter}),
                  (std::array<int32_t, 3>{r.type, r.group, r.index}));
        EXPECT_EQ(t.minimum, 0.0f);
        EXPECT_EQ(t.maximum, 1.0f);
        EXPECT_EQ((std::array<int32_t, 8>{t.source_number, t.id, t.kind, t.set_index, t.layer_id, t.section_id,
                                          t.address, int32_t(t.flags)}),
                  (std::array<int32_t, 8>{}));
        EXPECT_EQ(t.curve, 0.0f);
    }
    // The plain displays carry none.
    for (int32_t tag : {-15, -16, -23, -24, -74, -262, -289, -290, -298, -299, -322, -324, -333, -334})
        EXPECT_EQ(control<automation_param_display>(tag), nullptr) << tag;
}

// What the displays show right after the construction, after the default gesture and at the
// values the rows name.
TEST_F(LeftColumn, TheDisplaysTextsAtTheirDefaultsEndsAndSteps) {
    add_layer();
    ASSERT_TRUE(open());
    enum action { set, gesture, step, drag_up };
    const struct {
        int32_t tag;
        action what;
        float value;  // set: the value; step: the steps
        const char* shown;
    } rows[] = {
        {-2, set, 0.0f, "-120.0 dB"},    {-2, gesture, 0, "0.0 dB"},       {-2, set, 1.0f, "12.0 dB"},
        {-3, set, 0.0f, "100 L"},        {-3, set, 0.5f, "< C >"},         {-3, set, 1.0f, "100 R"},
        {-4, gesture, 0, "0.00 st"},     {-4, drag_up, 0, "+1.00 st"},     {-15, gesture, 0, "0"},
        {-23, gesture, 0, "0"},          {-16, gesture, 0, "127"},         {-24, gesture, 0, "127"},
        {-22, gesture, 0, "0 st"},       {-22, step, 1, "+1 st"},          {-17, set, 0.0f, "0.00 ms"},
        {-17, set, 0.02f, "100.0 ms"},   {-17, set, 1.0f, "5.000 s"},      {-17, set, 9999.0f / 500000, "99.99 ms"},
        {-17, step, 1, "100.0 ms"},      {-17, step, 1, "100.1 ms"},       {-17, step, -1, "99.99 ms"},
        {-262, gesture, 0, "# 64"},      {-262, set, 0.0f, "off"},         {-262, set, 1.0f / 128, "# 0"},
        {-262, set, 1.0f, "# 127"},      {-447, set, 0.5f, "0 vel"},       {-447, set, 1.0f, "+127 vel"},
        {-447, set, 0.0f, "-127 vel"},   {-333, set, 119.0f / 998, "120.000"}, {-333, set, 0.0f, "1.000"},
        {-333, set, 1.0f, "999.000"},    {-334, set, 120.0f, "120.000"},
    };
    // Right after the construction, before any update.
    EXPECT_EQ(text(-333), "120.000");
    EXPECT_EQ(text(-334), "120.000");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " " + r.shown);
        VST::Controls::CVSTParamDisplayDeluxe* d = display(r.tag);
        ASSERT_NE(d, nullptr);
        // No press here follows another as a double click.
        driver.advance_ms(1000);
        switch (r.what) {
        case set: d->setValue(r.value); break;
        case gesture: default_gesture(r.tag); break;
        case step: d->step_value(double(r.value)); break;
        case drag_up: {
            const CPoint c = centre(r.tag);
            driver.drag({c, CPoint(c.x, c.y - 2)});
            break;
        }
        }
        EXPECT_EQ(text(r.tag), r.shown);
    }
}

// The idle pass writes the project's output levels into the panel's meters.
TEST_F(LeftColumn, TheIdlePassWritesTheOutputLevelsIntoTheMeters) {
    ASSERT_TRUE(open());
    for (int32_t tag : {-292, -293}) {
        auto* meter = control<VST::quendel::vu_meter>(tag);
        ASSERT_NE(meter, nullptr) << tag;
        EXPECT_TRUE(meter->meter_on) << tag;
        meter->setValue(0.7f);
    }
    dispatch(effEditIdle);
    // A project that plays nothing: both sides at 0.
    EXPECT_EQ(value(-292), current().get_output_level(0));
    EXPECT_EQ(value(-293), current().get_output_level(1));
    EXPECT_EQ(value(-292), 0.0f);
}

// The search field takes 31 characters and no more.
TEST_F(LeftColumn, TheSearchFieldTakesThirtyOneCharactersAndNoMore) {
    ASSERT_TRUE(open());
    auto* field = control<VST::quendel::search_text_edit>(-329);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->search_owner, &engine());
    field->set_text("");
    const CPoint c = centre(-329);
    driver.click(c.x, c.y);
    for (int i = 0; i < 40; ++i) driver.key('a');
    EXPECT_EQ(field->get_text(), std::string(31, 'a'));
}

// The project's volume, pitch, reference pitch and layer set as the column reads them, each held
// to what a control can show.
TEST_F(LeftColumn, TheProjectsValuesAreHeldBeforeTheyReachTheControls) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float volume_db, transpose, reference_pitch;
        int32_t layer_set;
        float volume, pitch, hertz, set;
        const char* volume_text;
        const char* pitch_text;
        const char* hertz_text;
    } rows[] = {
        {"a new project", 0, 0, 440, 0, 120.0f / 132, 0.5f, 0.5f, 0, "0.0 dB", "0.00 st", "440.00 Hz"},
        {"below the ranges", -130, 1.5f, 380, 3, 0, 61.5f / 120, 0, 0.2f, "-120.0 dB", "+1.50 st", "380.00 Hz"},
        {"at the tops", 12, -60, 500, 15, 1, 0, 1, 1, "12.0 dB", "-60.00 st", "500.00 Hz"},
        {"not a number", nan, nan, nan, 40, 0, 0, 0, 1, "-120.0 dB", "-60.00 st", "380.00 Hz"},
        // The project holds an infinite value to its range itself.
        {"infinite", inf, -inf, inf, -5, 1, 0, 1, 0, "12.0 dB", "-60.00 st", "500.00 Hz"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        project::values values;
        values.volume_db = r.volume_db;
        values.transpose = r.transpose;
        values.reference_pitch = r.reference_pitch;
        install_project(engine(), values).set_selected_multi(r.layer_set);
        ASSERT_TRUE(open());
        EXPECT_FLOAT_EQ(value(-289), r.volume);
        EXPECT_FLOAT_EQ(value(-290), r.pitch);
        EXPECT_FLOAT_EQ(value(-322), r.hertz);
        EXPECT_FLOAT_EQ(value(-300), r.set);
        EXPECT_EQ(text(-289), r.volume_text);
        EXPECT_EQ(text(-290), r.pitch_text);
        EXPECT_EQ(text(-322), r.hertz_text);
        EXPECT_FLOAT_EQ(display(-289)->getDefaultValue(), 0.9090909f);
        dispatch(effEditClose);
    }
}

// The engine's critical section is free again whenever the construction goes on making views.
TEST_F(LeftColumn, NoEngineLockIsHeldWhileTheViewsAreMade) {
    std::atomic<int> held{0};
    const auto free_from_another_thread = [&] {
        std::thread other([&] {
            if (engine().get_critical_section().try_enter())
                engine().get_critical_section().leave();
            else
                ++held;
        });
        other.join();
    };
    editor->construction_areas = {[&](construction_plan&) { free_from_another_thread(); }, construct_left_column,
                                  [&](construction_plan&) { free_from_another_thread(); }, construct_top_bar,
                                  [&](construction_plan&) { free_from_another_thread(); }};
    ASSERT_TRUE(open());
    EXPECT_EQ(held.load(), 0);
}

// Which picture each control draws, through probe pictures of bitmaps 1 and 2.
TEST_F(LeftColumn, TheControlsDrawTheirPicturesFromThePointsTheirRowsGive) {
    probe_skin probes(tmp, {1, 2});
    // Layer set 0 selected, layer set 1 with a layer of its own.
    auto set = std::make_unique<dsp::sampler::multi>(current().get_host_objects());
    set->append_layer(std::make_unique<dsp::sampler::layer_audio>("in set 1", 0));
    engine().replace_layer_set(1, std::move(set));
    ASSERT_TRUE(open());
    driver.render();
    const struct {
        const char* what;
        CPoint window, source;
    } rows[] = {
        {"-54 off", {37, 399}, {374, 1}},
        {"-303 dark", {61, 216}, {61, 95}},
        {"-15's field of the strip", {57, 381}, {57, 381}},
        {"-300 cell 0, the selected set", {216, 100}, {100, 143}},
        {"-300 cell 1, a set with layers", {227, 100}, {199, 143}},
        {"-300 cell 2, an empty set", {238, 100}, {34, 143}},
        {"-300 cell 9", {227, 115}, {23, 158}},
        {"-292, unlit", {11, 43}, {25, 1}},
        {"-293, unlit", {11, 49}, {25, 7}},
        {"-329's look", {210, 26}, {91, 111}},
        {"-420's field", {11, 559}, {11, 559}},
    };
    for (const auto& r : rows) EXPECT_EQ(driver.source_at(r.window.x, r.window.y), r.source) << r.what;
    control<platform::gui::CControl>(-54)->setValue(1.0f);
    control<platform::gui::CControl>(-303)->setValue(1.0f);
    driver.render();
    EXPECT_EQ(driver.source_at(37, 399), CPoint(374, 16)) << "-54 on";
    EXPECT_EQ(driver.source_at(61, 216), CPoint(61, 110)) << "-303 lit";
}

TEST_F(LeftColumn, TheLampsHoldAndFallAsTheirConstantsSay) {
    ASSERT_TRUE(open());
    auto* warning = control<VST::Controls::CVSTPeakMeter>(-303);
    auto* notes = control<VST::Controls::CVSTPeakMeter>(-408);
    ASSERT_NE(warning, nullptr);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ((std::array<int32_t, 4>{warning->frame_count, warning->frame_height, warning->hold_time, warning->fall_time}),
              (std::array<int32_t, 4>{2, 15, 500, 1010}));
    EXPECT_EQ((std::array<int32_t, 4>{notes->frame_count, notes->frame_height, notes->hold_time, notes->fall_time}),
              (std::array<int32_t, 4>{2, 15, 10, 100}));
    EXPECT_FLOAT_EQ(warning->fall_step, 0.1f);
    EXPECT_FLOAT_EQ(notes->fall_step, 1.0f);

    warning->setValue(1.0f);
    notes->setValue(1.0f);
    driver.render();
    pass();
    EXPECT_EQ(notes->getValue(), 0.0f) << "the note lamp, one pass on";
    for (int i = 2; i <= 5; ++i) pass();
    EXPECT_EQ(warning->getValue(), 1.0f) << "five passes on";
    for (int i = 6; i <= 14; ++i) pass();
    EXPECT_GT(warning->getValue(), 0.0f) << "fourteen passes on";
    pass();
    EXPECT_EQ(warning->getValue(), 0.0f) << "ten passes after the hold";
}

// Every picture a row of the left column draws lies inside one region of its bitmap in the
// skin catalogue.
TEST(LeftColumnSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::left_column;
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    int32_t checked = 0;
    const auto inside = [&](const std::string& what, uint32_t bitmap, const CRect& part) {
        SCOPED_TRACE(what + ", bitmap " + std::to_string(bitmap));
        ++checked;
        const quendel::skin::bitmap_entry* b = skin.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        // A region drawn for the picture, not a panel under a whole sheet or column; on a page's
        // own picture (28) the page's panels are the pictures.
        const auto area = [](const CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   CRect(r.footprint()).bound(part) == part &&
                   (bitmap == 28 || area(r.footprint()) <= 4 * area(part));
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size, platform::gui::CCoord rows = 1) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height() * rows);
    };
    for (const display_row& r : displays()) {
        const std::string what = "display " + std::to_string(r.tag);
        inside(what, r.background.bitmap, at(r.background.at, r.rect));
        for (const picture& p : {r.second, r.third, r.extra})
            if (p.bitmap != 0) inside(what, p.bitmap, at(p.at, r.rect));
        if (r.extra_at) inside(what, r.second.bitmap, at(*r.extra_at, r.rect));
    }
    for (const menu_row& r : menus()) {
        const std::string what = "menu " + std::to_string(r.tag);
        inside(what, r.background.bitmap, at(r.background.at, r.rect));
        inside(what, r.pressed_bitmap, at(r.hover_at.value_or(r.background.at), r.rect));
    }
    for (const button_row& r : buttons())
        inside("button " + std::to_string(r.tag), r.strip.bitmap,
               CRect(r.strip.at.x, r.strip.at.y, r.strip.at.x + r.rect.width(), r.strip.at.y + 2 * r.image_height));
    for (const lamp_row& r : lamps())
        inside("lamp " + std::to_string(r.tag), r.strip.bitmap,
               CRect(r.strip.at.x, r.strip.at.y, r.strip.at.x + r.rect.width(),
                     r.strip.at.y + r.images * r.image_height));
    for (const meter_row& r : meters()) {
        inside("meter " + std::to_string(r.tag), r.unlit.bitmap, at(r.unlit.at, r.rect));
        inside("meter " + std::to_string(r.tag), r.unlit.bitmap,
               at(CPoint(r.unlit.at.x, r.unlit.at.y + r.lit_offset), r.rect));
    }
    for (const CPoint& look : {layer_set_empty, layer_set_selected, layer_set_used})
        inside("layer-set looks", 2, at(look, layer_set_rect));
    inside("search field", 2, at(search_look, search_rect));
    inside("search field, editing", 2, at(search_editing_look, search_rect));
    inside("layer picture", 1, at(picture_field, picture_rect));
    inside("layer pictures", layer_pictures_bitmap, CRect(0, 0, picture_rect.width(), picture_rect.height()));
    // The page tabs' two strips.
    inside("page tabs", 2, CRect(1, 52, 572, 71));
    inside("page tabs, shown", 2, CRect(1, 71, 572, 90));
    EXPECT_GT(checked, 100);
}

// Drawing the editor uses only pictures of the bitmap cache, loaded from the generated skin.
TEST_F(LeftColumn, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    add_layer();
    ASSERT_TRUE(open());
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    driver.render();
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {1u, 2u, 28u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 0 with the left column and the top bar, in the tall and the short window.
TEST_F(LeftColumn, ReviewPicturesOfTheLeftColumnInBothWindows) {
    add_layer();
    std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/construction");
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        for (int i = 0; i < 3; ++i) pass();
        driver.render();
        const std::string name = tall ? "left_column_tall.png" : "left_column_short.png";
        EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/construction/" + name));
        dispatch(effEditClose);
    }
}

} // namespace left_column_tests
