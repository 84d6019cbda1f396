// Pooled blocks against the general heap for the small objects that lists and jobs use, on
// one, two and four threads (each thread allocates and frees its own blocks). Compare
// items per second of pool_64 and heap_64 at the same thread count, in the same run.
#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "base/memory/quick_allocator.h"

static void heap_64(benchmark::State& state) {
    std::vector<void*> blocks(256);
    for (auto _ : state) {
        for (auto& b : blocks) b = ::operator new(64);
        for (auto* b : blocks) ::operator delete(b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(heap_64)->ThreadRange(1, 4);

static void pool_64(benchmark::State& state) {
    auto& pool = memory::get_quick_allocator(64, 256, 8);
    std::vector<void*> blocks(256);
    for (auto _ : state) {
        for (auto& b : blocks) b = pool.allocate();
        for (auto* b : blocks) pool.free(b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(pool_64)->ThreadRange(1, 4);
