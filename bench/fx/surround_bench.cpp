// The surround effects and the hosted-plug-in slot on 7.1 at 48 kHz in blocks of 64 frames,
// as a host would call them. Each benchmark reports, besides its time per block:
//   core_percent    CPU time per second of audio, in percent of one core (shown with an "s")
//   worst_percent   the costliest single call in thread CPU time, in percent of the block's
//                   time budget (1.33 ms); CPU time, so that a busy machine's preemptions do
//                   not count as the call's
// The slot is measured around the test effect, next to a direct call of the same plug-in on
// the same buffers: the slot's own cost is the difference of the two in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/files/filepath.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "noise_block.h"
#include "sweep_modifier.h"
#include "vst/vst_interface.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library.h"
#include "vsthost/vst_library_pool.h"
#include "vsthost/vst_master.h"
#include "vsthost/vst_plugin.h"
#include "vsthost/vst_probe.h"

namespace {

using namespace dsp::sampler;

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

constexpr uint32_t block = 64;
constexpr float rate = 48000.0f;
constexpr int32_t layout_71 = 27; // 7.1 Music: L R C LFE Ls Rs L2 R2
constexpr int channels = 8;
constexpr double block_seconds = double(block) / double(rate);

// Eight channels of noise, refreshed before every call so that levels stay put.
struct surround_block {
    surround_block() {
        for (int c = 0; c < channels; ++c) {
            source[std::size_t(c)] = bench_fx::noise_block(block, uint32_t(3 + c));
            work[std::size_t(c)] = source[std::size_t(c)];
            p[c] = work[std::size_t(c)].data();
        }
    }
    void refresh() {
        for (int c = 0; c < channels; ++c) std::copy(source[std::size_t(c)].begin(), source[std::size_t(c)].end(), p[c]);
    }
    std::array<std::vector<float>, channels> source, work;
    float* p[channels];
};

// The loop the library times; then, outside its timing, a pass that times every call alone
// for the worst one. The counters say what share of a core and of the block's budget it takes.
template <class Call>
void timed(benchmark::State& state, surround_block& x, Call call) {
    for (int warm = 0; warm < 200; ++warm) {
        x.refresh();
        call();
    }
    for (auto _ : state) {
        x.refresh();
        call();
        benchmark::DoNotOptimize(x.p[0]);
    }
    double worst = 0.0;
    for (int i = 0; i < 5000; ++i) {
        x.refresh();
        const double start = thread_seconds();
        call();
        worst = std::max(worst, thread_seconds() - start);
    }
    // Seconds of CPU over seconds of audio rendered.
    state.counters["core_percent"] = benchmark::Counter(double(state.iterations()) * block_seconds / 100.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst_percent"] = 100.0 * worst / block_seconds;
    state.SetItemsProcessed(int64_t(state.iterations()) * block);
}

void run_module(benchmark::State& state, dsp_fx_module& m) {
    m.set_sample_rate(rate);
    m.set_channel_info(audio_channel_info(layout_71));
    render_buffers ctx(block);
    surround_block x;
    timed(state, x, [&] { m.process_replacing(x.p, block, ctx); });
}

void panner_stereo_mode(benchmark::State& state) {
    surround_panner_settings s;
    s.mode = surround_panner_dsp_fx_module::mode_stereo;
    s.lfe_volume = -6.0f;
    surround_panner_dsp_fx_module m("", 0, 0, s);
    run_module(state, m);
}
BENCHMARK(panner_stereo_mode);

// range(0): 1 with a per-sample modulation curve on the frequency.
void satellites_filter_12_sections(benchmark::State& state) {
    satellites_filter_dsp_fx_module m("", 0, 0, 7, 120.0f, -3.0f);
    if (state.range(0) != 0) m.add_modifier(0, std::make_unique<bench_fx::sweep>());
    run_module(state, m);
}
BENCHMARK(satellites_filter_12_sections)->Arg(0)->Arg(1);

// Routes swapped and moved, delays on six items, gains and an inverted item.
void manager_routing_and_delays(benchmark::State& state) {
    surround_manager_dsp_fx_module::item_settings items = surround_manager_dsp_fx_module::default_items();
    std::swap(items[0].output, items[1].output);
    items[6].output = 2;
    for (std::size_t i = 2; i < 8; ++i) items[i].delay_ms = 3.0f * float(i);
    items[4].gain_db = -6.0f;
    items[5].flags |= surround_manager_item::flag_invert;
    surround_manager_dsp_fx_module m("", 0, 0, 0, nullptr, items);
    run_module(state, m);
}
BENCHMARK(manager_routing_and_delays);

// ---- the slot around the test effect ----

// The stereo test effect (it takes any speaker arrangement) in a plug-in folder of its own.
struct test_effect_folder {
    test_effect_folder() {
        root = std::filesystem::temp_directory_path() / "oberlune_surround_bench";
        std::filesystem::create_directories(root);
        file = root / std::filesystem::path(OBERLUNE_TEST_EFFECT_STEREO).filename();
        std::filesystem::copy_file(OBERLUNE_TEST_EFFECT_STEREO, file, std::filesystem::copy_options::overwrite_existing);
    }
    ~test_effect_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root, file;
};

constexpr int32_t test_effect_id = VST_FOUR_CC('O', 'l', 'E', '0');

void slot_around_test_effect(benchmark::State& state) {
    test_effect_folder folder;
    // The plug-in list probes each plug-in in a helper program of its own.
    setenv(vst::probe_program_variable, OBERLUNE_VST_PROBE_PROGRAM, 1);
    vst::vst_library_pool pool(nullptr);
    pool.load(files::filepath(folder.root.string()));
    vst::vst_master master;
    std::unique_ptr<vst_dsp_fx_module> m;
    try {
        m = std::make_unique<vst_dsp_fx_module>("vst fx", 0, 0, &master, &pool, nullptr, test_effect_id, 0, "", "");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    run_module(state, *m);
}
BENCHMARK(slot_around_test_effect);

// The same plug-in called directly with separate input and output buffers of the 7.1 block.
void direct_test_effect(benchmark::State& state) {
    test_effect_folder folder;
    const files::filepath path(folder.file.string());
    vst::dynamic_vst_bundle_library library(path);
    vst::vst_master master;
    vst::vst_plugin plugin(library, master);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    plugin.dispatch(effSetBlockSize, 0, intptr_t(block));
    plugin.dispatch(effMainsChanged, 0, 1);
    surround_block x;
    std::array<std::vector<float>, channels> out;
    float* o[channels];
    for (int c = 0; c < channels; ++c) {
        out[std::size_t(c)].resize(block);
        o[c] = out[std::size_t(c)].data();
    }
    timed(state, x, [&] { plugin.process_replacing(x.p, o, int32_t(block)); });
}
BENCHMARK(direct_test_effect);

} // namespace
