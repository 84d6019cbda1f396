#pragma once
// A zone: one audio file (its sample part) or one MIDI file (its region) placed on a rectangle
// of the keyboard: a key range, a velocity range widened by velocity fades, a root key, a play
// mode and its own volume, pan and pitch. Layers, their lookup lists, the undo buffer and the
// clipboard share zones by reference; an edit that must leave a zone as it is works on a copy.
//
// Stored as the chunk "zone": a fixed 200-byte big-endian record (layout in zone.cpp and
// docs/formats.md), then the sample part's "smpl" or the region's "terc".
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "fx/core/parameter_values.h"
#include "fx/core/shared_field.h"
#include "modulation/midi_region_ex.h"
#include "voice/zone_sample.h"

namespace quendel::filez {
class audio_load_context;
}

namespace dsp::sampler {

class voice_source_sink;

// The values a zone is made of, in the order the constructor takes them.
struct zone_settings {
    int32_t id = 0;
    int32_t root_key = 60;
    int32_t key_low = 0;
    int32_t key_high = 127;
    int32_t velocity_low = 0;
    int32_t velocity_high = 127;
    std::string name;
    uint32_t flags = 0;
    int32_t fade_high = 0;
    int32_t fade_low = 0;
    int32_t play_mode = 1;
    int32_t section_id = 0;
    float volume_db = 0.0f;
    float pan = 0.0f;
    float pitch = 0.0f;
    float fade_high_curve = 0.0f;
    float fade_low_curve = 0.0f;
};

// The answer of a region setting read: status 9 with a value, or 0 and 0.
struct region_setting_value {
    int32_t status = 0;
    float value = 0.0f;
    bool operator==(const region_setting_value&) const = default;
};

class zone {
public:
    // Zone flags; other bits are kept and stored as they are.
    static constexpr uint32_t flag_selected = 0x1;
    static constexpr uint32_t flag_solo = 0x4;
    static constexpr uint32_t flag_mute = 0x8;
    static constexpr uint32_t flag_reverse = 0x10;
    static constexpr uint32_t flag_fixed_pitch = 0x20;
    static constexpr uint32_t flag_midi_file = 0x40;

    // Play modes; note-on passes over the note-off modes 4 and 7.
    enum play_mode_type : int32_t {
        play_none = 0,
        play_sample = 1,
        play_loop_forward = 2,
        play_one_shot = 3,
        play_note_off = 4,
        play_fg = 5,
        play_loop_forward_backward = 6,
        play_last_note_off = 7,
    };
    static constexpr int32_t play_mode_count = 8;
    // The menu text of a play mode; empty for mode 0 and outside 0..7.
    static const char* play_mode_text(int32_t mode) noexcept;
    // The loop mode a play mode gives the sample part (0 none, 1 forward, 2 forward/backward).
    static int32_t loop_mode_of(int32_t play_mode) noexcept;
    static bool is_note_off_mode(int32_t play_mode) noexcept { return play_mode == 4 || play_mode == 7; }

    static constexpr uint32_t chunk_tag = chunks::make_tag("zone");
    static constexpr uint32_t chunk_version = 1006;
    // Refused from this version on.
    static constexpr uint32_t first_unknown_version = 1007;
    static constexpr uint64_t record_bytes = 200;
    static constexpr std::size_t name_limit = 31;

    // The region settings' automation scale has 40 positions over the codes -1..38.
    static constexpr int32_t region_positions = 40;
    static int32_t region_code_of_position(int32_t position) noexcept;
    static int32_t region_position_of_code(int32_t code) noexcept;

    // An audio zone over a copy of the part (sharing its sample data); the part keeps its loop
    // mode. Velocities and fades are held to 0..127, pan and curves to -100..100; the window
    // comes from the values as given.
    zone(const zone_settings& settings, const zone_sample& part);
    // A MIDI-file zone: flag 0x40 added, an empty sample part, and a copy of the region with
    // its play list.
    zone(const zone_settings& settings, const midi::midi_region_ex& region, memory::dynamic_memory* allocator);
    // Every field, the id included; the copy's count is 0.
    zone(const zone& other);
    zone& operator=(const zone&) = delete;
    // Destroying a zone that is still held is a programming error.
    ~zone();

    // ---- counting: the editor, loaders and the layer hold zones from different threads ----
    uint64_t add_reference() const noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint64_t remove_reference() const noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    uint64_t get_reference_count() const noexcept { return count_.load(std::memory_order_acquire); }

    // ---- fields ----
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }
    const std::string& get_name() const noexcept { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    uint32_t get_flags() const noexcept { return flags_.load(); }
    bool has_flag(uint32_t flag) const noexcept { return flags_.has_bits(flag); }
    // The MIDI-file bit is fixed at construction: set and clear leave it as it is.
    void set_flag(uint32_t flag, bool on) noexcept;
    bool is_selected() const noexcept { return has_flag(flag_selected); }
    bool is_midi_file() const noexcept { return has_flag(flag_midi_file); }

    int32_t get_root_key() const noexcept { return root_key_; }
    int32_t get_key_low() const noexcept { return key_low_; }
    int32_t get_key_high() const noexcept { return key_high_; }
    int32_t get_key_span() const noexcept { return key_span_; }
    int32_t get_velocity_low() const noexcept { return velocity_low_.get(); }
    int32_t get_velocity_high() const noexcept { return velocity_high_.get(); }
    int32_t get_fade_low() const noexcept { return fade_low_.get(); }
    int32_t get_fade_high() const noexcept { return fade_high_.get(); }
    int32_t get_window_low() const noexcept { return window_low_; }
    int32_t get_window_span() const noexcept { return window_span_; }
    // The note-on tests: 0 <= key - key low <= key span, 0 <= v - window low <= window span.
    bool contains_key(int32_t key) const noexcept;
    bool contains_velocity(int32_t velocity) const noexcept;
    int32_t get_play_mode() const noexcept { return play_mode_; }
    int32_t get_section_id() const noexcept { return section_id_; }

    values::volume<-120, 12, 10>& volume() noexcept { return volume_; }
    const values::volume<-120, 12, 10>& volume() const noexcept { return volume_; }
    values::straight_float<-100, 100, 1>& pan() noexcept { return pan_; }
    const values::straight_float<-100, 100, 1>& pan() const noexcept { return pan_; }
    values::pitch<-60, 60, 100>& pitch() noexcept { return pitch_; }
    const values::pitch<-60, 60, 100>& pitch() const noexcept { return pitch_; }
    values::straight_float<-100, 100, 1>& fade_high_curve() noexcept { return fade_high_curve_; }
    const values::straight_float<-100, 100, 1>& fade_high_curve() const noexcept { return fade_high_curve_; }
    values::straight_float<-100, 100, 1>& fade_low_curve() noexcept { return fade_low_curve_; }
    const values::straight_float<-100, 100, 1>& fade_low_curve() const noexcept { return fade_low_curve_; }

    zone_sample& sample() noexcept { return *sample_; }
    const zone_sample& sample() const noexcept { return *sample_; }
    // Present exactly in MIDI-file zones.
    midi::midi_region_ex* region() noexcept { return region_.get(); }
    const midi::midi_region_ex* region() const noexcept { return region_.get(); }

    // ---- setters: each keeps key span and the velocity window up to date ----
    void set_root_key(int32_t key) noexcept;
    void set_key_low(int32_t key) noexcept;
    void set_key_high(int32_t key) noexcept;
    void set_velocity_low(int32_t velocity) noexcept;
    void set_velocity_high(int32_t velocity) noexcept;
    // Ignored in a MIDI-file zone.
    void set_velocity_fade_high(int32_t width) noexcept;
    void set_velocity_fade_low(int32_t width) noexcept;
    void invert_velocity_range() noexcept;
    // Ignored in a MIDI-file zone; the caller rebuilds the zone's lookup entries.
    void set_section(int32_t section_id) noexcept;
    // Mode held to 0..7; the sample part takes the mode's loop mode.
    void set_play_mode(int32_t mode);

    // ---- region settings of a MIDI-file zone (automation indexes 0 and 1) ----
    region_setting_value get_region_setting(int32_t index) const noexcept;
    void set_region_setting(int32_t index, float value) noexcept;

    // ---- further operations ----
    // The part read again from its source; the play mode follows its loop mode.
    void update_play_mode();
    // The same, and the slice data made to the sample's length again: what the sample page's
    // "update audio file information" reads anew. Nothing without a sample source.
    void update_slice_mode();
    // One frame more of loop, within the sample; crossfade and pitch marks brought along.
    void extend_loop_end();
    // Measures the tempo from the whole sample and stores it (held to 0..999) as the sample
    // tempo; none, with nothing changed, without sample or for silence. Reads the whole
    // sample: call it from a worker (tempo_detection_job).
    std::optional<double> detect_tempo();
    // Volume gain, pitch ratio and pan of the zone, then of its sample part.
    void add_voice_sources(voice_source_sink& voice) const;

    // ---- the "zone" chunk ----
    // Appends the chunk; returns 200 + the bytes of the part's or region's chunk. A MIDI-file
    // zone without region throws before anything is appended.
    uint64_t write_raw(std::string& out) const;
    // Reads a "zone" chunk into a new zone; the options go to the sample part's reader. Every
    // error is err::runtime_error (a short record the chunk stream's) and creates nothing.
    static memory::intrusive_ptr<zone> load(quendel::filez::audio_load_context& context, const chunks::chunk& stored,
                                            bool whole_sample, bool only_played, bool skip_audio);
    // Same without the pools: the audio is never looked up (readers that only inspect).
    static memory::intrusive_ptr<zone> load(const chunks::chunk& stored, memory::dynamic_memory* allocator);

private:
    struct record;
    zone(const zone_settings& settings, std::unique_ptr<zone_sample> part,
         std::unique_ptr<midi::midi_region_ex> region);
    static record read_record(const chunks::chunk& stored);
    static memory::intrusive_ptr<zone> make_from(const record& r, std::unique_ptr<zone_sample> part,
                                                 std::unique_ptr<midi::midi_region_ex> region,
                                                 memory::dynamic_memory* allocator);
    void update_window() noexcept;

    mutable std::atomic<uint64_t> count_{0};
    int32_t id_;
    std::unique_ptr<zone_sample> sample_;
    shared_field<int32_t> root_key_;
    int32_t key_low_;
    int32_t key_high_;
    int32_t key_span_;
    values::integer<0, 127> velocity_low_;
    values::integer<0, 127> velocity_high_;
    int32_t window_low_;
    int32_t window_span_;
    std::string name_;
    // Written by the editor while the render reads it.
    shared_field<uint32_t> flags_;
    values::volume<-120, 12, 10> volume_;
    values::straight_float<-100, 100, 1> pan_;
    values::pitch<-60, 60, 100> pitch_;
    values::integer<0, 127> fade_high_;
    values::straight_float<-100, 100, 1> fade_high_curve_;
    values::integer<0, 127> fade_low_;
    values::straight_float<-100, 100, 1> fade_low_curve_;
    shared_field<int32_t> play_mode_;
    int32_t section_id_;
    std::unique_ptr<midi::midi_region_ex> region_;
};

using zone_ptr = memory::intrusive_ptr<zone>;

// Counted zone references: each element holds one; dropping the vector drops them.
class zone_vector : public std::vector<zone_ptr> {
public:
    using std::vector<zone_ptr>::vector;

    void deselect_all() noexcept;
    // The caller holds the layer's zone lock.
    void invert_selected_velocity_ranges() noexcept;
    // The first zone with this id; null when there is none.
    zone* find_by_id(int32_t id) const noexcept;
    // The region setting of the first zone with the target's id; none: status 0, no change.
    region_setting_value get_region_setting(int32_t zone_id, int32_t index) const noexcept;
    void set_region_setting(int32_t zone_id, int32_t index, float value) noexcept;
};

// The first zone of the vector with the id, with a count added, or null.
inline zone_ptr find_zone_by_id(const std::vector<zone_ptr>& zones, int32_t id) {
    for (const zone_ptr& z : zones)
        if (z && z->get_id() == id) return z;
    return {};
}


// Copies of the zones (each with one reference): all, or those with flag 0x1. The layer calls
// them on its zone list under its zone lock.
zone_vector copy_all_zones(const zone_vector& zones);
zone_vector copy_selected_zones(const zone_vector& zones);
// normalize on the sample part of every selected zone, in vector order.
void normalize_selected_zones(const zone_vector& zones);

} // namespace dsp::sampler
