// The layer picture menu and its control: the tree read from a scrambled setup text, the
// check mark and the choice on the selected layer, the step buttons without wrap-around, and
// the control drawing the layer's cell of the picture strip (read through a probe bitmap) or
// the no-picture look, never a cell the strip does not hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/files/crypted_file.h"
#include "base/files/crypted_file_key.h"
#include "base/files/memory_file.h"
#include "controls/caption_and_selector_controls.h"
#include "editor/core/editor_fixture.h"
#include "editor/mapping/layer_image_menu.h"
#include "editor/mapping/layer_edit_view.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "menu_responder.h"
#include "plugin/layer_patch.h"
#include "probe_bitmap.h"

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;
using platform::option_menu::node;
using VST::quendel::layer_image_menu;

// The scrambled file the bundle would ship, in memory.
files::file_ptr picture_setup_file(std::string text) {
    cryption::easy_crypt::apply(text.data(), text.size(), 0, 0, (int64_t(1) << 31) - 1, cryption::resource_file_key());
    files::file_ptr file(new files::memory_file());
    uint64_t written = 0;
    file->write(text.data(), text.size(), written);
    return file;
}

// The tree as text: one line per item, indented by depth, "(value)" after each label, "*" for
// a check mark, "---" for a separator.
void picture_menu_dump_into(node* first, int depth, std::string& out) {
    for (node* n = first; n; n = dynamic_cast<node*>(n->next)) {
        out += std::string(std::size_t(depth) * 2, ' ');
        const auto* item = dynamic_cast<platform::option_menu::menu_item_ex<int>*>(n->get());
        if (n->get()->flags & platform::option_menu::separator)
            out += "---";
        else
            out += n->get()->label + " (" + std::to_string(item ? item->data : -99) + ")";
        if (n->get()->flags & platform::option_menu::checked) out += " *";
        out += "\n";
        picture_menu_dump_into(n->children().first(), depth + 1, out);
    }
}
std::string picture_menu_dump(layer_image_menu& m) {
    std::string out;
    picture_menu_dump_into(m.items().first(), 0, out);
    return out;
}

class LayerPictureMenu : public ::testing::Test, public editor_test::editor_fixture {
protected:
    void SetUp() override { ASSERT_TRUE(open()); }
    std::unique_ptr<layer_image_menu> menu_from(const std::string& text) {
        files::file_ptr file = picture_setup_file(text);
        return std::make_unique<layer_image_menu>(engine(), *file);
    }
    dsp::sampler::layer_audio* selected_layer() { return add_layer(true); }
};

TEST_F(LayerPictureMenu, SectionsBecomeItemsSubmenusAndSeparators) {
    const auto menu = menu_from(
        "[Animals/Cat]\r\nimage_id = 5\r\n"
        "[Animals]\r\nmenu = yes\r\n"
        "[Animals/-]\r\n"
        "[Plants/Trees/Oak]\r\n"
        "[Sky]\r\nmenu = yes\r\n"
        "[Sun]\r\nimage_id = 7\r\n"
        "[Rocks/Big]\r\nimage_id = x\r\n");
    EXPECT_EQ(picture_menu_dump(*menu),
              "no picture (-1)\n"
              "---\n"
              "Animals (0)\n"
              "  Cat (5)\n"
              "  ---\n"
              "Plants (0)\n"
              "  Trees (0)\n"
              "Sky (0)\n"
              "Sun (7)\n"
              "Rocks (0)\n");
}

TEST_F(LayerPictureMenu, AMissingOrDamagedListLeavesOnlyNoPicture) {
    // The bundle's file of another name, and bytes that are no settings text.
    const layer_image_menu bundled(engine());
    const auto damaged = menu_from(std::string("\x00\x01\x02[", 4));
    for (const layer_image_menu* m : std::vector<const layer_image_menu*>{&bundled, damaged.get()}) {
        const node* first = m->items().first();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->get()->label, "no picture");
    }
    EXPECT_EQ(picture_menu_dump(const_cast<layer_image_menu&>(*damaged)), "no picture (-1)\n---\n");
}

TEST_F(LayerPictureMenu, TheCheckAndTheChoiceActOnTheSelectedLayerOnly) {
    const auto menu = menu_from("[Animals/Cat]\r\nimage_id = 5\r\n[Animals/Dog]\r\nimage_id = 0\r\n[Sun]\r\nimage_id = 7\r\n");
    // No selected layer: no check, and a choice changes nothing.
    menu->prepare(nullptr, CPoint());
    EXPECT_EQ(picture_menu_dump(*menu).find('*'), std::string::npos);
    node* sun = platform::option_menu::find_item_by_int(*menu, 7);
    menu->item_selected(nullptr, sun);

    dsp::sampler::layer_audio* layer = selected_layer();
    EXPECT_EQ(layer->get_picture(), -1);
    // Picture 0 is Dog, not the submenu whose value is 0 too.
    layer->set_picture(0);
    menu->prepare(nullptr, CPoint());
    EXPECT_EQ(picture_menu_dump(*menu), "no picture (-1)\n---\nAnimals (0) *\n  Cat (5)\n  Dog (0) *\nSun (7)\n");
    menu->item_selected(nullptr, sun);
    EXPECT_EQ(layer->get_picture(), 7);
    menu->item_selected(nullptr, menu->items().first());
    EXPECT_EQ(layer->get_picture(), -1);
}

TEST_F(LayerPictureMenu, StepsWalkTheTreeWithoutWrapping) {
    const auto menu = menu_from("[Animals/Cat]\r\nimage_id = 5\r\n[Animals/-]\r\n[Animals/Dog]\r\nimage_id = 9\r\n[Sun]\r\nimage_id = 7\r\n");
    dsp::sampler::layer_audio* layer = selected_layer();
    struct step_case {
        int32_t from;
        bool forward;
        int32_t to;
    };
    const step_case cases[] = {{-1, true, 5},  {5, true, 9},   {9, true, 7},  {7, true, 7},
                               {7, false, 9},  {5, false, -1}, {-1, false, -1}, {42, true, 42}};
    for (const step_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.forward ? " next" : " previous"));
        layer->set_picture(c.from);
        if (c.forward)
            menu->select_next_picture();
        else
            menu->select_previous_picture();
        EXPECT_EQ(layer->get_picture(), c.to);
    }
}

TEST_F(LayerPictureMenu, ThePictureTravelsWithTheLayerFile) {
    dsp::sampler::layer_audio layer("pictured", 1);
    layer.set_picture(23);
    std::string bytes;
    patch_files::create_layer_chunk(bytes, layer);
    layer_patch_reader reader(bytes, engine().get_services().host, layer_patch_reader::layer_chunk, false, nullptr);
    ASSERT_FALSE(reader.failed()) << reader.get_error();
    EXPECT_EQ(reader.release_layer()->get_picture(), 23);
    // A layer without one writes no view record and reads back without one.
    dsp::sampler::layer_audio plain("plain", 1);
    std::string plain_bytes;
    patch_files::create_layer_chunk(plain_bytes, plain);
    layer_patch_reader plain_reader(plain_bytes, engine().get_services().host, layer_patch_reader::layer_chunk, false,
                                    nullptr);
    EXPECT_EQ(plain_reader.release_layer()->get_picture(), -1);
}

// The control at its place, drawn through probes: bitmap 1 for the field, a strip of 10 x 4
// cells for the pictures.
TEST_F(LayerPictureMenu, TheControlDrawsTheLayersCellOrTheField) {
    platform::gui::CBitmap* field = gui_test::make_probe_bitmap(200, 700);
    platform::gui::CBitmap* strip = gui_test::make_probe_bitmap(1080, 304);
    auto* control = new VST::quendel::layer_image_menu_control(CRect(11, 424, 119, 500), nullptr, -420, &engine(),
                                                               nullptr, field, strip, CPoint(11, 559), 0, "", {},
                                                               CPoint(), 10, 1, CPoint(), CPoint(), {}, CPoint(), CPoint());
    driver.frame()->addView(control);
    const auto source = [&] {
        driver.idle();
        driver.render();
        return driver.source_at(11 + 5, 424 + 5);
    };
    // No layer: the field's no-picture look.
    EXPECT_EQ(source(), CPoint(11 + 5, 559 + 5));
    dsp::sampler::layer_audio* layer = add_layer(true);
    struct cell_case {
        int32_t picture;
        CPoint at;
    };
    const cell_case cases[] = {{-1, CPoint(11, 559)}, {23, CPoint(324, 152)}, {0, CPoint(0, 0)},
                               {39, CPoint(972, 228)}, {40, CPoint(11, 559)}, {5000, CPoint(11, 559)},
                               {-7, CPoint(11, 559)}};
    for (const cell_case& c : cases) {
        SCOPED_TRACE(c.picture);
        layer->set_picture(c.picture);
        // A change from the layer alone redraws it.
        EXPECT_TRUE(control->isDirty() || c.picture == control->selected);
        EXPECT_EQ(source(), CPoint(c.at.x + 5, c.at.y + 5));
    }
    driver.frame()->removeView(control);
    field->forget();
    strip->forget();
}

// The editor's own construction: the strip with its list of slots and the picture.
class LayerStripInEditor : public ::testing::Test, public editor_test::editor_fixture {};

TEST_F(LayerStripInEditor, TheStripShowsTheSetsLayersAndThePicture) {
    with_standard_areas();
    // The bundle's resources as the build lays them out: the picture list among them.
    env.set("OBERLUNE_RESOURCES_DIR", editor_test::skin_folder());
    project& p = current();
    dsp::sampler::multi& set = p.get_selected_multi();
    const char* names[] = {"Grand Piano", "Strings Legato", "Choir Pad", "Drum Loop", "Bass"};
    for (int i = 0; i < 5; ++i) {
        dsp::sampler::layer_audio* layer = engine().new_layer();
        layer->set_name(names[i]);
        layer->set_selected(i == 1 || i == 2);
        if (i == 2 || i == 3) layer->set_layer_disabled(true);
    }
    const int32_t picture_layer = set[1].get_id();
    set[1].set_picture(23);
    set[2].set_selected(false);
    ASSERT_TRUE(open());
    auto* list = dynamic_cast<VST::quendel::layer_edit_view*>(editor->layer_edit_view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(editor->control_by_tag(-304), list);
    ASSERT_EQ(list->get_slots().size(), 5u);
    EXPECT_EQ(list->get_slots()[1]->get_state(), 1);
    EXPECT_EQ(list->get_slots()[3]->get_state(), 4);
    auto* picture = editor->control_as<VST::quendel::layer_image_menu_control>(-420);
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(dynamic_cast<layer_image_menu*>(picture->get_menu()), nullptr);
    driver.idle();
    driver.render();
    EXPECT_EQ(picture->selected, 23);
    std::filesystem::create_directories(std::string(OBERLUNE_REVIEW_DIR) + "/layers");
    EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/layers/strip_and_picture.png"));
    // The step buttons go through the editor's dispatcher.
    auto* next = editor->control_as<platform::gui::CControl>(-446);
    ASSERT_NE(next, nullptr);
    next->setValue(1.0f);
    editor->valueChanged(nullptr, next);
    EXPECT_EQ(set.find_layer(picture_layer)->get_picture(), 24);
    // The fifth slot dragged over the first: the bar at the first slot's top.
    const platform::gui::CRect r = list->getFrameRect();
    driver.mouse_down(r.left + 80, r.top + 4 * 41 + 30);
    driver.mouse_move(r.left + 80, r.top + 5, platform::gui::kLButton);
    driver.idle();
    driver.render();
    EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/layers/reorder_drag.png"));
    driver.mouse_up(r.left + 80, r.top + 5);
    EXPECT_EQ(set[0].get_name(), "Bass");
}

} // namespace
