#pragma once
// Review pictures of effect panels with the skin the build drew, in build/review/editor/effects:
// a panel open, selected, bypassed and folded; every picture drawn must be one of the skin's
// (the effect views' shared sheets and the panel's own).
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>

#include "effect_view_rig.h"
#include "gui/bitmap_recorder.h"

namespace effect_test {

using dsp::sampler::fx_selected;

inline std::string panel_picture_path(const std::string& name) {
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/effects";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Draws the list and saves it; every bitmap drawn must be one of the skin's.
inline void panel_picture(effect_list_fixture& f, const std::string& name,
                          std::initializer_list<uint32_t> own) {
    platform::gui::bitmap_recorder recorder;
    f.settle();
    f.driver.render();
    EXPECT_TRUE(f.driver.save_png(panel_picture_path(name))) << name;
    std::set<const CBitmap*> skin;
    for (uint32_t n : {2u, 12u, 44u, 45u, 47u})
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    for (uint32_t n : own)
        if (CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps())
        EXPECT_TRUE(skin.count(drawn.bitmap))
            << name << ": a " << drawn.width << " x " << drawn.height << " bitmap that is not the skin's";
}

// The panel open, then folded, selected and bypassed: two of the same panel one below the
// other, the second folded.
template <class Rig>
void panel_pictures(Rig& rig, const std::string& name, std::initializer_list<uint32_t> own) {
    panel_picture(rig.f, name + "_open", own);
    rig.module->set_flag(fx_selected, true);
    rig.module->set_changed();
    panel_picture(rig.f, name + "_selected", own);
    rig.module->set_flag(fx_selected, false);
    rig.module->set_bypass_value(1.0f);
    panel_picture(rig.f, name + "_bypassed", own);
    rig.module->set_bypass_value(0.0f);
    rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 0.0f);
    rig.f.list->set_modules(&rig.f.chain, effect_list_fixture::section_address(), 1);
    panel_picture(rig.f, name + "_folded", own);
    rig.view = nullptr;
}

} // namespace effect_test
