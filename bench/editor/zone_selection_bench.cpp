// The zone selection event with 2000 zones selected whose every field differs (a rubber band
// over a whole layer), against a full redraw of the 898 x 765 frame in the same run. The
// target: at most one full redraw, so that a rubber-band selection stays fluid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "editor/core/vst_effect_editor.h"
#include "engine/layer_audio.h"
#include "engine/multi.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "plugin/vst_effect.h"
#include "voice/zone.h"
#include "voice/zone_sample.h"

namespace {

constexpr int32_t selection_bench_zones = 2000;

std::string selection_bench_folder() {
    char text[96];
    std::snprintf(text, sizeof text, "oberlune-zone-selection-bench-%lld", static_cast<long long>(getpid()));
    return text;
}

intptr_t selection_bench_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

// Every zone selected, every compared field different from the first zone's.
void selection_bench_fill(dsp::sampler::layer_audio& layer) {
    for (int32_t z = 0; z < selection_bench_zones; ++z) {
        dsp::sampler::zone_settings s;
        s.root_key = z % 128;
        s.key_low = z % 100;
        s.key_high = std::min(127, z % 100 + 1 + z % 20);
        s.velocity_low = z % 60;
        s.velocity_high = 64 + z % 60;
        s.volume_db = -float(z % 50);
        s.pan = float(z % 200) - 100.0f;
        s.pitch = float(z % 40) * 0.25f;
        s.fade_high = z % 30;
        s.fade_low = z % 25;
        s.fade_high_curve = float(z % 90);
        s.fade_low_curve = -float(z % 90);
        s.flags = dsp::sampler::zone::flag_selected;
        dsp::sampler::zone made(s, dsp::sampler::zone_sample(nullptr, nullptr, "bench"));
        made.sample().tempo().set(float(60 + z % 100));
        layer.add_zone(made);
    }
}

struct selection_instance {
    selection_instance() {
        folder = std::filesystem::temp_directory_path() / selection_bench_folder();
        for (const char* name : {"prefs", "logs", "content", "docs"}) std::filesystem::create_directories(folder / name);
        setenv("OBERLUNE_PREFS_DIR", (folder / "prefs").c_str(), 1);
        setenv("OBERLUNE_LOG_DIR", (folder / "logs").c_str(), 1);
        setenv("OBERLUNE_CONTENT_DIR", (folder / "content").c_str(), 1);
        setenv("OBERLUNE_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        plugin = new App::CVSTEffect(&selection_bench_host);
        plugin->get_engine().get_project().get_selected_multi().deselect_all_layers();
        dsp::sampler::layer_audio* layer = plugin->get_engine().new_layer();
        layer->set_selected(true);
        selection_bench_fill(*layer);
        editor = std::make_unique<CVSTEffectEditor>(plugin);
        editor->open(&window);
    }
    ~selection_instance() {
        editor->close();
        editor.reset();
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    App::CVSTEffect* plugin = nullptr;
    std::unique_ptr<CVSTEffectEditor> editor;
    int window = 0;
};

selection_instance& selection_shared() {
    static selection_instance i;
    return i;
}

void BM_zone_selection_event(benchmark::State& state) {
    selection_instance& i = selection_shared();
    if (!i.editor->is_editor_open()) state.SkipWithError("the editor did not open");
    if (!lookup_selected_layer(i.plugin->get_engine())) state.SkipWithError("no layer is selected");
    for (auto _ : state) i.editor->message(0x10000, nullptr);
}
BENCHMARK(BM_zone_selection_event)->Unit(benchmark::kMicrosecond);

// The reference: every view of the frame drawn into its picture.
void BM_selection_full_redraw_reference(benchmark::State& state) {
    selection_instance& i = selection_shared();
    if (!i.editor->is_editor_open()) state.SkipWithError("the editor did not open");
    platform::gui::CFrame* frame = i.editor->getFrame();
    auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
    for (auto _ : state) {
        port->image()->setOffset(platform::gui::CPoint());
        port->image()->resetClipRect();
        frame->drawRect(port->image(), frame->getViewSize());
    }
}
BENCHMARK(BM_selection_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
