// The families of the construction: what a spec that gives only its own values gets from its
// family, the colours by palette point, automation items and the references of menu models.
#include "editor/core/construction_families.h"

#include <gtest/gtest.h>

#include "construction_test_support.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/core/editor_palette.h"

namespace families_tests {

using namespace construction_test;
using namespace VST::quendel;

class ConstructionFamilies : public ::testing::Test, public editor_fixture {
protected:
    void area(std::function<void(construction_plan&)> f) { editor->construction_areas = {std::move(f)}; }
};

// A model whose end is counted.
class counted_menu : public platform::option_menu::menu_ex<int> {
public:
    explicit counted_menu(int& ends) : ends_(ends) {}
    ~counted_menu() override { ++ends_; }

private:
    int& ends_;
};

TEST_F(ConstructionFamilies, AValueDisplayFromAMinimalSpecGetsTheFamilysValues) {
    struct seen {
        int32_t drag, fine, size, max;
        std::string font;
        CColor last;
        bool enabled;
    };
    const auto family_of = [](const VST::Controls::CVSTParamDisplayDeluxe* d) {
        return seen{d->pixels_per_step, d->fine_pixels_per_step, d->font_size, d->max_length, d->font_name,
                    d->extra_color, d->enabled};
    };
    area([](construction_plan& p) {
        value_display_spec plain;
        plain.tag = -15;
        build_value_display(p, plain);
        value_display_spec bound;
        bound.tag = -2;
        bound.kind = display_kind::automation;
        bound.target = {9, 0, 0};
        build_value_display(p, bound);
        value_display_spec obl = bound;
        obl.tag = -17;
        obl.kind = display_kind::obl_automation;
        obl.target = {9, 0, 22};
        build_value_display(p, obl);
    });
    ASSERT_TRUE(open());
    for (int32_t tag : {-15, -2, -17}) {
        SCOPED_TRACE(tag);
        const auto* d = control<VST::Controls::CVSTParamDisplayDeluxe>(tag);
        ASSERT_NE(d, nullptr);
        const seen s = family_of(d);
        EXPECT_EQ(s.drag, 2);
        EXPECT_EQ(s.fine, 3);
        EXPECT_EQ(s.size, 8);
        EXPECT_EQ(s.max, 8);
        EXPECT_EQ(s.font, "DAZEvorAderizezu");
        EXPECT_EQ(s.last, (CColor{255, 255, 255, 255}));
        EXPECT_TRUE(s.enabled);
    }
    // The automation state colours of the palette.
    for (int32_t tag : {-2, -17}) {
        const auto* d = control<automation_param_display>(tag);
        ASSERT_NE(d, nullptr) << tag;
        EXPECT_EQ(d->assigned_colour, palette_117_2) << tag;
        EXPECT_EQ(d->bypassed_colour, palette_32_2) << tag;
        EXPECT_EQ(d->learn_colour, palette_112_2) << tag;
        EXPECT_EQ(d->engine, editor->shared_menus.get_automation_access()) << tag;
        EXPECT_EQ(d->menu.get(), editor->shared_menus.get_automation_options()) << tag;
    }
    // The plain display reports to the editor; the obl_ one to itself, then to the editor.
    EXPECT_EQ(control<VST::Controls::CVSTControl>(-15)->getListener(), static_cast<platform::gui::CControlListener*>(editor));
    auto* obl = control<obl_automation_param_display>(-17);
    ASSERT_NE(obl, nullptr);
    EXPECT_EQ(obl->owner, static_cast<platform::gui::CControlListener*>(editor));
}

TEST_F(ConstructionFamilies, ButtonsTakeTheirImageHeightFromTheirRectangleUnlessGiven) {
    area([](construction_plan& p) {
        build_kick_button(p, {-306, container_id::left_strip, {181, 5, 220, 20}, {2, {297, 126}}});
        build_on_off_button(p, {-445, container_id::left_strip, {114, 406, 122, 412}, {2, {127, 173}}, 6});
        build_on_off_button(p, {-54, container_id::left_strip, {37, 264, 58, 279}, {2, {374, 1}}, 0, 0x40});
    });
    ASSERT_TRUE(open());
    EXPECT_EQ(control<VST::Controls::CVSTKickButton>(-306)->frame_height, 15);
    EXPECT_EQ(control<VST::Controls::CVSTOnOffButton>(-445)->frame_height, 6);
    auto* on_off = control<VST::Controls::CVSTOnOffButton>(-54);
    EXPECT_EQ(on_off->frame_height, 15);
    EXPECT_EQ(on_off->style, 0x40u);
    EXPECT_EQ(on_off->bitmap_offsets[0], CPoint(374, 1));
    EXPECT_EQ(on_off->getBackground(), editor->get_bitmaps().get(2));
}

TEST_F(ConstructionFamilies, ColoursComeFromThePalettesVariablesAndAPointWithoutOneIsAnError) {
    ASSERT_TRUE(open());
    EXPECT_EQ(palette(7, 2), palette_7_2);
    EXPECT_EQ(palette(117, 2), palette_117_2);
    EXPECT_EQ(palette(27, 7), palette_27_7);
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{97, 2}, std::pair{7, 3}}) {
        try {
            palette(x, y);
            ADD_FAILURE() << "(" << x << ", " << y << ") read";
        } catch (const construction_error& e) {
            EXPECT_NE(std::string(e.what()).find("palette (" + std::to_string(x) + ", " + std::to_string(y) + ")"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(fixed_colour::dark_grey, (CColor{51, 54, 56, 255}));
    EXPECT_EQ(fixed_colour::green, (CColor{5, 133, 0, 255}));
    EXPECT_EQ(fixed_colour::light_green, (CColor{55, 233, 0, 255}));
}

TEST(ConstructionAutomationItems, OnlyTypeGroupAndIndexAreSetAndTheRangeIsZeroToOne) {
    const dsp::sampler::automation_item item = make_automation_item({9, 1, -1});
    EXPECT_EQ(item.target_type, 9);
    EXPECT_EQ(item.group_id, 1);
    EXPECT_EQ(item.parameter, -1);
    EXPECT_EQ(item.minimum, 0.0f);
    EXPECT_EQ(item.maximum, 1.0f);
    for (int32_t word : {item.source_number, item.id, item.kind, item.set_index, item.layer_id, item.section_id,
                         item.address, int32_t(item.flags)})
        EXPECT_EQ(word, 0);
    EXPECT_EQ(item.value, 0.0f);
    EXPECT_EQ(item.curve, 0.0f);
}

// A model is the control's alone once the construction dropped its reference, and goes with
// the control; one the construction made but never handed over goes with the construction's
// reference, also when the construction fails between the two.
TEST_F(ConstructionFamilies, EveryMenuModelIsReleasedExactlyOnce) {
    int ends = 0;
    int64_t counted_while_open = -1;
    platform::option_menu::menu* model = nullptr;
    area([&](construction_plan& p) {
        const menu_holder held = make_menu<counted_menu>(ends);
        model = held.get();
        option_menu_spec s;
        s.tag = -6;
        s.rect = {57, 228, 89, 243};
        build_option_menu(p, s, held.get());
        // Built without a menu: nothing taken.
        option_menu_spec none = s;
        none.tag = -7;
        build_option_menu(p, none, nullptr);
    });
    ASSERT_TRUE(open());
    counted_while_open = model->get_reference_count();
    EXPECT_EQ(counted_while_open, 1);
    EXPECT_EQ(control<VST::Controls::vst_option_menu>(-7)->get_menu(), nullptr);
    EXPECT_EQ(ends, 0);
    dispatch(effEditClose);
    EXPECT_EQ(ends, 1);

    area([&](construction_plan&) {
        const menu_holder held = make_menu<counted_menu>(ends);
        throw err::runtime_error("refused before the control");
    });
    ASSERT_TRUE(open());
    EXPECT_EQ(ends, 2);
    dispatch(effEditClose);

    // The control refused by the plan: its reference and the construction's both go.
    area([&](construction_plan& p) {
        const menu_holder held = make_menu<counted_menu>(ends);
        option_menu_spec s;
        s.tag = -8;  // an empty entry of the table
        build_option_menu(p, s, held.get());
    });
    ASSERT_TRUE(open());
    EXPECT_EQ(ends, 3);
}

} // namespace families_tests
