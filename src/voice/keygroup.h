#pragma once
// Sections (the class keeps its historic name keygroup): groups of a layer's zones with the
// playback settings every note passing them shares: volume envelope, volume, pan, transpose,
// start delays, two polyphony limits, a filter, keyswitch assignment, four sends, an output
// channel and delay, insert effects and modulation assignments. A layer keeps them in one
// ordered owning list (keygroups): its layer section (id -1), alternate sections (owner
// alternate != 0) and ordinary sections (owner 0).
//
// Threads: the audio thread reads sections while the layer renders; the editor and loaders
// change them under the layer's section lock. No operation here takes a lock.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "audio/tools/delay_line.h"
#include "base/containers/item_list.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/parameter_values.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_module.h"
#include "modulation/external_value_modifiers.h"
#include "voice/level_glides.h"
#include "voice/smoothed_value.h"
#include "voice/volume_ahdsr.h"
#include "voice/zone.h"

namespace quendel::filez {
class audio_load_context;
}

namespace dsp::sampler {

class legato;
class voice_source_sink;

// The base of sections, alternates, legato definitions and the script performance.
class performance {
public:
    virtual ~performance();
    virtual void note_on() = 0;
    virtual void note_off() = 0;
    virtual bool is_alternate() const { return false; }
    virtual void prepare_voice() {}

    int32_t kind = 0;
    std::string text;

protected:
    performance() = default;
    performance(const performance&) = default;
    performance& operator=(const performance&) = default;
};

// One send of a section as it is given: mixer channel (0 none), level and flags.
struct section_send_settings {
    int32_t channel_id = 0;
    float level_db = 0.0f;
    uint8_t flags = 0;
};

// A section's send: the settings and the level's ramp (40 ms at 44100 Hz).
struct section_send {
    static constexpr uint8_t flag_pre_effects = 0x1;
    static constexpr uint8_t flag_off = 0x2;

    section_send() noexcept : section_send(section_send_settings{}) {}
    explicit section_send(const section_send_settings& s) noexcept
        : channel_id(s.channel_id), level(s.level_db), flags(s.flags), ramp(gain_ramp_init(level.get(), 40.0f, 44100.0f)) {}

    int32_t channel_id;
    values::volume<-120, 12, 10> level;
    uint8_t flags;
    gain_ramp ramp;
};

// Where a section's output goes in a surround placement; copied with the section, not stored
// in section chunks.
struct section_placement {
    struct output {
        int32_t channel = -1;
        values::volume<-120, 12, 10> level{0.0f};
        values::time_frames<1> delay{0.0f, 44100.0f, 0.0f, 5000.0f};
    };
    output outputs[9];
    values::straight_float<0, 360, 100> angle{180.0f};
    values::straight_float<0, 100, 100> percentage{0.0f};
    float x = 0.5f;
    float y = 0.5f;
};

// The settings a new section is made from, in the constructor's order, with the defaults
// every caller that makes a new section passes.
struct keygroup_settings {
    std::string name;
    int32_t id = 0;
    int32_t owner_alternate = 0;
    int32_t polyphony = 1024;
    int32_t voices_per_key = 4;
    float polyphony_fade_ms = 50.0f;
    float voices_per_key_fade_ms = 50.0f;
    float start_delay_ms = 0.0f;
    float random_start_delay_ms = 0.0f;
    float volume_db = 0.0f;
    float pan = 0.0f;
    float transpose = 0.0f;
    float output_delay_ms = 0.0f;
    uint32_t flags = 0x20000;
    section_send_settings sends[4];
    int32_t filter_type = 0;
    float cutoff_hz = 20000.0f;
    float resonance = 0.0f;
    int32_t output_channel = 0;
    int32_t keyswitch_key = -1;
    int32_t keyswitch_mode = 0;
};

class keygroup : public performance {
public:
    // Section flags.
    static constexpr uint32_t flag_own_filter = 0x8;
    static constexpr uint32_t flag_editor_switch = 0x10;
    static constexpr uint32_t flag_no_start_delays = 0x20;
    static constexpr uint32_t flag_filter_on = 0x40;
    static constexpr uint32_t flag_upwards_only = 0x80;
    static constexpr uint32_t flag_downwards_only = 0x100;
    static constexpr uint32_t flag_keyswitch_muted = 0x200;
    static constexpr uint32_t flag_keyswitch_on = 0x400;
    static constexpr uint32_t flag_edit_selected = 0x1000;
    static constexpr uint32_t flag_shown = 0x2000;
    static constexpr uint32_t flag_no_insert_effects = 0x4000;
    static constexpr uint32_t flag_mute = 0x8000;
    static constexpr uint32_t flag_synthesis = 0x10000;
    static constexpr uint32_t flag_tempo_sync = 0x20000;
    static constexpr uint32_t flag_right_hand = 0x40000;
    static constexpr uint32_t flag_left_hand = 0x80000;

    static constexpr uint32_t default_flags = flag_tempo_sync;
    static constexpr uint32_t layer_section_flags = flag_tempo_sync | flag_edit_selected;
    static constexpr int32_t layer_section_id = -1;

    static constexpr int32_t no_limit = 1025;
    static constexpr int32_t keyswitch_none = -1;
    static constexpr int32_t keyswitch_learn = -10;
    static constexpr uint32_t output_delay_channels = 8;
    // The time values' rate until the layer gives the section its own.
    static constexpr float initial_rate = 44100.0f;
    // The volume, pan and filter ramps: 40 ms at 44100 Hz, the same length at every rate.
    static constexpr float ramp_rate = 44100.0f;
    static constexpr uint64_t ramp_frames = 1764;
    static constexpr int64_t filter_source_ramp = 2048;
    static constexpr int32_t automation_count = 25;

    // Play direction and hand mode values.
    static constexpr int32_t direction_both = 1;
    static constexpr int32_t direction_down = 2;
    static constexpr int32_t direction_up = 3;
    static constexpr int32_t hand_both = 4;
    static constexpr int32_t hand_left = 5;
    static constexpr int32_t hand_right = 6;

    // Every value clamped into its range; the envelope at its defaults.
    explicit keygroup(const keygroup_settings& settings);
    // Every setting, flag, placement, envelope, assignment (copied), send, delay line setting
    // and filter block value; no voices, lookup, second text or legato definition; no
    // effects.
    keygroup(const keygroup& other);
    // The same, with the insert effects copied through their chunk (the other's chain is
    // saved under its lock, then read into new modules with the context's engine objects).
    keygroup(keygroup& other, const fx_load_context& context);
    keygroup& operator=(const keygroup&) = delete;
    ~keygroup() override;

    // The layer section of a new layer.
    static std::unique_ptr<keygroup> make_layer_section(const std::string& name);

    void note_on() override {}
    void note_off() override {}

    // ---- identity ----
    const std::string& get_name() const noexcept { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }
    int32_t get_owner_alternate() const noexcept { return owner_alternate_; }
    void set_owner_alternate(int32_t owner) noexcept { owner_alternate_ = owner; }
    bool is_layer_section() const noexcept { return id_ == layer_section_id; }

    // ---- flags ----
    uint32_t get_flags() const noexcept { return flags_.load(); }
    void set_flags(uint32_t flags) noexcept { flags_ = flags; }
    bool has_flag(uint32_t flag) const noexcept { return flags_.has_bits(flag); }
    void set_flag(uint32_t flag, bool on) noexcept { flags_.set_bits(flag, on); }
    int32_t get_play_direction() const noexcept;
    // 1, 2 or 3; other values change nothing.
    void set_play_direction(int32_t mode) noexcept;
    int32_t get_hand_mode() const noexcept;
    // 4, 5 or 6; other values change nothing.
    void set_hand_mode(int32_t mode) noexcept;

    // ---- settings ----
    volume_ahdsr& envelope() noexcept { return envelope_; }
    const volume_ahdsr& envelope() const noexcept { return envelope_; }
    values::integer<1, 1025> polyphony{1024};
    values::time_frames<1> polyphony_fade{50.0f, initial_rate, 0.0f, 5000.0f};
    values::integer<1, 1025> voices_per_key{4};
    values::time_frames<1> voices_per_key_fade{50.0f, initial_rate, 0.0f, 5000.0f};
    values::time_frames<100> start_delay{0.0f, initial_rate, -9900.0f, 9900.0f};
    values::time_frames<100> random_start_delay{0.0f, initial_rate, -9000.0f, 9000.0f};
    values::pitch<-60, 60, 100> transpose{0.0f};
    values::time_frames<100> output_delay{0.0f, initial_rate, 0.0f, 5000.0f};

    gain_ramp& volume() noexcept { return volume_; }
    const gain_ramp& volume() const noexcept { return volume_; }
    smoothed_value<values::straight_float<-100, 100, 1>>& pan() noexcept { return pan_; }
    const smoothed_value<values::straight_float<-100, 100, 1>>& pan() const noexcept { return pan_; }
    // The volume and pan as the render moves them inside a block: the changes a controller
    // makes at its frames, glided per frame (the layer section's are its layer's level).
    level_glides& level() noexcept { return level_; }
    level_glides::ramps level_ramps() const noexcept { return {volume_.glide(), pan_.glide()}; }
    level_glides::lengths level_lengths() const noexcept { return {volume_.get_ramp_length(), pan_.get_ramp_length()}; }
    void set_level_ramps(const level_glides::ramps& r) noexcept {
        volume_.set_glide(r[0]);
        pan_.set_glide(r[1]);
    }
    // Volume in dB: the ramp's target follows the gain; a new gain restarts the ramp.
    void set_volume_db(float db) noexcept;
    void set_pan(float pan) noexcept;

    section_send sends[4];
    int32_t get_filter_type() const noexcept { return filter_type_; }
    void set_filter_type(int32_t type) noexcept;
    // Cutoff in Hz (100..20000); the ramp's target is its control value ((f - 100)/19900)^0.25.
    float get_cutoff() const noexcept { return cutoff_.get_value().get(); }
    void set_cutoff(float hz) noexcept;
    void set_cutoff_normalized(float n) noexcept;
    // Resonance 0..100; the ramp's target is r / 100.
    float get_resonance() const noexcept { return resonance_.get_value().get(); }
    void set_resonance(float r) noexcept;
    const smoothed_value<values::straight_float<100, 20000, 1>>& cutoff_ramp() const noexcept { return cutoff_; }
    const smoothed_value<values::straight_float<0, 100, 10>>& resonance_ramp() const noexcept { return resonance_; }
    const modifier::external_source_ptr& cutoff_source() const noexcept { return cutoff_source_; }
    const modifier::external_source_ptr& resonance_source() const noexcept { return resonance_source_; }

    int32_t output_channel = 0;
    int32_t keyswitch_key = keyswitch_none;
    int32_t keyswitch_mode = 0;
    std::string second_text;
    std::string file_path;
    // The section file it was last replaced from (a virtual URL); the editor's replace menus
    // and step buttons show and step from it.
    std::string file_url;
    // Written by the block render: cutoff and resonance at the block's start and end, and a word.
    float filter_block_values[4] = {};
    int32_t filter_block_word = 0;
    uint8_t reset_mark = 1;
    uint8_t release_zone_marker = 1;
    // Set by the layer's routing rebuild.
    legato* legato_definition = nullptr;
    // The id of the zone the section played last (0 none), for the repetition avoidance.
    int32_t last_zone_id = 0;
    // Filled by the layer's zone lookup, one list per key.
    zone_vector per_key[128];

    audio::delay_line& output_delay_line() noexcept { return delay_line_; }
    // Outside the audio thread: with a delay set (or always, for a section whose delay is
    // automated), the line's ring is made for the longest delay at the section's rate, so that
    // later lengths (automation in the block included) only move its read distance.
    void prepare_output_delay(bool always = false) noexcept;
    dsp_modifier_list& modifiers() noexcept { return modifiers_; }
    const dsp_modifier_list& modifiers() const noexcept { return modifiers_; }
    dsp_fx_chain& effects() noexcept { return effects_; }
    section_placement& placement() noexcept { return placement_; }
    const section_placement& placement() const noexcept { return placement_; }
    // Set by both constructors and never copied.
    double placement_radius = 1.4142135623730951;
    double placement_depth = 1.118033988749895;

    // ---- start delays ----
    // Lowest and highest skip offset in frames that the section and its skip assignments give.
    std::pair<int32_t, int32_t> get_start_delay_range(float sample_rate) const noexcept;
    // The offset of one note: start delay frames + floor(random start delay frames x r), r a
    // draw of the calling thread's generator.
    int64_t draw_start_delay_frames() const noexcept;

    // ---- automation (indexes 0..24, values 0..1) ----
    tagged_value get_automation_value(int32_t index) const noexcept;
    void set_automation_value(int32_t index, float value) noexcept;

    // ---- effects and modulation ----
    void clear_effect_modulation();
    void release_effect_data();
    void reload_effect_data(quendel::filez::audio_load_context* context);
    bool uses_custom_control(int32_t number) const noexcept;
    bool uses_host_automation(int32_t number) const noexcept;
    void disable_low_custom_controls() noexcept;
    void disable_custom_control(int32_t number) noexcept;
    int32_t add_modifier(std::unique_ptr<dsp_modifier> modifier);
    void remove_marked_modifiers();
    void keep_flagged_modifiers();
    // The file the section's modulation set-up was last kept in by the rack menu; "" for none.
    const std::string& get_modifier_file_path() const noexcept { return modifier_file_path_; }
    void set_modifier_file_path(const std::string& path) { modifier_file_path_ = path; }
    void set_modifier_min(int32_t id, float n) noexcept;
    void set_modifier_max(int32_t id, float n) noexcept;
    void set_modifier_source(int32_t id, int32_t kind, int32_t number) noexcept;
    void set_modifier_destination(int32_t id, int32_t kind, int32_t object_id, int32_t parameter_index);
    void empty_hook() noexcept {}
    // The modifiers that read the section's filter sources into a voice's filter.
    std::unique_ptr<modifier::value_modifier> make_cutoff_modifier() const;
    std::unique_ptr<modifier::value_modifier> make_resonance_modifier() const;

    // Every time of the section (envelope, fades, delays, placement), its assignments and its
    // effects keep their settings and follow the new rate (the layer calls this; a voice started
    // later reads the new frames).
    void set_sample_rate(float sample_rate);
    float get_sample_rate() const noexcept { return envelope_.get_sample_rate(); }

private:
    void copy_modifier_list(const dsp_modifier_list& other);
    void copy_placement(const section_placement& other) noexcept;

    std::string name_;
    std::string modifier_file_path_;
    int32_t id_;
    int32_t owner_alternate_;
    section_placement placement_;
    volume_ahdsr envelope_;
    // Written by the editor while the render reads it.
    shared_field<uint32_t> flags_;
    gain_ramp volume_;
    smoothed_value<values::straight_float<-100, 100, 1>> pan_;
    level_glides level_{1, 1};
    audio::delay_line delay_line_;
    dsp_modifier_list modifiers_;
    int32_t filter_type_ = 0;
    smoothed_value<values::straight_float<100, 20000, 1>> cutoff_;
    smoothed_value<values::straight_float<0, 100, 10>> resonance_;
    modifier::external_source_ptr cutoff_source_;
    modifier::external_source_ptr resonance_source_;
    dsp_fx_chain effects_;
};

// The layer's owning, ordered list of sections.
class keygroups : public Container::owning_list<keygroup> {
public:
    keygroup* find_by_id(int32_t id) const noexcept;
    bool has_hand_sections() const noexcept;
    // By the item's target id; an unknown id reads {0, 0} and sets nothing.
    tagged_value get_automation_value(int32_t id, int32_t index) const noexcept;
    void set_automation_value(int32_t id, int32_t index, float value) noexcept;

    void select_alternate_sections() noexcept;
    void deselect_alternate_sections() noexcept;
    void select_ordinary_sections() noexcept;
    void deselect_free_sections() noexcept;
    // Removes the alternate sections whose owner is none of these alternate ids.
    void remove_orphan_alternate_sections(const int32_t* alternate_ids, std::size_t count);
    void refresh_modifiers() noexcept;
};

// The chain of sections a note passes, outermost first: layer section, then an alternate's
// section when the note came through one, then the member section.
class section_stack {
public:
    static constexpr std::size_t capacity = 10;

    // False (nothing added) when the stack is full.
    bool push(keygroup* section) noexcept;
    void pop() noexcept {
        if (count_ != 0) --count_;
    }
    std::size_t size() const noexcept { return count_; }
    keygroup* operator[](std::size_t i) const noexcept { return entries_[i]; }

    bool filter_enabled() const noexcept;
    int32_t filter_type() const noexcept;
    // Any section of the stack has flag 0x20: no start delays for this note.
    bool start_delays_off() const noexcept;
    void add_filter_modifiers(voice_source_sink& voice) const;
    void add_pitch_sources(voice_source_sink& voice) const;

private:
    // The innermost entry with its own filter, else the first; null for an empty stack.
    const keygroup* filter_owner() const noexcept;

    keygroup* entries_[capacity] = {};
    std::size_t count_ = 0;
};

} // namespace dsp::sampler
