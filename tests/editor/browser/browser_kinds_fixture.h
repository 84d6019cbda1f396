#pragma once
// A plug-in object (its engine, file access and libraries) over content, preferences and
// documents in a temporary folder, alerts answered by the scripted back-end, a frame on the
// headless port with a listener that records the editor's numbered events, and the files the
// browser kinds list, written by the project's own writers or generated here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "browser_test_kind.h"
#include "controls/browser_display_config.h"
#include "editor/browser/browser_display.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "modulation/midi_region_ex.h"
#include "plugin/layer_patch.h"
#include "plugin/layer_set_patch.h"
#include "plugin/project_patch.h"
#include "plugin/vst_effect.h"
#include "probe_bitmap.h"
#include "ui/scripted_back_end.h"
#include "voice/zone.h"

namespace kinds_test {

using strings_list = std::vector<std::string>;

inline std::string hex(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", id);
    return text;
}

// The editor's side: the numbered events in order, with what came with them; one of them may be
// made to throw, and a hook may act on one.
class event_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        events.push_back(hex(id));
        data_seen.push_back(data);
        if (on_event) on_event(id, data);
        if (id == throw_on) throw err::runtime_error("cannot clear audio editor for some unknown reason!");
        return 0;
    }
    std::vector<std::string> events;
    std::vector<void*> data_seen;
    int32_t throw_on = 0;
    std::function<void(int32_t, void*)> on_event;
};

inline constexpr quendel::browser_list_colours colours{
    {40, 46, 54, 255},    {30, 36, 43, 255}, {62, 106, 142, 255}, {201, 209, 218, 255},
    {244, 246, 248, 255}, {58, 68, 80, 255}, {42, 49, 58, 255},   {127, 139, 153, 255},
};

class kinds_fixture {
public:
    kinds_fixture() {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\nminimum mb ram to use = 0\r\n");
        plugin = new App::CVSTEffect(&gui_test::recording_host);
        driver.attach(frame);
    }
    ~kinds_fixture() {
        frame->forget();
        icons->forget();
        if (release_info) release_info();
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
    }
    kinds_fixture(const kinds_fixture&) = delete;
    kinds_fixture& operator=(const kinds_fixture&) = delete;

    // The information of a kind over the plug-in's file access and libraries, its first scan
    // done; it goes before the plug-in.
    template <class Info>
    Info& make_info(std::unique_ptr<Info>& held) {
        held = std::make_unique<Info>(files::filepath(tmp / "content"), global().get_file_access(),
                                      global().get_libraries(), engine());
        release_info = [&held] { held.reset(); };
        settle(*held);
        return *held;
    }
    template <class Info>
    void settle(Info& info) {
        EXPECT_TRUE(browser_test::wait_idle(info));
        info.rebuild_visible_list();
    }
    template <class Info>
    strings_list rows(Info& info) {
        settle(info);
        return browser_test::row_names(info);
    }
    template <class Display>
    Display& show(Display* made) {
        frame->addView(made);
        driver.idle();
        return *made;
    }

    // ---- files of the project's own writers ---------------------------------------------------------
    // A layer set of layers by name, with texts by index; the writer keeps text 0 as the set's name.
    std::string layer_set_bytes(const strings_list& layers, const std::map<std::size_t, std::string>& texts = {}) {
        const auto name = texts.find(0);
        dsp::sampler::multi set(name == texts.end() ? std::string("new layer set") : name->second, std::string(), 0,
                                0.0f, 0.0f, 440.0f, 0, engine().get_services().host);
        for (const std::string& name : layers) set.append_layer(std::make_unique<dsp::sampler::layer_audio>(name, 1));
        for (const auto& [index, text] : texts) set.get_info().set(index, text);
        std::string bytes;
        patch_files::create_layer_set_chunk(bytes, set);
        return bytes;
    }
    // A project of one layer set holding the layers, each with as many MIDI-file zones as asked.
    std::string project_bytes(const strings_list& layers, int zones = 0,
                              const std::map<std::size_t, std::string>& texts = {}) {
        project::values start;
        // The writer keeps text 0 as the project's name.
        const auto name = texts.find(0);
        start.name = name == texts.end() ? std::string("written") : name->second;
        project p(start, engine().get_settings(), engine().get_services().host);
        auto set = std::make_unique<dsp::sampler::multi>(engine().get_services().host);
        for (const std::string& name : layers) {
            auto layer = std::make_unique<dsp::sampler::layer_audio>(name, 1);
            for (int z = 0; z < zones; ++z) add_midi_zone(*layer, 60 + z);
            set->append_layer(std::move(layer));
        }
        p.append_multi(std::move(set));
        for (const auto& [index, text] : texts) p.get_info().set(index, text);
        std::string bytes;
        patch_files::create_project_chunk(bytes, p);
        return bytes;
    }
    static void add_midi_zone(dsp::sampler::layer_audio& layer, int32_t key) {
        dsp::sampler::zone_settings s;
        s.key_low = s.key_high = s.root_key = key;
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_zone(dsp::sampler::zone(s, midi::midi_region_ex(), nullptr));
    }

    // ---- the engine ---------------------------------------------------------------------------------
    sampler_engine& engine() { return plugin->get_engine(); }
    // Blocks of 64 frames, so that the layers take what they were sent.
    void render_blocks(int count) {
        AEffect* e = plugin->getAeffect();
        if (!running) {
            e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
            e->dispatcher(e, effSetBlockSize, 0, 64, nullptr, 0.0f);
            e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
            running = true;
        }
        std::vector<std::vector<float>> channels(std::size_t(e->numOutputs), std::vector<float>(64));
        std::vector<float*> outputs;
        for (std::vector<float>& c : channels) outputs.push_back(c.data());
        for (int i = 0; i < count; ++i) e->processReplacing(e, nullptr, outputs.data(), 64);
    }
    oberlune::global_data& global() { return plugin->get_global_data(); }
    dsp::sampler::multi& selected_set() { return engine().get_project().get_selected_multi(); }
    strings_list set_names() {
        strings_list names;
        selected_set().for_each_layer([&names](dsp::sampler::layer_audio& l) { names.push_back(l.get_name()); });
        return names;
    }
    // A new layer in the selected set; the only selected one when asked.
    dsp::sampler::layer_audio* add_layer(const std::string& name, bool selected = true) {
        if (selected) selected_set().deselect_all_layers();
        dsp::sampler::layer_audio* layer = engine().new_layer();
        layer->set_name(name);
        layer->set_selected(selected);
        // A layer the musician has not touched yet: the set carries no mark.
        selected_set().clear_modified();
        return layer;
    }
    strings_list alerts() {
        strings_list texts;
        for (const auto& a : ui.alerts_asked()) texts.push_back(a.message);
        return texts;
    }
    // The user's own folder ("com.files.home") and the factory content ("com.files.base").
    std::string home(const std::string& relative) {
        return global().get_file_access().get_file_reference_for_url("com.files.home").get_path() + "/" + relative;
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end ui_scope{ui};
    App::CVSTEffect* plugin = nullptr;
    gui_test::gui_driver driver;
    platform::gui::CFrame* frame = new platform::gui::CFrame(
        platform::gui::CRect(0, 0, 600, 600), std::make_unique<platform::gui::headless_port>(600, 600));
    event_listener listener;
    platform::gui::CBitmap* icons = gui_test::make_probe_bitmap(60, 30);
    std::function<void()> release_info;
    bool running = false;
};

} // namespace kinds_test
