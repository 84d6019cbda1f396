// The pitch-unit menus: the check mark from flag bit 0, the factor each choice computes, the
// layer-set menu without a selected set, and the int menu's set_value.
#include "controls/pitch_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/project/multi.h"
#include "engine_bench.h"

namespace {

using namespace platform::option_menu;
using VST::quendel::layer_set_pitch_options;
using VST::quendel::project_pitch_options;

// The labels of the checked items.
std::string checked(menu& m) {
    std::string out;
    for (node* n = m.items().first(); n; n = m.items().next_of(n))
        if (n->get()->flags & platform::option_menu::checked) out += (out.empty() ? "" : ", ") + n->get()->label;
    return out;
}

node* item(menu& m, int value) { return find_item_by_int(m, value); }

// A project at 432 Hz transposed by 12 semitones, with one layer set at 432 Hz transposed by 7.
std::unique_ptr<project> tuned_project(sampler_engine& engine, bool with_set) {
    project::values start;
    start.transpose = 12.0f;
    start.reference_pitch = 432.0f;
    auto p = std::make_unique<project>(start, control_gallery::gallery_engine_settings(), engine.get_services().host);
    if (with_set)
        p->append_multi(std::make_unique<dsp::sampler::multi>("set", "", 0, 0.0f, 7.0f, 432.0f, 0,
                                                              engine.get_services().host));
    return p;
}

TEST(ProjectPitchOptions, ItemsChecksAndFactors) {
    control_bench::engine_bench e;
    e.engine.assign_project(tuned_project(e.engine, false));
    project& p = e.engine.get_project();
    project_pitch_options options(nullptr, &e.engine);
    EXPECT_EQ(item(options, 1)->get()->label, "semitones");
    EXPECT_EQ(item(options, 2)->get()->label, "hertz");

    options.prepare(nullptr, {});
    EXPECT_EQ(checked(options), "semitones");

    options.item_selected(nullptr, item(options, project_pitch_options::hertz));
    EXPECT_EQ(p.get_flags() & 1u, 1u);
    EXPECT_EQ(p.get_tuning_factor(), 0.98181814f) << "432 x 0.0022727272 in single precision";
    options.prepare(nullptr, {});
    EXPECT_EQ(checked(options), "hertz");

    options.item_selected(nullptr, item(options, project_pitch_options::semitones));
    EXPECT_EQ(p.get_flags() & 1u, 0u);
    EXPECT_FLOAT_EQ(p.get_tuning_factor(), 2.0f) << "the transpose's stored ratio: an octave";
    options.prepare(nullptr, {});
    EXPECT_EQ(checked(options), "semitones");
}

TEST(LayerSetPitchOptions, ActsOnTheSelectedSetAndWithoutOneDoesNothing) {
    control_bench::engine_bench e;
    e.engine.assign_project(tuned_project(e.engine, true));
    project& p = e.engine.get_project();
    layer_set_pitch_options options(nullptr, &e.engine);
    dsp::sampler::multi& set = p.get_multi(0);

    options.item_selected(nullptr, item(options, project_pitch_options::hertz));
    EXPECT_EQ(set.get_flags() & 1u, 1u);
    EXPECT_EQ(set.get_tuning_factor(), 0.98181814f);
    EXPECT_EQ(p.get_flags() & 1u, 0u) << "the project keeps its unit";
    options.prepare(nullptr, {});
    EXPECT_EQ(checked(options), "hertz");
    options.item_selected(nullptr, item(options, project_pitch_options::semitones));
    EXPECT_FLOAT_EQ(set.get_tuning_factor(), std::pow(2.0f, 7.0f / 12.0f));

    // No set selected: neither the marks nor any flag change.
    options.item_selected(nullptr, item(options, project_pitch_options::hertz));
    p.set_selected_multi(5);
    options.item_selected(nullptr, item(options, project_pitch_options::semitones));
    EXPECT_EQ(set.get_flags() & 1u, 1u);
    options.set_checked(item(options, 1), true);
    options.prepare(nullptr, {});
    EXPECT_EQ(checked(options), "semitones, hertz") << "marks left as they were";
}

TEST(OptionMenuExInt, SetValueTakesTheFirstItemCarryingItAndIgnoresOthers) {
    option_menu_ex<int> m(1);
    m.add_item(nullptr, "semitones", 1);
    node* sub = m.add_submenu(nullptr, "more", 0);
    m.add_item(sub, "hertz", "Hz", 2);
    m.add_item(nullptr, "hertz again", 2);
    m.set_value(2);
    EXPECT_EQ(m.value, 2);
    EXPECT_EQ(m.get_text(), "Hz") << "found inside the submenu first";
    m.set_value(7);
    EXPECT_EQ(m.value, 2) << "no item carries 7";
    EXPECT_EQ(m.get_text(), "Hz");
    m.text = "changed by hand";
    m.set_value(2);
    EXPECT_EQ(m.get_text(), "changed by hand") << "the value it has: nothing happens";
}

} // namespace
