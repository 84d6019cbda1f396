// Streaming from disk the way voices play, in two cases.
//
// stream_voices/V/cold: V voices, each streaming its own stereo 16-bit 44.1 kHz file through
// the asynchronous cache in blocks of 256 frames, paced in real time as a host calls them.
// The measuring thread is marked as the audio thread, so a page that is not there in time
// plays silence instead of being waited for. Every frame a voice mixes is checked against
// the file afterwards, outside the timed part of the block: a late (silent) page shows up as
// "wrong_frames" and in "waits", never as speed. Reports the mean, the 99.9th percentile
// and the worst block against the block's real-time budget (256 / 44100 s = 5.8 ms), the
// blocks over the budget and over half of it, and the peak resident memory of the case.
// Targets at real-time pace with 256 voices: no waits, no block over the budget, p99.9 at
// most 25 % and the mean at most 5 % of the budget, peak RSS at most 256 MB. The cold case
// drops the page cache first (root only; skipped with a message otherwise).
//
// long_session: a library of 2000 streamed samples, played once each in turn: the idle
// pages of all of them stay within the process-wide idle budget ("max_idle_MB" against
// "budget_MB").
//
// Files are written and synced before any timing and removed at exit. Voices start at
// positions spread over one page, as notes start at different times (OBERLUNE_STREAM_ALIGNED=1
// starts them together). OBERLUNE_STREAM_SPEED (default 1, real time) runs the blocks that
// many times faster; OBERLUNE_STREAM_SECONDS (default 20) sets the length of the voice files.
//
// Each voice pins the first page of its sample as a zone pins the sample start, holds the
// page it plays and, entering a page, asks for the next one. The read worker asks for
// real-time priority (counter "worker_rt"), as does the measuring thread ("rt").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/paged_memory.h"
#include "audio/cache/streamed_page_budget.h"
#include "audio/files/wave.h"
#include "audio/tools/block_operations.h"
#include "base/files/hdd_file.h"

namespace {

using audiofiles::cache::direct_from_disk_async_ex;
using audiofiles::cache::streamed_page_budget;
using clock_type = std::chrono::steady_clock;

constexpr uint64_t sample_rate = 44100;
constexpr uint32_t channels = 2;
constexpr uint64_t block = 256;
constexpr uint64_t page_frames = 24576; // "rf-hdd blocksize" default
constexpr uint64_t ahead = 1;           // pages asked for ahead of the one playing
constexpr uint64_t pinned_pages = 1;    // the sample start a zone keeps
constexpr double budget_ms = 1000.0 * double(block) / double(sample_rate);
constexpr std::size_t session_samples = 2000;
constexpr uint64_t session_frames = 50000; // three pages each

double env_number(const char* name, double fallback) {
    const char* text = getenv(name);
    return text && *text ? atof(text) : fallback;
}

uint64_t voice_file_frames() { return uint64_t(std::max(env_number("OBERLUNE_STREAM_SECONDS", 20.0), 2.0) * sample_rate); }

// Frame f, channel c of file `file`.
int16_t file_word(uint64_t frame, std::size_t file, uint32_t channel) {
    return int16_t(int32_t((frame * 7919 + file * 131 + channel * 977) & 0x7FFF) - 16384);
}
float file_sample(uint64_t frame, std::size_t file, uint32_t channel) { return float(file_word(frame, file, channel)) / 32768.0f; }

std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }

// One folder of generated files per set, written and synced on first use, removed at exit.
class file_set {
public:
    file_set(std::string name, std::size_t count, uint64_t frames) : name_(std::move(name)), count_(count), frames_(frames) {}
    ~file_set() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    const std::vector<std::string>& paths() {
        if (!folder_.empty()) return paths_;
        std::string pattern = (std::filesystem::temp_directory_path() / ("oberlune-" + name_ + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        for (std::size_t i = 0; i < count_; ++i) paths_.push_back(write(i));
        // Written back before anything is timed: write-back must not compete with the reads.
        sync();
        return paths_;
    }
    uint64_t frames() const { return frames_; }

private:
    std::string write(std::size_t file) const {
        const std::string path = folder_ + "/" + std::to_string(file) + ".wav";
        std::ofstream out(path, std::ios::binary);
        const uint32_t frame_bytes = 2 * channels;
        const std::string format = std::string("fmt ") + le32(16) + le16(1) + le16(channels) + le32(sample_rate) +
                                   le32(sample_rate * frame_bytes) + le16(uint16_t(frame_bytes)) + le16(16);
        out << "RIFF" << le32(uint32_t(4 + format.size() + 8 + frames_ * frame_bytes)) << "WAVE" << format << "data"
            << le32(uint32_t(frames_ * frame_bytes));
        std::vector<int16_t> samples(frames_ * channels);
        for (uint64_t f = 0; f < frames_; ++f)
            for (uint32_t c = 0; c < channels; ++c) samples[f * channels + c] = file_word(f, file, c);
        out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
        return path;
    }

    std::string name_;
    std::size_t count_;
    uint64_t frames_;
    std::string folder_;
    std::vector<std::string> paths_;
};

file_set& voice_files() {
    static file_set set("stream-bench", 256, voice_file_frames());
    return set;
}
file_set& session_files() {
    static file_set set("stream-session", session_samples, session_frames);
    return set;
}

audiofiles::audiofile* open_wave(const std::string& path) {
    return new audiofiles::wave(files::file_ptr(new files::hdd_file(files::filepath(path), files::File_Read_Access)));
}

// Peak resident memory of the process since the last reset, in MB (VmHWM).
void reset_peak_rss() {
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return;
    (void)!write(fd, "5", 1);
    close(fd);
}
double peak_rss_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

bool drop_page_cache() {
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    if (!drop) return false;
    drop << "3\n";
    drop.flush();
    return bool(drop);
}

bool ask_for_real_time() {
    sched_param param{};
    param.sched_priority = 80;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}
void back_to_normal() {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

// Page buffers and pooled objects for `pages` stereo pages, each buffer touched once, so the
// audio thread meets neither a pool that grows nor a first-touch page fault.
void reserve_pages(quendel::filez::paged_memory& memory, uint64_t pages) {
    direct_from_disk_async_ex::reserve_pools(pages);
    std::vector<void*> blocks;
    for (uint64_t i = 0; i < pages * channels; ++i) {
        blocks.push_back(memory.allocate(memory.get_page_buffer_size()));
        std::memset(blocks.back(), 0, memory.get_page_buffer_size());
    }
    for (void* b : blocks) memory.free(b, memory.get_page_buffer_size());
}

struct voice {
    std::unique_ptr<direct_from_disk_async_ex> source;
    audio::page_reference_list pinned;
    audio::float_buffers_data_page_reference playing;
    uint64_t frame = 0;
};

void stream_voices(benchmark::State& state) {
    const auto voices = std::size_t(state.range(0));
    const bool cold = state.range(1) != 0;
    const double speed = std::max(env_number("OBERLUNE_STREAM_SPEED", 1.0), 0.01);
    const bool aligned = env_number("OBERLUNE_STREAM_ALIGNED", 0.0) != 0.0;
    const std::vector<std::string>& paths = voice_files().paths();
    const uint64_t file_frames = voice_files().frames();
    if (cold && !drop_page_cache()) {
        fprintf(stderr, "stream_voices cold: the page cache cannot be dropped here (needs root); skipped\n");
        state.SkipWithError("page cache not dropped (needs root): skipped");
        for (auto _ : state) {
        }
        return;
    }
    reset_peak_rss();

    quendel::filez::paged_memory memory(page_frames);
    streamed_page_budget& budget = streamed_page_budget::process_wide();
    synchronization::async_task task(65536);
    task.run();
    // The read worker runs just below the measuring thread, as it follows a real-time host's
    // audio thread.
    const bool worker_rt = task.try_set_priority(SCHED_FIFO, 79) == 0;

    // What the voices hold (the pinned start and the page playing) and what the idle budget
    // may keep, which holds the pages asked for ahead; one page per four voices spare for
    // pages let go of that the budget has not looked at again yet.
    const uint64_t page_bytes = memory.get_page_buffer_size() * channels;
    reserve_pages(memory, voices * (pinned_pages + 1) + budget.get_idle_bytes_limit() / page_bytes + voices / 4 + 1);

    std::vector<voice> players(voices);
    const uint64_t blocks_per_page = page_frames / block;
    for (std::size_t v = 0; v < voices; ++v) {
        players[v].source = std::make_unique<direct_from_disk_async_ex>(task, open_wave(paths[v]), memory, page_frames, 0);
        players[v].frame = aligned ? 0 : (v * blocks_per_page / voices) * block;
        players[v].source->pre_read(players[v].pinned, 0, int64_t(pinned_pages * page_frames), true);
        players[v].source->pre_read(int64_t(page_frames), int64_t(ahead * page_frames), true);
    }
    for (auto& p : players)
        while (p.source->get_page_state(0) != direct_from_disk_async_ex::page_state::loaded) std::this_thread::yield();

    alignas(16) float mix[channels][block];
    const float* used[256][channels];
    const uint64_t last_start = (blocks_per_page - 1) * block;
    const uint64_t block_count = (file_frames - last_start) / block;
    const auto period = std::chrono::duration<double>(double(block) / double(sample_rate) / speed);

    double total_ms = 0.0, worst_ms = 0.0;
    uint64_t wrong_frames = 0, worst_block = 0;
    std::vector<double> times;
    times.reserve(block_count);
    const bool real_time = ask_for_real_time();
    for (auto _ : state) {
        audio::audio_thread_scope audio_thread;
        const auto start = clock_type::now();
        for (uint64_t b = 0; b < block_count; ++b) {
            const auto began = clock_type::now();
            for (auto& row : mix) Audio::tools::fill_simd(row, block, 0.0f);
            for (std::size_t v = 0; v < voices; ++v) {
                voice& p = players[v];
                if (p.frame >= p.playing.get_end()) {
                    if (p.frame % page_frames == 0)
                        p.source->pre_read(int64_t(p.frame + page_frames), int64_t(ahead * page_frames), true);
                    p.playing = p.source->get(int64_t(p.frame));
                }
                for (uint32_t c = 0; c < channels; ++c) {
                    used[v][c] = p.playing.get_buffer(c) + (p.frame - p.playing.get_first());
                    Audio::tools::add_scaled(mix[c], used[v][c], block, 0.1f);
                }
            }
            benchmark::DoNotOptimize(mix);
            const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - began).count();
            total_ms += ms;
            if (ms > worst_ms) {
                worst_ms = ms;
                worst_block = b;
            }
            times.push_back(ms);
            // Outside the timed part: every frame mixed is the file's.
            for (std::size_t v = 0; v < voices; ++v) {
                const uint64_t first = players[v].frame;
                bool wrong = false;
                for (uint32_t c = 0; c < channels; ++c)
                    for (uint64_t k = 0; k < block; ++k) wrong |= used[v][c][k] != file_sample(first + k, v, c);
                wrong_frames += wrong ? block : 0;
                players[v].frame += block;
            }
            std::this_thread::sleep_until(start + std::chrono::duration_cast<clock_type::duration>(period * double(b + 1)));
        }
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    }
    if (real_time) back_to_normal();

    uint64_t waits = 0;
    for (auto& p : players) waits += p.source->get_waits();
    const double mean_ms = total_ms / double(block_count);
    std::sort(times.begin(), times.end());
    const auto over = [&](double limit) { return double(times.end() - std::upper_bound(times.begin(), times.end(), limit)); };
    state.counters["mean_%budget"] = 100.0 * mean_ms / budget_ms;
    state.counters["p99.9_%budget"] = times.empty() ? 0.0 : 100.0 * times[times.size() * 999 / 1000] / budget_ms;
    state.counters["worst_%budget"] = 100.0 * worst_ms / budget_ms;
    state.counters["worst_block"] = double(worst_block);
    state.counters["blocks_over_budget"] = over(budget_ms);
    state.counters["blocks_over_half"] = over(budget_ms / 2);
    state.counters["waits"] = double(waits);
    state.counters["wrong_frames"] = double(wrong_frames);
    state.counters["rt"] = real_time ? 1.0 : 0.0;
    state.counters["worker_rt"] = worker_rt ? 1.0 : 0.0;

    for (auto& p : players) {
        p.playing.reset();
        p.pinned.clear();
        while (p.source->get_reference_count() != 0) std::this_thread::yield();
    }
    direct_from_disk_async_ex::report_late_pages();
    state.counters["peak_rss_MB"] = peak_rss_mb();
    // Counters stay visible: a failed run says so in its label instead of hiding them.
    if (wrong_frames != 0) state.SetLabel("FAILED: frames mixed were not the file's (late pages played silence)");
    players.clear();
    memory.release_unused(); // the block pools are process-wide: the next case starts from nothing
}

// Each sample of a 2000-sample library played once, in turn, off the audio thread: every
// page is read and checked, and the idle pages of all samples stay within the budget.
void long_session(benchmark::State& state) {
    const std::vector<std::string>& paths = session_files().paths();
    reset_peak_rss();
    quendel::filez::paged_memory memory(page_frames);
    streamed_page_budget& budget = streamed_page_budget::process_wide();
    synchronization::async_task task(65536);
    task.run();

    std::vector<std::unique_ptr<direct_from_disk_async_ex>> library;
    for (const std::string& path : paths)
        library.push_back(std::make_unique<direct_from_disk_async_ex>(task, open_wave(path), memory, page_frames, 0));

    uint64_t max_idle = 0, max_resident = 0, wrong = 0;
    for (auto _ : state) {
        for (std::size_t s = 0; s < library.size(); ++s) {
            direct_from_disk_async_ex& source = *library[s];
            source.pre_read(0, int64_t(session_frames), true);
            for (uint64_t first = 0; first < session_frames; first += page_frames) {
                const auto page = source.get(int64_t(first));
                for (uint32_t c = 0; c < channels; ++c)
                    for (uint64_t f = first; f < page.get_end(); ++f)
                        wrong += page.get_buffer(c)[f - first] != file_sample(f, s, c);
            }
            max_idle = std::max(max_idle, budget.get_idle_bytes());
            max_resident = std::max(max_resident, budget.get_resident_bytes());
        }
    }
    state.counters["samples"] = double(library.size());
    state.counters["max_idle_MB"] = double(max_idle) / double(1 << 20);
    state.counters["max_resident_MB"] = double(max_resident) / double(1 << 20);
    state.counters["budget_MB"] = double(budget.get_idle_bytes_limit()) / double(1 << 20);
    state.counters["wrong_samples"] = double(wrong);
    for (auto& source : library)
        while (source->get_reference_count() != 0) std::this_thread::yield();
    library.clear();
    state.counters["peak_rss_MB"] = peak_rss_mb();
    if (wrong != 0) state.SetLabel("FAILED: samples read were not the file's");
    if (max_idle > budget.get_idle_bytes_limit()) state.SetLabel("FAILED: idle pages went over the budget");
    memory.release_unused();
}

} // namespace

// Arguments: voices, and 1 to drop the page cache first.
BENCHMARK(stream_voices)
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(long_session)->Iterations(1)->Unit(benchmark::kSecond);
