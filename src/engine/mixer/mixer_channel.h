#pragma once
// One mixer channel: the way audio leaves a layer (or one of its sections), a bus, a custom
// channel, or one of the plug-in's outputs. A layer's channel is keyed by (layer set index,
// layer id, section key), section key 0 standing for the whole layer.
//
// Locks: the mixer's lock guards a channel's settings, buffers, configuration and ramps. The
// block holds it once for its whole pass; the layer workers that write into a channel take it
// for their write (write_input), and edits for their swaps.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/tools/level_meter.h"
#include "base/chunks/chunk.h"
#include "base/memory/buffers.h"
#include "engine/engine_locks.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/layout_mixing.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class render_buffers;

// A send: the channel it feeds, its level, and the level's linear gain smoothed over 1764
// frames. Flags: bit 0 pre-fader, bit 1 off.
struct smoothed_volume {
    static constexpr int32_t pre_fader = 1;
    static constexpr int32_t off = 2;
    static constexpr uint64_t record_size = 32;

    int32_t target_id = 0;
    values::volume<-120, 12, 10> level{0.0f};
    int32_t flags = 0;
    value_ramp gain{1.0f};
};

// The send at rest on its level's gain.
void smoothed_volume_init(smoothed_volume& send, int32_t target_id, int32_t flags, float level_db) noexcept;
void smoothed_volume_swap(smoothed_volume& a, smoothed_volume& b) noexcept;
// The 32-byte send record: version 1000, target id, level dB, flags, 16 bytes of zero.
void smoothed_volume_write(const smoothed_volume& send, uint8_t* record) noexcept;
void smoothed_volume_load(smoothed_volume& send, const uint8_t* record) noexcept;

} // namespace dsp::sampler

namespace dsp::mixer {

class mixer;
class channel;

// A channel found by id, kept until the mixer's list of channels changes: the block looks its
// targets up once, not every channel's every block.
struct channel_lookup {
    int32_t id = 0;
    uint64_t version = 0;
    channel* found = nullptr;
};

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

    static constexpr int32_t flag_mute = 1 << 1;
    static constexpr int32_t flag_solo = 1 << 2;
    static constexpr int32_t flag_selected = 1 << 3;
    static constexpr int32_t flag_inserts_bypassed = 1 << 7;

    static constexpr int32_t send_count = 8;
    static constexpr int32_t meter_count = 9;
    static constexpr int32_t parameter_count = 9;
    static constexpr float meter_fall_rate = 800.0f;
    static constexpr float meter_decay = 33.0f;

    static constexpr uint64_t initial_frames = 1024;
    static constexpr uint32_t chunk_header_size = 1048;
    static constexpr uint32_t chunk_version = 1001;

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
    // A renamed section or strip: name and short name alike. GUI thread; the block never reads them.
    void set_name(const std::string& name) {
        name_ = name;
        short_name_ = name;
    }
    int32_t get_number() const noexcept { return number_; }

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

    // Own mixing buffers, outputs too (none for a channel of no channels).
    memory::buffers<float>* get_buffers() const noexcept { return buffers_.get(); }
    // Grows the own buffers to at least frames; they never shrink.
    void set_block_size(uint64_t frames);

    float get_sample_rate() const noexcept { return sample_rate_; }
    void set_sample_rate(float rate);

    // For an output: where its host buffers are found this block (see mixer::begin_block).
    float* const* get_output_table() const noexcept { return output_table_; }
    void set_output_table(float* const* table) noexcept { output_table_ = table; }

    // ---- settings (under the mixer lock) --------------------------------------------------
    float get_volume_db() const noexcept { return volume_.get_db(); }
    void set_volume_db(float db) noexcept;
    float get_pan() const noexcept { return pan_.get(); }
    void set_pan(float pan) noexcept;
    void set_pan_normalized(float v) noexcept;
    int32_t get_flags() const noexcept { return flags_.load(); }
    void set_flags(int32_t flags) noexcept;
    // One atomic read-modify-write of the bits, so that a bit another thread changes meanwhile
    // (the block's automation, a list's selection) is kept; then changed and, for the bits
    // that shape the gains, update_gains.
    void set_flag_bits(int32_t bits, bool on) noexcept;
    bool is_muted() const noexcept { return flags_.has_bits(flag_mute); }
    bool is_soloed() const noexcept { return flags_.has_bits(flag_solo); }
    bool is_solo_silenced() const noexcept { return solo_silenced_.load() != 0; }
    void set_solo_silenced(bool on) noexcept { solo_silenced_.store(on ? 1 : 0); }
    float get_time_ms() const noexcept { return float(time_ms_); }
    int64_t get_time_frames() const noexcept { return time_frames_; }
    float get_second_level_db() const noexcept { return second_level_.get_db(); }
    float get_drag_reference_db() const noexcept { return drag_volume_.get_db(); }
    void store_drag_reference() noexcept { drag_volume_.set(volume_.get_db()); }
    // Under the mixer lock: whoever may change a send makes the block look at it again.
    sampler::smoothed_volume& get_send(int32_t k) noexcept {
        live_sends_ |= uint8_t(1u << k);
        return sends_[std::size_t(k)];
    }
    const sampler::smoothed_volume& get_send(int32_t k) const noexcept { return sends_[std::size_t(k)]; }
    bool sends_to(int32_t id) const noexcept;
    bool is_changed() const noexcept { return changed_.load() != 0; }
    void clear_changed() noexcept { changed_.store(0); }
    void set_changed() noexcept { changed_.store(1); }
    // Taken and cleared in one step: a change raised meanwhile by another thread is not lost.
    bool take_changed() noexcept { return changed_.exchange(0) != 0; }
    sampler::dsp_fx_chain& get_chain() noexcept { return chain_; }

    // ---- parameters: module 0 is the channel, else an insert module's id -----------------
    // 0 volume, 1 mute, 2 solo, 3 pan, 4..8 the levels of sends 1..5; index -1 of a module
    // is its bypass.
    void set_parameter(int32_t module, int32_t index, float value);
    bool get_parameter(int32_t module, int32_t index, float& value);
    bool can_automate(int32_t module, int32_t index);
    // Pending values of the three smoothed gains and the meter factors from the volume, pan,
    // mute and solo state and the target's layout.
    void update_gains() noexcept;

    // The three smoothed gains: left (or only), right, main; their pending values are where
    // update_gains puts them.
    const sampler::value_ramp& get_left_gain() const noexcept { return gains_[0]; }
    const sampler::value_ramp& get_right_gain() const noexcept { return gains_[1]; }
    const sampler::value_ramp& get_main_gain() const noexcept { return gains_[2]; }
    float get_meter_factor(int32_t i) const noexcept { return meter_factors_[i].load(); }

    // ---- block -----------------------------------------------------------------------------
    // Any thread: the first writer of a block replaces the channel's buffers, the others add.
    void write_input(const float* const* source, const sampler::audio_channel_info& source_configuration,
                     uint64_t n, sampler::value_ramp::segment gains, sampler::value_ramp::segment balances) noexcept;
    // The same for a caller that holds the mixer lock.
    void write_input_held(const float* const* source, const sampler::audio_channel_info& source_configuration,
                          uint64_t n, sampler::value_ramp::segment gains, sampler::value_ramp::segment balances) noexcept;
    // With a level that may move frame by frame.
    void write_input(const float* const* source, const sampler::audio_channel_info& source_configuration,
                     uint64_t n, const sampler::mix_level& level) noexcept;
    void write_input_held(const float* const* source, const sampler::audio_channel_info& source_configuration,
                          uint64_t n, const sampler::mix_level& level) noexcept;
    bool has_input() const noexcept { return input_ != 0; }
    // The buffers this channel's result lies in: its own (null when it has none).
    float* const* get_destination() const noexcept { return own_; }
    const audio::level_meter& get_meter(int32_t i) const noexcept { return meters_[std::size_t(i)]; }
    float get_peak() const noexcept;
    // The held extremes of every meter back to silence (the strip's peak readout reset); each
    // field is one atomic store, so a block writing meanwhile at worst keeps its own level.
    void reset_peaks() noexcept;
    float get_pending_peak(int32_t i) const noexcept { return peaks_[i]; }
    void update_meters() noexcept;

    // ---- stored form -----------------------------------------------------------------------
    uint32_t get_chunk_size();
    // The whole chunk: the header (its settings, held under the mixer lock) and the insert
    // chain (under the chain's own lock). The caller holds the mixer lock for at most the
    // header: write_header with the chain's size, then the chain after the lock.
    bool write_chunk(uint8_t* buffer, uint32_t room);
    void write_header(uint8_t* buffer, uint32_t chain_size) const noexcept;
    bool write_chain(uint8_t* buffer, uint32_t chain_size) { return chain_.save_chunk(buffer, chain_size); }
    // A channel from a whole 'chnl' chunk (header included), or null when the tag, version or
    // size is not one this reads.
    static std::unique_ptr<channel> create_from_chunk(const memory::data_ptr& data, uint64_t offset, uint64_t size,
                                                      const sampler::fx_load_context& context);

private:
    friend class mixer;

    void fit_buffers(uint64_t frames, const sampler::audio_channel_info& configuration);
    float* const* own_channels() const noexcept { return own_; }
    void mark_input() noexcept { input_ = 1; }
    void clear_input() noexcept { input_ = 0; }
    // Runs the inserts (or only ticks them when bypassed) on the destination.
    void run_inserts(float* const* destination, uint32_t n, sampler::render_buffers& scratch);
    void clear_own(uint64_t n) noexcept;
    void gather_peaks(float* const* destination, uint64_t n, uint32_t taken) noexcept;
    // Adds (or copies into a target without input) with left and right ramps; a constant gain
    // takes the peaks on the way.
    void feed(channel& target, uint64_t n, sampler::value_ramp::segment left, sampler::value_ramp::segment right,
              sampler::source_peaks* peaks) noexcept;
    void feed_stereo(float* const* to, uint64_t n, float gain, bool copy, sampler::source_peaks* peaks) noexcept;
    bool prepare_block(uint32_t n, sampler::render_buffers& scratch, sampler::value_ramp::segment main,
                       sampler::value_ramp::segment left, sampler::value_ramp::segment right) noexcept;
    void process_source(mixer& owner, uint32_t n, sampler::render_buffers& scratch) noexcept;
    void process_bus(mixer& owner, uint32_t n, sampler::render_buffers& scratch) noexcept;
    void process_output(uint32_t n, sampler::render_buffers& scratch, float* const* speakers) noexcept;
    void main_output(mixer& owner, uint64_t n, sampler::value_ramp::segment left, sampler::value_ramp::segment right,
                     sampler::source_peaks& peaks) noexcept;
    void recompute_time() noexcept;
    void prefetch_block_fields() const noexcept {
        const char* at = reinterpret_cast<const char*>(&own_);
        for (int line = 0; line < 4; ++line) __builtin_prefetch(at + 64 * line);
    }
    // The meters' update reads their vector and factors, then the meters themselves.
    void prefetch_meter_fields() const noexcept {
        __builtin_prefetch(&meters_);
        __builtin_prefetch(&meter_factors_[meter_count - 1]);
    }
    void prefetch_meters() const noexcept {
        const char* at = reinterpret_cast<const char*>(meters_.data());
        const auto bytes = sizeof(audio::level_meter) * std::size_t(std::min(get_channel_count(), meter_count));
        for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b);
        if (bytes != 0) __builtin_prefetch(at + bytes - 1);
    }

    // What the layers' writes and a feed read of a channel, in its first cache line: a writer
    // or a source feeding it finds it there in one step. The block's own fields of a channel
    // follow, the insert chain's count among them, within the first four lines: the block
    // walks all channels, and the buffers it streams push the rest of each one out between two
    // blocks.
    // buffers_'s channel table, swapped with it: the block reaches a channel's samples in one step.
    alignas(64) float* const* own_ = nullptr;
    mixer* owner_ = nullptr;
    // The frames the own buffers hold, 0 without them.
    uint64_t own_frames_ = 0;
    sampler::audio_channel_info configuration_;
    shared_field<int32_t> flags_{0};
    int32_t route_kind_ = route_outputs;
    int32_t target_id_ = 0;
    uint8_t input_ = 0;
    // Bit k: send k may feed a target or glide; the others stand still and feed nothing.
    uint8_t live_sends_ = 0xFF;
    shared_field<uint8_t> solo_silenced_{0};
    sampler::value_ramp gains_[3] = {sampler::value_ramp(1.0f), sampler::value_ramp(1.0f), sampler::value_ramp(1.0f)};
    // The main target's.
    channel_lookup main_lookup_;
    float peaks_[meter_count] = {};
    sampler::dsp_fx_chain chain_;

    int32_t id_ = 0;
    int32_t kind_;
    keys keys_;
    std::string name_;
    std::string short_name_;
    values::volume<-120, 12, 10> volume_{0.0f};
    values::volume<-120, 12, 10> drag_volume_{0.0f};
    values::straight_float<-100, 100, 1> pan_{0.0f};
    int32_t time_ms_ = 0;
    int64_t time_frames_ = 0;
    values::volume<-120, 12, 10> second_level_{0.0f};
    int8_t reserved_[2] = {-1, -1};
    std::array<sampler::smoothed_volume, send_count> sends_;
    std::array<channel_lookup, send_count> send_lookups_;
    int32_t output_type_;
    int32_t output_index_;
    int32_t number_ = 0;
    std::unique_ptr<memory::buffers<float>> buffers_;
    std::vector<audio::level_meter> meters_;
    float sample_rate_ = 44100.0f;
    float* const* output_table_ = nullptr;
    shared_field<float> meter_factors_[meter_count] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    shared_field<uint8_t> changed_{1};
};

} // namespace dsp::mixer
