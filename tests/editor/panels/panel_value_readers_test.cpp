// The value controls of panel descriptions: which class each element and target makes, its
// range, initial value and curve, its bitmaps and settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../core/editor_fixture.h"
#include "controls/automation_controls.h"
#include "controls/layer_vu_meter.h"
#include "editor/panels/custom_panel_controls.h"
#include "modulation/arranger_dsp_module.h"
#include "panel_fixture.h"

namespace panel_value_readers_test {

using panel_test::panel_bench;
using platform::gui::CPoint;
using platform::gui::CRect;
namespace vq = VST::quendel;

const std::string at = "<position>10,10,50,50</position>";

std::string element(const std::string& tag, const std::string& attributes, const std::string& children = "") {
    return "<p><" + tag + " " + attributes + ">" + at + children + "</" + tag + "></p>";
}

// The stored value: what the control draws (its taper turns it into what it reports).
float drawn(const platform::gui::CView* v) { return static_cast<const platform::gui::CControl*>(v)->CControl::getValue(); }

TEST(PanelValueReaders, KnobsStartFromTheirRangeAndCurve) {
    struct row {
        const char* attributes;
        float drawn;
        double taper;
        double scale;
        double offset;
    };
    const row rows[] = {
        {"id=\"custom control 1\" min_value=\"0\" max_value=\"10\" default_value=\"5\" value_curve=\"2\"", 0.25f, 2.0, 10, 0},
        {"id=\"custom control 1\" min_value=\"0\" max_value=\"10\" default_value=\"5\" value_curve=\"1\"", 0.5f, 1.0, 10, 0},
        {"min_value=\"-10\" max_value=\"10\" default_value=\"0\"", 0.5f, 1.0, 20, -10},
        {"id=\"custom control 1\" min_value=\"3\" max_value=\"3\" default_value=\"3\"", 0.0f, 1.0, 0, 3},
        {"id=\"volume\"", 0.75131488f, 3.0, 1320, 0},
        {"id=\"attack fader\"", 0.0f, 1.0 / 3.0, 1000000, 0},
        {"id=\"release fader\"", 0.14422496f, 1.0 / 3.0, 1000000, 0},
        {"id=\"hold fader\"", 1.0f, 2.0, 1200, 0},
        {"id=\"panorama\"", 0.0f, 1.0, 200, 0},
    };
    for (const row& r : rows) {
        panel_bench b;
        b.load(element("knob", r.attributes));
        ASSERT_EQ(b.views(), 1) << r.attributes;
        const auto* knob = b.view_as<vq::obl_automation_knob>(0);
        ASSERT_NE(knob, nullptr);
        EXPECT_NEAR(drawn(knob), r.drawn, 1e-6) << r.attributes;
        EXPECT_NEAR(knob->taper, r.taper, 1e-12) << r.attributes;
        EXPECT_EQ(knob->value_scale, r.scale) << r.attributes;
        EXPECT_EQ(knob->value_offset, r.offset) << r.attributes;
    }
    panel_bench none;
    none.load(element("knob", "id=\"ahdsr value\""));
    EXPECT_EQ(none.views(), 0);
}

TEST(PanelValueReaders, KnobPicturesAndAngles) {
    panel_bench b;
    b.file("knob.png", panel_test::plain_png(80, 400));
    b.load(element("knob", "id=\"custom control 1\" min_degree=\"-90\" max_degree=\"90\" continuous=\"yes\"",
                   "<background_gfx file_ref=\"none.png\"/><knob_gfx file_ref=\"knob.png\" height=\"40\" "
                   "num_images=\"500\" offset=\"40,0\"/>"));
    ASSERT_EQ(b.views(), 1);
    const auto* knob = b.view_as<vq::custom_automation_knob>(0);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getBackground()->getHeight(), 400);
    EXPECT_EQ(knob->frame_height, 40);
    EXPECT_EQ(knob->frame_count, 10) << "held to the frames the picture has";
    EXPECT_EQ(knob->bitmap_offsets[0], CPoint(40, 0));
    EXPECT_EQ(knob->base_offset, CPoint(40, 0));
    EXPECT_TRUE(knob->allow_wrap);
    EXPECT_EQ(knob->start_angle, -90);
    EXPECT_EQ(knob->end_angle, 90);
    EXPECT_EQ(b.alerts.alerts.size(), 0u) << "the later knob_gfx replaced the missing one";
}

TEST(PanelValueReaders, KnobsWithoutPicturesPointOnlyIntoTheSkinsStrip) {
    for (const char* id : {"custom control 1", "volume", "panorama"}) {
        panel_bench b;
        b.load(element("knob", std::string("id=\"") + id + "\""));
        ASSERT_EQ(b.views(), 1) << id;
        const auto* knob = b.view_as<vq::obl_automation_knob>(0);
        ASSERT_NE(knob, nullptr);
        ASSERT_NE(knob->getBackground(), nullptr) << id;
        EXPECT_GE(knob->frame_count, 2) << id;
        EXPECT_LE(int64_t(knob->frame_count) * knob->frame_height, int64_t(knob->getBackground()->getHeight()))
            << id << ": the top of the travel lies inside the picture";
    }
}

TEST(PanelValueReaders, FadersBySideAndTarget) {
    struct row {
        const char* attributes;
        bool made;
        bool horizontal;
        uint32_t direction_bits;
        bool bar;
        bool custom;
    };
    const row rows[] = {
        {"type=\"LEFT_TO_RIGHT\"", true, true, 8, false, false},
        {"type=\"right_to_left\" id=\"custom control 2\"", true, true, 16, false, true},
        {"type=\"top_to_bottom\" animation=\"slide\"", true, false, 32, true, false},
        // The envelope faders' bar bit goes with animation 0, as every fader's does.
        {"type=\"bottom_to_top\" id=\"attack fader\"", true, false, 64, false, false},
        {"type=\"bottom_to_top\" id=\"attack fader\" animation=\"center slide\"", true, false, 64, true, false},
        {"type=\"lefttoright\"", false, false, 0, false, false},
        {"", false, false, 0, false, false},
        {"type=\"left_to_right\" id=\"output vu meter\"", false, false, 0, false, false},
        {"type=\"left_to_right\" id=\"ahdsr value\"", false, false, 0, false, false},
    };
    for (const row& r : rows) {
        panel_bench b;
        b.load(element("fader", r.attributes) + "<p>" + std::string("<knob><position>0,0,9,9</position></knob>") + "</p>");
        const int expected = (r.made ? 1 : 0) + 1;
        ASSERT_EQ(b.views(), expected) << r.attributes << ": a fader it skips leaves the next element";
        if (!r.made) continue;
        auto* c = b.view_as<VST::Controls::CVSTControl>(0);
        EXPECT_EQ(dynamic_cast<vq::obl_automation_horizontal_slider*>(c) != nullptr, r.horizontal) << r.attributes;
        EXPECT_EQ(c->style & (8 | 16 | 32 | 64), r.direction_bits) << r.attributes;
        EXPECT_EQ((c->style & 0x40000000u) != 0, r.bar) << r.attributes;
        EXPECT_EQ((dynamic_cast<vq::custom_automation_horizontal_slider*>(c) ||
                   dynamic_cast<vq::custom_automation_vertical_slider*>(c)),
                  r.custom)
            << r.attributes;
    }
    // The background's animation replaces the element's; a handle takes its size and travel.
    panel_bench b;
    b.file("fader.png", panel_test::plain_png(40, 200));
    b.file("handle.png", panel_test::plain_png(20, 10));
    b.load(element("fader", "type=\"bottom_to_top\" animation=\"slide\" snap_raster=\"12\"",
                   "<background_gfx file_ref=\"fader.png\" animation=\"center slide\" height=\"100\"/>"
                   "<handle_gfx file_ref=\"handle.png\" width=\"16\" height=\"8\" min_offset=\"2\" max_offset=\"-3\" "
                   "offset=\"1,1\"/>"));
    auto* v = b.view_as<vq::obl_automation_vertical_slider>(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->style & 0x60000000u, 0x60000000u);
    EXPECT_EQ(v->fill_offset, CPoint(0, 100));
    EXPECT_EQ(v->handle_width, 16);
    EXPECT_EQ(v->handle_height, 8);
    EXPECT_EQ(v->min_position, 12);
    EXPECT_EQ(v->max_position, 50 - 3 - 8);
    EXPECT_EQ(v->bitmap_offsets[1], CPoint(1, 1));
    EXPECT_TRUE(v->quantize);
    EXPECT_EQ(v->quantize_steps, 12);
}

TEST(PanelValueReaders, SwitchesAreNeverCustom) {
    panel_bench b;
    b.load("<p><switch type=\"left_to_right\" id=\"custom control 3\">" + at + "</switch>" +
           "<switch type=\"top_to_bottom\">" + at + "</switch>" +
           "<switch type=\"left_to_right\" min_value=\"0\" max_value=\"3\" id=\"volume\">" + at + "</switch>" +
           "<switch type=\"sideways\">" + at + "</switch></p>");
    ASSERT_EQ(b.views(), 2);
    const auto* plain = b.view_as<vq::obl_automation_horizontal_switch>(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->positions, 101);
    EXPECT_EQ(plain->style, 32u);
    EXPECT_EQ(plain->target.target_type, 0);
    const auto* layer_parameter = b.view_as<vq::obl_automation_horizontal_switch>(1);
    EXPECT_EQ(layer_parameter->positions, 4);
    EXPECT_EQ(layer_parameter->target.target_type, 0) << "switches are unbound";
    EXPECT_EQ(layer_parameter->selected_offset, CPoint(0, 2));
}

TEST(PanelValueReaders, ParameterDisplaysShowTheLinearFractionAndTheirPattern) {
    struct row {
        const char* attributes;
        const char* format;
        float drawn;
        double display_scale, value_scale;
        const char* pattern;
    };
    const row rows[] = {
        {"id=\"custom control 1\" min_value=\"0\" max_value=\"10\" default_value=\"5\" value_curve=\"2\"", "", 0.5f, 10, 100, "#,#"},
        {"min_value=\"0\" max_value=\"10\" default_value=\"5\"", "<format format=\"#,##\"/>", 0.5f, 10, 1000, "#,##"},
        {"id=\"volume\"", "", 0.90909094f, 132, 1320, ""},
        {"id=\"pitch\"", "", 0.0f, 48, 4800, ""},
        {"id=\"panorama\"", "", 0.0f, 200, 200, ""},
        {"id=\"release fader\"", "", 0.003f, 1000, 10000, ""},
    };
    for (const row& r : rows) {
        panel_bench b;
        b.load(element("parameter_display", r.attributes, r.format));
        ASSERT_EQ(b.views(), 1) << r.attributes;
        const auto* d = b.view_as<vq::obl_automation_param_display>(0);
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(drawn(d), r.drawn, 1e-6) << r.attributes;
        EXPECT_EQ(d->display_scale, r.display_scale) << r.attributes;
        EXPECT_EQ(d->value_scale, r.value_scale) << r.attributes;
        EXPECT_EQ(d->convert_text, r.pattern) << r.attributes;
    }
    panel_bench none;
    none.load(element("parameter_display", "id=\"output vu meter\"") + element("parameter_display", "id=\"ahdsr value\""));
    EXPECT_EQ(none.views(), 0);
}

TEST(PanelValueReaders, OnOffButtonsAndTheKeyswitchBinding) {
    struct row {
        const char* id;
        bool made;
        int32_t type;
        int32_t parameter;
        int32_t address;
    };
    const row rows[] = {
        {"volume", false, 0, 0, 0},
        {"attack fader", false, 0, 0, 0},
        {"output vu meter left", true, 0, 0, 0},
        {"keyswitch active/C3", true, 9, 26, 60},
        {"KEYSWITCH ACTIVE/c#1", true, 9, 26, 37},
        {"keyswitch active/piano", true, 0, 0, 0},
        {"custom button 1", true, 10, 8, 0},
        {"", true, 0, 0, 0},
    };
    for (const row& r : rows) {
        panel_bench b;
        b.load(element("on_off_button", std::string("id=\"") + r.id + "\" default_value=\"true\""));
        ASSERT_EQ(b.views(), r.made ? 1 : 0) << r.id;
        if (!r.made) continue;
        const auto* button = b.view_as<vq::obl_automation_on_off_button>(0);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->target.target_type, r.type) << r.id;
        EXPECT_EQ(button->target.parameter, r.parameter) << r.id;
        EXPECT_EQ(button->target.address, r.address) << r.id;
        EXPECT_EQ(button->getValue(), 1.0f);
        EXPECT_EQ(button->frame_height, 40) << "the control's own height without a picture";
    }
}

TEST(PanelValueReaders, KickButtonsAndTheFolderButtonsThatWait) {
    panel_bench b;
    b.tmp.folder("content/config/demo/presets");
    b.load("<p><kick_button id=\"Small Presets Menu Next\" adress=\"quick/1\" data_source=\"missing\">" + at +
           "</kick_button><kick_button id=\"replace section menu previous\" section=\"strings\" data_source=\"presets\">" +
           at + "</kick_button><kick_button id=\"custom button 2\">" + at +
           "</kick_button><kick_button>" + at + "</kick_button></p>");
    ASSERT_EQ(b.loader->get_pending().size(), 2u);
    const quendel::pending_creation& next = b.loader->get_pending()[0];
    EXPECT_EQ(next.class_name, "VST::quendel::small_presets_kick_button");
    EXPECT_EQ(next.folder, "com.files.home/temp");
    EXPECT_EQ(next.address, "quick/1");
    EXPECT_EQ(next.direction, 1);
    const quendel::pending_creation& previous = b.loader->get_pending()[1];
    EXPECT_EQ(previous.class_name, "VST::quendel::section_replace_kick_button");
    EXPECT_EQ(previous.folder, "com.files.base/config/demo/presets");
    EXPECT_EQ(previous.address, "strings");
    EXPECT_EQ(previous.direction, 0);
    ASSERT_EQ(b.views(), 2);
    EXPECT_NE(b.view_as<vq::custom_automation_kick_button>(0), nullptr);
    const auto* plain = b.view_as<vq::obl_automation_kick_button>(1);
    EXPECT_EQ(plain->target.target_type, 0);
    EXPECT_EQ(plain->target.maximum, 1.0f);
    EXPECT_EQ(plain->frame_height, 2);
}

TEST(PanelValueReaders, StepButtons) {
    panel_bench b;
    b.load("<p><step_button type=\"decrement\" min_value=\"1\" max_value=\"11\" id=\"custom control 4\">" + at +
           "</step_button><step_button>" + at + "</step_button><step_button id=\"pitch\">" + at +
           "</step_button></p>");
    ASSERT_EQ(b.views(), 2);
    const auto* custom = b.view_as<vq::custom_automation_step_button>(0);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->direction, 1);
    EXPECT_EQ(custom->value_scale, 10);
    EXPECT_EQ(custom->value_offset, 1);
    const auto* plain = b.view_as<vq::obl_automation_step_button>(1);
    EXPECT_EQ(plain->direction, 0);
    EXPECT_EQ(plain->value_scale, 1000);
}

TEST(PanelValueReaders, TextDisplaysShowNamesAndModuleTexts) {
    editor_test::editor_fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->set_custom_control_name(1, "Cutoff");
    layer->add_dsp_module(std::make_unique<dsp::sampler::arranger_dsp_module>(
        "ARRANGER 1", 0, 0, nullptr, 0, dsp::sampler::arranger_settings::for_layer(0.0f, 0.0f, 0.0f, 0.0f, 100.0f),
        dsp::sampler::arranger_dsp_module::mode_medium, 0, 0));
    panel_bench b;
    b.environment.engine = &f.engine();
    b.load("<p><text_display id=\"custom control 2\">" + at + "<text_color>1,2,3</text_color></text_display>" +
           "<custom_control_text id=\"MIDI MODULE/ARRANGER 1/accord\">" + at + "</custom_control_text>" +
           "<text_display id=\"somewhere else\">" + at + "</text_display>" + "<text_display id=\"volume\">" + at +
           "</text_display></p>");
    ASSERT_EQ(b.views(), 3);
    b.driver.idle();
    const auto* name = b.view_as<vq::custom_text_edit>(0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), "Cutoff");
    EXPECT_EQ(name->custom_control_index, 1);
    const auto* module = b.view_as<vq::into_text_edit>(1);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->get_text(), "- -");
    EXPECT_EQ(b.view_as<vq::into_text_edit>(2)->get_text(), "");
    // Without a format: the bundle font at 8, centred, the text colour given.
    EXPECT_EQ(name->font_size, 8);
    EXPECT_EQ(name->alignment, 1);
    EXPECT_EQ(module->text_color.red, 0);
}

TEST(PanelValueReaders, TheLayerMeter) {
    panel_bench b;
    b.load("<p><vu_meter id=\"output vu meter\" type=\"bottom_to_top\">" + at + "</vu_meter>" +
           "<vu_meter id=\"volume\" type=\"bottom_to_top\">" + at + "</vu_meter>" +
           "<vu_meter type=\"bottom_to_top\">" + at + "</vu_meter>" +
           "<vu_meter id=\"output vu meter\" type=\"diagonal\">" + at + "</vu_meter>" +
           "<vu_meter id=\"output vu meter\" type=\"left_to_right\">" + at + "</vu_meter></p>");
    ASSERT_EQ(b.views(), 2);
    const auto* upwards = b.view_as<vq::layer_vu_meter>(0);
    ASSERT_NE(upwards, nullptr);
    EXPECT_EQ(upwards->style & (1 | 2 | 8 | 16 | 32 | 64), 2u | 32u);
    const auto* sideways = b.view_as<vq::layer_vu_meter>(1);
    EXPECT_EQ(sideways->style & (1 | 2 | 8 | 16 | 32 | 64), 1u | 8u);
}

} // namespace panel_value_readers_test
