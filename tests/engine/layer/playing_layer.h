#pragma once
// A project that plays: one layer set with one layer whose zone maps a generated mono sample
// (a slow ramp over a constant, so its slope shows the playback pitch), rendered block by
// block into two host channels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "engine/engine_locks.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "engine/project/project.h"
#include "engine/sampler_engine.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace test_support {

// Frame f of the generated sample.
inline float ramp_sample(int64_t f) { return 0.25f + float(f) * 1.0e-5f; }

class playing_project {
public:
    static constexpr int64_t sample_frames = 60000;

    explicit playing_project(int32_t cores = 1, int32_t layers = 1) : data_(sample_frames) {
        for (int64_t f = 0; f < sample_frames; ++f) data_[std::size_t(f)] = ramp_sample(f);
        channels_[0] = data_.data();
        source_ = std::make_unique<audio::static_buffer_sample_source>(channels_, sample_frames, 1, 0, 44100.0f);

        sampler_engine_settings settings;
        settings.stereo_outputs = 1;
        settings.cpu_cores_to_use = cores;
        project_ = std::make_unique<project>(project::values{}, settings, dsp::sampler::multi_host_objects{});
        project_->get_mixer().rebuild_outputs();
        auto set = std::make_unique<dsp::sampler::multi>(dsp::sampler::multi_host_objects{});
        for (int32_t i = 0; i < layers; ++i) {
            auto layer = std::make_unique<dsp::sampler::layer_audio>("playing layer", 0);
            layers_.push_back(layer.get());
            set->append_layer(std::move(layer));
        }
        project_->append_multi(std::move(set));
        for (dsp::sampler::layer_audio* layer : layers_) add_zone(*layer, 0, 127, 60);
    }

    // A zone over the whole sample on the keys, in the layer section.
    int32_t add_zone(dsp::sampler::layer_audio& layer, int32_t low, int32_t high, int32_t root,
                     int32_t play_mode = dsp::sampler::zone::play_sample) {
        dsp::sampler::zone_settings s;
        s.key_low = low;
        s.key_high = high;
        s.root_key = root;
        s.play_mode = play_mode;
        const dsp::sampler::zone_sample part(source_.get(), nullptr, "ramp");
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        return layer.add_zone(dsp::sampler::zone(s, part));
    }

    project& get() { return *project_; }
    dsp::sampler::layer_audio& layer(std::size_t i = 0) { return *layers_[i]; }

    void send(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset = 0) {
        project_->receive_midi(0, midi::midi_message(status, data1, data2, 0, offset));
    }

    // One block; returns left and right of it, appended to the whole render.
    std::vector<float> block(int32_t frames) {
        std::vector<float> host(2 * std::size_t(frames), 0.0f);
        float* outputs[2] = {host.data(), host.data() + frames};
        project_->process(outputs, frames);
        left.insert(left.end(), host.begin(), host.begin() + frames);
        right.insert(right.end(), host.begin() + frames, host.end());
        return host;
    }
    void blocks(int32_t count, int32_t frames) {
        for (int32_t i = 0; i < count; ++i) block(frames);
    }

    std::vector<float> left;
    std::vector<float> right;

private:
    std::vector<float> data_;
    float* channels_[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source_;
    std::unique_ptr<project> project_;
    std::vector<dsp::sampler::layer_audio*> layers_;
};

// The first frame whose value is not 0, or -1.
inline int64_t first_sound(const std::vector<float>& v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f) return int64_t(i);
    return -1;
}

} // namespace test_support
