// Note-ons and key releases in a full layer: one block of 256 frames renders 512 sustained
// voices on 64 keys; one measured case first starts 64 new voices in that block (each: a pooled
// voice at the front of the list, the next-note-on broadcast, the key, section, section-key and
// layer limits), the other releases 64 keys on their channels (a pedal let go on a layer that
// hears every channel: each release walks the voices of its key), the reference renders the
// same block without either. The release case also reports
// the voices its walks looked at per release (scanned_per_release: the voices of one key). Reported per case: mean, worst and p99
// block time (ms), and the heap allocations counted inside the measured blocks after warm-up
// (the global allocation hook below), which must be 0. Between blocks, untimed, the 64 oldest
// voices go so that the layer stays at 512.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "base/memory/buffers.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "voice/active_voices.h"
#include "voice/memory_sample.h"
#include "voice/voice.h"
#include "voice/zone_sample.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};
} // namespace

// The allocation hook: counts every heap allocation while a measured block runs. None of the
// forms is inlined: g++ would otherwise see malloc meet operator delete, or new meet free, and warn.
[[gnu::noinline]] void* operator new(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Every plain form is replaced, so that each allocation and its release meet in malloc/free.
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t block = 256;
constexpr int layer_voices = 512;
constexpr int note_ons = 64;
constexpr int blocks = 400;
constexpr int warm_up = 20;

bench_sample::memory_pages& sample() {
    static bench_sample::memory_pages mono(1);
    return mono;
}

dsp::sampler::voice_settings settings_for(int event, const dsp::sampler::zone_sample& part) {
    dsp::sampler::voice_settings s;
    s.note = uint8_t(36 + event % 64);
    s.limit_key = s.note;
    s.channel = uint8_t(event % 16);
    s.velocity = 100;
    s.note_event_number = event;
    s.group_number = event % 4;
    s.zone_id = event % 16;
    s.play_mode = dsp::sampler::voice::mode_loop_forward;
    s.loop = part.get_loop();
    s.skip = 997 * (event % 512);
    s.pitch_ratio = 0.917f;
    s.volume_gain = 0.1f;
    return s;
}

enum class notes { none, note_ons, key_releases };

void layer_block(benchmark::State& state, notes what) {
    dsp::sampler::zone_sample part(&sample(), nullptr, "bench");
    part.set_loop(audio::loop_region(1, 1000, int32_t(bench_sample::frames - 1000), 0, 0));
    dsp::sampler::voice::reserve_pool(2 * (layer_voices + note_ons));
    dsp::sampler::active_voices_ex layer;
    int event = 0;
    for (; event < layer_voices; ++event) layer.add(std::make_unique<dsp::sampler::voice>(settings_for(event, part), part));

    dsp::sampler::render_buffers ctx(block);
    memory::buffers<float> out(block, 2);
    const dsp::sampler::audio_channel_info stereo(1);
    std::vector<double> times;
    times.reserve(blocks);
    uint64_t allocations = 0;
    uint64_t scanned = 0;

    for (auto _ : state) {
        times.clear();
        allocations = 0;
        scanned = 0;
        for (int b = 0; b < warm_up + blocks; ++b) {
            g_counting.store(b >= warm_up, std::memory_order_relaxed);
            const uint64_t before = g_allocations.load(std::memory_order_relaxed);
            const auto start = std::chrono::steady_clock::now();
            if (what == notes::key_releases) {
                const uint64_t walked = layer.get_scanned();
                // As a layer on every channel releases them: each key on one channel.
                for (int n = 0; n < note_ons; ++n)
                    layer.note_off_key(uint8_t(36 + (event + n) % 64), 0, int64_t(n) * block / note_ons, (event + n) % 16);
                if (b >= warm_up) scanned += layer.get_scanned() - walked;
            }
            if (what == notes::note_ons) {
                for (int n = 0; n < note_ons; ++n, ++event) {
                    const auto s = settings_for(event, part);
                    const int64_t offset = int64_t(n) * block / note_ons;
                    auto v = std::make_unique<dsp::sampler::voice>(s, part);
                    layer.add(std::move(v));
                    layer.next_note_on(int8_t(s.note), s.velocity, offset);
                    layer.limit_section_voices(offset, s.group_number, 1024, 2205);
                    layer.limit_section_key_voices(offset, s.limit_key, s.group_number, 4, 2205);
                    layer.limit_key_voices(offset, s.limit_key, 4, 2205);
                    layer.limit_voices(offset, 1024, 2205);
                }
            }
            bool first = true;
            for (dsp::sampler::voice& v : layer.get_list()) {
                if (first) v.render_replacing(out.channels(), block, stereo, {1.0f, 1.0f}, {0.0f, 0.0f}, ctx);
                else v.render(out.channels(), block, stereo, {1.0f, 1.0f}, {0.0f, 0.0f}, ctx);
                first = false;
            }
            layer.remove_finished();
            layer.publish_snapshot();
            benchmark::DoNotOptimize(out[0]);
            const auto end = std::chrono::steady_clock::now();
            g_counting.store(false, std::memory_order_relaxed);
            if (b >= warm_up) {
                times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                allocations += g_allocations.load(std::memory_order_relaxed) - before;
            }
            // Untimed: back to a layer of 512 voices.
            auto& list = layer.get_list();
            while (list.size() > std::size_t(layer_voices)) list.erase(std::prev(list.end()));
            while (list.size() < std::size_t(layer_voices))
                layer.add(std::make_unique<dsp::sampler::voice>(settings_for(event++, part), part));
        }
    }
    std::sort(times.begin(), times.end());
    double sum = 0.0;
    for (double t : times) sum += t;
    state.counters["mean_ms"] = sum / double(times.size());
    state.counters["p99_ms"] = times[std::size_t(double(times.size() - 1) * 0.99)];
    state.counters["worst_ms"] = times.back();
    state.counters["heap_allocations"] = double(allocations);
    if (what == notes::key_releases) state.counters["scanned_per_release"] = double(scanned) / double(blocks * note_ons);
}

void block_without_note_ons(benchmark::State& s) { layer_block(s, notes::none); }
void block_with_64_note_ons(benchmark::State& s) { layer_block(s, notes::note_ons); }
void block_with_64_key_releases(benchmark::State& s) { layer_block(s, notes::key_releases); }

} // namespace

BENCHMARK(block_without_note_ons)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(block_with_64_note_ons)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(block_with_64_key_releases)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
