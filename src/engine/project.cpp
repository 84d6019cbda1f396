#include "engine/project.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/err/exception.h"
#include "engine/layer_dispatcher.h"

project::~project() = default;

void project::link_multi(std::unique_ptr<dsp::sampler::multi>&& set) {
    if (!set) return;
    if (get_layer_count() + set->get_layer_count() > dsp::sampler::layer_dispatcher::ring_capacity)
        throw err::overflow_error("project::link_multi() too many layers! a project plays at most " +
                                  std::to_string(dsp::sampler::layer_dispatcher::ring_capacity) + " layers");
    set->set_project(this);
    set->set_sample_rate(sample_rate_);
    multis_.push_back(std::move(set));
    ++multi_count_;
}

dsp::sampler::multi& project::get_multi(std::size_t index) {
    if (index >= multi_count_) throw err::runtime_error("project::get_multi() tried to get a non existent layer!");
    auto it = multis_.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return *it;
}

int32_t project::next_free_layer_id(int32_t start) {
    for (dsp::sampler::multi& set : multis_) start = std::max(start, set.max_layer_id() + 1);
    return start;
}

int32_t project::next_layer_number() {
    const int32_t a = next_free_layer_id(1);
    if (layer_number_counter_ != 0 || a < 2)
        ++layer_number_counter_;
    else
        layer_number_counter_ = a;
    return layer_number_counter_;
}

uint64_t project::get_layer_count() const noexcept {
    uint64_t total = 0;
    for (const dsp::sampler::multi& set : multis_) total += set.get_layer_count();
    return total;
}
