#pragma once
// The calibration (type 44): a looping test signal (1 kHz sine, white or pink noise, played
// from the sample files of the built-in "Special" package) added at a set level to one speaker
// position or to every channel, and nine meters of the result for its view.
//
// Threads: the audio thread reads the test signal under the source lock. Loads run elsewhere:
// on the caller's thread for construction, copy, chunk loads and reload_data, and on the
// process's effect load worker when the source parameter is set (automation may set it on the
// audio thread, which then only raises a flag the worker polls). A load reads the whole
// signal into memory and builds its reader outside the lock, swaps it in under the lock and
// frees the old one after, so playing never touches the sample cache. The view reads the
// meters, which are relaxed atomics.
//
// Chunk: 'dfxm' with a 160-byte record: 96 volume dB (float), 100 channel, 104 source index;
// then the preset URL. The instance name keeps at most 31 bytes.
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "audio/tools/level_meter.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"
#include "fx/utility/effect_load_worker.h"

namespace quendel::filez {
class audio_pools;
class audio_load_context;
} // namespace quendel::filez

namespace dsp::sampler {

struct fx_load_context;

class calibration_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 44;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    static constexpr std::size_t meter_count = 9;
    static constexpr float meter_fall_rate = 800.0f;
    enum source : int32_t { source_none = -1, source_white_noise = 0, source_pink_noise = 1, source_sine = 2 };
    static constexpr int32_t all_channels = -1;
    // The signal menu's items by position (the sine, then the noises), and the same in the
    // eight characters a host shows.
    static constexpr const char* source_labels[] = {"Sine 1 KHz", "White Noise", "Pink Noise"};
    static constexpr const char* source_host_texts[] = {"Sine1KHz", "White n.", "Pink n."};

    // The test-signal file of a source index; null outside 0..2.
    static const char* file_of(int32_t source_index) noexcept;

    // pools: the audio pools test signals come from (not owned, may be null: no signal).
    // context: the load to take part in; null makes a silent one from the pools. The channel
    // is checked against the layout once one is set (set_channel_info).
    calibration_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t channel,
                              int32_t source_index, float volume_db, quendel::filez::audio_pools* pools,
                              quendel::filez::audio_load_context* context);
    // The insert menu's: "calibration", flags 2, all channels, the sine, -24 dB.
    static std::unique_ptr<calibration_dsp_fx_module> create_default(quendel::filez::audio_pools* pools,
                                                                     quendel::filez::audio_load_context* context);
    ~calibration_dsp_fx_module() override;
    calibration_dsp_fx_module(const calibration_dsp_fx_module&) = delete;
    // Settings and the smoothed volume; then reset and the other's source loaded anew.
    calibration_dsp_fx_module& operator=(const calibration_dsp_fx_module& other);

    static std::unique_ptr<calibration_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                        quendel::filez::audio_pools* pools,
                                                                        quendel::filez::audio_load_context* context);
    static std::unique_ptr<calibration_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                        const fx_load_context& context);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // Through a temporary that loads its source silently from this module's pools.
    void load_chunk(const chunks::chunk& chunk) override;
    // Volume, channel and source, the source's loaded signal swapped over under the lock.
    bool take_settings(dsp_fx_module& source) noexcept override;

    void release_data() override;
    void reload_data(quendel::filez::audio_load_context* context) override;
    void set_channel_info(const audio_channel_info& info) override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "calibration"; }
    const char* get_short_name() const override { return "calibration"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void process_bypassed(uint32_t frames, render_buffers& ctx) override;
    void reset() override {}

    int32_t get_parameter_count() const override { return 3; }
    float get_parameter(int32_t index) const override;
    // Index 2 asks the effect load worker for the load and returns at once.
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // Loads on the calling thread (never the audio thread); nothing when the index is the one
    // loaded, or when the context was aborted. A file that cannot be had leaves the signal as
    // it was.
    void load_source(int32_t source_index, quendel::filez::audio_load_context* context);
    void reset_meters() noexcept;

    float get_volume_db() const noexcept { return volume_.get_db(); }
    int32_t get_channel() const noexcept { return channel_.load(); }
    // The source asked for; the one sounding follows once its load is done.
    int32_t get_source_index() const noexcept { return source_index_.load(); }
    int32_t get_loaded_index() const noexcept;
    bool has_reader() const noexcept;
    // Readers built since construction: a reselected source builds none.
    uint32_t get_load_count() const noexcept;
    // True while a load asked for through set_parameter has not run yet.
    bool is_load_pending() const noexcept;
    const audio::level_meter& get_meter(std::size_t i) const noexcept { return meters_[i]; }
    // The view takes the meters' new-value marks.
    audio::level_meter& get_meter(std::size_t i) noexcept { return meters_[i]; }
    // What the view writes directly (no changed flag): the level from 0..1, and the smoothed
    // gain's target with it.
    void set_volume_normalized(float v) noexcept;
    const value_ramp& get_gain_ramp() const noexcept { return gain_; }

    struct source_slot;

private:
    void request_source(int32_t source_index) noexcept;
    void check_channel() noexcept;

    values::volume<-120, 0, 10> volume_;
    shared_field<int32_t> channel_;
    shared_field<int32_t> source_index_;
    quendel::filez::audio_pools* pools_;
    std::shared_ptr<source_slot> slot_;
    std::shared_ptr<effect_load_worker> worker_;
    value_ramp gain_;
    std::array<audio::level_meter, meter_count> meters_;
};

} // namespace dsp::sampler
