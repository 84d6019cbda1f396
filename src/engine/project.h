#pragma once
// The whole sound setup of one plug-in instance: an ordered list of layer sets, all played
// at once. Layer ids are unique within a project, 1 and up.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/containers/item_list.h"
#include "engine/multi.h"

class project {
public:
    project() = default;
    project(const project&) = delete;
    project& operator=(const project&) = delete;
    ~project();

    // Sets the layer set up for this project and appends it; it keeps its own index and its
    // layers their ids. Refused with err::overflow_error, the set left with the caller, when
    // the project would hold more layers than one block can carry.
    void link_multi(std::unique_ptr<dsp::sampler::multi>&& set);

    // Throws err::runtime_error for an index at or past the count.
    dsp::sampler::multi& get_multi(std::size_t index);
    std::size_t get_multi_count() const noexcept { return multi_count_; }

    // start, raised to one above the highest layer id of every layer set.
    int32_t next_free_layer_id(int32_t start);
    // The number a layer that replaces no other takes.
    int32_t next_layer_number();
    // Layers over all layer sets.
    uint64_t get_layer_count() const noexcept;

    float get_sample_rate() const noexcept { return sample_rate_; }

private:
    std::size_t multi_count_ = 0;
    Container::owning_list<dsp::sampler::multi> multis_;
    float sample_rate_ = 44100.0f;
    int32_t layer_number_counter_ = 0;
};
