#pragma once
// The reverb (type 31) and the reverb two (type 30): the reverb network of the reverb one with
// a smoothed level and one dry/wet mix instead of separate dry and wet levels. With the mix m
// (dry wet / 100) and the level's linear gain a, a channel's output is
//     x (1 - m) + 1e-20 + v (m 0.05 a)
// with v the channel's reverb row; level and mix glide over 100 ms. The reverb two adds, by its
// switch word, early reflections (bit 0) added as er (m 0.05 r) with r the reflection ramp
// (reflection gain x 20), and a chorus on the two tails (bit 1). With both off its output is
// the reverb's, bit for bit.
//
// Chunks: 'dfxm' with a 160-byte record, then the preset URL.
//   reverb:     96 model (int), 100 level dB, 104 size ms, 108 spread, 112 hf cut Hz,
//               116 pre delay ms, 120 dry wet (floats)
//   reverb two: 96 model, 100 early-reflection model, 104 switch word (ints), 108 level dB,
//               112 size ms, 116 spread, 120 hf cut Hz, 124 pre delay ms, 128 dry wet,
//               132 reflection level dB, 136 reflection spread, 140 reflection pre delay ms,
//               144 chorus frequency Hz, 148 chorus depth (floats)
#include <memory>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/modulation_list.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "fx/core/value_ramp.h"
#include "fx/reverb/early_reflections.h"
#include "fx/reverb/saro_reverb_network.h"
#include "fx/reverb/tail_chorus.h"

namespace dsp::sampler {

// What the reverb and the reverb two share: parameters 0..5, the model, the network and the
// block.
class reverb_base_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;

    ~reverb_base_dsp_fx_module() override;

    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) final;
    void reset() override;
    // The tails stay in memory while bypassed.
    void process_bypassed(uint32_t, render_buffers&) override {}

    // The level (continuous) and the model (read once a block) take modulation.
    void add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) override;
    void clear_modifiers() override;
    bool is_modulation_target(int32_t index) const override { return index == -1 || index == 0 || index == model_index_; }

    // Parameters 0..5 and the model, as the parameter interface and the views set them;
    // each sets the recompute flag, none the changed flag.
    void set_level_normalized(float x) noexcept;
    void set_size_normalized(float x) noexcept;
    void set_spread_normalized(float x) noexcept;
    void set_hf_cut_normalized(float x) noexcept;
    void set_pre_delay_normalized(float x) noexcept;
    void set_dry_wet_normalized(float x) noexcept;
    // A model outside 0..8 is taken at the nearer end.
    void set_model(int32_t model) noexcept;
    void set_update_flag(uint8_t value) noexcept { recompute_ = value; }

    int32_t get_model() const noexcept { return model_.load(); }
    const values::volume<-120, 0, 10>& get_level() const noexcept { return level_; }
    const values::time_frames<1>& get_size() const noexcept { return size_; }
    float get_spread() const noexcept { return spread_.get(); }
    float get_hf_cut() const noexcept { return hf_cut_.get(); }
    const values::time_frames<10>& get_pre_delay() const noexcept { return pre_delay_; }
    float get_dry_wet() const noexcept { return dry_wet_.get(); }
    uint8_t get_update_flag() const noexcept { return recompute_.load(); }
    const value_ramp& get_level_ramp() const noexcept { return level_ramp_; }
    const value_ramp& get_mix_ramp() const noexcept { return mix_ramp_; }
    const saro_reverb_network& get_network() const noexcept { return network_; }

protected:
    reverb_base_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t model_index,
                              int32_t model, float level_db, float size_ms, float spread, float hf_cut,
                              float pre_delay_ms, float dry_wet);

    // Parameters 0..5 and the model index; -1 for any other.
    float get_shared_parameter(int32_t index) const noexcept;
    // False for an index that is not one of them.
    bool set_shared_parameter(int32_t index, float value) noexcept;
    // Parameters 0..5 as the views show them; the control value for the rest.
    parameter_reading read_shared_parameter(int32_t index) const noexcept;
    // Chunk words of the shared values at their offsets.
    struct offsets {
        uint32_t level, size, spread, hf_cut, pre_delay, dry_wet;
    };
    void put_shared(uint8_t* chunk, const offsets& at) const noexcept;
    void take_shared(reverb_base_dsp_fx_module& other) noexcept;

    // ---- what the reverb two adds to the block ----
    // Writes the reflections of the block's input into left and right and returns the
    // reflection ramp's segment; false when the block has none.
    virtual bool run_reflections(const float* in0, const float* in1, uint32_t n, float* left, float* right,
                                 value_ramp::segment& gain) noexcept {
        (void)in0, (void)in1, (void)n, (void)left, (void)right, (void)gain;
        return false;
    }
    // The tails after spreading, before the rows.
    virtual void shape_tails(float* left, float* right, uint32_t n) noexcept { (void)left, (void)right, (void)n; }
    // After the block; false when a state was not finite (and was cleared).
    virtual bool finish_extras() noexcept { return true; }
    virtual void clear_extras() noexcept {}

private:
    int32_t block_model(uint32_t frames, render_buffers& ctx) noexcept;

    int32_t model_index_;
    shared_field<int32_t> model_;
    values::volume<-120, 0, 10> level_;
    values::time_frames<1> size_;
    values::straight_float<0, 100, 10> spread_;
    values::straight_float<200, 20000, 1> hf_cut_;
    values::time_frames<10> pre_delay_;
    values::straight_float<0, 100, 10> dry_wet_;
    shared_field<uint8_t> recompute_{1};
    value_ramp level_ramp_; // the level's linear gain
    value_ramp mix_ramp_;   // dry wet / 100
    dsp::modifier::value_modifier_list level_modifiers_;
    dsp::modifier::value_modifier_list model_modifiers_;
    int32_t running_model_ = -1;
    saro_reverb_network network_;
};

class reverb_one_dsp_fx_module : public reverb_base_dsp_fx_module {
public:
    static constexpr int32_t type_id = 31;
    static constexpr int32_t destination_level = 90;
    static constexpr int32_t destination_model = 91; // not continuous

    // The integer and reals of the insert menu in order; values are clamped to their ranges.
    reverb_one_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t model,
                             float level_db, float size_ms, float spread, float hf_cut, float pre_delay_ms,
                             float dry_wet);
    // The insert menu's start values: model 0; 0 dB, 4000 ms, 100, 20000 Hz, 20 ms, 100.
    static std::unique_ptr<reverb_one_dsp_fx_module> create_default(const std::string& instance_name = "reverb");

    static std::unique_ptr<reverb_one_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "reverb"; }
    const char* get_short_name() const override { return "reverb"; }

    int32_t get_parameter_count() const override { return 7; }
    float get_parameter(int32_t index) const override { return get_shared_parameter(index); }
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    // Short enough as they are.
    const char* get_parameter_short_name(int32_t index) const override { return get_parameter_name(index); }
    parameter_reading read_parameter(int32_t index) const override { return read_shared_parameter(index); }
    int32_t get_modulation_target(int32_t index) const override {
        return index == 0 ? destination_level : index == 6 ? destination_model : 0;
    }
};

class reverb_two_dsp_fx_module : public reverb_base_dsp_fx_module {
public:
    static constexpr int32_t type_id = 30;
    static constexpr int32_t destination_level = 88;
    static constexpr int32_t destination_model = 89; // not continuous
    enum switch_bits : uint32_t {
        switch_reflections = 1,
        switch_chorus = 2,
    };

    // The three integers (model, early-reflection model, switch word) and eleven reals of the
    // insert menu in order; values are clamped to their ranges.
    reverb_two_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, int32_t model,
                             int32_t reflection_model, uint32_t switches, float level_db, float size_ms, float spread,
                             float hf_cut, float pre_delay_ms, float dry_wet, float reflection_db,
                             float reflection_spread, float reflection_pre_delay_ms, float chorus_hz,
                             float chorus_depth);
    // The insert menu's start values: 0, 0, 0; 0 dB, 4000 ms, 100, 20000 Hz, 20 ms, 100, 0 dB,
    // 100, 0 ms, 0.5 Hz, 50.
    static std::unique_ptr<reverb_two_dsp_fx_module> create_default(const std::string& instance_name = "reverb two");

    static std::unique_ptr<reverb_two_dsp_fx_module> create_from_chunk(const chunks::chunk& chunk);
    uint32_t get_chunk_size() const override { return fx_chunk_size(record_size); }
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override { load_through_settings(*this, chunk); }
    bool take_settings(dsp_fx_module& source) noexcept override;

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "reverb two"; }
    const char* get_short_name() const override { return "reverb 2"; }

    void set_sample_rate(float rate) override;

    int32_t get_parameter_count() const override { return 13; }
    float get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    const char* get_parameter_short_name(int32_t index) const override;
    parameter_reading read_parameter(int32_t index) const override;
    int32_t get_modulation_target(int32_t index) const override {
        return index == 0 ? destination_level : index == 11 ? destination_model : 0;
    }

    // The view's setters (control values 0..1); each sets the recompute flag.
    void set_reflection_level_normalized(float x) noexcept;
    void set_reflection_spread_normalized(float x) noexcept;
    void set_reflection_pre_delay_normalized(float x) noexcept;
    void set_chorus_frequency_normalized(float x) noexcept;
    void set_chorus_depth_normalized(float x) noexcept;
    // An early-reflection model outside 0..4 is taken at the nearer end.
    void set_reflection_model(int32_t model) noexcept;
    void set_switches(uint32_t word) noexcept { switches_ = word; }

    int32_t get_reflection_model() const noexcept { return reflection_model_.load(); }
    uint32_t get_switches() const noexcept { return switches_.load(); }
    const values::volume<-120, 0, 10>& get_reflection_level() const noexcept { return reflection_level_; }
    float get_reflection_spread() const noexcept { return reflection_spread_.get(); }
    const values::time_frames<10>& get_reflection_pre_delay() const noexcept { return reflection_pre_delay_; }
    float get_chorus_frequency() const noexcept { return chorus_frequency_.get(); }
    float get_chorus_depth() const noexcept { return chorus_depth_.get(); }
    const value_ramp& get_reflection_ramp() const noexcept { return reflection_ramp_; }
    const early_reflections& get_reflections() const noexcept { return reflections_; }

protected:
    bool run_reflections(const float* in0, const float* in1, uint32_t n, float* left, float* right,
                         value_ramp::segment& gain) noexcept override;
    void shape_tails(float* left, float* right, uint32_t n) noexcept override;
    bool finish_extras() noexcept override;
    void clear_extras() noexcept override;

private:
    shared_field<int32_t> reflection_model_;
    shared_field<uint32_t> switches_;
    values::volume<-120, 0, 10> reflection_level_;
    values::straight_float<0, 100, 10> reflection_spread_;
    values::time_frames<10> reflection_pre_delay_;
    values::straight_float<0, 1, 100> chorus_frequency_;
    values::straight_float<0, 100, 10> chorus_depth_;
    value_ramp reflection_ramp_; // the reflection gain x 20
    early_reflections reflections_;
    tail_chorus chorus_;
};

} // namespace dsp::sampler
