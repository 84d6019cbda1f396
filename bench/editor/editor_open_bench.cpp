// Opening and closing Oberlune's whole editor on the headless port, and an idle pass with
// nothing changed, each against a full redraw of the opened editor's 898 x 765 frame on page 0
// in the same run. An opening runs from the host's effEditOpen through the construction of
// every control, the first full update and the first complete draw of the frame; the first
// one of the process finds the bitmap cache empty, so it reads and decodes the pictures.
// Targets: both openings within the host's patience of 150 ms; the idle pass under 2 % of the
// full redraw. Each case reports its mean as a multiple of the redraw ("x_redraw"), the
// opening in milliseconds of wall time ("wall_ms"); the CPU column is the whole process's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "controls/bitmap_cache.h"
#include "editor/core/oberlune_editor_factory.h"
#include "editor/core/vst_effect_editor.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "gui/bitmap.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "plugin/editor_factory.h"
#include "plugin/vst_effect.h"

namespace {

using wall_clock = std::chrono::steady_clock;

intptr_t open_bench_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : opcode == audioMasterSizeWindow ? 1 : 0;
}

double ms_since(wall_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(wall_clock::now() - start).count();
}

// One plug-in instance made as a host makes it (its editor from the shared object's factory),
// with one selected layer so that page 0 shows, its folders in a temporary folder.
class open_bench_instance {
public:
    open_bench_instance() {
        char name[96];
        std::snprintf(name, sizeof name, "oberlune-editor-open-bench-%lld", static_cast<long long>(getpid()));
        folder_ = std::filesystem::temp_directory_path() / name;
        for (const char* sub : {"prefs", "logs", "content", "docs"}) std::filesystem::create_directories(folder_ / sub);
        setenv("OBERLUNE_PREFS_DIR", (folder_ / "prefs").c_str(), 1);
        setenv("OBERLUNE_LOG_DIR", (folder_ / "logs").c_str(), 1);
        setenv("OBERLUNE_CONTENT_DIR", (folder_ / "content").c_str(), 1);
        setenv("OBERLUNE_DOCUMENTS_DIR", (folder_ / "docs").c_str(), 1);
        platform::gui::CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES);
        platform::gui::set_window_port_factory(nullptr);
        App::install_editor_factory(&VST::quendel::oberlune_editor_factory::instance());
        plugin_ = new App::CVSTEffect(&open_bench_host);
        plugin_->get_engine().get_project().get_selected_multi().deselect_all_layers();
        plugin_->get_engine().new_layer()->set_selected(true);
        editor_ = static_cast<CVSTEffectEditor*>(plugin_->getEditor());
    }
    ~open_bench_instance() {
        dispatch(effEditClose);
        dispatch(effClose);
        App::install_editor_factory(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    open_bench_instance(const open_bench_instance&) = delete;
    open_bench_instance& operator=(const open_bench_instance&) = delete;

    intptr_t dispatch(int32_t opcode) {
        AEffect* e = plugin_->getAeffect();
        return e->dispatcher(e, opcode, 0, 0, opcode == effEditOpen ? static_cast<void*>(&window_) : nullptr, 0.0f);
    }
    // effEditOpen, then the first complete draw of the frame; false when nothing opened.
    bool open_and_draw() {
        if (dispatch(effEditOpen) != 1 || !editor_->is_editor_open()) return false;
        draw_all();
        return true;
    }
    void draw_all() {
        platform::gui::CFrame* frame = editor_->getFrame();
        auto* port = static_cast<platform::gui::headless_port*>(frame->getPort());
        port->image()->setOffset(platform::gui::CPoint());
        port->image()->resetClipRect();
        frame->drawRect(port->image(), frame->getViewSize());
    }
    CVSTEffectEditor& editor() { return *editor_; }

private:
    std::filesystem::path folder_;
    App::CVSTEffect* plugin_ = nullptr;
    CVSTEffectEditor* editor_ = nullptr;
    int window_ = 0;  // its address stands in for the host's window
};

open_bench_instance& shared() {
    static open_bench_instance i;
    return i;
}

// The reference, in milliseconds of wall time: the mean of 200 full redraws of the open
// editor on page 0, measured once, the first time a case asks.
double reference_redraw_ms() {
    static const double ms = [] {
        open_bench_instance& i = shared();
        const bool was_open = i.editor().is_editor_open();
        if (!was_open && !i.open_and_draw()) return 0.0;
        for (int warm = 0; warm < 20; ++warm) i.draw_all();
        const wall_clock::time_point start = wall_clock::now();
        for (int n = 0; n < 200; ++n) i.draw_all();
        const double mean = ms_since(start) / 200.0;
        if (!was_open) i.dispatch(effEditClose);
        return mean;
    }();
    return ms;
}

void report(benchmark::State& state, double total_ms, int64_t count) {
    if (count <= 0) return;
    const double mean = total_ms / double(count);
    state.counters["wall_ms"] = mean;
    if (const double redraw = reference_redraw_ms(); redraw > 0) state.counters["x_redraw"] = mean / redraw;
}

// The first opening of the process: the bitmap cache is empty, every picture the construction
// names is read and decoded. Runs once, first of all.
void BM_first_open(benchmark::State& state) {
    open_bench_instance& i = shared();
    double total = 0;
    for (auto _ : state) {
        const wall_clock::time_point start = wall_clock::now();
        if (!i.open_and_draw()) state.SkipWithError("the editor did not open");
        total += ms_since(start);
    }
    i.dispatch(effEditClose);
    report(state, total, int64_t(state.iterations()));
}
BENCHMARK(BM_first_open)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The reference itself, as a case of its own.
void BM_full_redraw(benchmark::State& state) {
    open_bench_instance& i = shared();
    if (!i.open_and_draw()) state.SkipWithError("the editor did not open");
    for (auto _ : state) i.draw_all();
    i.dispatch(effEditClose);
    state.counters["reference_ms"] = reference_redraw_ms();
}
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The first opening again and again: the cache emptied before each (the files are in the
// system's cache by now, as for a host that opened another instance before).
void BM_open_empty_cache(benchmark::State& state) {
    open_bench_instance& i = shared();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VST::Controls::bitmap_cache::process_wide().init();
        state.ResumeTiming();
        const wall_clock::time_point start = wall_clock::now();
        if (!i.open_and_draw()) state.SkipWithError("the editor did not open");
        total += ms_since(start);
        state.PauseTiming();
        i.dispatch(effEditClose);
        state.ResumeTiming();
    }
    report(state, total, int64_t(state.iterations()));
}
BENCHMARK(BM_open_empty_cache)->Iterations(10)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A later opening: the pictures are cached.
void BM_open_cached(benchmark::State& state) {
    open_bench_instance& i = shared();
    if (!i.open_and_draw()) state.SkipWithError("the editor did not open");
    i.dispatch(effEditClose);
    double total = 0;
    for (auto _ : state) {
        const wall_clock::time_point start = wall_clock::now();
        if (!i.open_and_draw()) state.SkipWithError("the editor did not open");
        total += ms_since(start);
        state.PauseTiming();
        i.dispatch(effEditClose);
        state.ResumeTiming();
    }
    report(state, total, int64_t(state.iterations()));
}
BENCHMARK(BM_open_cached)->Iterations(20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The closing of an opened, drawn editor.
void BM_close(benchmark::State& state) {
    open_bench_instance& i = shared();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!i.open_and_draw()) state.SkipWithError("the editor did not open");
        state.ResumeTiming();
        const wall_clock::time_point start = wall_clock::now();
        i.dispatch(effEditClose);
        total += ms_since(start);
    }
    report(state, total, int64_t(state.iterations()));
}
BENCHMARK(BM_close)->Iterations(20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The whole-editor cycle the host test runs a hundred times: open, three idle passes, close.
void BM_open_three_idles_close(benchmark::State& state) {
    open_bench_instance& i = shared();
    double total = 0;
    for (auto _ : state) {
        const wall_clock::time_point start = wall_clock::now();
        if (i.dispatch(effEditOpen) != 1) state.SkipWithError("the editor did not open");
        for (int idle = 0; idle < 3; ++idle) i.dispatch(effEditIdle);
        i.dispatch(effEditClose);
        total += ms_since(start);
    }
    report(state, total, int64_t(state.iterations()));
}
BENCHMARK(BM_open_three_idles_close)->Iterations(20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The idle pass with nothing changed, every control built.
void BM_idle_pass_nothing_changed(benchmark::State& state) {
    open_bench_instance& i = shared();
    if (!i.open_and_draw()) state.SkipWithError("the editor did not open");
    for (int settle = 0; settle < 5; ++settle) i.dispatch(effEditIdle);
    double total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        const wall_clock::time_point start = wall_clock::now();
        i.dispatch(effEditIdle);
        total += ms_since(start);
        ++count;
    }
    i.dispatch(effEditClose);
    report(state, total, count);
}
BENCHMARK(BM_idle_pass_nothing_changed)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
