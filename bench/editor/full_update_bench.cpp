// The full update of the whole editor for a layer of 64 sections and 512 zones with named
// custom controls (what a program change shows), against a full redraw of the 898 x 765 frame
// in the same run. The target: at most one full redraw, so that a new program shows without a
// visible pause.
#include <benchmark/benchmark.h>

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
#include "modulation/midi_region_ex.h"
#include "plugin/vst_effect.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace {

std::string update_bench_name(const char* prefix, long long n) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%lld", prefix, n);
    return text;
}

intptr_t update_bench_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

// 64 sections of 8 zones each, two sections selected for editing, 128 named custom controls.
void fill_layer(dsp::sampler::layer_audio& layer) {
    for (int32_t s = 1; s <= 64; ++s) {
        dsp::sampler::keygroup_settings settings;
        settings.id = s;
        settings.name = update_bench_name("section ", s);
        layer.add_keygroup_keeping_id(std::make_unique<dsp::sampler::keygroup>(settings));
        for (int32_t z = 0; z < 8; ++z) {
            dsp::sampler::zone_settings keys;
            keys.section_id = s;
            keys.key_low = (s * 8 + z) % 128;
            keys.key_high = keys.key_low;
            keys.root_key = keys.key_low;
            layer.add_zone(dsp::sampler::zone(keys, midi::midi_region_ex(), nullptr));
        }
    }
    for (int32_t s : {1, 2}) layer.get_sections().find_by_id(s)->set_flag(dsp::sampler::keygroup::flag_edit_selected, true);
    for (int32_t k = 0; k < dsp::sampler::layer_audio::custom_control_count; ++k)
        layer.set_custom_control_name(k, update_bench_name("control ", k));
}

struct update_instance {
    update_instance() {
        folder = std::filesystem::temp_directory_path() / update_bench_name("oberlune-update-bench-", getpid());
        for (const char* name : {"prefs", "logs", "content", "docs"}) std::filesystem::create_directories(folder / name);
        setenv("OBERLUNE_PREFS_DIR", (folder / "prefs").c_str(), 1);
        setenv("OBERLUNE_LOG_DIR", (folder / "logs").c_str(), 1);
        setenv("OBERLUNE_CONTENT_DIR", (folder / "content").c_str(), 1);
        setenv("OBERLUNE_DOCUMENTS_DIR", (folder / "docs").c_str(), 1);
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        plugin = new App::CVSTEffect(&update_bench_host);
        plugin->get_engine().get_project().get_selected_multi().deselect_all_layers();
        dsp::sampler::layer_audio* layer = plugin->get_engine().new_layer();
        layer->set_selected(true);
        fill_layer(*layer);
        editor = std::make_unique<CVSTEffectEditor>(plugin);
        editor->open(&window);
    }
    ~update_instance() {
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

update_instance& update_shared() {
    static update_instance i;
    return i;
}

void BM_full_gui_update(benchmark::State& state) {
    update_instance& i = update_shared();
    if (!i.editor->is_editor_open()) state.SkipWithError("the editor did not open");
    if (!lookup_selected_layer(i.plugin->get_engine())) state.SkipWithError("no layer is selected");
    for (auto _ : state) i.editor->full_gui_update();
}
BENCHMARK(BM_full_gui_update)->Unit(benchmark::kMicrosecond);

// The reference: every view of the frame drawn into its picture.
void BM_full_redraw_reference(benchmark::State& state) {
    update_instance& i = update_shared();
    if (!i.editor->is_editor_open()) state.SkipWithError("the editor did not open");
    platform::gui::CFrame* frame = i.editor->getFrame();
    auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
    for (auto _ : state) {
        port->image()->setOffset(platform::gui::CPoint());
        port->image()->resetClipRect();
        frame->drawRect(port->image(), frame->getViewSize());
    }
}
BENCHMARK(BM_full_redraw_reference)->Unit(benchmark::kMicrosecond);

} // namespace
