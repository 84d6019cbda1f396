// What the plug-in object sends its editor while it loads a state or installs a program
// change, from the host's GUI thread and from other threads: the events in their order, views
// touched only on the GUI thread, the audio thread never in the editor's region, and no layer
// an open editor shows deleted before the editor rebound its views.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/sync/log_capture.h"
#include "base/test_wait.h"
#include "engine/fake_layers.h"
#include "engine/selected_layer.h"
#include "editor/core/main_view.h"
#include "editor/mapping/zone_editor.h"
#include "plugin/layer_patch.h"
#include "update_fixture.h"

namespace {

using update_test::update_editor;

constexpr int32_t plugin_event_ids[] = {0x1003B, 0x1002A, 0x1001F, 0x10019, 0x1000F};

// The plug-in's own events among the editor's log lines, in their order.
std::vector<int32_t> plugin_events(const test_support::log_capture& log) {
    std::vector<int32_t> seen;
    for (const auto& e : log.at_level(err::log_level_debug)) {
        if (e.message.rfind("event: ", 0) != 0) continue;
        const int32_t id = std::stoi(e.message.substr(7));
        for (int32_t wanted : plugin_event_ids)
            if (id == wanted) seen.push_back(id);
    }
    return seen;
}

std::string state_of(update_editor& f) {
    void* data = nullptr;
    const int32_t size = int32_t(f.dispatch(effGetChunk, 0, 0, &data));
    return std::string(static_cast<const char*>(data), std::size_t(size));
}

TEST(PluginEvents, StateLoadingWithTheEditorOpenSendsItsEventsInOrder) {
    update_editor f;
    f.add_layer();
    ASSERT_TRUE(f.open());
    std::string state = state_of(f);
    {
        test_support::log_capture log;
        ASSERT_EQ(f.dispatch(effSetChunk, 0, intptr_t(state.size()), state.data()), 1);
        EXPECT_EQ(plugin_events(log), (std::vector<int32_t>(std::begin(plugin_event_ids), std::end(plugin_event_ids))));
    }
    // From the host's other thread the events wait for the idle pass, in the same order.
    {
        test_support::log_capture log;
        std::thread host([&] { EXPECT_EQ(f.dispatch(effSetChunk, 0, intptr_t(state.size()), state.data()), 1); });
        host.join();
        EXPECT_TRUE(plugin_events(log).empty()) << "no view touched on the host's thread";
        EXPECT_EQ(f.editor->deferred_event_count(), 5u);
        f.dispatch(effEditIdle);
        EXPECT_EQ(plugin_events(log), (std::vector<int32_t>(std::begin(plugin_event_ids), std::end(plugin_event_ids))));
        EXPECT_EQ(f.editor->deferred_event_count(), 0u);
    }
}

TEST(PluginEvents, WithTheEditorClosedOnlyTheSampleEditorIsForgotten) {
    update_editor f;
    f.add_layer();
    std::string state = state_of(f);
    test_support::log_capture log;
    std::thread host([&] { EXPECT_EQ(f.dispatch(effSetChunk, 0, intptr_t(state.size()), state.data()), 1); });
    host.join();
    EXPECT_EQ(f.editor->deferred_event_count(), 1u);
    EXPECT_EQ(f.editor->retired_count(), 0u) << "nothing waits for an editor that is closed";
    ASSERT_TRUE(f.open());
    f.dispatch(effEditIdle);
    EXPECT_EQ(plugin_events(log), (std::vector<int32_t>{0x1003B}));
}

TEST(PluginEvents, AFailedLoadStillRebindsTheViews) {
    update_editor f;
    f.add_layer();
    ASSERT_TRUE(f.open());
    std::string broken = "prjt and nothing a project needs";
    test_support::log_capture log;
    EXPECT_EQ(f.dispatch(effSetChunk, 0, intptr_t(broken.size()), broken.data()), 0);
    EXPECT_EQ(plugin_events(log), (std::vector<int32_t>(std::begin(plugin_event_ids), std::end(plugin_event_ids))));
}

// A program change the engine installs on its poster thread while the host renders and the
// editor idles and edits: the views rebind at the next pass on the GUI thread, the old layer
// goes only after it, and the audio thread never enters the editor's region.
TEST(PluginEvents, AProgramChangeInstalledWhileTheEditorIdlesReplacesTheShownLayerSafely) {
    update_editor f;
    dsp::sampler::layer_audio organ("organ", 0);
    std::string bytes;
    patch_files::create_layer_chunk(bytes, organ);
    f.tmp.file("docs/HOLVO/Oberlune/layers/midi programs/Bank 000/005 organ.qwil", bytes);
    dsp::sampler::layer_audio* shown = f.add_layer();
    shown->add_zone(dsp::sampler::zone(test_support::zone_keys(0, 40, 50), dsp::sampler::zone_sample(nullptr, nullptr, "x")));
    ASSERT_TRUE(f.open());
    // The test's map, of its own geometry, stands at the zone map's entry.
    VST::quendel::zone_editor map(platform::gui::CRect(0, 292, 561, 549), nullptr, -28, 8, 4);
    update_test::scoped_entry map_entry(*f.editor, 28, &map);
    f.editor->message(0x1000F, nullptr);
    f.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    f.dispatch(effSetBlockSize, 0, 64);
    auto* zones = f.control<VST::quendel::zone_editor>(-28);
    ASSERT_TRUE(zones && zones->get_layer() == shown);
    const int32_t old_id = shown->get_id();

    std::atomic<bool> stop{false};
    std::atomic<std::thread::id> audio_id{};
    std::thread audio([&] {
        audio_id = std::this_thread::get_id();
        std::vector<float> left(64), right(64);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load()) f.plugin->processReplacing(nullptr, outputs, 64);
    });
    f.engine().get_program_changes().queue(old_id, 0, 5);
    // The GUI thread idles and edits the shown layer's zone page meanwhile.
    const bool replaced = test_support::eventually([&] {
        f.dispatch(effEditIdle);
        f.editor->message(0x10000, nullptr);
        f.editor->message(0x10005, nullptr);
        f.editor->message(0x10006, nullptr);
        return in_engine_section(f.engine(), [&] { return f.engine().get_layer(old_id); }) == nullptr &&
               f.editor->retired_count() == 0 &&
               !f.editor->full_update_pending.load();
    });
    stop = true;
    audio.join();
    ASSERT_TRUE(replaced);
    dsp::sampler::layer_audio* now = in_engine_section(f.engine(), [&] { return f.current().get_selected_layer(); });
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->get_name(), "organ");
    EXPECT_EQ(zones->get_layer(), now) << "the full update at the next pass rebound the zone editor";
    for (const std::thread::id& t : f.editor->link_region_threads()) EXPECT_NE(t, audio_id.load());
    EXPECT_FALSE(f.editor->link_region_threads().empty()) << "the install held the editor's region";
}

// The layers a deletion takes out of the set wait for the editor as replaced ones do: a view
// that still shows one (here the zone map, which the strip's drop path leaves bound) draws it
// safely until the next idle pass has rebound every view, and only then does the layer go.
TEST(PluginEvents, DeletedLayersWaitUntilTheViewsThatShowThemAreRebound) {
    update_editor f;
    dsp::sampler::layer_audio* shown = f.add_layer();
    shown->add_zone(dsp::sampler::zone(test_support::zone_keys(0, 40, 50), dsp::sampler::zone_sample(nullptr, nullptr, "x")));
    ASSERT_TRUE(f.open());
    f.editor->main_view->set_page(2);
    f.editor->message(0x1000F, nullptr);
    auto* zones = f.control<VST::quendel::zone_editor>(-28);
    ASSERT_TRUE(zones && zones->get_layer() == shown);

    f.engine().delete_selected_layers();
    EXPECT_EQ(f.current().get_layer_count(), 0u);
    EXPECT_EQ(f.editor->retired_count(), 1u) << "held by the editor's gate";
    // Drawn before the editor heard of it: the map reads a layer that is still there.
    f.driver.render();
    EXPECT_EQ(zones->get_layer(), shown);
    f.dispatch(effEditIdle);
    EXPECT_NE(zones->get_layer(), shown) << "the pass rebound the map";
    EXPECT_EQ(f.editor->retired_count(), 0u);
    f.driver.render();
}

// The host's blocks run and the GUI thread moves the layer's volume knob (which reads and
// writes the layer's modified mark) while program changes install new layers in its place:
// each layer is whole, its mark included, before a block or the editor can reach it.
TEST(PluginEvents, ProgramChangesInstallWholeLayersWhileTheVolumeKnobMoves) {
    update_editor f;
    dsp::sampler::layer_audio organ("organ", 0);
    std::string bytes;
    patch_files::create_layer_chunk(bytes, organ);
    f.tmp.file("docs/HOLVO/Oberlune/layers/midi programs/Bank 000/005 organ.qwil", bytes);
    f.add_layer();
    ASSERT_TRUE(f.open());
    f.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    f.dispatch(effSetBlockSize, 0, 64);
    ASSERT_NE(f.control<platform::gui::CControl>(-498), nullptr);

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load()) f.plugin->processReplacing(nullptr, outputs, 64);
    });
    for (int round = 0; round < 8; ++round) {
        const int32_t id = in_engine_section(f.engine(), [&] {
            const dsp::sampler::layer_audio* now = f.current().get_selected_layer();
            return now ? now->get_id() : 0;
        });
        ASSERT_NE(id, 0);
        f.engine().get_program_changes().queue(id, 0, 5);
        // The knob moves on while the install links the new layer, before the editor hears of it.
        const auto gone = [&] { return in_engine_section(f.engine(), [&] { return f.engine().get_layer(id); }) == nullptr; };
        ASSERT_TRUE(testing_support::wait_until(gone, [&] { f.change(-498, float(round % 4) / 4.0f); })) << round;
        for (int step = 0; step < 50; ++step) f.change(-498, float(step % 4) / 4.0f);
        const bool rebound = test_support::eventually([&] {
            f.dispatch(effEditIdle);
            return f.editor->retired_count() == 0;
        });
        ASSERT_TRUE(rebound) << round;
    }
    stop = true;
    audio.join();
    dsp::sampler::layer_audio* now = in_engine_section(f.engine(), [&] { return f.current().get_selected_layer(); });
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->get_name(), "organ");
}

} // namespace
