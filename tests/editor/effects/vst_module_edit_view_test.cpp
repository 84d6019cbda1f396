// The VST slot's panel over a real slot: every attach shows the new plug-in's name and
// availability at the next idle pass, and the panel's idle passes, its editor button and a
// loader thread swapping the plug-in meet only in the slot's published view and its editor lock
// (run under ThreadSanitizer; OBERLUNE_VST_SLOT_RACE_ROUNDS sets the swaps).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test_temp_folder.h"
#include "controls/buttons.h"
#include "controls/text_edit.h"
#include "editor/effects/vst_module_edit_view.h"
#include "effect_view_rig.h"
#include "vsthost/vst_library_pool.h"
#include "vsthost/vst_master.h"

namespace {

using dsp::sampler::vst_dsp_fx_module;
using VST::quendel::vst_module_edit_view;

// The window host of these tests: opening asks the plug-in for its name, as an editor window
// reaches the plug-in, so a plug-in freed under it shows; it remembers the instance it shows.
class recording_windows : public dsp::sampler::obl_gui_vst_fx_gui {
public:
    void open(vst::vst_plugin& plugin) override {
        std::string name;
        plugin.get_effect_name(name);
        std::lock_guard<std::mutex> hold(lock_);
        shown_ = &plugin;
        ++opened;
    }
    void close(vst::vst_plugin& plugin) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (shown_ == &plugin) shown_ = nullptr;
    }
    bool is_open(const vst::vst_plugin* identity) const override {
        std::lock_guard<std::mutex> hold(lock_);
        return identity && identity == shown_;
    }
    void resize(vst::vst_plugin&, int32_t, int32_t) override {}
    void close_window() override {
        std::lock_guard<std::mutex> hold(lock_);
        shown_ = nullptr;
    }
    bool has_window() const override {
        std::lock_guard<std::mutex> hold(lock_);
        return shown_ != nullptr;
    }
    std::atomic<int> opened{0};

private:
    mutable std::mutex lock_;
    const vst::vst_plugin* shown_ = nullptr;
};

// The plug-ins a slot can hold here: the test instrument and effect, and Debian's dpf effects
// where they are installed (the pair a review swapped).
struct slot_plugins {
    slot_plugins() {
        const std::string root = temp.folder("VST Plug-Ins");
        std::filesystem::copy_file(OBERLUNE_TEST_SINE, std::filesystem::path(root) / "test_sine.so");
        std::filesystem::copy_file(OBERLUNE_TEST_EFFECT_STEREO, std::filesystem::path(root) / "test_effect.so");
        for (const char* dpf : {"3BandEQ-vst.so", "PingPongPan-vst.so"})
            if (std::filesystem::exists(std::string("/usr/lib/vst/") + dpf))
                std::filesystem::create_symlink(std::string("/usr/lib/vst/") + dpf, std::filesystem::path(root) / dpf);
        pool.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
        pool.load(files::filepath(root));
        for (const vst::vst_plugin_info& info : pool.get_items()) ids.push_back(info.unique_id);
    }
    testing_support::temp_folder temp;
    vst::vst_library_pool pool{nullptr};
    vst::vst_master master;
    std::vector<int32_t> ids;
};

using slot_rig = effect_test::effect_view_rig<vst_module_edit_view, vst_dsp_fx_module>;

std::unique_ptr<vst_dsp_fx_module> slot_of(slot_plugins& p, recording_windows& windows, int32_t id) {
    return std::make_unique<vst_dsp_fx_module>("vst fx", 0, dsp::sampler::fx_open, &p.master, &p.pool, &windows, id,
                                               0, "", "");
}

TEST(VstSlotPanel, EveryAttachShowsItsPluginAtTheNextIdlePass) {
    slot_plugins plugins;
    ASSERT_GE(plugins.ids.size(), 2u);
    recording_windows windows;
    const int32_t sine = VST_FOUR_CC('O', 'l', 'T', 's');
    const int32_t effect = VST_FOUR_CC('O', 'l', 'E', '0');
    slot_rig rig(slot_of(plugins, windows, sine));
    ASSERT_NE(rig.view, nullptr);
    EXPECT_EQ(rig.view->get_name_field()->get_text(), "Oberlune Test Sine");
    const struct {
        const char* what;
        int32_t id;
        const char* name;
        const char* shown;
        bool available;
    } rows[] = {
        {"the effect", effect, "", "Oberlune Test Effect", true},
        {"the instrument under a name of its own", sine, "My Sine", "My Sine", true},
        {"a plug-in no longer listed", VST_FOUR_CC('g', 'o', 'n', 'e'), "", "unknown", false},
        {"the effect again", effect, "", "Oberlune Test Effect", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        try {
            rig.module->attach(r.id, r.name, "");
        } catch (const err::exception&) {
            EXPECT_STREQ(r.shown, "unknown");
        }
        rig.idle(2);
        EXPECT_EQ(rig.view->get_name_field()->get_text(), r.shown);
        EXPECT_EQ(rig.view->shows_available(), r.available);
    }
    // The editor button opens the plug-in now in the slot, and follows the window.
    rig.click(vst_module_edit_view::tag_editor);
    rig.idle();
    EXPECT_EQ(windows.opened.load(), 1);
    EXPECT_EQ(rig.view->get_editor_button()->getValue(), 1.0f);
    // Another plug-in attached closes the editor of the old one.
    rig.module->attach(sine, "", "");
    rig.idle();
    EXPECT_EQ(rig.view->get_editor_button()->getValue(), 0.0f);
    EXPECT_EQ(rig.view->get_name_field()->get_text(), "Oberlune Test Sine");
}

// A loader thread swaps the plug-ins of an open panel while the GUI thread idles the panel and
// presses its editor button: no plug-in is reached after it went, no field is read while it is
// rewritten, and the panel ends showing the last plug-in attached.
TEST(VstSlotPanel, APluginSwappedOnALoaderThreadUnderAnOpenPanel) {
    slot_plugins plugins;
    ASSERT_GE(plugins.ids.size(), 2u);
    recording_windows windows;
    slot_rig rig(slot_of(plugins, windows, plugins.ids[0]));
    ASSERT_NE(rig.view, nullptr);
    const char* rounds_text = std::getenv("OBERLUNE_VST_SLOT_RACE_ROUNDS");
    const int rounds = rounds_text ? std::max(1, std::atoi(rounds_text)) : 40;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < rounds; ++i) {
            try {
                rig.module->attach(plugins.ids[std::size_t(i) % plugins.ids.size()], "", "");
            } catch (const err::exception&) {
            }
        }
        done.store(true, std::memory_order_release);
    });
    int passes = 0;
    while (!done.load(std::memory_order_acquire) || passes < 10) {
        rig.idle();
        if (++passes % 3 == 0) rig.click(vst_module_edit_view::tag_editor);
    }
    loader.join();
    rig.idle(2);
    const std::string last = rig.module->get_display_name();
    EXPECT_FALSE(last.empty());
    EXPECT_EQ(rig.view->get_name_field()->get_text(), last);
    EXPECT_TRUE(rig.view->shows_available());
}

} // namespace
