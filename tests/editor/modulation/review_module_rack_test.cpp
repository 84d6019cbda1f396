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
