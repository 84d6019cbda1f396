#pragma once
// A voice: one sounding note of one zone. It reads the zone's sample through its own sample
// iterator, shapes it with its per-voice modulators (pitch, volume, pan and tempo lists, and
// the voice filter's cutoff and resonance lists), follows the live volume, pitch and pan
// parameters of its layer, section and zone, optionally renders through the pitch-and-time
// synthesis, and adds itself into its layer's output channels in any speaker layout.
//
// The owner keeps its voices in a list, renders each once per block and deletes a voice after
// the render that cleared its alive flag. A voice is touched only by the thread that renders
// its layer: note events and fade-outs arrive between renders.
//
// Voices come from a pool of their own, and so does everything a voice takes while it starts
// and plays (its synthesis and the synthesis scratch, its list node, the crossfade builds its
// reads queue): the engine keeps a spare in them and tops them up outside the audio thread
// whenever the spare runs low (reserve_pool). A voice that would find a pool empty is not
// started (can_start) and counted for the log, except in an offline block, where nothing waits
// for the render: the pools grow there first.
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/pitchtime/soloist.h"
#include "audio/tools/loop_region.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/modulation_list.h"
#include "fx/core/parameter_values.h"
#include "fx/core/value_ramp.h"
#include "fx/filters/voice_filter.h"
#include "voice/heard_level.h"
#include "voice/sample_iterator.h"
#include "voice/voice_follower.h"

namespace dsp::sampler {
class active_voices_ex;
class render_buffers;
class zone_sample;
}

namespace dsp::basic_sampler {

// What the owners of voices call: the note events of the voice's layer.
class voice {
public:
    virtual ~voice() = default;
    virtual void next_note_on(int32_t key, int32_t velocity, int64_t frame_offset) = 0;
    virtual void note_off(int32_t unused, int64_t frame_offset) = 0;

protected:
    voice() = default;
    voice(const voice&) = default;
    voice& operator=(const voice&) = default;
};

} // namespace dsp::basic_sampler

namespace dsp::sampler {

// Everything a voice is constructed with. The short and preview forms ignore what they do not
// take (see the constructors).
struct voice_settings {
    static constexpr uint8_t no_channel = 255;
    uint8_t note = 0;
    uint8_t velocity = 0;
    uint8_t limit_key = 0;
    uint8_t channel = no_channel; // the MIDI channel of the note that started it
    int32_t note_event_number = 0;
    int32_t group_number = 0;
    float pitch_ratio = 1.0f;   // source frames per output frame
    float volume_gain = 1.0f;   // linear
    float rate_factor = 1.0f;   // source rate / output rate, for the pre-read length
    float pan = 0.0f;           // -1 left .. +1 right
    float filter_cutoff = 0.0f;
    float filter_resonance = 0.0f;
    float filter_sample_rate = 44100.0f;
    float pre_read_seconds = 0.0f;
    int64_t time_offset = 0;    // the note-on's frame in the current block
    uint64_t start_delay = 0;   // frames from the note-on to the sample start
    audio::loop_region loop;
    int64_t skip = 0;           // frames into the sample
    int32_t play_mode = 1;
    bool reverse = false;
    int32_t zone_id = 0;
    uint64_t delay_destination_frames = 0;
    int32_t filter_kind = 0;
    bool filter_enabled = false;
    int32_t start_frame = 0;
    int32_t end_frame = -1;     // -1: the end of the sample
    float tempo_factor = 1.0f;
    bool synthesis_flag = false;
    elastique::synthesis_context* synthesis_context = nullptr; // null: the process-wide one
};

class voice final : public basic_sampler::voice {
public:
    enum play_mode_number : int32_t {
        mode_none = 0,
        mode_sample = 1,
        mode_loop_forward = 2,
        mode_one_shot = 3,
        mode_note_off = 4,
        mode_fg = 5,
        mode_loop_forward_backward = 6,
        mode_last_note_off = 7,
    };
    enum fade_reason : uint32_t { fade_voice_limit, fade_key_limit, fade_group_limit, fade_key_group_limit, fade_legato };
    static constexpr uint32_t fade_reasons = 5;
    static constexpr uint64_t synthesis_chunk_frames = 32;
    // The voice filter is handed gains for this many output channels; channels past them are
    // not filtered.
    static constexpr uint32_t filtered_channels = voice_filter::max_channels;
    // A voice whose gain would drop to silence at once (a release of 0, a limit's fade of 0, a
    // cut) fades out over this time instead, so that no voice ends in a step.
    static constexpr float end_fade_ms = 5.0f;

    // The full form (voice preparation, previews, the metronome): over a zone's sample part,
    // with its range and, when the part's Elastique mode is on, a pitch-and-time synthesis.
    // Play mode 7 is kept as 4.
    voice(const voice_settings& settings, zone_sample& part);
    // The short form (browser previews): any sample source, no range and no synthesis; the
    // start delay is also the frames until start (the note-on is at frame 0).
    voice(const voice_settings& settings, audio::audio_sample_source* source);
    // The preview form with a range: the full form with the note-on at frame 0, tempo factor 1,
    // and play modes 4 and 7 playing at once as 3; a synthesis keeps its option as it is.
    struct preview_range {};
    voice(preview_range, const voice_settings& settings, zone_sample& part);
    ~voice() override;

    voice(const voice&) = delete;
    voice& operator=(const voice&) = delete;

    // Pooled: the pool is topped up outside the audio thread so that voice preparation on the
    // rendering thread finds a free block.
    static void* operator new(std::size_t n);
    static void operator delete(void* p, std::size_t n) noexcept;
    // Keeps room for `count` more voices and what they take spare (the largest count asked
    // for), beside what other owners keep in the same pools, and tops the pools up to it;
    // allocates, so not on the audio thread (an offline block aside).
    static void reserve_pool(uint64_t count);
    // Whether the voices taken since the last top-up have eaten into the spare.
    static bool spare_runs_low() noexcept;
    // Voices the pool could make now without growing.
    static int64_t get_free_pool_voices() noexcept;
    // Whether a voice can be made now without the pool growing (another thread may take the
    // block first; callers that must not allocate check and accept that rare race).
    static bool pool_has_free_block() noexcept;
    // The same for a voice of the part, its synthesis included when the part has one. In an
    // offline block the pools are topped up first, so that the answer is yes.
    static bool can_start(const zone_sample& part) noexcept;
    // A voice that was not started for want of a free block: counted on the audio thread,
    // logged (and the count cleared) by log_refused_voices elsewhere.
    static void refuse() noexcept {
        refused_voices_.fetch_add(1, std::memory_order_relaxed);
        refused_in_all_.fetch_add(1, std::memory_order_relaxed);
    }
    static uint64_t log_refused_voices();
    // Voices refused since the process began, logged or not.
    static uint64_t get_refused_voice_total() noexcept { return refused_in_all_.load(std::memory_order_relaxed); }

    // ---- note events ------------------------------------------------------------------------
    void next_note_on(int32_t key, int32_t velocity, int64_t frame_offset) override;
    void note_off(int32_t unused, int64_t frame_offset) override;

    // ---- followed parameters (false when the voice follows too many already) -----------------
    bool follow_volume(const values::volume_dsp_base& volume) noexcept { return volume_follower_.follow(volume); }
    bool follow_pitch(const values::pitch_dsp_base& pitch) noexcept { return pitch_follower_.follow(pitch); }
    bool follow_pan(const values::straight_float_base& pan) noexcept { return pan_follower_.follow(pan); }
    void update_pan_follower() noexcept;
    // A new voice starts at the combined value of everything it follows, without a glide.
    void init_start_values() noexcept;

    // ---- fade-outs, each at most once per voice ------------------------------------------------
    // A limit that a note at event_offset (a frame of the block to come) meets: the voice sounds
    // up to that frame and fades from there over the frames.
    void fade_out_for_voice_limit(int64_t event_offset, uint64_t frames) {
        fade_out(fade_voice_limit, event_offset, frames, 0.0f);
    }
    void fade_out_for_key_limit(int64_t event_offset, uint64_t frames) {
        fade_out(fade_key_limit, event_offset, frames, 0.0f);
    }
    void fade_out_for_group_limit(int64_t event_offset, uint64_t frames) {
        fade_out(fade_group_limit, event_offset, frames, 0.0f);
    }
    void fade_out_for_key_group_limit(int64_t event_offset, uint64_t frames) {
        fade_out(fade_key_group_limit, event_offset, frames, 0.0f);
    }
    // A voice that a limit pushes out before it has sounded ends without a sound.
    void end_unheard() noexcept { alive_ = false; }
    // A legato transition: the fade starts at the event's offset and runs over the legato
    // definition's fade time, shaped by its fade level (percent).
    void fade_out_for_legato(int64_t event_offset, uint64_t fade_frames, float fade_level_percent) {
        fade_out(fade_legato, event_offset, fade_frames, fade_level_percent * 0.01f);
    }

    // ---- render ------------------------------------------------------------------------------
    // Adds the voice's block into the outputs (never replaces). volume and pan are the caller's
    // gain factor and pan offset at the block's start and end. The outputs and the scratch hold
    // frames rounded up to 4 (memory::buffers does), as the four-at-a-time stages use that
    // room. Returns 0.
    // A volume and pan that move within the block come as a gain and a pan for each of its
    // frames (volume_at and pan_at, both or neither), on top of the ramps.
    int32_t render(float* const* outputs, uint32_t frames, const audio_channel_info& output, value_ramp::segment volume,
                   value_ramp::segment pan, render_buffers& ctx, const float* volume_at = nullptr,
                   const float* pan_at = nullptr);
    // The same after clearing the output's channels (frames rounded up to 4).
    int32_t render_replacing(float* const* outputs, uint32_t frames, const audio_channel_info& output,
                             value_ramp::segment volume, value_ramp::segment pan, render_buffers& ctx,
                             const float* volume_at = nullptr, const float* pan_at = nullptr);
    int32_t hook() noexcept { return 0; }
    // Asks for the voice's own memory ahead of its render: with hundreds of voices it no longer
    // stays cached from one block to the next, and a voice is read all over.
    void prefetch() const noexcept {
        const char* at = reinterpret_cast<const char*>(this);
        for (std::size_t line = 0; line < sizeof(voice); line += 64) __builtin_prefetch(at + line);
    }
    // And for the sample frames its next render of frames will read, once the voice itself is
    // cached: they are rarely cached either, and stalling on them is most of a voice's time.
    void prefetch_reads(uint32_t frames) const noexcept;

    // Voices ended because their sample data was missing or their synthesis failed, since the
    // last call; the first call after such voices logs them. Not on the audio thread.
    static uint64_t log_failed_voices();
    static uint64_t get_failed_voice_count() noexcept { return failed_voices_.load(std::memory_order_relaxed); }

    // ---- state -------------------------------------------------------------------------------
    bool is_alive() const noexcept { return alive_; }
    bool is_released() const noexcept { return released_; }
    // Whether a block has rendered some of it.
    bool has_sounded() const noexcept { return sounded_; }
    uint8_t get_note() const noexcept { return note_; }
    uint8_t get_velocity() const noexcept { return velocity_; }
    uint8_t get_limit_key() const noexcept { return limit_key_; }
    // The note's channel (0..15), or voice_settings::no_channel for a note without one.
    uint8_t get_channel() const noexcept { return channel_; }
    int32_t get_note_event_number() const noexcept { return note_event_number_; }
    int32_t get_group_number() const noexcept { return group_number_; }
    int64_t get_note_on_offset() const noexcept { return note_on_offset_; }
    uint64_t get_start_delay() const noexcept { return start_delay_; }
    uint64_t get_frames_until_start() const noexcept { return frames_until_start_; }
    // Whether the voice is heard before that frame of the block to come: it has sounded
    // already, or it starts earlier.
    bool sounds_before(int64_t frame) const noexcept {
        return alive_ && (sounded_ || (play_mode_ != mode_note_off && int64_t(frames_until_start_) < frame));
    }
    int32_t get_play_mode() const noexcept { return play_mode_; }
    int32_t get_zone_id() const noexcept { return zone_id_; }
    bool is_fading(fade_reason r) const noexcept { return fade_flags_[r]; }
    float get_pan() const noexcept { return pan_; }
    float get_pitch_ratio() const noexcept { return pitch_ratio_; }
    float get_volume_gain() const noexcept { return volume_gain_; }
    float get_tempo_factor() const noexcept { return tempo_factor_; }
    uint64_t get_delay_destination_frames() const noexcept { return delay_destination_frames_; }
    bool is_filter_enabled() const noexcept { return filter_enabled_; }
    bool has_synthesis() const noexcept { return synthesis_ != nullptr; }

    Iterators::sample_iterator& get_reader() noexcept { return reader_; }
    // The layer's level as this voice hears it; the layer that renders it keeps it.
    heard_level& get_heard_level() noexcept { return heard_level_; }
    modifier::value_modifier_list& get_pitch_list() noexcept { return pitch_list_; }
    modifier::value_modifier_list& get_volume_list() noexcept { return volume_list_; }
    modifier::value_modifier_list& get_pan_list() noexcept { return pan_list_; }
    modifier::value_modifier_list& get_tempo_list() noexcept { return tempo_list_; }
    voice_filter& get_filter() noexcept { return filter_; }
    const voice_follower<values::volume_dsp_base>& get_volume_follower() const noexcept { return volume_follower_; }
    const voice_follower<values::pitch_dsp_base>& get_pitch_follower() const noexcept { return pitch_follower_; }
    const voice_follower<values::straight_float_base>& get_pan_follower() const noexcept { return pan_follower_; }

private:
    struct block;
    enum class form { full, short_form, preview };

    voice(form f, const voice_settings& s, zone_sample* part, audio::audio_sample_source* source);
    void make_synthesis(const voice_settings& s, zone_sample& part, bool set_option);
    void fade_out(fade_reason r, int64_t event_offset, uint64_t frames, float curve);
    // The modifiers' own time for an event at offset (not below 0).
    int64_t modifier_offset(int64_t frame_offset) const noexcept;

    // The render's stages (voice_render.cpp).
    void prepare_pitch(block& b, render_buffers& ctx);
    void prepare_volume(block& b, value_ramp::segment volume, const float* volume_at, render_buffers& ctx);
    void prepare_pan(block& b, value_ramp::segment pan, const float* pan_at, render_buffers& ctx);
    void read_sample(block& b);
    bool read_synthesis(block& b);
    void fade_backward_leg(block& b, double block_start_position);
    void fade_out_at_end(block& b, float* buffer, float& gain, bool& curve) noexcept;
    void add_scratch(block& b);
    void filter_into_outputs(block& b, render_buffers& ctx);
    void fail() noexcept;

    bool alive_ = true;
    bool released_ = false;
    bool sounded_ = false; // a block has rendered some of it
    uint8_t note_;
    uint8_t velocity_;
    uint8_t limit_key_;
    uint8_t channel_;
    int32_t note_event_number_;
    int32_t group_number_;
    int64_t note_on_offset_;
    uint64_t start_delay_;
    uint64_t frames_until_start_;
    Iterators::sample_iterator reader_;
    // The layout of the sample's channel count, for outputs of another count.
    audio_channel_info sample_layout_;
    float pitch_ratio_;
    float volume_gain_;
    modifier::value_modifier_list pitch_list_;
    modifier::value_modifier_list volume_list_;
    modifier::value_modifier_list pan_list_;
    modifier::value_modifier_list tempo_list_;
    int32_t play_mode_;
    int32_t zone_id_;
    bool fade_flags_[fade_reasons] = {};
    float pan_;
    uint64_t delay_destination_frames_;
    bool filter_enabled_;
    float filter_cutoff_;
    float filter_resonance_;
    voice_filter filter_;
    voice_follower<values::volume_dsp_base> volume_follower_{1.0f};
    voice_follower<values::pitch_dsp_base> pitch_follower_{1.0f};
    voice_follower<values::straight_float_base> pan_follower_{0.0f};
    std::unique_ptr<elastique::soloist> synthesis_;
    float tempo_factor_ = 1.0f;
    // The end fade: its length, the frames of it left to play and the gain it fades from; the
    // gain of the last rendered frame and how far it fell from the frame before.
    uint32_t end_fade_frames_;
    uint32_t end_fade_left_ = 0;
    float end_fade_gain_ = 0.0f;
    float last_gain_ = 0.0f;
    float last_drop_ = 0.0f;
    heard_level heard_level_;

    static std::atomic<uint64_t> failed_voices_;
    static std::atomic<uint64_t> refused_voices_;
    static std::atomic<uint64_t> refused_in_all_;

    // The owner's voices of the same limit key, newest first, so that a key's release visits
    // that key's voices only: active_voices_ex keeps these links.
    friend class active_voices_ex;
    voice* key_newer_ = nullptr;
    voice* key_older_ = nullptr;
};

} // namespace dsp::sampler
