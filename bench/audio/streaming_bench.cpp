// V voices, each streaming its own 60 s mono 16-bit 44.1 kHz file through the asynchronous
// cache in blocks of 256 frames, paced against the clock as a host would call them. Reports
// the mean and the worst time a block of all V voices took on the audio thread against the
// block's real-time budget (256 / 44100 s = 5.8 ms), and how often a voice had to wait for a
// page. The files are written once per run (so they sit in the page cache) and removed after.
//
// Voices start at positions spread over one page, as notes start at different times: with all
// of them on the same page boundary every voice would ask for its next page in one block.
// OBERLUNE_STREAM_ALIGNED=1 starts them together. OBERLUNE_STREAM_SPEED (default 4) runs the
// blocks that many times faster than real time, which leaves the read worker less slack than
// a host would; 1 is real time (60 s per voice count).
//
// Like a host's audio thread, the measuring thread asks for a real-time priority (counter
// "rt" says whether it got it); a voice holds the page it plays and asks the cache again only
// when it leaves that page.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/paged_memory.h"
#include "audio/files/wave.h"
#include "audio/tools/block_operations.h"
#include "base/files/hdd_file.h"

namespace {

using audiofiles::cache::direct_from_disk_async_ex;
using clock_type = std::chrono::steady_clock;

constexpr uint64_t sample_rate = 44100;
constexpr uint64_t file_frames = 60 * sample_rate;
constexpr uint64_t block = 256;
constexpr uint64_t page_frames = 24576; // "rf-hdd blocksize" default
constexpr uint64_t ahead = 2;           // pages asked for ahead of the one playing
constexpr double budget_ms = 1000.0 * double(block) / double(sample_rate);

double env_number(const char* name, double fallback) {
    const char* text = getenv(name);
    return text && *text ? atof(text) : fallback;
}

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The generated files, made on first use and removed at exit.
class stream_files {
public:
    ~stream_files() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    const std::string& path(std::size_t voice) {
        if (folder_.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "oberlune-stream-bench-XXXXXX").string();
            if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            folder_ = pattern;
        }
        while (paths_.size() <= voice) paths_.push_back(write(paths_.size()));
        return paths_[voice];
    }

private:
    std::string write(std::size_t voice) const {
        const std::string path = folder_ + "/voice " + std::to_string(voice) + ".wav";
        std::ofstream out(path, std::ios::binary);
        const std::string format = std::string("fmt ") + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(sample_rate) +
                                   le32(sample_rate * 2) + std::string("\x02\x00\x10\x00", 4);
        out << "RIFF" << le32(uint32_t(4 + format.size() + 8 + file_frames * 2)) << "WAVE" << format << "data"
            << le32(uint32_t(file_frames * 2));
        std::vector<int16_t> samples(file_frames);
        for (uint64_t f = 0; f < file_frames; ++f) samples[f] = int16_t((f * 7919 + voice * 131) & 0x7FFF) - 16384;
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
        return path;
    }

    std::string folder_;
    std::vector<std::string> paths_;
};

stream_files files_on_disk;

struct voice {
    std::unique_ptr<direct_from_disk_async_ex> source;
    audio::page_reference_list pinned; // the sample start, as a zone pins it
    audio::float_buffers_data_page_reference playing;
    uint64_t frame = 0;
};

// True when the calling thread now runs first-in first-out at a real-time priority.
bool ask_for_real_time() {
    sched_param param{};
    param.sched_priority = 80;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void back_to_normal() {
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

void stream_voices(benchmark::State& state) {
    const auto voices = std::size_t(state.range(0));
    const double speed = std::max(env_number("OBERLUNE_STREAM_SPEED", 4.0), 0.01);
    const bool aligned = env_number("OBERLUNE_STREAM_ALIGNED", 0.0) != 0.0;

    quendel::filez::paged_memory memory(page_frames);
    synchronization::async_task task(65536);
    task.run();
    task.posix_set_priority(0, 65);

    // Outside the audio thread: pools filled for every page a voice can hold, and each block
    // touched once so that the audio thread meets no first-touch page faults either.
    const uint64_t pages_per_voice = direct_from_disk_async_ex::default_idle_page_limit + ahead + 4;
    direct_from_disk_async_ex::reserve_pools(voices * pages_per_voice);
    {
        std::vector<void*> blocks;
        for (uint64_t i = 0; i < voices * pages_per_voice; ++i) {
            blocks.push_back(memory.allocate(memory.get_page_buffer_size()));
            std::memset(blocks.back(), 0, memory.get_page_buffer_size());
        }
        for (void* b : blocks) memory.free(b, memory.get_page_buffer_size());
    }

    std::vector<voice> players(voices);
    const uint64_t blocks_per_page = page_frames / block;
    for (std::size_t v = 0; v < voices; ++v) {
        players[v].source = std::make_unique<direct_from_disk_async_ex>(
            task,
            new audiofiles::wave(files::file_ptr(
                new files::hdd_file(files::filepath(files_on_disk.path(v)), files::File_Read_Access))),
            memory, page_frames, 0);
        players[v].frame = aligned ? 0 : (v * blocks_per_page / voices) * block;
        players[v].source->pre_read(players[v].pinned, int64_t(players[v].frame), int64_t(ahead * page_frames), true);
    }
    for (auto& p : players)
        while (p.source->get_page_state(p.frame / page_frames) != direct_from_disk_async_ex::page_state::loaded)
            std::this_thread::yield();

    alignas(16) float mix[block];
    const uint64_t last_start = (blocks_per_page - 1) * block;
    const uint64_t block_count = (file_frames - last_start) / block;
    const auto period = std::chrono::duration<double>(double(block) / double(sample_rate) / speed);

    double total_ms = 0.0, worst_ms = 0.0;
    std::vector<double> times;
    times.reserve(block_count);
    const bool real_time = ask_for_real_time();
    for (auto _ : state) {
        const auto start = clock_type::now();
        for (uint64_t b = 0; b < block_count; ++b) {
            const auto began = clock_type::now();
            Audio::tools::fill_simd(mix, block, 0.0f);
            for (auto& p : players) {
                if (p.frame >= p.playing.get_end()) {
                    if (p.frame % page_frames == 0)
                        p.source->pre_read(int64_t(p.frame + page_frames), int64_t(ahead * page_frames), true);
                    p.playing = p.source->get(int64_t(p.frame));
                }
                Audio::tools::add_scaled(mix, p.playing.get_buffer(0) + (p.frame - p.playing.get_first()), block,
                                         0.1f);
                p.frame += block;
            }
            benchmark::DoNotOptimize(mix);
            const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - began).count();
            total_ms += ms;
            worst_ms = std::max(worst_ms, ms);
            times.push_back(ms);
            std::this_thread::sleep_until(start + std::chrono::duration_cast<clock_type::duration>(period * double(b + 1)));
        }
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    }
    if (real_time) back_to_normal();

    uint64_t waits = 0;
    for (auto& p : players) waits += p.source->get_waits();
    const double mean_ms = total_ms / double(block_count);
    const double audio_seconds = double(block_count * block) / double(sample_rate);
    state.counters["mean_ms"] = mean_ms;
    state.counters["worst_ms"] = worst_ms;
    state.counters["mean_%budget"] = 100.0 * mean_ms / budget_ms;
    state.counters["worst_%budget"] = 100.0 * worst_ms / budget_ms;
    // The worst block alone may be the machine's (a preempted virtual processor); the 99.9th
    // percentile and the count of blocks over half the budget say whether it is ours.
    std::sort(times.begin(), times.end());
    state.counters["p99.9_ms"] = times.empty() ? 0.0 : times[times.size() * 999 / 1000];
    state.counters["blocks_over_half"] =
        double(times.end() - std::upper_bound(times.begin(), times.end(), budget_ms / 2));
    state.counters["waits"] = double(waits);
    state.counters["waits_per_s"] = double(waits) / audio_seconds;
    state.counters["rt"] = real_time ? 1.0 : 0.0;

    for (auto& p : players) {
        p.playing.reset();
        p.pinned.clear();
        while (p.source->get_reference_count() != 0) std::this_thread::yield();
    }
}

} // namespace

BENCHMARK(stream_voices)->Arg(16)->Arg(64)->Arg(256)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
