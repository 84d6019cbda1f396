#pragma once
// One count for the whole process that moves whenever the answer of a selected-layer lookup
// may change or a layer, layer set or project may go: a layer's selected mark, a set's list of
// layers, a project's list or choice of sets, the engine's project, and every such object's
// destruction. A reader that kept a lookup's answer keeps it only while the count stands
// where it stood before that lookup (see selected_layer_pass).
#include <atomic>
#include <cstdint>

class project;

namespace dsp::sampler {

class layer_audio;

inline std::atomic<uint64_t> layer_change_count{0};

// After the change (a destruction: before it), on any thread.
inline void note_layer_change() noexcept { layer_change_count.fetch_add(1, std::memory_order_acq_rel); }
inline uint64_t get_layer_change_count() noexcept { return layer_change_count.load(std::memory_order_acquire); }

// A layer found by id in a project, kept while the count and the project stand where they stood
// before it was found (sampler_engine::get_layer): a view that shows one layer reads it many
// times a pass.
struct layer_lookup {
    int32_t id = 0;
    uint64_t count = 0;
    const project* of = nullptr;
    layer_audio* found = nullptr;
};

} // namespace dsp::sampler
