// Menus, key pads, containers, images and the elements that wait for their classes.
#include <gtest/gtest.h>

#include <string>

#include "../core/editor_fixture.h"
#include "controls/automated_control_menu.h"
#include "controls/automation_option_menu.h"
#include "controls/buttons.h"
#include "controls/keyboard_key_display.h"
#include "controls/picture_controls.h"
#include "editor/menus/quick_edit_presets_menu.h"
#include "editor/sample/saro_slice_display_edit.h"
#include "editor/sample/saro_slice_edit_view.h"
#include "editor/sample/saro_slice_pads.h"
#include "engine/sampler_engine.h"
#include "panel_fixture.h"

namespace panel_other_readers_test {

using panel_test::panel_bench;
using platform::gui::CPoint;
using platform::gui::CRect;
namespace vq = VST::quendel;

const std::string at = "<position>10,10,90,30</position>";

TEST(PanelOtherReaders, OptionMenusByTheirIds) {
    panel_bench b;
    b.file("menu.png", panel_test::plain_png(80, 40));
    const std::string items = "<menu><item option_name=\"one\" value=\"0\"/><menu option_name=\"more\">"
                              "<item option_name=\"two\" value=\"1\"/></menu><item option_name=\"three\" value=\"2\"/></menu>";
    b.load("<p><option_menu id=\"REPLACE SECTION MENU\" section=\"strings\">" + at + "</option_menu>" +
           "<option_menu id=\"custom control 5\" max_value=\"2\" default_value=\"1\" flat_edit=\"top_to_bottom\">" + at +
           items + "<background_gfx file_ref=\"menu.png\" height=\"20\"/></option_menu>" +
           "<option_menu id=\"anything\">" + at + "</option_menu>" + "<option_menu id=\"volume\">" + at +
           items + "</option_menu>" + "<option_menu id=\"quick edit preset menu\">" + at + "</option_menu>" +
           "<option_menu id=\"small presets menu\" adress=\"a/b\">" + at + "</option_menu></p>");
    ASSERT_EQ(b.loader->get_pending().size(), 3u);
    EXPECT_EQ(b.loader->get_pending()[0].class_name, "VST::quendel::section_replace_menu");
    EXPECT_EQ(b.loader->get_pending()[0].address, "strings");
    EXPECT_EQ(b.loader->get_pending()[0].folder, "com.files.home/temp");
    EXPECT_TRUE(b.loader->get_pending()[0].auto_refresh);
    EXPECT_EQ(b.loader->get_pending()[1].class_name, "VST::quendel::quick_edit_presets_base_menu");
    EXPECT_EQ(b.loader->get_pending()[1].folder, "com.files.main/presets/Custom Control Automation");
    EXPECT_EQ(b.loader->get_pending()[2].class_name, "VST::quendel::mini_presets_menu");
    EXPECT_EQ(b.loader->get_pending()[2].address, "a/b");

    ASSERT_EQ(b.views(), 3);
    const auto* bound = b.view_as<vq::obl_automation_vst_option_menu>(0);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->target.target_type, 10);
    EXPECT_EQ(bound->target.parameter, 4);
    EXPECT_TRUE(bound->drag_stepping);
    EXPECT_NE(bound->style & 0x08000000u, 0u);
    EXPECT_EQ(bound->value_scale, 2);
    auto* model = dynamic_cast<vq::xml_control_menu*>(bound->menu.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->target.parameter, 4);
    EXPECT_NE(platform::option_menu::find_item_by_int(*model, 1), platform::option_menu::find_item_by_int(*model, 99))
        << "the submenu's items are read too";
    EXPECT_EQ(model->delegate, static_cast<const platform::option_menu::menu_delegate*>(bound));
    EXPECT_EQ(bound->getBackground()->getWidth(), 80);
    // No target: an unbound XML menu; a layer parameter: unbound too.
    for (int i : {1, 2}) {
        const auto* unbound = b.view_as<vq::obl_automation_vst_option_menu>(i);
        ASSERT_NE(unbound, nullptr);
        EXPECT_EQ(unbound->target.target_type, 0) << i;
        EXPECT_EQ(dynamic_cast<vq::xml_control_menu*>(unbound->menu.get())->target.target_type, 0) << i;
    }
}

// With an engine, the quick-edit preset menu is made: the automation presets of the layer.
TEST(PanelOtherReaders, AQuickEditPresetMenuShowsTheLayersAutomationPresets) {
    panel_bench b;
    sampler_engine_settings settings;
    settings.stereo_outputs = 1;
    settings.cpu_cores_to_use = 1;
    sampler_engine engine(settings, 44100.0f, {});
    b.environment.engine = &engine;
    b.load("<p><option_menu id=\"Quick Edit Preset Menu\">" + at + "</option_menu></p>");
    EXPECT_TRUE(b.loader->get_pending().empty());
    ASSERT_EQ(b.views(), 1);
    const auto* control = b.view_as<VST::Controls::vst_option_menu>(0);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getViewSize(), CRect(10, 10, 90, 30));
    EXPECT_NE(control->style & 0x100000u, 0u);
    auto* presets = dynamic_cast<vq::quick_edit_presets_base_menu*>(control->get_menu());
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->folder_url, "com.files.main/presets/Custom Control Automation");
    EXPECT_EQ(presets->get_text(), "please select...");
}

TEST(PanelOtherReaders, KeyPadsPlayTheirNotes) {
    editor_test::editor_fixture f;
    f.add_layer();
    panel_bench b;
    b.environment.engine = &f.engine();
    b.file("key.png", panel_test::plain_png(90, 60));
    const std::string picture = "<background_gfx file_ref=\"key.png\" height=\"30\"/>";
    // The slice pads lie apart from the key pads the presses land on.
    const std::string below = "<position>0,40,90,70</position>";
    b.load("<p><keyboard_key note=\"C3, E3,G3\" min_velocity=\"-5\" max_velocity=\"900\" velocity_type=\"top_to_bottom\">"
           "<position>0,0,90,30</position>" + picture + "</keyboard_key>" +
           "<keyboard_key note=\"piano\">" + at + picture + "</keyboard_key>" +
           "<keyboard_key note=\"C3\">" + at + "<background_gfx file_ref=\"gone.png\"/></keyboard_key>" +
           "<slice_keyboard_key note=\"D3\">" + below + picture + "</slice_keyboard_key>" +
           "<slice_keyboard_key note=\"D3\" slice_index=\"-4\">" + below + picture + "</slice_keyboard_key>" +
           "<slice_keyboard_key note=\"D3\" slice_index=\"3\">" + below + picture + "</slice_keyboard_key></p>");
    ASSERT_EQ(b.views(), 4) << "the key pad and the three slice pads";
    const auto* key = b.view_as<vq::keyboard_key_display>(0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->keys, (std::vector<int32_t>{60, 64, 67}));
    EXPECT_EQ(key->velocity_min, 0);
    EXPECT_EQ(key->velocity_max, 127);
    EXPECT_EQ(key->style & 0x10000u, 0x10000u);
    EXPECT_EQ(key->lit_offset, 30);
    // Each third of the pad plays its note into the selected layer.
    const std::pair<int32_t, int32_t> presses[] = {{15, 60}, {45, 64}, {75, 67}};
    for (const auto& [x, note] : presses) {
        b.driver.mouse_down(x, 15);
        EXPECT_EQ(key->played_key, note) << x;
        b.driver.mouse_up(x, 15);
    }
    EXPECT_TRUE(b.loader->get_pending().empty());
    // The slice pads: "slice_index" from 1, held to at least 1.
    const int32_t slots[] = {0, 0, 2};
    for (int32_t i = 0; i < 3; ++i) {
        const auto* pad = b.view_as<vq::saro_slice_keyboard_key_display>(i + 1);
        ASSERT_NE(pad, nullptr) << i;
        EXPECT_EQ(pad->slot, slots[i]) << i;
        EXPECT_EQ(pad->keys, std::vector<int32_t>{62}) << i;
        EXPECT_EQ(pad->layer, f.engine().get_project().get_selected_layer()) << "the panel's layer";
    }
}

TEST(PanelOtherReaders, ContainersTakeTheirChildren) {
    panel_bench b;
    b.file("box.png", panel_test::plain_png(200, 200));
    b.load("<p><container name=\"box\" visible=\"true\"><position>100,100,300,300</position>"
           "<background_gfx file_ref=\"box.png\" offset=\"5,6\"/><content>"
           "<knob><position>1,2,21,22</position></knob><background file_ref=\"box.png\"/></content>"
           "<content><knob><position>0,0,20,20</position></knob></content></container>"
           "<container><content><knob><position>3,3,23,23</position></knob></content>"
           "<position>0,0,50,50</position></container></p>");
    ASSERT_EQ(b.views(), 3) << "each content makes a container";
    auto* box = dynamic_cast<platform::gui::CViewContainer*>(b.view(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getViewSize(), CRect(100, 100, 300, 300));
    EXPECT_EQ(box->getBackgroundOffset(), CPoint(5, 6));
    EXPECT_FALSE(box->usesOffscreen());
    ASSERT_EQ(box->getNbViews(), 1);
    EXPECT_EQ(box->getView(0)->getViewSize(), CRect(1, 2, 21, 22)) << "in the container's coordinates";
    EXPECT_NE(b.container->getBackground(), nullptr) << "a background inside a container is the panel's";
    // A position after the content comes too late: an empty, see-through rectangle, children in it.
    auto* late = dynamic_cast<platform::gui::CViewContainer*>(b.view(2));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getViewSize(), CRect());
    EXPECT_TRUE(late->getTransparency());
    EXPECT_EQ(late->getNbViews(), 1);
}

TEST(PanelOtherReaders, ImagesNeedTheirPicture) {
    panel_bench b;
    b.file("pic.png", panel_test::plain_png(40, 40, "#80a0c0"));
    b.load("<p><image><position>0,0,40,40</position><background_gfx file_ref=\"pic.png\" offset=\"2,3\"/></image>"
           "<image><position>0,0,40,40</position><background_gfx>pic.png</background_gfx></image>"
           "<image><position>0,0,40,40</position></image>"
           "<image><position>0,0,1,40</position><background_gfx file_ref=\"pic.png\"/></image></p>");
    ASSERT_EQ(b.views(), 2);
    const auto* image = b.view_as<VST::Controls::CVSTImageControl>(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTag(), INT32_MIN);
    EXPECT_EQ(image->bitmap_offsets[0], CPoint(2, 3));
    EXPECT_NE(b.view_as<VST::Controls::CVSTImageControl>(1), nullptr) << "the reference as the element's text";
}

TEST(PanelOtherReaders, TheSliceEditorIsBuiltWithItsPictures) {
    panel_bench b;
    b.file("slices.png", panel_test::plain_png(300, 100));
    b.load("<p><slice_edit name=\"slices\"><position>0,0,300,100</position><background_gfx file_ref=\"slices.png\"/>"
           "<handle_gfx file_ref=\"slices.png\"/><loop_button_gfx file_ref=\"slices.png\" height=\"10\"/></slice_edit>"
           "<slice_edit><position>0,0,300,100</position></slice_edit></p>");
    ASSERT_EQ(b.views(), 1) << "one without its background makes nothing";
    EXPECT_TRUE(b.loader->get_pending().empty());
    auto* view = b.view_as<vq::saro_slice_edit_view>(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewSize(), CRect(0, 0, 300, 100));
    EXPECT_EQ(view->get_play_mode()->getViewSize().height(), 10) << "its picture's height";
    EXPECT_EQ(view->get_display()->get_layer(), nullptr) << "a panel without a layer";
}

} // namespace panel_other_readers_test
