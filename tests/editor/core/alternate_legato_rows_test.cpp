// The alternates and legato page's rows on the standard editor with real alternates and legato
// entries: values held to their ranges, the counter window that never turns round, the reset
// with and without Shift and its reports, the switches and the legato bypass.
#include <gtest/gtest.h>

#include <vector>

#include "engine/project/multi.h"
#include "section_text_rows_fixture.h"
#include "voice/alternate.h"
#include "voice/legato.h"

namespace alternate_legato_rows_tests {

using namespace section_text_rows_test;

class AlternateLegatoRows : public ::testing::Test, public section_text_rows_editor {
protected:
    static int32_t add_alternate(layer_audio* layer) {
        dsp::sampler::alternate a("alternate", 0, 0);
        const int32_t id = layer->add_alternate(a);
        layer->set_selected_alternate(id);
        return id;
    }
    static int32_t add_legato(layer_audio* layer) {
        dsp::sampler::legato l("legato", 0);
        const int32_t id = layer->add_legato(l);
        layer->set_selected_legato(id);
        return id;
    }
    static automation_item alternate_target(layer_audio* layer, int32_t id, int32_t number) {
        automation_item t;
        t.target_type = automation_item::target_alternate;
        t.layer_id = layer->get_id();
        t.group_id = id;
        t.parameter = number;
        return t;
    }
};

TEST_F(AlternateLegatoRows, ValuesAreHeldToTheirRangesBeforeTheyAreStored) {
    layer_audio* layer = add_layer();
    add_alternate(layer);
    add_legato(layer);
    ASSERT_TRUE(open());
    dsp::sampler::alternate& a = *layer->find_alternate(layer->get_selected_alternate());
    dsp::sampler::legato& l = *layer->find_legato_entry(layer->get_selected_legato());
    const struct {
        int32_t tag;
        float v;
        float expected;
        float (*read)(dsp::sampler::alternate&, dsp::sampler::legato&);
    } cases[] = {
        {-91, 0.5f, 8.0f,
         [](dsp::sampler::alternate& x, dsp::sampler::legato&) { return float(x.main_start_slot.get()); }},
        {-91, 3.0f, 15.0f,
         [](dsp::sampler::alternate& x, dsp::sampler::legato&) { return float(x.main_start_slot.get()); }},
        {-99, -1.0f, 0.0f,
         [](dsp::sampler::alternate& x, dsp::sampler::legato&) { return float(x.counter_start_slot.get()); }},
        {-92, 0.333f, 33.0f,
         [](dsp::sampler::alternate& x, dsp::sampler::legato&) { return x.main_chance.get(); }},
        {-100, 1.2f, 100.0f,
         [](dsp::sampler::alternate& x, dsp::sampler::legato&) { return x.counter_chance.get(); }},
        {-170, 0.5f, 4500.0f,
         [](dsp::sampler::alternate& x, dsp::sampler::legato&) { return x.repeat_window.get_ms(); }},
        {-113, 0.25f, -50.0f,
         [](dsp::sampler::alternate&, dsp::sampler::legato& x) { return x.fade_in_curve.get(); }},
        {-117, 0.5f, 0.0f,
         [](dsp::sampler::alternate&, dsp::sampler::legato& x) { return x.fade_level.get(); }},
        {-117, 1.0001f, 100.0f,
         [](dsp::sampler::alternate&, dsp::sampler::legato& x) { return x.fade_level.get(); }},
        {-119, 0.1234f, 12.3f,
         [](dsp::sampler::alternate&, dsp::sampler::legato& x) { return x.chance.get(); }},
        {-826, -0.5f, 0.0f,
         [](dsp::sampler::alternate&, dsp::sampler::legato& x) { return x.chance_2.get(); }},
        {-111, 0.5f, 0.0f,
         [](dsp::sampler::alternate&, dsp::sampler::legato& x) { return x.random_start_range.get_ms(); }},
        {-110, 2.0f, 99000.0f,
         [](dsp::sampler::alternate&, dsp::sampler::legato& x) { return x.start_offset.get_ms(); }},
    };
    for (const auto& c : cases) {
        change(c.tag, c.v);
        EXPECT_NEAR(c.read(a, l), c.expected, 1e-4) << c.tag << " at " << c.v;
    }
}

TEST_F(AlternateLegatoRows, TheCounterWindowsStartNeverPassesItsEnd) {
    layer_audio* layer = add_layer();
    add_alternate(layer);
    ASSERT_TRUE(open());
    dsp::sampler::alternate& a = *layer->find_alternate(layer->get_selected_alternate());
    a.counter_window_start.set(1000.0f);
    a.counter_window_end.set(3000.0f);
    const float end_position = a.counter_window_end.get_normalized();

    change(-94, 0.5f);
    EXPECT_FLOAT_EQ(value(-94), end_position) << "the display jumps back to the end's position";
    EXPECT_FLOAT_EQ(a.counter_window_start.get_ms(), a.counter_window_end.get_ms());

    a.counter_window_start.set(2000.0f);
    change(-95, 0.0f);
    EXPECT_FLOAT_EQ(a.counter_window_end.get_ms(), 2000.0f) << "nor the end before the start";
    EXPECT_FLOAT_EQ(value(-95), a.counter_window_start.get_normalized());
    change(-94, 0.01f);
    EXPECT_FLOAT_EQ(a.counter_window_start.get_ms(), 990.0f) << "inside the window the value is taken";
}

TEST_F(AlternateLegatoRows, TheResetReachesEveryLayerWithShiftAndReportsAPressAndARelease) {
    layer_audio* other_set_layer = nullptr;
    ASSERT_GE(current().get_multi_count(), 2u);
    current().set_selected_multi(1);
    other_set_layer = add_layer();
    add_alternate(other_set_layer);
    current().set_selected_multi(0);
    layer_audio* neighbour = add_layer(false);
    add_alternate(neighbour);
    layer_audio* layer = add_layer();
    const int32_t id = add_alternate(layer);
    automation_item reset_target = alternate_target(layer, id, 1);
    reset_target.value = 0.5f;
    const std::size_t press = assign(layer, reset_target, 30);
    ASSERT_TRUE(open());
    const auto mark = [](layer_audio* l) { l->set_modified(false); };

    for (layer_audio* l : {layer, neighbour, other_set_layer})
        mark(l);
    change(-223, 1.0f);
    EXPECT_TRUE(layer->is_modified());
    EXPECT_FALSE(neighbour->is_modified()) << "without Shift only the selected layer";
    EXPECT_FLOAT_EQ(item_value(layer, press), 0.0f) << "the press, then the release";
    change(-223, 0.0f);
    EXPECT_FALSE(neighbour->is_modified()) << "the release does nothing";

    for (layer_audio* l : {layer, neighbour, other_set_layer})
        mark(l);
    ASSERT_NE(editor->getFrame(), nullptr);
    driver.mouse_move(1, 1, platform::gui::kShift);
    change(-223, 1.0f);
    driver.mouse_move(1, 1, 0);
    for (layer_audio* l : {layer, neighbour, other_set_layer})
        EXPECT_TRUE(l->is_modified());
}

TEST_F(AlternateLegatoRows, SwitchesAndTheBypass) {
    layer_audio* layer = add_layer();
    const int32_t alternate_id = add_alternate(layer);
    const int32_t legato_id = add_legato(layer);
    const std::size_t on_item = assign(layer, alternate_target(layer, alternate_id, 0), 31);
    automation_item legato_target;
    legato_target.target_type = automation_item::target_legato;
    legato_target.layer_id = layer->get_id();
    legato_target.group_id = legato_id;
    const std::size_t legato_item = assign(layer, legato_target, 32);
    ASSERT_TRUE(open());
    dsp::sampler::alternate& a = *layer->find_alternate(alternate_id);
    dsp::sampler::legato& l = *layer->find_legato_entry(legato_id);

    change(-222, 1.0f);
    EXPECT_TRUE(a.has_flag(0x1));
    EXPECT_FLOAT_EQ(item_value(layer, on_item), 1.0f);
    change(-421, 1.0f);
    EXPECT_TRUE(a.has_flag(0x2));
    change(-424, 1.0f);
    EXPECT_TRUE(a.has_flag(0x4));
    change(-424, 0.5f);
    EXPECT_FALSE(a.has_flag(0x4)) << "only exactly 1 switches on";

    events().clear();
    change(-120, 1.0f);
    EXPECT_EQ(l.flags & 0x1, 0x1);
    EXPECT_FLOAT_EQ(item_value(layer, legato_item), 1.0f);
    EXPECT_EQ(events(), (std::vector<int32_t>{0x10012}));

    // The bypass flips on every change, the release included.
    const bool bypassed = layer->is_legato_bypassed();
    change(-442, 1.0f);
    EXPECT_NE(layer->is_legato_bypassed(), bypassed);
    change(-442, 0.0f);
    EXPECT_EQ(layer->is_legato_bypassed(), bypassed);

    change(-609, 1.0f);
    EXPECT_EQ(layer->get_second_flags() & 0x200, 0x200u);
    change(-609, 0.0f);
    EXPECT_EQ(layer->get_second_flags() & 0x200, 0u);
}

TEST_F(AlternateLegatoRows, WithoutACurrentEntryNothingChangesButTheLegatoEventStillGoes) {
    layer_audio* layer = add_layer();
    add_legato(layer);
    layer->set_selected_legato(999);
    layer->set_selected_alternate(999);
    ASSERT_TRUE(open());
    layer->set_modified(false);
    events().clear();
    for (int32_t tag : {-91, -94, -95, -222, -421, -424, -110, -111, -113, -117})
        change(tag, 1.0f);
    EXPECT_FALSE(layer->is_modified());
    change(-120, 1.0f);
    EXPECT_FALSE(layer->is_modified());
    EXPECT_EQ(events(), (std::vector<int32_t>{0x10012}));
}

} // namespace alternate_legato_rows_tests
