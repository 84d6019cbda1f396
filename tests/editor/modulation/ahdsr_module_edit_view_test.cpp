// The AHDSR envelope's view: each display written into its field of the module by the
// envelope's steps, the texts it shows, the envelope picture with its twelve partners and the
// zoom reset, and what folding hides.
#include "editor/modulation/ahdsr_module_edit_view.h"

#include <gtest/gtest.h>

#include <set>

#include "controls/ahdsr_display.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "module_rack_fixture.h"

namespace ahdsr_module_edit_view_tests {

using namespace module_rack_test;
using VST::quendel::ahdsr_module_edit_view;
using view = ahdsr_module_edit_view;

struct ahdsr_rack : rack_fixture {
    ahdsr_rack() {
        id = add(ahdsr());
        show();
        settle();
    }
    ahdsr_module_edit_view& v() { return *view_as<ahdsr_module_edit_view>(0); }
    dsp::sampler::ahdsr_dsp_module& m() { return static_cast<dsp::sampler::ahdsr_dsp_module&>(*module(id)); }
    int32_t id = 0;
};

// (tag, value) and the field it gives.
TEST(AhdsrModuleEditView, EachDisplayWritesItsField) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        float field;
    };
    const row rows[] = {
        {"attack curve at 0.5", view::tag_attack_curve, 0.5f, 0.0f},
        {"attack curve at 0", view::tag_attack_curve, 0.0f, -100.0f},
        {"attack curve at 1", view::tag_attack_curve, 1.0f, 100.0f},
        {"decay curve at 0.75", view::tag_decay_curve, 0.75f, 50.0f},
        {"release curve beyond 1", view::tag_release_curve, 1.7f, 100.0f},
        {"hold level at 0.33333", view::tag_hold_level, 0.33333f, 33.3f},
        {"sustain level at 1", view::tag_sustain_level, 1.0f, 100.0f},
        {"sustain level no number", view::tag_sustain_level, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {"attack at 0.5", view::tag_attack_time, 0.5f, 49500.0f},
        {"hold at 1", view::tag_hold_time, 1.0f, 99000.0f},
        {"decay at 0.001", view::tag_decay_time, 0.001f, 99.0f},
        {"sustain at 0", view::tag_sustain_time, 0.0f, 0.0f},
        {"release a hundredth of a millisecond", view::tag_release_time, float(0.01 / 99000.0), 0.01f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ahdsr_rack f;
        set_by_user(f.v(), r.tag, r.value);
        const dsp::sampler::ahdsr_settings& s = f.m().settings();
        const float fields[] = {s.attack.get_ms(), s.attack_curve.get(), s.hold_level.get(), s.hold.get_ms(),
                                s.decay.get_ms(), s.decay_curve.get(), s.sustain.get_ms(), s.sustain_level.get(),
                                s.release.get_ms(), s.release_curve.get()};
        EXPECT_NEAR(fields[r.tag - 2], r.field, 1e-4f);
    }
}

// The times keep their frames at the module's rate.
TEST(AhdsrModuleEditView, ATimeSetThroughItsDisplayKeepsItsFrames) {
    ahdsr_rack f;
    f.layer->set_sample_rate(48000.0f);
    set_by_user(f.v(), view::tag_release_time, 0.5f);
    EXPECT_EQ(f.m().settings().release.get_frames(), uint64_t(48000.0 * 49.5 + 0.5));
}

// Dragging a display by mouse goes the same way: automation first, then the module.
TEST(AhdsrModuleEditView, ADraggedLevelDisplayWritesTheModule) {
    ahdsr_rack f;
    const float before = f.m().settings().sustain_level.get();
    const CPoint p = rack_fixture::centre_of(f.v(), *f.v().control_of(view::tag_sustain_level));
    f.driver.advance_ms(600);
    const CPoint from = rack_fixture::at(p.x, p.y);
    f.driver.drag({from, CPoint(from.x, from.y - 6), CPoint(from.x, from.y - 12)});
    EXPECT_GT(f.m().settings().sustain_level.get(), before);
    ASSERT_FALSE(f.automation.layer_writes.empty());
    EXPECT_EQ(f.automation.layer_writes.back().first.parameter, 7);
}

TEST(AhdsrModuleEditView, TheDisplaysShowTheirTexts) {
    struct row {
        const char* name;
        int32_t tag;
        float value;
        const char* text;
    };
    const row rows[] = {
        {"sustain time 0 is endless", view::tag_sustain_time, 0.0f, "inf"},
        {"sustain time 1 s", view::tag_sustain_time, float(1000.0 / 99000.0), "1.000 s"},
        {"attack 0", view::tag_attack_time, 0.0f, "0.00 ms"},
        {"attack 49.5 s", view::tag_attack_time, 0.5f, "49.500 s"},
        {"a curve at the middle", view::tag_decay_curve, 0.5f, "0.0 %"},
        {"a curve at the bottom", view::tag_release_curve, 0.0f, "-100.0 %"},
        {"a level", view::tag_hold_level, 0.333f, "33.3 %"},
        {"the time zoom at 0", view::tag_time_zoom, 0.0f, "100 %"},
        {"the time zoom at 1", view::tag_time_zoom, 1.0f, "800 %"},
        {"the level zoom at 1", view::tag_level_zoom, 1.0f, "300 %"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ahdsr_rack f;
        auto* d = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(f.v().control_of(r.tag));
        d->setValue(r.value);
        EXPECT_EQ(shown_text(*d), r.text);
    }
}

// The module's values read into the displays, held to 0..1; the zooms are the view's own.
TEST(AhdsrModuleEditView, TheModuleIsReadIntoTheDisplays) {
    ahdsr_rack f;
    dsp::sampler::ahdsr_settings& s = f.m().settings();
    s.attack.set(99000.0f);
    s.attack_curve.set(-50.0f);
    s.hold_level.set(40.0f);
    s.decay.set(990.0f);
    f.m().set_flag(dsp::sampler::module_restart_per_note, false);
    f.v().control_of(view::tag_time_zoom)->setValue(0.5f);
    f.v().update_controls();
    EXPECT_FLOAT_EQ(f.v().control_of(view::tag_attack_time)->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(f.v().control_of(view::tag_attack_curve)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(f.v().control_of(view::tag_hold_level)->getValue(), 0.4f);
    EXPECT_FLOAT_EQ(f.v().control_of(view::tag_decay_time)->getValue(), 0.01f);
    EXPECT_EQ(f.v().get_retrigger()->getValue(), 0.0f);
    EXPECT_EQ(f.v().control_of(view::tag_time_zoom)->getValue(), 0.5f);
}

// The retrigger switch is the module's restart-per-note flag.
TEST(AhdsrModuleEditView, TheRetriggerSwitchIsTheRestartFlag) {
    ahdsr_rack f;
    for (const float v : {0.0f, 1.0f, 0.5f}) {
        set_by_user(f.v(), view::tag_retrigger, v);
        EXPECT_EQ(f.m().has_flag(dsp::sampler::module_restart_per_note), v == 1.0f);
    }
    EXPECT_EQ(f.v().get_retrigger()->getDefaultValue(), 1.0f);
}

// Pressing the reset sets both zooms to 100 %; releasing it does nothing.
TEST(AhdsrModuleEditView, TheZoomResetWorksOnThePress) {
    ahdsr_rack f;
    auto* time_zoom = f.v().control_of(view::tag_time_zoom);
    auto* level_zoom = f.v().control_of(view::tag_level_zoom);
    EXPECT_EQ(time_zoom->getValue(), 0.0f);  // a new view starts at 100 %
    time_zoom->setValue(0.5f);
    level_zoom->setValue(0.25f);
    set_by_user(f.v(), view::tag_zoom_reset, 0.0f);
    EXPECT_EQ(time_zoom->getValue(), 0.5f);
    EXPECT_EQ(level_zoom->getValue(), 0.25f);
    set_by_user(f.v(), view::tag_zoom_reset, 1.0f);
    EXPECT_EQ(time_zoom->getValue(), 0.0f);
    EXPECT_EQ(level_zoom->getValue(), 0.0f);
    // By mouse: the press resets.
    time_zoom->setValue(0.75f);
    const CPoint p = rack_fixture::centre_of(f.v(), *f.v().get_zoom_reset());
    f.click(p.x, p.y);
    EXPECT_EQ(time_zoom->getValue(), 0.0f);
}

// The picture reads the twelve displays of tags 2 to 13 in tag order, and zooms by the last two.
TEST(AhdsrModuleEditView, TheEnvelopePicturesPartnersAreTheTwelveDisplays) {
    ahdsr_rack f;
    const std::vector<VST::Controls::CControl*>& partners = f.v().get_envelope()->get_partners();
    ASSERT_EQ(partners.size(), 12u);
    for (int32_t tag = 2; tag <= 13; ++tag) EXPECT_EQ(partners[std::size_t(tag - 2)], f.v().control_of(tag)) << tag;
    EXPECT_EQ(f.v().get_envelope()->getViewSize(), CRect(5, 35, 329, 90));
    EXPECT_EQ(f.v().get_envelope()->getTag(), -1);
    // A changed display makes the picture draw again.
    f.settle();
    EXPECT_FALSE(f.v().get_envelope()->isDirty());
    set_by_user(f.v(), view::tag_decay_time, 0.3f);
    f.v().update_controls();
    EXPECT_TRUE(f.v().get_envelope()->isDirty());
}

TEST(AhdsrModuleEditView, FoldingKeepsTheHeaderAndTheRetriggerSwitch) {
    ahdsr_rack f;
    set_by_user(f.v(), module_edit_view::tag_fold, 0.0f);
    std::set<int32_t> shown;
    for (int32_t i = 0; i < f.v().getNbViews(); ++i) {
        auto* c = dynamic_cast<VST::Controls::CVSTControl*>(f.v().getView(i));
        if (c->isVisible()) shown.insert(c->getTag());
    }
    EXPECT_EQ(shown, (std::set<int32_t>{0, 1, view::tag_retrigger, view::tag_presets}));
    set_by_user(f.v(), module_edit_view::tag_fold, 1.0f);
    EXPECT_TRUE(f.v().get_envelope()->isVisible());
    EXPECT_TRUE(f.v().get_zoom_reset()->isVisible());
    for (int32_t tag = 2; tag <= 13; ++tag) EXPECT_TRUE(f.v().control_of(tag)->isVisible()) << tag;
    EXPECT_EQ(f.v().get_height(), 118);
}

TEST(AhdsrModuleEditView, TheDisplaysDefaultsAndSteps) {
    ahdsr_rack f;
    struct row {
        int32_t tag;
        float default_value;
        bool time_steps;
    };
    for (const row r : {row{2, 0.0f, true}, row{3, 0.5f, false}, row{4, 1.0f, false}, row{8, 0.0f, true},
                        row{10, float(30.0 / 99000.0), true}, row{11, 0.5f, false}, row{12, 0.0f, false}}) {
        SCOPED_TRACE(r.tag);
        auto* d = f.v().control_of(r.tag);
        EXPECT_FLOAT_EQ(d->getDefaultValue(), r.default_value);
        EXPECT_EQ(d->step_callback != nullptr, r.time_steps);
    }
}

} // namespace ahdsr_module_edit_view_tests
