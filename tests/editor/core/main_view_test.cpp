#include "editor/core/main_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/core/editor_alerts.h"
#include "editor_fixture.h"
#include "probe_bitmap.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"

namespace {

using namespace editor_test;
using VST::quendel::main_view;

constexpr int32_t sine_id = VST_FOUR_CC('O', 'l', 'T', 's');
constexpr uint32_t all_options = 0x2000 | 0x1000 | 0x4000 | 0x20 | 0x80000;

class MainView : public ::testing::Test, public editor_fixture {
protected:
    // A layer that hosts the test instrument, which makes it a plug-in layer.
    dsp::sampler::layer_audio* add_plugin_layer() {
        const std::string folder = tmp.folder("VST Plug-Ins");
        std::filesystem::copy_file(OBERLUNE_TEST_SINE, folder + "/test_sine.so",
                                   std::filesystem::copy_options::overwrite_existing);
        vst::vst_library_pool scanned(nullptr);
        scanned.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
        scanned.load(files::filepath(folder));
        plugin->get_global_data().get_vst_libraries().read_cache(scanned.write_cache());
        dsp::sampler::layer_audio* layer = add_layer();
        layer->get_plugin_slot()->attach(sine_id, "sine", "");
        return layer;
    }
    // Slots whose views are visible.
    std::vector<int32_t> shown() const {
        std::vector<int32_t> slots;
        for (int32_t n = 1; n <= main_view::view_count; ++n)
            if (platform::gui::CView* v = editor->main_view->get_slot(n); v && v->isVisible()) slots.push_back(n);
        return slots;
    }
    void select_only(std::initializer_list<dsp::sampler::layer_audio*> layers) {
        current().get_selected_multi().deselect_all_layers();
        for (dsp::sampler::layer_audio* l : layers) l->set_selected(true);
    }
};

TEST_F(MainView, ThePageTheSelectionAndTheLayersOptionsDecideWhatIsSeen) {
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* one = add_layer();
    dsp::sampler::layer_audio* two = add_layer();
    dsp::sampler::layer_audio* hosting = add_plugin_layer();
    ASSERT_TRUE(hosting->is_plugin_layer());
    enum selection { none, single, both, plugin_layer };
    const struct row {
        const char* what;
        int32_t page;
        selection selected;
        uint32_t options;  // of the single ordinary layer and the plug-in layer
        bool custom_panel;
        bool busy;
        std::vector<int32_t> seen;
    } rows[] = {
        {"page 0", 0, single, 0, false, false, {5, 14, 15, 16, 17}},
        {"page 0, its option does nothing", 0, single, 0x2000, false, false, {5, 14, 15, 16, 17}},
        {"page 0 with a custom panel", 0, single, 0, true, false, {14, 15, 16, 17, 32}},
        {"page 0 of a plug-in layer", 0, plugin_layer, 0, true, false, {14, 15, 16, 17, 29}},
        {"page 0 without a layer", 0, none, 0, false, false, {14, 15, 16, 17, 23}},
        {"page 0 with two layers", 0, both, 0, false, false, {14, 15, 16, 17, 23, 25}},
        {"page 0 busy", 0, single, 0, false, true, {5, 14, 15, 16, 17, 24}},
        {"page 1", 1, single, 0, false, false, {1, 14, 15, 16, 17}},
        {"page 1 with its option", 1, single, 0x2000, false, false, {1, 14, 15, 19}},
        {"page 1 with two layers", 1, both, 0x2000, false, false, {14, 15, 16, 17, 23, 25}},
        {"page 2 with both options", 2, single, 0x1000 | 0x80000, false, false, {2, 14, 15, 18, 27}},
        {"page 2 with its second option", 2, single, 0x80000, false, false, {2, 14, 15, 27}},
        {"page 2 of a plug-in layer", 2, plugin_layer, 0x1000 | 0x80000, false, false, {14, 15, 29}},
        {"page 3 with its option", 3, single, 0x4000, false, false, {4, 14, 15, 20}},
        {"page 3 of a plug-in layer", 3, plugin_layer, 0x4000, false, false, {14, 15, 16, 17, 29}},
        {"page 4", 4, single, 0, false, false, {6, 14, 15, 16, 17}},
        {"page 5 without a layer", 5, none, 0, false, false, {3, 14, 15, 16, 17}},
        {"page 6 without a layer", 6, none, 0, false, false, {7, 8, 14, 22}},
        {"page 6", 6, single, 0, false, false, {7, 8, 14, 15, 16, 17}},
        {"page 6 with its option", 6, single, 0x20, false, false, {7, 8, 14, 22}},
        {"page 6 of a plug-in layer with its option", 6, plugin_layer, 0x20, false, false, {7, 8, 14, 22}},
        {"page 7 without a layer", 7, none, 0, false, false, {11, 14, 15, 16, 17}},
        {"page 8 without a layer", 8, none, 0, false, false, {14, 15, 16, 17, 23, 28}},
        {"page 9", 9, single, 0, false, false, {10, 14, 15, 16, 17}},
        {"page 9 without a layer", 9, none, 0, false, false, {14, 15, 16, 17, 23}},
        {"page 10", 10, single, 0, false, false, {12, 14, 15, 16, 17}},
        {"page 11", 11, single, 0, false, false, {13, 14, 15, 16, 17}},
        {"page 12", 12, single, 0, false, false, {14, 15, 16, 17, 26}},
        {"page 13 has no view", 13, single, 0, false, false, {14, 15, 16, 17}},
    };
    for (const row& r : rows) {
        for (dsp::sampler::layer_audio* l : {one, hosting}) {
            l->clear_flags(all_options);
            l->set_flags(r.options);
        }
        if (r.selected == none) select_only({});
        if (r.selected == single) select_only({one});
        if (r.selected == both) select_only({one, two});
        if (r.selected == plugin_layer) select_only({hosting});
        editor->main_view->set_custom_panel_shown(r.custom_panel);
        editor->main_view->set_busy_cover(r.busy);
        editor->main_view->set_page(r.page);
        editor->main_view->update_pages();
        EXPECT_EQ(shown(), r.seen) << r.what;
    }
    // Several selected layers: their cover on every page, page 1 without its two views.
    select_only({one, two});
    for (int32_t page = 0; page <= 12; ++page) {
        editor->main_view->set_page(page);
        editor->main_view->update_pages();
        EXPECT_TRUE(editor->main_view->get_slot(25)->isVisible()) << "page " << page;
    }
    editor->main_view->set_page(1);
    EXPECT_FALSE(editor->main_view->get_slot(1)->isVisible());
    EXPECT_FALSE(editor->main_view->get_slot(19)->isVisible());
}

TEST_F(MainView, TheBusyCoverStaysAcrossPageSwitchesUntilItIsHidden) {
    ASSERT_TRUE(open());
    editor->main_view->set_busy_cover(true);
    for (int32_t page : {1, 5, 0, 12}) {
        editor->main_view->set_page(page);
        dispatch(effEditIdle);
        EXPECT_TRUE(editor->main_view->get_slot(24)->isVisible()) << page;
    }
    editor->main_view->set_busy_cover(false);
    EXPECT_FALSE(editor->main_view->get_slot(24)->isVisible());
}

TEST_F(MainView, ShowingTheShownPageRedrawsNothing) {
    ASSERT_TRUE(open());
    add_layer();
    for (int i = 0; i < 3; ++i) dispatch(effEditIdle);
    platform::gui::headless_port* port = driver.port();
    port->clear_shown();
    editor->main_view->set_page(0);
    dispatch(effEditIdle);
    EXPECT_TRUE(port->shown().empty());
    editor->main_view->set_page(5);
    dispatch(effEditIdle);
    EXPECT_FALSE(port->shown().empty());
}

TEST_F(MainView, TheFullUpdateRestoresThePageTheProjectRemembers) {
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    put(302, new value_control(-302));
    current().set_edit_page(3);
    editor->full_update_pending = true;
    dispatch(effEditIdle);
    EXPECT_EQ(editor->main_view->get_page(), 3);
    // Each layer keeps its own page when the project says so.
    layer->set_edit_page(6);
    current().set_flags(current().get_flags() | project::flag_edit_page_per_layer);
    current().mark_full_update();
    dispatch(effEditIdle);
    EXPECT_EQ(editor->main_view->get_page(), 6);
}

// The two strips of the background lie over the children, from the same place of the picture.
TEST(MainViewDrawing, TheTwoStripsOfTheBackgroundLieOverTheChildren) {
    gui_test::gui_driver driver;
    auto* frame = new platform::gui::CFrame(CRect(0, 0, 898, 646),
                                            std::make_unique<platform::gui::headless_port>(898, 646));
    platform::gui::CBitmap* probe = gui_test::make_probe_bitmap(898, 646);
    // A child that covers the whole view in one colour.
    auto* cover = new platform::gui::CViewContainer(CRect(0, 0, 898, 646), frame);
    cover->setBackgroundColor(CColor{10, 200, 10, 255});
    main_view::view_slots slots{};
    slots[0] = cover;
    VST::quendel::editor_alerts alerts;
    auto* view = new main_view(CRect(0, 0, 898, 646), frame, nullptr, probe, slots, &alerts);
    cover->setVisible(true);
    frame->addView(view);
    probe->forget();
    driver.attach(frame);
    driver.render();
    for (const CPoint p : {CPoint(893, 49), CPoint(897, 640), CPoint(895, 300), CPoint(320, 641), CPoint(897, 645),
                           CPoint(600, 643)})
        EXPECT_EQ(driver.source_at(p.x, p.y), p) << p.x << ", " << p.y;
    for (const CPoint p : {CPoint(892, 300), CPoint(600, 640), CPoint(319, 643), CPoint(893, 48)})
        EXPECT_EQ(driver.pixel(p.x, p.y), (CColor{10, 200, 10, 255})) << p.x << ", " << p.y;
    frame->forget();
}

// A view that refuses to be shown or hidden: the rules' error becomes one alert, waiting for
// the editor, however many passes meet it.
class refusing_view : public platform::gui::CView {
public:
    using CView::CView;
    void setVisible(bool) override { throw err::runtime_error("refusing_view::setVisible() refused"); }
};

TEST(MainViewDrawing, AnErrorOfTheRulesIsOneAlertAfterThePassesNeverInsideOne) {
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end scope(ui);
    gui_test::gui_driver driver;
    auto* frame = new platform::gui::CFrame(CRect(0, 0, 898, 646),
                                            std::make_unique<platform::gui::headless_port>(898, 646));
    main_view::view_slots slots{};
    slots[23] = new refusing_view(CRect(0, 0, 10, 10));  // view_24, the busy cover
    VST::quendel::editor_alerts alerts;
    frame->addView(new main_view(CRect(0, 0, 898, 646), frame, nullptr, nullptr, slots, &alerts));
    driver.attach(frame);
    for (int i = 0; i < 3; ++i) driver.idle();
    EXPECT_TRUE(ui.alerts_asked().empty());
    EXPECT_TRUE(alerts.has_pending());
    alerts.show_pending();
    driver.idle();
    alerts.show_pending();
    const std::vector<platform::ui::alert> asked = ui.alerts_asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Holvo Oberlune");
    EXPECT_EQ(asked[0].message, "refusing_view::setVisible() refused");
    frame->forget();
}

// ---- review pictures --------------------------------------------------------------------------

std::string page_picture(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/pages";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

TEST_F(MainView, ReviewPicturesOfEveryPageAndCoverInBothWindows) {
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* one = add_layer();
    dsp::sampler::layer_audio* two = add_layer();
    dsp::sampler::layer_audio* hosting = add_plugin_layer();
    for (const bool tall : {true, false}) {
        const std::string height = tall ? "tall" : "short";
        editor->resize_pending = true;
        editor->tall_window = tall;
        dispatch(effEditIdle);
        ASSERT_EQ(editor->getFrame()->getViewSize().bottom, tall ? 765 : 646);
        const auto picture = [&](const std::string& name) {
            dispatch(effEditIdle);
            driver.render();
            EXPECT_TRUE(driver.save_png(page_picture(name + "_" + height))) << name;
        };
        select_only({one});
        for (int32_t page = 0; page <= 12; ++page) {
            editor->main_view->set_page(page);
            picture("page_" + std::string(page < 10 ? "0" : "") + std::to_string(page));
        }
        editor->main_view->set_page(0);
        select_only({});
        picture("cover_no_layer");
        select_only({one, two});
        picture("cover_several_layers");
        select_only({hosting});
        picture("cover_plugin_layer");
        select_only({one});
        editor->main_view->set_busy_cover(true);
        picture("cover_busy");
        editor->main_view->set_busy_cover(false);
    }
}

} // namespace
