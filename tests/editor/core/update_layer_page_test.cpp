// The layer page update: the strip's knobs and displays with their laws, the custom-control
// names on the eight pages, the page shown, and the automation addresses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "controls/option_menu_control.h"
#include "editor/core/construct_custom_pages.h"
#include "editor/core/main_view.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "gui_support/menu_responder.h"
#include "update_fixture.h"

namespace layer_page_tests {

using namespace update_test;
namespace pages = VST::quendel::custom_pages;

class LayerPageUpdate : public ::testing::Test, public update_editor {
protected:
    // Every visible entry of the eight pages.
    std::vector<int32_t> shown_entries() const {
        std::vector<int32_t> out;
        for (int32_t base : pages::page_bases)
            for (int32_t e = base; e < base + pages::entries_per_page; ++e)
                if (shown(-e)) out.push_back(e);
        return out;
    }
};

TEST_F(LayerPageUpdate, TheVolumeKnobTurnsOnACubeLawAndTheFilterKnobOnAFourthRootLaw) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        float volume_in, volume_db, volume_display, volume_knob;
    } volumes[] = {{0.0f, -120.0f, 0.0f, 0.0f}, {1.0f, 12.0f, 1.0f, 1.0f}, {0.5f, -54.0f, 0.5f, 0.125f}};
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.volume_db);
        set_layer_value(layer, 0, 0, v.volume_in);
        ASSERT_NEAR(layer->get_volume_db(), v.volume_db, 0.01f);
        editor->update_layer_page();
        EXPECT_NEAR(value(-2), v.volume_display, 1e-4f);
        EXPECT_NEAR(value(-498), v.volume_knob, 1e-4f);
    }
    const struct {
        float in, hz, display, knob;
    } frequencies[] = {{0.0f, 100.0f, 0.0f, 0.0f}, {1.0f, 20000.0f, 1.0f, 1.0f}, {0.25f, 5075.0f, 0.25f, 0.70711f}};
    for (const auto& f : frequencies) {
        SCOPED_TRACE(f.hz);
        set_layer_value(layer, 1, 0, f.in);
        ASSERT_NEAR(layer->get_filter().get_frequency(), f.hz, 0.5f);
        editor->update_layer_page();
        EXPECT_NEAR(value(-506), f.display, 1e-4f);
        EXPECT_NEAR(value(-502), f.knob, 1e-4f);
    }
}

TEST_F(LayerPageUpdate, CustomControlNamesGoToTheirPagesAndOnlyTheChosenPageShows) {
    layer_audio* layer = add_layer();
    for (int32_t k = 0; k < layer_audio::custom_control_count; ++k) layer->set_custom_control_name(k, numbered("cc ", k));
    layer->set_custom_control_page(5);
    ASSERT_TRUE(open());
    EXPECT_EQ(text(-739), "cc 45");
    EXPECT_EQ(text(-715), "cc 37");
    EXPECT_EQ(text(-610), "cc 0");
    EXPECT_EQ(text(-981), "cc 127");
    std::vector<int32_t> expected;
    for (int32_t e = 870; e <= 909; ++e) expected.push_back(e);
    EXPECT_EQ(shown_entries(), expected);
    // A page past the last one shows none of the eight.
    layer->set_custom_control_page(40);
    editor->update_layer_page();
    EXPECT_TRUE(shown_entries().empty());
}

TEST_F(LayerPageUpdate, TheAutomationAddressesNameTheLayer) {
    const struct {
        int32_t tag;
        int32_t type, group, number;
        float curve;
    } rows[] = {
        {-2, 9, 0, 0, 2.0f},   {-498, 9, 0, 0, 2.0f},  {-3, 9, 0, 1, 0.0f},    {-499, 9, 0, 1, 0.0f},
        {-505, 9, 0, 3, 0.0f}, {-509, 9, 0, 27, 0.0f}, {-506, 9, 1, 0, -3.0f}, {-502, 9, 1, 0, -3.0f},
        {-510, 9, 1, -1, 0.0f}, {-516, 9, 1, 2, 0.0f}, {-504, 9, 2, 6, 0.0f},  {-511, 9, 2, -1, 0.0f},
        {-618, 10, 0, 0, 0.0f}, {-625, 10, 0, 7, 0.0f}, {-634, 10, 0, 8, 0.0f}, {-641, 10, 0, 15, 0.0f},
    };
    current().set_selected_multi(4);
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        const automation_item a = target(r.tag);
        EXPECT_EQ(a.target_type, r.type);
        EXPECT_EQ(a.set_index, 4);
        EXPECT_EQ(a.layer_id, layer->get_id());
        EXPECT_EQ(a.group_id, r.group);
        EXPECT_EQ(a.parameter, r.number);
        EXPECT_EQ(a.curve, r.curve);
        EXPECT_EQ(a.maximum, 1.0f);
    }
}

TEST_F(LayerPageUpdate, TwoSelectedLayersShowNothingAndKeepTheAddresses) {
    layer_audio* first = add_layer();
    first->set_custom_control_name(3, "growl");
    first->set_custom_control_page(2);
    ASSERT_TRUE(open());
    add_layer(false)->set_selected(true);
    editor->update_layer_page();
    for (int32_t tag : {-2, -498, -3, -499, -4, -500, -501, -505, -502, -506, -503, -507, -504, -508})
        EXPECT_EQ(value(tag), -2.0f) << tag;
    EXPECT_EQ(text(-613), "");
    EXPECT_EQ(shown_entries().front(), 610);
    EXPECT_EQ(target(-2).layer_id, first->get_id());
    EXPECT_EQ(target(-618).layer_id, first->get_id());
}

// The page menu chooses the layer's custom-control page, which is not the page the main view
// shows: the tabs, a full update and a page kept per layer leave it as chosen, and the menu's
// text names the page shown.
TEST_F(LayerPageUpdate, TheChosenCustomPageOutlivesThePageTabsAndTheUpdates) {
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    add_layer();
    ASSERT_TRUE(open());
    const auto click = [&](const CRect& r, platform::gui::CCoord x) {
        driver.advance_ms(1000);  // no two clicks make a double click
        driver.click(r.left + x, (r.top + r.bottom) / 2);
        dispatch(effEditIdle);
    };
    // The tabs' left edges in the page switch; the tab of page n is the n-th.
    const int32_t tab_bounds[] = {0, 74, 140, 202, 295, 323, 389, 437, 529, 571};
    const auto tab = [&](int32_t page) {
        const CRect r = control<platform::gui::CView>(-302)->getFrameRect();
        click(r, (tab_bounds[page] + tab_bounds[page + 1]) / 2);
    };
    const auto choose = [&](const std::string& item) {
        responder.choose(item);
        const CRect r = control<platform::gui::CView>(-790)->getFrameRect();
        click(r, r.width() / 2);
    };
    const auto menu_text = [&] {
        dispatch(effEditIdle);
        return control<VST::Controls::vst_option_menu>(-790)->text;
    };
    const auto page_entries = [](int32_t page) {
        std::vector<int32_t> out;
        for (int32_t e = pages::page_bases[std::size_t(page)]; e < pages::page_bases[std::size_t(page)] + 40; ++e)
            out.push_back(e);
        return out;
    };

    choose("page 5");
    EXPECT_EQ(shown_entries(), page_entries(4));
    EXPECT_EQ(menu_text(), "page 5");
    const struct {
        const char* step;
        int32_t tab;
    } visits[] = {{"the mixer and back", 6}, {"the sections and back", 1}, {"the browser and back", 5}};
    for (const auto& v : visits) {
        SCOPED_TRACE(v.step);
        tab(v.tab);
        EXPECT_EQ(editor->main_view->get_page(), v.tab);
        tab(0);
        EXPECT_EQ(editor->main_view->get_page(), 0);
        // What the layer keeps shows again at the next full update.
        editor->full_gui_update();
        EXPECT_EQ(shown_entries(), page_entries(4));
        EXPECT_EQ(menu_text(), "page 5");
    }
    // With a page kept per layer, a custom page is no main page to go to.
    current().set_flags(current().get_flags() | project::flag_edit_page_per_layer);
    choose("page 4");
    editor->message(0x1000F, nullptr);
    EXPECT_EQ(editor->main_view->get_page(), 0);
    EXPECT_EQ(shown_entries(), page_entries(3));
    EXPECT_EQ(menu_text(), "page 4");
}

// A custom button given a note in its automation menu plays it at its first click, as a new
// custom control does: the note on at the press, the note off when it is switched off again.
TEST_F(LayerPageUpdate, ACustomButtonGivenANotePlaysIt) {
    layer_audio* layer = add_layer();
    ASSERT_TRUE(open());
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    const CRect r = control<platform::gui::CView>(-634)->getFrameRect();
    const CPoint c((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    responder.choose("note ( -- ) / C / C 3");
    driver.click(c.x, c.y, platform::gui::kRButton);
    dispatch(effEditIdle);
    ASSERT_TRUE(responder.unresolved().empty()) << responder.last_menu();
    EXPECT_EQ(layer->get_custom_control(8).note, 60);
    for (const uint8_t status : {uint8_t(0x90), uint8_t(0x80)}) {
        SCOPED_TRACE(int(status));
        driver.advance_ms(1000);
        driver.click(c.x, c.y);
        dispatch(effEditIdle);
        layer->route_pending(64);
        ASSERT_EQ(layer->get_pending().size(), 1u);
        EXPECT_EQ(layer->get_pending().begin()->status(), status);
        EXPECT_EQ(layer->get_pending().begin()->data1(), 60);
        layer->dispatch_pending(64);
    }
}

// The custom controls' page 5 with its names, as the layer chose it.
TEST_F(LayerPageUpdate, ReviewPictureOfNamedCustomControlsOnPageFive) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/update";
    std::filesystem::create_directories(folder);
    layer_audio* layer = add_layer();
    const char* names[] = {"Cutoff", "Drive", "Air", "Body", "Width", "Hall", "Attack", "Release",
                           "Mute", "Legato", "Pedal", "Octave", "Hold", "Chord", "Latch", "Dry"};
    for (int32_t j = 0; j < 16; ++j) layer->set_custom_control_name(80 + j, names[j]);
    layer->set_custom_control_page(5);
    current().set_edit_page(0);
    ASSERT_TRUE(open());
    driver.render();
    EXPECT_TRUE(driver.save_png(folder + "/layer_page_custom_page_5.png"));
}

} // namespace layer_page_tests
