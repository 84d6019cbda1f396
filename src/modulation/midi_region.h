#pragma once
// A MIDI region: the events of one imported MIDI file with the settings that say how they are
// played (window, speed, loop mode, transpose, velocity handling, swing, grid), and its "terc"
// chunk. Events stay sorted by start tick from their insertion on, so playing needs no sort.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fx/core/parameter_values.h"
#include "modulation/time_signature.h"

namespace midi {

// 20 bytes, the same layout in memory and (big-endian) in the chunk.
struct region_event {
    enum kind_type : int32_t {
        kind_none = 0,
        kind_note = 1,
        kind_poly_pressure = 2,
        kind_control = 3,
        kind_program = 4,
        kind_channel_pressure = 5,
        kind_pitch_bend = 6,
        kind_system = 7,
    };
    int32_t id = 0;
    int32_t kind = kind_none;
    int32_t start = 0;
    int32_t end = 0; // -1 while a note is open; 0 for other kinds
    uint8_t channel = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t data3 = 0; // release velocity of a note

    // The status high nibble the kind plays as: kind 1 -> 0x90 ... kind 7 -> 0xF0, 0 -> 0.
    static uint8_t status_of_kind(int32_t kind) noexcept;
};
static_assert(sizeof(region_event) == 20);

bool operator==(const region_event& a, const region_event& b) noexcept;

class midi_region {
public:
    static constexpr uint32_t chunk_tag = 0x74657263; // "terc"
    static constexpr int32_t chunk_version = 1004;
    static constexpr std::size_t chunk_header_size = 160;
    static constexpr std::size_t max_name_length = 31;
    static constexpr int32_t flag_bypass = 0x8;

    enum speed_type : int32_t { speed_normal = 0, speed_half = 1, speed_double = 2, speed_quarter = 3, speed_fourfold = 4 };
    enum play_mode_type : int32_t { play_once = 0, play_loop = 1 };

    explicit midi_region(int32_t resolution = 960, int32_t change_counter = 0);
    midi_region(const midi_region&) = default;
    midi_region& operator=(const midi_region&) = default;
    virtual ~midi_region();

    // Back to a new region's defaults with no events.
    void init(int32_t resolution, int32_t change_counter);

    // ---- events ----
    const std::vector<region_event>& get_events() const noexcept { return events_; }
    // Id = largest present + 1; inserted before the first event starting at or after it, so of
    // equal starts the one added last comes first.
    void add_event(int32_t kind, int32_t start, int32_t end, uint8_t channel, uint8_t data1, uint8_t data2);
    // Ends the first open note of this number and channel; nothing when none is open.
    void close_note(int32_t tick, uint8_t note, uint8_t channel, uint8_t release_velocity);
    // Ends every open note with release velocity 0; counts as an edit even when none was open.
    void close_open_notes(int32_t tick);
    void remove_non_note_events();
    // Room for that many events, so that later adds up to it take no memory.
    void reserve_events(std::size_t count) { events_.reserve(count); }
    // For bulk writers (the importer): the events as they must stand, already in play order,
    // with ids above every present one; counts the edits they stand for.
    void replace_events(std::vector<region_event> events, int32_t edits);

    // ---- derived values ----
    // The grid in beats, 0 without a grid.
    double get_grid_length() const noexcept;
    // The tick at which the bar after the last event (in array order) begins; 0 when empty.
    int32_t get_bar_rounded_end() const noexcept;
    int32_t get_bar_length() const noexcept;
    // 1, 0.5, 2, 0.25, 4 for speeds 0..4; 1 for anything else.
    double get_speed_factor() const noexcept;
    // (end - start) / resolution / speed factor.
    double get_window_length_beats() const noexcept;
    int32_t get_largest_id() const noexcept { return largest_id_; }
    bool has_open_notes() const noexcept;

    // ---- "terc" chunk ----
    std::size_t chunk_size() const noexcept { return chunk_header_size + 20 * events_.size(); }
    // False, writing nothing, when capacity is below chunk_size().
    bool write_chunk(uint8_t* buffer, std::size_t capacity) const noexcept;
    // The whole chunk, tag and size included. Throws err::runtime_error for a chunk that is not
    // a region chunk, is newer or is cut short; the region then keeps its defaults and no events.
    void load(const uint8_t* chunk, std::size_t size);

    // ---- settings ----
    int32_t resolution = 960;
    int32_t change_counter = 0;
    time_signature signature;
    dsp::values::integer<-127, 127> transpose{0};
    dsp::values::integer<-127, 127> velocity_offset{0};
    int32_t flags = 0;
    int32_t delay = -1;
    int32_t reserved = 0;
    int32_t speed = speed_normal;
    int32_t play_mode = play_loop;
    int32_t start = 0;
    int32_t end = 0;
    dsp::values::straight_float<0, 100, 10> swing{0.0f};
    dsp::values::integer<0, 127> input_velocity_low{0};
    dsp::values::integer<0, 127> input_velocity_high{127};
    int32_t grid = -1;
    dsp::values::integer<0, 127> output_velocity_low{0};
    dsp::values::integer<0, 127> output_velocity_high{127};
    std::string name;
    float tempo = 120.0f;

private:
    void recompute_largest_id() noexcept;

    std::vector<region_event> events_;
    int32_t largest_id_ = 0;
};

} // namespace midi
