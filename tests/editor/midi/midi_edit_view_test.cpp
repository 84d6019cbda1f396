// The MIDI file view on a real layer and generated regions: what set_region reads and what it
// leaves alone, the info line, the position ranges, each control's write into the region or
// the layer, the tempo-sync menus' addresses, and a review picture with the build's skin.
#include "editor/midi/midi_edit_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "../effects/effect_view_fixture.h"
#include "controls/automated_menus.h"
#include "controls/automation_controls.h"
#include "controls/fake_automation.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/text_edit.h"
#include "editor/midi/measure_bar_position_display.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap_recorder.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "modulation/midi_region_ex.h"

namespace {

using platform::gui::CFrame;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::midi_edit_view;

sampler_engine_settings midi_view_engine_settings() {
    sampler_engine_settings s;
    s.stereo_outputs = 1;
    s.mono_outputs = 0;
    s.cpu_cores_to_use = 1;
    return s;
}

// A region of notes one beat long starting at the given ticks.
midi::midi_region_ex region_with_notes(std::initializer_list<int32_t> starts, int32_t numerator = 4) {
    midi::midi_region_ex r(960);
    for (int32_t s : starts) r.add_event(midi::region_event::kind_note, s, s + 960, 0, 60, 100);
    r.signature.numerator = int8_t(numerator);
    r.end = 3840;
    return r;
}

struct view_case {
    explicit view_case(bool skin = false) : bitmaps(skin ? std::make_unique<effect_test::pictures>() : nullptr) {
        frame = new CFrame(CRect(0, 0, 573, 221), std::make_unique<platform::gui::headless_port>(573, 221));
        driver.attach(frame);
        VST::quendel::midi_edit_view_setup s;
        if (bitmaps) {
            s.background = (*bitmaps)[93];
            s.controls = (*bitmaps)[21];
            s.page_buttons = (*bitmaps)[2];
        }
        s.text_colour = {216, 221, 227, 255};
        s.automation = &automation;
        view = new midi_edit_view(s);
        frame->addView(view);
        layer = engine.new_layer();
    }
    ~view_case() { frame->forget(); }
    VST::Controls::CVSTControl& c(int32_t tag) { return *view->control_of(tag); }
    // The control's value set by the user and reported.
    void user_sets(int32_t tag, float v) {
        c(tag).setValue(v);
        view->valueChanged(nullptr, &c(tag));
    }
    std::string info() { return view->get_info()->text; }

    sampler_engine engine{midi_view_engine_settings(), 44100.0f, {}};
    dsp::sampler::layer_audio* layer = nullptr;
    automation_test::fake_automation automation;
    std::unique_ptr<effect_test::pictures> bitmaps;
    gui_test::gui_driver driver;
    CFrame* frame = nullptr;
    midi_edit_view* view = nullptr;
};

TEST(MidiEditView, ShowsTheRegionOnceAndClears) {
    view_case f;
    midi::midi_region_ex r = region_with_notes({0});
    r.transpose.set(12);
    f.view->set_region(&r, f.layer, 7, "Groove.mid");
    EXPECT_EQ(f.info(), "Groove.mid / 960 ppqn");
    EXPECT_EQ(f.c(midi_edit_view::tag_transpose).getValue(), float(139.0 / 254.0));
    // The same region again changes nothing, even with another name.
    f.c(midi_edit_view::tag_transpose).setValue(0.0f);
    f.view->set_region(&r, nullptr, 9, "Other.mid");
    EXPECT_EQ(f.info(), "Groove.mid / 960 ppqn");
    EXPECT_EQ(f.view->get_layer(), f.layer);
    EXPECT_EQ(f.c(midi_edit_view::tag_transpose).getValue(), 0.0f);

    midi::midi_region_ex other = region_with_notes({0});
    f.view->set_region(&other, f.layer, 8, "");
    EXPECT_EQ(f.info(), "960 ppqn");
    f.view->clear_region();
    EXPECT_EQ(f.info(), "");
    EXPECT_EQ(f.view->get_region(), nullptr);
    EXPECT_EQ(f.view->get_layer(), f.layer) << "the layer stays";
    // Without a region nothing is written.
    f.user_sets(midi_edit_view::tag_transpose, 1.0f);
    EXPECT_EQ(other.transpose.get(), 0);
    // The editor mirrors its page flags into the page buttons.
    static_cast<VST::quendel::zone_view_option_buttons&>(*f.view).set_first_option(1.0f);
    static_cast<VST::quendel::zone_view_option_buttons&>(*f.view).set_second_option(-2.0f);
    EXPECT_EQ(f.c(midi_edit_view::tag_page_1).getValue(), 1.0f);
    EXPECT_EQ(f.c(midi_edit_view::tag_page_2).getValue(), -2.0f);
}

TEST(MidiEditView, PositionRangesEndOnTheBarAfterTheLastEvent) {
    struct row {
        std::initializer_list<int32_t> starts;
        float maximum;
    };
    const row rows[] = {{{0}, 3840}, {{0, 3840}, 7680}, {{}, 3840}, {{100, 3839}, 3840}};
    for (const row& r : rows) {
        view_case f;
        midi::midi_region_ex region = region_with_notes(r.starts);
        f.view->set_region(&region, f.layer, 1, "a.mid");
        EXPECT_EQ(f.view->get_start()->getMax(), r.maximum);
        EXPECT_EQ(f.view->get_end()->getMax(), r.maximum);
    }
}

TEST(MidiEditView, StartAndEndKeepTheirOrder) {
    view_case f;
    midi::midi_region_ex r = region_with_notes({0, 3840});
    r.start = 960;
    r.end = 3840;
    f.view->set_region(&r, f.layer, 1, "a.mid");
    const int32_t count = r.change_counter;
    f.user_sets(midi_edit_view::tag_start, 5000.0f);
    EXPECT_EQ(r.start, 3840) << "the start dragged past the end stores the end";
    EXPECT_EQ(f.view->get_start()->getValue(), 3840.0f);
    f.user_sets(midi_edit_view::tag_end, 100.0f);
    EXPECT_EQ(r.end, 3840) << "the end before the start stores the start";
    EXPECT_EQ(r.change_counter, count + 2);
    // Command-click on the start: its default, tick 0.
    f.driver.advance_ms(1000);
    f.driver.click(540, 33, platform::gui::kLButton | platform::gui::kCommand);
    EXPECT_EQ(r.start, 0);
}

TEST(MidiEditView, NumeratorRedrawsInTheNewSignatureAndTheDenominatorSnapsBack) {
    view_case f;
    midi::midi_region_ex r = region_with_notes({3840});
    r.end = 7680;
    f.view->set_region(&r, f.layer, 1, "a.mid");
    ASSERT_EQ(f.view->get_end()->getValue(), 7680.0f);
    f.user_sets(midi_edit_view::tag_numerator, 3.0f);
    EXPECT_EQ(r.signature.numerator, 3);
    EXPECT_EQ(f.view->get_start()->numerator, 3);
    EXPECT_EQ(f.view->get_end()->numerator, 3);
    EXPECT_EQ(f.view->get_end()->getMax(), 5760.0f) << "the first 3/4 bar line after 3840";
    EXPECT_EQ(f.view->get_end()->getValue(), 5760.0f) << "pulled down to the new maximum";
    EXPECT_EQ(f.view->get_end()->format_position(), "003.01.000");

    f.user_sets(midi_edit_view::tag_denominator, 8.0f);
    EXPECT_EQ(r.signature.denominator, 4);
    EXPECT_EQ(f.c(midi_edit_view::tag_denominator).getValue(), 4.0f);

    // A numerator of 0 from a file: no crash, read as 4/4.
    view_case g;
    midi::midi_region_ex broken = region_with_notes({0}, 0);
    g.view->set_region(&broken, g.layer, 1, "a.mid");
    EXPECT_EQ(g.view->get_end()->getMax(), 3840.0f);
    EXPECT_EQ(g.view->get_start()->format_position(), "001.01.000");
}

TEST(MidiEditView, DisplaysWriteTheRegionByTheirFormulas) {
    struct row {
        int32_t tag;
        float value;
        int32_t (*read)(const midi::midi_region&);
        int32_t expected;
    };
    const row rows[] = {
        {midi_edit_view::tag_transpose, 0.5f, [](const midi::midi_region& r) { return r.transpose.get(); }, 0},
        {midi_edit_view::tag_transpose, 1.0f, [](const midi::midi_region& r) { return r.transpose.get(); }, 127},
        {midi_edit_view::tag_transpose, 0.0f, [](const midi::midi_region& r) { return r.transpose.get(); }, -127},
        {midi_edit_view::tag_velocity_offset, 0.75f, [](const midi::midi_region& r) { return r.velocity_offset.get(); }, 64},
        {midi_edit_view::tag_in_high, 1.0f, [](const midi::midi_region& r) { return r.input_velocity_high.get(); }, 127},
        {midi_edit_view::tag_in_low, 0.5f, [](const midi::midi_region& r) { return r.input_velocity_low.get(); }, 64},
        {midi_edit_view::tag_out_low, 0.2f, [](const midi::midi_region& r) { return r.output_velocity_low.get(); }, 25},
        {midi_edit_view::tag_out_high, 0.0f, [](const midi::midi_region& r) { return r.output_velocity_high.get(); }, 0},
    };
    for (const row& w : rows) {
        view_case f;
        midi::midi_region_ex r = region_with_notes({0});
        f.view->set_region(&r, f.layer, 1, "a.mid");
        f.user_sets(w.tag, w.value);
        EXPECT_EQ(w.read(r), w.expected) << "tag " << w.tag << " at " << w.value;
    }
    // Defaults as a reset gives them: transpose 0, the high windows 127.
    view_case f;
    EXPECT_EQ(f.c(midi_edit_view::tag_transpose).getDefaultValue(), 0.5f);
    EXPECT_EQ(f.c(midi_edit_view::tag_in_high).getDefaultValue(), 1.0f);
    EXPECT_EQ(f.c(midi_edit_view::tag_out_high).getDefaultValue(), 1.0f);
    // The windows do not keep low below high.
    midi::midi_region_ex r = region_with_notes({0});
    f.view->set_region(&r, f.layer, 1, "a.mid");
    f.user_sets(midi_edit_view::tag_in_high, 0.1f);
    f.user_sets(midi_edit_view::tag_in_low, 0.9f);
    EXPECT_EQ(r.input_velocity_low.get(), 114);
    EXPECT_EQ(r.input_velocity_high.get(), 13);
}

TEST(MidiEditView, LayerSwitchesAndPercentagesWriteTheLayer) {
    view_case f;
    midi::midi_region_ex r = region_with_notes({0});
    f.view->set_region(&r, f.layer, 1, "a.mid");
    const uint32_t second = f.layer->get_second_flags();
    f.user_sets(midi_edit_view::tag_key_velocity, 1.0f);
    EXPECT_EQ(f.layer->get_second_flags(), second | 0x40);
    f.user_sets(midi_edit_view::tag_latch, 1.0f);
    f.user_sets(midi_edit_view::tag_midi_out, 1.0f);
    EXPECT_EQ(f.layer->get_second_flags() & 0x1c0, 0x1c0u);
    f.user_sets(midi_edit_view::tag_key_velocity, 0.0f);
    EXPECT_EQ(f.layer->get_second_flags() & 0x1c0, 0x180u);
    f.user_sets(midi_edit_view::tag_phrase_stop, 1.0f);
    f.user_sets(midi_edit_view::tag_key_consumed, 1.0f);
    EXPECT_EQ(f.layer->get_flags() & 0xa000000u, 0xa000000u);
    f.user_sets(midi_edit_view::tag_phrase_stop, 0.0f);
    EXPECT_EQ(f.layer->get_flags() & 0xa000000u, 0x8000000u);
    f.user_sets(midi_edit_view::tag_swing, 0.2345f);
    f.user_sets(midi_edit_view::tag_note_omission, 1.0f);
    EXPECT_FLOAT_EQ(f.layer->get_arranger_percent(0), 23.5f);
    EXPECT_FLOAT_EQ(f.layer->get_arranger_percent(3), 100.0f);

    // And read back into a new showing.
    midi::midi_region_ex again = region_with_notes({0});
    f.view->set_region(&again, f.layer, 2, "b.mid");
    EXPECT_EQ(f.c(midi_edit_view::tag_latch).getValue(), 1.0f);
    EXPECT_EQ(f.c(midi_edit_view::tag_key_velocity).getValue(), 0.0f);
    EXPECT_EQ(f.c(midi_edit_view::tag_key_consumed).getValue(), 1.0f);
    EXPECT_FLOAT_EQ(f.c(midi_edit_view::tag_swing).getValue(), 0.235f);
}

TEST(MidiEditView, MenusFollowTheRegionAndTheZone) {
    view_case f;
    midi::midi_region_ex r = region_with_notes({0});
    r.speed = midi::midi_region::speed_quarter;
    f.view->set_region(&r, f.layer, 42, "a.mid");
    // 1/4 x is not on this menu: an empty text.
    EXPECT_EQ(f.view->get_speed_control()->get_menu()->get_text(), "");
    r.speed = midi::midi_region::speed_double;
    EXPECT_EQ(f.view->get_speed_control()->get_menu()->get_text(), "2 x");
    // The tempo-sync menus write the zone's start delay (0) and note grid (1) by its id.
    for (auto* menu : {f.view->get_start_delay_menu(), f.view->get_note_grid_menu()}) {
        EXPECT_EQ(menu->target.target_type, dsp::sampler::automation_item::target_zone);
        EXPECT_EQ(menu->target.group_id, 42);
    }
    EXPECT_EQ(f.view->get_start_delay_menu()->target.parameter, 0);
    EXPECT_EQ(f.view->get_note_grid_menu()->target.parameter, 1);
    f.view->clear_region();
    EXPECT_EQ(f.view->get_speed_control()->get_menu()->get_text(), "") << "unbound";
}

TEST(MidiEditView, PowerOfTwoSteps) {
    struct row {
        double direction, value, expected;
    };
    const row rows[] = {{1, 4, 8}, {-1, 4, 2}, {1, 3, 8}, {-1, 3, 2}, {1, 0, 4}, {-1, -5, 1}, {1, 32, 64}};
    for (const row& r : rows)
        EXPECT_EQ(VST::quendel::pow2_step(r.direction, r.value, 1.0, 0.0), r.expected) << r.value << " " << r.direction;
}

TEST(MidiEditView, ReviewPicture) {
    view_case f(true);
    // The targets answer as a steady engine does: "off", 0 %, the switches off.
    f.automation.reading = {1, 0.0f};
    f.automation.layer_selected = true;
    f.automation.layer_has_value = true;
    f.automation.layer_value = 0.0f;
    midi::midi_region_ex r = region_with_notes({0, 960, 1920, 2880, 3840, 4800});
    r.start = 960;
    r.end = 7680;
    r.transpose.set(-5);
    r.signature.numerator = 3;
    f.view->set_region(&r, f.layer, 1, "Groove.mid");
    platform::gui::bitmap_recorder recorder;
    for (int i = 0; i < 3; ++i) f.driver.idle();
    f.frame->setDirty(true);
    f.driver.render();
    const std::string folder = std::string(OBERLUNE_REVIEW_DIR) + "/midi";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(f.driver.save_png(folder + "/midi_file_view.png"));
    std::set<const platform::gui::CBitmap*> skin;
    for (uint32_t n : {2u, 21u, 93u})
        if (platform::gui::CBitmap* b = (*f.bitmaps)[n]) skin.insert(b);
    EXPECT_FALSE(recorder.bitmaps().empty());
    for (const auto& drawn : recorder.bitmaps()) EXPECT_TRUE(skin.count(drawn.bitmap)) << "a bitmap that is not the skin's";
}

} // namespace
