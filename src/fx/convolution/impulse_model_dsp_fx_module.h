#pragma once
// The impulse-model effects: "cabinet modeler" (46), "mic modeler" (47) and "bass preamp
// modeler" (50). Each convolves every channel with the first channel of one impulse file (a
// loudspeaker cabinet, a microphone, a preamplifier), converted to the module's rate, then
// applies a smoothed output gain and (cabinet, bass preamp) the colour bands. The three differ
// only in the table of traits below.
//
// Threads: loading and preparing take the module lock; process_replacing only tries it and
// passes the block dry when a load holds it, never waiting. Output gain and colour are relaxed
// atomics that the editor writes while the audio thread reads. Spectra a channel unit still
// holds when they are replaced are freed off the audio thread (the module's reclaimer).
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/pools/audio_pool.h"
#include "base/memory/intrusive_ptr.h"
#include "fx/convolution/convolution_memory.h"
#include "fx/convolution/small_ir_channel.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/value_ramp.h"
#include "fx/eq/dsp_eq_item.h"
#include "sys/spin_lock.h"

namespace quendel::filez {
class audio_pools;
class audio_load_context;
} // namespace quendel::filez

namespace dsp::sampler {

class ir_spectrum;
struct fx_load_context;

class impulse_model_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr uint32_t max_channels = 9; // channels past these pass unchanged
    static constexpr uint64_t partition_frames = 128;
    static constexpr float model_gain = 0.115f; // times the model volume

    struct band_traits {
        int32_t kind;
        float frequency;
        float db_per_color; // band gain in dB per unit of colour
    };
    struct traits {
        int32_t type_id;
        const char* name;
        const char* short_name;
        int32_t state_version;     // written, and the highest read
        uint32_t fixed_size;       // the chunk's fixed part
        uint32_t url_length_offset;
        bool has_color;            // and a parameter 1
        float color_min;           // colour range; normalised: (colour - min) / (max - min)
        float color_max;
        bool has_model_volume;     // k = 0.115 x model volume, otherwise fixed_gain
        float fixed_gain;
        bool reads_1010;           // version 1010 chunks lack model volume, preset URL and picture
        uint32_t band_count;
        band_traits bands[2];
    };

    struct settings {
        int32_t stored_word = 0; // kept for the chunk, no other use
        std::string impulse_url;
        float output_gain = 0.0f; // dB
        float color = 0.0f;
        float model_volume = 0.0f; // dB
    };

    ~impulse_model_dsp_fx_module() override;

    int32_t get_type_id() const override { return traits_.type_id; }
    const char* get_name() const override { return traits_.name; }
    const char* get_short_name() const override { return traits_.short_name; }

    int32_t get_parameter_count() const override { return traits_.has_color ? 2 : 1; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    void set_sample_rate(float rate) override;
    void set_channel_info(const audio_channel_info& info) override;
    void reset() override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void release_data() override;
    void reload_data(quendel::filez::audio_load_context* context) override;

    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;

    // The model menus: loads the model unless its URL is the one stored (then nothing changes,
    // picture and volume included). flag and target make the load context (dialogs, parent).
    void select_model(const std::string& url, const std::string& picture, uint8_t flag, const void* target,
                      float model_volume_db = 0.0f);
    // Loads the impulse named by url (when it differs from the stored one or no audio is held)
    // and prepares it. A URL that gives no audio, or an impulse that cannot be prepared, leaves
    // the module as it was. A null context or one whose load was aborted loads nothing. True
    // when a new impulse was loaded and prepared.
    bool set_impulse_url(const std::string& url, quendel::filez::audio_load_context* context,
                         float model_volume_db = 0.0f);

    // The colour as the editor's knob shows it, 0..1; set does not mark the module changed.
    float get_color_normalized() const noexcept;
    void set_color_normalized(float v) noexcept;

    float get_color() const noexcept { return color_.get(); }
    float get_output_gain_db() const noexcept { return output_gain_.get_db(); }
    float get_model_volume_db() const noexcept { return model_volume_.get_db(); }
    const std::string& get_impulse_url() const noexcept { return impulse_url_; }
    const std::string& get_picture() const noexcept { return picture_; }
    // Copies for the editor, taken under the module lock: a preset or program change on another
    // thread may replace the strings while a panel reads them.
    std::string copy_impulse_url() const;
    std::string copy_picture() const;
    int32_t get_stored_word() const noexcept { return stored_word_; }
    float get_rate_ratio() const noexcept { return rate_ratio_; }
    bool is_ready() const noexcept { return ready_.load(std::memory_order_acquire); }
    bool has_impulse_audio() const noexcept { return bool(impulse_audio_); }
    // Frames of the prepared impulse; 0 when none.
    uint64_t get_impulse_length() const noexcept { return impulse_length_; }
    const value_ramp& get_output_ramp() const noexcept { return ramp_; }
    const dsp_eq_item& get_band(uint32_t i) const noexcept { return bands_[i]; }
    uint32_t get_band_count() const noexcept { return traits_.band_count; }
    quendel::filez::audio_pools* get_audio_pools() const noexcept { return pools_; }
    // The lock loads hold; exposed so a caller (and a test) can hold a load off the blocks.
    platform::sys::spin_lock& get_lock() noexcept { return lock_; }
    const traits& get_traits() const noexcept { return traits_; }

    // The fields of a 'dfxm' chunk of these traits; null when it is not whole, of a newer
    // version, or its lengths run past its end.
    struct chunk_contents {
        std::string name;
        int32_t id;
        uint32_t flags;
        int32_t state_version;
        settings s;
        std::string preset_url;
        std::string picture;
    };
    static std::unique_ptr<chunk_contents> read_chunk(const traits& t, const chunks::chunk& chunk);
    // The chunk's preset URL and picture for a module just made from it.
    void take_chunk_extras(const chunk_contents& c);

protected:
    // settings and context as the insert menu or a chunk give them; the impulse is loaded
    // through context (or, without one, a silent context of pools) when pools are given.
    impulse_model_dsp_fx_module(const traits& t, const std::string& instance_name, int32_t id, uint32_t flags,
                                const settings& s, quendel::filez::audio_pools* pools,
                                quendel::filez::audio_load_context* context);
    impulse_model_dsp_fx_module& operator=(const impulse_model_dsp_fx_module& other);

private:
    struct prepared;
    // Reads, converts and transforms audio for the current rate and channels; under the lock.
    std::unique_ptr<prepared> prepare(::audio::audio_sample_source& audio);
    void commit(prepared& p) noexcept;
    // Prepares the held impulse again (new rate or channels); transparent when that fails.
    void prepare_again();
    void apply_color() noexcept;
    uint32_t used_channels() const noexcept;

    const traits& traits_;
    int32_t stored_word_;
    platform::sys::spin_lock lock_;
    std::atomic<bool> ready_{false};
    quendel::filez::audio_pools* pools_;
    quendel::filez::counted_source impulse_audio_;
    float rate_ratio_ = 1.0f;
    std::string impulse_url_;
    values::volume<-24, 24, 10> output_gain_;
    value_ramp ramp_;
    reclaimer reclaimer_;
    std::array<small_ir_channel, max_channels> units_;
    memory::intrusive_ptr<ir_spectrum> spectrum_;
    uint64_t impulse_length_ = 0;
    values::straight_float<-100, 100, 10> color_;
    std::array<dsp_eq_item, 2> bands_;
    values::volume<-24, 24, 10> model_volume_;
    std::string picture_;
};

class cabinet_dsp_fx_module : public impulse_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 46;
    static const traits& get_cabinet_traits() noexcept;

    cabinet_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s,
                          quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context = nullptr);
    // What the insert menu makes: "cabinet modeler", open, no impulse.
    static std::unique_ptr<cabinet_dsp_fx_module> create_default(quendel::filez::audio_pools* pools);
    static std::unique_ptr<cabinet_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                    quendel::filez::audio_pools* pools,
                                                                    quendel::filez::audio_load_context* context);
    static std::unique_ptr<cabinet_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                    const fx_load_context& context);
    cabinet_dsp_fx_module& operator=(const cabinet_dsp_fx_module& other) {
        impulse_model_dsp_fx_module::operator=(other);
        return *this;
    }
};

class mic_dsp_fx_module : public impulse_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 47;
    static constexpr float mic_gain = 0.36510223f;
    static const traits& get_mic_traits() noexcept;

    mic_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s,
                      quendel::filez::audio_pools* pools, quendel::filez::audio_load_context* context = nullptr);
    static std::unique_ptr<mic_dsp_fx_module> create_default(quendel::filez::audio_pools* pools);
    static std::unique_ptr<mic_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                quendel::filez::audio_pools* pools,
                                                                quendel::filez::audio_load_context* context);
    static std::unique_ptr<mic_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                const fx_load_context& context);
    mic_dsp_fx_module& operator=(const mic_dsp_fx_module& other) {
        impulse_model_dsp_fx_module::operator=(other);
        return *this;
    }
};

class bass_preamp_dsp_fx_module : public impulse_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 50;
    static const traits& get_bass_preamp_traits() noexcept;

    bass_preamp_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s,
                              quendel::filez::audio_pools* pools,
                              quendel::filez::audio_load_context* context = nullptr);
    static std::unique_ptr<bass_preamp_dsp_fx_module> create_default(quendel::filez::audio_pools* pools);
    static std::unique_ptr<bass_preamp_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                        quendel::filez::audio_pools* pools,
                                                                        quendel::filez::audio_load_context* context);
    static std::unique_ptr<bass_preamp_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                        const fx_load_context& context);
    bass_preamp_dsp_fx_module& operator=(const bass_preamp_dsp_fx_module& other) {
        impulse_model_dsp_fx_module::operator=(other);
        return *this;
    }
};

} // namespace dsp::sampler
