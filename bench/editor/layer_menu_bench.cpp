// The layer menu's tree built over a generated factory library of 5,000 layer files in 250
// folders three levels deep, against a plain sorted recursive listing of the same folders
// with the directory iterator in the same run; and the refresh before a pop-up, which must
// not read the folders again. Targets: the build within twice the listing, the refresh within
// 1 % of a build.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "menu_folders_bench.h"
#include "base/files/file_access.h"
#include "editor/mapping/layer_options.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "plugin/global_settings.h"
#include "plugin/hd_access.h"
#include "vsthost/vst_library_pool.h"

namespace {

// 10 x 5 x 5 leaf folders of 20 files each.
constexpr int top_folders = 10;
constexpr int middle_folders = 5;
constexpr int leaf_folders = 5;
constexpr int files_per_folder = 20;

struct layer_library {
    layer_library() {
        folder = std::filesystem::temp_directory_path() / ("oberlune-layer-menu-bench-" + std::to_string(getpid()));
        root = folder / "base" / "layers";
        for (int a = 0; a < top_folders; ++a)
            for (int b = 0; b < middle_folders; ++b)
                for (int c = 0; c < leaf_folders; ++c) {
                    const std::filesystem::path leaf = root / ("Family " + std::to_string(a)) /
                                                       ("Group " + std::to_string(b)) / ("Set " + std::to_string(c));
                    std::filesystem::create_directories(leaf);
                    for (int i = 0; i < files_per_folder; ++i)
                        std::ofstream(leaf / ("Layer " + std::to_string(i) + ".qwil")) << "lyrc";
                }
        std::filesystem::create_directories(folder / "home" / "layers");
        settings.user_folder = (folder / "home").string();
        access = std::make_unique<files::file_access>(files::filepath((folder / "base").string()),
                                                      files::filepath((folder / "home").string()), files::filepath(),
                                                      files::filepath(), files::filepath(), files::filepath(), nullptr);
        engine.new_layer()->set_file_url("com.files.base/layers/Family 9/Group 4/Set 4/Layer 19.qwil");
    }
    ~layer_library() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    VST::quendel::layer_menu_sources sources() {
        VST::quendel::layer_menu_sources s;
        s.files = access.get();
        s.hd = &hd;
        s.plugins = &plugins;
        return s;
    }

    std::filesystem::path folder;
    std::filesystem::path root;
    quendel::settings::global_settings settings;
    hd_access hd{settings};
    vst::vst_library_pool plugins{nullptr};
    std::unique_ptr<files::file_access> access;
    sampler_engine engine{menu_bench::small_engine_settings(), 44100.0f, {}};
};

layer_library& shared() {
    static layer_library library;
    return library;
}

void SortedRecursiveListing(benchmark::State& state) {
    layer_library& library = shared();
    for (auto _ : state) benchmark::DoNotOptimize(menu_bench::count_items(files::filepath(library.root.string())));
}
BENCHMARK(SortedRecursiveListing)->Unit(benchmark::kMillisecond);

void LayerMenuRebuild(benchmark::State& state) {
    layer_library& library = shared();
    VST::quendel::layer_options_ex menu(library.sources(), nullptr, library.engine, nullptr, std::string(), 0);
    for (auto _ : state) {
        menu.rebuild();
        benchmark::DoNotOptimize(menu.items().first());
    }
}
BENCHMARK(LayerMenuRebuild)->Unit(benchmark::kMillisecond);

void LayerMenuPrepare(benchmark::State& state) {
    layer_library& library = shared();
    VST::quendel::layer_options_ex menu(library.sources(), nullptr, library.engine, nullptr, std::string(), 0);
    for (auto _ : state) {
        menu.prepare(nullptr, {});
        benchmark::DoNotOptimize(menu.items().first());
    }
}
BENCHMARK(LayerMenuPrepare)->Unit(benchmark::kMicrosecond);

} // namespace
