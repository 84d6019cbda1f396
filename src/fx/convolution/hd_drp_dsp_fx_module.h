#pragma once
// "hd-drp" (type 55): each channel is convolved with an impulse response that follows the
// level of its input. A set file lists responses with the level from which each is active;
// at every 128-frame block the channel's peak level picks the two responses around it, their
// spectra are blended by where the level lies between them, and the channel unit crossfades
// to the blend over one block. An output gain and a colour band follow.
//
// Threads: a set loads on the calling thread under the module lock; process_replacing only
// tries the lock and passes the block unchanged while a load holds it. The item spectra and a
// few blend spectra per channel are made at load, so a level change on the audio thread blends
// into a free one and allocates nothing. Output gain, colour and set gain are relaxed atomics.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/buffers.h"
#include "base/memory/intrusive_ptr.h"
#include "fx/convolution/convolution_memory.h"
#include "fx/convolution/ir_spectrum.h"
#include "fx/convolution/small_ir_channel.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/value_ramp.h"
#include "fx/eq/dsp_eq_item.h"
#include "sys/spin_lock.h"

namespace files {
class file_access;
}
namespace quendel::filez {
class audio_pools;
}

namespace dsp::sampler {

struct fx_load_context;

class hd_drp_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 55;
    static constexpr int32_t state_version = 1012;
    static constexpr uint32_t fixed_size = 256;
    static constexpr uint32_t max_channels = 9; // channels past these pass unchanged
    static constexpr uint64_t partition_frames = 128;
    static constexpr uint32_t blends_per_channel = 3; // current, the one the unit still holds, the next
    static constexpr uint64_t max_set_file_bytes = 1 << 20;
    static constexpr float set_gain_factor = 0.115f;
    static constexpr float default_release_ms = 300.0f;

    struct ir_item {
        float threshold; // linear amplitude
        memory::buffers<float> impulse; // every channel of the file at the module's rate, channel 0 scaled
        uint64_t length;
        memory::intrusive_ptr<ir_spectrum> spectrum; // of channel 0
    };
    // One item of a set file as written, before its impulse is loaded.
    struct item_description {
        std::string file;
        float volume_db = 0.0f;
        float active_from_db = 0.0f;
    };
    struct set_description {
        bool has_release = false;
        float release_ms = 0.0f;
        std::vector<item_description> items;
    };
    struct level_tracker {
        float peak = 0.0f;
        float block_maximum = 0.0f;
    };
    struct settings {
        int32_t stored_word = 0;
        std::string set_name;
        float output_gain = 0.0f; // dB
        float set_gain = 0.0f;    // dB
        float color = 0.0f;       // 0..100
    };

    // file_access opens the set files; pools give the impulses. Either may be null (no set is
    // read then). Loads the named set at once.
    hd_drp_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, const settings& s,
                         quendel::filez::audio_pools* pools, files::file_access* file_access, uint8_t load_flag = 0,
                         const void* load_target = nullptr);
    ~hd_drp_dsp_fx_module() override;

    // Null for another tag or type, a newer state version, or lengths past the chunk's end.
    static std::unique_ptr<hd_drp_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                   quendel::filez::audio_pools* pools,
                                                                   files::file_access* file_access, uint8_t load_flag,
                                                                   const void* load_target);
    static std::unique_ptr<hd_drp_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                   const fx_load_context& context);
    hd_drp_dsp_fx_module& operator=(const hd_drp_dsp_fx_module& other);

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "hd-drp"; }
    const char* get_short_name() const override { return "hd-drp"; }

    int32_t get_parameter_count() const override { return 2; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    void set_color(float v) noexcept;

    void set_sample_rate(float rate) override;
    void set_channel_info(const audio_channel_info& info) override;
    void reset() override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;

    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;

    // Takes a new set name and gain and loads the set, unless it is empty or already loaded.
    void set_ir_set(const std::string& name, uint8_t load_flag, const void* load_target, float set_gain_db);
    void load_ir_set(uint8_t load_flag, const void* load_target);

    // The set file's text as the loader reads it (exposed for the tests and the fuzzer).
    static set_description parse_set(std::string_view text);
    // Item index by the rules of the set: the smallest threshold at or above u (first among
    // equals; thresholds of 1000 and more never qualify), else the largest threshold.
    static std::size_t find_upper_item(const std::vector<float>& thresholds, float u) noexcept;
    // The largest threshold strictly below v (first among equals), else the smallest.
    static std::size_t find_lower_item(const std::vector<float>& thresholds, float v) noexcept;
    struct blend_choice {
        std::size_t upper, lower;
        float upper_weight, lower_weight;
    };
    static blend_choice choose_blend(const std::vector<float>& thresholds, float u) noexcept;
    // One input sample through a tracker; step is 1 / release frames (infinite for 0 frames).
    static void track_level(level_tracker& t, float x, float step) noexcept;

    const std::string& get_set_name() const noexcept { return set_name_; }
    float get_output_gain_db() const noexcept { return output_gain_.get_db(); }
    float get_set_gain_db() const noexcept { return set_gain_.get_db(); }
    float get_color() const noexcept { return color_.get(); }
    float get_release_ms() const noexcept { return release_ms_; }
    int32_t get_stored_word() const noexcept { return stored_word_; }
    bool is_loaded() const noexcept { return loaded_.load(std::memory_order_acquire); }
    std::size_t get_item_count() const noexcept { return items_.size(); }
    const ir_item& get_item(std::size_t i) const noexcept { return items_[i]; }
    const level_tracker& get_tracker(uint32_t channel) const noexcept { return trackers_[channel]; }
    float get_last_level(uint32_t channel) const noexcept { return last_levels_[channel]; }
    const ir_spectrum* get_current_spectrum(uint32_t channel) const noexcept { return current_[channel].get(); }
    const dsp_eq_item& get_color_band() const noexcept { return color_band_; }
    const value_ramp& get_output_ramp() const noexcept { return ramp_; }
    platform::sys::spin_lock& get_lock() noexcept { return lock_; }
    // Level changes that found no free blend spectrum and kept the previous one.
    uint64_t get_missed_blends() const noexcept { return missed_blends_.load(std::memory_order_relaxed); }

private:
    void load_set_locked(uint8_t load_flag, const void* load_target);
    std::string read_set_text() const;
    bool load_impulse(const item_description& d, uint8_t load_flag, const void* load_target);
    ir_spectrum* free_blend(uint32_t channel) noexcept;
    void process_channel(uint32_t c, float* x, uint32_t frames, float release_step) noexcept;
    uint32_t used_channels() const noexcept;

    int32_t stored_word_;
    platform::sys::spin_lock lock_;
    std::atomic<bool> loaded_{false};
    quendel::filez::audio_pools* pools_;
    std::string set_name_;
    files::file_access* file_access_;
    values::volume<-24, 24, 10> output_gain_;
    value_ramp ramp_;
    std::vector<ir_item> items_;
    std::vector<float> thresholds_;
    reclaimer reclaimer_;
    std::array<small_ir_channel, max_channels> units_;
    std::array<memory::intrusive_ptr<ir_spectrum>, max_channels> current_;
    std::array<std::array<memory::intrusive_ptr<ir_spectrum>, blends_per_channel>, max_channels> blends_;
    values::straight_float<0, 100, 10> color_;
    dsp_eq_item color_band_;
    values::volume<-24, 24, 10> set_gain_;
    std::array<level_tracker, max_channels> trackers_{};
    std::array<float, max_channels> last_levels_{};
    float release_ms_ = default_release_ms;
    std::atomic<uint64_t> missed_blends_{0};
    bool empty_set_logged_ = false;
};

} // namespace dsp::sampler
