// The audio-file import of 500 files: 1 s stereo 16-bit WAVs at 44.1 kHz in five X-Y-Z groups
// (25 keys, Y 1..2, Z 1..2 each), imported into a layer with mode word 0x104 (first velocity
// loudest, one section per velocity). Every iteration makes new pools, so nothing is found in
// their cache; the files are read once before any timing, so both cases find them in the
// page cache. Two settings: the streamed default and "memory 32 bit mode" (no streaming,
// samples decoded whole).
// Counters, in the same run:
//   read_ms    opening and reading the same files whole through the readers
//              (audiofiles::open_audio_file and a read to the end), the reference;
//   import_ms  the whole import: the load through the pools, their pending jobs and top-up,
//              the names read and counted, and the layout step;
//   load_ms    of it the load through the pools, wait_prefill_ms their pending jobs and top-up
//              (the worker's part in the editor);
//   layout_ms  the GUI thread's part: the names read and counted and the layout step.
//   import_over_read (target at most 1.5) and layout_share (layout over import, target at
//   most 0.2).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/files/audiofile.h"
#include "audio/files/open_audio_file.h"
#include "audio/pools/audio_pools.h"
#include "audio/url/sample_url.h"
#include "base/files/file_access.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/sync/async_task.h"
#include "engine/import/audio_import_load.h"
#include "engine/import/import_audio_files.h"
#include "engine/import/import_info.h"
#include "engine/layer/layer_audio.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr uint32_t frames = 44100;
constexpr uint32_t channels = 2;

std::string le16(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

std::string wav_bytes(uint32_t seed) {
    std::string data;
    data.reserve(frames * channels * 2);
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t f = 0; f < frames * channels; ++f) {
        x = x * 1664525u + 1013904223u;
        data += le16((x >> 16) & 0x3FFF);
    }
    const std::string fmt = le16(1) + le16(channels) + le32(44100) + le32(44100 * 4) + le16(4) + le16(16);
    const std::string chunks = "fmt " + le32(uint32_t(fmt.size())) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

// The 500 files in a folder of their own, removed at exit.
struct import_files {
    import_files() {
        char pattern[] = "/tmp/oberlune-import-bench-XXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/home");
        uint32_t seed = 0;
        for (int g = 0; g < 5; ++g)
            for (int key = 36; key < 61; ++key)
                for (int y = 1; y <= 2; ++y)
                    for (int z = 1; z <= 2; ++z) {
                        const std::string path = folder + "/drop/Group" + std::to_string(g) + " X" +
                                                 std::to_string(key) + " Y" + std::to_string(y) + " Z" +
                                                 std::to_string(z) + ".wav";
                        std::filesystem::create_directories(folder + "/drop");
                        std::ofstream(path, std::ios::binary) << wav_bytes(++seed);
                        paths.push_back(path);
                    }
        access = std::make_unique<files::file_access>(files::filepath(), files::filepath(folder + "/home"),
                                                      files::filepath(), files::filepath(), files::filepath(),
                                                      files::filepath(), nullptr);
        for (const std::string& path : paths) urls.emplace_back(files::filepath(path), *access);
        audio_task.run();
        convert_task.run();
    }
    ~import_files() {
        audio_task.stop();
        convert_task.stop();
        access.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    std::vector<std::string> paths;
    std::unique_ptr<files::file_access> access;
    std::vector<quendel::filez::sample_url> urls;
    synchronization::async_task audio_task{4096};
    synchronization::async_task convert_task{64};
};

import_files& bench_files() {
    static import_files made;
    return made;
}

double ms_since(clock_type::time_point from) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - from).count();
}

// Every file opened through the readers and read to its end.
double read_all(const std::vector<std::string>& paths) {
    const auto from = clock_type::now();
    std::vector<float> left(4096), right(4096);
    float* buffers[] = {left.data(), right.data()};
    for (const std::string& path : paths) {
        std::unique_ptr<audiofiles::audiofile> reader(audiofiles::open_audio_file(
            files::file_ptr(new files::hdd_file(files::filepath(path), files::File_Read_Access))));
        for (uint64_t at = 0, length = reader->get_length(); at < length;) {
            uint64_t got = 0;
            reader->read(buffers, std::min<uint64_t>(4096, length - at), got);
            if (got == 0) break;
            at += got;
        }
        benchmark::DoNotOptimize(left[0]);
    }
    return ms_since(from);
}

void import_files_case(benchmark::State& state, bool memory_mode) {
    import_files& files = bench_files();
    read_all(files.paths); // the page cache warm for both
    quendel::filez::streaming_statistics statistics;
    quendel::filez::audio_pools_settings settings;
    settings.whole_in_memory = memory_mode;
    settings.stream_allowed = !memory_mode;
    double read_total = 0, import_total = 0, layout_total = 0, load_total = 0, wait_total = 0;
    std::size_t zones = 0;
    for (auto _ : state) {
        read_total += read_all(files.paths);
        auto pools = std::make_unique<quendel::filez::audio_pools>(*files.access, settings, statistics, files.audio_task,
                                                                   files.convert_task, nullptr);
        auto layer = std::make_unique<dsp::sampler::layer_audio>("layer", 0);
        const auto from = clock_type::now();
        import_info context(layer.get(), nullptr, 0);
        dsp::sampler::choose_import_layout(context.mode, files.urls.size(), 0x104, 0, nullptr, nullptr);
        audio_import_load load(*pools, files.urls, false);
        load.run();
        load_total += ms_since(from);
        const auto wait_from = clock_type::now();
        pools->wait_for_pending_jobs();
        pools->prefill();
        wait_total += ms_since(wait_from);
        const auto layout_from = clock_type::now();
        dsp::sampler::add_loaded_files(context, load);
        context.place_files(*pools);
        context.release_files();
        layout_total += ms_since(layout_from);
        import_total += ms_since(from);
        zones = layer->get_zone_count();
        state.SetIterationTime(ms_since(from) / 1000.0);
        layer.reset();
        pools.reset();
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = read_total / n;
    state.counters["import_ms"] = import_total / n;
    state.counters["layout_ms"] = layout_total / n;
    state.counters["load_ms"] = load_total / n;
    state.counters["wait_prefill_ms"] = wait_total / n;
    state.counters["import_over_read"] = import_total / read_total;
    state.counters["layout_share"] = layout_total / import_total;
    state.counters["zones"] = double(zones);
}

void BM_import_streamed(benchmark::State& state) { import_files_case(state, false); }
void BM_import_memory_32_bit(benchmark::State& state) { import_files_case(state, true); }

BENCHMARK(BM_import_streamed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_import_memory_32_bit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
