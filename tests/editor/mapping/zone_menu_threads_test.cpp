// The zone page's menus acting on a layer whose key the host's audio thread keeps striking:
// the zone map's right-click menu (root keys, undo and redo, cut and paste) and the playback
// mode menu, each chosen as a person chooses it while blocks render. Undo and redo stop the
// layer's voices and rebuild its key lists before the next block may start a note, so no voice
// reads a zone that waits in the undo buffer when the next snapshot lets go of it; root keys
// and play modes are written with the layer held, as a drag writes its zones. Clean under
// AddressSanitizer and ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "controls/option_menu_control.h"
#include "editor/core/editor_fixture.h"
#include "editor/core/main_view.h"
#include "editor/mapping/zone_editor.h"
#include "engine/layer/layer_fixtures.h"
#include "gui_support/menu_responder.h"
#include "voice/voice_test_sources.h"
#include "voice/zone.h"

namespace {

using dsp::sampler::zone;
using platform::gui::CPoint;

// The sample outlives the plug-in whose zones read it.
struct looped_sample {
    testing_support::paged_test_source sample{44100, 1, 4096};
};

class ZoneMenuThreads : public ::testing::Test, public looped_sample, public editor_test::editor_fixture {
protected:
    void SetUp() override {
        with_standard_areas();
        ASSERT_TRUE(open());
        layer = add_layer();
        // One looped zone with a crossfade, selected, around the key the host plays.
        zone z = test_support::audio_zone(&sample, 0, 50, 70);
        z.set_root_key(60);
        z.sample().set_loop(audio::loop_region(1, 8000, 30000, 2000, 0));
        z.set_play_mode(zone::play_loop_forward);
        z.set_flag(zone::flag_selected, true);
        layer->add_zone(z);
        // The zone page, which the layer keeps as its page through the editor's updates.
        layer->set_edit_page(2);
        editor->full_gui_update();
        editor->main_view->set_page(2);
        map = control<VST::quendel::zone_editor>(-28);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->get_layer(), layer);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 64);
        dispatch(effMainsChanged, 0, 1);
    }
    void TearDown() override { stop_host(); }

    // The host's thread: key 60 struck every few blocks, each block rendered after its events.
    void start_host() {
        host = std::thread([this] {
            std::vector<float> left(64), right(64);
            std::vector<float*> outputs{left.data(), right.data()};
            while (outputs.size() < std::size_t(plugin->getAeffect()->numOutputs)) outputs.push_back(left.data());
            for (uint32_t block = 0; !stop.load(); ++block) {
                VstMidiEvent e{};
                e.type = kVstMidiType;
                e.byteSize = int32_t(sizeof e);
                e.midiData[0] = char(block % 4 == 3 ? 0x80 : 0x90);
                e.midiData[1] = 60;
                e.midiData[2] = 100;
                VstEvents events{};
                events.numEvents = 1;
                events.events[0] = reinterpret_cast<VstEvent*>(&e);
                dispatch(effProcessEvents, 0, 0, &events);
                plugin->processReplacing(nullptr, outputs.data(), 64);
                blocks.fetch_add(1);
            }
        });
        while (blocks.load() == 0) std::this_thread::yield();
    }
    void stop_host() {
        stop.store(true);
        if (host.joinable()) host.join();
    }

    // The middle of a view in the frame's coordinates.
    static CPoint middle_of(const platform::gui::CView& view) {
        const platform::gui::CRect& r = view.getViewSize();
        CPoint p(r.left + r.width() / 2, r.top + r.height() / 2);
        for (const platform::gui::CView* v = view.getParentView(); v; v = v->getParentView()) {
            p.x += v->getViewSize().left;
            p.y += v->getViewSize().top;
        }
        return p;
    }
    // A right-click on the zone map, answered with the entry.
    void choose_in_zone_menu(const std::string& entry) {
        responder.choose(entry);
        const CPoint at = middle_of(*map);
        driver.mouse_down(at.x, at.y, platform::gui::kRButton);
        driver.mouse_up(at.x, at.y, platform::gui::kRButton);
        // Apart from the next click, as a person's clicks are.
        driver.advance_ms(500);
    }

    gui_test::menu_responder responder;
    platform::ui::scoped_back_end responder_scope{responder};
    dsp::sampler::layer_audio* layer = nullptr;
    VST::quendel::zone_editor* map = nullptr;
    std::thread host;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
};

TEST_F(ZoneMenuThreads, UndoRedoAndSnapshotsWhileTheKeySounds) {
    const struct {
        const char* name;
        std::vector<std::string> entries;
    } sequences[] = {
        {"root key and undo", {"root key up", "undo", "root key down", "undo", "redo"}},
        {"cut, paste and their undo", {"select all", "cut", "paste", "undo", "redo", "undo", "redo", "root key center"}},
    };
    start_host();
    for (const auto& s : sequences) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 40; ++round) {
            for (const std::string& entry : s.entries) {
                choose_in_zone_menu(entry);
                // A few of the host's blocks between two choices, as between two clicks.
                const int64_t seen = blocks.load();
                while (blocks.load() < seen + 2) std::this_thread::yield();
            }
            dispatch(effEditIdle);
        }
    }
    stop_host();
    EXPECT_TRUE(responder.unresolved().empty());
    ASSERT_GE(layer->get_zone_count(), 1u);
    EXPECT_EQ(layer->get_retired_zone_count(), 0u) << "no zone was let go of under a voice";
}

TEST_F(ZoneMenuThreads, PlaybackModesAndRootKeysChangeWhileTheKeySounds) {
    auto* modes = control<VST::Controls::dynamic_option_menu_ex>(-57);
    ASSERT_NE(modes, nullptr);
    start_host();
    const char* chosen[] = {"loop forward", "sample", "loop forward/backward", "note off", "one shot", "loop forward"};
    for (int round = 0; round < 20; ++round) {
        for (const char* mode : chosen) {
            responder.choose(mode);
            // The menu pops up at the idle pass after the click.
            const CPoint at = middle_of(*modes);
            driver.click(at.x, at.y);
            driver.idle();
            driver.advance_ms(500);
            choose_in_zone_menu(round % 2 == 0 ? "root key up" : "root key down");
        }
        dispatch(effEditIdle);
    }
    stop_host();
    EXPECT_TRUE(responder.unresolved().empty()) << responder.unresolved().front() << "\n" << responder.last_menu();
    const dsp::sampler::zone_ptr z = layer->get_zones().at(0);
    EXPECT_EQ(z->get_play_mode(), zone::play_loop_forward);
    EXPECT_EQ(z->get_root_key(), 50) << "the last root key command was root key down";
}

} // namespace
