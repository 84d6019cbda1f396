// The zone page's rows on the standard editor with a real layer and zones: one zone set
// absolutely (its bounds kept), several differing zones moved from their drag copies by one
// offset (a zone without a copy left alone, each result held to its range), agreeing zones set
// absolutely, MIDI-file zones skipped where the row says, the switches, select all and delete
// with its question, and the tempo analysis on the engine's worker while blocks render.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/sync/async_job.h"
#include "base/sync/async_task.h"
#include "base/sync/event.h"
#include "controls/zone_param_display.h"
#include "controls/option_menu_control.h"
#include "editor/core/event_views.h"
#include "editor/core/main_view.h"
#include "editor/mapping/playback_mode_menu.h"
#include "editor/core/zone_page_rows.h"
#include "engine/sampler_engine.h"
#include "engine/project/zone_clipboard.h"
#include "layer_rows_fixture.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace zone_page_rows_tests {

using namespace layer_rows_test;
using dsp::sampler::zone;
using dsp::sampler::zone_ptr;

constexpr int32_t selection_event = 0x10000;

// A selected audio zone without audio, with the settings the case changes.
zone plain_zone(int32_t key, float volume_db = 0.0f) {
    dsp::sampler::zone_settings s;
    s.key_low = key;
    s.key_high = key + 4;
    s.root_key = key;
    s.volume_db = volume_db;
    s.flags = zone::flag_selected;
    return zone(s, dsp::sampler::zone_sample(nullptr, nullptr, "no audio"));
}

// A click per beat at 120 beats per minute, louder on each bar's first beat, at a low rate
// that keeps the measurement short.
constexpr double click_rate = 4000.0;
std::vector<float> click_track(int bars) {
    const double beat = 60.0 / 120.0 * click_rate;
    std::vector<float> x(std::size_t(std::ceil(beat * 4 * bars)), 0.0f);
    for (int b = 0; b < 4 * bars; ++b) {
        const std::size_t at = std::size_t(std::llround(b * beat));
        for (std::size_t k = 0; k < 200 && at + k < x.size(); ++k)
            x[at + k] = (b % 4 == 0 ? 1.0f : 0.4f) * float(std::exp(-double(k) / 40.0)) * (k % 2 ? -1.0f : 1.0f);
    }
    return x;
}

// Holds the worker until opened; signals once it runs.
class gate_job : public synchronization::async_job {
public:
    void execute() override {
        started.signal();
        open.wait(60000);
    }
    synchronization::event started;
    synchronization::event open;
};

class done_job : public synchronization::async_job {
public:
    void execute() override { done.signal(); }
    synchronization::event done;
};

// The clicks as a sample, made before the engine whose zones hold it and gone after it.
struct click_sample {
    click_sample() : clicks(click_track(6)) {
        channels[0] = clicks.data();
        source = std::make_unique<audio::static_buffer_sample_source>(channels, int64_t(clicks.size()), 1, 0,
                                                                       float(click_rate));
    }
    std::vector<float> clicks;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
};

class ZonePageRows : public ::testing::Test, public click_sample, public layer_rows_editor {
protected:
    ~ZonePageRows() override { VST::quendel::dispatch::set_tempo_analysis_wait_ms(0); }

    // The zones as the layer holds them, in list order.
    std::vector<zone_ptr> zones() { return layer->get_zones(); }
    // The zone page after a selection, then a press on a zone control: the drag copies.
    void select_and_press() {
        editor->message(selection_event, nullptr);
        editor->message(0x10004, nullptr);
    }
    int32_t mode(int32_t tag) {
        if (auto* d = control<VST::quendel::zone_param_display>(tag)) return d->mode;
        if (auto* m = control<VST::quendel::zone_options_param_display>(tag)) return m->mode;
        return -1;
    }

    layer_audio* layer = nullptr;
};

TEST_F(ZonePageRows, OneZoneTakesTheAbsoluteValueWithinItsBounds) {
    layer = add_layer();
    zone z = plain_zone(36);
    z.set_velocity_high(64);
    z.set_velocity_fade_low(0);
    layer->add_zone(z);
    ASSERT_TRUE(open());
    select_and_press();
    change(-37, 0.8f);
    EXPECT_FLOAT_EQ(value(-37), 64.0f / 127) << "set back to the highest velocity";
    EXPECT_EQ(zones()[0]->get_velocity_low(), 64);
    change(-38, 0.25f);
    EXPECT_EQ(zones()[0]->get_velocity_high(), 64) << "not below the lowest";
    EXPECT_FLOAT_EQ(value(-38), 64.0f / 127);
    // The fades: the upper one within the room above the range, shown as kept.
    change(-42, 1.0f);
    EXPECT_EQ(zones()[0]->get_fade_high(), 63);
    EXPECT_FLOAT_EQ(value(-42), 63.0f / 127);
    change(-39, 0.75f);
    EXPECT_NEAR(zones()[0]->volume().get_db(), -21.0f, 1e-4f);
    change(-40, 0.0f);
    EXPECT_FLOAT_EQ(zones()[0]->pan().get(), -100.0f);
    change(-41, 1.0f);
    EXPECT_FLOAT_EQ(zones()[0]->pitch().get_semitones(), 60.0f);
    change(-792, 0.5f);
    EXPECT_NEAR(zones()[0]->sample().tempo().get(), 499.5f, 1e-3f);
    change(-43, 0.25f);
    EXPECT_FLOAT_EQ(zones()[0]->fade_high_curve().get(), -50.0f);
}

TEST_F(ZonePageRows, SeveralDifferingZonesMoveFromTheirCopiesAndAgreeingOnesTakeTheValue) {
    layer = add_layer();
    const struct {
        const char* what;
        std::vector<float> volumes;  // dB, one zone each
        std::size_t copies;          // zones with a drag copy, from the first
        float v;
        std::vector<float> expected;
    } cases[] = {
        {"two that differ, by +66 dB, held to +12 dB", {-6, -12}, 2, 0.75f, {12, 12}},
        {"three that differ, the last without a copy, by +10 dB", {-30, -20, -10}, 2, 142.0f / 264, {-20, -10, -10}},
        {"two that differ, by -132 dB at the bottom", {-6, -12}, 2, 0.0f, {-120, -120}},
        {"two that agree take the absolute value", {-6, -6}, 2, 0.75f, {-21, -21}},
    };
    ASSERT_TRUE(open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layer->remove_all_zones();
        for (std::size_t n = 0; n < c.volumes.size(); ++n) {
            layer->add_zone(plain_zone(36 + int32_t(n) * 12, c.volumes[n]));
            // A zone added after the press has no copy to move from.
            if (n + 1 == c.copies) select_and_press();
        }
        editor->message(selection_event, nullptr);
        change(-39, c.v);
        std::vector<float> got;
        for (const zone_ptr& z : zones()) got.push_back(std::round(z->volume().get_db() * 10.0f) / 10.0f);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ZonePageRows, RelativeEditsOfTheOtherValuesAreHeldToTheirRanges) {
    layer = add_layer();
    for (int32_t n = 0; n < 2; ++n) {
        zone z = plain_zone(36 + 12 * n);
        z.pan().set(n == 0 ? 90.0f : -10.0f);
        z.pitch().set(n == 0 ? 50.0f : 0.0f);
        z.fade_low_curve().set(n == 0 ? -90.0f : 0.0f);
        z.set_velocity_low(n == 0 ? 10 : 20);
        z.sample().tempo().set(n == 0 ? 990.0f : 100.0f);
        layer->add_zone(z);
    }
    ASSERT_TRUE(open());
    select_and_press();
    const struct {
        int32_t tag;
        float v;
        float (*read)(const zone&);
        float first, second;
    } cases[] = {
        {-40, 0.5f + 20.0f / 400, [](const zone& z) { return z.pan().get(); }, 100, 10},
        {-41, 0.5f + 20.0f / 240, [](const zone& z) { return z.pitch().get_semitones(); }, 60, 20},
        {-45, 0.5f - 20.0f / 400, [](const zone& z) { return z.fade_low_curve().get(); }, -100, -20},
        {-37, 0.5f - 15.0f / 254, [](const zone& z) { return float(z.get_velocity_low()); }, 0, 5},
        {-792, 0.5f + 20.0f / 1998, [](const zone& z) { return z.sample().tempo().get(); }, 999, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_EQ(mode(c.tag), VST::quendel::zone_display::mode_multi);
        change(c.tag, c.v);
        EXPECT_NEAR(c.read(*zones()[0]), c.first, 1e-2f);
        EXPECT_NEAR(c.read(*zones()[1]), c.second, 1e-2f);
    }
}

TEST_F(ZonePageRows, KeysMoveOnlyInADragOfDifferingZonesAndTheKeyboardRedrawsAlways) {
    layer = add_layer();
    layer->add_zone(plain_zone(60));
    ASSERT_TRUE(open());
    select_and_press();
    ASSERT_EQ(mode(-34), VST::quendel::zone_display::mode_single);
    auto* keyboard = editor->control_by_tag(-284);
    ASSERT_NE(keyboard, nullptr);
    keyboard->setDirty(false);
    change(-34, 0.9f);
    EXPECT_EQ(zones()[0]->get_root_key(), 60) << "the menu sets the key itself";
    EXPECT_TRUE(keyboard->isDirty());

    layer->add_zone(plain_zone(64));
    select_and_press();
    ASSERT_EQ(mode(-34), VST::quendel::zone_display::mode_multi);
    const int32_t changes = layer->get_zone_change_count();
    change(-34, 0.5f + 2.0f / 254);
    EXPECT_EQ(zones()[0]->get_root_key(), 62);
    EXPECT_EQ(zones()[1]->get_root_key(), 66);
    change(-36, 1.0f);
    EXPECT_EQ(zones()[0]->get_key_high(), 127);
    EXPECT_EQ(zones()[1]->get_key_high(), 127);
    change(-35, 0.0f);
    EXPECT_EQ(zones()[0]->get_key_low(), 0);
    EXPECT_GE(layer->get_zone_change_count(), changes + 2);
}

TEST_F(ZonePageRows, MidiFileZonesKeepTheirCurvesAndSwitchesActOnlyOnZeroAndOne) {
    layer = add_layer();
    zone midi_file = test_support::midi_zone(36, 48);
    midi_file.set_flag(zone::flag_selected, true);
    layer->add_zone(midi_file);
    ASSERT_TRUE(open());
    select_and_press();
    change(-43, 1.0f);
    change(-44, 1.0f);
    EXPECT_FLOAT_EQ(zones()[0]->fade_high_curve().get(), 0.0f);
    EXPECT_EQ(zones()[0]->get_fade_low(), 0);

    const struct {
        int32_t tag;
        uint32_t bit;
        bool on_at_one;
    } switches[] = {{-58, zone::flag_mute, true}, {-59, zone::flag_solo, true}, {-60, zone::flag_reverse, true},
                    {-288, zone::flag_fixed_pitch, false}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.tag);
        change(s.tag, 1.0f);
        EXPECT_EQ(zones()[0]->has_flag(s.bit), s.on_at_one);
        if (s.tag != -288) {
            change(s.tag, 0.5f);
            EXPECT_EQ(zones()[0]->has_flag(s.bit), s.on_at_one) << "not a switch value: nothing";
        }
        change(s.tag, 0.0f);
        EXPECT_EQ(zones()[0]->has_flag(s.bit), !s.on_at_one);
    }
}

TEST_F(ZonePageRows, SelectAllAndDeleteWithItsQuestionAndAnUndoCopy) {
    layer = add_layer();
    for (int32_t key : {36, 48, 60}) layer->add_zone(plain_zone(key));
    zones()[2]->set_flag(zone::flag_selected, false);
    ASSERT_TRUE(open());
    // Entries no area fills yet.
    value_control remove(-283), select_all(-282);
    scoped_entry remove_entry(*editor, 283, &remove);
    scoped_entry select_all_entry(*editor, 282, &select_all);
    events().clear();
    ui.queue_alert_answer(1);  // No
    report(remove, 1.0f);
    EXPECT_EQ(layer->get_zone_count(), 3u);
    ui.queue_alert_answer(0);  // Yes
    report(remove, 1.0f);
    report(remove, 0.0f);
    EXPECT_EQ(layer->get_zone_count(), 1u);
    EXPECT_TRUE(layer->has_undo());
    EXPECT_EQ(events(), (std::vector<int32_t>{0x1003B, selection_event, 0x1003B, selection_event}));
    ASSERT_FALSE(ui.alerts_asked().empty());
    EXPECT_EQ(ui.alerts_asked().back().message, "Are you sure to delete the selected File(s)?");

    layer->add_zone(plain_zone(72));
    for (const zone_ptr& z : zones()) z->set_flag(zone::flag_selected, false);
    events().clear();
    report(select_all, 1.0f);
    EXPECT_EQ(layer->count_selected_zones(), 2);
    EXPECT_EQ(events(), std::vector<int32_t>{selection_event});
}

TEST_F(ZonePageRows, TempoAnalysisAsksThenMeasuresOnTheWorkerWhileBlocksRender) {
    layer = add_layer();
    zone clicked = test_support::audio_zone(source.get(), 0, 36, 48);
    clicked.set_flag(zone::flag_selected, true);
    clicked.sample().tempo().set(77.0f);
    layer->add_zone(clicked);
    ASSERT_TRUE(open());
    render();

    events().clear();
    ui.queue_alert_answer(1);  // Cancel
    change(-794, 1.0f);
    EXPECT_FLOAT_EQ(zones()[0]->sample().tempo().get(), 77.0f);
    EXPECT_TRUE(events().empty());
    ASSERT_EQ(ui.alerts_asked().size(), 1u);
    EXPECT_EQ(ui.alerts_asked()[0].message, "are you sure to analyse the bpm of this audio file?");
    EXPECT_EQ(ui.alerts_asked()[0].title, "Request!");

    // The host's blocks go on while the worker decodes and measures.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::thread host([&] {
        while (!stop.load()) {
            render();
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0) std::this_thread::yield();
    const int64_t before = blocks.load();
    ui.queue_alert_answer(0);  // OK
    change(-794, 1.0f);
    const int64_t during = blocks.load() - before;
    stop.store(true);
    host.join();
    EXPECT_NEAR(zones()[0]->sample().tempo().get(), 120.0f, 0.5f);
    EXPECT_EQ(events(), std::vector<int32_t>{selection_event});
    EXPECT_GT(during, 0);
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
}

TEST_F(ZonePageRows, ALateMeasurementShowsWithTheNextZoneSelection) {
    layer = add_layer();
    zone clicked = test_support::audio_zone(source.get(), 0, 36, 48);
    clicked.set_flag(zone::flag_selected, true);
    clicked.sample().tempo().set(77.0f);
    layer->add_zone(clicked);
    ASSERT_TRUE(open());
    // The worker is busy with something else: the wait ends first.
    memory::intrusive_ptr<gate_job> gate(new gate_job);
    engine().get_job_task().add_job(gate);
    ASSERT_TRUE(gate->started.wait(60000));
    VST::quendel::dispatch::set_tempo_analysis_wait_ms(1);
    ui.queue_alert_answer(0);
    events().clear();
    change(-794, 1.0f);
    EXPECT_FLOAT_EQ(zones()[0]->sample().tempo().get(), 77.0f);
    EXPECT_EQ(events(), std::vector<int32_t>{selection_event});
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
    gate->open.signal();
    memory::intrusive_ptr<done_job> after(new done_job);
    engine().get_job_task().add_job(after);
    ASSERT_TRUE(after->done.wait(60000));
    EXPECT_NEAR(zones()[0]->sample().tempo().get(), 120.0f, 0.5f);
    editor->message(selection_event, nullptr);
    EXPECT_NEAR(value(-792), zones()[0]->sample().tempo().get() / 999.0f, 1e-6f);
}

TEST_F(ZonePageRows, ZoomScrollAndPageRowsSendTheirEventsAndSetTheirBits) {
    layer = add_layer();
    ASSERT_TRUE(open());
    const struct {
        int32_t tag;
        int32_t event;
    } zoom[] = {{-29, 0x10007}, {-30, 0x10008}, {-31, 0x10009}, {-32, 0x10005}, {-33, 0x10006}};
    for (const auto& z : zoom) {
        SCOPED_TRACE(z.tag);
        events().clear();
        change(z.tag, 1.0f);
        change(z.tag, 0.0f);
        EXPECT_EQ(events(), std::vector<int32_t>{z.event}) << "the press only";
    }
    events().clear();
    change(-52, 0.3f);
    change(-53, 0.6f);
    EXPECT_EQ(events(), (std::vector<int32_t>{0x1000B, 0x1000C}));

    value_control page_3(-314);
    scoped_entry page_3_entry(*editor, 314, &page_3);  // an entry no area fills yet
    for (const auto& [tag, bit] : {std::pair{-312, 0x2000u}, std::pair{-313, 0x4000u}}) {
        change(tag, 1.0f);
        EXPECT_NE(layer->get_flags() & bit, 0u) << tag;
        change(tag, 0.0f);
        EXPECT_EQ(layer->get_flags() & bit, 0u) << tag;
    }
    report(page_3, 1.0f);
    EXPECT_NE(layer->get_flags() & 0x8000, 0u);
    report(page_3, 0.0f);
    EXPECT_EQ(layer->get_flags() & 0x8000, 0u);
}

TEST_F(ZonePageRows, TheViewModeSwitchesKeepAtMostOneOfTheTwoBits) {
    layer = add_layer();
    ASSERT_TRUE(open());
    value_control first(-311), second(-397);
    scoped_entry first_entry(*editor, 311, &first);
    scoped_entry second_entry(*editor, 397, &second);
    const auto bits = [&] { return layer->get_flags() & (0x1000 | 0x80000); };
    report(second, 1.0f);
    EXPECT_EQ(bits(), 0x80000u);
    report(first, 1.0f);
    EXPECT_EQ(bits(), 0x1000u);
    report(second, 1.0f);
    EXPECT_EQ(bits(), 0x80000u);
    report(first, 0.0f);
    EXPECT_EQ(bits(), 0u);
}

// The sample view of the zone page, whose area comes later: what it was told.
class recording_sample_view : public VST::Controls::CVSTControl,
                              public VST::quendel::sample_editor_binding,
                              public VST::quendel::sample_view_range {
public:
    recording_sample_view() : CVSTControl(CRect(0, 0, 10, 10), nullptr, 0) {}
    void set_zone(dsp::sampler::zone_sample*, layer_audio*, bool, zone*) override {}
    void clear() override {}
    void set_loop_mode(bool on) override { loops.push_back(on); }
    void show_range(int64_t start, int64_t end) override { ranges.push_back({start, end}); }
    std::vector<bool> loops;
    std::vector<std::pair<int64_t, int64_t>> ranges;
};

TEST_F(ZonePageRows, ThePlaybackModeLoopsTheSampleViewForTheLoopingModesAndShowsTheWholeSample) {
    layer = add_layer();
    zone clicked = test_support::audio_zone(source.get(), 0, 36, 48);
    clicked.set_flag(zone::flag_selected, true);
    layer->add_zone(clicked);
    ASSERT_TRUE(open());
    recording_sample_view view;
    editor->sample_editor = &view;
    struct let_go {
        CVSTEffectEditor* e;
        ~let_go() {
            e->audio_editor_zone = {};
            e->sample_editor = nullptr;
        }
    } restore{editor};
    editor->message(selection_event, nullptr);
    auto* menu = control<VST::Controls::dynamic_option_menu_ex>(-57);
    ASSERT_NE(menu, nullptr);
    auto* modes = dynamic_cast<VST::quendel::playback_mode*>(menu->get_menu());
    ASSERT_NE(modes, nullptr);
    const int64_t length = int64_t(clicks.size());
    for (const auto& [mode, loops] : {std::pair{2, true}, std::pair{6, true}, std::pair{3, false}, std::pair{1, false}}) {
        SCOPED_TRACE(mode);
        modes->last_choice = mode;
        view.setDirty(false);
        change(-57, 0.5f);
        ASSERT_FALSE(view.loops.empty());
        EXPECT_EQ(view.loops.back(), loops);
        EXPECT_EQ(view.ranges.back(), (std::pair<int64_t, int64_t>{0, length}));
        EXPECT_TRUE(view.isDirty());
    }
}

} // namespace zone_page_rows_tests
