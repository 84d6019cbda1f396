// The whole editor opened and closed as a host does it, with every control the construction
// builds: a hundred cycles of opening, three idle passes and closing leave no window, no
// descriptor, no memory and no reference behind, and build the same tree each time; and an
// opening while the host's audio thread renders never holds up a block.
#include <dirent.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/bitmap_cache.h"
#include "controls/option_menu_control.h"
#include "controls/skin/skin_catalogue.h"
#include "editor/sample/saro_slice_state.h"
#include "engine/engine_locks.h"
#include "engine/fake_layers.h"
#include "engine/selected_layer.h"
#include "gui/view_container.h"
#include "gui/window_port.h"
#include "modulation/midi_message.h"
#include "update_fixture.h"
#include "voice/zone.h"

// The sanitizer's allocator statistics; absent (null) in a build without a sanitizer.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

namespace {

using platform::gui::CRect;
using platform::gui::CView;
using platform::gui::CViewContainer;
using update_test::update_editor;

// Bytes the program holds: the sanitizer's allocator where one runs, else malloc's own count.
std::size_t cycles_heap_in_use() {
    if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

int cycles_open_descriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

// The headless port, counted: a window an editor left open shows as a port still alive.
int cycles_live_ports = 0;
class cycles_counted_port : public platform::gui::headless_port {
public:
    cycles_counted_port(platform::gui::CCoord w, platform::gui::CCoord h) : headless_port(w, h) { ++cycles_live_ports; }
    ~cycles_counted_port() override { --cycles_live_ports; }
};
std::unique_ptr<platform::gui::window_port> cycles_port_factory(void*, platform::gui::CCoord w, platform::gui::CCoord h) {
    return std::make_unique<cycles_counted_port>(w, h);
}

// One line per view of the frame's tree, depth first: depth, class, place, visibility, tag.
void cycles_tree_lines(const CView* view, int depth, std::vector<std::string>& out) {
    const CRect r = view->getViewSize();
    const auto* control = dynamic_cast<const platform::gui::CControl*>(view);
    char line[320];
    std::snprintf(line, sizeof line, "%d %s %lld,%lld,%lld,%lld %d %d", depth, typeid(*view).name(),
                  static_cast<long long>(r.left), static_cast<long long>(r.top), static_cast<long long>(r.right),
                  static_cast<long long>(r.bottom), view->isVisible() ? 1 : 0, control ? int(control->getTag()) : 0);
    out.push_back(line);
    if (const auto* c = dynamic_cast<const CViewContainer*>(view))
        for (int32_t i = 0; i < c->getNbViews(); ++i) cycles_tree_lines(c->getView(i), depth + 1, out);
}

void cycles_views(CView* view, std::vector<CView*>& out) {
    out.push_back(view);
    if (auto* c = dynamic_cast<CViewContainer*>(view))
        for (int32_t i = 0; i < c->getNbViews(); ++i) cycles_views(c->getView(i), out);
}

std::string cycles_name_of(const CView* view) {
    const auto* control = dynamic_cast<const platform::gui::CControl*>(view);
    char text[256];
    std::snprintf(text, sizeof text, "%s (tag %d)", typeid(*view).name(), control ? int(control->getTag()) : 0);
    return text;
}

// What an opening holds at rest. Every view of the tree is held by its container and by the
// master controls that link it, and by nothing else, so the close that lets go of the frame
// ends every one of them; the menu models the option menus show (but for the two the editor
// shares over openings) get a reference of the test's, which must be the last one left after
// the close.
class cycles_holdings {
public:
    void take(CVSTEffectEditor& editor) {
        std::vector<CView*> all;
        cycles_views(editor.getFrame(), all);
        view_count_ = all.size();
        std::map<const CView*, int32_t> expected;
        for (CView* v : all) {
            ++expected[v];
            if (auto* master = dynamic_cast<VST::Controls::CVSTMasterControl*>(v))
                for (const platform::gui::CControl* linked : master->get_linked()) ++expected[linked];
        }
        std::set<platform::option_menu::menu*> menus_seen;
        const platform::option_menu::menu* automation = editor.shared_menus.get_automation_options();
        const platform::option_menu::menu* layer_options = editor.shared_menus.get_layer_options();
        for (CView* v : all) {
            if (v->getNbReference() != expected[v]) held_.push_back(std::string("view ").append(cycles_name_of(v)));
            auto* menu_control = dynamic_cast<VST::Controls::dynamic_option_menu_ex*>(v);
            platform::option_menu::menu* m = menu_control ? menu_control->get_menu() : nullptr;
            if (m && m != automation && m != layer_options && menus_seen.insert(m).second) menus_.emplace_back(m);
        }
    }
    std::size_t view_count() const { return view_count_; }
    std::size_t menu_count() const { return menus_.size(); }
    // The views held by more than their container at rest, and the menus still held by others
    // after the close; the test's references go.
    std::vector<std::string> release() {
        std::vector<std::string> held = std::move(held_);
        for (const memory::intrusive_ptr<platform::option_menu::menu>& m : menus_) {
            const platform::option_menu::menu& menu = *m;
            if (menu.get_reference_count() != 1) held.push_back(std::string("menu ").append(typeid(menu).name()));
        }
        menus_.clear();
        return held;
    }

private:
    std::size_t view_count_ = 0;
    std::vector<std::string> held_;
    std::vector<memory::intrusive_ptr<platform::option_menu::menu>> menus_;
};

// Bitmaps some other holder than the process's cache still references.
std::vector<int32_t> cycles_bitmaps_held_elsewhere(const quendel::skin::catalogue& skin) {
    VST::Controls::bitmap_cache& cache = VST::Controls::bitmap_cache::process_wide();
    std::vector<int32_t> held;
    for (const quendel::skin::bitmap_entry& b : skin.bitmaps())
        if (platform::gui::CBitmap* bitmap = cache.get(uint32_t(b.number)); bitmap && bitmap->getNbReference() != 1)
            held.push_back(b.number);
    return held;
}

class WholeEditorCycles : public ::testing::Test, public update_editor {
protected:
    WholeEditorCycles() {
        // A layer with sections, selected, so that the layer pages show it.
        add_layer_with_sections(2, 1);
        platform::gui::set_window_port_factory(&cycles_port_factory);
    }
    ~WholeEditorCycles() override { platform::gui::set_window_port_factory(nullptr); }

    bool open_editor() { return dispatch(effEditOpen, 0, 0, &host_window) == 1 && editor->is_editor_open(); }
    void idle_three_times() {
        for (int i = 0; i < 3; ++i) {
            driver.advance_ms(50);
            dispatch(effEditIdle);
        }
    }
    int64_t automation_references() const {
        return editor->shared_menus.get_automation_options()->get_reference_count();
    }
    // Everything that can still reach an editor's view or listener after its closing is asked
    // to: the host's parameters and idle, a state the host restores (the plug-in's events to
    // its editor), the slice notifications, a logbook message.
    void poke_after_close() {
        for (int32_t tag : CVSTEffectEditor::parameter_tags) editor->setParameter(tag, 0.5f);
        dispatch(effEditIdle);
        void* data = nullptr;
        const intptr_t size = dispatch(effGetChunk, 0, 0, &data);
        const std::string state(static_cast<const char*>(data), std::size_t(size));
        EXPECT_EQ(dispatch(effSetChunk, 0, intptr_t(state.size()), const_cast<char*>(state.data())), 1);
        dsp::sampler::layer_audio* layer = in_engine_section(engine(), [&] { return current().get_selected_layer(); });
        VST::quendel::saro_slice::post_changed(layer, 0, -1);
        VST::quendel::saro_slice::post_pad_pressed(layer, 0);
        err::log("after the close", err::log_level_error, err::log_file_and_console);
    }

    int host_window = 0;  // its address stands in for the host's window
};

TEST_F(WholeEditorCycles, AHundredOpeningsLeaveNothingBehindAndBuildTheSameTree) {
    const quendel::skin::catalogue skin = quendel::skin::catalogue::load(OBERLUNE_SKIN_CATALOGUE);
    const int64_t automation_before = automation_references();
    std::vector<std::string> first_tree;
    std::size_t heap_after_first = 0;
    int descriptors_after_first = 0;
    std::size_t heap_now = 0;
    int descriptors_now = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(open_editor());
        idle_three_times();
        EXPECT_EQ(cycles_live_ports, 1);
        // The whole table, the whole tree, and the same of both at every opening.
        ASSERT_EQ(editor->controls.size(), 991u);
        std::vector<std::string> tree;
        cycles_tree_lines(editor->getFrame(), 0, tree);
        if (cycle == 0) {
            first_tree = tree;
            EXPECT_GT(tree.size(), 800u);
        } else {
            ASSERT_EQ(tree, first_tree) << "the opening built another tree";
        }
        const bool checked = cycle == 0 || cycle == 99;
        cycles_holdings held;
        if (checked) held.take(*editor);
        dispatch(effEditClose);

        EXPECT_FALSE(editor->is_editor_open());
        EXPECT_EQ(editor->getFrame(), nullptr);
        EXPECT_TRUE(editor->controls.empty());
        EXPECT_EQ(automation_references(), automation_before);
        if (checked) {
            EXPECT_GT(held.view_count(), 700u);
            EXPECT_GT(held.menu_count(), 10u);
            EXPECT_EQ(held.release(), std::vector<std::string>{});
            // Every view went, and with them every reference of a picture but the cache's.
            EXPECT_EQ(cycles_bitmaps_held_elsewhere(skin), std::vector<int32_t>{});
            // The kept views and the scroll bars' listeners point nowhere.
            for (const void* kept :
                 {static_cast<const void*>(editor->main_view), static_cast<const void*>(editor->root_container),
                  static_cast<const void*>(editor->layer_edit_view), static_cast<const void*>(editor->page_tabs),
                  static_cast<const void*>(editor->module_rack), static_cast<const void*>(editor->section_effects),
                  static_cast<const void*>(editor->channel_strips), static_cast<const void*>(editor->module_listener.rack),
                  static_cast<const void*>(editor->effect_listener.owner),
                  static_cast<const void*>(editor->modulation_listener.view),
                  static_cast<const void*>(editor->mixer_listener.view),
                  static_cast<const void*>(editor->audio_editor_zone.zone.get())})
                EXPECT_EQ(kept, nullptr);
        }
        if (cycle == 99) {
            heap_now = cycles_heap_in_use();
            descriptors_now = cycles_open_descriptors();
            poke_after_close();
        }
        EXPECT_EQ(cycles_live_ports, 0) << "a window outlived its editor";
        if (cycle == 0) {
            // What the first cycle settled (the pictures, the pools, the logbook's file) stays;
            // the cycles after it add nothing.
            heap_after_first = cycles_heap_in_use();
            descriptors_after_first = cycles_open_descriptors();
        }
    }
    std::printf("heap in use after the first cycle %zu bytes, after the hundredth %zu; %d descriptors\n",
                heap_after_first, heap_now, descriptors_now);
    EXPECT_EQ(descriptors_now, descriptors_after_first);
    EXPECT_LT(heap_now, heap_after_first + 256 * 1024)
        << "heap in use grew from " << heap_after_first << " to " << heap_now << " bytes";
}

// ---- the opening while the audio thread renders ---------------------------------------------

// A held note of a constant sample: every block the engine renders sounds, and only a block
// that met an edit holding the engine comes out silent.
class WholeEditorOpeningWhileRendering : public ::testing::Test, public update_editor {
protected:
    // A minute of sound: far longer than any opening takes, at a block a millisecond.
    static constexpr int64_t frames = 44100 * 60;
    static constexpr int32_t block = 64;

    WholeEditorOpeningWhileRendering() : data_(std::size_t(frames), 0.5f) {
        channels_[0] = data_.data();
        source_ = std::make_unique<audio::static_buffer_sample_source>(channels_, frames, 1, 0, 44100.0f);
        dsp::sampler::layer_audio* layer = add_layer();
        dsp::sampler::zone_settings s;
        s.key_low = 0;
        s.key_high = 127;
        s.root_key = 60;
        s.play_mode = dsp::sampler::zone::play_sample;
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source_.get(), nullptr, "constant")));
        }
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
    }
    // The plug-in goes first: its zone holds the sample, whose frames are the test's.
    ~WholeEditorOpeningWhileRendering() override {
        dispatch(effClose);
        plugin = nullptr;
    }

    std::vector<float> data_;
    float* channels_[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source_;
};

TEST_F(WholeEditorOpeningWhileRendering, TheAudioThreadNeverWaitsOnTheConstruction) {
    std::atomic<bool> stop{false};
    std::atomic<bool> sounding{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> silent_while_opening{0};
    std::atomic<bool> opening{false};
    std::thread audio([&] {
        std::vector<float> left(block), right(block);
        float* outputs[2] = {left.data(), right.data()};
        while (!stop.load()) {
            const bool during = opening.load();
            plugin->processReplacing(nullptr, outputs, block);
            bool silent = true;
            for (int32_t i = 0; i < block; ++i) silent = silent && left[std::size_t(i)] == 0.0f;
            if (!silent) sounding.store(true);
            if (silent && sounding.load() && during && opening.load()) silent_while_opening.fetch_add(1);
            blocks.fetch_add(1);
            // About a host's pace: 64 frames are 1.45 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The note through the host's MIDI, from this thread as a host's sequencer sends it.
    engine().receive_midi(0, midi::midi_message(0x90, 60, 100, 0, 0));
    ASSERT_TRUE(test_support::eventually([&] { return sounding.load(); })) << "the note never sounded";

    // At the end of the construction, inside the opening, the audio thread must go on
    // rendering: the construction holds no engine lock while it waits here.
    bool went_on = false;
    editor->construction_areas.push_back([&](VST::quendel::construction_plan&) {
        const int64_t at = blocks.load();
        went_on = test_support::eventually([&] { return blocks.load() >= at + 20; });
    });
    opening.store(true);
    int host_window = 0;
    const bool opened = dispatch(effEditOpen, 0, 0, &host_window) == 1;
    opening.store(false);
    stop.store(true);
    audio.join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(editor->is_editor_open());
    EXPECT_TRUE(went_on) << "the audio thread stood still during the construction";
    EXPECT_EQ(silent_while_opening.load(), 0) << "blocks met the opening holding the engine";
    dispatch(effEditIdle);
    dispatch(effEditClose);
}

} // namespace
