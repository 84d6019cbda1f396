#include "editor/core/engine_keyboard_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "controls/skin/engine_keyboard_layout.h"
#include "editor/core/editor_palette.h"
#include "editor_fixture.h"
#include "engine/layer/layer_fixtures.h"
#include "probe_bitmap.h"

namespace {

using namespace editor_test;
using VST::quendel::engine_keyboard_display;
using platform::gui::CCoord;
namespace ek = quendel::skin::engine_keyboard;

// The construction's geometry: (94, 11) to (873, 100), scroll 180.
const CRect keyboard_rect(94, 11, 873, 100);
constexpr int32_t construction_scroll = 180;

struct note {
    int32_t layer;
    int32_t status;
    int32_t key;
    int32_t velocity;
    friend bool operator==(const note&, const note&) = default;
};
std::ostream& operator<<(std::ostream& out, const note& n) {
    return out << "{layer " << n.layer << ", " << n.status << ", " << n.key << ", " << n.velocity << "}";
}

// The display as built, recording each note it plays before it goes to the layer.
class recording_keyboard : public engine_keyboard_display {
public:
    recording_keyboard(sampler_engine* engine, platform::gui::CBitmap* image, const CRect& size = keyboard_rect)
        : engine_keyboard_display(size, nullptr, image, ek::image_offset, 0, ek::white_key_width, ek::black_key_height,
                                  std::to_array(ek::key_table), engine) {
        set_scroll(construction_scroll);
    }
    std::vector<note> notes;

protected:
    void send_note(int32_t layer_id, const midi::midi_message& message) override {
        notes.push_back({layer_id, message.status(), message.data1(), message.data2()});
        engine_keyboard_display::send_note(layer_id, message);
    }
};

class EngineKeyboard : public ::testing::Test, public editor_fixture {
protected:
    EngineKeyboard() {
        frame = new platform::gui::CFrame(CRect(0, 0, 900, 120), std::make_unique<platform::gui::headless_port>(900, 120));
        frame->setBackgroundColor(CColor{1, 2, 3, 255});
        probe = gui_test::make_probe_bitmap(ek::image_offset.x + ek::image_width + 1, ek::image_offset.y + ek::image_height);
        keyboard = new recording_keyboard(&engine(), probe);
        frame->addView(keyboard);
        driver.attach(frame);
    }
    ~EngineKeyboard() override {
        frame->forget();
        probe->forget();
    }
    dsp::sampler::layer_audio* layer_with_zone(int32_t low, int32_t high, int32_t selected_root = -1) {
        dsp::sampler::layer_audio* layer = add_layer();
        dsp::sampler::zone_settings keys = test_support::zone_keys(0, low, high);
        if (selected_root >= 0) keys.root_key = selected_root;
        dsp::sampler::zone z(keys, dsp::sampler::zone_sample(nullptr, nullptr, "nothing"));
        z.set_flag(dsp::sampler::zone::flag_selected, selected_root >= 0);
        layer->add_zone(z);
        return layer;
    }
    // One block, so that the layer takes what it was sent.
    void render_block() {
        if (!running) {
            dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
            dispatch(effSetBlockSize, 0, 64);
            dispatch(effMainsChanged, 0, 1);
            running = true;
        }
        AEffect* e = plugin->getAeffect();
        std::vector<std::vector<float>> channels(std::size_t(e->numOutputs), std::vector<float>(64));
        std::vector<float*> outputs;
        for (std::vector<float>& c : channels) outputs.push_back(c.data());
        e->processReplacing(e, nullptr, outputs.data(), 64);
    }

    platform::gui::CFrame* frame = nullptr;
    platform::gui::CBitmap* probe = nullptr;
    recording_keyboard* keyboard = nullptr;
    bool running = false;
};

TEST_F(EngineKeyboard, KeysAreFoundByTheirPartsEdgesIncludedInsideTheControlOnly) {
    const struct {
        CPoint where;
        int32_t key;
    } rows[] = {
        {{96, 30}, 20},    // the upper part of a black key
        {{96, 90}, 21},    // the lower part of the white key below it
        {{104, 40}, 21},   // the white key's own upper part
        {{99, 30}, 20},    // an edge shared by two keys belongs to the first
        {{94, 11}, 20},    // the control's corner
        {{93, 30}, -1},    // left of the control: key 20 lies there, hidden
        {{96, 10}, -1},    // above it
        {{96, 101}, -1},   // below it
        {{874, 50}, -1},   // right of it
        {{873, 100}, 108}, // its other corner
    };
    for (const auto& r : rows) EXPECT_EQ(keyboard->key_at(r.where), r.key) << r.where.x << ", " << r.where.y;
}

TEST_F(EngineKeyboard, VelocityGrowsFromAKeysTopEdgeToItsBottomEdge) {
    const struct {
        int32_t key;
        CCoord y;
        int32_t velocity;
    } rows[] = {
        {21, 11, 1}, {21, 100, 127}, {21, 12, 1}, {21, 56, 64},  // white: the control's height
        {20, 11, 1}, {20, 69, 127},  {20, 40, 62},                // black: the upper row's height
    };
    for (const auto& r : rows) EXPECT_EQ(keyboard->velocity_at(r.key, r.y), r.velocity) << r.key << " at " << r.y;
    // A keyboard one pixel high plays at full velocity rather than dividing by nothing.
    auto* flat = new engine_keyboard_display(CRect(0, 0, 800, 1), nullptr, nullptr, CPoint(), 0, 15, 1,
                                             std::to_array(ek::key_table), &engine());
    EXPECT_EQ(flat->velocity_at(21, 0), 127);
    EXPECT_EQ(flat->velocity_at(20, 0), 127);
    flat->forget();
}

TEST_F(EngineKeyboard, ADragPlaysKeyAfterKeyReleasingEachBeforeTheNext) {
    const int32_t id = add_layer()->get_id();
    driver.mouse_down(96, 99);                            // key 21
    driver.mouse_move(96, 100, platform::gui::kLButton);  // the same key at its bottom edge: nothing new
    driver.mouse_move(120, 100, platform::gui::kLButton); // key 23
    driver.mouse_move(90, 100, platform::gui::kLButton);  // no key
    driver.mouse_up(90, 100);
    EXPECT_EQ(keyboard->notes, (std::vector<note>{{id, 144, 21, 126}, {id, 128, 21, 0}, {id, 144, 23, 127},
                                                  {id, 128, 23, 0}}));
    EXPECT_EQ(keyboard->get_played_key(), -1);
}

TEST_F(EngineKeyboard, ThePlayedNoteReachesTheLayerAndEndsThere) {
    dsp::sampler::layer_audio* layer = add_layer();
    driver.mouse_down(96, 90);
    render_block();
    EXPECT_TRUE(layer->is_key_held(21));
    driver.mouse_up(96, 90);
    render_block();
    EXPECT_FALSE(layer->is_key_held(21));
}

TEST_F(EngineKeyboard, WithoutALayerNothingIsSentButTheKeyIsStillPlayed) {
    driver.mouse_down(96, 90);
    EXPECT_EQ(keyboard->get_played_key(), 21);
    driver.mouse_up(96, 90);
    EXPECT_TRUE(keyboard->notes.empty());
}

TEST_F(EngineKeyboard, TheNoteOffGoesToTheLayerThatTookTheNoteOn) {
    dsp::sampler::layer_audio* first = add_layer();
    driver.mouse_down(96, 90);
    dsp::sampler::layer_audio* second = add_layer();
    ASSERT_NE(first->get_id(), second->get_id());
    driver.mouse_up(96, 90);
    ASSERT_EQ(keyboard->notes.size(), 2u);
    EXPECT_EQ(keyboard->notes[1], (note{first->get_id(), 128, 21, 0}));
}

TEST_F(EngineKeyboard, LosingTheFocusOrTheCaptureEndsThePlayedNote) {
    const int32_t id = add_layer()->get_id();
    driver.mouse_down(96, 90);
    frame->setFocusView(nullptr);
    EXPECT_EQ(keyboard->notes.back(), (note{id, 128, 21, 0}));
    keyboard->notes.clear();
    driver.mouse_down(120, 90);
    frame->removeView(keyboard, false);  // the keyboard leaves the tree mid-press
    EXPECT_EQ(keyboard->notes, (std::vector<note>{{id, 144, 23, 113}, {id, 128, 23, 0}}));
    frame->addView(keyboard);
}

TEST_F(EngineKeyboard, ClosingTheEditorMidPressEndsTheNote) {
    auto* in_editor = new recording_keyboard(&engine(), editor->get_bitmaps().get(30), CRect(10, 400, 789, 489));
    in_editor->remember();
    put(660, in_editor);
    ASSERT_TRUE(driver.open(*editor));
    const int32_t id = add_layer()->get_id();
    dispatch(effEditIdle);
    // The page-0 container lies at (320, 49).
    driver.mouse_down(320 + 12, 49 + 485);
    ASSERT_EQ(in_editor->notes.size(), 1u);
    dispatch(effEditClose);
    ASSERT_EQ(in_editor->notes.size(), 2u);
    EXPECT_EQ(in_editor->notes[1].layer, id);
    EXPECT_EQ(in_editor->notes[1].status, 128);
    in_editor->forget();
}

TEST_F(EngineKeyboard, UpdateReloadsWhatTheLayersCountersSayChanged) {
    driver.idle();
    EXPECT_EQ(keyboard->get_key_state(40), 0);
    dsp::sampler::layer_audio* layer = layer_with_zone(36, 48, 45);
    driver.idle();
    EXPECT_EQ(keyboard->get_key_state(40), 1);
    EXPECT_EQ(keyboard->get_key_state(49), 0);
    EXPECT_EQ(keyboard->get_marked_key(), 45);
    // Without a layer the state clears.
    current().get_selected_multi().deselect_all_layers();
    driver.idle();
    EXPECT_EQ(keyboard->get_key_state(40), 0);
    layer->set_selected(true);
    driver.idle();
    EXPECT_EQ(keyboard->get_key_state(40), 1);
}

TEST_F(EngineKeyboard, TheStateBitsChooseTheImageColumn) {
    const struct {
        uint8_t state;
        int32_t column;
    } rows[] = {{0, 0}, {1, 160}, {2, 320}, {3, 320}, {4, 480}, {7, 480}, {8, 800}, {9, 800}, {15, 800}};
    for (const auto& r : rows) EXPECT_EQ(ek::state_column(r.state), r.column) << int(r.state);
}

// Key 40 (upper part 265..274, lower 259..274) in an audio zone; key 36's picture of its own;
// key 20 cut at the control's left edge.
TEST_F(EngineKeyboard, KeysAreDrawnFromTheirStateColumnMarkedAndHeldRows) {
    dsp::sampler::layer_audio* layer = layer_with_zone(36, 48);
    driver.idle();
    driver.render();
    const CPoint o = ek::image_offset;
    EXPECT_EQ(driver.source_at(268, 30), CPoint(o.x + 160 + 36 + 3, o.y + 19));  // upper part, audio zone
    EXPECT_EQ(driver.source_at(262, 80), CPoint(o.x + 160 + 30 + 3, o.y + 58 + 11));  // lower part
    EXPECT_EQ(driver.source_at(231, 80), CPoint(o.x + 160 + 135 + 2, o.y + 58 + 11));  // key 36's own picture
    EXPECT_EQ(driver.source_at(300, 80), CPoint(o.x + 160 + 60 + 11, o.y + 58 + 11));  // key 43, a G
    EXPECT_EQ(driver.source_at(352, 80), CPoint(o.x + 0 + 15 + 3, o.y + 58 + 11));     // key 50: no zone
    EXPECT_EQ(driver.source_at(94, 30), CPoint(o.x + 0 + 71 + 4, o.y + 19));       // key 20, cut at the edge
    EXPECT_EQ(driver.pixel(93, 30), (CColor{1, 2, 3, 255}));
    // Marked: the one selected zone's root key, overdrawn from the marked column.
    layer->get_first_audio_zone()->set_flag(dsp::sampler::zone::flag_selected, true);
    driver.idle();
    driver.render();
    EXPECT_EQ(driver.source_at(231, 80), CPoint(o.x + 640 + 135 + 2, o.y + 58 + 11));
    // Held: from the row a keyboard's height lower.
    driver.mouse_down(268, 30);
    render_block();
    driver.idle();
    driver.render();
    EXPECT_EQ(driver.source_at(268, 30), CPoint(o.x + 160 + 36 + 3, o.y + 89 + 19));
    driver.mouse_up(268, 30);
}

} // namespace

namespace {

// For review: the lower strip's keyboard with the real key image: an audio zone over 36..60
// with its root 48 selected (marked), a MIDI-file zone over 72..84, a keyswitch on 30 and key
// 52 held.
TEST_F(EngineKeyboard, ReviewPictureOfTheKeyboardInItsStates) {
    frame->removeView(keyboard);
    keyboard = nullptr;
    // In a strip of the lower strip's picture, as the construction puts it.
    auto* strip = new platform::gui::CViewContainer(CRect(0, 0, 900, 119), frame, editor->get_bitmaps().get(30));
    auto* shown = new recording_keyboard(&engine(), editor->get_bitmaps().get(30));
    strip->addView(shown);
    frame->addView(strip);
    VST::quendel::prepare_skin_bitmaps(*driver.port()->image(), editor->get_bitmaps());
    dsp::sampler::layer_audio* layer = layer_with_zone(36, 60, 48);
    layer->add_zone(test_support::midi_zone(72, 84));
    const int32_t switching = layer->add_keygroup(test_support::section(0, "keyswitch"));
    layer->find_section(switching)->set_flag(dsp::sampler::keygroup::flag_keyswitch_on, true);
    layer->find_section(switching)->keyswitch_key = 30;
    layer->rebuild_keyswitches();
    driver.idle();
    driver.mouse_down(94 - 180 + 4 * 105 + 30 + 6, 90);  // key 52, an E
    render_block();
    driver.idle();
    driver.render();
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    EXPECT_TRUE(driver.save_png(std::string(OBERLUNE_REVIEW_DIR) + "/lower_keyboard.png"));
    EXPECT_EQ(shown->get_played_key(), 52);
    EXPECT_EQ(shown->get_key_state(30) & 4, 4);
    EXPECT_EQ(shown->get_key_state(72), 2);
    EXPECT_EQ(shown->get_marked_key(), 48);
    driver.mouse_up(0, 0);
}

} // namespace
