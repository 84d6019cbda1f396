#pragma once
// The convolution reverb, pro edition (type 49, "pleatra"): up to 81 convolvers (one per
// impulse channel, or a k x k matrix of a "true" multichannel response), pitch and time of the
// impulse with optional tempo sync, reverse, and the shared signal path of the base. As an
// insert effect it owns a preparation thread; the reverb every layer owns has none and
// prepares on the calling thread, except for what the audio thread asks for (automation,
// tempo-sync changes), which the request service prepares on its shared worker. Like the LE
// edition it plays its installed state until the next one arrives.
#include <atomic>
#include <memory>

#include "fx/convolution/pleatra_dsp_fx_module_base.h"

class media_synchronization;

namespace dsp::sampler {

struct fx_load_context;

class pleatra_pro_dsp_fx_module : public pleatra_dsp_fx_module_base {
public:
    static constexpr int32_t type_id = 49;
    static constexpr int32_t state_version = 1024;
    static constexpr uint32_t parameter_count = 23;
    static constexpr float pre_delay_minimum = -9000.0f;

    // s carries the values; own_thread gives the module its preparation thread; clock (may be
    // null) gives the host tempo. The impulse is loaded when load is set and pools are given.
    pleatra_pro_dsp_fx_module(const std::string& name, int32_t id, uint32_t flags, const pleatra_settings& s,
                              quendel::filez::audio_pools* pools, bool own_thread, media_synchronization* clock,
                              quendel::filez::audio_load_context* context, bool load = true);
    ~pleatra_pro_dsp_fx_module() override;

    // The insert menu's module (base flags 2, dry -120 dB, a preparation thread) and a layer's
    // ("pleatra", bypassed, dry 0 dB, original bpm 120, no thread).
    static std::unique_ptr<pleatra_pro_dsp_fx_module> create_insert(quendel::filez::audio_pools* pools,
                                                                    media_synchronization* clock);
    static std::unique_ptr<pleatra_pro_dsp_fx_module>
    create_for_layer(quendel::filez::audio_pools* pools, media_synchronization* clock,
                     quendel::filez::audio_load_context* context = nullptr);
    // Null for a chunk of another kind, one not whole, or of a state version above 1024.
    static std::unique_ptr<pleatra_pro_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk,
                                                                        quendel::filez::audio_pools* pools, bool load,
                                                                        bool own_thread, media_synchronization* clock,
                                                                        quendel::filez::audio_load_context* context);
    static std::unique_ptr<dsp_fx_module> create_from_chunk(const chunks::chunk& chunk, const fx_load_context& context);

    pleatra_pro_dsp_fx_module& operator=(const pleatra_pro_dsp_fx_module& source);

    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "pleatra"; }
    const char* get_short_name() const override { return "pleatra"; }

    int32_t get_parameter_count() const override { return int32_t(parameter_count); }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    parameter_reading read_parameter(int32_t index) const override;
    int32_t get_modulation_target(int32_t index) const override { return index == 5 ? 92 : index == 6 ? 93 : 0; }

    pleatra_prepare_values make_prepare_values() const override;

    // ---- editor operations ----
    void set_pitch_normalized(float x);
    void set_tempo_normalized(float x);
    void set_original_bpm_normalized(float x);
    void set_original_bpm(float bpm);
    // Automation's forms of sync and reverse: stored, then prepared (on the audio thread asked
    // of the request service).
    void set_sync(float x);
    void set_reverse(float x);
    // The view's switches of the cross-channel paths and of pitch and time: as edit_option.
    void set_matrix(float x);
    void set_synthesis_option(float x);
    // The editor's forms of pitch, tempo and the options that reshape the impulse (reverse,
    // sync, cross-channel, pitch and time): stored at once, prepared on a worker.
    void edit_pitch_normalized(float x) { edit_and_request(pitch_, x); }
    void edit_tempo_normalized(float x) { edit_and_request(tempo_, x); }
    void edit_original_bpm_normalized(float x) { edit_and_request(original_bpm_, x); }
    void edit_option(uint32_t bit, float x);
    void set_keep_dry_wet(uint8_t on) noexcept { set_option(bit_keep_dry_wet, on != 0); }
    // The editor's wet knob.
    void set_gain_normalized(float x) noexcept { set_wet_gain_normalized(x); }
    // Measures the impulse's tempo and makes it the original bpm; false when nothing was measured.
    bool analyse_original_bpm();

    float get_pitch() const noexcept { return pitch_.get(); }
    float get_tempo() const noexcept { return tempo_.get(); }
    float get_original_bpm() const noexcept { return original_bpm_.get(); }
    float get_host_tempo() const noexcept { return host_tempo_.load(std::memory_order_relaxed); }
    bool has_tempo_request() const noexcept { return tempo_request_.load(std::memory_order_relaxed); }

protected:
    int32_t parameter_limit() const noexcept override { return int32_t(parameter_count); }
    bool supports_matrix() const noexcept override { return true; }
    void before_block() noexcept override;

private:
    void serve_requests(async_pleatra_task& shared) override;
    void set_bit_and_prepare(uint32_t bit, float x);

    values::pitch<-60, 60, 100> pitch_;
    values::straight_float<0, 800, 10> tempo_;
    values::straight_float<0, 999, 1000> original_bpm_;
    media_synchronization* clock_;
    std::atomic<float> host_tempo_;
    std::atomic<bool> tempo_request_{false};
};

} // namespace dsp::sampler
