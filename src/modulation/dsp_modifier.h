#pragma once
// A modulation assignment: one row of a layer's or section's modulation matrix. It connects a
// source (a fixed value, note data, a controller, host automation, a custom control, a random
// value, key position, or one of the layer's modules) to a destination (a voice parameter, an
// envelope or module parameter, an effect parameter, the tempo, a MIDI destination) and maps
// the source's value 0..1 (-1..1 for pitchbend) onto the destination's range with a power
// curve or a custom curve. Its name is the storage interface's name slot.
//
// Chunk 'dpmd' (version 3001), big-endian, zero-filled:
//    0 "dpmd"  4 size - 8  8 version  12 id  16 source kind  20 source module id
//   24 controller  28 destination  32 destination object id  36 upper  40 lower (floats, in
//   the kind's unit)  44 flags  48 curve  52 lower curve  56 key range  60 step count
//   64 the 128 curve steps  576 step smoothing  580 smoothing bend  584 parameter index
//   588 the external source's value  592 zero  600 'strn' 0 with the name, then 'strn' 1 with
//   the curve's name
// Older versions end earlier: 2000..2999 at 584 (2000 itself without the smoothing pair),
// below 2000 after the key range.
//
// Threads: the editor changes an assignment under the layer's locks while voice preparation
// reads it on the rendering thread; the fields it reads are shared fields.
#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/intrusive_ptr.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "modulation/curve_multi_step_matrix.h"
#include "modulation/dsp_module.h"
#include "modulation/dsp_modifier_tables.h"
#include "script/external_mod_source.h"

namespace dsp::sampler {

enum modifier_flag : uint32_t {
    modifier_selected = 0x1,
    modifier_off = 0x2,          // voice preparation ignores it; its modulators report status_none
    modifier_show_curve = 0x4,
    modifier_linear = 0x8,       // both curve factors 0
    modifier_permanent = 0x10,   // kept when the list is replaced
    modifier_locked = 0x20,      // source and destination fixed; pasting keeps its module ids
    modifier_lower_fixed = 0x40, // no normalised set of the lower value
    modifier_upper_fixed = 0x80, // no normalised set of the upper value
    modifier_custom_curve = 0x100,
    modifier_stepped = 0x200,
};

// The power curve of one side of a mapping: from m (t = 0) to e (t = 1), bent by the curve
// factor k (curve / 100): k < 0 flat at m first, k > 0 steep at m first.
float power_curve(float m, float e, float t, float k) noexcept;

class dsp_modifier : public module_interface {
public:
    static constexpr uint32_t chunk_version = 3001;
    static constexpr int64_t initial_ramp_length = 2048;
    static constexpr float default_sample_rate = 44100.0f;

    // An empty assignment: everything 0, key range 127, a 16-step curve, smoothing 100 and
    // bend -30.
    dsp_modifier();
    dsp_modifier(int32_t id, int32_t source_kind, int32_t source_module_id, int32_t controller, int32_t destination,
                 float curve, float lower_curve, float step_smoothing, float smoothing_bend,
                 int32_t destination_object_id, uint32_t flags, int32_t key_range, int32_t destination_parameter_index);
    // All settings of another, with an external source of its own.
    dsp_modifier(const dsp_modifier& other);
    dsp_modifier& operator=(const dsp_modifier&) = delete;
    ~dsp_modifier() override;

    // ---- storage ----
    const std::string& get_preset_url() const override { return name_; }
    void set_preset_url(const std::string& name) override { name_ = name; }
    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    // Takes every setting of the chunk and keeps its own external source. A chunk of a newer
    // version resets the assignment to an empty one; one that is not a whole 'dpmd' changes
    // nothing.
    void load_chunk(const chunks::chunk& chunk) override;
    // The assignment a chunk describes; null when it is not a whole 'dpmd'.
    static std::unique_ptr<dsp_modifier> create_from_chunk(const chunks::chunk& chunk);

    // ---- routing ----
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }
    int32_t get_source_kind() const noexcept { return source_kind_; }
    // Refused while locked; pitchbend drops the custom curve.
    bool set_source_kind(int32_t kind) noexcept;
    int32_t get_source_module_id() const noexcept { return source_module_id_; }
    void set_source_module_id(int32_t id) noexcept { source_module_id_ = id; }
    int32_t get_controller() const noexcept { return controller_.get(); }
    void set_controller(int32_t controller) noexcept { controller_.set(controller); }
    int32_t get_destination() const noexcept { return destination_; }
    // Destinations 31 and 35 have no key area: their range's end stays at or above its start.
    bool has_key_area() const noexcept { return destination_ != 31 && destination_ != 35; }
    // The editor's setter: refused while locked; the same destination again changes nothing.
    bool set_destination(int32_t destination);
    int32_t get_destination_object_id() const noexcept { return destination_object_id_; }
    void set_destination_object_id(int32_t id) noexcept { destination_object_id_ = id; }
    int32_t get_destination_parameter_index() const noexcept { return destination_parameter_index_; }
    void set_destination_parameter_index(int32_t index) noexcept { destination_parameter_index_ = index; }
    int32_t get_value_kind() const noexcept { return value_kind_; }

    bool is_module_source() const noexcept;
    bool is_continuous_destination() const noexcept;
    // What a routing row shows of the assignment.
    // The response curve bends the mapping: a source that is neither a fixed value nor a
    // module (the note-off module passes), to a destination other than none, play range and
    // note on.
    bool curve_applies() const noexcept;
    bool shows_end_value() const noexcept;
    // A fixed value shows its start only for the play range, an LFO only for kind 6.
    bool shows_start_value() const noexcept;
    bool end_value_editable() const noexcept { return shows_end_value() && !has_flag(modifier_upper_fixed); }
    bool start_value_editable() const noexcept { return shows_start_value() && !has_flag(modifier_lower_fixed); }
    // Key distance, key up and key down read a key range, except to the play range.
    bool shows_key_range() const noexcept;
    // Pitchbend: a centred source with a curve for each half.
    bool is_source_kind_4() const noexcept { return source_kind_ == source_pitchbend; }
    // As source module, or as the owner of the continuous destination.
    bool uses_module(int32_t module_id) const noexcept;

    // ---- flags ----
    uint32_t get_flags() const noexcept { return flags_.load(); }
    void set_flags(uint32_t flags) noexcept;
    bool has_flag(uint32_t flag) const noexcept { return flags_.has_bits(flag); }
    void set_flag(uint32_t flag, bool on) noexcept;
    bool is_off() const noexcept { return has_flag(modifier_off); }
    bool is_selected() const noexcept { return has_flag(modifier_selected); }

    // ---- range, in the kind's plain unit (dB, semitones, ms, percent, Hz, keys) ----
    float get_upper() const noexcept;
    float get_lower() const noexcept;
    void set_upper(float value) noexcept;
    void set_lower(float value) noexcept;
    float get_upper_normalized() const noexcept;
    float get_lower_normalized() const noexcept;
    // Refused while the value is fixed against normalised sets.
    bool set_upper_normalized(float x) noexcept;
    bool set_lower_normalized(float x) noexcept;

    // ---- curves ----
    float get_curve() const noexcept { return curve_.get(); }
    float get_lower_curve() const noexcept { return lower_curve_.get(); }
    void set_curve(float amount) noexcept;
    void set_lower_curve(float amount) noexcept;
    // A control value 0..1 (NaN as 0) as the first or second curve amount, -100..100 in
    // tenths: trunc(v x 2000 + 0.5) x 0.1 - 100.
    void set_curve_normalized(float v) noexcept;
    void set_curve2_normalized(float v) noexcept;
    int32_t get_key_range() const noexcept { return key_range_.get(); }
    void set_key_range(int32_t keys) noexcept { key_range_.set(keys); }
    float get_step_smoothing() const noexcept { return step_smoothing_.get(); }
    void set_step_smoothing(float amount) noexcept { step_smoothing_.set(amount); }
    float get_smoothing_bend() const noexcept { return smoothing_bend_.get(); }
    void set_smoothing_bend(float amount) noexcept { smoothing_bend_.set(amount); }
    dsp::modifier::curve_multi_step_matrix& get_custom_curve() noexcept { return custom_curve_; }
    const dsp::modifier::curve_multi_step_matrix& get_custom_curve() const noexcept { return custom_curve_; }
    // The filter curves of the layer move up by 20 (destination filter frequency only).
    void shift_filter_curves() noexcept;

    // ---- derived values, in the units the signal path reads ----
    float get_lower_internal() const noexcept { return lower_internal_.load(); }
    float get_upper_internal() const noexcept { return upper_internal_.load(); }
    float get_neutral() const noexcept { return neutral_.load(); }
    float get_curve_factor() const noexcept { return curve_factor_.load(); }
    float get_lower_curve_factor() const noexcept { return lower_curve_factor_.load(); }

    // A source value 0..1 through the custom curve or the power curve.
    float map(float a) const noexcept;
    // A centered source value -1..1 (pitchbend): each half from the neutral value to its end.
    float map_centered(float a) const noexcept;

    // ---- learning ----
    // The engine raises the mark when it learned a controller number for the assignment; the
    // editor takes it (and clears it) in one step, so a learn completing meanwhile stays.
    void mark_learned() noexcept { learned_.store(1); }
    bool take_learned() noexcept { return learned_.exchange(0) != 0; }
    bool is_learned() const noexcept { return learned_.load() != 0; }

    // ---- rate and the external source ----
    float get_sample_rate() const noexcept { return sample_rate_.load(); }
    // Times keep their milliseconds; the external ramp becomes 100 ms.
    void set_sample_rate(float rate) noexcept;
    dsp::modifier::external_mod_source& get_external_source() const noexcept { return *external_; }
    void reset_external_value(float value) noexcept { external_->reset(value); }

    // ---- automation: 0 switched off, 1 lower, 2 upper (normalised) ----
    tagged_value get_parameter(int32_t index) const noexcept;
    void set_parameter(int32_t index, float value) noexcept;

private:
    // The range value object of a kind; null outside 0..11.
    values::dsp_parameter_ex* range_value(int32_t kind, bool upper) noexcept;
    const values::dsp_parameter_ex* range_value(int32_t kind, bool upper) const noexcept {
        return const_cast<dsp_modifier*>(this)->range_value(kind, upper);
    }
    void apply_destination(int32_t destination);
    void recompute() noexcept;
    float internal_of(bool upper) const noexcept;
    // Every setting but the external source.
    void take_settings(const dsp_modifier& other);
    // The fields of a whole 'dpmd' of a version this reader knows.
    void read_fields(const chunks::chunk& chunk, uint32_t version);

    shared_field<int32_t> id_{0};
    shared_field<int32_t> source_kind_{0};
    shared_field<int32_t> source_module_id_{0};
    values::integer<0, 127> controller_{0};
    shared_field<int32_t> destination_{0};
    shared_field<int32_t> destination_object_id_{0};
    shared_field<int32_t> destination_parameter_index_{0};
    shared_field<int32_t> value_kind_{0};
    // Range pairs (upper, lower), one per group of kinds.
    values::straight_float<-100, 100, 10> percent_upper_{0.0f}, percent_lower_{0.0f};             // 0, 5
    values::straight_float<-22000, 22000, 100> frequency_upper_{0.0f}, frequency_lower_{0.0f};    // 1
    values::volume<-120, 12, 10> volume_upper_{0.0f}, volume_lower_{0.0f};                        // 2
    values::pitch<-60, 60, 100> pitch_upper_{0.0f}, pitch_lower_{0.0f};                           // 3
    values::time_frames<100> time_upper_{0.0f, default_sample_rate, -9900.0f, 9900.0f};           // 4
    values::time_frames<100> time_lower_{0.0f, default_sample_rate, -9900.0f, 9900.0f};
    values::straight_float<0, 200, 10> intensity_upper_{100.0f}, intensity_lower_{0.0f};          // 6
    values::straight_float<-127, 127, 1> signed_keys_upper_{0.0f}, signed_keys_lower_{0.0f};      // 7, 10
    values::straight_float<0, 127, 1> keys_upper_{127.0f}, keys_lower_{0.0f};                     // 8, 9
    values::straight_float<0, 800, 10> tempo_upper_{100.0f}, tempo_lower_{100.0f};                // 11
    shared_field<uint32_t> flags_{0};
    values::straight_float<-100, 100, 10> curve_{0.0f};
    values::straight_float<-100, 100, 10> lower_curve_{0.0f};
    values::integer<1, 127> key_range_{127};
    dsp::modifier::curve_multi_step_matrix custom_curve_;
    values::straight_float<0, 100, 10> step_smoothing_{100.0f};
    values::straight_float<-100, 100, 10> smoothing_bend_{-30.0f};
    shared_field<float> sample_rate_{default_sample_rate};
    shared_field<float> lower_internal_{0.0f};
    shared_field<float> upper_internal_{0.0f};
    shared_field<float> neutral_{0.0f};
    shared_field<float> curve_factor_{0.0f};
    shared_field<float> lower_curve_factor_{0.0f};
    shared_field<uint8_t> learned_{0};
    std::string name_;
    memory::intrusive_ptr<dsp::modifier::external_mod_source> external_;
};

} // namespace dsp::sampler
