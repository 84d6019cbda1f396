// The key pad: velocities by the span rule in both directions, keys by x, notes into the layer
// it was played into, the light from the layer's held keys, and the notes of presses that end
// another way than by a release.
#include "controls/keyboard_key_display.h"

#include <gtest/gtest.h>

#include "bitmap_control_bench.h"
#include "engine_bench.h"

namespace {

using namespace control_bench;
using VST::quendel::keyboard_key_display;

constexpr int64_t left = 10;
constexpr int64_t top = 20;

struct pad_bench {
    pad_bench(std::vector<int32_t> keys, CRect rect = CRect(left, top, left + 100, top + 20), int32_t low = 20,
              int32_t high = 100, uint32_t style = 0)
        : probe(gui_test::make_probe_bitmap(200, 100)) {
        pad = b.add(new keyboard_key_display(rect, &b.listener, probe.get(), CPoint(5, 6), style, 40, &e.engine,
                                             keys, low, high));
    }
    // Each held record of the layer as "key/velocity".
    static std::vector<std::string> held_keys(const dsp::sampler::layer_audio& layer) {
        std::vector<std::string> out;
        for (const midi::held_note& n : layer.get_held_notes().get_notes())
            out.push_back(std::to_string(n.key) + "/" + std::to_string(n.velocity));
        return out;
    }

    bench b;
    engine_bench e;
    held<CBitmap> probe;
    keyboard_key_display* pad = nullptr;
};

using strings = std::vector<std::string>;

TEST(KeyboardKeyDisplay, VelocityFromTheClickHeight) {
    struct row {
        const char* name;
        int32_t low;
        int32_t high;
        uint32_t style;
        int64_t height;
        int64_t dy;
        int32_t expected;
    };
    const row rows[] = {
        {"bottom row, growing upwards", 20, 100, 0, 20, 19, 20},
        {"top row: 81 x 19 / 20 = 76 above the minimum", 20, 100, 0, 20, 0, 96},
        {"bit 16: top row is the soft edge", 20, 100, 0x10000, 20, 0, 20},
        {"bit 16: bottom row", 20, 100, 0x10000, 20, 19, 96},
        {"never above the maximum, even for a point past the pad", 20, 100, 0x10000, 20, 25, 100},
        {"the whole range on a tall pad", 0, 127, 0, 128, 0, 127},
        {"velocities from a description beyond 0..127 are held to it", -50, 300, 0, 20, 0, 121},
        {"a pad of no height plays the minimum", 20, 100, 0, 0, 0, 20},
    };
    for (const row& r : rows) {
        pad_bench p({60}, CRect(left, top, left + 100, top + r.height), r.low, r.high, r.style);
        EXPECT_EQ(p.pad->velocity_at(top + r.dy), r.expected) << r.name;
    }
}

TEST(KeyboardKeyDisplay, TheKeyUnderTheClickPlaysIntoTheSelectedLayer) {
    struct row {
        int64_t dx;
        int64_t dy;
        strings expected;
    };
    // Keys 60, 62, 64 and an entry that plays nothing, over 100 px.
    const row rows[] = {
        {0, 19, {"60/20"}}, {30, 19, {"62/20"}}, {50, 0, {"64/96"}}, {74, 19, {"64/20"}}, {99, 19, {}}, {75, 19, {}},
    };
    for (const row& r : rows) {
        pad_bench p({60, 62, 64, -1});
        dsp::sampler::layer_audio& layer = p.e.add_layer();
        p.b.driver.mouse_down(left + r.dx, top + r.dy);
        p.e.block(layer);
        EXPECT_EQ(pad_bench::held_keys(layer), r.expected) << "x = left + " << r.dx;
        p.b.driver.mouse_up(left + r.dx, top + r.dy);
        p.e.block(layer);
        EXPECT_EQ(pad_bench::held_keys(layer), strings{}) << "released, x = left + " << r.dx;
        EXPECT_EQ(log(), (strings{"beginEdit tag=0", "endEdit tag=0"}));
    }
}

TEST(KeyboardKeyDisplay, KeysOutsideTheKeyboardAndPadsOfNoWidthPlayNothingAndNeverDivideByZero) {
    for (int32_t key : {-5, 128, 1000}) {
        pad_bench p({key});
        dsp::sampler::layer_audio& layer = p.e.add_layer();
        p.b.driver.click(left + 5, top + 5);
        p.e.block(layer);
        EXPECT_EQ(layer.get_note_serial(), 0) << key;
    }
    pad_bench empty({});
    EXPECT_EQ(empty.pad->keys, std::vector<int32_t>{-1});
    pad_bench flat({60, 62}, CRect(left, top, left, top));
    EXPECT_EQ(flat.pad->key_index_at(left), 0);
    EXPECT_EQ(flat.pad->velocity_at(top), 20);
}

TEST(KeyboardKeyDisplay, ADisabledPadOrAProjectWithoutASelectedLayerIgnoresClicks) {
    {
        pad_bench p({60});
        dsp::sampler::layer_audio& layer = p.e.add_layer();
        p.pad->setEnabled(false);
        p.b.driver.click(left + 5, top + 5);
        p.e.block(layer);
        EXPECT_EQ(layer.get_note_serial(), 0);
        EXPECT_EQ(log(), strings{});
    }
    {
        pad_bench p({60});
        p.b.driver.click(left + 5, top + 5);
        EXPECT_EQ(log(), strings{});
        EXPECT_EQ(p.pad->played_key, -1);
    }
}

TEST(KeyboardKeyDisplay, TheNoteOffReachesTheLayerThePadPlayedInto) {
    pad_bench p({60});
    dsp::sampler::layer_audio& first = p.e.add_layer();
    dsp::sampler::layer_audio& second = p.e.add_layer();
    engine_bench::select_only(p.e.engine, first);
    p.b.driver.mouse_down(left + 5, top + 19);
    engine_bench::select_only(p.e.engine, second);
    p.b.driver.mouse_up(left + 5, top + 19);
    p.e.block(first);
    p.e.block(second);
    EXPECT_EQ(pad_bench::held_keys(first), strings{});
    EXPECT_EQ(first.get_note_serial(), 2) << "one note-on and its note-off";
    EXPECT_EQ(second.get_note_serial(), 0);
}

TEST(KeyboardKeyDisplay, APadLeavingTheEditorMidPressEndsItsNote) {
    pad_bench p({60});
    dsp::sampler::layer_audio& layer = p.e.add_layer();
    p.b.driver.mouse_down(left + 5, top + 19);
    p.e.block(layer);
    ASSERT_EQ(pad_bench::held_keys(layer), strings{"60/20"});
    p.b.frame->removeView(p.pad);  // the page switched, or the editor closed
    p.e.block(layer);
    EXPECT_EQ(pad_bench::held_keys(layer), strings{});
    EXPECT_EQ(VST::Controls::control_tracking, 0);
    EXPECT_EQ(log(), (strings{"beginEdit tag=0", "endEdit tag=0"}));
}

TEST(KeyboardKeyDisplay, LightsWhileOneOfItsKeysIsHeldInTheLayer) {
    pad_bench p({62, 64});
    dsp::sampler::layer_audio& layer = p.e.add_layer();
    const auto shown = [&p] { return p.b.source_at(left + 5, top + 5); };
    p.pad->update(nullptr);
    EXPECT_FALSE(p.pad->lit);
    EXPECT_EQ(shown(), CPoint(10, 11));
    // From outside: a note from the host on the layer's input, then a block.
    p.e.engine.receive_midi(0, midi::midi_message(0x90, 64, 100, 0, 0));
    p.pad->update(nullptr);
    EXPECT_FALSE(p.pad->lit) << "not before the block played it";
    p.e.block(layer);
    p.pad->update(nullptr);
    EXPECT_TRUE(p.pad->lit);
    EXPECT_TRUE(p.pad->isDirty());
    EXPECT_EQ(shown(), CPoint(10, 51)) << "lowered by lit_offset";
    p.e.engine.receive_midi(0, midi::midi_message(0x80, 64, 0, 0, 0));
    p.e.block(layer);
    p.pad->update(nullptr);
    EXPECT_FALSE(p.pad->lit);
    EXPECT_EQ(shown(), CPoint(10, 11));
    // Another key of the layer leaves the pad dark.
    p.e.engine.receive_midi(0, midi::midi_message(0x90, 61, 100, 0, 0));
    p.e.block(layer);
    p.pad->update(nullptr);
    EXPECT_FALSE(p.pad->lit);
}

TEST(KeyboardKeyDisplay, UpdateRefreshesTheKeyStatesWhenTheMappingOrTheLayerChanged) {
    pad_bench p({60});
    dsp::sampler::layer_audio& layer = p.e.add_layer();
    engine_bench::add_zone(layer, 60, false);
    p.pad->update(nullptr);
    EXPECT_EQ(p.pad->key_state[60] & 1, 1);
    EXPECT_EQ(p.pad->key_state[61], 0);
    EXPECT_EQ(p.pad->seen_layer_id, layer.get_id());
    engine_bench::add_zone(layer, 61, false);
    p.b.driver.render();
    p.pad->update(nullptr);
    EXPECT_EQ(p.pad->key_state[61] & 1, 1) << "a mapping edit is seen";
    EXPECT_TRUE(p.pad->isDirty());
    p.b.driver.render();
    p.pad->update(nullptr);
    EXPECT_FALSE(p.pad->isDirty()) << "nothing changed";
}

} // namespace
