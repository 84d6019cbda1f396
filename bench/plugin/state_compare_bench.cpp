// The editor's check for a changed state after a click or an edit
// (CVSTEffect::tell_host_if_state_changed, on the GUI thread): the whole project written as the
// host's chunk and its digest compared. Measured on a large project, 16 layer sets of 8 layers,
// each layer with 16 zones and four effects in its section's insert chain (and a mixer channel
// of its own), against the digest alone over the same bytes in the same run. The longest hold of
// a lock the block takes during it is one chain's writing (the chain's spin lock): measured
// alone as well.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "fx/core/fx_factory.h"
#include "plugin/large_project.h"
#include "plugin/project_patch.h"
#include "plugin/project_save_question.h"
#include "plugin/vst_effect.h"
#include "plugin_folders.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace {

intptr_t bench_host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

class large_project {
public:
    large_project() {
        folder = bench_support::private_plugin_folders("oberlune_state_bench_");
        plugin = new App::CVSTEffect(&bench_host);
        AEffect* e = plugin->getAeffect();
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        e->dispatcher(e, effSetBlockSize, 0, 128, nullptr, 0.0f);

        chain = bench_support::fill_large_project(plugin->get_engine());
    }
    ~large_project() {
        AEffect* e = plugin->getAeffect();
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    large_project(const large_project&) = delete;
    large_project& operator=(const large_project&) = delete;

    std::string chunk() {
        std::string bytes;
        project_patch_format format;
        plugin->get_engine().save_project_chunk(bytes, format);
        return bytes;
    }

    std::filesystem::path folder;
    App::CVSTEffect* plugin = nullptr;
    dsp::sampler::dsp_fx_chain* chain = nullptr;
};

large_project& project_once() {
    static large_project p;
    return p;
}

void BM_StateComparisonAfterAnEdit(benchmark::State& state) {
    large_project& p = project_once();
    for (auto _ : state) benchmark::DoNotOptimize(p.plugin->tell_host_if_state_changed());
    state.counters["bytes"] = double(p.chunk().size());
    state.counters["layers"] = double(bench_support::large_layer_sets * bench_support::large_layers_per_set);
}

// The reference: the digest alone, over bytes of the same project.
void BM_DigestOfTheSameBytes(benchmark::State& state) {
    large_project& p = project_once();
    const std::string bytes = p.chunk();
    for (auto _ : state) benchmark::DoNotOptimize(oberlune::project_state_digest(bytes));
    state.counters["bytes"] = double(bytes.size());
}

// What one hold of a chain's lock costs: sizing and writing a chain of four effects, as the
// comparison does for each of the 128 chains (the refresh of its modules' states, a no-op for
// these effects, comes first, outside the lock).
void BM_OneChainWrittenUnderItsLock(benchmark::State& state) {
    large_project& p = project_once();
    std::vector<uint8_t> room(p.chain->get_chunk_size());
    for (auto _ : state) {
        const uint32_t size = p.chain->get_chunk_size();
        benchmark::DoNotOptimize(p.chain->save_chunk(room.data(), size));
    }
    state.counters["bytes"] = double(room.size());
}

BENCHMARK(BM_StateComparisonAfterAnEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigestOfTheSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneChainWrittenUnderItsLock)->Unit(benchmark::kMicrosecond);

} // namespace
