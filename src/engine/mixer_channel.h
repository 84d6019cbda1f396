#pragma once
// One mixer channel: the way audio leaves a layer (or one of its sections), a bus, a custom
// channel, or one of the plug-in's outputs. A layer's channel is keyed by (layer set index,
// layer id, section key), section key 0 standing for the whole layer.
#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/buffers.h"
#include "fx/core/audio_channel_info.h"

namespace dsp::mixer {

class channel {
public:
    static constexpr int32_t kind_layer = 1;
    static constexpr int32_t kind_custom = 2;
    static constexpr int32_t kind_bus = 3;
    static constexpr int32_t kind_output = 7;

    static constexpr int32_t output_mono = 0;
    static constexpr int32_t output_stereo = 1;
    static constexpr int32_t output_surround = 2;

    static constexpr int32_t route_outputs = 0;
    static constexpr int32_t route_to_channel = 3;

    static constexpr uint64_t initial_frames = 1024;

    struct keys {
        int32_t set_index = 0;
        int32_t layer_id = 0;
        int32_t section_key = 0;
        bool operator==(const keys&) const noexcept = default;
    };

    // Name and short name are the same text for every channel the system makes.
    channel(int32_t kind, const keys& keys, int32_t output_type, int32_t output_index, const std::string& name,
            const sampler::audio_channel_info& configuration);
    channel(const channel&) = delete;
    channel& operator=(const channel&) = delete;
    ~channel();

    int32_t get_id() const noexcept { return id_; }
    int32_t get_kind() const noexcept { return kind_; }
    const keys& get_keys() const noexcept { return keys_; }
    bool is_layer_channel(int32_t set_index, int32_t layer_id) const noexcept {
        return kind_ == kind_layer && keys_.set_index == set_index && keys_.layer_id == layer_id;
    }
    // The layer behind the channel was replaced or renumbered.
    void set_layer_id(int32_t id) noexcept { keys_.layer_id = id; }

    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_short_name() const noexcept { return short_name_; }

    int32_t get_route_kind() const noexcept { return route_kind_; }
    int32_t get_target_id() const noexcept { return target_id_; }
    void set_route(int32_t kind, int32_t target_id) noexcept {
        route_kind_ = kind;
        target_id_ = target_id;
    }

    int32_t get_output_type() const noexcept { return output_type_; }
    int32_t get_output_index() const noexcept { return output_index_; }
    bool is_output() const noexcept { return kind_ == kind_output; }

    const sampler::audio_channel_info& get_configuration() const noexcept { return configuration_; }
    int32_t get_channel_count() const noexcept { return configuration_.get_channel_count(); }
    // The channel follows its source's outputs: a new layout, more buffers when it needs them.
    void set_channel_info(const sampler::audio_channel_info& configuration);

    // Own mixing buffers; none for mono and stereo outputs, which write into the host's.
    memory::buffers<float>* get_buffers() const noexcept { return buffers_.get(); }
    // Grows the own buffers to at least frames; they never shrink.
    void set_block_size(uint64_t frames);

    float get_sample_rate() const noexcept { return sample_rate_; }
    void set_sample_rate(float rate) noexcept { sample_rate_ = rate; }

    // For an output: where its host buffers are found this block (see mixer::begin_block).
    float* const* get_output_table() const noexcept { return output_table_; }
    void set_output_table(float* const* table) noexcept { output_table_ = table; }

private:
    friend class mixer;

    bool owns_buffers() const noexcept;
    void fit_buffers(uint64_t frames, int32_t count);

    int32_t id_ = 0;
    int32_t kind_;
    keys keys_;
    int32_t route_kind_ = route_outputs;
    int32_t target_id_ = 0;
    std::string name_;
    std::string short_name_;
    int32_t output_type_;
    int32_t output_index_;
    std::unique_ptr<memory::buffers<float>> buffers_;
    float sample_rate_ = 44100.0f;
    sampler::audio_channel_info configuration_;
    float* const* output_table_ = nullptr;
};

} // namespace dsp::mixer
