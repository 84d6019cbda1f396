// Review pictures of the module rack with the skin the build drew, in the page's place, in
// build/review/editor/modulation: an AHDSR open, an LFO in tempo sync, a glide module and a
// note-off module folded, one module selected, and a drag with its drop line. Every picture
// they draw is one of the skin's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "controls/automated_menus.h"
#include "gui/bitmap_recorder.h"
#include "module_rack_fixture.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace review_module_rack_tests {

using namespace module_rack_test;

std::string rack_review_picture(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/modulation";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Draws the page and saves it; every bitmap drawn must come from the skin.
void rack_picture(rack_fixture& f, const std::string& name) {
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.frame->setDirty(true);
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(rack_review_picture(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 15u, 16u, 17u, 23u, 37u, 43u, 79u, 95u, 96u, 108u, 120u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap)) << name << ": a " << drawn.width << " x " << drawn.height
                                              << " bitmap that is not the skin's";
}

// The four kinds: an AHDSR open, an LFO in tempo sync, a glide module, a note-off module folded.
struct four_kinds {
    explicit four_kinds(rack_fixture& f) {
        // The note-value menu reads its position through the automation: the sixteenth.
        f.automation.reading = {1, 11.0f / float(VST::quendel::time_sync_menu::positions - 1)};
        ids[0] = f.add(ahdsr("AHDSR 1"));
        auto l = lfo("LFO 1");
        static_cast<dsp::sampler::lfo_dsp_module&>(*l).set_tempo_synced(true);
        ids[1] = f.add(std::move(l));
        ids[2] = f.add(glide("GLIDE 1"));
        ids[3] = f.add(note_off("TIME MOD 1", false));
        f.show();
    }
    int32_t ids[4] = {};
};

TEST(ReviewModuleRack, TheFourKindsOfViewInThePagesPlace) {
    rack_fixture f(true);
    four_kinds kinds(f);
    rack_picture(f, "ahdsr_open_lfo_synced_glide_note_off_folded");
    // The LFO selected: its selected look and the frame over it.
    f.module(kinds.ids[1])->set_flag(module_selected, true);
    rack_picture(f, "lfo_selected");
    EXPECT_TRUE(f.view(1)->is_selected());
}

TEST(ReviewModuleRack, ADragWithItsDropLine) {
    rack_fixture f(true);
    four_kinds kinds(f);
    f.settle();
    const CPoint from = rack_fixture::at(110, f.header_of(3).y);
    const CPoint onto = rack_fixture::at(110, f.view(2)->getViewSize().top + 4);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(from.x, from.y - 6, platform::gui::kLButton);
    f.driver.mouse_move(onto.x, onto.y, platform::gui::kLButton);
    ASSERT_EQ(f.rack->get_drop_before(), f.view(2));
    rack_picture(f, "drag_with_drop_line");
    f.driver.mouse_up(onto.x, onto.y);
    EXPECT_EQ(f.layer_ids(), (std::vector<int32_t>{kinds.ids[0], kinds.ids[1], kinds.ids[3], kinds.ids[2]}));
    rack_picture(f, "after_the_drop");
}

} // namespace review_module_rack_tests

namespace review_module_rack_tests {

// The step modulator unipolar and bipolar, a line being drawn over the bipolar one, and the
// step sequencer with 16 steps on a grid of 4.
TEST(ReviewModuleRack, TheStepViews) {
    rack_fixture f(true);
    auto unipolar = dsp::sampler::step_sequenzer_modifier_module::create_for_rack("STEP 1", false, nullptr);
    auto bipolar = dsp::sampler::step_sequenzer_modifier_module::create_for_rack("STEP 2", true, nullptr);
    for (int32_t i = 0; i < 16; ++i) {
        unipolar->set_step(i, float(i % 8) / 7.0f);
        bipolar->set_step(i, 0.5f + 0.45f * float((i % 4) - 1.5) / 1.5f);
    }
    f.add(std::move(unipolar));
    f.add(std::move(bipolar));
    f.show();
    rack_picture(f, "step_modulators");
    // A right-button line over the second view, held.
    const CRect v = f.view(1)->getViewSize();
    const CPoint from = rack_fixture::at(20, v.top + 120);
    const CPoint to = rack_fixture::at(300, v.top + 45);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y, platform::gui::kRButton);
    f.driver.mouse_move(to.x, to.y, platform::gui::kRButton);
    rack_picture(f, "step_modulator_bipolar_drawing_a_line");
    f.driver.mouse_up(to.x, to.y, platform::gui::kRButton);

    rack_fixture g(true);
    auto seq = dsp::sampler::step_sequenzer_midi_module::create_for_rack("SEQ 1", nullptr);
    for (int32_t i = 0; i < 16; ++i) seq->set_step(i, i % 4 == 0 ? 1.0f : (i % 2 ? 0.0f : 0.55f));
    g.add(std::move(seq), false);
    g.rack->set_modules(nullptr, &g.layer->get_modules());
    rack_picture(g, "step_sequencer_16_steps_grid_4");
}

} // namespace review_module_rack_tests

namespace review_module_rack_tests {

// The flexible envelope: the default envelope, in note mode with its grid, and bipolar with a
// marker selected.
TEST(ReviewModuleRack, TheFlexibleEnvelope) {
    const auto one = [](rack_fixture& f, int32_t flags) {
        f.add(std::make_unique<dsp::sampler::flexible_ahdsr_dsp_module>(
            "FLEX 1", 0, uint32_t(module_open), dsp::sampler::flexible_ahdsr_dsp_module::default_markers(), flags,
            nullptr));
        f.show();
    };
    rack_fixture plain(true);
    one(plain, dsp::sampler::flexible_loop);
    rack_picture(plain, "flexible_envelope_default");

    rack_fixture synced(true);
    one(synced, dsp::sampler::flexible_loop | dsp::sampler::flexible_tempo_sync);
    rack_picture(synced, "flexible_envelope_note_mode");

    rack_fixture bipolar(true);
    one(bipolar, dsp::sampler::flexible_bipolar);
    // The loop end selected by a click on it.
    const CRect v = bipolar.view(0)->getViewSize();
    const CPoint at = rack_fixture::at(6 + 214, v.top + 38 + 44);
    bipolar.driver.advance_ms(600);
    bipolar.driver.mouse_down(at.x, at.y);
    bipolar.driver.mouse_up(at.x, at.y);
    rack_picture(bipolar, "flexible_envelope_bipolar_marker_selected");
}

} // namespace review_module_rack_tests
