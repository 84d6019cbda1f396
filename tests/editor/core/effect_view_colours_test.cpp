// The effect views' colours as the editor builds them, read on the pixels of the whole editor:
// the values and menu texts of the section page's effect column and of a mixer strip's effect
// panel stand out from their grounds at least as much as the quick edit page's value displays
// do; the preset buttons of the arpeggiator and the step sequencer and the mixer's layout button
// carry a label. The review pictures of them go to construction/effect_values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "editor/core/main_view.h"
#include "editor/core/module_rack.h"
#include "editor/effects/module_fx_edit_view.h"
#include "editor/mixer/channel_edit.h"
#include "editor/mixer/channel_edit_view.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "editor/modulation/arpeggiator_module_edit_view.h"
#include "editor/modulation/dsp_module_edit_view.h"
#include "editor/modulation/step_seq2_module_edit_view.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "probe_bitmap.h"
#include "update_fixture.h"

namespace effect_view_colours_tests {

using namespace update_test;
using platform::gui::CCoord;
using platform::gui::CView;

// The relative luminance of a colour, and the contrast of two, as the web's readability rule
// measures them: 1 for equal colours, 21 for black on white.
double luminance(const CColor& c) {
    const auto linear = [](uint8_t v) {
        const double s = double(v) / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}
double contrast(const CColor& a, const CColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One readable thing on screen: where it is and how it measured.
struct reading {
    std::string what;
    CRect place;
    double ratio;
};

class EffectViewColours : public ::testing::Test, public update_editor {
protected:
    static std::string folder() {
        const std::string f = std::string(OBERLUNE_REVIEW_DIR) + "/construction/effect_values";
        std::filesystem::create_directories(f);
        return f;
    }
    // The text against its ground inside the rectangle: the colour most pixels have is the
    // ground, the pixel farthest from it in contrast is the text.
    double drawn_contrast(const CRect& r) const {
        std::map<uint32_t, int> counts;
        std::vector<CColor> pixels;
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x) {
                const CColor c = driver.pixel(x, y);
                pixels.push_back(c);
                ++counts[(uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue];
            }
        if (pixels.empty()) return 1.0;
        const uint32_t most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                  return a.second < b.second;
                              })->first;
        const CColor ground{uint8_t(most >> 16), uint8_t(most >> 8), uint8_t(most), 255};
        double best = 1.0;
        for (const CColor& c : pixels) best = std::max(best, contrast(c, ground));
        return best;
    }
    reading read(const std::string& what, const CView& v) const {
        // The frame's border is the control's look, not its text: the inside is read.
        CRect r = v.getFrameRect();
        r.inset(2, 2);
        return {what, r, drawn_contrast(r)};
    }
    // The value displays and menus of every effect view of a column.
    std::vector<reading> effect_readings(const std::string& where, VST::quendel::dsp_fx_module_edit_view& column) const {
        std::vector<reading> out;
        for (VST::quendel::module_fx_edit_view& view : column.get_views().views()) {
            const std::vector<VST::Controls::CVSTControl*>& controls = view.get_controls();
            for (std::size_t i = 0; i < controls.size(); ++i) {
                const CView* c = controls[i];
                if (!c->isVisible()) continue;
                const bool value = dynamic_cast<const VST::quendel::automation_param_display*>(c) != nullptr;
                const bool menu = dynamic_cast<const VST::quendel::automation_vst_option_menu*>(c) != nullptr;
                if (!value && !menu) continue;
                out.push_back(read(where + " " + view.get_module()->get_name() + (value ? " value " : " menu ") +
                                       std::to_string(i),
                                   *c));
            }
        }
        return out;
    }
    void save_crop(const std::string& name, const CRect& r) const {
        std::vector<CColor> pixels;
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x) pixels.push_back(driver.pixel(x, y));
        const std::vector<uint8_t> png = gui_test::png_bytes(r.width(), r.height(), pixels);
        std::ofstream(folder() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    void show(int32_t page) {
        current().set_edit_page(page);
        editor->full_gui_update();
        for (int i = 0; i < 3; ++i) dispatch(effEditIdle);
        driver.render();
    }
    // The module's key area in the layer section, so that the rack shows it.
    static void key_area(layer_audio& layer, int32_t source_kind, int32_t module_id) {
        auto area = std::make_unique<dsp::sampler::dsp_modifier>();
        area->set_source_kind(source_kind);
        area->set_destination(dsp::sampler::destination_note_on);
        area->set_source_module_id(module_id);
        area->set_lower(0.0f);
        area->set_upper(127.0f);
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_section_modifier_unlocked(keygroup::layer_section_id, std::move(area));
        layer.rebuild_structure();
    }
    static double least(const std::vector<reading>& rs) {
        double m = 1e9;
        for (const reading& r : rs) m = std::min(m, r.ratio);
        return m;
    }
};

TEST_F(EffectViewColours, EffectValuesReadAtLeastAsWellAsTheQuickEditPagesValues) {
    layer_audio* layer = add_layer();
    keygroup* own = section(layer, keygroup::layer_section_id);
    ASSERT_NE(own, nullptr);
    own->effects().add_module(std::make_unique<dsp::sampler::filter_dsp_fx_module>("", 0, dsp::sampler::fx_open, 0,
                                                                                   1200.0f, 30.0f, 0.0f));
    own->effects().add_module(std::make_unique<dsp::sampler::compressor_dsp_fx_module>("", 0, dsp::sampler::fx_open));
    auto arp = std::make_unique<dsp::sampler::arpeggiator_dsp_module>(
        "ARPEGGIATOR 1", 0, uint32_t(dsp::sampler::module_open), nullptr, -1, 0, 0, 0.0f, 0, 1,
        dsp::sampler::arpeggiator_dsp_module::mode_up, midi::midi_region(960), "", 0);
    auto steps = dsp::sampler::step_sequenzer_midi_module::create_for_rack("STEP SEQUENCER 1", nullptr);
    steps->set_flag(dsp::sampler::module_open, true);
    key_area(*layer, dsp::sampler::source_arpeggiator, layer->add_dsp_module(std::move(arp)));
    key_area(*layer, dsp::sampler::source_step_sequencer, layer->add_dsp_module(std::move(steps)));
    ASSERT_TRUE(open());
    // The layer's own mixer channel carries effects too.
    dsp::mixer::channel* channel =
        current().get_mixer().find_layer_channel(current().get_selected_multi().get_index(), layer->get_id());
    ASSERT_NE(channel, nullptr);
    channel->get_chain().add_module(std::make_unique<dsp::sampler::filter_dsp_fx_module>(
        "", 0, dsp::sampler::fx_open, 0, 800.0f, 10.0f, 0.0f));

    // The quick edit page's value displays: the lower sections' three, which show their values
    // in the text colour of a value in use.
    show(0);
    std::vector<reading> quick;
    for (int32_t tag : {-506, -507, -508})
        quick.push_back(read("quick edit display " + std::to_string(tag), *control<CView>(tag)));
    EXPECT_TRUE(driver.save_png(folder() + "/quick_edit_page.png"));
    const double quick_figure = least(quick);

    // The section page: the arpeggiator and the step sequencer in its rack, then, with its
    // effects switch on, its effect column.
    show(1);
    EXPECT_TRUE(driver.save_png(folder() + "/section_page_modules.png"));
    std::vector<reading> labels;
    auto* rack = dynamic_cast<VST::quendel::dsp_module_edit_view*>(editor->controls.at(234));
    ASSERT_NE(rack, nullptr);
    int shown_views = 0;
    for (VST::quendel::module_edit_view& v : rack->get_views().views()) {
        const bool arpeggiator = dynamic_cast<VST::quendel::arpeggiator_module_edit_view*>(&v) != nullptr;
        const bool sequencer = dynamic_cast<VST::quendel::step_seq2_module_edit_view*>(&v) != nullptr;
        if (!arpeggiator && !sequencer) continue;
        ++shown_views;
        const char* name = arpeggiator ? "arpeggiator" : "step_sequencer";
        save_crop(std::string(name) + "_view.png", v.getFrameRect());
        ASSERT_NE(v.get_preset_control(), nullptr);
        labels.push_back(read(std::string(name) + " presets button", *v.get_preset_control()));
    }
    EXPECT_EQ(shown_views, 2);
    driver.advance_ms(1000);
    const CRect effects_switch = control<CView>(-368)->getFrameRect();
    driver.click((effects_switch.left + effects_switch.right) / 2, (effects_switch.top + effects_switch.bottom) / 2);
    show(1);
    ASSERT_NE(editor->section_effects, nullptr);
    ASSERT_TRUE(editor->section_effects->isVisible());
    const std::vector<reading> section = effect_readings("section page", *editor->section_effects);
    ASSERT_FALSE(section.empty());
    EXPECT_TRUE(driver.save_png(folder() + "/section_page.png"));

    // The mixer page, the first strip's effect panel opened by its button, and the layout
    // button of the channel list.
    show(6);
    driver.advance_ms(1000);
    driver.click(320 + 1 + 4 + 32, 221 + 9);
    for (int i = 0; i < 3; ++i) dispatch(effEditIdle);
    driver.render();
    auto* row = dynamic_cast<VST::quendel::channel_edit_view*>(editor->controls.at(240));
    ASSERT_NE(row, nullptr);
    VST::quendel::channel_edit* strip = nullptr;
    for (VST::quendel::channel_strip& s : row->get_strips())
        if (auto* e = dynamic_cast<VST::quendel::channel_edit*>(&s); e && e->effect_panel_open()) strip = e;
    ASSERT_NE(strip, nullptr) << "a strip with its effect panel open";
    ASSERT_NE(strip->get_effects(), nullptr);
    const std::vector<reading> mixer = effect_readings("mixer strip", *strip->get_effects());
    ASSERT_FALSE(mixer.empty());
    EXPECT_TRUE(driver.save_png(folder() + "/mixer_strip_effect_panel.png"));
    const CView* layout = control<CView>(-315);
    ASSERT_NE(layout, nullptr);
    save_crop("mixer_layout_button.png", layout->getFrameRect());
    labels.push_back(read("mixer layout button", *layout));

    std::vector<reading> effects = section;
    effects.insert(effects.end(), mixer.begin(), mixer.end());
    const double effect_figure = least(effects);
    std::ofstream report(folder() + "/contrast.txt");
    const auto line = [&](const reading& r) {
        char text[160];
        std::snprintf(text, sizeof text, "%-48s %5.2f:1\n", r.what.c_str(), r.ratio);
        report << text;
    };
    for (const std::vector<reading>* group : {&quick, &effects, &labels})
        for (const reading& r : *group) line(r);
    char summary[160];
    std::snprintf(summary, sizeof summary, "least: quick edit values %.2f:1, effect values %.2f:1, labels %.2f:1\n",
                  quick_figure, effect_figure, least(labels));
    report << summary;
    std::printf("%s", summary);
    RecordProperty("quick_edit_contrast", std::to_string(quick_figure));
    RecordProperty("effect_contrast", std::to_string(effect_figure));

    for (const reading& r : effects) EXPECT_GE(r.ratio, quick_figure) << r.what;
    for (const reading& r : labels) EXPECT_GE(r.ratio, quick_figure) << r.what << ": a label on the button";
}

} // namespace effect_view_colours_tests
