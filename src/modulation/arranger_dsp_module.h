#pragma once
// The arranger (type 7, "arranger"): the player holds a chord, the module recognises it, picks
// the pattern of a slot for it and plays it in a loop, transposed to the chord, until the chord
// changes or the keys are released. Patterns are MIDI regions held in MIDI-file zones, one per
// (bank, slot); keyswitch notes switch the bank that plays.
//
// Threads: the editor and loaders change the banks and patterns; the audio thread reads them
// when its track starts a pass. The module lock is held only to splice a list in or to start a
// pass: copies, play lists and file reads happen outside it. Only one thread edits at a time.
//
// Chunk 'dsmd' (type 7, data version 1010), big-endian, written zero-filled:
//    96 mode  100 option flags  104 start mode  108 key  112..128 swing, jitter, velocity
//   randomisation, skipping, note length (floats)  132 transpose (signed byte)  133 velocity
//   offset (signed byte)  134/138 input velocity low/high  142/146 output velocity low/high
//   150 grid index  154 speed index  158 bank source length (<= 255)  162 bank source (256)
//   418 bank count  422 track region count  426 playing bank  430 reserved word
//   1104 a 'trrc' per track region, a 'tbrc' per bank, then the 'strn' preset name.
// 'trrc': version 1000, bank id, slot key, 12 zero bytes, the region's 'terc'.
// 'tbrc' (32 bytes): version 1000, bank id, keyswitch note (signed byte), 15 zero bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/chunks/chunk.h"
#include "base/memory/reference_counter.h"
#include "base/sync/locks.h"
#include "modulation/arranger_settings.h"
#include "modulation/chord.h"
#include "modulation/dsp_module.h"
#include "modulation/midi_region_ex.h"
#include "modulation/midi_track.h"
#include "modulation/note_list.h"
#include "modulation/pattern_zone.h"

namespace files {
class filepath;
}

namespace midi {
class arrange_engine;
class midi_base;
class play_back_list;
} // namespace midi

namespace dsp::sampler {

class arranger_track;

struct arranger_track_bank {
    int32_t id = 0;
    int32_t keyswitch = -1; // a note that equals it selects the bank; -1 matches none
};

// The pattern of one slot of one bank.
struct arranger_track_region {
    pattern_zone zone;
    int32_t bank = 0;
    int32_t slot = 0;
};

class arranger_dsp_module : public dsp_module {
public:
    static constexpr int32_t type_id = module_arranger;
    static constexpr int32_t data_version = 1010;
    static constexpr uint32_t fixed_end = 1104;
    static constexpr int32_t resolution = 960;
    static constexpr int32_t bank_source_limit = 255;
    // Bare region chunks of the older layout fill slots 0 up to this.
    static constexpr int32_t bare_region_limit = 3328;
    static constexpr int32_t single_slot_base = 3072;

    enum mode_type : int32_t { mode_easy = 0, mode_medium = 1, mode_complex = 2, mode_single = 3 };
    enum option : int32_t {
        option_midi_out = 2,
        option_continue = 4,
        option_latch = 8,
        option_key_velocity = 16,
        option_follow = 32,
        option_octave_follow = 64,
        option_harmoniser = 256,
    };
    enum start_mode_type : int32_t {
        start_at_once = 0,
        start_live_1 = -1,
        start_live_2 = -2,
        start_next_beat = 5,
        start_next_count = 6,
        start_next_bar = 7,
        start_previous_bar = 8,
    };

    // The add menu's module: one bank {0, no keyswitch}, edit slot 1, no patterns.
    arranger_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                        media_synchronization* clock, int32_t start_mode, const arranger_settings& settings,
                        int32_t mode, int32_t key, int32_t options);
    ~arranger_dsp_module() override;
    // Everything but the held notes' lock and the tracks: settings, banks and patterns (a copied
    // pattern shares its zone).
    arranger_dsp_module& operator=(const arranger_dsp_module& other);

    static std::unique_ptr<dsp_module> create(const chunks::chunk& chunk, media_synchronization* clock);

    int32_t get_type_id() const override { return type_id; }
    const char* get_type_name() const override { return "arranger"; }
    void begin_block() override {}
    void end_block(int32_t) override {}
    void reset() override {}
    using dsp_module::get_info_text;
    // "accord": the recognised chord ("- -" for none); any other key: empty.
    std::string get_info_text(const std::string& key) const override;
    tagged_value get_parameter(int32_t index) const override;
    void set_parameter(int32_t index, float value) override;

    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;

    // ---- what the layer drives (its audio thread) ----
    // True when the note is a bank's keyswitch (taken, nothing else happens); otherwise the
    // note joins the held notes and the chord is recognised again.
    // The note's channel on a layer that hears every channel: a note held on two channels
    // stays in the chord until both have let go of it.
    bool hold_note(int32_t note, int32_t velocity, int32_t channel = midi::every_channel);
    void release_note(int32_t note, int32_t release_velocity, int32_t channel = midi::every_channel);
    // All-sound-off on the channel: its notes leave the chord.
    void release_channel(int32_t channel);
    // Starts a track when none of this module's plays: the arrange engine owns it from there.
    // False when one plays or none is free. The note table marks the notes the module hears.
    bool start_track(midi::arrange_engine& engine, midi::play_back_list& list, midi::midi_base* layer, int32_t note,
                     int32_t velocity, const uint8_t* note_table, int32_t frame_offset);
    // Before the module goes: its tracks leave the engine, so nothing refers to the module.
    void stop_tracks(midi::arrange_engine& engine);
    int64_t get_playing_count() const noexcept { return playing_.get_reference_count(); }
    // The track that plays now (the editor shows its slot), or null.
    const arranger_track* get_playing_track() const noexcept;

    // ---- patterns (the editor) ----
    void set_track_region(int32_t bank, int32_t slot, const midi::midi_region& region);
    void set_edit_region(const midi::midi_region& region) { set_track_region(edit_bank_, edit_slot_, region); }
    // From a "zone" chunk (paste); throws err::runtime_error for a chunk that is no MIDI-file zone.
    void set_track_region_from_zone(const chunks::chunk& zone_chunk, int32_t bank, int32_t slot);
    void remove_track_region(int32_t bank, int32_t slot);
    // The pattern's zone of (bank, slot); empty when there is none.
    pattern_zone get_track_zone(int32_t bank, int32_t slot) const;
    // Null when there is no pattern.
    const midi::midi_region_ex* get_track_region(int32_t bank, int32_t slot) const;
    std::string get_track_region_name(int32_t bank, int32_t slot) const;
    // The bypass mark: bit 3 of the region's flags.
    bool is_track_region_bypassed(int32_t bank, int32_t slot) const;
    void toggle_track_region_bypass(int32_t bank, int32_t slot);
    // The zone's "zone" chunk for copy and paste; false without a pattern.
    bool write_track_zone(int32_t bank, int32_t slot, std::string& out) const;
    // The pattern of the edited bank and slot, as the MIDI-file menu and its control see it.
    // A file is there when the pattern's zone has a name; without a pattern the name is the
    // module's own region's.
    bool current_has_track_file() const;
    bool current_track_bypassed() const;
    void toggle_current_track_bypass();
    std::string current_track_file_name() const;
    // The "zone" chunk of the playing bank's pattern for the slot (copy); empty without one.
    std::string active_track_zone_chunk(int32_t slot) const;
    std::size_t get_track_region_count() const noexcept { return regions_.size(); }
    const std::vector<arranger_track_region>& get_track_regions() const noexcept { return regions_; }

    // ---- banks ----
    const std::vector<arranger_track_bank>& get_banks() const noexcept { return banks_; }
    void add_bank(int32_t id, int32_t keyswitch);
    void set_bank_keyswitch(int32_t id, int32_t keyswitch);
    // A bank after the last, numbered by the count, its keyswitch one above the highest (-1
    // while none has one); it becomes the edited bank.
    void create_bank();
    // The edited bank and its patterns go, the banks above move down one with theirs; the
    // edited bank stays where it was, or becomes the last. Nothing with a single bank.
    void remove_current_bank();
    // The bank file: a 'dsmd' of 32 header bytes, the bank's 'tbrc' and its 'trrc' chunks.
    std::string export_bank(int32_t bank) const;
    // Adds the file's bank (its first 'tbrc' gives the key) and patterns as the next bank, which
    // becomes the edited one; a newer version or another tag is ignored. Throws err::runtime_error
    // for data shorter than the 32-byte header, a chunk running past the end or a bank or pattern
    // that does not read; then nothing is added.
    void import_bank(const chunks::chunk& bank_chunk);
    // Assigns every MIDI file to a slot of the edit bank by its name; an importer error ends
    // the import and is thrown.
    void auto_import(const std::vector<files::filepath>& paths);
    // The slot an imported file's name gives, or -1 (before the file is read); exposed for
    // the browser and tests.
    int32_t slot_from_file_name(const std::string& name) const;

    // ---- settings ----
    int32_t get_mode() const noexcept { return mode_; }
    void set_mode(int32_t mode) noexcept { mode_ = mode >= mode_easy && mode <= mode_single ? mode : mode_easy; }
    int32_t get_key() const noexcept { return key_; }
    void set_key(int32_t key) noexcept { key_ = key >= 0 && key < 12 ? key : 0; }
    int32_t get_options() const noexcept { return options_; }
    bool has_option(int32_t bit) const noexcept { return (options_.load() & bit) != 0; }
    void set_option(int32_t bit, bool on) noexcept;
    int32_t get_start_mode() const noexcept { return start_mode_; }
    void set_start_mode(int32_t mode) noexcept;
    const arranger_settings& get_settings() const noexcept { return settings_; }
    arranger_settings& get_settings() noexcept { return settings_; }
    const std::string& get_bank_source() const noexcept { return bank_source_; }
    void set_bank_source(const std::string& source) { bank_source_ = source.substr(0, bank_source_limit); }
    int32_t get_edit_slot() const noexcept { return edit_slot_; }
    void set_edit_slot(int32_t slot) noexcept { edit_slot_ = slot; }
    int32_t get_edit_bank() const noexcept { return edit_bank_; }
    void set_edit_bank(int32_t bank) noexcept { edit_bank_ = bank; }
    int32_t get_playing_bank() const noexcept { return playing_bank_; }
    void set_playing_bank(int32_t bank) noexcept { playing_bank_ = bank; }
    midi::chord get_chord() const noexcept;

    // ---- the slot rule ----
    // The slot for a chord in the current mode and key: with the fallback chain (playing) or
    // without it (the edited slot that follows the chord). Call with the module lock held
    // when following the chain.
    int32_t slot_for(const midi::chord& chord, bool follow_fallbacks) const noexcept;

protected:
    // The word at offset 430 (the step sequencer pro's group size).
    virtual int32_t reserved_word() const noexcept { return 0; }
    // The factory's common part: reads the fixed fields and the sub-chunks into m.
    static void read_arranger_chunk(const module_chunk_reader& r, const chunks::chunk& chunk,
                                    arranger_dsp_module& m);
    // The fixed payload (96 to 1104) fields of a chunk.
    static arranger_settings settings_of(const module_chunk_reader& r);

    std::unique_ptr<dsp_module> create_from_chunk(const chunks::chunk& chunk) const override;
    void take_settings(dsp_module& other) override;

private:
    friend class arranger_track;
    using region_list = std::vector<arranger_track_region>;
    using bank_list = std::vector<arranger_track_bank>;

    // The bank a keyswitch note selects, or -1.
    int32_t keyswitch_bank(int32_t note) const noexcept;
    // Under the module lock: whether the bank has a pattern for the slot.
    bool has_pattern_locked(int32_t bank, int32_t slot) const noexcept;
    midi::midi_region_ex* pattern_locked(int32_t bank, int32_t slot) noexcept;
    // Swaps the list in under the lock; the old one goes after the lock.
    void splice(region_list& regions);
    void splice(bank_list& banks);
    void put_region(region_list& regions, arranger_track_region r) const;
    // A 'trrc' with the given bank id (its own when -1 is given), or nothing for a refused one.
    static bool read_track_region(const chunks::chunk& sub, arranger_track_region& out);
    static bool read_bank(const chunks::chunk& sub, arranger_track_bank& out);
    void write_track_region(uint8_t* at, const arranger_track_region& r) const;
    static void write_bank(uint8_t* at, const arranger_track_bank& b) noexcept;
    void recognise_held() noexcept;
    void playing_ended() noexcept { playing_.remove_reference(); }

    midi::midi_region_ex empty_region_{resolution};
    midi::note_list held_;
    shared_field<int32_t> chord_type_{0};
    shared_field<int32_t> chord_root_{-1};
    shared_field<int32_t> chord_flag_{0};
    mutable synchronization::spin_lock lock_;
    memory::reference_counter_ex playing_;
    shared_field<int32_t> start_mode_{0};
    arranger_settings settings_;
    std::string bank_source_;
    bank_list banks_;
    region_list regions_;
    shared_field<int32_t> mode_{mode_easy};
    shared_field<int32_t> key_{0};
    shared_field<int32_t> options_{0};
    shared_field<int32_t> edit_slot_{1};
    shared_field<int32_t> edit_bank_{0};
    shared_field<int32_t> playing_bank_{0};
    // The tracks this module hands to the engine, made up front: starting one takes no memory.
    std::unique_ptr<midi::object_pool<arranger_track>> tracks_;
};

} // namespace dsp::sampler
