// The project menu's prepare, which rebuilds its folder submenu at every pop-up, over a
// generated factory folder and user folder of 2,000 project files in 100 folders (1,000 in 50
// each), against a plain sorted recursive listing of the same two folders in the same run.
// Target: within twice the listing; the time is the wait before the menu appears.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "menu_folders_bench.h"
#include "base/files/file_access.h"
#include "editor/mapping/project_option_menu.h"
#include "engine/sampler_engine.h"

namespace {

constexpr int folders_per_root = 50;
constexpr int projects_per_root = 1000;

struct project_folders {
    project_folders() {
        folder = std::filesystem::temp_directory_path() / ("oberlune-document-bench-" + std::to_string(getpid()));
        for (const char* root : {"base", "home"}) {
            const std::filesystem::path projects = folder / root / "projects";
            for (int i = 0; i < projects_per_root; ++i) {
                const std::filesystem::path sub = projects / ("Folder " + std::to_string(i % folders_per_root));
                std::filesystem::create_directories(sub);
                std::ofstream(sub / ("Project " + std::to_string(i) + ".qwip")) << "prjt";
            }
            roots.push_back(projects);
        }
        access = std::make_unique<files::file_access>(files::filepath((folder / "base").string()),
                                                      files::filepath((folder / "home").string()), files::filepath(),
                                                      files::filepath(), files::filepath(), files::filepath(), nullptr);
    }
    ~project_folders() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::vector<std::filesystem::path> roots;
    std::unique_ptr<files::file_access> access;
    sampler_engine engine{menu_bench::small_engine_settings(), 44100.0f, {}};
};

project_folders& shared() {
    static project_folders f;
    return f;
}

void SortedListingOfTheProjectFolders(benchmark::State& state) {
    project_folders& f = shared();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& root : f.roots) n += menu_bench::count_items(files::filepath(root.string()));
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(SortedListingOfTheProjectFolders)->Unit(benchmark::kMillisecond);

void PrepareOfTheProjectMenu(benchmark::State& state) {
    project_folders& f = shared();
    VST::quendel::document_menu_sources sources;
    sources.files = f.access.get();
    const memory::intrusive_ptr<VST::quendel::project_option_menu_ex> menu(
        new VST::quendel::project_option_menu_ex(sources, f.engine, nullptr, nullptr));
    // The check mark's search runs to the last file.
    f.engine.get_project().set_file_url("com.files.home/projects/Folder 49/Project 999.qwip");
    for (auto _ : state) {
        menu->prepare(nullptr, {});
        benchmark::DoNotOptimize(menu->items().first());
        menu->popup_closed();
    }
}
BENCHMARK(PrepareOfTheProjectMenu)->Unit(benchmark::kMillisecond);

} // namespace
