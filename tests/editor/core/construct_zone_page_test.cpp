// The zone page as the construction builds it: the zone row's texts, steps and relative
// ranges, the key controls' multi-edit steps, the zoom buttons' pictures and the scroll bars'
// ranges, the name field, the playback-mode and reset-key menus, the keyboard strip, the
// section list in the left list of page 2 with its hold on the shared automation menu, and
// the further switches of pages 1 and 3 and the left lists; the skin's regions for their
// pictures; the review pictures.
#include "editor/core/construct_zone_page.h"

#include <gtest/gtest.h>

#include "construction_test_support.h"
#include "editor/mapping/zone_editor.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/keyboard_display.h"
#include "controls/mapping_lists.h"
#include "controls/slider.h"
#include "controls/zone_param_display.h"
#include "editor/mapping/playback_mode_menu.h"
#include "editor/mapping/section_name_field.h"
#include "editor/midi/midi_edit_view.h"
#include "editor/menus/keygroups_options.h"
#include "editor/menus/section_list_options.h"
#include "voice/keygroup.h"
#include "gui/bitmap_recorder.h"
#include "menu_responder.h"

namespace zone_page_tests {

using namespace construction_test;
using namespace VST::quendel;
using platform::gui::kCommand;
using platform::gui::kLButton;

class ZonePage : public ::testing::Test, public standard_editor {
protected:
    template <class T>
    T* at(int32_t tag) const {
        auto* c = control<T>(tag);
        EXPECT_NE(c, nullptr) << tag;
        return c;
    }
    // The control's centre in the window.
    CPoint centre(int32_t tag) const {
        const CRect r = control<platform::gui::CView>(tag)->getFrameRect();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A layer with three zones and two sections, the first two zones selected; shown alone.
    dsp::sampler::layer_audio* layer_with_zones() {
        dsp::sampler::layer_audio* layer = add_layer();
        for (int32_t root : {40, 50, 70}) {
            dsp::sampler::zone_settings s;
            s.root_key = root;
            s.key_low = root - 2;
            s.key_high = root + 2;
            dsp::sampler::zone z(s, midi::midi_region_ex(), nullptr);
            z.set_flag(dsp::sampler::zone::flag_selected, root != 70);
            layer->add_zone(z);
        }
        for (const char* name : {"Strings", "Brass"}) {
            dsp::sampler::keygroup_settings s;
            s.name = name;
            layer->add_keygroup(std::make_unique<dsp::sampler::keygroup>(s));
        }
        return layer;
    }
    void show_page(int32_t page) {
        editor->main_view->set_page(page);
        dispatch(effEditIdle);
    }
    // No press here follows another as a double click.
    void pause() { driver.advance_ms(1000); }
};

// What the zone row shows at its defaults, after one step and after one coarse drag step.
TEST_F(ZonePage, TheZoneRowsTextsAtTheirDefaultsAfterAStepAndACoarseDrag) {
    layer_with_zones();
    ASSERT_TRUE(open());
    show_page(2);
    enum action { gesture, step, drag_up, set };
    const struct {
        int32_t tag;
        action what;
        float value;
        const char* shown;
    } rows[] = {
        {-39, gesture, 0, "0.0 dB"}, {-39, step, 1, "0.1 dB"}, {-39, gesture, 0, "0.0 dB"},
        {-39, drag_up, 0, "1.0 dB"}, {-39, set, 1.0f, "12.0 dB"}, {-41, set, 0.5f, "0.00 st"},
        {-41, drag_up, 0, "+1.00 st"}, {-42, gesture, 0, "0 vel"},   {-44, gesture, 0, "+127 vel"},
        {-37, gesture, 0, "0"},      {-38, gesture, 0, "127"},     {-40, set, 0.5f, "< C >"},
        {-43, set, 0.75f, "+50.0 %"}, {-45, set, 0.5f, "0.0 %"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " " + r.shown);
        auto* d = at<zone_param_display>(r.tag);
        ASSERT_NE(d, nullptr);
        // One selected zone, as the editor's event handler sets it.
        d->mode = zone_display::mode_single;
        pause();
        const CPoint c = centre(r.tag);
        switch (r.what) {
        case gesture: driver.click(c.x, c.y, kLButton | kCommand); break;
        case step: d->step_value(double(r.value)); break;
        case drag_up: driver.drag({c, CPoint(c.x, c.y - 2)}); break;
        case set: d->setValue(r.value); break;
        }
        EXPECT_EQ(shown_text(d), r.shown);
    }
}

// Each display's absolute and relative range as its row gives them, with the relative form's
// text.
TEST_F(ZonePage, EachDisplayCarriesItsAbsoluteAndRelativeRange) {
    ASSERT_TRUE(open());
    using VST::Controls::string_convert;
    const struct {
        int32_t tag;
        double scale, offset, steps, origin, coarse;
        double relative_scale, relative_offset, relative_steps, relative_origin;
        float change;  // a value of the relative form
        const char* change_text;
    } rows[] = {
        {-37, 127, 0, 127, 0, 1, 254, -127, 254, 0, 128.0f / 254, "+1"},
        {-38, 127, 0, 127, 0, 1, 254, -127, 254, 0, 126.0f / 254, "-1"},
        {-39, 132, -120, 1320, 0, 10, 264, -132, 2640, 0, 0.5f, "0.0 dB"},
        {-40, 200, -100, 200, -100, 1, 400, -200, 400, -200, 0.25f, "100 L"},
        {-41, 120, -60, 12000, 0, 100, 240, -120, 24000, 0, 0.75f, "+60.00 st"},
        {-42, 127, 0, 127, 0, 1, 254, -127, 254, 0, 0.0f, "-127 vel"},
        {-43, 200, -100, 2000, 0, 10, 400, -200, 4000, 0, 0.5f, "0.0 %"},
        {-44, 127, 0, 127, 0, 1, 254, -127, 254, 0, 1.0f, "+127 vel"},
        {-45, 200, -100, 2000, 0, 10, 400, -200, 4000, 0, 0.25f, "-100.0 %"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        auto* d = at<zone_param_display>(r.tag);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ((std::array<double, 5>{d->display_scale, d->display_offset, d->value_scale, d->value_offset,
                                         d->drag_step}),
                  (std::array<double, 5>{r.scale, r.offset, r.steps, r.origin, r.coarse}));
        EXPECT_EQ((std::array<double, 4>{d->change_scale, d->change_offset, d->step_scale, d->step_offset}),
                  (std::array<double, 4>{r.relative_scale, r.relative_offset, r.relative_steps, r.relative_origin}));
        bool logged = false;
        EXPECT_EQ(zone_display::change_text(true, d->stringConvert2, double(r.change), d->change_scale,
                                            d->change_offset, logged, r.tag),
                  r.change_text);
        EXPECT_EQ((std::array<int32_t, 3>{d->pixels_per_step, d->fine_pixels_per_step, d->font_size}),
                  (std::array<int32_t, 3>{2, 3, 8}));
        // No zone selected until the editor says so: the display shows its background only.
        EXPECT_EQ(d->mode, zone_display::mode_none);
    }
}

// A key control in the multi-edit mode moves every selected zone by whole keys: a step of +1
// from 0.5 is (127 + 1) / 254, shown "+1"; with no steps a drag changes nothing.
TEST_F(ZonePage, TheKeyControlsStepWholeKeysWhileSeveralZonesDiffer) {
    layer_with_zones();
    ASSERT_TRUE(open());
    show_page(2);
    const struct {
        int32_t tag;
        float steps;
        int32_t pixels_up;
        float value;
        const char* shown;
    } rows[] = {
        {-34, 254, 2, 128.0f / 254, "+1"}, {-35, 254, -2, 126.0f / 254, "-1"}, {-36, 254, 0, 0.5f, "0"},
        {-34, 254, 4, 129.0f / 254, "+2"}, {-35, 0, 2, 0.5f, "0"},
        // Beyond the range: held to it.
        {-36, 254, 400, 1.0f, "+127"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.tag) + " " + r.shown);
        auto* k = at<zone_options_param_display>(r.tag);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ((std::array<float, 3>{k->change_scale, k->change_offset, k->step_offset}),
                  (std::array<float, 3>{254, -127, 0}));
        k->mode = zone_display::mode_multi;
        k->step_scale = r.steps;
        pause();
        const CPoint c = centre(r.tag);
        driver.mouse_down(c.x, c.y);
        driver.mouse_move(c.x, c.y - r.pixels_up, kLButton);
        EXPECT_FLOAT_EQ(k->getValue(), r.value);
        bool logged = false;
        EXPECT_EQ(zone_display::change_text(k->dragging, k->stringConvert2, double(k->getValue()), k->change_scale,
                                            k->change_offset, logged, r.tag),
                  r.shown);
        driver.mouse_up(c.x, c.y - r.pixels_up);
        k->step_scale = 254;
    }
    // The converter writes no "-0" or "+0" for a change that rounds to nothing.
    auto* root = at<zone_options_param_display>(-34);
    char buffer[VST::Controls::formatter_buffer_size] = {};
    for (const double v : {126.6 / 254, 127.4 / 254}) {
        root->stringConvert2(buffer, "", v, 254, -127);
        EXPECT_STREQ(buffer, "0") << v;
    }
}

// Each key control shows its own key menu, made from key 48.
TEST_F(ZonePage, TheKeyControlsShowTheSelectedZonesKeys) {
    layer_with_zones();
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        const char* shown;
    } rows[] = {{-34, "E 1"}, {-35, "D 1"}, {-36, "F# 1"}};
    for (const auto& r : rows) {
        auto* k = at<zone_options_param_display>(r.tag);
        ASSERT_NE(k, nullptr);
        auto* menu = dynamic_cast<key_option_menu_ex*>(k->get_menu());
        ASSERT_NE(menu, nullptr) << r.tag;
        EXPECT_EQ(menu->default_key, 48);
        menu->update();
        EXPECT_EQ(menu->get_text(), r.shown) << r.tag;
    }
    EXPECT_NE(dynamic_cast<zone_root_key_menu*>(at<zone_options_param_display>(-34)->get_menu()), nullptr);
    EXPECT_NE(dynamic_cast<zone_low_key_menu*>(at<zone_options_param_display>(-35)->get_menu()), nullptr);
    EXPECT_NE(dynamic_cast<zone_high_key_menu*>(at<zone_options_param_display>(-36)->get_menu()), nullptr);
}

// The zoom buttons draw their images of bitmap 21, the pressed one 9 rows lower; the scroll
// bars start inside their ranges.
TEST_F(ZonePage, ZoomButtonsDrawTheirImagesAndScrollBarsStartInsideTheirRanges) {
    probe_skin probes(tmp, {21});
    layer_with_zones();
    ASSERT_TRUE(open());
    show_page(2);
    // The bars as the construction leaves them, before any zoom.
    const struct {
        int32_t tag;
        int64_t first, end, span, position;
        int32_t cap_width, cap_height;
        bool horizontal;
    } bars[] = {{-52, 0, 128, 88, 21, 7, 9, true}, {-53, 0, 128, 128, 0, 9, 7, false}};
    for (const auto& b : bars) {
        SCOPED_TRACE(b.tag);
        auto* s = at<VST::Controls::dynamic_slider>(b.tag);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ((std::array<int64_t, 4>{s->info.first_position, s->info.end_position, s->info.positions_per_page,
                                          s->info.position}),
                  (std::array<int64_t, 4>{b.first, b.end, b.span, b.position}));
        EXPECT_LE(s->info.position + s->info.positions_per_page, s->info.end_position);
        EXPECT_EQ((std::array<int32_t, 2>{s->cap_width, s->cap_height}), (std::array<int32_t, 2>{b.cap_width, b.cap_height}));
        EXPECT_EQ(s->is_horizontal(), b.horizontal);
    }
    const struct {
        int32_t tag;
        CPoint image;
    } rows[] = {{-29, {297, 34}}, {-30, {287, 34}}, {-31, {307, 34}}, {-32, {297, 34}}, {-33, {287, 34}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        auto* b = at<VST::Controls::CVSTKickButton>(r.tag);
        ASSERT_NE(b, nullptr);
        const CRect w = b->getFrameRect();
        EXPECT_EQ(w.height(), 9);
        driver.render();
        EXPECT_EQ(driver.source_at(w.left, w.top), r.image);
        EXPECT_EQ(driver.source_at(w.right - 1, w.bottom - 1), CPoint(r.image.x + 8, r.image.y + 8));
        pause();
        driver.mouse_down(w.left + 4, w.top + 4);
        driver.render();
        EXPECT_EQ(driver.source_at(w.left, w.top), CPoint(r.image.x, r.image.y + 9)) << "pressed";
        driver.mouse_up(w.left + 4, w.top + 4);
    }
    // Pressed, the zoom buttons zoomed the map, and the key bar follows what the map shows.
    auto* map = at<VST::quendel::zone_editor>(-28);
    auto* key_bar = at<VST::Controls::dynamic_slider>(-52);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(key_bar->info.positions_per_page, map->get_visible_keys());
    EXPECT_EQ(key_bar->info.position, map->get_key_scroll());
}

// The name field starts with "edit me" and takes 31 characters and no more.
TEST_F(ZonePage, TheSectionNameFieldRefusesAThirtySecondCharacter) {
    dsp::sampler::layer_audio* shown = layer_with_zones();
    ASSERT_TRUE(open());
    show_page(2);
    auto* field = at<section_text_edit>(-51);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "edit me");
    EXPECT_EQ(field->engine, &engine());
    EXPECT_EQ(field->max_length, 31);
    field->set_text("");
    // It takes a click and keys only while it renames a section of its layer.
    field->layer = shown;
    field->mode = 1;
    const CPoint c = centre(-51);
    driver.click(c.x, c.y);
    for (int i = 0; i < 40; ++i) driver.key('a' + i % 26);
    EXPECT_EQ(field->get_text().size(), 31u);
    EXPECT_EQ(field->get_text(), "abcdefghijklmnopqrstuvwxyzabcde");
}

// The menus pop up their trees: the playback modes with their short labels, the reset key with
// none and learn before the twelve notes.
TEST_F(ZonePage, ThePlaybackAndResetKeyMenusPopUpTheirTrees) {
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed(responder);
    layer_with_zones();
    ASSERT_TRUE(open());
    show_page(2);
    auto* playback = at<VST::Controls::vst_option_menu>(-57);
    ASSERT_NE(playback, nullptr);
    auto* modes = dynamic_cast<playback_mode*>(playback->get_menu());
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->owner, editor->zones_modifier);
    responder.dismiss();
    const CPoint c = centre(-57);
    driver.click(c.x, c.y);
    driver.idle();
    EXPECT_EQ(responder.last_menu(),
              "[ ] sample\n[ ] loop forward\n[ ] loop forward/backward\n[ ] one shot\n[ ] note off\n"
              "[ ] last note off\n-----\n[ ] fg mode\n");
    // What the control shows for a chosen mode.
    const struct {
        int mode;
        const char* shown;
    } shorts[] = {{playback_mode::loop_forward, "loop"},
                  {playback_mode::loop_forward_backward, "loop FB"},
                  {playback_mode::last_note_off, "l. note off"}};
    for (const auto& s : shorts) {
        platform::option_menu::node* item = platform::option_menu::find_item_by_int(*modes, s.mode);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->get()->short_label, s.shown);
    }

    auto* reset = at<VST::Controls::vst_option_menu>(-422);
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(dynamic_cast<perfprmance_reset_key_menu*>(reset->get_menu()), nullptr);
    responder.dismiss();
    reset->get_menu()->popup(editor->getFrame(), CPoint());
    const std::string tree = responder.last_menu();
    EXPECT_EQ(tree.substr(0, tree.find("[ ] C >")), "[ ]  -- \n-----\n[ ] learn\n-----\n");
    int32_t notes = 0;
    for (size_t at = tree.find(" >\n"); at != std::string::npos; at = tree.find(" >\n", at + 1)) ++notes;
    EXPECT_EQ(notes, 12);
}

// A control with a menu shows its menu's text from its making on, never the caption, and the
// key that its menu reads from the first update; the section menu has no menu yet and pops up
// nothing.
TEST_F(ZonePage, ACaptionShowsOnlyWhereNoMenuIsSet) {
    dsp::sampler::layer_audio* layer = layer_with_zones();
    const int32_t id = layer->add_alternate(dsp::sampler::alternate("alt", 0, 0));
    layer->set_selected_alternate(id);
    layer->find_alternate(id)->reset_key = 60;
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        int32_t page;
        const char* made;
        const char* updated;
    } rows[] = {
        {-422, 3, "", "C 3"}, {-34, 2, "", "E 1"}, {-35, 2, "", "D 1"}, {-36, 2, "", "F# 1"},
        // No mode until zone editing gives the menu its text, never the caption "sample".
        {-57, 2, "", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(at<VST::Controls::vst_option_menu>(r.tag)->text, r.made) << r.tag;
    for (const auto& r : rows) {
        show_page(r.page);
        driver.idle();
        EXPECT_EQ(at<VST::Controls::vst_option_menu>(r.tag)->text, r.updated) << r.tag;
    }
    EXPECT_NE(dynamic_cast<VST::quendel::keygroups_options*>(at<VST::Controls::dynamic_option_menu_ex>(-50)->get_menu()),
              nullptr)
        << "the mapping page's editing menu, rebuilt on every pop-up";
}

// The keyboard strip is the landed class over bitmap 22, keys 10 pixels wide; the marker parts of
// its picture are drawn in palette (27, 7), so the selected zone's root key shows in it.
TEST_F(ZonePage, TheKeyboardStripMarksTheSelectedZonesRootKey) {
    dsp::sampler::layer_audio* layer = add_layer();
    dsp::sampler::zone_settings s;
    s.root_key = 36;
    dsp::sampler::zone z(s, midi::midi_region_ex(), nullptr);
    z.set_flag(dsp::sampler::zone::flag_selected, true);
    layer->add_zone(z);
    ASSERT_TRUE(open());
    show_page(2);
    auto* keyboard = dynamic_cast<keyboard_display*>(editor->controls[zone_page::keyboard_entry]);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getTag(), 0);
    EXPECT_EQ(keyboard->getBackground(), editor->get_bitmaps().get(22));
    EXPECT_EQ(keyboard->bitmap_offsets[0], CPoint(0, 0));
    EXPECT_EQ(keyboard->key_width, 10);
    EXPECT_EQ(keyboard->style, 0u);
    EXPECT_EQ(keyboard->engine, &engine());
    EXPECT_EQ(keyboard->getListener(), static_cast<platform::gui::CControlListener*>(editor));
    EXPECT_EQ(layer->get_marked_key(), 36);
    driver.render();
    // Key 36 at zoom 0 from key 0: three octaves of 120 pixels in, its lower part 16 rows down;
    // key 38 beside it is a plain white key.
    const CRect w = keyboard->getFrameRect();
    EXPECT_EQ(driver.pixel(w.left + 1 + 3 * 120 + 7, w.top + 20), palette(27, 7));
    EXPECT_NE(driver.pixel(w.left + 1 + 3 * 120 + 20 + 7, w.top + 20), palette(27, 7));
}

// -288 starts on (the zone flag clear); the switches of the zone page, of page 1, page 3 and the
// left lists sit where their rows put them.
TEST_F(ZonePage, TheSwitchesAndFurtherButtonsSitWhereTheirRowsPutThem) {
    ASSERT_TRUE(open());
    EXPECT_FLOAT_EQ(at<VST::Controls::CVSTOnOffButton>(-288)->getDefaultValue(), 1.0f);
    const struct {
        int32_t tag;
        CRect window;
    } rows[] = {
        {-417, {320 + 233, 49 + 213, 320 + 289, 49 + 228}}, {-421, {320 + 432, 49 + 74, 320 + 441, 49 + 83}},
        {-423, {260, 78, 309, 93}},                       {-441, {260, 78, 309, 93}},
        {-442, {260, 78 + 390, 309, 78 + 405}},
    };
    for (const auto& r : rows) EXPECT_EQ(control<platform::gui::CView>(r.tag)->getFrameRect(), r.window) << r.tag;
}

// The further switches draw their own pictures where their pages show them: -417 on page 1,
// -421 on page 3, -441 and -442 on the left list of page 3.
TEST_F(ZonePage, TheFurtherSwitchesDrawFromTheirSheets) {
    probe_skin probes(tmp, {2, 14, 42});
    dsp::sampler::layer_audio* layer = add_layer();
    layer->set_flags(0x4000);
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        int32_t page;
        CPoint source;
    } rows[] = {{-417, 1, {11, 100}}, {-421, 3, {159, 1}}, {-441, 3, {336, 157}}, {-442, 3, {336, 157}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tag);
        show_page(r.page);
        driver.render();
        const CRect w = control<platform::gui::CView>(r.tag)->getFrameRect();
        EXPECT_EQ(driver.source_at(w.left, w.top), r.source);
        EXPECT_EQ(driver.source_at(w.right - 1, w.bottom - 1), CPoint(r.source.x + w.width() - 1, r.source.y + w.height() - 1));
    }
}

// -424 is bound to option bit 0x4 of the selected alternate: type 12, index 2, every other word 0,
// through the shared automation menu.
TEST_F(ZonePage, TheAlternatesAutomatableSwitchCarriesItsTarget) {
    ASSERT_TRUE(open());
    auto* button = at<automation_on_off_button>(-424);
    ASSERT_NE(button, nullptr);
    const dsp::sampler::automation_item& t = button->target;
    EXPECT_EQ((std::array<int32_t, 3>{t.target_type, t.group_id, t.parameter}), (std::array<int32_t, 3>{12, 0, 2}));
    EXPECT_EQ((std::array<int32_t, 8>{t.source_number, t.id, t.kind, t.set_index, t.layer_id, t.section_id, t.address,
                                      int32_t(t.flags)}),
              (std::array<int32_t, 8>{}));
    EXPECT_EQ((std::array<float, 2>{t.minimum, t.maximum}), (std::array<float, 2>{0.0f, 1.0f}));
    EXPECT_EQ(button->menu.get(), editor->shared_menus.get_automation_options());
    EXPECT_TRUE(button->offer_custom_learn);
    EXPECT_FALSE(button->offer_extended_entries);
    EXPECT_EQ(button->frame_height, 14);
    EXPECT_EQ(button->bitmap_offsets[0], CPoint(321, 154));
}

// With the layer's flag 0x1000 and page 2 shown, the left list of page 2 covers the left header
// and the layer strip and shows the section list and its button; without, the usual strip.
TEST_F(ZonePage, TheLeftListOfPageTwoTakesTheStripsPlaceWithItsFlag) {
    dsp::sampler::layer_audio* layer = layer_with_zones();
    ASSERT_TRUE(open());
    auto* list = editor->controls[zone_page::section_list_entry];
    ASSERT_NE(list, nullptr);
    platform::gui::CView* left_list = list->getParentView();
    ASSERT_NE(left_list, nullptr);
    EXPECT_EQ(left_list, control<platform::gui::CView>(-423)->getParentView());
    EXPECT_EQ(left_list, editor->main_view->get_slot(18));
    platform::gui::CView* strip = editor->main_view->get_slot(17);
    platform::gui::CView* header = editor->main_view->get_slot(16);
    const struct {
        bool flag;
        int32_t page;
        bool list_shown;
    } rows[] = {{false, 2, false}, {true, 2, true}, {true, 1, false}, {false, 2, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.page) + (r.flag ? " with the flag" : ""));
        if (r.flag)
            layer->set_flags(0x1000);
        else
            layer->clear_flags(0x1000);
        editor->main_view->set_page(r.page);
        editor->main_view->update_pages();
        EXPECT_EQ(left_list->isVisible(), r.list_shown);
        EXPECT_EQ(strip->isVisible(), !r.list_shown);
        EXPECT_EQ(header->isVisible(), !r.list_shown);
    }
    EXPECT_EQ(list->getViewSize(), zone_page::section_frame_rect);
    EXPECT_EQ(list->getFrameRect(), CRect(7, 96, 314, 640));
}

// The MIDI file view lies hidden in page 2, over the sample editor's place, and is the editor's.
TEST_F(ZonePage, TheMidiFileViewLiesHiddenInPageTwo) {
    ASSERT_TRUE(open());
    auto* view = dynamic_cast<VST::quendel::midi_edit_view*>(editor->midi_edit_view);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->getViewSize(), CRect(0, 0, 573, 221));
    EXPECT_EQ(view->getParentView(), control<platform::gui::CView>(-34)->getParentView()) << "with the zone rows";
    EXPECT_EQ(view->get_region(), nullptr);
    EXPECT_NE(view->control_of(VST::quendel::midi_edit_view::tag_start), nullptr);
}

// The section list holds one reference to the shared automation menu and lets it go with the
// editor: the count after closing is the count before opening.
TEST_F(ZonePage, TheSectionListHoldsTheAutomationMenuOnceAndLetsItGo) {
    const auto* automation = editor->shared_menus.get_automation_options();
    const int64_t before = automation->get_reference_count();
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(open());
        auto* frame = dynamic_cast<mapping_sections_display_edit*>(editor->controls[zone_page::section_list_entry]);
        ASSERT_NE(frame, nullptr);
        mapping_sections_display* rows = frame->get_list();
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->automation_menu.get(), automation);
        EXPECT_NE(dynamic_cast<VST::quendel::section_list_options*>(rows->menu.get()), nullptr)
            << "the section list's own menu";
        EXPECT_EQ(rows->getViewSize(), zone_page::section_rows_rect);
        EXPECT_EQ(frame->scroll_bar.getViewSize(), zone_page::section_bar_rect);
        EXPECT_FALSE(frame->scroll_bar.is_horizontal());
        dispatch(effEditClose);
        EXPECT_EQ(automation->get_reference_count(), before);
    }
}

// Every picture a row of the zone page draws lies inside one region of its bitmap in the skin
// catalogue; on a page's own picture the page's wells are the pictures.
TEST(ZonePageSkin, EveryRowsPictureLiesInsideARegionOfItsBitmap) {
    using namespace VST::quendel::zone_page;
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
                   // A row of looks as high as the control, or a picture of about its size.
                   (r.footprint().height() == part.height() || area(r.footprint()) <= 4 * area(part));
        });
        EXPECT_TRUE(found) << "(" << part.left << ", " << part.top << ", " << part.right << ", " << part.bottom << ")";
    };
    const auto at = [](const CPoint& p, const CRect& size, platform::gui::CCoord rows = 1) {
        return CRect(p.x, p.y, p.x + size.width(), p.y + size.height() * rows);
    };
    const auto own = [&](const std::string& what, const CRect& r) { inside(what, page_bitmap, r); };
    for (const zoom_row& r : zoom_buttons()) inside("zoom " + std::to_string(r.tag), sheet_bitmap, at(r.first_image, r.rect, 2));
    for (const key_row& r : key_controls()) {
        own("key " + std::to_string(r.tag), r.rect);
        inside("key pressed " + std::to_string(r.tag), sheet_bitmap, at(key_pressed_look, r.rect));
    }
    for (const zone_display_row& r : zone_displays()) {
        own("display " + std::to_string(r.tag), r.rect);
        inside("display dragged " + std::to_string(r.tag), sheet_bitmap, at(display_edit_look, r.rect));
        inside("display typed " + std::to_string(r.tag), sheet_bitmap, at(display_alternate_look, r.rect));
    }
    for (const scroll_row& r : scroll_bars()) {
        own("scroll " + std::to_string(r.tag), r.rect);
        inside("handle " + std::to_string(r.tag), handle_bitmap,
               CRect(r.handle.x, r.handle.y, r.handle.x + r.cap_width, r.handle.y + 3 * r.cap_height));
    }
    for (const button_row& r : switches())
        inside("switch " + std::to_string(r.tag), r.strip.bitmap, at(r.strip.at, r.rect, 2));
    for (const button_row& r : further_buttons())
        inside("button " + std::to_string(r.tag), r.strip.bitmap, at(r.strip.at, r.rect, 2));
    own("section menu", section_menu_rect);
    own("section name", section_name_rect);
    inside("section name edited", sheet_bitmap, at(section_name_edit_look, section_name_rect));
    for (const CPoint& p : {playback_look, playback_pressed_look, playback_hover_look})
        inside("playback menu", sheet_bitmap, at(p, playback_rect));
    inside("keyboard", keyboard_bitmap, CRect(0, 0, 961, 118));
    inside("section list", section_frame_bitmap, at(section_frame_look, section_frame_rect));
    inside("section list's scroll ground", section_frame_bitmap, at(section_bar_look, section_bar_rect));
    inside("section list's handle", handle_bitmap,
           CRect(section_bar_handle.x, section_bar_handle.y, section_bar_handle.x + 9, section_bar_handle.y + 21));
    inside("section row", section_row_bitmap, CRect(0, 0, section_rows_rect.width(), 16));
    for (const CPoint& p : {reset_key_look, reset_key_hover_look}) inside("reset key", reset_key_bitmap, at(p, reset_key_rect));
    inside("alternate switch", reset_key_bitmap,
           CRect(alternate_switch_look.x, alternate_switch_look.y, alternate_switch_look.x + alternate_switch_rect.width(),
                 alternate_switch_look.y + 8 * alternate_switch_image_height));
    EXPECT_GT(checked, 50);
}

// Drawing page 2 and the left list of page 2 uses only pictures of the generated skin.
TEST_F(ZonePage, DrawingUsesOnlyTheCachesPicturesOfTheGeneratedSkin) {
    dsp::sampler::layer_audio* layer = layer_with_zones();
    layer->set_flags(0x1000);
    ASSERT_TRUE(open());
    show_page(2);
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    std::set<const platform::gui::CBitmap*> ours;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps()) ours.insert(editor->get_bitmaps().get(uint32_t(b.number)));
    platform::gui::bitmap_recorder recorder;
    driver.render();
    ASSERT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(ours.count(drawn.bitmap)) << drawn.width << " x " << drawn.height;
    for (uint32_t number : {18u, 21u, 22u, 25u, 85u}) EXPECT_TRUE(recorder.saw(editor->get_bitmaps().get(number))) << number;
}

// Page 2 with the layer strip and with its left list, in the tall and the short window.
TEST_F(ZonePage, ReviewPicturesOfPageTwoInBothWindows) {
    dsp::sampler::layer_audio* layer = layer_with_zones();
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/construction";
    std::filesystem::create_directories(folder);
    for (const bool listed : {false, true}) {
        if (listed)
            layer->set_flags(0x1000);
        else
            layer->clear_flags(0x1000);
        for (const bool tall : {true, false}) {
            editor->tall_window = tall;
            ASSERT_TRUE(open());
            show_page(2);
            // What the controller will show: the tab of page 2, the keys of the two selected zones
            // differing, their values alike.
            editor->page_tabs->setValue(2.0f / 8);
            for (int32_t tag : {-34, -35, -36}) at<zone_options_param_display>(tag)->mode = zone_display::mode_multi;
            for (int32_t tag = -37; tag >= -45; --tag) {
                auto* d = at<zone_param_display>(tag);
                d->mode = zone_display::mode_single;
                d->setValue(d->getDefaultValue());
            }
            for (int i = 0; i < 3; ++i) {
                driver.advance_ms(100);
                dispatch(effEditIdle);
            }
            driver.render();
            const std::string name = std::string(listed ? "zone_page_list_" : "zone_page_") + (tall ? "tall" : "short");
            EXPECT_TRUE(driver.save_png(folder + "/" + name + ".png"));
            dispatch(effEditClose);
        }
    }
}

} // namespace zone_page_tests
