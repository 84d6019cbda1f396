// Opening and closing Oberlune's editor on the headless port, and an idle pass with nothing
// changed, each against a full redraw of the 898 x 765 frame in the same run: the reference
// the two are reported against (the idle pass under 2 % of it; the opening against the host's
// patience of 150 ms, measured again once every control is built).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "editor/core/vst_effect_editor.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "plugin/vst_effect.h"

namespace {

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

// One plug-in instance with a selected layer and its editor, state in a temporary folder.
struct instance {
    instance() {
        folder = std::filesystem::temp_directory_path() / ("oberlune-editor-bench-" + std::to_string(getpid()));
        for (const char* name : {"prefs", "logs", "content", "docs"}) std::filesystem::create_directories(folder / name);
        setenv("OBERLUNE_PREFS_DIR", (folder / "prefs").c_str(), 1);
        setenv("OBERLUNE_LOG_DIR", (folder / "logs").c_str(), 1);
        setenv("OBERLUNE_CONTENT_DIR", (folder / "content").c_str(), 1);
        setenv("OBERLUNE_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        plugin = new App::CVSTEffect(&host);
        plugin->get_engine().new_layer();
        editor = std::make_unique<CVSTEffectEditor>(plugin);
    }
    ~instance() {
        editor.reset();
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    bool open() { return editor->open(&window); }

    std::filesystem::path folder;
    App::CVSTEffect* plugin = nullptr;
    std::unique_ptr<CVSTEffectEditor> editor;
    int window = 0;  // its address stands in for the host's window
};

instance& shared() {
    static instance i;
    return i;
}

// The first opening of the process: the skin's pictures load with it.
void BM_first_open(benchmark::State& state) {
    instance& i = shared();
    for (auto _ : state)
        if (!i.open()) state.SkipWithError("the editor did not open");
    i.editor->close();
}
BENCHMARK(BM_first_open)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_open_and_close(benchmark::State& state) {
    instance& i = shared();
    for (auto _ : state) {
        if (!i.open()) state.SkipWithError("the editor did not open");
        i.editor->close();
    }
}
BENCHMARK(BM_open_and_close)->Unit(benchmark::kMillisecond);

void BM_idle_pass_nothing_changed(benchmark::State& state) {
    instance& i = shared();
    if (!i.open() || !i.editor->is_editor_open()) state.SkipWithError("the editor did not open");
    for (int settle = 0; settle < 5; ++settle) i.editor->idle();
    for (auto _ : state) i.editor->idle();
    i.editor->close();
}
BENCHMARK(BM_idle_pass_nothing_changed)->Unit(benchmark::kMicrosecond);

// The reference: every view of the frame drawn into its picture.
void BM_full_redraw(benchmark::State& state) {
    instance& i = shared();
    i.open();
    platform::gui::CFrame* frame = i.editor->getFrame();
    auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
    for (auto _ : state) {
        port->image()->setOffset(platform::gui::CPoint());
        port->image()->resetClipRect();
        frame->drawRect(port->image(), frame->getViewSize());
    }
    i.editor->close();
}
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMicrosecond);

} // namespace
