#pragma once
// Layers, loaders and waits for the project, engine and program-change tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "fake_layers.h"
#include "engine/mixer/mixer.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/program_change_queue.h"

namespace test_support {

// Counts the resets it receives.
class resetting_layer : public dsp::sampler::layer_audio {
public:
    resetting_layer() : layer_audio("resetting layer", 0) {}
    void reset_hard() override { hard.fetch_add(1, std::memory_order_relaxed); }
    void reset_soft() override { soft.fetch_add(1, std::memory_order_relaxed); }

    std::atomic<int> hard{0};
    std::atomic<int> soft{0};
};

// Hands out a plain layer for every program, and records what it was asked for.
class fake_program_loader : public dsp::sampler::program_change_loader {
public:
    std::unique_ptr<dsp::sampler::layer_audio> load_program(const std::string&, int32_t bank,
                                                            int32_t program) override {
        calls.fetch_add(1, std::memory_order_relaxed);
        last_bank.store(bank, std::memory_order_relaxed);
        last_program.store(program, std::memory_order_relaxed);
        if (fails.load(std::memory_order_relaxed)) throw std::runtime_error("no such program");
        if (finds_nothing.load(std::memory_order_relaxed)) return nullptr;
        auto layer = std::make_unique<dsp::sampler::layer_audio>("program " + std::to_string(program), 0);
        layer->set_selected(false);
        layer->set_flags(dsp::sampler::layer_audio::flag_ignore_program_changes);
        layer->set_modified(true);
        return layer;
    }

    std::atomic<int> calls{0};
    std::atomic<int32_t> last_bank{-1};
    std::atomic<int32_t> last_program{-1};
    std::atomic<bool> fails{false};
    std::atomic<bool> finds_nothing{false};
};

// A set outside any project with count plain layers; their ids stay 0 until a project
// numbers them.
inline std::unique_ptr<dsp::sampler::multi> set_of(std::size_t count,
                                                   std::vector<dsp::sampler::layer_audio*>* added = nullptr) {
    auto set = std::make_unique<dsp::sampler::multi>(dsp::sampler::multi_host_objects{});
    for (std::size_t i = 0; i < count; ++i) {
        auto layer = std::make_unique<dsp::sampler::layer_audio>("layer", 0);
        if (added != nullptr) added->push_back(layer.get());
        set->append_layer(std::move(layer));
    }
    return set;
}

inline std::vector<dsp::sampler::layer_audio*> layers_of(dsp::sampler::multi& set) {
    std::vector<dsp::sampler::layer_audio*> out;
    set.for_each_layer([&](dsp::sampler::layer_audio& layer) { out.push_back(&layer); });
    return out;
}

inline std::vector<int32_t> ids_of(dsp::sampler::multi& set) {
    std::vector<int32_t> out;
    set.for_each_layer([&](const dsp::sampler::layer_audio& layer) { out.push_back(layer.get_id()); });
    return out;
}

struct channel_row {
    int32_t set_index;
    int32_t layer_id;
    int32_t section_key;
    std::string name;
    bool operator==(const channel_row&) const = default;
};

// The layer channels of the mixer, in list order.
inline std::vector<channel_row> layer_channels(dsp::mixer::mixer& mixer) {
    std::vector<channel_row> rows;
    mixer.for_each_channel([&](const dsp::mixer::channel& c) {
        if (c.get_kind() != dsp::mixer::channel::kind_layer) return;
        rows.push_back({c.get_keys().set_index, c.get_keys().layer_id, c.get_keys().section_key, c.get_name()});
    });
    return rows;
}

inline std::vector<std::string> channel_names(dsp::mixer::mixer& mixer) {
    std::vector<std::string> names;
    mixer.for_each_channel([&](const dsp::mixer::channel& c) { names.push_back(c.get_name()); });
    return names;
}

// Every layer id of the project is unique and has its layer channel.
inline ::testing::AssertionResult ids_unique_with_channels(project& p) {
    std::set<int32_t> seen;
    for (std::size_t i = 0; i < p.get_multi_count(); ++i) {
        dsp::sampler::multi& set = p.get_multi(i);
        for (int32_t id : ids_of(set)) {
            if (!seen.insert(id).second) return ::testing::AssertionFailure() << "layer id " << id << " twice";
            if (p.get_mixer().find_layer_channel(set.get_index(), id) == nullptr)
                return ::testing::AssertionFailure() << "no channel for layer " << id << " of set " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace test_support
