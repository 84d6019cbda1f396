#pragma once
// The metronome (type 45): at every beat of a musical clock a sampler voice plays a click, an
// accented one on the first beat of a bar and an unaccented one on the others, added to every
// channel. The clock is the module's own (tempo and time signature are its parameters) or, by
// mode bit 0, the instance's shared one; with bit 1 too, no clicks sound while the shared
// clock runs on its own tempo (its mode word 0).
//
// Threads: the click lock (a spin lock) is held by the audio thread for the whole block and,
// elsewhere, only to swap the clicks and to change the own clock. The click files are read
// outside it, on the thread that asks for the load, never on the audio thread; alerts about
// them are shown from that thread. Voices come from the voice pool, which is topped up at
// construction; a click that finds no free voice is skipped and counted.
//
// Chunk: 'dfxm' with a 160-byte record: 96 numerator, 97 denominator (bytes), 98 tempo BPM,
// 102 accent dB, 106 unaccented dB (floats at offsets that are not multiples of 4), 110 mode
// word; then the preset URL. The instance name keeps at most 31 bytes.
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"
#include "modulation/media_synchronization.h"
#include "sys/spin_lock.h"

namespace quendel::filez {
class audio_pools;
class audio_load_context;
} // namespace quendel::filez

namespace dsp::sampler {

struct fx_load_context;
class voice;
class zone_sample;

class metronome_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 45;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr const char* accent_file = "package://special/QW-SP-Metronome Acc";
    static constexpr const char* unaccented_file = "package://special/QW-SP-Metronome Unacc";
    static constexpr const char* missing_file_text = "cannot find metronome audio file!";
    static constexpr const char* alert_title = "alert";
    // Clicks sounding at once; a click past them is skipped and counted.
    static constexpr std::size_t max_voices = 16;
    // Beats clicked in one block at most: a clock that jumps far does not stall the block.
    static constexpr int32_t max_beats_per_block = 64;
    enum mode_bits : int32_t { follow_shared_clock = 1, silent_on_own_tempo = 2 };
    enum beat : int32_t { beat_none = -1, beat_accent = 0, beat_unaccented = 1 };

    // pools: where the clicks come from (not owned, may be null: no clicks). shared_clock: the
    // instance's clock, may be null (the own clock is used). context: the load to take part
    // in; null makes a silent one from the pools.
    metronome_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t numerator,
                            int32_t denominator, float tempo, float accent_db, float unaccented_db, int32_t mode,
                            quendel::filez::audio_pools* pools, media_synchronization* shared_clock,
                            quendel::filez::audio_load_context* context);
    // The insert menu's: "metronome", flags 2, 4/4, 120 BPM, accent -6 dB, unaccented -12 dB, mode 0.
    static std::unique_ptr<metronome_dsp_fx_module> create_default(quendel::filez::audio_pools* pools,
                                                                   media_synchronization* shared_clock,
                                                                   quendel::filez::audio_load_context* context);
    ~metronome_dsp_fx_module() override;
    metronome_dsp_fx_module(const metronome_dsp_fx_module&) = delete;
    // Settings, beat display and the own clock; then reset and the clicks loaded anew.
    metronome_dsp_fx_module& operator=(const metronome_dsp_fx_module& other);

    static std::unique_ptr<metronome_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                      quendel::filez::audio_pools* pools,
                                                                      media_synchronization* shared_clock,
                                                                      quendel::filez::audio_load_context* context);
    static std::unique_ptr<metronome_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                      const fx_load_context& context);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // Through a temporary that loads its clicks silently from this module's pools.
    void load_chunk(const chunks::chunk& chunk) override;
    // Settings and own clock; the source's clicks swapped over under the lock (the clicks
    // playing here stop, as their samples go with the source).
    bool take_settings(dsp_fx_module& source) noexcept override;

    void release_data() override;
    void reload_data(quendel::filez::audio_load_context* context) override;
    void set_bypass(bool bypass) override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "metronome"; }
    const char* get_short_name() const override { return "metronome"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void reset() override;

    int32_t get_parameter_count() const override { return 5; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // tempo = floor(v x 998000 + 0.5) x 0.001 + 1 BPM; the own clock follows at once.
    void set_tempo(float v) noexcept;
    // What the view writes directly (no changed flag): the numerator held to 1..64, the
    // denominator raised to a power of two in 2..32, each copied into the own clock; the click
    // volumes from 0..1; the mode bits.
    void set_numerator(int32_t n) noexcept;
    void set_denominator(int32_t d) noexcept;
    void set_accent_normalized(float v) noexcept { accent_.set_normalized(v); }
    void set_unaccented_normalized(float v) noexcept { unaccented_.set_normalized(v); }
    void set_mode(int32_t mode) noexcept { mode_ = mode; }
    // The instance's clock the module follows by mode bit 0 (null: none was given).
    const media_synchronization* get_shared_clock() const noexcept { return shared_clock_; }
    // A copy of the own clock, taken under the lock.
    media_synchronization get_own_clock() const noexcept;
    // Both clicks read on the calling thread, then swapped in under the lock.
    void load_clicks(quendel::filez::audio_load_context* context);
    // A click sample, or null: with messages allowed, a file that cannot be had is told in an alert.
    std::unique_ptr<zone_sample> load_click(const char* url, quendel::filez::audio_load_context& context);

    int32_t get_numerator() const noexcept { return numerator_.load(); }
    int32_t get_denominator() const noexcept { return denominator_.load(); }
    float get_tempo() const noexcept { return tempo_.get(); }
    float get_accent_db() const noexcept { return accent_.get_db(); }
    float get_unaccented_db() const noexcept { return unaccented_.get_db(); }
    int32_t get_mode() const noexcept { return mode_.load(); }
    double get_frames_per_beat() const noexcept;
    bool has_clicks() const noexcept;
    // What the view shows.
    int32_t get_beat_kind() const noexcept { return beat_kind_.load(); }
    double get_beat_phase() const noexcept { return beat_phase_.load(); }
    int32_t get_last_click_kind() const noexcept { return last_click_kind_.load(); }
    // The last click's kind, the report cleared in the same step: a click the audio thread
    // reports meanwhile is seen next time, never lost between a read and a reset.
    int32_t take_last_click_kind() noexcept { return last_click_kind_.exchange(beat_none); }
    // Clicks that found no free voice.
    uint64_t get_skipped_clicks() const noexcept { return skipped_.load(); }
    std::size_t get_voice_count() const noexcept { return voice_count_; }

private:
    // Under the click lock.
    void start_click(int32_t kind, int64_t delay) noexcept;
    void render_voices(float* const* channels, uint32_t frames, render_buffers& ctx) noexcept;
    void end_voices() noexcept;
    void copy_signature_to_clock() noexcept;
    void swap_clicks(std::unique_ptr<zone_sample>& accent, std::unique_ptr<zone_sample>& unaccented) noexcept;

    shared_field<int32_t> numerator_;
    shared_field<int32_t> denominator_;
    values::straight_float<1, 999, 1000> tempo_;
    values::volume<-120, 0, 10> accent_;
    values::volume<-120, 0, 10> unaccented_;
    shared_field<int32_t> mode_;
    quendel::filez::audio_pools* pools_;
    media_synchronization* shared_clock_;

    mutable platform::sys::spin_lock click_lock_;
    std::unique_ptr<zone_sample> accent_click_;     // under the lock
    std::unique_ptr<zone_sample> unaccented_click_; // under the lock
    media_synchronization own_clock_;               // under the lock
    std::array<voice*, max_voices> voices_{};       // under the lock, in start order
    std::size_t voice_count_ = 0;

    std::atomic<int32_t> beat_kind_{beat_none};
    std::atomic<double> beat_phase_{0.0};
    std::atomic<int32_t> last_click_kind_{beat_none};
    std::atomic<uint64_t> skipped_{0};
};

} // namespace dsp::sampler
