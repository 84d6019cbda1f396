// One pop-up's prepare of a "com.files.main" preset menu over a factory folder, two libraries
// and a user folder of 700 generated presets each in 30 sub-folders (2,800 presets), against a
// plain walk of the same folders with the directory iterator in the same run. Target: within
// three times the walk; the host's patience is 150 ms.
//
// Then a pop-up over one folder of 2,000 presets against a plain sorted listing of that folder:
// the menu kept (its listing read once, later pop-ups only look at the folder's stamp), and a
// new menu each time (every pop-up lists the folder, as each one did before listings were
// kept). And a menu whose folder links to /usr: its first pop-up stops at the walk's bound.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menu_folders_bench.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/files/library_list.h"
#include "editor/menus/presets_url_base_menu.h"
#include "engine/sampler_engine.h"

namespace {

constexpr int sub_folders = 30;
constexpr int presets_per_root = 700;

// Folders written long ago as far as their stamps tell: a listing of a folder changed just now
// is not kept.
void age_folders(const std::filesystem::path& root) {
    const timespec hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, root.c_str(), hour_ago, 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink()) ::utimensat(AT_FDCWD, entry.path().c_str(), hour_ago, 0);
}

class bench_libraries : public files::library_list {
public:
    std::vector<files::library_entry> entries;
    std::optional<files::library_entry> find_by_guid(const std::string& guid) const override {
        for (const auto& e : entries)
            if (e.guid == guid) return e;
        return std::nullopt;
    }
    std::optional<files::library_entry> find_by_name(const std::string& name) const override {
        for (const auto& e : entries)
            if (e.name == name) return e;
        return std::nullopt;
    }
    std::vector<files::library_entry> get_valid_libraries() const override { return entries; }
};

struct preset_folders {
    preset_folders() {
        folder = std::filesystem::temp_directory_path() / ("oberlune-preset-bench-" + std::to_string(getpid()));
        for (const char* root : {"base", "home", "lib-a", "lib-b"}) {
            const std::filesystem::path presets = folder / root / "presets" / "Delay";
            for (int i = 0; i < presets_per_root; ++i) {
                const std::filesystem::path sub = presets / ("Folder " + std::to_string(i % sub_folders));
                std::filesystem::create_directories(sub);
                std::ofstream(sub / ("Preset " + std::to_string(i) + ".qwp")) << "dfxm";
            }
            roots.push_back(presets);
        }
        libraries.entries.push_back({"A", "guid-a", files::filepath((folder / "lib-a").string()), "guid-a"});
        libraries.entries.push_back({"B", "guid-b", files::filepath((folder / "lib-b").string()), "guid-b"});
        age_folders(folder);
        access = std::make_unique<files::file_access>(files::filepath((folder / "base").string()),
                                                      files::filepath((folder / "home").string()), files::filepath(),
                                                      files::filepath(), files::filepath(), files::filepath(), &libraries);
    }
    ~preset_folders() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::vector<std::filesystem::path> roots;
    bench_libraries libraries;
    std::unique_ptr<files::file_access> access;
    sampler_engine engine{menu_bench::small_engine_settings(), 44100.0f, {}};
};

preset_folders& shared() {
    static preset_folders f;
    return f;
}

struct flat_folder {
    static constexpr int presets = 2000;
    flat_folder() {
        preset_folders& f = shared();
        folder = f.folder / "base" / "presets" / "Two Thousand";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < presets; ++i) std::ofstream(folder / ("Preset " + std::to_string(i) + ".qwp")) << "dfxm";
        const std::filesystem::path linked = f.folder / "base" / "presets" / "Linked";
        std::filesystem::create_directories(linked);
        std::ofstream(linked / "Mine.qwp") << "dfxm";
        std::error_code ignored;
        std::filesystem::create_directory_symlink("/usr", linked / "usr", ignored);
        // The user's folders are there already, as after the menus' first pop-ups.
        for (const char* name : {"Two Thousand", "Linked"}) std::filesystem::create_directories(f.folder / "home" / "presets" / name);
        age_folders(f.folder);
    }
    std::filesystem::path folder;
};

flat_folder& two_thousand() {
    static flat_folder f;
    return f;
}

void PlainSortedListingOf2000Presets(benchmark::State& state) {
    const files::filepath folder(two_thousand().folder.string());
    for (auto _ : state) {
        std::vector<std::string> names;
        for (files::directory_iterator it(folder), end; it != end; ++it) names.push_back(it.current.get_name());
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(PlainSortedListingOf2000Presets)->Unit(benchmark::kMicrosecond);

void PopupOver2000Presets(benchmark::State& state) {
    two_thousand();
    preset_folders& f = shared();
    VST::quendel::presets_url_base_menu menu({f.access.get(), &f.libraries}, f.engine, "com.files.main/presets/Two Thousand",
                                             nullptr, "", "qwp", true);
    menu.current_url = "com.files.base/presets/Two Thousand/Preset 1999.qwp";
    for (auto _ : state) {
        menu.prepare(nullptr, {});
        benchmark::DoNotOptimize(menu.items().first());
        menu.popup_closed();
    }
    state.counters["walks"] = double(menu.get_walk_count());
}
BENCHMARK(PopupOver2000Presets)->Unit(benchmark::kMicrosecond);

void PopupOver2000PresetsListedAnew(benchmark::State& state) {
    two_thousand();
    preset_folders& f = shared();
    for (auto _ : state) {
        VST::quendel::presets_url_base_menu menu({f.access.get(), &f.libraries}, f.engine,
                                                 "com.files.main/presets/Two Thousand", nullptr, "", "qwp", true);
        menu.prepare(nullptr, {});
        benchmark::DoNotOptimize(menu.items().first());
        menu.popup_closed();
    }
}
BENCHMARK(PopupOver2000PresetsListedAnew)->Unit(benchmark::kMicrosecond);

void FirstPopupOfAFolderLinkingToUsr(benchmark::State& state) {
    two_thousand();
    preset_folders& f = shared();
    for (auto _ : state) {
        VST::quendel::presets_url_base_menu menu({f.access.get(), &f.libraries}, f.engine, "com.files.main/presets/Linked",
                                                 nullptr, "", "qwp", true);
        menu.prepare(nullptr, {});
        benchmark::DoNotOptimize(menu.items().first());
        menu.popup_closed();
    }
}
BENCHMARK(FirstPopupOfAFolderLinkingToUsr)->Unit(benchmark::kMillisecond)->Iterations(3);

void LaterPopupsOfAFolderLinkingToUsr(benchmark::State& state) {
    two_thousand();
    preset_folders& f = shared();
    VST::quendel::presets_url_base_menu menu({f.access.get(), &f.libraries}, f.engine, "com.files.main/presets/Linked",
                                             nullptr, "", "qwp", true);
    menu.prepare(nullptr, {});
    menu.popup_closed();
    for (auto _ : state) {
        menu.prepare(nullptr, {});
        benchmark::DoNotOptimize(menu.items().first());
        menu.popup_closed();
    }
    state.counters["walks"] = double(menu.get_walk_count());
}
BENCHMARK(LaterPopupsOfAFolderLinkingToUsr)->Unit(benchmark::kMillisecond);

void PlainWalkOfTheFourFolders(benchmark::State& state) {
    preset_folders& f = shared();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& root : f.roots) n += menu_bench::count_items(files::filepath(root.string()));
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(PlainWalkOfTheFourFolders)->Unit(benchmark::kMillisecond);

void PrepareOfAMainPresetMenu(benchmark::State& state) {
    preset_folders& f = shared();
    VST::quendel::presets_url_base_menu menu({f.access.get(), &f.libraries}, f.engine, "com.files.main/presets/Delay",
                                             nullptr, "", "qwp", true);
    menu.current_url = "guid-b/presets/Delay/Folder 29/Preset 699.qwp";
    for (auto _ : state) {
        menu.prepare(nullptr, {});
        benchmark::DoNotOptimize(menu.items().first());
        menu.popup_closed();
    }
}
BENCHMARK(PrepareOfAMainPresetMenu)->Unit(benchmark::kMillisecond);

} // namespace
