#pragma once
// Preset folders for the menu tests: factory content, the user's documents and library folders
// below one temporary folder, file access over them, a fake library list, and a real engine
// with one selected layer. Pop-ups are answered by label path; alerts, save panels and the
// pasteboard are the scripted back-end's.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_access.h"
#include "base/files/library_list.h"
#include "base/strings/conversions.h"
#include "base/test_temp_folder.h"
#include "controls/option_menu.h"
#include "controls/vst_control.h"
#include "editor/int_menu_rows.h"
#include "editor/menus/preset_files.h"
#include "engine/engine_settings_fixture.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"

namespace preset_test {

class fake_libraries : public files::library_list {
public:
    std::vector<files::library_entry> entries;

    std::optional<files::library_entry> find_by_guid(const std::string& guid) const override {
        for (const auto& e : entries)
            if (strings::equal_no_case(e.guid, guid)) return e;
        return std::nullopt;
    }
    std::optional<files::library_entry> find_by_name(const std::string& name) const override {
        for (const auto& e : entries)
            if (strings::equal_no_case(e.name, name)) return e;
        return std::nullopt;
    }
    std::vector<files::library_entry> get_valid_libraries() const override { return entries; }
};

using test_support::one_stereo_output;

// The editor's side of the numbered messages: which arrived, in order.
class recording_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        messages.push_back(id);
        return 0;
    }
    std::vector<int32_t> messages;
};

class preset_fixture {
public:
    preset_fixture() {
        tmp.folder("base");
        tmp.folder("home");
        files = std::make_unique<files::file_access>(files::filepath(tmp / "base"), files::filepath(tmp / "home"),
                                                      files::filepath(), files::filepath(), files::filepath(),
                                                      files::filepath(), &libraries);
        layer = engine.new_layer();
    }
    preset_fixture(const preset_fixture&) = delete;
    preset_fixture& operator=(const preset_fixture&) = delete;

    VST::quendel::preset_sources sources() { return {files.get(), &libraries}; }

    // A library whose URLs start with its guid, folder "lib-<guid>".
    std::string add_library(const std::string& name, const std::string& guid) {
        const std::string folder = tmp.folder("lib-" + guid);
        libraries.entries.push_back({name, guid, files::filepath(folder), guid});
        return folder;
    }
    std::string file(const std::string& relative, const std::string& bytes = "x") { return tmp.file(relative, bytes); }
    std::string folder(const std::string& relative) { return tmp.folder(relative); }
    void link(const std::string& target, const std::string& relative) {
        std::filesystem::create_directory_symlink(target, tmp / relative);
    }
    void fifo(const std::string& relative) { ::mkfifo((tmp / relative).c_str(), 0600); }

    // The menu as the user sees it when it opens (the pop-up is dismissed).
    std::string shown(platform::option_menu::menu& m) {
        frame.responder.dismiss();
        m.popup(frame.frame, {});
        return frame.responder.last_menu();
    }
    // Opens the menu and chooses the entry; false when nothing was chosen.
    bool choose(platform::option_menu::menu& m, const std::string& label_path) {
        frame.responder.choose(label_path);
        return m.popup(frame.frame, {});
    }

    // What the scripted alerts said, one entry each.
    std::vector<std::string> alert_texts() {
        std::vector<std::string> out;
        for (const auto& a : frame.responder.alerts_asked()) out.push_back(a.title + ": " + a.message);
        return out;
    }

    testing_support::temp_folder tmp;
    recording_listener listener;
    fake_libraries libraries;
    std::unique_ptr<files::file_access> files;
    sampler_engine engine{one_stereo_output(), 44100.0f, {}};
    dsp::sampler::layer_audio* layer = nullptr;
    editor_test::popup_frame frame;
};

} // namespace preset_test
