#pragma once
// An Oberlune plug-in object (its engine, file access, libraries and recent layers) over
// content, preferences and documents in a temporary folder, alerts answered by the scripted
// back-end, and layer files written there by the project's own writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "browser_test_kind.h"
#include "editor/browser/layer_browser_info.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui_driver.h"
#include "plugin/layer_patch.h"
#include "plugin/vst_effect.h"
#include "ui/scripted_back_end.h"

namespace layer_test {

using strings_list = std::vector<std::string>;

class layer_fixture {
public:
    layer_fixture() {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\nminimum mb ram to use = 0\r\n");
        tmp.folder(layers);
        plugin = new App::CVSTEffect(&gui_test::recording_host);
        // The user's own layers start empty: the plug-in's "midi programs" folder goes.
        std::filesystem::remove_all(tmp / "docs/HOLVO/Oberlune/layers");
    }
    ~layer_fixture() {
        info.reset();
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
    }
    layer_fixture(const layer_fixture&) = delete;
    layer_fixture& operator=(const layer_fixture&) = delete;

    // A layer file with texts by index; the writer keeps text 0 as the layer's name.
    std::string write_layer(const std::string& relative, const std::map<std::size_t, std::string>& texts = {}) {
        return tmp.file(relative, layer_bytes(texts));
    }
    static std::string layer_bytes(const std::map<std::size_t, std::string>& texts = {}) {
        const auto name = texts.find(0);
        dsp::sampler::layer_audio layer(name == texts.end() ? std::string() : name->second, 1);
        for (const auto& [index, text] : texts) layer.get_info().set(index, text);
        std::string bytes;
        patch_files::create_layer_chunk(bytes, layer);
        return bytes;
    }

    // The browser over the plug-in's file access and libraries, its first scan done.
    quendel::layer_browser_info& make() {
        info = std::make_unique<quendel::layer_browser_info>(files::filepath(tmp / layers),
                                                              global().get_file_access(), global().get_libraries(),
                                                              engine());
        settle();
        return *info;
    }
    void settle() {
        EXPECT_TRUE(browser_test::wait_idle(*info));
        info->rebuild_visible_list();
    }
    strings_list rows() {
        settle();
        return browser_test::row_names(*info);
    }

    sampler_engine& engine() { return plugin->get_engine(); }
    oberlune::global_data& global() { return plugin->get_global_data(); }
    // A new layer in the selected set; the only selected one when asked.
    dsp::sampler::layer_audio* add_layer(bool selected = true) {
        if (selected) engine().get_project().get_selected_multi().deselect_all_layers();
        dsp::sampler::layer_audio* layer = engine().new_layer();
        layer->set_selected(selected);
        return layer;
    }

    // The factory content's layers: the home folder's holds the plug-in's own "midi programs".
    static constexpr const char* layers = "content/layers";
    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    platform::ui::scripted_back_end ui;
    platform::ui::scoped_back_end ui_scope{ui};
    App::CVSTEffect* plugin = nullptr;
    std::unique_ptr<quendel::layer_browser_info> info;
};

} // namespace layer_test
