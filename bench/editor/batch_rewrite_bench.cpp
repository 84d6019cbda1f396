// The browser's batch tool rewriting the keywords of 200 layer files, against the file work it
// stands on in the same run: each file read whole, loaded by the patch reader, written by the
// patch writer and put back through the patch-file writer. The batch should add little to it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/batch_operations.h"
#include "editor/menus/browser_batch_option_menu.h"
#include "open_editor_bench.h"
#include "plugin/layer_patch.h"
#include "plugin/patch_files.h"
#include "voice/keygroup.h"

namespace {

constexpr int batch_bench_files = 200;
constexpr int batch_bench_sections = 8;

// 200 layer files of eight sections each in a folder of the instance's content.
std::vector<files::filepath> batch_bench_write_files(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<files::filepath> written;
    for (int i = 0; i < batch_bench_files; ++i) {
        dsp::sampler::layer_audio layer("layer " + std::to_string(i), 1);
        for (int s = 1; s <= batch_bench_sections; ++s) {
            dsp::sampler::keygroup_settings settings;
            settings.id = s;
            settings.name = "section " + std::to_string(s);
            layer.add_keygroup_keeping_id(std::make_unique<dsp::sampler::keygroup>(settings));
        }
        layer.get_info().set(VST::quendel::batch::field_keywords, "strings;warm");
        std::string bytes;
        patch_files::create_layer_chunk(bytes, layer);
        const std::filesystem::path file = folder / ("layer " + std::to_string(i) + ".qwil");
        patch_files::write_patch_file(file.string(), bytes);
        written.emplace_back(file.string());
    }
    return written;
}

editor_bench::open_editor_instance& batch_bench_instance() {
    static editor_bench::open_editor_instance instance("oberlune-batch-bench-", [](dsp::sampler::layer_audio&) {});
    return instance;
}

void BM_BatchRewrite200LayerFiles(benchmark::State& state) {
    editor_bench::open_editor_instance& instance = batch_bench_instance();
    const std::vector<files::filepath> files = batch_bench_write_files(instance.folder / "content/layers/batch");
    for (auto _ : state) {
        // A replacement keeps every file the same size from one round to the next.
        const VST::quendel::batch::batch_result result = VST::quendel::batch::rewrite_files(
            *instance.editor, 0, files, VST::quendel::browser_batch_option_menu::replace_keywords, "bright");
        if (result.written != batch_bench_files) state.SkipWithError("not every file was written");
    }
    state.SetItemsProcessed(state.iterations() * batch_bench_files);
}
BENCHMARK(BM_BatchRewrite200LayerFiles)->Unit(benchmark::kMillisecond);

// The reference: the same files read, loaded, changed, serialised and written back directly.
void BM_PatchReadAndWrite200LayerFiles(benchmark::State& state) {
    editor_bench::open_editor_instance& instance = batch_bench_instance();
    const std::vector<files::filepath> files = batch_bench_write_files(instance.folder / "content/layers/plain");
    sampler_engine& engine = instance.plugin->get_engine();
    for (auto _ : state) {
        for (const files::filepath& file : files) {
            const std::string bytes = patch_files::read_patch_file(file);
            layer_patch_reader reader(bytes, engine.get_services().host, layer_patch_reader::layer_chunk, true, nullptr);
            std::unique_ptr<dsp::sampler::layer_audio> layer = reader.release_layer();
            if (!layer) {
                state.SkipWithError("a file did not read");
                return;
            }
            layer->get_info().set(VST::quendel::batch::field_keywords, "bright");
            std::string out;
            patch_files::create_layer_chunk(out, *layer);
            patch_files::write_patch_file(file.get_path(), out);
        }
    }
    state.SetItemsProcessed(state.iterations() * batch_bench_files);
}
BENCHMARK(BM_PatchReadAndWrite200LayerFiles)->Unit(benchmark::kMillisecond);

} // namespace
