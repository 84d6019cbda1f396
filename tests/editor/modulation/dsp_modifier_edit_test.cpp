// A routing row: what it shows for an assignment (controls, height, look, places), what its
// controls write into the assignment or send through the layer, its learn messages and the
// coupling of its selection to the module rack.
#include "editor/modulation/dsp_modifier_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "controls/curve_display.h"
#include "editor/modulation/dsp_free_matrix_edit.h"
#include "modifier_row_fixture.h"

namespace {

using namespace modrow_test;
using dsp::sampler::modifier_custom_curve;
using dsp::sampler::modifier_locked;
using dsp::sampler::modifier_selected;
using dsp::sampler::modifier_show_curve;
using dsp::sampler::modifier_stepped;
using dsp::sampler::modifier_upper_fixed;

constexpr uint32_t modrow_open_flag = modifier_show_curve;

class RoutingRow : public ::testing::Test {
protected:
    modrow_fixture f;
    dsp_modifier_edit* only(const modrow_spec& s) {
        id = f.add(s);
        f.show();
        return f.row(0);
    }
    // The tags the row draws now (the step editor as -1).
    std::set<int32_t> drawn(dsp_modifier_edit& r) {
        std::set<int32_t> tags;
        for (int32_t tag = 0; tag < 100; ++tag) {
            VST::Controls::CVSTControl* c = r.child(tag);
            if (c && c->getTag() == tag && r.draws(c)) tags.insert(tag);
        }
        if (r.draws(r.get_step_editor())) tags.insert(-1);
        return tags;
    }
    // A child's rectangle from the row's corner.
    static CRect place_of(dsp_modifier_edit& r, platform::gui::CView* c) {
        CRect p = c->getViewSize();
        p.offset(-r.getViewSize().left, -r.getViewSize().top);
        return p;
    }
    int32_t id = 0;
};

TEST_F(RoutingRow, WhatARowShowsFollowsItsAssignment) {
    using S = dsp::sampler::modifier_source;
    const struct {
        const char* what;
        modrow_spec spec;
        std::set<int32_t> tags;
        int32_t height;
        CCoord look;
    } cases[] = {
        {"no destination, open", {S::source_velocity, 0, modrow_open_flag}, {1, 2, 13}, 37, 101},
        {"glide to pitch", {S::source_glide, 1, 0}, {1, 2, 13}, 37, 101},
        {"fix value to volume", {S::source_fix_value, 2, modrow_open_flag}, {1, 2, 6, 13}, 37, 101},
        {"fix value to play range", {S::source_fix_value, 31, modrow_open_flag}, {1, 2, 13, 24, 25}, 37, 138},
        {"LFO to volume", {S::source_lfo, 2, modrow_open_flag}, {1, 2, 6, 13}, 37, 101},
        {"LFO to an intensity", {S::source_lfo, 17, 0}, {1, 2, 13, 20, 21}, 37, 138},
        {"velocity to volume, closed", {S::source_velocity, 2, 0}, {1, 2, 6, 11, 13, 14}, 37, 138},
        {"velocity to volume, open", {S::source_velocity, 2, modrow_open_flag}, {1, 2, 6, 11, 13, 14, 15, 16, 19, 40}, 85, 175},
        {"pitchbend open, step flag ignored",
         {S::source_pitchbend, 1, modrow_open_flag | modifier_custom_curve},
         {0, 1, 2, 8, 13, 14, 15, 16, 17, 18, 19},
         85,
         175},
        {"step table", {S::source_velocity, 2, modrow_open_flag | modifier_custom_curve}, {-1, 1, 2, 6, 11, 13, 14, 40, 41, 42, 43}, 101, 0},
        {"smooth steps",
         {S::source_velocity, 2, modrow_open_flag | modifier_custom_curve | modifier_stepped},
         {-1, 1, 2, 6, 11, 13, 14, 40, 41, 42, 43, 44, 45},
         101,
         0},
        {"MIDI automation", {S::source_midi_automation, 2, 0}, {1, 2, 3, 6, 11, 13, 14, 27}, 37, 138},
        {"custom control", {S::source_custom_control, 2, 0}, {1, 2, 6, 11, 13, 14, 27, 46}, 37, 138},
        {"key distance", {S::source_key_distance, 2, 0}, {1, 2, 6, 11, 13, 14, 26}, 37, 138},
        {"note on", {S::source_step_sequencer, 35, 0}, {1, 2, 13, 28, 29}, 37, 138},
    };
    for (const auto& c : cases) {
        modrow_fixture g;
        const int32_t a = g.add(c.spec);
        g.show();
        dsp_modifier_edit& r = *g.row(0);
        ASSERT_EQ(r.get_modifier()->get_id(), a) << c.what;
        EXPECT_EQ(drawn(r), c.tags) << c.what;
        EXPECT_EQ(r.get_height(), c.height) << c.what;
        EXPECT_EQ(r.look_offset(), c.look) << c.what;
        EXPECT_EQ(r.getViewSize().height(), c.height) << c.what;
    }
}

TEST_F(RoutingRow, ThePlacesOfTheLayoutTable) {
    dsp_modifier_edit& bend = *only({dsp::sampler::source_pitchbend, 1, modrow_open_flag});
    EXPECT_EQ(place_of(bend, bend.get_response_curve()), CRect(54, 37, 133, 81));
    EXPECT_EQ(place_of(bend, bend.get_upper_half()), CRect(133, 37, 212, 81));
    EXPECT_EQ(place_of(bend, bend.child(17)), CRect(17, 68, 50, 82));
    EXPECT_EQ(place_of(bend, bend.child(0)), CRect(122, 19, 177, 33));
    EXPECT_EQ(place_of(bend, bend.child(8)), CRect(53, 19, 108, 33));
    const int32_t second = f.add({dsp::sampler::source_velocity, 2, modrow_open_flag | modifier_custom_curve | modifier_stepped});
    f.show();
    dsp_modifier_edit& steps = *f.row(1);
    ASSERT_EQ(steps.get_modifier()->get_id(), second);
    EXPECT_EQ(steps.getViewSize().top, 85);  // below the 85 pixels of the first
    const struct {
        int32_t tag;
        CRect rect;
    } places[] = {{13, {2, 2, 15, 15}},   {1, {17, 2, 108, 16}},   {2, {122, 2, 213, 16}},  {14, {180, 19, 213, 33}},
                  {40, {3, 36, 50, 50}},   {42, {3, 52, 50, 66}},   {41, {3, 68, 50, 82}},   {43, {3, 84, 50, 98}},
                  {44, {54, 84, 140, 98}}, {45, {141, 84, 212, 98}}, {16, {54, 37, 212, 81}}};
    for (const auto& p : places) EXPECT_EQ(place_of(steps, steps.child(p.tag)), p.rect) << p.tag;
    EXPECT_EQ(place_of(steps, steps.get_step_editor()), CRect(54, 37, 212, 81));
}

TEST_F(RoutingRow, LocksDrawButTakeNoClicks) {
    dsp_modifier_edit& r = *only({dsp::sampler::source_velocity, 2, modifier_upper_fixed | modifier_locked});
    VST::Controls::CVSTControl* end = r.end_box(dsp::sampler::kind_volume);
    EXPECT_TRUE(r.draws(end));
    EXPECT_FALSE(r.takes_mouse(end));
    EXPECT_TRUE(r.takes_mouse(r.start_box(dsp::sampler::kind_volume)));
    for (int32_t tag : {1, 2}) {
        EXPECT_TRUE(r.draws(r.child(tag))) << tag;
        EXPECT_FALSE(r.takes_mouse(r.child(tag))) << tag;
    }
    // A click on the locked end box reaches no control, so the list takes it as a row click.
    const CRect e = end->getViewSize();
    EXPECT_FALSE(r.hit_child(CPoint((e.left + e.right) / 2, (e.top + e.bottom) / 2)));
}

TEST_F(RoutingRow, ValueBoxesGoThroughTheLayer) {
    // Play range: the end stops at the start, the start at the end.
    dsp_modifier_edit& range = *only({dsp::sampler::source_velocity, 31, 0});
    dsp_modifier& a = *f.assignment(id);
    // Keys 64 and 96 of the 0..127 range.
    const float key_64 = 64.0f / 127.0f;
    const float key_96 = 96.0f / 127.0f;
    a.set_lower_normalized(key_64);
    a.set_upper_normalized(key_96);
    VST::Controls::CVSTControl& end = *range.end_box(dsp::sampler::kind_play_range);
    VST::Controls::CVSTControl& start = *range.start_box(dsp::sampler::kind_play_range);
    set_by_user(range, end, 0.25f);
    EXPECT_NEAR(end.getValue(), key_64, 1e-6);
    EXPECT_NEAR(a.get_upper_normalized(), key_64, 1e-6);
    a.set_upper_normalized(key_96);
    set_by_user(range, start, 0.9f);
    EXPECT_NEAR(start.getValue(), key_96, 1e-6);
    EXPECT_NEAR(a.get_lower_normalized(), key_96, 1e-6);
    // Another destination keeps what the box gives.
    a.set_lower_normalized(key_64);
    EXPECT_TRUE(a.set_destination(dsp::sampler::destination_velocity));
}

TEST_F(RoutingRow, AnLfoCannotTakeTheVolumeBelowMinus12Db) {
    const int32_t lfo = f.add_module(module_rack_test::lfo());
    dsp_modifier_edit& r = *only({dsp::sampler::source_lfo, 2, 0, lfo});
    VST::Controls::CVSTControl& end = *r.end_box(dsp::sampler::kind_volume);
    set_by_user(r, end, 0.5f);
    EXPECT_FLOAT_EQ(end.getValue(), 0.8181818f);
    EXPECT_FLOAT_EQ(f.assignment(id)->get_upper_normalized(), 0.8181818f);
    set_by_user(r, end, 0.95f);
    EXPECT_FLOAT_EQ(f.assignment(id)->get_upper_normalized(), 0.95f);
}

TEST_F(RoutingRow, WithoutALayerTheBoxesChangeNothingButTheCurvesFollowTheBox) {
    dsp_modifier_edit& r = *only({dsp::sampler::source_velocity, 2, modrow_open_flag});
    dsp_modifier& a = *f.assignment(id);
    const float before = a.get_upper_normalized();
    f.layer->set_selected(false);
    set_by_user(r, *r.end_box(dsp::sampler::kind_volume), 0.2f);
    EXPECT_FLOAT_EQ(a.get_upper_normalized(), before);
    // The off switch stays active.
    r.update(nullptr);
    EXPECT_TRUE(r.child(13)->enabled);
}

TEST_F(RoutingRow, SwitchesAndDisplaysWriteTheAssignment) {
    dsp_modifier_edit& r = *only({dsp::sampler::source_key_distance, 2, modrow_open_flag | modifier_custom_curve});
    dsp_modifier& a = *f.assignment(id);
    const struct {
        int32_t tag;
        float value;
        int32_t steps;
    } counts[] = {{41, 0.0f, 2}, {41, 1.0f, 64}, {41, 14.0f / 62.0f, 16}, {41, 7.0f, 64}};
    for (const auto& c : counts) {
        set_by_user(r, *r.child(c.tag), c.value);
        EXPECT_EQ(a.get_custom_curve().get_step_count(), c.steps) << c.value;
    }
    // The off switch is on from 0.5; the others need exactly 1.
    set_by_user(r, *r.child(13), 0.5f);
    EXPECT_TRUE(a.is_off());
    set_by_user(r, *r.child(13), 0.49f);
    EXPECT_FALSE(a.is_off());
    set_by_user(r, *r.child(43), 0.99f);
    EXPECT_FALSE(a.has_flag(modifier_stepped));
    set_by_user(r, *r.child(43), 1.0f);
    EXPECT_TRUE(a.has_flag(modifier_stepped));
    set_by_user(r, *r.child(26), 1.0f);
    EXPECT_EQ(a.get_key_range(), 127);
    set_by_user(r, *r.child(26), 0.0f);
    EXPECT_EQ(a.get_key_range(), 1);
    set_by_user(r, *r.child(44), 0.5f);
    EXPECT_FLOAT_EQ(a.get_step_smoothing(), 50.0f);
    set_by_user(r, *r.child(45), 0.0f);
    EXPECT_FLOAT_EQ(a.get_smoothing_bend(), -100.0f);
    // Leaving the step table shrinks the row and the list lays it out again.
    set_by_user(r, *r.child(40), 0.0f);
    EXPECT_EQ(r.get_height(), 85);
    EXPECT_EQ(r.getViewSize().height(), 85);
}

TEST_F(RoutingRow, CurveAmountsAndTheirDisplays) {
    dsp_modifier_edit& r = *only({dsp::sampler::source_pitchbend, 1, modrow_open_flag});
    dsp_modifier& a = *f.assignment(id);
    set_by_user(r, *r.child(15), 0.75f);
    EXPECT_FLOAT_EQ(a.get_curve(), 50.0f);
    EXPECT_FLOAT_EQ(r.get_upper_half()->getValue(), 0.75f);
    set_by_user(r, *r.child(17), 0.25f);
    EXPECT_FLOAT_EQ(a.get_lower_curve(), -50.0f);
    EXPECT_FLOAT_EQ(r.get_response_curve()->getValue(), 0.75f);
    // Pitch: the halves meet at the neutral level.
    EXPECT_FLOAT_EQ(r.get_response_curve()->end_level, 0.5f);
    EXPECT_FLOAT_EQ(r.get_upper_half()->start_level, 0.5f);
    set_by_user(r, *r.child(19), 1.0f);
    EXPECT_FLOAT_EQ(a.get_curve_factor(), 0.0f);
    set_by_user(r, *r.child(19), 0.0f);
    EXPECT_FLOAT_EQ(a.get_curve_factor(), 0.5f);
}

TEST_F(RoutingRow, TheNoteOffsResetValuesAreSwapped) {
    dsp_modifier_edit& off = *only({dsp::sampler::source_release_velocity, 36, 0});
    EXPECT_FLOAT_EQ(off.end_box(dsp::sampler::kind_intensity)->getDefaultValue(), 0.0f);
    EXPECT_FLOAT_EQ(off.start_box(dsp::sampler::kind_intensity)->getDefaultValue(), 0.5f);
    const int32_t other = f.add({dsp::sampler::source_velocity, 17, 0});
    f.show();
    dsp_modifier_edit& intensity = *f.row(1);
    ASSERT_EQ(intensity.get_modifier()->get_id(), other);
    EXPECT_FLOAT_EQ(intensity.end_box(dsp::sampler::kind_intensity)->getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ(intensity.start_box(dsp::sampler::kind_intensity)->getDefaultValue(), 0.0f);
}

TEST_F(RoutingRow, LearnMessagesAndTheLearnedNumber) {
    using S = dsp::sampler::modifier_source;
    const struct {
        int32_t source;
        int32_t kind;
    } sources[] = {{S::source_midi_automation, 0}, {S::source_host_automation, 1}, {S::source_custom_control, 2}};
    for (const auto& s : sources) {
        modrow_fixture g;
        const int32_t a = g.add({s.source, 2, 0});
        g.show();
        dsp_modifier_edit& r = *g.row(0);
        std::vector<VST::quendel::modifier_learn_record> records;
        g.listener.on_message = [&](int32_t, void* data) {
            records.push_back(*static_cast<VST::quendel::modifier_learn_record*>(data));
        };
        set_by_user(r, *r.child(27), 1.0f);
        set_by_user(r, *r.child(27), 0.0f);
        std::vector<int32_t> ids;
        for (const auto& m : g.listener.messages) ids.push_back(m.id);
        EXPECT_EQ(ids, (std::vector<int32_t>{0x1002E, 0x1002F})) << s.source;
        ASSERT_EQ(records.size(), 2u);
        for (const auto& rec : records) {
            EXPECT_EQ(rec.kind, s.kind);
            EXPECT_EQ(rec.zero, 0);
            EXPECT_EQ(rec.section_id, keygroup::layer_section_id);
            EXPECT_EQ(rec.assignment_id, a);
        }
        g.listener.on_message = nullptr;
    }
    // A number learned by the engine: at the next idle the button is off and the number shown,
    // without a message.
    dsp_modifier_edit& r = *only({S::source_midi_automation, 2, 0});
    r.child(27)->setValue(1.0f);
    f.settle();
    f.listener.messages.clear();
    f.layer->add_learn_request({dsp::sampler::learn_request::kind_midi, 1, keygroup::layer_section_id, id});
    f.layer->complete_learn_requests(dsp::sampler::learn_request::kind_midi, 64);
    EXPECT_TRUE(f.assignment(id)->is_learned());
    f.settle();
    EXPECT_FALSE(f.assignment(id)->is_learned());
    EXPECT_FLOAT_EQ(r.child(27)->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(r.child(3)->getValue(), 64.0f / 127.0f);
    EXPECT_TRUE(f.listener.messages.empty());
}

TEST_F(RoutingRow, SelectingARowSelectsAndShowsTheModuleThatFeedsIt) {
    // Ten modules, the last one folded, more than the rack shows at once.
    std::vector<int32_t> lfos;
    for (int i = 0; i < 10; ++i)
        lfos.push_back(f.add_module(module_rack_test::lfo("LFO " + std::to_string(i + 1), i < 9)));
    for (int32_t m : lfos) f.add({dsp::sampler::source_lfo, 17, 0, m});
    f.show();
    dsp_modifier_edit& last = *f.row(9);
    dsp::sampler::dsp_module& module = *f.layer->get_modules().find_by_id(lfos[9]);
    last.set_selected(true);
    EXPECT_TRUE(last.get_modifier()->is_selected());
    EXPECT_TRUE(module.has_flag(dsp::sampler::module_selected));
    EXPECT_FALSE(module.has_flag(dsp::sampler::module_open));  // the layer's option is off
    EXPECT_GT(f.rack->get_scroll_position(), 0);
    // With the option the module opens too; deselecting keeps it open.
    f.layer->set_view_options(f.layer->get_view_options() | dsp::sampler::layer_audio::view_open_feeding_module);
    last.set_selected(false);
    EXPECT_FALSE(module.has_flag(dsp::sampler::module_selected));
    last.set_selected(true);
    EXPECT_TRUE(module.has_flag(dsp::sampler::module_open));
    last.set_selected(false);
    EXPECT_FALSE(module.has_flag(dsp::sampler::module_selected));
    EXPECT_TRUE(module.has_flag(dsp::sampler::module_open));
}

TEST_F(RoutingRow, AutomationAddressesNameTheAssignment) {
    dsp_modifier_edit& r = *only({dsp::sampler::source_velocity, 2, 0});
    for (int32_t parameter : {0, 1, 2}) {
        const dsp::sampler::automation_item a = r.make_automation_address(parameter);
        EXPECT_EQ(a.target_type, 11);
        EXPECT_EQ(a.layer_id, f.layer->get_id());
        EXPECT_EQ(a.section_id, keygroup::layer_section_id);
        EXPECT_EQ(a.group_id, id);
        EXPECT_EQ(a.parameter, parameter);
        EXPECT_EQ(a.maximum, 1.0f);
    }
    f.layer->set_selected(false);
    EXPECT_EQ(r.make_automation_address(2).layer_id, 0);
}

TEST_F(RoutingRow, ASourceChangeRebuildsTheRackAndTheRowsControls) {
    const int32_t one = f.add_module(module_rack_test::lfo("LFO 1"));
    const int32_t two = f.add_module(module_rack_test::lfo("LFO 2"));
    dsp_modifier_edit& r = *only({dsp::sampler::source_lfo, dsp::sampler::destination_volume, 0, one});
    ASSERT_EQ(f.rack->get_views().views().size(), 1u);
    EXPECT_EQ(f.rack->get_views().views().begin()->get_module()->get_module_id(), one);
    // A press on the rack's view, then the source menu's choice: the rack's rebuild ends it.
    f.rack->select_module(one, true);
    f.layer->set_section_modifier_source(keygroup::layer_section_id, id, dsp::sampler::source_lfo, two);
    r.valueChanged(nullptr, r.child(dsp_modifier_edit::tag_source));
    ASSERT_EQ(f.rack->get_views().views().size(), 1u);
    EXPECT_EQ(f.rack->get_views().views().begin()->get_module()->get_module_id(), two);
    EXPECT_TRUE(f.rack->cursors_at_head() || f.rack->get_anchor() == nullptr);
    // Velocity to a velocity destination: the shared boxes take the velocity form.
    f.layer->set_section_modifier_source(keygroup::layer_section_id, id, dsp::sampler::source_velocity, 0);
    f.layer->set_section_modifier_destination(keygroup::layer_section_id, id, dsp::sampler::destination_midi_player_velocity, 0, 0);
    r.valueChanged(nullptr, r.child(dsp_modifier_edit::tag_destination));
    auto* shared = dynamic_cast<VST::Controls::CVSTParamDisplayDeluxe*>(r.end_box(dsp::sampler::kind_velocity));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->stringConvert, &VST::Controls::format_velocity_offset);
    EXPECT_EQ(f.rack->get_views().views().size(), 0u);
}

} // namespace
