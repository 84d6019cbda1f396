// The zone page's section menu clicked in the open editor: "invert selected zone(s) velocity"
// mirrors the velocity range of each selected zone and of no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/update_fixture.h"
#include "gui_support/menu_responder.h"

namespace keygroups_options_in_editor_tests {

using namespace update_test;
using dsp::sampler::zone;

constexpr int32_t tag_section_menu = -50;

class SectionMenuInEditor : public ::testing::Test, public update_editor {
protected:
    void SetUp() override { ASSERT_TRUE(open()); }
    // A click on the menu, answered with the path, then the editor's idle.
    void click_section_menu(const std::string& path) {
        responder.choose(path);
        const CRect r = control<platform::gui::CView>(tag_section_menu)->getFrameRect();
        driver.advance_ms(1000);
        driver.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        dispatch(effEditIdle);
    }

    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
};

TEST_F(SectionMenuInEditor, InvertingVelocitiesMirrorsTheSelectedZonesOnly) {
    layer_audio* layer = add_layer();
    const struct {
        int32_t low, high;
        bool selected;
        int32_t inverted_low, inverted_high;
    } zones[] = {
        {10, 100, true, 27, 117},
        {0, 127, true, 0, 127},
        {64, 64, true, 63, 63},
        {0, 40, false, 0, 40},
    };
    int32_t key = 36;
    for (const auto& z : zones) {
        dsp::sampler::zone_settings s;
        s.key_low = s.key_high = s.root_key = key++;
        s.velocity_low = z.low;
        s.velocity_high = z.high;
        s.flags = z.selected ? zone::flag_selected : 0;
        layer->add_zone(zone(s, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    }
    current().set_edit_page(2);
    editor->full_gui_update();
    dispatch(effEditIdle);
    const int32_t changes = layer->get_zone_change_count();
    click_section_menu("special / invert selected zone(s) velocity");
    ASSERT_TRUE(responder.unresolved().empty()) << responder.last_menu();
    const dsp::sampler::zone_vector now = layer->get_zones();
    ASSERT_EQ(now.size(), std::size(zones));
    for (std::size_t i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(now[i]->get_velocity_low(), zones[i].inverted_low);
        EXPECT_EQ(now[i]->get_velocity_high(), zones[i].inverted_high);
    }
    EXPECT_GT(layer->get_zone_change_count(), changes) << "the voices' zone lists follow";
}

} // namespace keygroups_options_in_editor_tests
