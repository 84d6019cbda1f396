#pragma once
// The reference tone (type 51): mixes a steady sine into the signal passing through its chain,
// a tuning reference at a MIDI key (default 69, "A3") tuned against a concert pitch of
// 400..500 Hz for key 69 (default 440 Hz), at a level of -120..0 dB (default -24 dB). The
// same tone is added to every channel; level changes glide over a tenth of a second.
//
// Threads: the view and the key menu write the volume, requested gain, concert pitch, key,
// tone frequency and phase step while the audio thread runs; each is one relaxed atomic, so a
// block sees the old or the new value of each. The phase and the glide belong to the audio
// thread.
//
// Chunk: 'dfxm' with a 164-byte record: 96 volume dB, 100 concert pitch Hz (floats), 104 key;
// then the preset URL. The instance name keeps at most 31 bytes.
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/lfo_phase.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"

namespace dsp::sampler {

class reference_tone_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 51;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 164;
    static constexpr int32_t reference_key = 69;

    // The insert menu's: "reference tone", flags 2, key 69, -24 dB, 440 Hz. Key and pitch are
    // clamped to 0..127 and 400..500 Hz.
    reference_tone_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t key,
                                 float volume_db, float concert_pitch);

    static std::unique_ptr<reference_tone_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    // Volume, glide, pitch, key and phase from the source; the tone is tuned for this module's
    // sample rate at once (the source was built for 44100 Hz).
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "reference tone"; }
    const char* get_short_name() const override { return "ref. tone"; }

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    // Bypass neither advances nor restarts the tone.
    void reset() override {}

    int32_t get_parameter_count() const override { return 2; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;

    // The view's volume display: the volume and the gain to glide to, without the changed flag.
    void set_volume_normalized(float x) noexcept;
    // Concert pitch 400 + round(x 10000) / 100 Hz; the tone follows at once.
    void set_frequency_normalized(float x) noexcept;
    // The key menu and the key buttons: the key clamped to 0..127; the tone follows at once.
    // Sets no changed flag.
    void set_key(int32_t key) noexcept;
    int32_t get_key() const noexcept { return key_.load(); }

    // Concert pitch x 2^((key - 69) / 12), in single precision: the tone's frequency.
    float get_key_frequency() const noexcept;

    const values::volume<-120, 0, 10>& get_volume() const noexcept { return volume_; }
    float get_concert_pitch() const noexcept { return concert_pitch_.get(); }
    const value_ramp& get_gain_ramp() const noexcept { return gain_; }
    double get_phase_step() const noexcept { return phase_step_.load(); }
    double get_phase() const noexcept { return oscillator_.phase; }

private:
    // Tone frequency and phase step from key, pitch and sample rate.
    void tune() noexcept;

    values::volume<-120, 0, 10> volume_;
    value_ramp gain_;
    values::straight_float<400, 500, 100> concert_pitch_;
    shared_field<int32_t> key_;
    dsp::lfo_phase oscillator_; // the audio thread's phase and its wrap
    shared_field<double> tone_frequency_{0.0};
    shared_field<double> phase_step_{0.0};
};

} // namespace dsp::sampler
