// The panel controls that follow a custom control's record on the selected layer, drawn from
// probe bitmaps on the headless port: the style picks the image, the assigned state the colour.
#include "editor/panels/custom_panel_controls.h"

#include <gtest/gtest.h>

#include "../core/editor_fixture.h"
#include "engine/automation/automation_item.h"
#include "panel_fixture.h"
#include "probe_bitmap.h"

namespace custom_panel_controls_test {

using panel_test::panel_bench;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
namespace vq = VST::quendel;

void set_style(dsp::sampler::layer_audio& layer, int32_t index, int32_t style) {
    dsp::sampler::automation_item request;
    request.kind = 15;
    request.parameter = index;
    request.source_number = style;
    layer.apply_automation_item(request);
}

// Custom control `index` drives the layer's volume.
void assign(dsp::sampler::layer_audio& layer, int32_t index, bool on) {
    dsp::sampler::automation_container items = layer.get_automation();
    if (on) {
        dsp::sampler::automation_item item;
        item.kind = dsp::sampler::automation_item::kind_custom;
        item.source_number = index;
        item.target_type = dsp::sampler::automation_item::target_layer_value;
        item.parameter = 0;
        items.add(item);
    } else {
        items = dsp::sampler::automation_container();
    }
    layer.set_automation(items);
}

void select_only(editor_test::editor_fixture& f, dsp::sampler::layer_audio* layer) {
    f.current().get_selected_multi().deselect_all_layers();
    layer->set_selected(true);
}

// A probe strip as the library's picture: two style images 40 wide, frames of 40 rows.
struct probe_panel {
    probe_panel() {
        auto* probe = gui_test::make_probe_bitmap(80, 200);
        probe->forget();
        b.file("probe.png", probe_png());
        a = f.add_layer();
        second = f.add_layer(false);
        b.environment.engine = &f.engine();
    }
    static std::string probe_png() {
        std::vector<CColor> pixels;
        for (int64_t y = 0; y < 200; ++y)
            for (int64_t x = 0; x < 80; ++x) pixels.push_back(gui_test::probe_colour(x, y));
        const std::vector<uint8_t> bytes = gui_test::png_bytes(80, 200, pixels);
        return std::string(bytes.begin(), bytes.end());
    }
    // The probe's source pixel that the frame shows at the knob's top-left corner.
    CPoint shown_at(CPoint where) {
        b.driver.render();
        return b.driver.source_at(where.x, where.y);
    }
    editor_test::editor_fixture f;
    panel_bench b;
    dsp::sampler::layer_audio* a = nullptr;
    dsp::sampler::layer_audio* second = nullptr;
};

const std::string probe_knob = "<knob id=\"custom control 1\"><position>100,100,140,140</position>"
                               "<knob_gfx file_ref=\"probe.png\" height=\"40\" num_images=\"5\"/></knob>";

TEST(CustomPanelControls, TheStylePicksTheImageAndOnePastThePictureTheFirst) {
    probe_panel p;
    p.b.load("<p>" + probe_knob + "</p>");
    ASSERT_EQ(p.b.views(), 1);
    struct row {
        int32_t style;
        int64_t x;
    };
    const row rows[] = {{0, 0}, {1, 40}, {2, 0}, {7, 0}, {-3, 0}};
    for (const row& r : rows) {
        set_style(*p.a, 0, r.style);
        EXPECT_EQ(p.shown_at(CPoint(100, 100)).x, r.x) << "style " << r.style;
    }
    EXPECT_EQ(vq::style_image_x(5, 1, 40, 45), 5) << "an offset at the picture's width is past it";
    EXPECT_EQ(vq::style_image_x(5, 1, 40, 46), 45);
}

TEST(CustomPanelControls, ASwitchOfTheSelectedLayerChangesTheLookWithoutRebuilding) {
    probe_panel p;
    p.b.load("<p>" + probe_knob + "<on_off_button id=\"custom control 1\"><position>200,100,240,140</position>"
             "<background_gfx file_ref=\"probe.png\" height=\"40\"/></on_off_button></p>");
    ASSERT_EQ(p.b.views(), 2);
    set_style(*p.a, 0, 0);
    set_style(*p.second, 0, 1);
    platform::gui::CView* knob = p.b.view(0);
    EXPECT_EQ(p.shown_at(CPoint(100, 100)).x, 0);
    EXPECT_EQ(p.shown_at(CPoint(200, 100)).x, 0);
    select_only(p.f, p.second);
    EXPECT_EQ(p.shown_at(CPoint(100, 100)).x, 40);
    EXPECT_EQ(p.shown_at(CPoint(200, 100)).x, 62) << "buttons' images lie 62 pixels apart";
    EXPECT_EQ(p.b.view(0), knob) << "the same views";
    // Without a layer the look stays as it was.
    p.f.current().get_selected_multi().deselect_all_layers();
    EXPECT_EQ(p.shown_at(CPoint(100, 100)).x, 40);
}

TEST(CustomPanelControls, NamesTakeTheirStylesColourWhileAssigned) {
    probe_panel p;
    vq::skin_colours colours;
    for (std::size_t i = 0; i < colours.entries.size(); ++i) colours.entries[i] = CColor{uint8_t(i), 0, 0, 255};
    p.b.environment.colours = &colours;
    p.a->set_custom_control_name(1, "Drive");
    set_style(*p.a, 1, 3);
    p.b.load("<p><text_display id=\"custom control 2\"><position>0,0,80,20</position></text_display></p>");
    auto* name = p.b.view_as<vq::custom_text_edit>(0);
    ASSERT_NE(name, nullptr);
    p.b.driver.idle();
    EXPECT_EQ(name->get_text(), "Drive");
    EXPECT_FALSE(name->last_assigned);
    p.b.driver.render();
    EXPECT_EQ(name->text_color.red, 30) << "unassigned: the table's last colour (skin colour 30)";
    assign(*p.a, 1, true);
    p.b.driver.idle();
    EXPECT_TRUE(name->last_assigned);
    EXPECT_EQ(name->text_color.red, 25) << "style 3: skin colour 22 + 3";
    set_style(*p.a, 1, 12);
    p.b.driver.render();
    EXPECT_EQ(name->text_color.red, 30) << "a style outside 0..7 names no colour";
    assign(*p.a, 1, false);
    set_style(*p.a, 1, 3);
    p.b.driver.idle();
    EXPECT_EQ(name->text_color.red, 30);
}

TEST(CustomPanelControls, ModuleTextsNeedTheirPath) {
    probe_panel p;
    for (const char* path : {"", "module/x/accord", "midi modules/x", "midi module"}) {
        vq::into_text_edit edit(&p.f.engine(), path, CRect(0, 0, 10, 10), nullptr, 0, nullptr, CPoint(), 0.0, 0.0,
                                nullptr, CPoint(), nullptr, CPoint(), CColor{}, CColor{}, CColor{}, CColor{}, CColor{}, 0u,
                                false, "old", 128, "x", 8, CPoint(), 0, 0, 0, nullptr, CPoint(), 0, nullptr, "");
        EXPECT_EQ(edit.read_text(), "") << path;
        edit.update(nullptr);
        EXPECT_EQ(edit.get_text(), "") << path;
    }
}

} // namespace custom_panel_controls_test
