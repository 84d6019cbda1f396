// Review pictures of the effect list with the skin the build drew, in build/review/editor/effects:
// a column of x filters (open, folded, selected), a drag with its drop marker, and a long
// column scrolled to its end. Every picture they draw is one of the skin's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "effect_view_fixture.h"
#include "gui/bitmap_recorder.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;
using dsp::sampler::fx_selected;

std::string review_picture(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/effects";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Draws the list and saves it; every bitmap drawn must come from the skin. The slope menus read
// "4-pole (24 dB)" from the fake automation.
void picture(effect_list_fixture& f, const std::string& name) {
    f.automation.reading = {1, 0.5};
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(review_picture(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 12u, 44u, 45u, 47u, 48u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap)) << name << ": a " << drawn.width << " x " << drawn.height
                                              << " bitmap that is not the skin's";
}

TEST(ReviewEffectViews, AColumnOfXFilters) {
    effect_list_fixture f(true);
    f.add(x_filter(1200, 35, 20));
    f.add(x_filter(450, 10, 50, 0));
    f.add(x_filter(8000, 72.5f, 90, fx_open | fx_selected));
    f.chain.find_by_id(1, [](dsp_fx_module& m) { m.set_parameter(3, 0.5f); });
    f.show();
    picture(f, "x_filters_open_folded_selected");
    // The first one bypassed, as its switch shows it.
    f.chain.find_by_id(1, [](dsp_fx_module& m) { m.set_bypass_value(1.0f); });
    picture(f, "x_filters_first_bypassed");
}

TEST(ReviewEffectViews, ADragWithItsDropMarker) {
    effect_list_fixture f(true);
    for (int i = 0; i < 4; ++i) f.add(x_filter(300.0f * float(i + 1), 0, 0, i == 1 ? uint32_t(fx_open) : 0u));
    f.show();
    f.settle();
    const CRect first = f.view(0)->getViewSize();
    const CRect third = f.view(2)->getViewSize();
    f.driver.advance_ms(600);
    f.driver.mouse_down(150, first.top + 9);
    f.driver.mouse_move(150, third.top + 12, platform::gui::kLButton);
    ASSERT_EQ(f.list->get_drop_after(), f.view(2));
    picture(f, "drag_with_drop_marker");
    f.driver.mouse_up(150, third.top + 12);
    picture(f, "after_the_drop");
    EXPECT_EQ(f.chain_ids(), (std::vector<int32_t>{2, 3, 1, 4}));
}

TEST(ReviewEffectViews, ALongColumnScrolledToItsEnd) {
    effect_list_fixture f(true);
    for (int i = 0; i < 6; ++i) f.add(x_filter(100.0f + 3000.0f * float(i), 10.0f * float(i), 20.0f * float(i)));
    f.show();
    f.list->clamp_scroll();
    EXPECT_EQ(f.view(5)->getViewSize().bottom, 342);
    picture(f, "scrolled_to_the_end");
}

} // namespace
