// The layer browser over 20,000 layer files of our own, each with its descriptive texts, once
// in 200 folders of 100 and once in one flat folder, written by the benchmark into a temporary
// folder. Reference in the same run: a plain walk of the same folders with the directory
// iterator (names and types), and for scale a walk that also opens each file and reads its
// first 4 KiB. Reported as ratios to the plain walk: the whole scan, a search for a word that
// 1 % of the files hold, a rescan of the unchanged tree; as times: the first row after
// posting, the longest posting while a scan runs; a sort click against a stable sort of the
// names with the same comparison; an idle pass with the rows shown against a full redraw of
// the 898 x 765 frame. Then the section, MIDI-file and audio-file kinds over folders of their
// own, each against the plain walk of its folder, and the audio browser's search over a
// library of 20,000 WAV files (the computer's root volume mounted beside it) against a plain
// recursive listing of the library.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/files/directory_iterator.h"
#include "base/files/file_access.h"
#include "base/files/hdd_file.h"
#include "editor/browser/audio_browser_info.h"
#include "editor/browser/layer_browser_display.h"
#include "editor/browser/layer_browser_info.h"
#include "editor/browser/midi_files_browser_info.h"
#include "editor/browser/section_browser_info.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "gui/frame.h"
#include "gui/window_port.h"
#include "plugin/layer_patch.h"
#include "plugin/oberlune_libraries.h"
#include "plugin/vst_effect.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int file_count = 20000;
constexpr int folder_count = 200;

// The bench thread's waits: short sleeps, so it takes no core from the worker on a busy machine.
void pause() { std::this_thread::sleep_for(std::chrono::microseconds(20)); }

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A layer information whose folder scans can be posted directly, as a folder row's opening does.
class bench_info : public quendel::layer_browser_info {
public:
    using layer_browser_info::layer_browser_info;
    using layer_browser_info::post_folder_job;
};

struct content {
    content() {
        root = fs::temp_directory_path() / ("oberlune-browser-bench-" + std::to_string(getpid()));
        for (const char* name : {"prefs", "logs", "docs", "home", "libraries prefs"}) fs::create_directories(root / name);
        setenv("OBERLUNE_PREFS_DIR", (root / "prefs").c_str(), 1);
        setenv("OBERLUNE_LOG_DIR", (root / "logs").c_str(), 1);
        setenv("OBERLUNE_CONTENT_DIR", (root / "docs").c_str(), 1);
        setenv("OBERLUNE_DOCUMENTS_DIR", (root / "docs").c_str(), 1);
        plugin = new App::CVSTEffect(&host);
        libraries = std::make_unique<quendel::settings::oberlune_libraries>(files::filepath(root / "libraries prefs"),
                                                                            std::vector<files::filepath>());
        write_shape("flat", false);
        write_shape("nested", true);
    }
    ~content() {
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effClose, 0, 0, nullptr, 0.0f);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Every 100th file holds the word "needle" in its keywords.
    void write_shape(const std::string& shape, bool nested) {
        const fs::path layers = root / shape / "layers";
        for (int i = 0; i < file_count; ++i) {
            dsp::sampler::layer_audio layer("Layer " + std::to_string(i), 1);
            layer.get_info().set(1, "notes of layer " + std::to_string(i));
            layer.get_info().set(4, i % 100 == 0 ? "needle strings" : "strings soft");
            layer.get_info().set(9, "instrument " + std::to_string(i % 37));
            std::string bytes;
            patch_files::create_layer_chunk(bytes, layer);
            const fs::path folder = nested ? layers / ("Folder " + std::to_string(i % folder_count)) : layers;
            fs::create_directories(folder);
            std::ofstream(folder / ("Layer " + std::to_string(i) + ".qwil"), std::ios::binary) << bytes;
        }
    }
    files::file_access& access_for(const std::string& shape) {
        auto& a = access[shape];
        if (!a)
            a = std::make_unique<files::file_access>(files::filepath(root / shape), files::filepath(root / "home"),
                                                     files::filepath(), files::filepath(), files::filepath(),
                                                     files::filepath(), libraries.get());
        return *a;
    }
    std::unique_ptr<bench_info> make(const std::string& shape) {
        return std::make_unique<bench_info>(files::filepath(root / shape / "layers"), access_for(shape), *libraries,
                                            plugin->get_engine());
    }

    fs::path root;
    App::CVSTEffect* plugin = nullptr;
    std::unique_ptr<quendel::settings::oberlune_libraries> libraries;
    std::map<std::string, std::unique_ptr<files::file_access>> access;
};

content& shared() {
    static content c;
    return c;
}

void wait_idle(const quendel::layer_browser_info& info) {
    while (info.is_scanning()) pause();
}

// Every folder of the root opened as its row's opening does (its flag, then its scan), without
// the rebuilds of the rows between.
void open_every_folder(bench_info& info) {
    std::vector<bench_info::node_type*> folders;
    {
        platform::sys::scoped_lock<platform::sys::critical_region> hold(info.get_region());
        for (auto& child : info.get_root().children) {
            child->flags |= files::browser_flag_open;
            folders.push_back(child.get());
        }
    }
    for (bench_info::node_type* folder : folders) info.post_folder_job(*folder);
}

// ---- the references ---------------------------------------------------------------------------

int walk(const files::filepath& folder, bool read_head) {
    int files_seen = 0;
    char head[4096];
    for (files::directory_iterator it(folder), end; it != end; ++it) {
        if (it.current.is_folder()) {
            files_seen += walk(it.current, read_head);
            continue;
        }
        ++files_seen;
        if (!read_head) continue;
        files::hdd_file in(it.current, files::File_Read_Access);
        uint64_t got = 0;
        in.read(head, sizeof head, got);
    }
    return files_seen;
}

double plain_walk_seconds(const std::string& shape) {
    static std::map<std::string, double> measured;
    double& best = measured[shape];
    if (best == 0) {
        best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto start = clock_type::now();
            walk(files::filepath(shared().root / shape / "layers"), false);
            best = std::min(best, seconds_since(start));
        }
    }
    return best;
}

void BM_plain_walk(benchmark::State& state, const char* shape) {
    shared();  // the content is written before anything is timed
    for (auto _ : state) {
        const auto start = clock_type::now();
        benchmark::DoNotOptimize(walk(files::filepath(shared().root / shape / "layers"), false));
        state.SetIterationTime(seconds_since(start));
    }
}

void BM_walk_reading_4k(benchmark::State& state, const char* shape) {
    for (auto _ : state) {
        const auto start = clock_type::now();
        benchmark::DoNotOptimize(walk(files::filepath(shared().root / shape / "layers"), true));
        state.SetIterationTime(seconds_since(start));
    }
}

// ---- the browser ------------------------------------------------------------------------------

// Posting to the first row and to the end of the whole scan. The flat folder's home tree reads
// every file; the nested one lists its 200 folders, then each folder's opening reads its files.
void BM_whole_scan(benchmark::State& state, const char* shape) {
    const bool nested = std::string(shape) == "nested";
    double first_row = 0;  // the slowest of the runs
    double whole = 1e9;    // the fastest, as the reference
    for (auto _ : state) {
        std::unique_ptr<bench_info> info = shared().make(shape);
        wait_idle(*info);
        const auto start = clock_type::now();
        if (nested) {
            const int32_t count = info->get_change_count();
            open_every_folder(*info);
            while (info->get_change_count() == count && info->is_scanning()) pause();
        } else {
            info->reset_home_tree();
            const int32_t posted = info->get_change_count();
            while (info->get_change_count() == posted && info->is_scanning()) pause();
        }
        first_row = std::max(first_row, seconds_since(start));
        wait_idle(*info);
        const double took = seconds_since(start);
        whole = std::min(whole, took);
        state.SetIterationTime(took);
    }
    state.counters["first_row_ms"] = first_row * 1000;
    state.counters["x_plain_walk"] = whole / plain_walk_seconds(shape);
}

void BM_search_one_percent(benchmark::State& state, const char* shape) {
    std::unique_ptr<bench_info> info = shared().make(shape);
    wait_idle(*info);
    double first_row = 0;  // the slowest of the runs
    double whole = 1e9;    // the fastest, as the reference
    std::size_t found = 0;
    for (auto _ : state) {
        info->set_search_string("");
        wait_idle(*info);
        const auto start = clock_type::now();
        info->set_search_string("needle");
        const int32_t posted = info->get_change_count();
        // The first insertion under a search is a folder or a result; wait for a result row.
        std::vector<quendel::browser_layer_item_info> rows;
        while (info->is_scanning()) {
            if (info->get_change_count() != posted) {
                info->get_visible_list(rows);
                if (!rows.empty()) break;
            }
            pause();
        }
        first_row = std::max(first_row, seconds_since(start));
        wait_idle(*info);
        const double took = seconds_since(start);
        whole = std::min(whole, took);
        info->get_visible_list(rows);
        found = rows.size();
        state.SetIterationTime(took);
    }
    state.counters["first_row_ms"] = first_row * 1000;
    state.counters["x_plain_walk"] = whole / plain_walk_seconds(shape);
    state.counters["results"] = double(found);
}

void BM_rescan_unchanged(benchmark::State& state, const char* shape) {
    std::unique_ptr<bench_info> info = shared().make(shape);
    wait_idle(*info);
    if (std::string(shape) == "nested") {
        open_every_folder(*info);
        wait_idle(*info);
    }
    double whole = 1e9;
    for (auto _ : state) {
        const auto start = clock_type::now();
        info->refresh();
        wait_idle(*info);
        const double took = seconds_since(start);
        whole = std::min(whole, took);
        state.SetIterationTime(took);
    }
    state.counters["x_plain_walk"] = whole / plain_walk_seconds(shape);
}

// The editor's thread posting a new home tree (and a search) again and again while the worker
// scans the flat folder: the longest of 100 postings.
void BM_posting_while_scanning(benchmark::State& state) {
    std::unique_ptr<bench_info> info = shared().make("flat");
    wait_idle(*info);
    double longest = 0;
    for (auto _ : state) {
        longest = 0;
        info->reset_home_tree();
        for (int i = 0; i < 100; ++i) {
            // Let the worker fill the tree a little between postings.
            const int32_t count = info->get_change_count();
            while (info->get_change_count() - count < 200 && info->is_scanning()) pause();
            const auto start = clock_type::now();
            if (i % 2)
                info->reset_home_tree();
            else
                info->refresh();
            longest = std::max(longest, seconds_since(start));
        }
        wait_idle(*info);
        state.SetIterationTime(longest);
    }
    state.counters["longest_posting_ms"] = longest * 1000;
}

// A sort click on the flat folder that reorders it (from "Last Modified", the order the files
// were written in, back to "Name": a re-sort of the tree and a rebuild of the rows) against a
// stable sort of the 20,000 names, in the same starting order, with the same comparison.
void BM_sort_click(benchmark::State& state) {
    std::unique_ptr<bench_info> info = shared().make("flat");
    wait_idle(*info);
    info->set_sort_order(1, false);
    std::vector<quendel::browser_layer_item_info> rows;
    info->get_visible_list(rows);
    std::vector<std::string> paths;
    for (const auto& r : rows) paths.push_back(r.item->path);
    double reference = 1e9;
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> copy = paths;
        const auto start = clock_type::now();
        std::stable_sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) {
            return strings::compare_no_case_lexical(a, b) < 0;
        });
        reference = std::min(reference, seconds_since(start));
    }
    double click = 1e9;
    for (auto _ : state) {
        info->set_sort_order(1, false);
        const auto start = clock_type::now();
        info->set_sort_order(0, false);
        const double took = seconds_since(start);
        click = std::min(click, took);
        state.SetIterationTime(took);
    }
    state.counters["x_stable_sort"] = click / reference;
    state.counters["stable_sort_ms"] = reference * 1000;
    state.counters["rows"] = double(rows.size());
}

// The 898 x 765 frame with the layer list of 20,000 rows: an idle pass with nothing changed
// against a full redraw.
void BM_idle_pass(benchmark::State& state) {
    std::unique_ptr<bench_info> info = shared().make("flat");
    wait_idle(*info);
    VST::Controls::fill_browser_columns(info->display_config, VST::Controls::browser_column_set::layer);
    platform::gui::set_window_port_factory(nullptr);
    auto* frame = new platform::gui::CFrame(platform::gui::CRect(0, 0, 898, 765),
                                            std::make_unique<platform::gui::headless_port>(898, 765));
    const quendel::browser_list_colours colours{};
    auto* display = new quendel::layer_browser_display(platform::gui::CRect(326, 126, 877, 607), nullptr, nullptr,
                                                       platform::gui::CPoint(), 0, "DAZEvorAderizezu", colours, 8,
                                                       *info, 0x10038, info->display_config, false,
                                                       shared().plugin->get_engine(), nullptr);
    frame->addView(display);
    frame->idle();
    double full = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = clock_type::now();
        frame->invalidRect(frame->getViewSize());
        frame->idle();
        full = std::min(full, seconds_since(start));
    }
    double idle = 0;  // the slowest pass
    for (auto _ : state) {
        const auto start = clock_type::now();
        frame->idle();
        const double took = seconds_since(start);
        idle = std::max(idle, took);
        state.SetIterationTime(took);
    }
    state.counters["percent_of_full_redraw"] = 100 * idle / full;
    state.counters["rows"] = double(display->get_rows().size());
    state.counters["full_redraw_ms"] = full * 1000;
    frame->forget();
}

// ---- the other kinds --------------------------------------------------------------------------
// 20,000 section files (the browser reads 8 bytes of each), 2,000 MIDI files of two bars (read
// whole and imported by the scan) and 2,000 WAV files of a tenth of a second (their headers
// read when the folder opens), each kind in one folder of its own, against the plain walk of
// that folder in the same run.

constexpr int section_file_count = 20000;
constexpr int midi_file_count = 2000;
constexpr int wav_file_count = 2000;

std::string kinds_be(uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
    return out;
}

std::string kinds_le(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// Two bars of 4/4 at 960 ticks: a note on every beat.
std::string kinds_midi_file(int variant) {
    std::string track = std::string("\x00\xFF\x51\x03", 4) + kinds_be(uint32_t(60000000 / (90 + variant % 60)), 3);
    for (int beat = 0; beat < 8; ++beat)
        track += std::string(beat == 0 ? "\x00" : "\x87\x40", beat == 0 ? 1 : 2) + "\x90" + char(36 + beat) + "\x64" +
                 "\x60\x80" + char(36 + beat) + std::string(1, '\0');
    track += std::string("\x00\xFF\x2F\x00", 4);
    return "MThd" + kinds_be(6, 4) + kinds_be(0, 2) + kinds_be(1, 2) + kinds_be(960, 2) + "MTrk" +
           kinds_be(uint32_t(track.size()), 4) + track;
}

std::string kinds_wav_file() {
    const uint32_t frames = 4410;
    const std::string fmt = kinds_le(1, 2) + kinds_le(1, 2) + kinds_le(44100, 4) + kinds_le(88200, 4) + kinds_le(2, 2) +
                            kinds_le(16, 2);
    const std::string data(frames * 2, '\0');
    const std::string body = "WAVE" + std::string("fmt ") + kinds_le(16, 4) + fmt + "data" +
                             kinds_le(uint32_t(data.size()), 4) + data;
    return "RIFF" + kinds_le(uint32_t(body.size()), 4) + body;
}

struct kinds_content {
    kinds_content() {
        shared();  // the environment and the plug-in
        const fs::path sections = shared().root / "kinds" / "sections";
        const fs::path midi = shared().root / "kinds" / "midi files";
        audio = shared().root / "kinds home" / "audio files";
        for (const fs::path& folder : {sections, midi, audio}) fs::create_directories(folder);
        const std::string section_bytes = "sctf" + kinds_be(4, 4) + std::string(4, '\0');
        for (int i = 0; i < section_file_count; ++i)
            std::ofstream(sections / ("Section " + std::to_string(i) + ".qwis"), std::ios::binary) << section_bytes;
        for (int i = 0; i < midi_file_count; ++i)
            std::ofstream(midi / ("Groove " + std::to_string(i) + ".mid"), std::ios::binary) << kinds_midi_file(i);
        const std::string wav = kinds_wav_file();
        for (int i = 0; i < wav_file_count; ++i)
            std::ofstream(audio / ("Hit " + std::to_string(i) + ".wav"), std::ios::binary) << wav;
        access = std::make_unique<files::file_access>(files::filepath(shared().root / "kinds"),
                                                      files::filepath(shared().root / "kinds home"), files::filepath(),
                                                      files::filepath(), files::filepath(), files::filepath(),
                                                      shared().libraries.get());
    }
    double plain_walk_seconds(const fs::path& folder) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto start = clock_type::now();
            walk(files::filepath(folder), false);
            best = std::min(best, seconds_since(start));
        }
        return best;
    }
    fs::path audio;
    std::unique_ptr<files::file_access> access;
};

kinds_content& kinds() {
    static kinds_content c;
    return c;
}

// The home tree of a kind that reads its files as it scans: posting to the first row and to the
// end of the whole scan.
template <class Info>
void kinds_whole_scan(benchmark::State& state, const fs::path& folder) {
    double first_row = 0;
    double whole = 1e9;
    for (auto _ : state) {
        auto info = std::make_unique<Info>(files::filepath(folder), *kinds().access, *shared().libraries,
                                           shared().plugin->get_engine());
        while (info->is_scanning()) pause();
        const auto start = clock_type::now();
        info->reset_home_tree();
        const int32_t posted = info->get_change_count();
        while (info->get_change_count() == posted && info->is_scanning()) pause();
        first_row = std::max(first_row, seconds_since(start));
        while (info->is_scanning()) pause();
        const double took = seconds_since(start);
        whole = std::min(whole, took);
        state.SetIterationTime(took);
    }
    state.counters["first_row_ms"] = first_row * 1000;
    state.counters["x_plain_walk"] = whole / kinds().plain_walk_seconds(folder);
}

void BM_section_scan(benchmark::State& state) {
    kinds_whole_scan<quendel::section_browser_info>(state, shared().root / "kinds" / "sections");
}

void BM_midi_scan(benchmark::State& state) {
    kinds_whole_scan<quendel::midi_files_browser_info>(state, shared().root / "kinds" / "midi files");
}

class bench_audio_info : public quendel::audio_browser_info {
public:
    using audio_browser_info::audio_browser_info;
    using audio_browser_info::post_folder_job;
};

// Opening the user's audio folder (its root row): to the first row, and to every header read.
void BM_audio_folder_open(benchmark::State& state) {
    double first_row = 0;
    double whole = 1e9;
    for (auto _ : state) {
        bench_audio_info info(files::filepath(kinds().audio), *kinds().access, *shared().libraries,
                              shared().plugin->get_engine());
        info.mount_table = "none /none tmpfs rw 0 0\n";
        info.reset_home_tree();
        while (info.is_scanning()) pause();
        bench_audio_info::node_type* folder = nullptr;
        {
            platform::sys::scoped_lock<platform::sys::critical_region> hold(info.get_region());
            for (auto& child : info.get_root().children) {
                child->flags |= files::browser_flag_open;
                folder = child.get();
            }
        }
        if (!folder) {
            state.SkipWithError("no audio root");
            return;
        }
        const int32_t posted = info.get_change_count();
        const auto start = clock_type::now();
        info.post_folder_job(*folder);
        while (info.get_change_count() == posted && info.is_scanning()) pause();
        first_row = std::max(first_row, seconds_since(start));
        while (info.is_scanning()) pause();
        const double took = seconds_since(start);
        whole = std::min(whole, took);
        state.SetIterationTime(took);
    }
    state.counters["first_row_ms"] = first_row * 1000;
    state.counters["x_plain_walk"] = whole / kinds().plain_walk_seconds(kinds().audio);
}

// ---- the audio browser's search ------------------------------------------------------------------

// A library of 20,000 WAV files in 100 folders as the user's audio folder, with the computer's
// own root volume mounted as well: the search reads the library's headers and never the disk
// from "/". Reference: a plain recursive listing of the library.
struct search_library {
    static constexpr int files = 20000;
    search_library() {
        shared();
        home = shared().root / "search home";
        const fs::path audio = home / "audio files";
        const std::string wav = kinds_wav_file();
        for (int i = 0; i < files; ++i) {
            const fs::path folder = audio / ("Kit " + std::to_string(i % 100));
            if (i < 100) fs::create_directories(folder);
            std::ofstream(folder / ("Hit " + std::to_string(i) + ".wav"), std::ios::binary) << wav;
        }
        fs::create_directories(shared().root / "search base");
        access = std::make_unique<files::file_access>(files::filepath(shared().root / "search base"),
                                                      files::filepath(home), files::filepath(), files::filepath(),
                                                      files::filepath(), files::filepath(), shared().libraries.get());
    }
    fs::path home;
    std::unique_ptr<files::file_access> access;
};

search_library& library_of_20000() {
    static search_library l;
    return l;
}

void BM_plain_recursive_listing_of_20000_audio_files(benchmark::State& state) {
    const fs::path audio = library_of_20000().home / "audio files";
    for (auto _ : state) {
        const auto start = clock_type::now();
        benchmark::DoNotOptimize(walk(files::filepath(audio), false));
        state.SetIterationTime(seconds_since(start));
    }
}

void BM_audio_search_over_20000_files(benchmark::State& state) {
    search_library& lib = library_of_20000();
    bench_audio_info info(files::filepath(lib.home / "audio files"), *lib.access, *shared().libraries,
                          shared().plugin->get_engine());
    info.mount_table = "/dev/root / ext4 rw 0 0\n";
    info.reset_home_tree();
    while (info.is_scanning()) pause();
    std::size_t found = 0;
    for (auto _ : state) {
        info.set_search_string("");
        while (info.is_scanning()) pause();
        const auto start = clock_type::now();
        // A word that eleven of the files hold.
        info.set_search_string("Hit 1999");
        while (info.is_scanning()) pause();
        state.SetIterationTime(seconds_since(start));
        std::vector<quendel::browser_audio_item_info> rows;
        info.get_visible_list(rows);
        found = rows.size();
    }
    state.counters["results"] = double(found);
}

BENCHMARK_CAPTURE(BM_plain_walk, flat, "flat")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_plain_walk, nested, "nested")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_walk_reading_4k, flat, "flat")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_walk_reading_4k, nested, "nested")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_whole_scan, flat, "flat")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_whole_scan, nested, "nested")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_search_one_percent, flat, "flat")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_search_one_percent, nested, "nested")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_rescan_unchanged, flat, "flat")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_rescan_unchanged, nested, "nested")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_posting_while_scanning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_sort_click)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_idle_pass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

BENCHMARK(BM_section_scan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_midi_scan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_audio_folder_open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_plain_recursive_listing_of_20000_audio_files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_audio_search_over_20000_files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
