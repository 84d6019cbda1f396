#pragma once
// The project's mixer: every channel through which audio leaves the layers, and the output
// channels that stand for the plug-in's stereo, mono and surround outputs. Each block the
// project hands it the host's output buffers (begin_block) and, after the layers, lets it
// process the block.
//
// Channel pointers handed out stay valid until the channel is removed; the project removes
// channels only under its own locks, the views under the mixer lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/containers/item_list.h"
#include "engine/engine_locks.h"
#include "engine/mixer_channel.h"

namespace dsp::mixer {

class mixer {
public:
    static constexpr int32_t surround_outputs = 3;
    static constexpr int32_t speakers = 9;

    // standard_output_channel: the setting of that name, where new layer channels go
    // (0 the first stereo output, 1..3 surround output 1..3).
    mixer(int32_t stereo_outputs, int32_t mono_outputs, bool surround, int32_t standard_output_channel);
    mixer(const mixer&) = delete;
    mixer& operator=(const mixer&) = delete;
    ~mixer();

    // ---- structure ---------------------------------------------------------------------
    // Gives the channel its id and place (a layer channel beside its layer set's others)
    // and, for a layer channel, its default output; returns the id, 0 for a null channel.
    int32_t add_channel(std::unique_ptr<channel>&& c);
    // Stores the output configuration; the outputs follow at the next rebuild_outputs.
    void set_outputs(int32_t stereo_outputs, int32_t mono_outputs, bool surround);
    // Makes the output channels match the counts and the surround switch.
    void rebuild_outputs();
    // Fits the stereo and mono counts to the host's channel count, then rebuilds.
    void set_output_channel_count(int32_t total);

    // ---- lookups: null for none ----------------------------------------------------------
    channel* find_channel(int32_t id);
    channel* find_layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key = 0);
    channel* find_output(int32_t output_type, int32_t index);

    // ---- layer renumbering ----------------------------------------------------------------
    struct id_change {
        int32_t old_id;
        int32_t new_id;
    };
    // The whole-layer channel of (set index, old id) takes the new id; false when none.
    bool set_layer_channel_id(int32_t set_index, int32_t old_id, int32_t new_id);
    // The same for many layers of one set at once: each channel is found by its id before
    // any changes, so ids that move onto one another are never taken twice.
    void remap_layer_channel_ids(int32_t set_index, const std::vector<id_change>& changes);

    // ---- removal -----------------------------------------------------------------------
    // The first channel of the keys only.
    void remove_layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key);
    // Every channel of the layer, whatever its section key.
    void remove_layer_channels(int32_t set_index, int32_t layer_id);
    void remove_layer_set_channels(int32_t set_index);

    // ---- block -------------------------------------------------------------------------
    void set_sample_rate(float rate);
    // Every channel's own buffers grow to hold blocks of frames; they never shrink.
    void set_block_size(uint64_t frames);
    // Audio thread: every output takes the host buffers of its type and index. The host's
    // array holds the stereo pairs first (pair p at 2p, 2p + 1), then the mono outputs.
    void begin_block(float* const* outputs) noexcept;
    // Audio thread, after the layers have rendered.
    void process(int32_t frames) noexcept;

    // ---- state -------------------------------------------------------------------------
    int32_t get_stereo_outputs() const noexcept { return stereo_outputs_; }
    int32_t get_mono_outputs() const noexcept { return mono_outputs_; }
    bool is_surround() const noexcept { return surround_ != 0; }
    float get_sample_rate() const noexcept { return sample_rate_; }
    uint64_t get_block_size() const noexcept { return block_size_; }
    bool is_changed() const noexcept { return changed_ != 0; }
    void clear_changed() noexcept { changed_ = 0; }
    // The mono output speaker i of surround output k feeds, -1 for none.
    int32_t get_speaker_map(int32_t k, int32_t i) const noexcept { return speaker_maps_[k][i]; }

    // Visits every channel in list order under the mixer lock.
    template <class F>
    void for_each_channel(F&& visit) {
        sampler::ranked_hold<sampler::ranked_spin_lock> hold(lock_);
        for (const channel& c : channels_) visit(c);
    }
    sampler::ranked_spin_lock& get_lock() noexcept { return lock_; }

private:
    using channel_list = Container::owning_list<channel>;

    int32_t insert_channel(std::unique_ptr<channel>&& c);
    int32_t default_target(const channel& c);
    channel_list::iterator place_of_layer_channel(const channel::keys& keys);
    void rebuild_outputs_locked();
    channel* find_layer_channel_locked(int32_t set_index, int32_t layer_id, int32_t section_key);
    channel* find_output_locked(int32_t output_type, int32_t index);
    template <class Pred>
    channel_list::iterator last_where(Pred&& pred);
    template <class Pred>
    void remove_where(Pred&& pred, bool first_only);
    void process_output(channel& c, int32_t frames) noexcept;

    int32_t id_counter_ = 0;
    channel_list channels_;
    sampler::ranked_spin_lock lock_{sampler::lock_rank::mixer};
    uint8_t changed_ = 0;
    int32_t stereo_outputs_;
    int32_t mono_outputs_;
    uint8_t surround_;
    float sample_rate_ = 44100.0f;
    uint64_t block_size_ = 0;
    int32_t standard_output_channel_;
    int32_t speaker_maps_[surround_outputs][speakers];
    float* speaker_buffers_[surround_outputs][speakers] = {};
    sampler::audio_channel_info surround_layouts_[surround_outputs];
};

} // namespace dsp::mixer
