#pragma once
// The shared layer menu over temporary factory, library and user folders: the menu made once
// the test has written its files, its pop-up answered by the menu responder, the scripted
// back-end answering the questions and dialogs, and a listener that records the menu's events.
// The engine hosts plug-ins through the fixture's own plug-in list.
#include "editor/mapping/layer_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/test_temp_folder.h"
#include "controls/vst_control.h"
#include "editor/core/editor_fixture.h"
#include "editor/int_menu_rows.h"
#include "editor/menus/menu_review.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "plugin/global_settings.h"
#include "plugin/hd_access.h"
#include "plugin/layer_patch.h"
#include "plugin/modal_dialogs.h"
#include "plugin/oberlune_libraries.h"
#include "vsthost/vst_library_pool.h"
#include "vsthost/vst_master.h"

namespace layer_menu_test {

using VST::quendel::layer_options_ex;
using strings_list = std::vector<std::string>;

constexpr int32_t begins = layer_options_ex::event_replace_begins;
constexpr int32_t ends = layer_options_ex::event_replace_ends;
constexpr int32_t store_panel = layer_options_ex::event_store_panel;
constexpr int32_t written = layer_options_ex::event_layer_written;
constexpr const char* moved_text =
    "Holvo Oberlune: Looks like this file has recently been moved or deleted. Please rebuild the menu and choose "
    "another file to load.\n";

class event_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        events.push_back(id);
        return 0;
    }
    std::vector<int32_t> events;
};

// The engine's services: its layers host plug-ins of the given list.
inline sampler_engine::services hosting(vst::vst_master& master, vst::vst_library_pool& plugins) {
    sampler_engine::services s;
    s.host.plugin_host = &master;
    s.host.plugin_libraries = &plugins;
    return s;
}

using test_support::one_stereo_output;

// A layer file's bytes: a layer of that name as the writer stores it.
inline std::string layer_bytes(const std::string& name) {
    dsp::sampler::layer_audio layer(name, 0);
    std::string out;
    patch_files::create_layer_chunk(out, layer);
    return out;
}

// Factory content, the user's folder, library folders and the libraries' user folders below
// one temporary folder; the menu made once the test has written its files.
class fixture {
public:
    fixture() {
        for (const char* f : {"base/layers", "home/layers", "libs", "libhome", "libprefs"}) tmp.folder(f);
        settings.user_folder = tmp / "home";
    }
    fixture(const fixture&) = delete;
    fixture& operator=(const fixture&) = delete;

    std::string file(const std::string& relative, const std::string& bytes = "x") { return tmp.file(relative, bytes); }
    std::string layer_file(const std::string& relative, const std::string& name = "stored") {
        return tmp.file(relative, layer_bytes(name));
    }
    void link(const std::string& target, const std::string& relative) {
        std::filesystem::create_symlink(target, tmp / relative);
    }
    dsp::sampler::layer_audio* add_layer() { return engine.new_layer(); }

    layer_options_ex& make(const std::string& filter = std::string()) {
        libraries = std::make_unique<quendel::settings::oberlune_libraries>(
            files::filepath(tmp / "libprefs"), std::vector<files::filepath>{files::filepath(tmp / "libs")},
            files::filepath(tmp / "libhome"));
        libraries->read();
        access = std::make_unique<files::file_access>(files::filepath(tmp / "base"), files::filepath(tmp / "home"),
                                                      files::filepath(tmp / "libhome"), files::filepath(),
                                                      files::filepath(), files::filepath(), libraries.get());
        VST::quendel::layer_menu_sources sources;
        sources.files = access.get();
        sources.libraries = libraries.get();
        sources.hd = &hd;
        sources.plugins = &plugins;
        menu = memory::intrusive_ptr<layer_options_ex>(new layer_options_ex(sources, nullptr, engine, &listener,
                                                                            filter, 0));
        if (scripted_program_dialog) menu->program_dialog = [this](save_program_info& info) { program_dialog(info); };
        return *menu;
    }

    // The menu as the pop-up shows it (dismissed).
    std::string shown() {
        frame.responder.dismiss();
        menu->popup(frame.frame, {});
        return frame.responder.last_menu();
    }
    bool choose(const std::string& label_path) {
        frame.responder.choose(label_path);
        return menu->popup(frame.frame, {});
    }
    // The factory and user lists with their lines: from after "my favorites" to the line before
    // "VST Instruments" (nothing when both are empty).
    std::string layer_lists() {
        const std::string all = shown();
        const std::size_t title = std::min(all.find(" my favorites >"), all.find(" my favorites (disabled) >"));
        std::size_t from = all.find('\n', title) + 1;
        while (from < all.size() && all[from] == ' ') from = all.find('\n', from) + 1;
        const std::size_t to = all.find("-----\n[ ] VST Instruments");
        return all.substr(from, to - from);
    }
    // One top-level submenu with its children.
    std::string submenu(const std::string& title_line) {
        const std::string all = shown();
        const std::size_t from = all.find(title_line + "\n");
        if (from == std::string::npos) return std::string("(no ") + title_line + ")";
        std::size_t to = all.find('\n', from) + 1;
        while (to < all.size() && all[to] == ' ') to = all.find('\n', to) + 1;
        return all.substr(from, to - from);
    }
    strings_list alerts() {
        strings_list out;
        for (const auto& a : frame.responder.alerts_asked()) out.push_back(a.title + ": " + a.message);
        return out;
    }
    void answer_alert(int button) { frame.responder.queue_alert_answer(button); }
    void answer_save(const std::string& path) { frame.responder.queue_file_dialog_answer({true, {path}}); }
    void cancel_dialog() { frame.responder.queue_file_dialog_answer({false, {}}); }
    int count(int32_t event) const { return int(std::count(listener.events.begin(), listener.events.end(), event)); }

    // The save-as-MIDI-program dialog as a person fills it: each opening is recorded with
    // the values it showed and takes the next typed values; none left is Cancel.
    struct typed_program {
        std::string name;
        int32_t bank = 0;
        int32_t program = 0;
    };
    void program_dialog(save_program_info& info) {
        opened.push_back({info.name, info.bank, info.program});
        info.confirmed = !typed.empty();
        if (typed.empty()) return;
        info.name = typed.front().name;
        info.bank = typed.front().bank;
        info.program = typed.front().program;
        typed.pop_front();
    }
    bool scripted_program_dialog = true;
    std::deque<typed_program> typed;
    std::vector<typed_program> opened;

    testing_support::temp_folder tmp;
    quendel::settings::global_settings settings;
    hd_access hd{settings};
    vst::vst_library_pool plugins{nullptr};
    vst::vst_master master;
    std::unique_ptr<quendel::settings::oberlune_libraries> libraries;
    std::unique_ptr<files::file_access> access;
    sampler_engine engine{one_stereo_output(), 44100.0f, hosting(master, plugins)};
    event_listener listener;
    memory::intrusive_ptr<layer_options_ex> menu;
    editor_test::popup_frame frame;
};

// A plug-in file the list takes (it is never opened here).
inline std::string plugin_entry(fixture& f, const std::string& name, const std::string& path, int id, int category,
                         bool enabled) {
    const std::string file = f.tmp.file(std::string("plugins/") + std::to_string(id) + ".so", "");
    return std::string("[") + name + "]\r\npath = " + path + "\r\nfilepath = " + file + "\r\nunique id = " + std::to_string(id) +
           "\r\nvendor = us\r\ncategory = " + std::to_string(category) + "\r\nenabled = " + (enabled ? "yes" : "no") +
           "\r\n";
}

} // namespace layer_menu_test
