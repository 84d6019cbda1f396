#include "modulation/arranger_dsp_module.h"

#include <algorithm>
#include <cstring>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/filepath.h"
#include "base/files/hdd_file.h"
#include "base/files/whole_file.h"
#include "base/strings/conversions.h"
#include "fx/core/tempo_sync.h"
#include "modulation/arrange_engine.h"
#include "modulation/arranger_chords.h"
#include "modulation/arranger_track.h"
#include "modulation/control_positions.h"
#include "modulation/midi_file_importer.h"
#include "modulation/module_chunk.h"
#include "modulation/note_names.h"

namespace dsp::sampler {

namespace {

enum : uint32_t {
    at_mode = 96,
    at_options = 100,
    at_start_mode = 104,
    at_key = 108,
    at_swing = 112,
    at_jitter = 116,
    at_randomisation = 120,
    at_skipping = 124,
    at_note_length = 128,
    at_transpose = 132,
    at_velocity_offset = 133,
    at_in_low = 134,
    at_in_high = 138,
    at_out_low = 142,
    at_out_high = 146,
    at_grid = 150,
    at_speed = 154,
    at_source_length = 158,
    at_source = 162,
    at_bank_count = 418,
    at_region_count = 422,
    at_playing_bank = 426,
    at_reserved = 430,
};

constexpr uint32_t track_region_tag = chunks::make_tag("trrc");
constexpr uint32_t bank_tag = chunks::make_tag("tbrc");
constexpr uint32_t name_tag = chunks::make_tag("strn");
constexpr uint32_t region_tag = chunks::make_tag("terc");
constexpr uint32_t sub_version = 1000;
constexpr uint32_t bank_chunk_size = 32;
constexpr uint32_t track_region_header = 32;
constexpr uint32_t bank_file_header = 32;
// Module chunks and bank files stay within a 32-bit size word.
constexpr uint64_t chunk_limit = 0xFFFFFFF0u;

// Tracks one module can have in the engine at once: one plays, the others wait to be swept.
constexpr std::size_t track_pool_size = 4;

constexpr int32_t k_start_positions[7] = {0, -1, -2, 5, 6, 7, 8};

template <std::size_t N>
int32_t position_in(const int32_t (&table)[N], int32_t value) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == value) return int32_t(i);
    return 0;
}

bool is_start_mode(int32_t m) noexcept {
    for (int32_t s : k_start_positions)
        if (s == m) return true;
    return false;
}

char upper(char c) noexcept { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The text after position i of the name with its blanks skipped.
std::size_t skip_blanks(const std::string& s, std::size_t i) noexcept {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

// The text at i matches a candidate when they agree (letters in either case) up to where the
// text ends or reaches its extension: "C min.mid" names "C min Y2".
bool names_candidate(const std::string& s, std::size_t i, const std::string& candidate) noexcept {
    std::size_t k = 0;
    while (i < s.size() && k < candidate.size() && upper(s[i]) == upper(candidate[k])) {
        ++i;
        ++k;
    }
    return i == s.size() || s[i] == '.';
}

// The word at i: up to a blank, a closing bracket, an extension's dot or the end.
std::string word_at(const std::string& s, std::size_t i) {
    std::size_t end = i;
    while (end < s.size() && s[end] != ' ' && s[end] != ')' && s[end] != '.') ++end;
    return s.substr(i, end - i);
}

} // namespace

// ---- construction ----

arranger_dsp_module::arranger_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                         media_synchronization* clock, int32_t start_mode,
                                         const arranger_settings& settings, int32_t mode, int32_t key,
                                         int32_t options)
    : dsp_module(display_name, module_id, flags, clock), settings_(settings), options_(options),
      tracks_(std::make_unique<midi::object_pool<arranger_track>>()) {
    set_start_mode(start_mode);
    set_mode(mode);
    set_key(key);
    // The default bank answers to no keyswitch: a keyswitch of 0 would swallow every note 0.
    banks_.push_back({0, -1});
    tracks_->fill(track_pool_size, [] { return std::make_unique<arranger_track>(); });
}

arranger_dsp_module::~arranger_dsp_module() {
    // A track still playing would read a module that is gone: the layer stops them first.
    CORVATH_ASSERT(playing_.get_reference_count() == 0);
}

arranger_dsp_module& arranger_dsp_module::operator=(const arranger_dsp_module& other) {
    if (this == &other) return *this;
    dsp_module::operator=(other);
    chord_type_ = other.chord_type_.load();
    chord_root_ = other.chord_root_.load();
    chord_flag_ = other.chord_flag_.load();
    settings_ = other.settings_;
    start_mode_ = other.start_mode_.load();
    key_ = other.key_.load();
    mode_ = other.mode_.load();
    options_ = other.options_.load();
    edit_slot_ = other.edit_slot_.load();
    edit_bank_ = other.edit_bank_.load();
    playing_bank_ = other.playing_bank_.load();
    bank_source_ = other.bank_source_;
    bank_list banks = other.banks_;
    region_list regions = other.regions_;
    splice(banks);
    splice(regions);
    return *this;
}

void arranger_dsp_module::set_start_mode(int32_t mode) noexcept { start_mode_ = is_start_mode(mode) ? mode : 0; }

void arranger_dsp_module::set_option(int32_t bit, bool on) noexcept {
    options_ = on ? (options_.load() | bit) : (options_.load() & ~bit);
}

midi::chord arranger_dsp_module::get_chord() const noexcept {
    return midi::chord{chord_type_.load(), chord_root_.load(), chord_flag_.load()};
}

// ---- the chunk ----

arranger_settings arranger_dsp_module::settings_of(const module_chunk_reader& r) {
    auto byte_at = [&r](uint32_t offset) { return int32_t(int8_t(r.word(offset & ~3u) >> (8 * (3 - (offset & 3))))); };
    return arranger_settings(r.float_at(at_swing), r.float_at(at_jitter), r.float_at(at_randomisation),
                             r.float_at(at_skipping), r.float_at(at_note_length), byte_at(at_transpose),
                             byte_at(at_velocity_offset), r.int_at(at_in_low), r.int_at(at_in_high),
                             r.int_at(at_out_low), r.int_at(at_out_high), r.int_at(at_grid), r.int_at(at_speed));
}

std::unique_ptr<dsp_module> arranger_dsp_module::create(const chunks::chunk& chunk, media_synchronization* clock) {
    const auto r = read_module_chunk(chunk, fixed_end, data_version);
    if (!r || r->get_type_id() != type_id) return nullptr;
    auto m = std::make_unique<arranger_dsp_module>(r->get_name(), r->get_id(), r->get_flags(), clock,
                                                   r->int_at(at_start_mode), settings_of(*r), r->int_at(at_mode),
                                                   r->int_at(at_key), r->int_at(at_options));
    read_arranger_chunk(*r, chunk, *m);
    return m;
}

void arranger_dsp_module::read_arranger_chunk(const module_chunk_reader& r, const chunks::chunk& chunk,
                                              arranger_dsp_module& m) {
    const uint32_t length = std::min<uint32_t>(r.word(at_source_length), bank_source_limit);
    m.bank_source_ = r.text_at(at_source, length);
    m.playing_bank_ = r.int_at(at_playing_bank);
    m.settings_.grid = m.settings_.grid >= -1 && m.settings_.grid < tempo_index_count ? m.settings_.grid : -1;
    m.settings_.speed = std::clamp(m.settings_.speed, 0, 4);

    bank_list banks;
    region_list regions;
    std::string preset;
    int32_t bare = 0;
    if (r.get_chunk_size() >= fixed_end + 8) {
        for_each_sub_chunk(chunk, fixed_end, [&](const chunks::chunk& sub) {
            const uint32_t tag = sub.get_tag();
            if (tag == bank_tag) {
                arranger_track_bank b;
                if (read_bank(sub, b)) banks.push_back(b);
            } else if (tag == track_region_tag) {
                arranger_track_region t;
                if (read_track_region(sub, t)) m.put_region(regions, std::move(t));
            } else if (tag == name_tag) {
                if (auto text = string_chunk_text(sub, 0)) preset = *text;
            } else if (tag == region_tag) {
                const int32_t slot = bare++;
                if (slot >= bare_region_limit || sub.get_size() == 0) return;
                try {
                    midi::midi_region_ex region(resolution);
                    region.load_with_play_list(sub.get_bytes() - chunk_view::header, sub.get_size() + chunk_view::header);
                    if (region.get_events().empty()) return;
                    m.put_region(regions, {pattern_zone::around(region), 0, slot});
                } catch (const err::exception&) {
                    // A region that cannot be read leaves its slot empty.
                }
            }
        });
    }
    if (banks.empty()) banks.push_back({0, -1});
    m.set_preset_url(preset);
    m.splice(banks);
    m.splice(regions);
    m.edit_slot_ = 1;
    m.edit_bank_ = 0;
}

bool arranger_dsp_module::read_bank(const chunks::chunk& sub, arranger_track_bank& out) {
    if (sub.get_size() < bank_chunk_size - 8) return false;
    const uint8_t* p = sub.get_bytes();
    if (chunks::read_be32(p) > sub_version) return false;
    out.id = int32_t(chunks::read_be32(p + 4));
    out.keyswitch = int8_t(p[8]);
    return true;
}

bool arranger_dsp_module::read_track_region(const chunks::chunk& sub, arranger_track_region& out) {
    if (sub.get_size() < track_region_header - 8) return false;
    const uint8_t* p = sub.get_bytes();
    if (chunks::read_be32(p) > sub_version) return false;
    out.bank = int32_t(chunks::read_be32(p + 4));
    out.slot = int32_t(chunks::read_be32(p + 8));
    try {
        midi::midi_region_ex region(resolution);
        region.load_with_play_list(p + (track_region_header - 8), sub.get_size() - (track_region_header - 8));
        out.zone = pattern_zone::around(region);
    } catch (const err::exception&) {
        return false; // no zone: the track region is skipped
    }
    return true;
}

void arranger_dsp_module::write_bank(uint8_t* at, const arranger_track_bank& b) noexcept {
    std::memset(at, 0, bank_chunk_size);
    chunks::store_tag(at, bank_tag);
    chunks::write_be32(at + 4, bank_chunk_size - 8);
    chunks::write_be32(at + 8, sub_version);
    chunks::write_be32(at + 12, uint32_t(b.id));
    at[16] = uint8_t(int8_t(b.keyswitch));
}

namespace {
uint64_t track_region_size(const arranger_track_region& r) noexcept {
    const midi::midi_region_ex* region = r.zone.region();
    return track_region_header + (region ? region->chunk_size() : 0);
}
} // namespace

void arranger_dsp_module::write_track_region(uint8_t* at, const arranger_track_region& r) const {
    const uint64_t size = track_region_size(r);
    std::memset(at, 0, track_region_header);
    chunks::store_tag(at, track_region_tag);
    chunks::write_be32(at + 4, uint32_t(size - 8));
    chunks::write_be32(at + 8, sub_version);
    chunks::write_be32(at + 12, uint32_t(r.bank));
    chunks::write_be32(at + 16, uint32_t(r.slot));
    if (const midi::midi_region_ex* region = r.zone.region())
        region->write_chunk(at + track_region_header, size - track_region_header);
}

uint32_t arranger_dsp_module::get_chunk_size() const {
    uint64_t subs = uint64_t(banks_.size()) * bank_chunk_size;
    for (const arranger_track_region& r : regions_) subs += track_region_size(r);
    const uint64_t size = uint64_t(module_chunk_size(fixed_end)) + subs;
    if (size > chunk_limit) throw err::runtime_error("arranger_dsp_module::get_chunk_size() the patterns are too large");
    return uint32_t(size);
}

bool arranger_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    const uint32_t size = get_chunk_size();
    const uint32_t subs = size - module_chunk_size(fixed_end);
    uint8_t* c = begin_module_chunk(buffer, capacity, fixed_end + subs, data_version);
    if (!c) return false;
    dfxm::put_int(c, at_mode, mode_);
    dfxm::put_int(c, at_options, options_);
    dfxm::put_int(c, at_start_mode, start_mode_);
    dfxm::put_int(c, at_key, key_);
    dfxm::put_float(c, at_swing, settings_.swing.get());
    dfxm::put_float(c, at_jitter, settings_.jitter.get());
    dfxm::put_float(c, at_randomisation, settings_.velocity_randomisation.get());
    dfxm::put_float(c, at_skipping, settings_.skipping.get());
    dfxm::put_float(c, at_note_length, settings_.note_length.get());
    c[at_transpose] = uint8_t(int8_t(settings_.transpose.get()));
    c[at_velocity_offset] = uint8_t(int8_t(settings_.velocity_offset.get()));
    dfxm::put_int(c, at_in_low, settings_.input_velocity_low.get());
    dfxm::put_int(c, at_in_high, settings_.input_velocity_high.get());
    dfxm::put_int(c, at_out_low, settings_.output_velocity_low.get());
    dfxm::put_int(c, at_out_high, settings_.output_velocity_high.get());
    dfxm::put_int(c, at_grid, settings_.grid);
    dfxm::put_int(c, at_speed, settings_.speed);
    const uint32_t length = std::min<uint32_t>(uint32_t(bank_source_.size()), bank_source_limit);
    dfxm::put_word(c, at_source_length, length);
    std::memcpy(c + at_source, bank_source_.data(), length);
    dfxm::put_word(c, at_bank_count, uint32_t(banks_.size()));
    dfxm::put_word(c, at_region_count, uint32_t(regions_.size()));
    dfxm::put_int(c, at_playing_bank, playing_bank_);
    // Written byte by byte: the word is not aligned.
    chunks::write_be32(c + at_reserved, uint32_t(reserved_word()));
    uint8_t* at = c + fixed_end;
    for (const arranger_track_region& r : regions_) {
        write_track_region(at, r);
        at += track_region_size(r);
    }
    for (const arranger_track_bank& b : banks_) {
        write_bank(at, b);
        at += bank_chunk_size;
    }
    return true;
}

std::unique_ptr<dsp_module> arranger_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void arranger_dsp_module::take_settings(dsp_module& other) {
    *this = static_cast<arranger_dsp_module&>(other);
}

// ---- info text and parameters ----

std::string arranger_dsp_module::get_info_text(const std::string& key) const {
    if (strings::compare_no_case(key, "accord") != 0) return std::string();
    const midi::chord c = get_chord();
    if (c.root < 0) return "- -";
    std::string text = arranger_root_name(c.root);
    if (mode_ == mode_single) text += std::to_string(c.root / 12 - 2);
    const char* name = arranger_chord(c.type).display_name;
    if (*name) text += std::string(" ") + name;
    return text;
}

tagged_value arranger_dsp_module::get_parameter(int32_t index) const {
    const arranger_settings& s = settings_;
    auto bit = [this](int32_t b) { return tagged_value::of(has_option(b) ? 1.0 : 0.0); };
    switch (index) {
    case 0: return tagged_value::of(s.swing.get() / 100.0);
    case 1: return tagged_value::of(s.note_length.get() / 100.0);
    case 2: return tagged_value::of(s.jitter.get() / 100.0);
    case 3: return tagged_value::of(s.velocity_randomisation.get() / 100.0);
    case 4: return tagged_value::of(s.skipping.get() / 100.0);
    case 5: return tagged_value::of((s.transpose.get() + 127) / 254.0);
    case 6: return tagged_value::of((s.velocity_offset.get() + 127) / 254.0);
    case 7: return tagged_value::of(s.input_velocity_low.get() / 127.0);
    case 8: return tagged_value::of(s.input_velocity_high.get() / 127.0);
    case 9: return tagged_value::of(s.output_velocity_low.get() / 127.0);
    case 10: return tagged_value::of(s.output_velocity_high.get() / 127.0);
    case 11: return bit(option_continue);
    case 12: return bit(option_latch);
    case 13: return bit(option_key_velocity);
    case 14: return bit(option_midi_out);
    case 15: return tagged_value::of(is_off() ? 1.0 : 0.0);
    case 16: return tagged_value::of(grid_position(s.grid) / double(grid_positions));
    case 17: return tagged_value::of(speed_position(s.speed) / double(speed_positions));
    case 18: return tagged_value::of(position_in(k_start_positions, start_mode_) / 6.0);
    default: return tagged_value{};
    }
}

void arranger_dsp_module::set_parameter(int32_t index, float value) {
    const float v = values::clamp_control(value);
    arranger_settings& s = settings_;
    const float percent = float(int32_t(v * 1000.0f + 0.5f)) * 0.1f;
    const int32_t offset = int32_t(v * 254.0f + 0.5f) - 127;
    const int32_t velocity = int32_t(v * 127.0f + 0.5f);
    const bool on = v == 1.0f;
    switch (index) {
    case 0: s.swing.set(percent); break;
    case 1: s.note_length.set(percent); break;
    case 2: s.jitter.set(percent); break;
    case 3: s.velocity_randomisation.set(percent); break;
    case 4: s.skipping.set(percent); break;
    case 5: s.transpose.set(offset); break;
    case 6: s.velocity_offset.set(offset); break;
    case 7: s.input_velocity_low.set(velocity); break;
    case 8: s.input_velocity_high.set(velocity); break;
    case 9: s.output_velocity_low.set(velocity); break;
    case 10: s.output_velocity_high.set(velocity); break;
    case 11: set_option(option_continue, on); break;
    case 12: set_option(option_latch, on); break;
    case 13: set_option(option_key_velocity, on); break;
    case 14: set_option(option_midi_out, on); break;
    case 15: set_flag(module_off, on); break;
    case 16: s.grid = grid_at_position(position_of(v, grid_positions)); break;
    case 17: s.speed = speed_at_position(position_of(v, speed_positions)); break;
    case 18: start_mode_ = k_start_positions[position_of(v, 6)]; break;
    default: break;
    }
}

// ---- notes and tracks ----

int32_t arranger_dsp_module::keyswitch_bank(int32_t note) const noexcept {
    synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
    for (const arranger_track_bank& b : banks_)
        if (b.id != -1 && b.keyswitch == note) return b.id;
    return -1;
}

void arranger_dsp_module::recognise_held() noexcept {
    const midi::chord c = midi::classify_chord(held_);
    chord_type_ = c.type;
    chord_root_ = c.root;
    chord_flag_ = c.flag;
}

bool arranger_dsp_module::hold_note(int32_t note, int32_t velocity, int32_t channel) {
    if (note < 0 || note > 127) return true;
    if (keyswitch_bank(note) != -1) return true;
    held_.press_key(note, velocity, channel);
    recognise_held();
    return false;
}

void arranger_dsp_module::release_note(int32_t note, int32_t release_velocity, int32_t channel) {
    if (note < 0 || note > 127) return;
    held_.lift_key(note, channel, release_velocity);
    recognise_held();
}

void arranger_dsp_module::release_channel(int32_t channel) {
    held_.lift_channel(channel);
    recognise_held();
}

bool arranger_dsp_module::start_track(midi::arrange_engine& engine, midi::play_back_list& list,
                                      midi::midi_base* layer, int32_t, int32_t, const uint8_t* note_table,
                                      int32_t) {
    arranger_track* t = nullptr;
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        if (playing_.get_reference_count() != 0) return false;
        t = tracks_->take();
        if (!t) return false;
        t->start(this, layer, &list, note_table, get_clock(), start_mode_, options_, tracks_.get());
    }
    engine.add_track(t);
    return true;
}

void arranger_dsp_module::stop_tracks(midi::arrange_engine& engine) {
    tracks_->for_each([&engine](arranger_track& t) {
        if (t.is_in_use()) engine.remove_track(&t);
    });
}

const arranger_track* arranger_dsp_module::get_playing_track() const noexcept {
    const arranger_track* playing = nullptr;
    tracks_->for_each([&playing](arranger_track& t) {
        if (t.is_in_use() && t.is_active() && !t.is_stopped()) playing = &t;
    });
    return playing;
}

// ---- slots ----

int32_t arranger_dsp_module::slot_for(const midi::chord& chord, bool follow_fallbacks) const noexcept {
    const int32_t bank = playing_bank_;
    switch (int32_t(mode_)) {
    case mode_easy: return chord.flag == 1 ? 1 : chord.flag == 2 ? 6 : 0;
    case mode_medium: {
        int32_t type = chord.type;
        if (!follow_fallbacks) return type;
        for (int32_t step = 0; type != 0 && step < arranger_chord_count; ++step) {
            if (has_pattern_locked(bank, type)) return type;
            type = arranger_chord(type).fallback;
        }
        return 0;
    }
    case mode_complex: {
        if (chord.root < 0) return 0;
        const int32_t base = pitch_class_of(chord.root - key_) * 256;
        int32_t type = chord.type;
        if (!follow_fallbacks) return base + type;
        for (int32_t step = 0; type != 0 && step < arranger_chord_count; ++step) {
            if (has_pattern_locked(bank, base + type)) return base + type;
            type = arranger_chord(type).fallback;
        }
        return 0;
    }
    case mode_single: return chord.root < 0 ? 0 : single_slot_base + chord.root;
    default: return 0;
    }
}

bool arranger_dsp_module::has_pattern_locked(int32_t bank, int32_t slot) const noexcept {
    for (const arranger_track_region& r : regions_)
        if (r.bank == bank && r.slot == slot) return true;
    return false;
}

midi::midi_region_ex* arranger_dsp_module::pattern_locked(int32_t bank, int32_t slot) noexcept {
    for (const arranger_track_region& r : regions_)
        if (r.bank == bank && r.slot == slot) return r.zone.region();
    return nullptr;
}

// ---- patterns ----

void arranger_dsp_module::splice(region_list& regions) {
    {
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        regions_.swap(regions);
    }
    regions.clear(); // the replaced zones go here, outside the lock
}

void arranger_dsp_module::splice(bank_list& banks) {
    synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
    banks_.swap(banks);
}

void arranger_dsp_module::put_region(region_list& regions, arranger_track_region r) const {
    for (arranger_track_region& old : regions)
        if (old.bank == r.bank && old.slot == r.slot) {
            old = std::move(r);
            return;
        }
    regions.push_back(std::move(r));
}

void arranger_dsp_module::set_track_region(int32_t bank, int32_t slot, const midi::midi_region& region) {
    midi::midi_region_ex copy(resolution);
    copy.assign_and_rebuild(region);
    region_list regions = regions_; // only this thread edits: reading without the lock is safe
    put_region(regions, {pattern_zone::around(copy), bank, slot});
    splice(regions);
}

void arranger_dsp_module::set_track_region_from_zone(const chunks::chunk& zone_chunk, int32_t bank, int32_t slot) {
    pattern_zone zone = pattern_zone::load(zone_chunk);
    region_list regions = regions_;
    put_region(regions, {std::move(zone), bank, slot});
    splice(regions);
}

void arranger_dsp_module::remove_track_region(int32_t bank, int32_t slot) {
    region_list regions = regions_;
    std::erase_if(regions, [bank, slot](const arranger_track_region& r) { return r.bank == bank && r.slot == slot; });
    splice(regions);
}

pattern_zone arranger_dsp_module::get_track_zone(int32_t bank, int32_t slot) const {
    synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
    for (const arranger_track_region& r : regions_)
        if (r.bank == bank && r.slot == slot) return r.zone;
    return pattern_zone();
}

const midi::midi_region_ex* arranger_dsp_module::get_track_region(int32_t bank, int32_t slot) const {
    for (const arranger_track_region& r : regions_)
        if (r.bank == bank && r.slot == slot) return r.zone.region();
    return nullptr;
}

std::string arranger_dsp_module::get_track_region_name(int32_t bank, int32_t slot) const {
    return get_track_zone(bank, slot).name();
}

bool arranger_dsp_module::is_track_region_bypassed(int32_t bank, int32_t slot) const {
    const midi::midi_region_ex* region = get_track_region(bank, slot);
    return region && (region->flags & 8) != 0;
}

void arranger_dsp_module::toggle_track_region_bypass(int32_t bank, int32_t slot) {
    pattern_zone zone = get_track_zone(bank, slot);
    if (midi::midi_region_ex* region = zone.region()) region->edit_events([](midi::midi_region& r) { r.flags ^= 8; });
}

bool arranger_dsp_module::write_track_zone(int32_t bank, int32_t slot, std::string& out) const {
    const pattern_zone zone = get_track_zone(bank, slot);
    if (!zone) return false;
    zone.write_raw(out);
    return true;
}

bool arranger_dsp_module::current_has_track_file() const {
    return !get_track_zone(edit_bank_, edit_slot_).name().empty();
}

bool arranger_dsp_module::current_track_bypassed() const {
    const pattern_zone zone = get_track_zone(edit_bank_, edit_slot_);
    const midi::midi_region_ex* region = zone.region();
    return region && (region->flags & midi::midi_region::flag_bypass) != 0;
}

void arranger_dsp_module::toggle_current_track_bypass() { toggle_track_region_bypass(edit_bank_, edit_slot_); }

std::string arranger_dsp_module::current_track_file_name() const {
    const pattern_zone zone = get_track_zone(edit_bank_, edit_slot_);
    return zone ? zone.name() : empty_region_.name;
}

std::string arranger_dsp_module::active_track_zone_chunk(int32_t slot) const {
    std::string out;
    write_track_zone(playing_bank_, slot, out);
    return out;
}

// ---- banks ----

void arranger_dsp_module::add_bank(int32_t id, int32_t keyswitch) {
    bank_list banks = banks_;
    banks.push_back({id, keyswitch});
    splice(banks);
}

void arranger_dsp_module::set_bank_keyswitch(int32_t id, int32_t keyswitch) {
    bank_list banks = banks_;
    for (arranger_track_bank& b : banks)
        if (b.id == id) b.keyswitch = keyswitch;
    splice(banks);
}

void arranger_dsp_module::create_bank() {
    bank_list banks = banks_;
    const auto n = int32_t(banks.size());
    int32_t highest = -1;
    for (const arranger_track_bank& b : banks) highest = std::max(highest, b.keyswitch);
    banks.push_back({n, highest >= 0 ? highest + 1 : -1});
    splice(banks);
    edit_bank_ = n;
}

void arranger_dsp_module::remove_current_bank() {
    if (banks_.size() < 2) return;
    const int32_t removed = edit_bank_;
    bank_list banks = banks_;
    region_list regions = regions_;
    if (auto at = std::find_if(banks.begin(), banks.end(), [removed](const arranger_track_bank& b) { return b.id == removed; });
        at != banks.end())
        banks.erase(at);
    std::erase_if(regions, [removed](const arranger_track_region& r) { return r.bank == removed; });
    for (arranger_track_bank& b : banks)
        if (b.id > removed) --b.id;
    for (arranger_track_region& r : regions)
        if (r.bank > removed) --r.bank;
    {
        // Both lists change together: no note sees a bank without its patterns.
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        banks_.swap(banks);
        regions_.swap(regions);
    }
    regions.clear();
    if (removed >= int32_t(banks_.size())) edit_bank_ = int32_t(banks_.size()) - 1;
}

std::string arranger_dsp_module::export_bank(int32_t bank) const {
    uint64_t size = bank_file_header;
    for (const arranger_track_bank& b : banks_)
        if (b.id == bank) size += bank_chunk_size;
    for (const arranger_track_region& r : regions_)
        if (r.bank == bank) size += track_region_size(r);
    if (size > chunk_limit) throw err::runtime_error("arranger_dsp_module::export_bank() the bank is too large");
    std::string out(std::size_t(size), '\0');
    auto* c = reinterpret_cast<uint8_t*>(out.data());
    chunks::store_tag(c, dsmd_tag);
    chunks::write_be32(c + 4, uint32_t(size - 8));
    chunks::write_be32(c + 8, sub_version);
    uint8_t* at = c + bank_file_header;
    for (const arranger_track_bank& b : banks_)
        if (b.id == bank) {
            write_bank(at, b);
            at += bank_chunk_size;
        }
    for (const arranger_track_region& r : regions_)
        if (r.bank == bank) {
            write_track_region(at, r);
            at += track_region_size(r);
        }
    return out;
}

void arranger_dsp_module::import_bank(const chunks::chunk& bank_chunk) {
    const chunk_view view(bank_chunk);
    if (bank_chunk.get_tag() != dsmd_tag) return;
    if (!view.holds(bank_file_header) || view.size() < bank_file_header)
        throw err::runtime_error("arranger_dsp_module::import_bank() the bank file is too short!");
    if (view.word(8) > sub_version) return;
    const int32_t n = int32_t(banks_.size());
    bank_list banks = banks_;
    region_list regions = regions_;
    // The whole file reads, or nothing of it reaches the module.
    const uint64_t size = view.size();
    uint64_t offset = bank_file_header;
    bool has_bank = false;
    while (offset < size) {
        if (size - offset < chunk_view::header)
            throw err::runtime_error("arranger_dsp_module::import_bank() a chunk runs past the end of the bank file!");
        const uint8_t* at = bank_chunk.get_bytes() + (offset - chunk_view::header);
        const uint64_t length = chunks::read_be32(at + 4);
        if (length > size - offset - chunk_view::header)
            throw err::runtime_error("arranger_dsp_module::import_bank() a chunk runs past the end of the bank file!");
        const chunks::chunk sub(chunks::load_tag(at),
                                length ? memory::data_ptr(new memory::child_data_reference(bank_chunk.get_data(), offset,
                                                                                           length))
                                       : memory::data_ptr());
        if (sub.get_tag() == bank_tag) {
            arranger_track_bank b;
            if (!read_bank(sub, b))
                throw err::runtime_error("arranger_dsp_module::import_bank() cannot read a bank of the bank file!");
            // One bank comes in: the first entry gives its key, further ones would repeat its number.
            b.id = n;
            if (!has_bank) banks.push_back(b);
            has_bank = true;
        } else if (sub.get_tag() == track_region_tag) {
            arranger_track_region t;
            if (!read_track_region(sub, t))
                throw err::runtime_error("arranger_dsp_module::import_bank() cannot read a pattern of the bank file!");
            t.bank = n;
            put_region(regions, std::move(t));
        }
        offset += chunk_view::header + length;
    }
    // The edited bank is always one of the list.
    if (!has_bank) banks.push_back({n, -1});
    {
        // Banks and patterns arrive together: no note sees the bank without its patterns.
        synchronization::scoped_lock<synchronization::spin_lock> hold(lock_);
        banks_.swap(banks);
        regions_.swap(regions);
    }
    regions.clear();
    edit_bank_ = n;
}

// ---- automatic import ----

int32_t arranger_dsp_module::slot_from_file_name(const std::string& name) const {
    std::vector<std::size_t> marks; // after each "X", last first
    for (std::size_t i = name.size(); i-- > 0;)
        if (name[i] == 'X' || name[i] == 'x') marks.push_back(i + 1);

    // A chord name after an "X".
    if (!marks.empty()) {
        for (int32_t r = 0; r < 12; ++r)
            for (int32_t t = 1; t < arranger_chord_count; ++t) {
                const arranger_chord_type& type = arranger_chord(t);
                std::string candidate = arranger_root_name(r);
                if (*type.display_name) candidate += std::string(" ") + type.file_tag;
                for (std::size_t at : marks)
                    if (names_candidate(name, skip_blanks(name, at), candidate)) return r * 256 + t;
            }
    }

    // Note names in brackets.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] != '(') continue;
        uint8_t notes[128];
        std::size_t count = 0;
        std::size_t at = i + 1;
        while (count < 128) {
            at = skip_blanks(name, at);
            const std::string word = word_at(name, at);
            const int32_t note = word.empty() ? -1 : midi::note_from_name(word);
            if (note < 0) break;
            int32_t n = note;
            // Each note lies above the one before; one that cannot ends the reading.
            if (count > 0)
                while (n <= notes[count - 1] && n + 12 <= 127) n += 12;
            if (count > 0 && n <= notes[count - 1]) break;
            notes[count++] = uint8_t(n);
            at += word.size();
        }
        if (count == 0) continue;
        const midi::chord c = midi::classify_chord(notes, count);
        if (c.root < 0) continue;
        return mode_ == mode_single ? single_slot_base + c.root : pitch_class_of(c.root) * 256 + c.type;
    }

    // A key name after an "X".
    for (std::size_t at : marks) {
        const int32_t note = midi::note_from_name(word_at(name, skip_blanks(name, at)));
        if (note >= 0) return single_slot_base + note;
    }
    return -1;
}

void arranger_dsp_module::auto_import(const std::vector<files::filepath>& paths) {
    for (const files::filepath& path : paths) {
        if (!path.exists()) continue;
        const int32_t slot = slot_from_file_name(path.get_name());
        files::hdd_file in(path, files::File_Read_Access);
        const memory::data_ptr bytes = files::read_whole_file(in);
        midi::midi_region region(resolution);
        midi_file_importer::import(static_cast<const uint8_t*>(bytes->get_data()), std::size_t(bytes->get_size()),
                                   region);
        region.name = path.get_name();
        if (slot >= 0) set_track_region(edit_bank_, slot, region);
    }
}

} // namespace dsp::sampler
