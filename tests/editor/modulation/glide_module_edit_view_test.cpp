// The glide's view: time, curve with its picture, range and the two switches, what folding
// keeps in the header, and the module's values shown from the start.
#include "editor/modulation/glide_module_edit_view.h"

#include <gtest/gtest.h>

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/curve_display.h"
#include "module_rack_fixture.h"

namespace glide_module_edit_view_tests {

using namespace module_rack_test;
using VST::quendel::glide_module_edit_view;
using view = glide_module_edit_view;
using dsp::sampler::glide_legato_only;
using dsp::sampler::glide_per_semitone;

struct glide_rack : rack_fixture {
    explicit glide_rack(bool open = true) {
        id = add(glide("GLIDE 1", open));
        show();
        settle();
    }
    glide_module_edit_view& v() { return *view_as<glide_module_edit_view>(0); }
    dsp::sampler::glide_dsp_module& m() { return static_cast<dsp::sampler::glide_dsp_module&>(*module(id)); }
    int32_t id = 0;
};

TEST(GlideModuleEditView, TheControlsWriteTheModule) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        std::function<double(dsp::sampler::glide_dsp_module&)> field;
        double expected;
    };
    const auto range = [](dsp::sampler::glide_dsp_module& m) { return double(m.get_range()); };
    const auto curve = [](dsp::sampler::glide_dsp_module& m) { return double(m.get_curve()); };
    const auto time = [](dsp::sampler::glide_dsp_module& m) { return double(m.get_time().get_ms()); };
    const auto flags = [](dsp::sampler::glide_dsp_module& m) { return double(m.get_glide_flags()); };
    const row rows[] = {
        {"range at 1", view::tag_range, 1.0f, range, 127},
        {"range at 0.5", view::tag_range, 0.5f, range, 64},
        {"range at 0", view::tag_range, 0.0f, range, 0},
        {"curve at 0.75", view::tag_curve, 0.75f, curve, 50},
        {"curve beyond 1", view::tag_curve, 1.7f, curve, 100},
        {"time at 0.5", view::tag_time, 0.5f, time, 49500},
        {"time at a millisecond's step", view::tag_time, float(1.0 / 99000.0), time, 1},
        {"per semitone on", view::tag_per_semitone, 1.0f, flags, glide_per_semitone},
        {"legato only on", view::tag_legato, 1.0f, flags, glide_legato_only},
        {"a switch at 0.5 is off", view::tag_legato, 0.5f, flags, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        glide_rack f;
        set_by_user(f.v(), r.tag, r.value);
        EXPECT_NEAR(r.field(f.m()), r.expected, 1e-4);
    }
}

// The picture follows every change of the curve; its levels stay 0 and 1, and setting them again
// asks for no redraw.
TEST(GlideModuleEditView, TheCurvePictureFollowsTheCurve) {
    glide_rack f;
    VST::Controls::curve_display& picture = *f.v().get_curve_picture();
    for (const float v : {0.75f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(v);
        set_by_user(f.v(), view::tag_curve, v);
        EXPECT_FLOAT_EQ(picture.getValue(), v);
        EXPECT_EQ(picture.start_level, 0.0f);
        EXPECT_EQ(picture.end_level, 1.0f);
    }
    f.settle();
    EXPECT_FALSE(picture.isDirty());
    f.v().update_curve();
    EXPECT_FALSE(picture.isDirty());
    // Elsewhere (automation): the picture at the next pass.
    f.m().set_parameter(3, 0.0f);
    f.driver.idle();
    EXPECT_FLOAT_EQ(picture.getValue(), 0.0f);
    EXPECT_EQ(picture.getViewSize(), CRect(187, 19, 332, 54));
    EXPECT_EQ(picture.bitmap_offsets[0], CPoint(187, 19));
}

TEST(GlideModuleEditView, TheTimeShowsMillisecondsThenSeconds) {
    glide_rack f;
    struct row {
        float ms;
        const char* text;
    };
    for (const row r : {row{1000, "1.000 s"}, row{999, "999 ms"}, row{100, "100 ms"}, row{0, "0 ms"},
                        row{99000, "99.000 s"}}) {
        SCOPED_TRACE(r.ms);
        f.m().get_time();
        f.v().get_time()->setValue(float(double(r.ms) / 99000.0));
        EXPECT_EQ(shown_text(*f.v().get_time()), r.text);
    }
    f.v().get_range()->setValue(1.0f);
    EXPECT_EQ(shown_text(*f.v().get_range()), "127 st");
    EXPECT_FLOAT_EQ(f.v().get_time()->getDefaultValue(), 0.00101010f);
}

// Folded, the time and both switches stay in the header and work; the rest goes.
TEST(GlideModuleEditView, FoldedTheHeaderRowStaysUsable) {
    glide_rack f(false);
    EXPECT_TRUE(f.v().get_time()->isVisible());
    EXPECT_TRUE(f.v().get_per_semitone()->isVisible());
    EXPECT_TRUE(f.v().get_legato()->isVisible());
    EXPECT_FALSE(f.v().get_curve()->isVisible());
    EXPECT_FALSE(f.v().get_curve_picture()->isVisible());
    EXPECT_FALSE(f.v().get_range()->isVisible());
    EXPECT_EQ(f.v().getViewSize().height(), 18);
    // Both switches by mouse.
    const CPoint semitone = rack_fixture::centre_of(f.v(), *f.v().get_per_semitone());
    f.click(semitone.x, semitone.y);
    EXPECT_EQ(f.m().get_glide_flags(), glide_per_semitone);
    const CPoint legato = rack_fixture::centre_of(f.v(), *f.v().get_legato());
    f.click(legato.x, legato.y);
    EXPECT_EQ(f.m().get_glide_flags(), glide_per_semitone | glide_legato_only);
    EXPECT_EQ(f.automation.layer_writes.back().first.parameter, 1);
}

// The module's values show as soon as the view is built, before any refresh.
TEST(GlideModuleEditView, TheConstructorShowsTheModule) {
    rack_fixture f;
    auto g = std::make_unique<dsp::sampler::glide_dsp_module>("G", 0, module_open, glide_per_semitone | glide_legato_only,
                                                               12, 500.0f, -50.0f, nullptr);
    f.add(std::move(g));
    f.show();
    auto& v = *f.view_as<glide_module_edit_view>(0);
    EXPECT_FLOAT_EQ(v.get_time()->getValue(), float(500.0 / 99000.0));
    EXPECT_FLOAT_EQ(v.get_curve()->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(v.get_range()->getValue(), float(12.0 / 127.0));
    EXPECT_EQ(v.get_per_semitone()->getValue(), 1.0f);
    EXPECT_EQ(v.get_legato()->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(v.get_curve_picture()->getValue(), 0.25f);
}

} // namespace glide_module_edit_view_tests
