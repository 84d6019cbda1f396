#pragma once
// What the editor benchmarks measure against: a plug-in instance made as a host makes it, with
// its folders in a temporary folder of its own, one selected layer filled by the benchmark, and
// the editor open on a headless frame; and the full redraw of that frame, the reference of the
// editor's own work in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "plugin/vst_effect.h"
#include "plugin_folders.h"

namespace editor_bench {

inline intptr_t bench_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

class open_editor_instance {
public:
    // folder_prefix names the temporary folder (with the process id after it).
    template <class Fill>
    open_editor_instance(const char* folder_prefix, Fill&& fill) {
        folder = bench_support::private_plugin_folders(folder_prefix);
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        plugin = new App::CVSTEffect(&bench_host);
        plugin->get_engine().get_project().get_selected_multi().deselect_all_layers();
        dsp::sampler::layer_audio* layer = plugin->get_engine().new_layer();
        layer->set_selected(true);
        fill(*layer);
        editor = std::make_unique<CVSTEffectEditor>(plugin);
        editor->open(&window);
    }
    ~open_editor_instance() {
        editor->close();
        editor.reset();
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    open_editor_instance(const open_editor_instance&) = delete;
    open_editor_instance& operator=(const open_editor_instance&) = delete;

    // False, with the benchmark skipped, when the editor did not open or no layer is selected.
    bool ready(benchmark::State& state) const {
        if (!editor->is_editor_open()) {
            state.SkipWithError("the editor did not open");
            return false;
        }
        if (!lookup_selected_layer(plugin->get_engine())) {
            state.SkipWithError("no layer is selected");
            return false;
        }
        return true;
    }
    // The reference: every view of the frame drawn into its picture.
    void full_redraw(benchmark::State& state) {
        if (!editor->is_editor_open()) state.SkipWithError("the editor did not open");
        platform::gui::CFrame* frame = editor->getFrame();
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        for (auto _ : state) {
            port->image()->setOffset(platform::gui::CPoint());
            port->image()->resetClipRect();
            frame->drawRect(port->image(), frame->getViewSize());
        }
    }

    std::filesystem::path folder;
    App::CVSTEffect* plugin = nullptr;
    std::unique_ptr<CVSTEffectEditor> editor;
    int window = 0;
};

} // namespace editor_bench
