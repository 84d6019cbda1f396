#include "editor/core/vst_effect_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

#include "base/sync/log_capture.h"
#include "controls/skin/skin_catalogue.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/editor_palette.h"
#include "editor/core/main_view.h"
#include "editor/mapping/layer_options.h"
#include "editor/mixer/channel_edit.h"
#include "editor/mixer/channel_edit_view.h"
#include "editor_fixture.h"
#include "menu_responder.h"
#include "plugin/layer_patch.h"
#include "plugin/recording_host.h"
#include "probe_control.h"

namespace {

using namespace editor_test;
using platform::gui::CBitmap;

class VstEffectEditor : public ::testing::Test, public editor_fixture {};

std::vector<std::string> debug_lines(const test_support::log_capture& log) {
    std::vector<std::string> lines;
    for (const test_support::log_entry& e : log.at_level(err::log_level_debug)) lines.push_back(e.message);
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(VstEffectEditor, ConstructedItHasNoWindowFrameOrControlAndAsksForTheTallWindow) {
    EXPECT_NE(plugin->getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_TRUE(editor->controls.empty());
    EXPECT_FALSE(editor->is_editor_open());
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ((std::array<int, 4>{rect->left, rect->top, rect->right, rect->bottom}), (std::array<int, 4>{0, 0, 898, 765}));
    EXPECT_EQ(editor->menu_owner_value, 1000);
    for (std::size_t i : {36u, 37u, 38u, 39u, 40u}) EXPECT_EQ(editor->skin_colours.entries[i], (CColor{0, 0, 0, 255})) << i;
}

TEST_F(VstEffectEditor, OpenAndCloseWalkTheirStepsInOrder) {
    test_support::log_capture log;
    ASSERT_TRUE(open());
    EXPECT_TRUE(editor->is_editor_open());
    EXPECT_FALSE(editor->is_editor_busy());
    dispatch(effEditClose);
    EXPECT_FALSE(editor->is_editor_open());
    std::vector<std::string> steps;
    for (const std::string& line : debug_lines(log))
        if (line == "open editor" || line == "initialize gui" || line == "gui initialized" || line == "close editor" ||
            line == "close editor controls" || line == "editor closed")
            steps.push_back(line);
    EXPECT_EQ(steps, (std::vector<std::string>{"open editor", "initialize gui", "gui initialized", "close editor",
                                               "close editor controls", "editor closed"}));
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_TRUE(editor->controls.empty());
    EXPECT_EQ(editor->main_view, nullptr);
    EXPECT_EQ(editor->root_container, nullptr);
}

// The construction's frame: the main view with its 31 views, the lower strip as the frame's
// second child, page 0 shown, a table of 991 empty entries when no area places anything.
TEST_F(VstEffectEditor, TheConstructionBuildsTheContainersTheMainViewAndTheLowerStrip) {
    ASSERT_TRUE(open());
    platform::gui::CFrame* frame = editor->getFrame();
    ASSERT_EQ(frame->getNbViews(), 2);
    EXPECT_EQ(frame->getView(0), editor->main_view);
    EXPECT_EQ(frame->getView(1), editor->extension_strip);
    EXPECT_EQ(editor->extension_strip->getViewSize(), CRect(0, 646, 900, 765));
    EXPECT_EQ(editor->main_view->getNbViews(), 31);
    EXPECT_EQ(editor->main_view->get_page(), 0);
    EXPECT_EQ(editor->controls, std::vector<platform::gui::CView*>(991, nullptr));
    for (int32_t slot : {9, 30, 31}) EXPECT_EQ(editor->main_view->get_slot(slot), nullptr) << slot;
    EXPECT_EQ(editor->main_view->get_slot(5), editor->root_container);
    EXPECT_EQ(editor->main_view->get_slot(32), editor->custom_panel_container);
    EXPECT_EQ(editor->main_view->get_slot(23), editor->no_layer_overlay);
    EXPECT_EQ(editor->main_view->get_slot(25), editor->several_layers_overlay);
    EXPECT_EQ(editor->main_view->get_slot(14), editor->top_bar);
    EXPECT_EQ(editor->main_view->get_slot(11), editor->settings_page);
    EXPECT_EQ(editor->main_view->get_slot(26), editor->page_12_container);
    EXPECT_EQ(editor->main_view->get_slot(7), editor->mixer_upper_panel);
    EXPECT_EQ(editor->main_view->get_slot(8), editor->channel_panel);
    // Each slot's view in the place and with the picture the construction gives it.
    const struct {
        int32_t slot;
        CRect rect;
        int32_t bitmap;
    } rows[] = {
        {1, {320, 49, 893, 641}, 12},  {2, {320, 49, 893, 641}, 18}, {3, {320, 49, 893, 641}, 9},
        {4, {320, 49, 893, 641}, 7},   {5, {320, 49, 893, 641}, 28}, {6, {320, 49, 893, 641}, 29},
        {7, {320, 49, 893, 221}, 31},  {8, {320, 221, 893, 646}, 31}, {10, {320, 49, 893, 641}, 6},
        {11, {320, 49, 893, 641}, 4},  {14, {320, 0, 898, 49}, 1},   {15, {0, 0, 320, 78}, 1},
        {16, {0, 78, 320, 135}, 1},    {17, {0, 135, 320, 646}, 1},  {18, {0, 78, 320, 646}, 25},
        {20, {0, 78, 320, 646}, 26},   {22, {0, 0, 320, 221}, 31},   {23, {320, 49, 893, 641}, 36},
        {24, {320, 49, 893, 641}, 39}, {25, {320, 49, 893, 641}, 38}, {26, {320, 49, 893, 641}, 41},
        {27, {0, 78, 320, 646}, 86},   {28, {320, 49, 893, 641}, 107}, {29, {320, 49, 893, 641}, 3},
        {32, {320, 49, 893, 641}, 7},  {33, {0, 78, 320, 646}, 25},  {34, {0, 78, 320, 646}, 26},
    };
    for (const auto& row : rows) {
        platform::gui::CView* view = editor->main_view->get_slot(row.slot);
        ASSERT_NE(view, nullptr) << row.slot;
        EXPECT_EQ(view->getViewSize(), row.rect) << row.slot;
        EXPECT_EQ(view->getBackground(), editor->get_bitmaps().get(uint32_t(row.bitmap))) << row.slot;
    }
}

TEST_F(VstEffectEditor, OpeningTwiceClosesTheFirstFrameAndKeepsOnlyTheSecondTable) {
    put(5, new value_control(-5));
    ASSERT_TRUE(open());
    platform::gui::CFrame* first = editor->getFrame();
    platform::gui::CView* first_control = editor->control_by_tag(-5);
    ASSERT_NE(first_control, nullptr);
    put(5, new value_control(-5));
    test_support::log_capture log;
    ASSERT_TRUE(open());
    EXPECT_TRUE(contains(debug_lines(log), "editor closed"));
    EXPECT_EQ(editor->controls.size(), 991u);
    platform::gui::CView* second_control = editor->control_by_tag(-5);
    ASSERT_NE(second_control, nullptr);
    EXPECT_EQ(second_control->getFrame(), editor->getFrame());
    EXPECT_TRUE(editor->root_container->isChild(second_control));
    (void)first;
}

TEST_F(VstEffectEditor, ClosingAnEditorThatWasNeverOpenedChangesNothing) {
    test_support::log_capture log;
    dispatch(effEditClose);
    dispatch(effEditIdle);
    editor->setParameter(-334, 120.0f);
    EXPECT_FALSE(editor->is_editor_open());
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_TRUE(editor->controls.empty());
    EXPECT_FALSE(contains(debug_lines(log), "close editor controls"));
}

// The alert of a failed construction is shown once, after the editor's region is left, and the
// editor opens with what was placed before the failure.
class watching_back_end : public platform::ui::scripted_back_end {
public:
    int show_alert(const platform::ui::alert& question) override {
        std::thread other([this] {
            if (region->try_enter()) {
                region_free = true;
                region->leave();
            }
        });
        other.join();
        return scripted_back_end::show_alert(question);
    }
    platform::sys::critical_region* region = nullptr;
    std::atomic<bool> region_free{false};
};

TEST_F(VstEffectEditor, AFailedConstructionShowsOneAlertOutsideTheRegionAndOpensWithWhatWasBuilt) {
    const struct {
        bool ours;
        const char* text;
    } rows[] = {
        {true, "construction refused"},
        {false, "Unknown error while initializing the editor controls!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        watching_back_end watcher;
        watcher.region = &editor->get_editor_region();
        platform::ui::scoped_back_end scope(watcher);
        put(2, new value_control(-2));
        put(4, new value_control(-4));
        construction_fails = row.ours;
        construction_fails_foreign = !row.ours;
        ASSERT_TRUE(open());
        EXPECT_TRUE(editor->is_editor_open());
        const std::vector<platform::ui::alert> alerts = watcher.alerts_asked();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "Holvo Oberlune");
        EXPECT_EQ(alerts[0].message, row.text);
        EXPECT_TRUE(watcher.region_free);
        EXPECT_EQ(editor->controls.size(), 991u);
        EXPECT_NE(editor->control_by_tag(-4), nullptr);
        // What was built stays in the frame's tree, the main view with it.
        ASSERT_NE(editor->main_view, nullptr);
        EXPECT_TRUE(editor->root_container->isChild(editor->control_by_tag(-4)));
        dispatch(effEditIdle);
        dispatch(effEditClose);
    }
}

// ---- the palette --------------------------------------------------------------------------------

struct palette_row {
    const CColor* variable;
    int x;
    int y;
};

const palette_row palette_rows[] = {
    {&VST::quendel::palette_7_2, 7, 2},     {&VST::quendel::palette_7_2_b, 7, 2},  {&VST::quendel::palette_7_2_c, 7, 2},
    {&VST::quendel::palette_12_2, 12, 2},   {&VST::quendel::palette_12_2_b, 12, 2}, {&VST::quendel::palette_17_2, 17, 2},
    {&VST::quendel::palette_22_2, 22, 2},   {&VST::quendel::palette_27_2, 27, 2},  {&VST::quendel::palette_32_2, 32, 2},
    {&VST::quendel::palette_37_2, 37, 2},   {&VST::quendel::palette_42_2, 42, 2},  {&VST::quendel::palette_47_2, 47, 2},
    {&VST::quendel::palette_52_2, 52, 2},   {&VST::quendel::palette_57_2, 57, 2},  {&VST::quendel::palette_62_2, 62, 2},
    {&VST::quendel::palette_67_2, 67, 2},   {&VST::quendel::palette_72_2, 72, 2},  {&VST::quendel::palette_77_2, 77, 2},
    {&VST::quendel::palette_82_2, 82, 2},   {&VST::quendel::palette_87_2, 87, 2},  {&VST::quendel::palette_92_2, 92, 2},
    {&VST::quendel::palette_102_2, 102, 2}, {&VST::quendel::palette_107_2, 107, 2}, {&VST::quendel::palette_112_2, 112, 2},
    {&VST::quendel::palette_117_2, 117, 2}, {&VST::quendel::palette_122_2, 122, 2}, {&VST::quendel::palette_2_7, 2, 7},
    {&VST::quendel::palette_2_7_b, 2, 7},   {&VST::quendel::palette_7_7, 7, 7},    {&VST::quendel::palette_12_7, 12, 7},
    {&VST::quendel::palette_17_7, 17, 7},   {&VST::quendel::palette_22_7, 22, 7},  {&VST::quendel::palette_27_7, 27, 7},
    {&VST::quendel::palette_32_7, 32, 7},   {&VST::quendel::palette_37_7, 37, 7},  {&VST::quendel::palette_62_7, 62, 7},
    {&VST::quendel::palette_67_7, 67, 7},   {&VST::quendel::palette_72_7, 72, 7},  {&VST::quendel::palette_122_7, 122, 7},
    {&VST::quendel::palette_2_12, 2, 12},   {&VST::quendel::palette_7_12, 7, 12},  {&VST::quendel::palette_22_12, 22, 12},
    {&VST::quendel::palette_27_12, 27, 12},
};

// The skin colour entries: a palette pixel, or (x < 0) the fixed colour.
struct skin_row {
    int x;
    int y;
    CColor fixed;
};
const skin_row skin_rows[44] = {
    {47, 7, {}},  {42, 7, {}},  {42, 7, {}},  {-1, 0, {5, 133, 0, 255}}, {42, 7, {}},  {42, 7, {}},
    {-1, 0, {55, 233, 0, 255}}, {107, 2, {}}, {22, 2, {}},  {107, 2, {}}, {22, 2, {}},  {27, 7, {}},
    {72, 7, {}},  {57, 7, {}},  {2, 7, {}},   {17, 2, {}},  {77, 7, {}},  {17, 7, {}},  {17, 2, {}},
    {7, 7, {}},   {7, 7, {}},   {22, 2, {}},  {82, 7, {}},  {87, 7, {}},  {92, 7, {}},  {97, 7, {}},
    {102, 7, {}}, {107, 7, {}}, {112, 7, {}}, {117, 7, {}}, {27, 2, {}},  {-1, 0, {186, 217, 226, 255}},
    {-1, 0, {44, 61, 81, 255}}, {-1, 0, {44, 61, 81, 255}}, {22, 2, {}}, {22, 2, {}}, {-1, 0, {0, 0, 0, 255}},
    {-1, 0, {0, 0, 0, 255}}, {-1, 0, {0, 0, 0, 255}}, {-1, 0, {0, 0, 0, 255}}, {-1, 0, {0, 0, 0, 255}},
    {117, 2, {}}, {32, 2, {}},  {112, 2, {}},
};

// The colour of the swatch whose centre is the pixel, as the catalogue gives it.
CColor swatch(const quendel::skin::bitmap_entry& palette, int x, int y) {
    for (const quendel::skin::region& r : palette.regions)
        if (r.kind == quendel::skin::region_kind::swatch && r.rect.left + 2 == x && r.rect.top + 2 == y) return r.colour;
    ADD_FAILURE() << "no swatch at (" << x << ", " << y << ")";
    return CColor{};
}

TEST_F(VstEffectEditor, ThePaletteAndTheSkinColoursAreTheCataloguesSwatches) {
    ASSERT_TRUE(open());
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    const quendel::skin::bitmap_entry* palette = skin.find(11);
    ASSERT_NE(palette, nullptr);
    for (const palette_row& row : palette_rows)
        EXPECT_EQ(*row.variable, swatch(*palette, row.x, row.y)) << "(" << row.x << ", " << row.y << ")";
    EXPECT_EQ(VST::quendel::palette_7_2, VST::quendel::palette_7_2_b);
    EXPECT_EQ(VST::quendel::palette_7_2, VST::quendel::palette_7_2_c);
    for (std::size_t i = 0; i < 44; ++i) {
        const skin_row& row = skin_rows[i];
        EXPECT_EQ(editor->skin_colours.entries[i], row.x < 0 ? row.fixed : swatch(*palette, row.x, row.y)) << i;
    }
    // The settings page's corner, and the bitmaps' transparent colours and alpha flags.
    EXPECT_EQ(VST::quendel::palette_bitmap4_corner, (CColor{0x22, 0x28, 0x2f, 255}));
    VST::Controls::bitmap_cache& bitmaps = editor->get_bitmaps();
    for (int32_t number : {2, 14, 34, 21, 40, 44, 85}) {
        CBitmap* b = bitmaps.get(uint32_t(number));
        ASSERT_NE(b, nullptr) << number;
        EXPECT_TRUE(b->hasTransparentColor()) << number;
        EXPECT_EQ(b->getTransparentColor(), *skin.find(number)->key_colour()) << number;
    }
    for (int32_t number : {38, 48}) EXPECT_EQ(bitmaps.get(uint32_t(number))->getTransparentColor(), (CColor{255, 0, 0, 255}));
    for (int32_t number : {2, 30, 37, 44, 85}) EXPECT_FALSE(bitmaps.get(uint32_t(number))->getNoAlpha()) << number;
    EXPECT_TRUE(bitmaps.get(28)->getNoAlpha());
}

TEST_F(VstEffectEditor, WithoutASkinThePaletteReadsOpaqueBlackAndTheEditorStillOpens) {
    VST::Controls::bitmap_cache& bitmaps = VST::Controls::bitmap_cache::process_wide();
    platform::gui::CBitmap::setResourcesFolder(tmp.folder("no skin"));
    bitmaps.init();
    test_support::log_capture log;
    ASSERT_TRUE(open());
    dispatch(effEditIdle);
    EXPECT_TRUE(editor->is_editor_open());
    for (const palette_row& row : palette_rows) EXPECT_EQ(*row.variable, (CColor{0, 0, 0, 255}));
    EXPECT_EQ(VST::quendel::palette_bitmap4_corner, (CColor{0, 0, 0, 255}));
    for (std::size_t i = 0; i < 44; ++i)
        EXPECT_EQ(editor->skin_colours.entries[i], (skin_rows[i].x < 0 ? skin_rows[i].fixed : CColor{0, 0, 0, 255}));
    int palette_lines = 0;
    for (const test_support::log_entry& e : log.at_level(err::log_level_error))
        palette_lines += e.message.find("bitmap 11") != std::string::npos ? 1 : 0;
    EXPECT_EQ(palette_lines, 1);
    EXPECT_TRUE(ui.alerts_asked().empty());
    dispatch(effEditClose);
    platform::gui::CBitmap::setResourcesFolder(skin_folder());
    bitmaps.init();
}

// ---- parameters, edits and the wheel -----------------------------------------------------------

TEST_F(VstEffectEditor, SetParameterReachesOnlyItsFourTagsAndOnlyAnOpenEditor) {
    put(74, new value_control(-74));
    put(291, new value_control(-291));
    put(303, new value_control(-303));
    put(334, new value_control(-334));
    ASSERT_TRUE(open());
    editor->setParameter(-334, 120.0f);
    EXPECT_EQ(value(-334), 120.0f);
    for (int32_t index : {0, 1, 74, 127}) editor->setParameter(index, 0.9f);
    for (int32_t tag : {-74, -291, -303}) EXPECT_EQ(value(tag), value_control::initial) << tag;
    editor->setParameter(-291, 0.5f);
    EXPECT_EQ(value(-291), 0.5f);
    // The host's parameters of the plug-in never reach the editor's controls either.
    plugin->getAeffect()->setParameter(plugin->getAeffect(), 74, 0.75f);
    EXPECT_EQ(value(-74), value_control::initial);
    dispatch(effEditClose);
    editor->setParameter(-334, 99.0f);
    EXPECT_TRUE(editor->controls.empty());
}

TEST_F(VstEffectEditor, SetParameterWithAnEmptyEntryDoesNothing) {
    put(74, new value_control(-74));
    ASSERT_TRUE(open());
    ASSERT_EQ(editor->controls.size(), 991u);
    ASSERT_EQ(editor->controls[334], nullptr);
    editor->setParameter(-334, 120.0f);
    editor->setParameter(-74, 3.0f);
    EXPECT_EQ(value(-74), 3.0f);
}

TEST_F(VstEffectEditor, SetParameterFromAnotherThreadWaitsForTheNextIdlePass) {
    put(291, new value_control(-291));
    ASSERT_TRUE(open());
    auto* meter = control<platform::gui::CControl>(-291);
    std::thread host([&] {
        for (int i = 0; i < 200; ++i) editor->setParameter(-291, float(i) / 1000.0f);
        editor->setParameter(-291, 0.7f);
    });
    // The GUI thread idles meanwhile; the host thread never touches the control itself.
    for (int i = 0; i < 20; ++i) dispatch(effEditIdle);
    host.join();
    dispatch(effEditIdle);
    EXPECT_EQ(meter->getValue(), 0.7f);
}

TEST_F(VstEffectEditor, AControlsOwnTagNeverReachesTheHostAsAnEdit) {
    auto* own = new value_control(-2);
    put(2, own);
    ASSERT_TRUE(open());
    gui_test::host_calls().clear();
    own->beginEdit();
    own->endEdit();
    editor->beginEdit(5);
    editor->endEdit(5);
    std::vector<gui_test::host_call> edits;
    for (const gui_test::host_call& c : gui_test::host_calls())
        if (c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit) edits.push_back(c);
    EXPECT_EQ(edits, (std::vector<gui_test::host_call>{{audioMasterBeginEdit, 5, 0}, {audioMasterEndEdit, 5, 0}}));
}

TEST_F(VstEffectEditor, TheHostsWheelCallTurnsTheViewUnderThePointer) {
    auto* probe = new gui_test::probe_control("knob", CRect(20, 30, 60, 70), -5);
    put(5, probe);
    ASSERT_TRUE(open());
    // Page 0's container shows with one selected layer.
    add_layer();
    dispatch(effEditIdle);
    gui_test::event_log().clear();
    // The root container lies at (320, 49): the probe's centre is at (360, 99) in the frame.
    driver.script_pointer({{CPoint(360, 99), 0}});
    EXPECT_EQ(dispatch(effVendorSpecific, kVstWheelVendor, kVstWheelRequest, nullptr, 2.5f), 1);
    ASSERT_EQ(gui_test::event_log().size(), 1u);
    EXPECT_EQ(gui_test::event_log()[0], "knob.wheel 40,50 axis=0 d=2.5 b=0x0");
    dispatch(effEditClose);
    EXPECT_EQ(dispatch(effVendorSpecific, kVstWheelVendor, kVstWheelRequest, nullptr, 2.5f), 0);
}

TEST_F(VstEffectEditor, DeletingThePlugInWithItsEditorOpenReleasesTheFrame) {
    put(660, new value_control(-660));
    ASSERT_TRUE(open());
    dispatch(effEditIdle);
    // The fixture's effClose deletes the plug-in with the editor open; the leak checker and the
    // address checker see to the rest.
}

// The editor taken apart with its window open: the layer options menu goes first, then the
// shared record lets go of the automation options menu, then the frame closes, and the last
// control that held the automation menu deletes it. No menu goes under a control.
TEST_F(VstEffectEditor, DestroyingAnOpenEditorReleasesTheSharedMenusInOrderBeforeTheFrameCloses) {
    struct record {
        std::vector<std::string> steps;
        int64_t automation_count_at_layer_release = -1;
        int64_t automation_count_at_control = -1;
    } r;
    class menu_holding_control : public VST::Controls::CVSTControl {
    public:
        menu_holding_control(int32_t tag, CVSTEffectEditor& e, record& into)
            : CVSTControl(CRect(0, 0, 10, 10), nullptr, tag), editor_(e), into_(into),
              menu_(e.shared_menus.get_automation_options()) {}
        ~menu_holding_control() override {
            // The shared record let go before the frame closed; the menu is whole, held by this
            // control and those not yet gone.
            into_.steps.push_back(editor_.shared_menus.get_automation_options() ? "control, menus held"
                                                                                : "control, menus released");
            into_.automation_count_at_control = menu_->get_reference_count();
        }

    private:
        CVSTEffectEditor& editor_;
        record& into_;
        memory::intrusive_ptr<VST::quendel::automation_options_ex> menu_;
    };
    class counted_menu : public platform::option_menu::menu {
    public:
        counted_menu(CVSTEffectEditor& e, record& into) : editor_(e), into_(into) {}
        ~counted_menu() override {
            into_.steps.push_back("layer options menu");
            into_.automation_count_at_layer_release =
                editor_.shared_menus.get_automation_options()->get_reference_count();
        }

    private:
        CVSTEffectEditor& editor_;
        record& into_;
    };
    with_standard_areas();
    editor->shared_menus.set_layer_options(new counted_menu(*editor, r));
    ASSERT_TRUE(open());
    // Every entry of the table is built, empty or waiting for its class, so the probe joins
    // page 0 after the construction, as one of the frame's views.
    auto* page_0 = dynamic_cast<platform::gui::CViewContainer*>(editor->main_view->get_slot(5));
    ASSERT_NE(page_0, nullptr);
    page_0->addView(new menu_holding_control(-1, *editor, r));
    dispatch(effEditIdle);
    // The host's effClose deletes the plug-in, and with it the editor, its window open.
    dispatch(effClose);
    plugin = nullptr;
    editor = nullptr;
    EXPECT_EQ(r.steps, (std::vector<std::string>{"layer options menu", "control, menus released"}));
    // The record and every automation-bound control of the construction held it then; at the
    // control's end the record's reference was gone.
    EXPECT_GT(r.automation_count_at_layer_release, 2);
    EXPECT_GE(r.automation_count_at_control, 1);
    EXPECT_LT(r.automation_count_at_control, r.automation_count_at_layer_release);
}

// ---- the browsers' column sets ------------------------------------------------------------------

TEST_F(VstEffectEditor, TheConstructorFillsTheSevenColumnSetsBetweenItsTwoLogLines) {
    test_support::log_capture log;
    auto* second = new App::CVSTEffect(&gui_test::recording_host);
    auto* made = static_cast<CVSTEffectEditor*>(second->getEditor());
    const std::vector<std::string> lines = debug_lines(log);
    const auto at = [&lines](const char* line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_LT(at("initialize browser display config"), at("effect editor initialized"));
    EXPECT_LT(at("effect editor initialized"), std::ptrdiff_t(lines.size()));

    using VST::Controls::browser_column;
    quendel::global_obl_browser_info& b = *made->global_browser_info;
    EXPECT_EQ(made->mapping_columns.get_change_count(), 3);
    EXPECT_EQ(b.projects.display_config.get_change_count(), 14);
    const auto record = [](const VST::Controls::browser_display_config& set) {
        std::vector<browser_column> columns;
        set.get_columns(columns);
        std::vector<std::string> out;
        for (const browser_column& c : columns) {
            char line[160];
            std::snprintf(line, sizeof line, "%s %lld %lld %lld %lld %d %d %d %d %d %d %d %d %d %d", c.title.c_str(),
                          (long long)c.width, (long long)c.default_width, (long long)c.min_width,
                          (long long)c.max_width, c.title_align, c.id, c.flags, c.cell_align, c.title_left_inset,
                          c.title_right_inset, c.title_offset_y, c.cell_left_inset, c.cell_right_inset,
                          c.cell_offset_y);
            out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> projects = record(b.projects.display_config);
    ASSERT_EQ(projects.size(), 13u);
    EXPECT_EQ(projects[6], "Last Modified 112 112 100 150 2 1 0 2 3 4 0 2 4 0");
    EXPECT_EQ(record(b.layer_sets.display_config), projects);
    EXPECT_EQ(record(b.layers.display_config), projects);
    EXPECT_EQ(record(b.sections.display_config).size(), 3u);
    EXPECT_EQ(record(b.audio.display_config).size(), 8u);
    EXPECT_EQ(record(b.midi_files.display_config).size(), 6u);
    second->getAeffect()->dispatcher(second->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
}

} // namespace

namespace host_edit_tests {

using test_support::recording_host;

// The recording host comes before the plug-in, which calls it from its constructor on (and asks
// its names there).
struct host_first {
    recording_host host;
    host_first(const char* product, const char* vendor) {
        host.product = product;
        host.vendor = vendor;
    }
};

// The whole editor in a host that logs every call: the controls a musician drags, and what
// the host's touch automation hears of it (begin, automate and end of edits).
struct host_edit_bench : host_first, editor_fixture {
    explicit host_edit_bench(const char* product = "", const char* vendor = "")
        : host_first(product, vendor), editor_fixture(nullptr, &recording_host::callback) {
        with_standard_areas();
        editor->update_when_opened = true;
    }

    // The control's centre in the frame's coordinates.
    static CPoint centre_of(const platform::gui::CView* view) {
        CRect r = view->getViewSize();
        for (const platform::gui::CView* p = view->getParentView(); p && p != p->getFrame(); p = p->getParentView())
            r.offset(p->getViewSize().left, p->getViewSize().top);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Presses the control, moves the pointer in steps with the host's idle calls between, and
    // lets go: a drag as the host delivers it.
    void drag(platform::gui::CControl* control) {
        press(control);
        for (int step = 1; step <= 3; ++step) move(control, step);
        release(control, 3);
    }
    // The parts of a drag: the press at the control's centre, each step 10 pixels up, the
    // release where the last step ended. A knob's value follows the pointer's angle around its
    // centre, which a straight drag gives once: turned, the drag presses left of the centre
    // and each step goes an eighth of a turn on (from the right, to the left, while drag_down
    // is set), so each step changes the knob's value.
    void press(platform::gui::CControl* control) {
        const CPoint at = drag_point(control, 0);
        driver.advance_ms(1000);
        driver.mouse_down(at.x, at.y);
    }
    void move(platform::gui::CControl* control, int step) {
        const CPoint at = drag_point(control, step);
        driver.mouse_move(at.x, at.y, platform::gui::kLButton);
        dispatch(effEditIdle);
    }
    void release(platform::gui::CControl* control, int step) {
        const CPoint at = drag_point(control, step);
        driver.mouse_up(at.x, at.y);
        dispatch(effEditIdle);
    }
    bool turned = false;
    bool drag_down = false;
    CPoint drag_point(const platform::gui::CControl* control, int step) const {
        const CPoint centre = centre_of(control);
        if (!turned) return CPoint(centre.x, centre.y - 10 * step);
        // Left, upper left, top, upper right of the centre; mirrored while dragging down.
        static constexpr int offsets[4][2] = {{-12, 0}, {-8, -8}, {0, -12}, {8, -8}};
        const int x = offsets[std::clamp(step, 0, 3)][0];
        return CPoint(centre.x + (drag_down ? -x : x), centre.y + offsets[std::clamp(step, 0, 3)][1]);
    }
    // One host block on a thread of its own, as the host's audio thread runs it; its id.
    std::thread::id block_on_audio_thread() {
        std::thread::id id;
        std::thread audio([&] {
            id = std::this_thread::get_id();
            host.play(plugin->getAeffect(), 256);
        });
        audio.join();
        return id;
    }
    // What the automation menu's "host ctrl #" entry does for the control's target.
    void assign_host_parameter(platform::gui::CControl* control, int32_t parameter) {
        const auto* automated = dynamic_cast<const VST::quendel::automated_control*>(control);
        ASSERT_NE(automated, nullptr);
        dsp::sampler::automation_item command = automated->get_automation_target();
        command.kind = dsp::sampler::automation_item::kind_host;
        command.source_number = parameter;
        engine().apply_automation_command(command);
    }
    // The edits and automation the host heard, in order.
    std::vector<recording_host::call> edit_calls() {
        return host.calls_of({audioMasterBeginEdit, audioMasterEndEdit, audioMasterAutomate});
    }
    // The same as opcode and parameter.
    std::vector<std::pair<int32_t, int32_t>> edits() {
        std::vector<std::pair<int32_t, int32_t>> heard;
        for (const recording_host::call& c : edit_calls()) heard.push_back({c.opcode, c.index});
        return heard;
    }
    platform::gui::CControl* quick_volume_knob() { return control<platform::gui::CControl>(-498); }
    // The quick edit page's volume knob of a new layer, assigned to host parameter 7.
    platform::gui::CControl* assigned_volume_knob() {
        if (!open()) return nullptr;
        add_layer();
        dispatch(effEditIdle);
        platform::gui::CControl* knob = quick_volume_knob();
        if (knob != nullptr) assign_host_parameter(knob, 7);
        return knob;
    }
    platform::gui::CControl* layer_strip_control(int32_t tag) {
        current().set_edit_page(6);
        editor->full_gui_update();
        editor->main_view->set_page(6);
        dispatch(effEditIdle);
        for (VST::quendel::channel_strip& s : editor->channel_strips->get_strips())
            if (auto* strip = dynamic_cast<VST::quendel::channel_edit*>(&s)) return strip->control(tag);
        return nullptr;
    }
};

class HostEdits : public ::testing::Test, public host_edit_bench {};

// As Ardour names itself: the host that takes edits only on its audio thread.
class EditsAfterTheBlock : public ::testing::Test, public host_edit_bench {
public:
    EditsAfterTheBlock() : host_edit_bench("Ardour", "Linux Audio Systems") { turned = true; }
};

// Opcode and parameter of a call, and the calls as a sequence of them.
using edit_call = std::pair<int32_t, int32_t>;
constexpr int32_t begin_op = audioMasterBeginEdit;
constexpr int32_t automate_op = audioMasterAutomate;
constexpr int32_t end_op = audioMasterEndEdit;

TEST_F(HostEdits, AnEditBeginsAndEndsForExactlyTheHostParametersItChanges) {
    using channel_edit = VST::quendel::channel_edit;
    struct edit_case {
        const char* name;
        std::function<platform::gui::CControl*(HostEdits&)> find;
        int32_t assigned; // host parameter, -1 none
    };
    const edit_case cases[] = {
        {"the quick edit page's volume knob, assigned to host parameter 7",
         [](HostEdits& f) { return f.quick_volume_knob(); }, 7},
        {"the same knob unassigned", [](HostEdits& f) { return f.quick_volume_knob(); }, -1},
        {"the mixer fader (tag 53) unassigned",
         [](HostEdits& f) { return f.layer_strip_control(channel_edit::tag_fader); }, -1},
        {"the mixer fader assigned to host parameter 7",
         [](HostEdits& f) { return f.layer_strip_control(channel_edit::tag_fader); }, 7},
        {"the mixer's pan (tag 1) unassigned", [](HostEdits& f) { return f.layer_strip_control(channel_edit::tag_pan); },
         -1},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open());
        add_layer();
        dispatch(effEditIdle);
        platform::gui::CControl* control = c.find(*this);
        ASSERT_NE(control, nullptr);
        if (c.assigned >= 0) assign_host_parameter(control, c.assigned);
        const float before = control->getValue();
        host.clear_calls();
        drag(control);
        EXPECT_NE(control->getValue(), before) << "the drag moved the control";
        const auto heard = edits();
        if (c.assigned < 0) {
            EXPECT_TRUE(heard.empty()) << heard.size() << " calls, the first " << (heard.empty() ? 0 : heard[0].first)
                                       << " for " << (heard.empty() ? 0 : heard[0].second);
        } else {
            ASSERT_GE(heard.size(), 3u);
            EXPECT_EQ(heard.front(), std::make_pair(int32_t(audioMasterBeginEdit), c.assigned));
            EXPECT_EQ(heard.back(), std::make_pair(int32_t(audioMasterEndEdit), c.assigned));
            for (std::size_t i = 1; i + 1 < heard.size(); ++i)
                EXPECT_EQ(heard[i], std::make_pair(int32_t(audioMasterAutomate), c.assigned)) << "call " << i;
        }
        dispatch(effEditClose);
        engine().delete_selected_layers();
        current().remove_stale_automation();
    }
}

// A host that writes automation (Touch) records every value it hears: it plays its lane into
// the knob's host parameter, and before its next block the musician loads a layer from the
// layer menu whose volume stands elsewhere, then drags the knob. The parameter keeps the lane's
// value until the drag, the loaded layer's volume never reaches the host, and the lane gets the
// drag alone, as begin, values, end.
TEST_F(HostEdits, AHostWritingAutomationRecordsOnlyTheDragAfterALayerLoadsOverItsLane) {
    gui_test::menu_responder answers;
    const platform::ui::scoped_back_end installed{answers};
    platform::gui::CControl* knob = assigned_volume_knob();
    ASSERT_NE(knob, nullptr);
    // The layer file: this layer with its assignment, its volume where the lane never goes.
    constexpr float file_volume = 0.7439f;
    const auto* automated = dynamic_cast<const VST::quendel::automated_control*>(knob);
    ASSERT_NE(automated, nullptr);
    engine().set_automation_value(automated->get_automation_target(), file_volume);
    std::string bytes;
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_section> hold(engine().get_critical_section());
        patch_files::create_layer_chunk(bytes, *engine().get_layer(0));
    }
    tmp.file("docs/HOLVO/Oberlune/layers/Elsewhere.qwil", bytes);
    AEffect* e = plugin->getAeffect();
    // The lane so far, taken by a block; then its next value, and the load before the next block.
    e->setParameter(e, 7, 0.2f);
    host.play(e, 256);
    dispatch(effEditIdle);
    host.clear_calls();
    e->setParameter(e, 7, 0.3f);
    auto* menu = dynamic_cast<VST::quendel::layer_options_ex*>(editor->shared_menus.get_layer_options());
    ASSERT_NE(menu, nullptr);
    answers.queue_file_dialog_answer({true, {tmp / "docs/HOLVO/Oberlune/layers/Elsewhere.qwil"}});
    // "The current Layer has been modified!": loaded all the same.
    answers.queue_alert_answer(0);
    answers.choose("load");
    ASSERT_TRUE(menu->popup(driver.frame(), {}));
    dispatch(effEditIdle);
    host.play(e, 256);
    dispatch(effEditIdle);
    EXPECT_FLOAT_EQ(e->getParameter(e, 7), 0.3f);
    EXPECT_TRUE(edit_calls().empty()) << "the host heard " << edit_calls().size() << " calls before the drag";

    knob = quick_volume_knob();
    ASSERT_NE(knob, nullptr);
    drag(knob);
    const std::vector<recording_host::call> heard = edit_calls();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(std::make_pair(heard.front().opcode, heard.front().index), std::make_pair(begin_op, int32_t(7)));
    EXPECT_EQ(std::make_pair(heard.back().opcode, heard.back().index), std::make_pair(end_op, int32_t(7)));
    for (std::size_t i = 1; i + 1 < heard.size(); ++i) {
        EXPECT_EQ(std::make_pair(heard[i].opcode, heard[i].index), std::make_pair(automate_op, int32_t(7))) << i;
        EXPECT_NE(heard[i].opt, file_volume) << "the loaded layer's value in the lane, call " << i;
    }
    EXPECT_FLOAT_EQ(e->getParameter(e, 7), heard[heard.size() - 2].opt) << "the parameter reads the drag's last value";
}

// Ardour takes the begin, automate and end of an edit only on its process threads: the drag
// and the automation fed back reach it after the next block, from the block's thread, with
// nothing from the editor's; a drag between two blocks still comes whole (begin, the latest
// value, end), one across blocks comes in its order, each block with its latest value.
TEST_F(EditsAfterTheBlock, TheDragReachesTheHostFromTheThreadOfTheNextBlockInItsOrder) {
    platform::gui::CControl* knob = assigned_volume_knob();
    ASSERT_NE(knob, nullptr);
    host.clear_calls();
    drag(knob);
    // Automation feeding a value back to parameter 9 (a controller moving its target).
    plugin->get_receiver().host_parameter_changed(9, 0.5f);
    dispatch(effEditIdle);
    EXPECT_TRUE(edits().empty()) << "the editor's thread sent " << edits().size() << " edit calls";

    const std::thread::id audio = block_on_audio_thread();
    const float dragged = plugin->getParameter(7);
    EXPECT_EQ(edits(), (std::vector<edit_call>{{begin_op, 7}, {automate_op, 7}, {end_op, 7}, {automate_op, 9}}));
    for (const recording_host::call& c : edit_calls()) EXPECT_EQ(c.thread, audio) << "opcode " << c.opcode;
    ASSERT_EQ(edit_calls().size(), 4u);
    EXPECT_FLOAT_EQ(edit_calls()[1].opt, dragged);
    EXPECT_FLOAT_EQ(edit_calls()[3].opt, 0.5f);

    // A drag across three blocks.
    host.clear_calls();
    drag_down = true;
    press(knob);
    move(knob, 1);
    block_on_audio_thread();
    const std::vector<edit_call> first = edits();
    host.clear_calls();
    move(knob, 2);
    block_on_audio_thread();
    const std::vector<edit_call> second = edits();
    host.clear_calls();
    move(knob, 3);
    release(knob, 3);
    EXPECT_TRUE(edits().empty());
    block_on_audio_thread();
    EXPECT_EQ(first, (std::vector<edit_call>{{begin_op, 7}, {automate_op, 7}}));
    EXPECT_EQ(second, (std::vector<edit_call>{{automate_op, 7}}));
    EXPECT_EQ(edits(), (std::vector<edit_call>{{automate_op, 7}, {end_op, 7}}));
    EXPECT_FLOAT_EQ(edit_calls()[0].opt, plugin->getParameter(7));
}

// Which hosts get their edits after the block: Ardour, by its product or by the vendor its VST
// host code names; every other host, and one that gives no names, hears them at once from the
// editor's thread, as before.
TEST(HostEditsByHost, OnlyArdourHearsTheEditorsEditsAfterTheBlock) {
    struct host_case {
        const char* product;
        const char* vendor;
        bool after_block;
    };
    const host_case cases[] = {
        {"Ardour", "Linux Audio Systems", true},
        {"Ardour", "", true},
        {"", "Linux Audio Systems", true},
        {"MusE", "MusE", false},
        {"Bitwig Studio", "Bitwig", false},
        {"", "", false},
    };
    for (const host_case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " / " + c.vendor);
        host_edit_bench bench(c.product, c.vendor);
        bench.turned = true;
        platform::gui::CControl* knob = bench.assigned_volume_knob();
        ASSERT_NE(knob, nullptr);
        bench.host.clear_calls();
        bench.drag(knob);
        const std::vector<recording_host::call> during_drag = bench.edit_calls();
        bench.host.clear_calls();
        const std::thread::id audio = bench.block_on_audio_thread();
        const std::vector<recording_host::call> after_block = bench.edit_calls();
        const std::vector<recording_host::call>& heard = c.after_block ? after_block : during_drag;
        EXPECT_TRUE((c.after_block ? during_drag : after_block).empty());
        ASSERT_GE(heard.size(), 3u);
        EXPECT_EQ(heard.front().opcode, begin_op);
        EXPECT_EQ(heard.back().opcode, end_op);
        for (const recording_host::call& call : heard) {
            EXPECT_EQ(call.index, 7);
            EXPECT_EQ(call.thread, c.after_block ? audio : std::this_thread::get_id()) << "opcode " << call.opcode;
        }
        if (c.after_block) {
            EXPECT_EQ(heard.size(), 3u) << "the drag's values come as its latest";
        }
    }
}

// A host that runs no blocks (Ardour with its engine stopped) and one that switches the plug-in
// off and on again: the edits wait, one record a parameter, and the first block after sends
// them; an edit that was open when the blocks stopped still ends. Closed with edits waiting,
// the plug-in sends nothing more.
TEST_F(EditsAfterTheBlock, EditsWaitForTheNextBlockAndAnEndIsNeverLost) {
    platform::gui::CControl* knob = assigned_volume_knob();
    ASSERT_NE(knob, nullptr);
    host.clear_calls();
    for (int drags = 0; drags < 3; ++drags) {
        drag(knob);
        drag_down = !drag_down;
    }
    dispatch(effMainsChanged, 0, 0);
    drag(knob);
    dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(edits().empty());
    block_on_audio_thread();
    EXPECT_EQ(edits(), (std::vector<edit_call>{{begin_op, 7}, {automate_op, 7}, {end_op, 7}}));
    EXPECT_FLOAT_EQ(edit_calls()[1].opt, plugin->getParameter(7));

    // Open when the host switches the plug-in off, let go meanwhile.
    host.clear_calls();
    drag_down = !drag_down;
    press(knob);
    move(knob, 1);
    block_on_audio_thread();
    dispatch(effMainsChanged, 0, 0);
    release(knob, 1);
    dispatch(effMainsChanged, 0, 1);
    block_on_audio_thread();
    EXPECT_EQ(edits(), (std::vector<edit_call>{{begin_op, 7}, {automate_op, 7}, {end_op, 7}}));

    host.clear_calls();
    drag(knob);
    dispatch(effClose);
    plugin = nullptr;
    editor = nullptr;
    EXPECT_TRUE(edits().empty());
}

// Ardour switches the plug-in off (effMainsChanged 0) while the musician holds a knob, or before
// they touch it: whatever the gesture did while no block ran reaches the host with the first
// block after the switch on, as begin, the gesture's latest value, end, in that order, and the
// value is the one the knob left the parameter at, not the one before the gesture.
TEST_F(EditsAfterTheBlock, AGestureEndedWhileSwitchedOffReachesTheHostWithTheFirstBlockAfter) {
    platform::gui::CControl* knob = assigned_volume_knob();
    ASSERT_NE(knob, nullptr);
    const struct {
        const char* name;
        int moves_before_off;  // -1: pressed only while off
    } rows[] = {
        {"pressed, moved and let go while switched off", -1},
        {"pressed before, moved and let go while switched off", 0},
        {"moved before, moved on and let go while switched off", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        drag_down = !drag_down;
        block_on_audio_thread();
        host.clear_calls();
        const float before = plugin->getParameter(7);
        if (r.moves_before_off >= 0) {
            press(knob);
            for (int step = 1; step <= r.moves_before_off; ++step) move(knob, step);
            block_on_audio_thread();
        }
        dispatch(effMainsChanged, 0, 0);
        if (r.moves_before_off < 0) press(knob);
        for (int step = std::max(r.moves_before_off, 0) + 1; step <= 3; ++step) move(knob, step);
        release(knob, 3);
        dispatch(effEditIdle);
        EXPECT_TRUE(r.moves_before_off >= 0 || edits().empty()) << "nothing before a block";
        dispatch(effMainsChanged, 0, 1);
        block_on_audio_thread();
        const std::vector<recording_host::call> heard = edit_calls();
        ASSERT_GE(heard.size(), 3u);
        EXPECT_EQ(heard.front().opcode, begin_op);
        EXPECT_EQ(heard.back().opcode, end_op);
        EXPECT_EQ(heard[heard.size() - 2].opcode, automate_op) << "the latest value comes before the end";
        EXPECT_FLOAT_EQ(heard[heard.size() - 2].opt, plugin->getParameter(7));
        EXPECT_NE(plugin->getParameter(7), before) << "the gesture moved the parameter";
        for (const recording_host::call& c : heard) EXPECT_EQ(c.index, 7);
        host.clear_calls();
        block_on_audio_thread();
        EXPECT_TRUE(edits().empty()) << "sent once";
    }
}

// The musician drags while the host's audio thread runs block after block: every call reaches
// the host from that thread, and each edit of the parameter comes whole, begin, values, end,
// none inside another, the last ended with the knob's value.
TEST_F(EditsAfterTheBlock, DragsWhileBlocksRunComeWholeFromTheAudioThread) {
    platform::gui::CControl* knob = assigned_volume_knob();
    ASSERT_NE(knob, nullptr);
    // The assignment's value goes to the host outside any edit with the next block: that block
    // runs before the drags, so that what follows is the drags' alone.
    block_on_audio_thread();
    host.clear_calls();
    std::atomic<bool> stop{false};
    std::thread::id audio_id;
    std::thread audio([&] {
        audio_id = std::this_thread::get_id();
        while (!stop.load(std::memory_order_acquire)) host.play(plugin->getAeffect(), 64);
    });
    for (int drags = 0; drags < 40; ++drags) {
        drag(knob);
        drag_down = !drag_down;
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    // The block after the last release, on a thread of its own too.
    const std::thread::id last_block_id = block_on_audio_thread();

    int open = 0;
    int begins = 0;
    float last = -1.0f;
    for (const recording_host::call& c : edit_calls()) {
        ASSERT_EQ(c.index, 7);
        EXPECT_TRUE(c.thread == audio_id || c.thread == last_block_id) << "opcode " << c.opcode << " from the editor's thread";
        if (c.opcode == begin_op) {
            ASSERT_EQ(open, 0) << "an edit began inside another";
            ++open;
            ++begins;
        } else if (c.opcode == end_op) {
            ASSERT_EQ(open, 1) << "an end without its begin";
            --open;
        } else {
            ASSERT_EQ(open, 1) << "a dragged value outside its edit";
            last = c.opt;
        }
    }
    EXPECT_EQ(open, 0) << "the last edit ended";
    EXPECT_GE(begins, 1);
    EXPECT_LE(begins, 40);
    EXPECT_FLOAT_EQ(last, plugin->getParameter(7));
}

// Ardour in Touch with its transport rolling, as a plug-in meets it: until it hears a
// parameter's begin it plays its lane back into the parameter before each block
// (setParameter where getParameter differs); from the begin to the end it writes the last
// value it heard, once a block. The musician turns the layer-volume knob from 3 o'clock to 12
// o'clock over a lane an earlier pass left at -inf: at each block size, with the arc's moves
// many to a block or one every few blocks, the host hears begin, at least one value in each
// block after a move, in the arc's order, the last the knob's own, then end; and its lane
// follows the arc, never the old lane's value.
TEST_F(EditsAfterTheBlock, AnArcTurnedOverAnOldLaneReachesTheHostWholeAtEveryBlockSize) {
    platform::gui::CControl* knob = assigned_volume_knob();
    ASSERT_NE(knob, nullptr);
    AEffect* effect = plugin->getAeffect();
    const CPoint centre = centre_of(knob);
    constexpr int moves = 31;
    // 3 o'clock, then against the clock to 12 o'clock.
    const auto arc_point = [&](int step) {
        const double a = 1.5707963267948966 * double(step) / double(moves);
        return CPoint(centre.x + platform::gui::CCoord(std::lround(24.0 * std::cos(a))),
                      centre.y - platform::gui::CCoord(std::lround(24.0 * std::sin(a))));
    };
    // The host: its lane (negative: none played back), and what it heard and wrote.
    float lane = -1.0f;
    bool touching = false;
    float user = 0.0f;
    std::vector<float> heard_values;
    std::vector<float> written;
    std::vector<int32_t> ops;
    std::vector<float> held;
    std::size_t seen = 0;
    // One host block on a thread of its own; false when a block after a move heard no value.
    const auto block = [&](int32_t frames, bool moved) {
        std::thread audio([&] {
            if (lane >= 0.0f && !touching && effect->getParameter(effect, 7) != lane)
                effect->setParameter(effect, 7, lane);
            host.play(effect, frames);
            // What the parameter holds after the block, the sound's volume.
            if (lane >= 0.0f) held.push_back(effect->getParameter(effect, 7));
        });
        audio.join();
        const std::vector<recording_host::call> calls = edit_calls();
        int values = 0;
        bool ended = false;
        for (; seen < calls.size(); ++seen) {
            const recording_host::call& c = calls[seen];
            if (c.index != 7) continue;
            ops.push_back(c.opcode);
            if (c.opcode == begin_op) {
                touching = true;
                user = lane;
            } else if (c.opcode == end_op) {
                touching = false;
                ended = true;
            } else {
                user = c.opt;
                heard_values.push_back(c.opt);
                ++values;
            }
        }
        if (touching || ended) written.push_back(user);
        return !moved || values > 0;
    };
    const struct {
        const char* name;
        int32_t frames;
        int moves_per_block;
        int blocks_per_move;
    } rows[] = {
        {"256 frames, a move a block", 256, 1, 1},
        {"256 frames, four moves a block", 256, 4, 1},
        {"256 frames, a move every third block", 256, 1, 3},
        {"64 frames, a move every second block", 64, 1, 2},
        {"1024 frames, eight moves a block", 1024, 8, 1},
        {"32 frames, a move every fifth block", 32, 1, 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The knob set to 3 o'clock before the pass, the host hearing of it.
        lane = -1.0f;
        CPoint at = arc_point(0);
        driver.advance_ms(1000);
        driver.mouse_down(at.x, at.y);
        driver.mouse_up(at.x, at.y);
        dispatch(effEditIdle);
        block(r.frames, false);
        block(r.frames, false);
        ASSERT_FALSE(touching);
        EXPECT_NEAR(knob->getValue(), 0.8f, 0.01f);
        host.clear_calls();
        seen = 0;
        heard_values.clear();
        written.clear();
        ops.clear();
        held.clear();

        // The pass: an earlier one left the lane at -inf here.
        lane = 0.0f;
        driver.advance_ms(1000);
        driver.mouse_down(at.x, at.y);
        dispatch(effEditIdle);
        int blocks_missing_a_value = 0;
        for (int step = 1; step <= moves;) {
            // Two steps may round to one pixel: only a new point moves the knob.
            bool moved = false;
            for (int n = 0; n < r.moves_per_block && step <= moves; ++n, ++step) {
                const CPoint next = arc_point(step);
                moved = moved || next != at;
                at = next;
                driver.mouse_move(at.x, at.y, platform::gui::kLButton);
                dispatch(effEditIdle);
            }
            for (int b = 0; b < r.blocks_per_move; ++b)
                if (!block(r.frames, moved && b == 0)) ++blocks_missing_a_value;
        }
        driver.mouse_up(at.x, at.y);
        dispatch(effEditIdle);
        block(r.frames, false);
        EXPECT_EQ(blocks_missing_a_value, 0);
        EXPECT_FALSE(touching);
        EXPECT_NEAR(knob->getValue(), 0.5f, 0.01f) << "the knob ends at 12 o'clock";

        ASSERT_GE(ops.size(), 3u);
        EXPECT_EQ(ops.front(), begin_op);
        EXPECT_EQ(ops.back(), end_op);
        EXPECT_EQ(std::count(ops.begin(), ops.end(), begin_op), 1);
        EXPECT_EQ(std::count(ops.begin(), ops.end(), end_op), 1);
        const float final_value = plugin->getParameter(7);
        ASSERT_FALSE(heard_values.empty());
        EXPECT_FLOAT_EQ(heard_values.back(), final_value);
        EXPECT_GT(heard_values.front(), final_value + 0.02f) << "the arc's course, not only its end";
        for (std::size_t i = 1; i < heard_values.size(); ++i)
            EXPECT_LE(heard_values[i], heard_values[i - 1]) << "value " << i << " against the arc";
        // Written from the begin on: the knob's values, the old lane's only at the begin.
        ASSERT_GE(written.size(), 2u);
        for (std::size_t i = 1; i < written.size(); ++i) {
            EXPECT_GE(written[i], final_value - 1e-6f) << "block " << i << " wrote the old lane";
            EXPECT_LE(written[i], written[std::max<std::size_t>(i - 1, 1)] + 1e-6f) << "block " << i;
        }
        EXPECT_FLOAT_EQ(written.back(), final_value);
        // The lane played back before the begin reached the host never took the parameter.
        for (std::size_t i = 0; i < held.size(); ++i) EXPECT_GE(held[i], final_value - 1e-6f) << "block " << i;
    }
}

} // namespace host_edit_tests
