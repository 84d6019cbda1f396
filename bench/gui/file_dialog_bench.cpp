// The drawn file dialog on a folder of 20,000 entries: opening it (the folder read, sorted and
// the first picture drawn) and a page down with its picture, against a bare readdir of the
// same folder in the same run, the least any listing costs.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gui/draw_context.h"
#include "gui/drawn_file_dialog.h"
#include "vst/vst_interface.h"

namespace {

using namespace platform::gui;
namespace ui = platform::ui;

constexpr int entries = 20000;

// The folder, made once and removed at exit.
const std::string& big_folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "oberlune-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        for (int i = 0; i < entries; ++i) std::ofstream(pattern + "/take " + std::to_string(100000 + i) + ".wav");
        for (int i = 0; i < 50; ++i) std::filesystem::create_directory(pattern + "/folder " + std::to_string(i));
        std::atexit([] { std::filesystem::remove_all(big_folder()); });
        return pattern;
    }();
    return folder;
}

ui::file_dialog open_files() {
    ui::file_dialog q;
    q.kind = ui::dialog_kind::open_files;
    q.start_folder = big_folder();
    q.file_types = {"wav"};
    return q;
}

void readdir_reference(benchmark::State& state) {
    const std::string& folder = big_folder();
    for (auto _ : state) {
        std::size_t count = 0;
        DIR* dir = opendir(folder.c_str());
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(readdir_reference)->Unit(benchmark::kMillisecond);

void open_and_draw(benchmark::State& state) {
    const ui::file_dialog q = open_files();
    COffscreenContext picture(drawn_file_dialog::width, drawn_file_dialog::height);
    for (auto _ : state) {
        drawn_file_dialog dialog(q, {}, "/");
        dialog.draw(&picture);
        benchmark::DoNotOptimize(dialog.shown_count());
    }
}
BENCHMARK(open_and_draw)->Unit(benchmark::kMillisecond);

void page_down_and_draw(benchmark::State& state) {
    drawn_file_dialog dialog(open_files(), {}, "/");
    COffscreenContext picture(drawn_file_dialog::width, drawn_file_dialog::height);
    modal_event page{modal_event::key, {}, VKEY_PAGEDOWN, 0, 0};
    modal_event home{modal_event::key, {}, VKEY_HOME, 0, 0};
    for (auto _ : state) {
        dialog.handle(dialog.first_visible() + 2 * dialog.visible_rows() > dialog.shown_count() ? home : page);
        dialog.draw(&picture);
    }
}
BENCHMARK(page_down_and_draw)->Unit(benchmark::kMicrosecond);

} // namespace
