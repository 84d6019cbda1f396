// A layer playing sustained voices, the whole engine block (project, dispatcher on one thread,
// layer, voices, mixer) at 44.1 kHz and 256 frames, for 16, 64, 256 and 1024 voices: mean and
// worst block time as a share of the block's budget (5.8 ms; thread CPU time, wall time as
// wall_...), voices one core sustains in real time at the mean (voices_per_core), and heap
// allocations on the audio thread after the warm-up blocks (allocations, which must be 0).
//
// The sample is a one-second looped mono tone held in memory; each voice plays it at its own
// key. The reference in the same run is the plain kernel loop of the voice benchmark over the
// same count of voice-samples (ns_per_voice_sample of both).
// Targets: 1024 voices with mean <= 20 % and worst <= 50 % of the budget, 0 allocations.
//
// gliding_voices: the same voices while controllers move the layer's and its section's volume
// four times a block each, so that the levels glide per frame (the common case, nothing
// moving, is sustained_voices).
//
// streamed_voices: the same voices over eight zones of six keys each whose samples (the same
// tone as 16-bit WAVs of 1M frames) stream from disk through the asynchronous cache, the page
// cache warm (each file is read once first), the layer's remember list pinning their starts.
// The rendering thread is marked as the host's audio thread, so a page that is not there in
// time plays silence: "waits" counts such reads (target 0). The in-memory case of the same
// voice count is the reference in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../../../tests/platform/pitchtime/allocation_probe.h"
#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/paged_memory.h"
#include "audio/files/wave.h"
#include "base/files/hdd_file.h"
#include "engine/automation/automation_item.h"
#include "engine/layer/layer_bench_rig.h"
#include "voice/memory_sample.h"

namespace {

using layer_bench::block;
using layer_bench::budget_ns;
constexpr int warm_up_blocks = 64;

bench_sample::memory_pages& tone() {
    static bench_sample::memory_pages mono(1);
    return mono;
}

// The zones: one over every key, or one per source over six keys each from key 36; root key
// 60 either way, so that every voice plays at the same pitch in both cases.
struct engine_setup : layer_bench::one_layer_project {
    engine_setup(int32_t voices, const std::vector<audio::audio_sample_source*>& sources) : one_layer_project("bench") {
        {
            auto hold = this->hold();
            section().polyphony.set(dsp::sampler::keygroup::no_limit);
            section().voices_per_key.set(dsp::sampler::keygroup::no_limit);
            const auto loop_end = int32_t(bench_sample::frames - 1000);
            if (sources.size() == 1) add_looped_zone(sources[0], "tone", 60, 0, 127, 1000, loop_end);
            for (std::size_t i = 0; sources.size() > 1 && i < sources.size(); ++i) {
                const auto low = int32_t(36 + 6 * i);
                add_looped_zone(sources[i], "tone " + std::to_string(i), 60, low, low + 5, 1000, loop_end);
            }
        }
        layer->rebuild_remember_list();
        dsp::sampler::voice::reserve_pool(uint64_t(voices) + 64);
        midi::midi_message_list::reserve_nodes(4096);
        // Every key in turn, over and over, spread across the first blocks.
        for (int32_t v = 0; v < voices; ++v)
            p->receive_midi(0, midi::midi_message(0x90, uint8_t(36 + v % 48), 100, 0, (v * 7) % (4 * block)));
    }
};

// ---- samples streamed from disk -------------------------------------------------------------------

using audiofiles::cache::direct_from_disk_async_ex;
constexpr std::size_t streamed_files = 8;
constexpr uint64_t page_frames = 24576; // "rf-hdd blocksize" default

// The tone of bench_sample as 16-bit mono WAVs, each starting elsewhere in it; removed at exit.
class tone_files {
public:
    tone_files() : folder_(std::filesystem::temp_directory_path() / ("oberlune-layer-stream-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        for (std::size_t i = 0; i < streamed_files; ++i) {
            paths_.push_back((folder_ / ("tone_" + std::to_string(i) + ".wav")).string());
            write(paths_.back(), int64_t(i) * 1013);
        }
    }
    ~tone_files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::vector<std::string>& paths() const { return paths_; }

    // Reads every file once, so that the page cache holds them.
    void warm() const {
        std::vector<char> buffer(1 << 20);
        for (const std::string& path : paths_) {
            std::ifstream in(path, std::ios::binary);
            while (in.read(buffer.data(), std::streamsize(buffer.size()))) {
            }
        }
    }

private:
    static void put32(std::string& b, uint32_t v) { b.append({char(v), char(v >> 8), char(v >> 16), char(v >> 24)}); }
    static void put16(std::string& b, uint16_t v) { b.append({char(v), char(v >> 8)}); }

    static void write(const std::string& path, int64_t shift) {
        const auto bytes = uint32_t(bench_sample::frames * 2);
        std::string b = "RIFF";
        put32(b, 36 + bytes);
        b += "WAVEfmt ";
        put32(b, 16);
        put16(b, 1);
        put16(b, 1);
        put32(b, 44100);
        put32(b, 44100 * 2);
        put16(b, 2);
        put16(b, 16);
        b += "data";
        put32(b, bytes);
        for (int64_t f = 0; f < bench_sample::frames; ++f)
            put16(b, uint16_t(int16_t(bench_sample::wave((f + shift) % bench_sample::frames, 0) * 32767.0f)));
        std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
    }

    std::filesystem::path folder_;
    std::vector<std::string> paths_;
};

tone_files& files_on_disk() {
    static tone_files files;
    return files;
}

// The streaming cache over the files, and the layer playing them. Page buffers and pooled
// objects are reserved and touched first, so the audio thread meets neither a pool that grows
// nor a first-touch page fault.
struct streamed_setup {
    explicit streamed_setup(int32_t voices) : task(65536), memory(page_frames) {
        task.run();
        // Below a real-time audio thread where the system allows it, as the engine sets it.
        task.try_set_priority(SCHED_FIFO, 79);
        const uint64_t pages = streamed_files * (uint64_t(bench_sample::frames) / page_frames + 1);
        direct_from_disk_async_ex::reserve_pools(pages);
        std::vector<void*> blocks;
        for (uint64_t i = 0; i < pages; ++i) {
            blocks.push_back(memory.allocate(memory.get_page_buffer_size()));
            std::memset(blocks.back(), 0, memory.get_page_buffer_size());
        }
        for (void* b : blocks) memory.free(b, memory.get_page_buffer_size());
        std::vector<audio::audio_sample_source*> plain;
        for (const std::string& path : files_on_disk().paths()) {
            sources.push_back(std::make_unique<direct_from_disk_async_ex>(
                task, new audiofiles::wave(files::file_ptr(new files::hdd_file(files::filepath(path), files::File_Read_Access))),
                memory, page_frames, 0));
            plain.push_back(sources.back().get());
        }
        engine = std::make_unique<engine_setup>(voices, plain);
        // The remember list's pages are asked for; the notes wait for them as a loader would.
        for (auto& s : sources)
            while (s->get_page_state(0) != direct_from_disk_async_ex::page_state::loaded) std::this_thread::yield();
    }
    ~streamed_setup() {
        engine.reset();
        for (auto& s : sources)
            while (s->get_reference_count() != 0) std::this_thread::yield();
        sources.clear();
        direct_from_disk_async_ex::report_late_pages();
    }
    uint64_t waits() const {
        uint64_t n = 0;
        for (const auto& s : sources) n += s->get_waits();
        return n;
    }

    synchronization::async_task task;
    quendel::filez::paged_memory memory;
    std::vector<std::unique_ptr<direct_from_disk_async_ex>> sources;
    std::unique_ptr<engine_setup> engine;
};

// The timed blocks after the warm-up ones, on a thread marked as the host's audio thread;
// before_block(n) sends what block n hears.
void play(benchmark::State& state, engine_setup& e, const std::function<void(int)>& before_block = {}) {
    const audio::audio_thread_scope audio_thread;
    int n = 0;
    for (; n < warm_up_blocks; ++n) {
        if (before_block) before_block(n);
        e.process();
    }
    const int32_t sounding = e.sounding();
    layer_bench::block_clock clock;
    clock.reserve(std::size_t(state.max_iterations));
    std::size_t allocations = 0;
    for (auto _ : state) {
        pitchtime_fixture::allocation_probe probe;
        if (before_block) before_block(n++);
        clock.time([&] { e.process(); });
        clock.count_voices(double(sounding));
        allocations += probe.count() + probe.frees();
        benchmark::DoNotOptimize(e.host.data());
    }
    clock.report(state);
    state.counters["voices"] = double(sounding);
    state.counters["voices_per_core"] = double(sounding) * budget_ns / clock.mean_cpu_ns();
    state.counters["allocations"] = double(allocations);
}

void sustained_voices(benchmark::State& state) {
    engine_setup e(int32_t(state.range(0)), {&tone()});
    play(state, e);
}

// The same voices while controllers move the layer's volume and its section's, four times a
// block each at frames of their own: the levels glide per frame, the common case above none.
void gliding_voices(benchmark::State& state) {
    engine_setup e(int32_t(state.range(0)), {&tone()});
    dsp::sampler::automation_container items;
    for (const auto& [cc, type, parameter] :
         {std::tuple{7, dsp::sampler::automation_item::target_layer_value, 0},
          std::tuple{20, dsp::sampler::automation_item::target_section_parameter, 14}}) {
        dsp::sampler::automation_item item;
        item.kind = dsp::sampler::automation_item::kind_midi;
        item.source_number = cc;
        item.target_type = type;
        item.section_id = dsp::sampler::keygroup::layer_section_id;
        item.parameter = parameter;
        items.add(item);
    }
    e.layer->set_automation(items);
    play(state, e, [&e](int n) {
        for (int32_t k = 0; k < 4; ++k)
            for (const uint8_t cc : {uint8_t(7), uint8_t(20)})
                e.p->receive_midi(0, midi::midi_message(0xB0, cc, uint8_t(90 + (n * 4 + k) % 30), 0, 13 + 64 * k + cc));
    });
}

void streamed_voices(benchmark::State& state) {
    files_on_disk().warm();
    streamed_setup s(int32_t(state.range(0)));
    play(state, *s.engine);
    state.counters["waits"] = double(s.waits());
}

// The reference: linear interpolation over one float array, as many voice-samples per block.
void plain_kernel_loop(benchmark::State& state) {
    const auto voices = int32_t(state.range(0));
    const float* x = tone().channel(0);
    std::vector<float> out(block);
    std::vector<double> pos(std::size_t(voices), 0.0);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int32_t v = 0; v < voices; ++v) bench_sample::plain_loop_block(x, out.data(), block, pos[std::size_t(v)], 0.917, 0.7f);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        double(state.iterations()) * double(voices) * double(block) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(plain_kernel_loop)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(sustained_voices)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(gliding_voices)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(streamed_voices)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(400)->Unit(benchmark::kMicrosecond);
