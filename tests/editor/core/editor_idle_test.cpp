// The idle pass with recording controls at the tags it sets.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <clocale>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "audio/cache/qw_direct_from_disk_async.h"
#include "base/sync/log_capture.h"
#include "base/test_wait.h"
#include "editor/core/engine_keyboard_display.h"
#include "editor_fixture.h"
#include "engine/fake_layers.h"
#include "engine/layer/layer_fixtures.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "controls/automation_access.h"
#include "controls/option_menu.h"
#include "controls/skin/engine_keyboard_layout.h"
#include "engine/selected_layer.h"
#include "gui_support/menu_responder.h"

namespace {

using namespace editor_test;
using dsp::sampler::keygroup;

class EditorIdle : public ::testing::Test, public editor_fixture {
protected:
    // Controls at every tag the pass sets, each starting at value_control::initial.
    void put_pass_controls() {
        for (int32_t tag : {-2, -3, -4, -18, -62, -64, -66, -69, -70, -74, -120, -166, -172, -173, -183, -184, -185,
                            -187, -193, -222, -224, -225, -226, -228, -285, -303, -334, -335, -336, -408, -424,
                            -498, -499, -500, -501, -502, -503, -504, -505, -506, -507, -508, -661, -662})
            put(-tag, new value_control(tag));
        put(238, make_text_display(238));
        put(239, make_text_display(239));
    }
    void idle() { dispatch(effEditIdle); }
    std::string text(int32_t tag) { return control<VST::Controls::text_edit>(tag)->get_text(); }
    static dsp::sampler::automation_item layer_volume() {
        dsp::sampler::automation_item item;
        item.target_type = dsp::sampler::automation_item::target_layer_value;
        return item;
    }
};

// Releases a region held on another thread only once the main thread says so, or at the hang
// limit: an idle call that waits for the region shows as a release by the limit.
class region_holder {
public:
    explicit region_holder(platform::sys::critical_region& region) : thread_([this, &region] {
        region.enter();
        held_ = true;
        released_by_limit_ = !testing_support::wait_until([&] { return done_.load(); });
        region.leave();
    }) {
        while (!held_) std::this_thread::yield();
    }
    // True when the caller got here without waiting for the region.
    bool finish() {
        done_ = true;
        thread_.join();
        return !released_by_limit_;
    }

private:
    std::atomic<bool> held_{false}, done_{false}, released_by_limit_{false};
    std::thread thread_;
};

TEST_F(EditorIdle, AClosedEditorOrARunningPassReturnsAtOnceWithoutARegion) {
    region_holder closed(editor->get_editor_region());
    editor->idle();
    EXPECT_TRUE(closed.finish());

    put_pass_controls();
    ASSERT_TRUE(open());
    current().receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 0));
    editor->get_idle_lock().lock();
    editor->idle();
    editor->get_idle_lock().unlock();
    EXPECT_EQ(value(-408), value_control::initial);
    idle();
    EXPECT_EQ(value(-408), 1.0f);
}

// Another thread in the editor's region (a state the host restores, a file loaded, a program
// change's install) never holds the host's GUI thread: the pass returns at once, and the next
// one after it does what the pass would have done.
TEST_F(EditorIdle, APassWhileAnotherThreadHoldsTheEditorsRegionReturnsAtOnceAndTheNextOneRuns) {
    put_pass_controls();
    ASSERT_TRUE(open());
    current().receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 0));
    {
        region_holder install(editor->get_editor_region());
        idle();
        EXPECT_TRUE(install.finish()) << "the pass waited for the region";
    }
    EXPECT_EQ(value(-408), value_control::initial) << "nothing of the pass ran";
    idle();
    EXPECT_EQ(value(-408), 1.0f);
}

// The project a restored state replaced waits for the pass that rebinds the views, then goes on
// the engine's job task: no pass deletes a whole project on the host's GUI thread.
TEST_F(EditorIdle, TheProjectARestoreReplacedGoesAfterThePassOffTheGuiThread) {
    put_pass_controls();
    ASSERT_TRUE(open());
    add_layer();
    idle();
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    std::string state(static_cast<const char*>(data), std::size_t(size));
    std::atomic<bool> deleted{false};
    std::atomic<std::thread::id> deleted_on{};
    engine().add_layer(std::make_unique<test_support::watched_layer>(&deleted, &deleted_on));
    ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(state.size()), state.data()), 1);
    EXPECT_FALSE(deleted.load()) << "kept while views may show it";
    idle();
    EXPECT_TRUE(testing_support::wait_until([&] { return deleted.load(); }));
    EXPECT_NE(deleted_on.load(), std::this_thread::get_id());
}

TEST_F(EditorIdle, PageRequestsFlashTheDiskMeterAndAreTaken) {
    put_pass_controls();
    ASSERT_TRUE(open());
    quendel::filez::streaming_statistics& disk = plugin->get_global_data().get_stream_statistics();
    disk.take_page_requests();
    idle();
    EXPECT_EQ(value(-303), value_control::initial);
    disk.page_requests += 3;
    idle();
    EXPECT_EQ(value(-303), 1.0f);
    EXPECT_EQ(disk.page_requests.load(), 0u);
}

TEST_F(EditorIdle, TheWheelsShowTheLayersLastBendAndModulation) {
    put_pass_controls();
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    idle();
    EXPECT_EQ(value(-661), 0.5f);
    EXPECT_EQ(value(-662), value_control::initial);  // no wheel received: left as it was
    const struct {
        float bend;
        float shown;
    } rows[] = {{0.0f, 0.5f}, {-1.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.75f}};
    for (const auto& row : rows) {
        layer->pitch_bend(0, row.bend);
        idle();
        EXPECT_EQ(value(-661), row.shown) << row.bend;
    }
    layer->modulation_wheel(0, 0.625f);
    idle();
    EXPECT_EQ(value(-662), 0.625f);
}

TEST_F(EditorIdle, TheMemoryFiguresReadZeroWhateverTheLocaleAndAreSetOnlyWhenTheyChange) {
    put_pass_controls();
    ASSERT_TRUE(open());
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool comma_locale = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    idle();
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma_locale) std::cout << "no de_DE.utf8 locale here: the figures are read in the C locale\n";
    EXPECT_EQ(text(-238), "0.0 MB");
    EXPECT_EQ(text(-239), "0.0 MB");
    auto* reserved = control<VST::Controls::text_edit>(-238);
    reserved->setDirty(false);
    idle();
    EXPECT_FALSE(reserved->isDirty());
}

TEST_F(EditorIdle, IncomingNotesLightTheNoteMeter) {
    put_pass_controls();
    ASSERT_TRUE(open());
    idle();
    EXPECT_EQ(value(-408), value_control::initial);
    current().receive_midi(0, midi::midi_message(0x80, 60, 0, 0, 0));
    idle();
    EXPECT_EQ(value(-408), 1.0f);
}

TEST_F(EditorIdle, WithoutALayerTheLayerValuesShowNothing) {
    put_pass_controls();
    ASSERT_TRUE(open());
    idle();
    EXPECT_EQ(value(-74), 0.0f);
    for (int32_t tag : {-2, -498, -3, -499, -4, -500, -501, -505, -502, -506, -503, -507, -504, -508, -18, -222,
                        -172, -193, -173, -183, -184, -224, -225, -226, -228, -166, -185})
        EXPECT_EQ(value(tag), -2.0f) << tag;
    // The current legato entry's and alternate's switches change only while they exist.
    EXPECT_EQ(value(-120), value_control::initial);
    EXPECT_EQ(value(-424), value_control::initial);
}

TEST_F(EditorIdle, TheLayerValuesFollowTheLayer) {
    put_pass_controls();
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    layer->set_automation_value(layer_volume(), 0.5f);  // (-54 + 120) / 132
    idle();
    EXPECT_FLOAT_EQ(layer->get_volume_db(), -54.0f);
    EXPECT_FLOAT_EQ(value(-2), 0.5f);
    EXPECT_FLOAT_EQ(value(-498), 0.125f);
    EXPECT_FLOAT_EQ(value(-3), 0.5f);
    EXPECT_FLOAT_EQ(value(-4), 0.5f);
    EXPECT_EQ(value(-222), -1.0f);  // no current alternate
}

TEST_F(EditorIdle, TheSectionValuesAreTheCommonValuesOfTheSectionsBeingEdited) {
    put_pass_controls();
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    const int32_t a = layer->add_keygroup(test_support::section(0, "a"));
    const int32_t b = layer->add_keygroup(test_support::section(0, "b"));
    for (keygroup& s : layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
    layer->find_section(a)->set_volume_db(-6.0f);
    layer->find_section(b)->set_volume_db(0.0f);
    idle();
    EXPECT_EQ(value(-224), -2.0f);
    layer->find_section(a)->set_flag(keygroup::flag_edit_selected, true);
    layer->find_section(b)->set_flag(keygroup::flag_edit_selected, true);
    idle();
    EXPECT_EQ(value(-224), -1.0f);
    layer->find_section(b)->set_flag(keygroup::flag_edit_selected, false);
    idle();
    EXPECT_FLOAT_EQ(value(-224), 114.0f / 132.0f);
}

TEST_F(EditorIdle, AFilterMovedByAutomationReachesTheSectionsFilterControls) {
    put_pass_controls();
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    const int32_t a = layer->add_keygroup(test_support::section(0, "a"));
    for (keygroup& s : layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, s.get_id() == a);
    idle();
    EXPECT_EQ(value(-187), value_control::initial);
    dsp::sampler::automation_item frequency;
    frequency.target_type = dsp::sampler::automation_item::target_section_parameter;
    frequency.section_id = a;
    frequency.parameter = 0;
    layer->set_automation_value(frequency, 0.0625f);
    idle();
    const float shown = layer->get_selected_sections_filter_frequency();
    EXPECT_EQ(value(-187), shown);
    EXPECT_FLOAT_EQ(value(-336), std::sqrt(std::sqrt(shown)));
    // Nothing selected: the marker passes on rather than a NaN.
    layer->find_section(a)->set_flag(keygroup::flag_edit_selected, false);
    layer->set_automation_value(frequency, 0.5f);
    idle();
    EXPECT_EQ(value(-187), -2.0f);
    EXPECT_EQ(value(-336), -2.0f);
    // Two selected sections whose filters differ: that marker passes on too.
    layer->add_keygroup(test_support::section(0, "b"));
    for (keygroup& s : layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, true);
    layer->set_automation_value(frequency, 0.25f);
    idle();
    EXPECT_EQ(value(-187), -1.0f);
    EXPECT_EQ(value(-336), -1.0f);
}

TEST_F(EditorIdle, AFailingControlEndsThePassWithEveryLockFreeAndOneLogLine) {
    put_pass_controls();
    auto* failing = new throwing_control(-74);
    put(74, failing);
    ASSERT_TRUE(open());
    test_support::log_capture log;
    current().receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 0));
    for (int i = 0; i < 3; ++i) idle();
    int lines = 0;
    for (const test_support::log_entry& e : log.at_level(err::log_level_error))
        lines += e.message.find("throwing_control::setValue() refused") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
    // The pass ended at -74, before the note meter.
    EXPECT_EQ(value(-408), value_control::initial);
    EXPECT_FALSE(editor->is_editor_busy());
    EXPECT_FALSE(editor->is_controller_busy());
    EXPECT_FALSE(editor->get_idle_lock().is_locked());
    std::thread other([&] {
        EXPECT_TRUE(editor->get_editor_region().try_enter());
        editor->get_editor_region().leave();
    });
    other.join();
    // Without the failing control the next pass runs through.
    editor->root_container->removeView(failing);
    editor->controls[74] = nullptr;
    idle();
    EXPECT_EQ(value(-408), 1.0f);
}

TEST_F(EditorIdle, AResizeRequestTakesEffectAtTheNextPassAndReloadsTheKeyboard) {
    namespace ek = quendel::skin::engine_keyboard;
    auto* keyboard = new VST::quendel::engine_keyboard_display(
        CRect(10, 400, 500, 489), nullptr, editor->get_bitmaps().get(30), ek::image_offset, 0, ek::white_key_width,
        ek::black_key_height, std::to_array(ek::key_table), &engine());
    put(660, keyboard);
    ASSERT_TRUE(open());
    add_layer();
    for (int i = 0; i < 3; ++i) idle();
    platform::gui::headless_port* port = driver.port();
    for (const bool tall : {false, true}) {
        SCOPED_TRACE(tall ? "back to tall" : "short");
        const int height = tall ? 765 : 646;
        gui_test::host_calls().clear();
        editor->resize_pending = true;
        editor->tall_window = tall;
        EXPECT_EQ(editor->getFrame()->getViewSize().bottom, tall ? 646 : 765);
        idle();
        EXPECT_EQ(editor->getFrame()->getViewSize(), CRect(0, 0, 898, height));
        EXPECT_EQ(gui_test::host_calls(), (std::vector<gui_test::host_call>{{audioMasterSizeWindow, 898, height}}));
        ERect* rect = nullptr;
        dispatch(effEditGetRect, 0, 0, &rect);
        EXPECT_EQ(rect->bottom, height);
        // No counter moved, yet the next pass redraws the keyboard from a reloaded state.
        port->clear_shown();
        idle();
        const std::vector<CRect> shown = port->shown();
        const CRect keyboard_rect = keyboard->getFrameRect();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                [&](const CRect& r) { return !CRect(r).bound(keyboard_rect).isEmpty(); }));
    }
}

// A view that takes a press and holds it until the release, as a knob or the zone map does.
class pressable : public platform::gui::CView {
public:
    explicit pressable(const platform::gui::CRect& r) : CView(r) {}
    platform::gui::CMouseEventResult onMouseDown(platform::gui::CPoint&, const int32_t&) override {
        return platform::gui::kMouseEventHandled;
    }
    platform::gui::CMouseEventResult onMouseMoved(platform::gui::CPoint&, const int32_t&) override {
        return platform::gui::kMouseEventHandled;
    }
    platform::gui::CMouseEventResult onMouseUp(platform::gui::CPoint&, const int32_t&) override {
        return platform::gui::kMouseEventHandled;
    }
};

// The host hears of every edit that changes the state (audioMasterUpdateDisplay, which Ardour
// takes as its session being modified): once, from the idle pass after the input that made it,
// on the GUI thread while blocks render on another; never for input that changes nothing, not
// during a drag before its release, and not for the state the host saved or restored itself.
TEST_F(EditorIdle, TheHostIsToldOfEachEditOnceFromTheIdlePassOnTheGuiThread) {
    put_pass_controls();
    ASSERT_TRUE(open());
    dsp::sampler::layer_audio* layer = add_layer();
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        layer->add_zone(test_support::midi_zone(60, 60));
    }
    driver.click(890, 640);
    idle();
    auto* held = new pressable(platform::gui::CRect(880, 0, 898, 18));
    driver.frame()->addView(held);
    gui_test::clear_host_calls();

    AEffect* effect = plugin->getAeffect();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(64));
        std::vector<float*> outputs;
        for (auto& c : out) outputs.push_back(c.data());
        while (!stop.load()) {
            effect->processReplacing(effect, nullptr, outputs.data(), 64);
            ++blocks;
        }
    });
    const auto told = [] { return gui_test::host_call_threads_of(audioMasterUpdateDisplay).size(); };
    const auto nothing_clicked = [&] { driver.click(890, 640); }; // an empty place of the window
    int32_t effect_id = 0;
    struct row {
        const char* what;
        std::function<void()> edit;
        bool changes;
    };
    const row rows[] = {
        {"the layer's volume knob", [&] {
             auto* knob = control<platform::gui::CControl>(-2);
             knob->setValue(0.3f);
             editor->valueChanged(nullptr, knob);
         }, true},
        {"a click on nothing", nothing_clicked, false},
        {"a layer added", [&] {
             engine().new_layer()->set_selected(false);
             nothing_clicked();
         }, true},
        {"a zone moved", [&] {
             const auto zones = layer->get_zones();
             layer->edit_zones([&] {
                 zones[0]->set_key_low(62);
                 zones[0]->set_key_high(62);
             });
             nothing_clicked();
         }, true},
        {"an effect added", [&] {
             effect_id = layer->get_default_section()->effects().add_module(
                 std::make_unique<dsp::sampler::volume_dsp_fx_module>("volume", 0, 2, 0.0f));
             nothing_clicked();
         }, true},
        {"an effect's knob turned", [&] {
             layer->get_default_section()->effects().set_module_parameter(effect_id, 0, 0.25f);
             driver.key('a');
         }, true},
        {"a key that changes nothing", [&] { driver.key('b'); }, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::size_t before = told();
        r.edit();
        idle();
        EXPECT_EQ(told(), before + (r.changes ? 1 : 0));
        idle();
        nothing_clicked();
        idle();
        EXPECT_EQ(told(), before + (r.changes ? 1 : 0)) << "once for one edit";
    }

    // A drag: the host hears at its release, not at each step.
    std::size_t before = told();
    driver.mouse_down(889, 9);
    auto* knob = control<platform::gui::CControl>(-2);
    for (float v : {0.4f, 0.5f, 0.6f}) {
        driver.mouse_move(889, 10, platform::gui::kLButton);
        knob->setValue(v);
        editor->valueChanged(nullptr, knob);
        idle();
        EXPECT_EQ(told(), before) << "while the press is held";
    }
    driver.mouse_up(889, 10);
    idle();
    EXPECT_EQ(told(), before + 1);

    // What the host saves is what it has: no news until the next edit.
    before = told();
    void* data = nullptr;
    const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::string saved(static_cast<const char*>(data), std::size_t(size));
    nothing_clicked();
    idle();
    EXPECT_EQ(told(), before);
    // Nor what it restores, though the restored project differs from the one before.
    knob->setValue(0.9f);
    editor->valueChanged(nullptr, knob);
    idle();
    EXPECT_EQ(told(), before + 1);
    std::string bytes = saved;
    ASSERT_EQ(dispatch(effSetChunk, 0, intptr_t(bytes.size()), bytes.data()), 1);
    for (int i = 0; i < 3; ++i) {
        nothing_clicked();
        idle();
    }
    EXPECT_EQ(told(), before + 1) << "the host's own state is no edit";

    while (blocks.load() < 50) std::this_thread::yield();
    stop.store(true);
    audio.join();
    const std::vector<std::thread::id> threads = gui_test::host_call_threads_of(audioMasterUpdateDisplay);
    EXPECT_EQ(threads.size(), 7u);
    for (const std::thread::id& t : threads) EXPECT_EQ(t, std::this_thread::get_id()) << "only from the GUI thread";
}

// A control that stands for the selected layer's volume, as the page's volume knob does.
class layer_volume_control : public value_control, public VST::quendel::automated_control {
public:
    layer_volume_control(int32_t tag, const platform::gui::CRect& size) : value_control(tag, size) {
        target_.target_type = dsp::sampler::automation_item::target_layer_value;
    }
    const dsp::sampler::automation_item& get_automation_target() const override { return target_; }

private:
    dsp::sampler::automation_item target_;
};

// An edit the editor made (a control's change that moved the value its target reads, as a knob's
// arrow key or drag does) reaches the host from the pass without the state written to find out.
// The state the host heard of is written to be noted by the first comparison after it, which
// tells the host nothing, or in the first pass half a second after the last edit made; a state
// the host saves is its own at once. Once noted, an edit of another kind is told again.
TEST_F(EditorIdle, AnEditTheEditorMadeReachesTheHostWithoutAWrite) {
    put_pass_controls();
    auto* knob = new layer_volume_control(-2, platform::gui::CRect(0, 0, 10, 10));
    put(2, knob);
    ASSERT_TRUE(open());
    add_layer();
    // Holds a press until its release, as the knob's own drag does.
    driver.frame()->addView(new pressable(platform::gui::CRect(880, 0, 898, 18)));
    const auto nothing_clicked = [&] { driver.click(890, 640); };
    nothing_clicked();
    idle();
    gui_test::clear_host_calls();
    const auto told = [] { return gui_test::host_call_threads_of(audioMasterUpdateDisplay).size(); };
    const auto writes = [&] { return plugin->get_state_comparison_count(); };
    float volume = 0.3f;
    const auto turn = [&] {
        volume += 0.05f;
        knob->setValue(volume);
        editor->valueChanged(nullptr, knob);
    };
    const auto layer_added = [&] {
        engine().new_layer()->set_selected(false);
        nothing_clicked();
    };
    const struct {
        const char* what;
        std::function<void()> input;
        std::size_t told;
        uint64_t writes;
    } rows[] = {
        {"the knob turned", turn, 1, 0},
        {"turned again, a pass later", turn, 1, 0},
        {"a click on nothing a moment later", [&] {
             driver.advance_ms(100);
             nothing_clicked();
         }, 0, 1},
        {"a layer added, then a click on nothing", layer_added, 1, 1},
        {"the knob turned and a click on nothing, in one pass", [&] {
             turn();
             nothing_clicked();
         }, 1, 0},
        {"half a second without an edit made", [&] { driver.advance_ms(500); }, 0, 1},
        {"a layer added, then a click on nothing, after that", layer_added, 1, 1},
        {"the knob set to the value it holds", [&] { editor->valueChanged(nullptr, knob); }, 0, 1},
        {"the knob turned, then the host saves", [&] {
             turn();
             idle();
             void* data = nullptr;
             ASSERT_GT(dispatch(effGetChunk, 0, 0, &data), 0);
         }, 1, 0},
        {"a layer added, then a click on nothing, after the save", layer_added, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::size_t told_before = told();
        const uint64_t writes_before = writes();
        r.input();
        idle();
        idle();
        EXPECT_EQ(told(), told_before + r.told);
        EXPECT_EQ(writes(), writes_before + r.writes);
    }

    // A drag of the knob: the host hears at the release, without a write.
    const std::size_t told_before = told();
    const uint64_t writes_before = writes();
    driver.mouse_down(889, 9);
    for (int step = 0; step < 3; ++step) {
        driver.mouse_move(889, 10 - step, platform::gui::kLButton);
        turn();
        idle();
        EXPECT_EQ(told(), told_before) << "while the press is held";
    }
    driver.mouse_up(889, 7);
    idle();
    idle();
    EXPECT_EQ(told(), told_before + 1);
    EXPECT_EQ(writes(), writes_before);
}

// Each block sets the host-tempo flag as the host reports a tempo or none, and the state the
// host saves holds the flag: a block that changes it is no edit, neither on its own nor after
// an edit that the host has heard of already (a second time a pass later).
TEST_F(EditorIdle, ABlockThatFollowsTheHostsTempoReportIsNoEdit) {
    put_pass_controls();
    ASSERT_TRUE(open());
    add_layer();
    const auto nothing_clicked = [&] { driver.click(890, 640); };
    nothing_clicked();
    idle();
    gui_test::clear_host_calls();
    AEffect* effect = plugin->getAeffect();
    std::vector<std::vector<float>> out(std::size_t(effect->numOutputs), std::vector<float>(64));
    std::vector<float*> outputs;
    for (auto& c : out) outputs.push_back(c.data());
    const auto told = [] { return gui_test::host_call_threads_of(audioMasterUpdateDisplay).size(); };
    const auto host_tempo_flag = [&] { return current().get_flags() & project::flag_host_tempo_seen; };
    ASSERT_NE(host_tempo_flag(), 0u) << "a new project starts with the flag";
    const struct {
        const char* what;
        std::function<void()> block;
        uint32_t flag_after;
    } rows[] = {
        // The test's host answers no time query.
        {"a block of a host that reports no tempo", [&] { effect->processReplacing(effect, nullptr, outputs.data(), 64); }, 0u},
        // As the block of a host that reports one sets it.
        {"a block of a host that reports its tempo", [&] { current().set_host_tempo(64, 100.0); }, project::flag_host_tempo_seen},
    };
    int edits = 0;
    for (const auto& r : rows) {
        for (bool edit_first : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (edit_first ? ", after an edit" : ""));
            // The flag as a state the host restores may hold it, the other way round.
            current().set_flags((current().get_flags() & ~project::flag_host_tempo_seen) |
                                (r.flag_after ^ project::flag_host_tempo_seen));
            const std::size_t before = told();
            if (edit_first) {
                auto* knob = control<platform::gui::CControl>(-2);
                knob->setValue(edits++ % 2 == 0 ? 0.3f : 0.6f);
                editor->valueChanged(nullptr, knob);
                idle();
                ASSERT_EQ(told(), before + 1);
            }
            r.block();
            ASSERT_EQ(host_tempo_flag(), r.flag_after);
            nothing_clicked();
            idle();
            EXPECT_EQ(told(), before + (edit_first ? 1 : 0));
        }
    }
}

// Reads the selected layer in its update, as the pass's controls do, and the found layer's id
// through the pointer: a layer freed meanwhile shows under AddressSanitizer.
class layer_reader : public VST::Controls::CVSTControl {
public:
    layer_reader(int32_t tag, sampler_engine& engine) : CVSTControl(CRect(0, 0, 4, 4), nullptr, tag), engine_(engine) {}
    void update(platform::gui::CDrawContext*) override {
        found = lookup_selected_layer(engine_);
        id = found != nullptr ? found->get_id() : 0;
    }
    dsp::sampler::layer_audio* found = nullptr;
    int32_t id = -1;

private:
    sampler_engine& engine_;
};

// A menu popped up in the pass, as an option menu control pops its own; its one item acts.
class acting_menu_view : public VST::Controls::CVSTControl {
public:
    acting_menu_view(int32_t tag, std::function<void()> act)
        : CVSTControl(CRect(0, 0, 4, 4), nullptr, tag), menu_(std::move(act)) {
        menu_.add_item(nullptr, "act", 1);
    }
    void update(platform::gui::CDrawContext*) override { menu_.popup(getFrame(), CPoint()); }

private:
    class acting_menu : public platform::option_menu::menu_ex<int> {
    public:
        explicit acting_menu(std::function<void()> act) : act_(std::move(act)) {}
        void item_selected(platform::option_menu::native_view*, platform::option_menu::node*) override { act_(); }

    private:
        std::function<void()> act_;
    };
    acting_menu menu_;
};

// The pass's controls share one lookup of the selected layer until a layer changes: a menu
// opened inside the pass that deletes, replaces or reselects the layer is seen by every
// control after it, and no control reads a layer the menu freed.
struct pass_editor : editor_fixture {
    void idle() { dispatch(effEditIdle); }
};

TEST(EditorIdleLookups, AMenuThatChangesTheLayerInsideThePassIsSeenByTheControlsAfterIt) {
    using dsp::sampler::layer_audio;
    struct row {
        const char* action;
        // The menu's action on the shown layer and the other one; answers the layer shown after it.
        std::function<layer_audio*(pass_editor&, layer_audio* shown, layer_audio* other)> act;
    };
    const row rows[] = {
        {"deletes the layer, freed at once",
         [](pass_editor& f, layer_audio*, layer_audio*) -> layer_audio* {
             f.current().get_selected_multi().delete_selected_layers();
             return nullptr;
         }},
        {"selects the other layer",
         [](pass_editor&, layer_audio* shown, layer_audio* other) {
             shown->set_selected(false);
             other->set_selected(true);
             return other;
         }},
        {"replaces the layer",
         [](pass_editor& f, layer_audio* shown, layer_audio*) {
             auto fresh = std::make_unique<layer_audio>("fresh", 0, f.current().get_host_objects(), nullptr);
             fresh->set_selected(true);
             layer_audio* made = fresh.get();
             f.engine().insert_layer(shown->get_id(), std::move(fresh));
             return made;
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.action);
        pass_editor f;
        gui_test::menu_responder responder;
        const platform::ui::scoped_back_end answers{responder};
        layer_audio* other = f.add_layer(false);
        layer_audio* shown = f.add_layer();
        layer_audio* after = nullptr;
        // Tags the pass sets nothing at, in the order the pass updates them.
        auto* before_menu = new layer_reader(-901, f.engine());
        auto* after_menu = new layer_reader(-903, f.engine());
        f.put(901, before_menu);
        f.put(902, new acting_menu_view(-902, [&] { after = r.act(f, shown, other); }));
        f.put(903, after_menu);
        ASSERT_TRUE(f.open());
        ASSERT_NE(before_menu->getParentView(), nullptr);
        responder.choose("act");
        f.idle();
        EXPECT_TRUE(responder.unresolved().empty());
        EXPECT_EQ(before_menu->found, shown);
        EXPECT_EQ(after_menu->found, after);
        EXPECT_EQ(after_menu->id, after != nullptr ? after->get_id() : 0);
        // The next pass, with nothing chosen, answers the same.
        f.idle();
        EXPECT_EQ(before_menu->found, after);
        EXPECT_EQ(after_menu->found, after);
    }
}

} // namespace
