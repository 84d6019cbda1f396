// Review pictures of the filter and EQ views with the skin the build drew, one per view in
// build/review/editor/effects/<view>.png: each view open with values a musician would set,
// the filter2 pad with its handle at 200 Hz, the six-band EQ with one band off, and a folded
// column of all eight. Every picture they draw is one of the skin's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "effect_view_fixture.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "fx/filters/filter_follower_dsp_fx_module.h"
#include "fx/filters/multi_mode_filter_dsp_fx_module.h"
#include "gui/bitmap_recorder.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;

std::string review_file(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/effects";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Draws the list and saves it; every bitmap drawn must come from the skin. The menus read their
// middle item from the fake automation.
void review(effect_list_fixture& f, const std::string& name) {
    f.automation.reading = {1, 0.5};
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(review_file(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 12u, 44u, 45u, 47u, 58u, 59u, 60u, 61u, 62u, 80u, 83u, 89u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap)) << name << ": a " << drawn.width << " x " << drawn.height
                                              << " bitmap that is not the skin's";
}

void review_alone(std::unique_ptr<dsp_fx_module> m, const std::string& name) {
    effect_list_fixture f(true);
    f.add(std::move(m));
    f.show();
    review(f, name);
}

TEST(ReviewFilterEqViews, TheCutFilters) {
    review_alone(std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("", 0, fx_open, 1, 120), "low_cut_filter");
    review_alone(std::make_unique<dsp::sampler::hi_cut_filter_dsp_fx_module>("", 0, fx_open, 3, 8000), "hi_cut_filter");
}

TEST(ReviewFilterEqViews, TheMultiModeFilter) {
    review_alone(std::make_unique<dsp::sampler::multi_mode_filter_dsp_fx_module>("", 0, fx_open, 1, 1800, 45, -3,
                                                                                 -12.5f, -120),
                 "multi_mode_filter");
}

TEST(ReviewFilterEqViews, TheFilter2PadWithItsHandleAtTwoHundredHertz) {
    review_alone(std::make_unique<dsp::sampler::filter2_dsp_fx_module>("", 0, fx_open, 4, "", 200, 35), "filter2");
}

TEST(ReviewFilterEqViews, TheFilterFollower) {
    review_alone(std::make_unique<dsp::sampler::filter_follower_dsp_fx_module>("", 0, fx_open, 1, 6600, 90, 25, 90,
                                                                              18, 22, 0),
                 "filter_follower");
}

TEST(ReviewFilterEqViews, TheSixBandEqWithOneBandOff) {
    auto eq = std::make_unique<dsp::sampler::six_band_parametric_eq_dsp_fx_module>(
        "", 0, fx_open,
        std::array<dsp::sampler::eq_band_setting, 6>{
            {{120, 3.5f, 0.8f}, {480, -4, 1.2f}, {1500, 2, 0.6f}, {5200, -1.5f, 2}, {60, 4, 1}, {12000, -2.5f, 1}}},
        -1.5f);
    eq->get_bands()[2].set_on(false);
    review_alone(std::move(eq), "six_band_parametric_eq");
}

TEST(ReviewFilterEqViews, TheFourBandEq) {
    auto eq = std::make_unique<dsp::sampler::four_band_parametric_eq_dsp_fx_module>(
        "", 0, fx_open,
        std::array<dsp::sampler::eq_band_setting, 4>{{{650, 3, 0.8f}, {3800, -2.5f, 1.4f}, {80, 5, 1}, {11000, -3, 1}}},
        4.5f);
    review_alone(std::move(eq), "four_band_parametric_eq");
}

TEST(ReviewFilterEqViews, TheVintageEq) {
    review_alone(std::make_unique<dsp::sampler::vintage_eq_dsp_fx_module>(
                     "", 0, fx_open,
                     std::array<dsp::sampler::vintage_eq_dsp_fx_module::band_setting, 3>{{{4, 80}, {-2.5f, 2400}, {6, 10000}}},
                     -2),
                 "vintage_eq");
}

// All eight folded, one after the other: their names and title strips.
TEST(ReviewFilterEqViews, AColumnOfAllEightFolded) {
    effect_list_fixture f(true);
    f.add(std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("", 0, 0, 0, 10));
    f.add(std::make_unique<dsp::sampler::hi_cut_filter_dsp_fx_module>("", 0, 0, 0, 20000));
    f.add(std::make_unique<dsp::sampler::multi_mode_filter_dsp_fx_module>("", 0, 0, 0, 100, 0, 0, -120, -120));
    f.add(std::make_unique<dsp::sampler::filter2_dsp_fx_module>("", 0, 0, 0, "", 200, 0));
    f.add(std::make_unique<dsp::sampler::filter_follower_dsp_fx_module>("", 0, 0, 1, 6600, 90, 0, 90, 18, 22, 0));
    f.add(std::make_unique<dsp::sampler::six_band_parametric_eq_dsp_fx_module>("", 0, 0));
    f.add(std::make_unique<dsp::sampler::four_band_parametric_eq_dsp_fx_module>("", 0, 0));
    f.add(std::make_unique<dsp::sampler::vintage_eq_dsp_fx_module>("", 0, 0));
    f.show();
    ASSERT_EQ(f.views().size(), 8u);
    EXPECT_EQ(f.list->get_views().total_height(), 1 + 8 * 18);
    review(f, "filters_and_eqs_folded");
}

} // namespace
