#pragma once
// The base of the modules in a layer's rack: modulation sources (LFO, envelopes, glide, step
// modulator, note-off time) and MIDI generators (step sequencers, arpeggiator, arranger). A
// module holds settings; voice preparation builds each voice's modulator from them.
//
// Module chunk 'dsmd', big-endian, zero-filled by the writer:
//    0 "dsmd"          4 size - 8        8 version 1000     12 module type id
//   16 data version   20 module id      24 name length n (at most 31)   28 display name (64 bytes)
//   92 flags word     96 the type's payload, then at the type's payload end a 'strn' (leading
//   word 0) with the preset name
// The preset name is the storage interface's name slot (get_preset_url / set_preset_url).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fx/core/dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/shared_field.h"

class media_synchronization;

namespace midi {
struct midi_message;
}

namespace dsp::sampler {

enum module_type_id : int32_t {
    module_lfo = 0,
    module_ahdsr = 1,
    module_glide = 2,
    module_flexible_ahdsr = 3,
    module_step_modulator = 4,
    module_step_sequencer = 5,
    module_arpeggiator = 6,
    module_arranger = 7,
    module_note_off = 8,
    module_step_sequencer_pro = 9,
};
inline constexpr int32_t module_type_count = 10;

// "LFO", "AHDSR", ... for ids 0..9; null for any other id.
const char* module_type_name(int32_t type_id) noexcept;

// Flags word bits.
enum module_flag : uint32_t {
    module_off = 1,              // voice preparation builds nothing from the module
    module_open = 2,             // unfolded in the rack
    module_selected = 4,         // selected in the rack
    module_restart_per_note = 8, // every modulator starts from its beginning
};

// An automation answer: tag 9 with a control value 0..1, or tag 0 and 0 for no parameter.
struct tagged_value {
    static constexpr int32_t tag_none = 0;
    static constexpr int32_t tag_normalized = 9;

    int32_t tag = tag_none;
    double value = 0.0;

    static tagged_value of(double normalized) noexcept { return {tag_normalized, normalized}; }
};

class dsp_module : public module_interface {
public:
    static constexpr float default_sample_rate = 44100.0f;
    static constexpr std::size_t reserved_held_notes = 512;

    ~dsp_module() override;

    // ---- storage ----
    const std::string& get_preset_url() const override { return preset_name_; }
    void set_preset_url(const std::string& name) override { preset_name_ = name; }
    // A preset read into this module: a 'dsmd' of its own type, built into a temporary module
    // by the type's factory (a refused chunk changes nothing). The module keeps its display
    // name, id, sample rate and rack flags, and takes the settings, the preset name and the
    // restart-per-note bit of the chunk.
    void load_chunk(const chunks::chunk& chunk) override;

    // ---- what the layer drives ----
    virtual void note_on(const midi::midi_message& message);
    virtual void note_off(const midi::midi_message& message);
    virtual void all_notes_off(int32_t mode);
    virtual int32_t get_type_id() const = 0;
    virtual const char* get_type_name() const = 0;
    virtual void begin_block() = 0;
    virtual void end_block(int32_t frames) = 0;
    // The layer's hard reset.
    virtual void reset() = 0;
    virtual void set_sample_rate(float rate) { sample_rate_ = rate; }
    virtual std::string get_info_text() const;
    // The state a custom panel asks for by a key (the rest of its path); the plain text by default.
    virtual std::string get_info_text(const std::string& key) const;
    // Automation by the item's parameter index; values 0..1.
    virtual tagged_value get_parameter(int32_t index) const;
    virtual void set_parameter(int32_t index, float value);

    // ---- identity and state ----
    const std::string& get_display_name() const noexcept { return display_name_; }
    void set_display_name(const std::string& name) { display_name_ = name; }
    int32_t get_module_id() const noexcept { return module_id_; }
    void set_module_id(int32_t id) noexcept { module_id_ = id; }
    uint32_t get_flags() const noexcept { return flags_.load(); }
    void set_flags(uint32_t flags) noexcept { flags_ = flags; }
    bool has_flag(uint32_t flag) const noexcept { return flags_.has_bits(flag); }
    void set_flag(uint32_t flag, bool on) noexcept { flags_.set_bits(flag, on); }
    bool is_off() const noexcept { return has_flag(module_off); }
    float get_sample_rate() const noexcept { return sample_rate_; }
    media_synchronization* get_clock() const noexcept { return clock_; }

    // Display name, module id, flags and sample rate of another module.
    void copy_identity(const dsp_module& other);

    // ---- held notes and phrase time (the rendering thread only) ----
    // A modulator starts for `note` at frame time `time`: with restart per note it starts at
    // 0 and nothing is recorded; otherwise the note joins the held ones (the first of them
    // starting the phrase) and the result is the time since the phrase began.
    int64_t elapsed_since_first_held_note(int32_t note, int64_t time);
    // The first entry of the note leaves the held notes (the last entry takes its place).
    void release_held_note(int32_t note) noexcept;
    std::size_t get_held_note_count() const noexcept { return held_notes_.size(); }
    int64_t get_phrase_start() const noexcept { return phrase_start_; }
    // The block's end: the phrase start stays a time relative to the next block.
    void move_phrase_start(int32_t frames) noexcept { phrase_start_ -= frames; }

protected:
    dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags, media_synchronization* clock,
               const std::string& preset_name = std::string());
    dsp_module(const dsp_module& other);
    // Identity and the preset name; neither the held notes nor the clock.
    dsp_module& operator=(const dsp_module& other);

    // The type's factory: the module a chunk of this type describes, or null when refused.
    virtual std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const = 0;
    // Takes every setting of a module of the same type: base fields (operator=) and its own.
    virtual void take_settings(dsp_module& other) = 0;

    // ---- the 'dsmd' chunk, for the types' get_chunk_size, save_chunk and factories ----
    // The whole chunk for a payload ending at payload_end (of the whole chunk).
    uint32_t module_chunk_size(uint32_t payload_end) const noexcept;
    // Zeroes the chunk and writes header, identity, flags and the preset name's 'strn' at
    // payload_end; returns its start for the payload words (dfxm::put_word / put_float at
    // offsets of the whole chunk). Null, with nothing written, when capacity is too small.
    uint8_t* begin_module_chunk(void* buffer, uint32_t capacity, uint32_t payload_end, int32_t data_version) const;

private:
    std::string display_name_;
    int32_t module_id_;
    shared_field<uint32_t> flags_;
    float sample_rate_ = default_sample_rate;
    std::vector<int32_t> held_notes_;
    int64_t phrase_start_ = 0;
    std::string preset_name_;
    media_synchronization* clock_;
};

// What a type's factory reads of a 'dsmd' chunk before its payload: the chunk must be a whole
// 'dsmd' of container version 1000 with its payload up to payload_end and a data version the
// type reads. The reader hands out identity, payload words and the preset name.
using module_chunk_reader = fx_chunk_reader;
// Null when the chunk is refused for any of those reasons.
std::optional<module_chunk_reader> read_module_chunk(const chunks::chunk& chunk, uint32_t payload_end,
                                                     int32_t highest_data_version);

// Factories by type id, for the module-list reader: (chunk, clock) -> module or null.
using module_factory = std::unique_ptr<dsp_module> (*)(const chunks::chunk& chunk, media_synchronization* clock);
// The factory of a type built here, or null.
module_factory find_module_factory(int32_t type_id) noexcept;

} // namespace dsp::sampler
