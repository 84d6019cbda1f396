// The mixer page as the construction builds it: the row of channel strips in the channel
// panel with its ground and scroll bar, what it keeps for its strips, the mixer listener that
// follows it and lets go of it at the close, the page's left panel, the skin's regions for its
// pictures and the review pictures.
#include "editor/core/construct_mixer_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "construction_test_support.h"
#include "editor/mixer/channel_edit_view.h"
#include "engine/layer/layer_audio.h"
#include "plugin/global_settings.h"

namespace mixer_page_tests {

using namespace construction_test;
using namespace VST::quendel;

class MixerPage : public ::testing::Test, public standard_editor {
protected:
    channel_edit_view* row() const { return dynamic_cast<channel_edit_view*>(editor->controls.at(240)); }
    void show_page_6() {
        current().set_edit_page(6);
        editor->full_gui_update();
        // Without a single layer the update shows page 0: the mixer's tab is chosen then.
        editor->main_view->set_page(6);
        dispatch(effEditIdle);
        driver.render();
    }
};

TEST_F(MixerPage, TheChannelRowLiesInTheChannelPanelWithItsGroundAndItsBar) {
    probe_skin probes(tmp, {31});
    ASSERT_TRUE(open());
    channel_edit_view* r = row();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getParentView(), editor->channel_panel);
    EXPECT_EQ(r->getViewSize(), mixer_page::channel_row_rect);
    EXPECT_EQ(r->getBackground(), editor->get_bitmaps().get(31));
    EXPECT_EQ(r->get_background_origin(), CPoint(6, 221));
    EXPECT_EQ(r->getTag(), 0);
    EXPECT_EQ(r->getListener(), nullptr);
    EXPECT_EQ(r->get_engine(), &engine());
    // Kept by the editor and by the mixer listener.
    EXPECT_EQ(editor->channel_strips, r);
    EXPECT_EQ(editor->mixer_listener.view, r);
    // The bar along the bottom, over the row's width: nothing scrolls without strips.
    VST::Controls::dynamic_slider& bar = r->get_scroll_bar();
    EXPECT_EQ(bar.getViewSize(), mixer_page::channel_row_bar);
    EXPECT_EQ(bar.getListener(), &editor->mixer_listener);
    EXPECT_EQ(bar.getTag(), 1);
    EXPECT_TRUE(bar.is_horizontal());
    EXPECT_EQ((std::array<int64_t, 4>{bar.info.first_position, bar.info.end_position, bar.info.positions_per_page,
                                      bar.info.position}),
              (std::array<int64_t, 4>{0, 571, 571, 0}));
    EXPECT_EQ(bar.getBackground(), editor->get_bitmaps().get(31));
    EXPECT_EQ(bar.bitmap_offsets[0], mixer_page::channel_row_bar_ground);

    // The ground as the row draws it in the wide layout the layer's option 0x20 asks for: the
    // row at (6, 221) of the window, bitmap 31 from (6, 221), so the picture lies where the
    // window shows it; in the narrow one the row at (321, 221) draws it from (321, 221).
    dsp::sampler::layer_audio* layer = add_layer();
    layer->set_flags(0x20);
    show_page_6();
    EXPECT_EQ(driver.source_at(331, 231), CPoint(331, 231));
    EXPECT_EQ(driver.source_at(700, 400), CPoint(700, 400));
    layer->clear_flags(0x20);
    show_page_6();
    // Right of the strips, which start at the row's left edge.
    EXPECT_EQ(driver.source_at(650, 231), CPoint(650, 231));
    EXPECT_EQ(driver.source_at(700, 400), CPoint(700, 400));
}

// What the row keeps for each strip it will build: the output counts of the settings held to
// what an output menu can offer, and the strip's own effect column.
TEST_F(MixerPage, TheRowKeepsWhatItsStripsAreBuiltFrom) {
    const struct {
        int32_t mono, stereo;
        int32_t kept_mono, kept_stereo;
    } rows[] = {{0, 1, 0, 1}, {4, 8, 4, 8}, {70, -3, 64, 0}, {64, 64, 64, 64}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.mono) + " mono, " + std::to_string(r.stereo) + " stereo");
        editor->settings.mono_outputs = r.mono;
        editor->settings.stereo_outputs = r.stereo;
        ASSERT_TRUE(open());
        const channel_strip_parameters& p = row()->get_context().parameters;
        EXPECT_EQ((std::array<int32_t, 2>{p.mono_outputs, p.stereo_outputs}),
                  (std::array<int32_t, 2>{r.kept_mono, r.kept_stereo}));
        EXPECT_EQ(p.engine, &engine());
        EXPECT_EQ(p.listener, editor);
        EXPECT_EQ(p.effect_scroll_bar.rect, CRect(334, 1, 343, 382));
        EXPECT_EQ(p.effect_scroll_bar.background, editor->get_bitmaps().get(12));
        EXPECT_EQ(p.effect_scroll_bar.handle, editor->get_bitmaps().get(2));
        EXPECT_EQ(p.effect_scroll_bar.background_offset, CPoint(563, 211));
        EXPECT_EQ(p.effect_views.view_rect, CRect(0, 0, 306, 18));
        EXPECT_EQ(p.effect_views.bitmaps.numbers, fx_view_bitmap_numbers);
        EXPECT_EQ(p.effect_views.header_bitmap, editor->get_bitmaps().get(44));
        EXPECT_EQ(p.effect_views.automation_menu, editor->shared_menus.get_automation_options());
        EXPECT_TRUE(row()->get_strips().empty());
        EXPECT_TRUE(row()->cursors_at_head());
        dispatch(effEditClose);
    }
}

// The mixer listener follows the row while it exists: a scroll after the close reaches nothing,
// and the next opening sets it again.
TEST_F(MixerPage, TheMixerListenerLetsGoOfTheRowAtTheClose) {
    ASSERT_TRUE(open());
    channel_edit_view* r = row();
    editor->mixer_listener.valueChanged(nullptr, &r->get_scroll_bar());
    EXPECT_EQ(r->get_layout_end(), 565);
    dispatch(effEditClose);
    EXPECT_EQ(editor->mixer_listener.view, nullptr);
    EXPECT_EQ(editor->channel_strips, nullptr);
    editor->mixer_listener.valueChanged(nullptr, nullptr);
    ASSERT_TRUE(open());
    EXPECT_EQ(editor->mixer_listener.view, row());
}

// Page 6 shows its left panel beside the row with no layer, and with a layer whose flag 0x20 is
// set; else the usual left side.
TEST_F(MixerPage, ThePageShowsItsLeftPanelWithoutALayerOrWithTheLayersFlag) {
    ASSERT_TRUE(open());
    const auto left_panel = [&] { return editor->main_view->get_slot(22)->isVisible(); };
    const auto left_strip = [&] { return editor->main_view->get_slot(17)->isVisible(); };
    show_page_6();
    EXPECT_TRUE(left_panel()) << "no layer";
    EXPECT_TRUE(row()->isVisible());
    dsp::sampler::layer_audio* layer = add_layer();
    show_page_6();
    EXPECT_FALSE(left_panel()) << "a layer";
    EXPECT_TRUE(left_strip());
    layer->set_flags(0x20);
    show_page_6();
    EXPECT_TRUE(left_panel()) << "a layer with 0x20";
    EXPECT_FALSE(editor->main_view->get_slot(15)->isVisible());
    EXPECT_TRUE(editor->channel_panel->isVisible());
}

// The mixer page's pictures lie inside regions of their bitmaps.
TEST(MixerPageSkin, EveryPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::mixer_page;
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    const auto inside = [&](const std::string& what, uint32_t bitmap, const CRect& part) {
        SCOPED_TRACE(what);
        const quendel::skin::bitmap_entry* b = skin.find(int32_t(bitmap));
        ASSERT_NE(b, nullptr);
        const auto area = [](const CRect& r) { return int64_t(r.width()) * r.height(); };
        const bool found = std::any_of(b->regions.begin(), b->regions.end(), [&](const quendel::skin::region& r) {
            return r.kind != quendel::skin::region_kind::alpha && r.kind != quendel::skin::region_kind::key &&
                   CRect(r.footprint()).bound(part) == part && area(r.footprint()) <= 4 * area(part);
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height());
    };
    inside("channel row", mixer_bitmap, at(channel_row_ground, channel_row_rect));
    inside("channel row's bar", mixer_bitmap, at(channel_row_bar_ground, channel_row_bar));
    inside("channel list", mixer_bitmap, at(channel_list_ground, channel_list_rect));
    inside("channel list's rows", mixer_bitmap, at(channel_list_rows_ground, list_rows_rect));
    inside("channel list's bar", mixer_bitmap, at(channel_list_bar_ground, list_bar_rect));
    inside("group list", mixer_bitmap, at(group_list_ground, group_list_rect));
    inside("group list's rows", mixer_bitmap, at(group_list_rows_ground, list_rows_rect));
    inside("group list's bar", mixer_bitmap, at(group_list_bar_ground, list_bar_rect));
    // The list-panel button's look at (1, 1) of bitmap 32 comes with the channel list that builds
    // it: bitmap 32's first rows are the section list's row picture until then.
    // The row's scroll handle: two ends and a middle tile of 7 x 9.
    inside("channel row's handle", 2, CRect(425, 1, 432, 28));
}

// Page 6 in the tall and the short window.
TEST_F(MixerPage, ReviewPicturesOfPage6InBothWindows) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    add_layer();
    for (const bool tall : {true, false}) {
        editor->tall_window = tall;
        ASSERT_TRUE(open());
        show_page_6();
        EXPECT_TRUE(driver.save_png(folder + (tall ? "/mixer_page_tall.png" : "/mixer_page_short.png")));
        dispatch(effEditClose);
    }
}

} // namespace mixer_page_tests
