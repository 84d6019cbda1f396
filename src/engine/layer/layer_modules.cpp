// The layer's MIDI modules and MIDI-file zones see a note before its sections do: the routing
// stage offers every note-on to the MIDI-file zones, step sequencers, arpeggiators and arrangers
// whose key areas hold it, and a note one of them takes is not played by the sections. The
// tracks they start live in the layer's arranger engine and post their notes into the layer's
// MIDI input through the play-back list. On a layer that hears every channel each channel's
// keys are its own there too: a zone's or sequencer's track belongs to the channel of its key,
// the arpeggiator and the arranger hold each key with its channel, and an all-sound-off ends
// only its channel's part.
//
// The engine and the list are made outside the audio thread once the layer has something that
// plays regions; every track stops before what it reads (a zone's region, a module) can go.
#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/layer/layer_audio.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arrange_engine.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/midi_region_ex.h"
#include "modulation/play_back_list.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;

constexpr uint32_t layer_flag_cut_zone_tracks = 0x02000000;    // bit 25
constexpr uint32_t layer_flag_zones_consume_keys = 0x08000000; // bit 27
constexpr uint32_t second_flag_key_velocity = 0x40;            // bit 6
constexpr uint32_t second_flag_live = 0x80;                    // bit 7
constexpr uint32_t second_flag_midi_out = 0x100;               // bit 8
constexpr uint8_t note_outside_range = 0x20;

// Passes of the player list, and the room each has for a region, until a longer region comes.
constexpr std::size_t player_passes = 256;
constexpr std::size_t player_events = 256;
constexpr std::size_t zone_tracks = 64;
constexpr std::size_t preview_tracks = 2;
constexpr std::size_t preview_events = 4096;

bool takes_notes(const dsp_module& m) noexcept {
    const int32_t type = m.get_type_id();
    return type == module_step_sequencer || type == module_arpeggiator || type == module_arranger ||
           type == module_step_sequencer_pro;
}

bool plays_tracks(const dsp_module& m) noexcept {
    const int32_t type = m.get_type_id();
    return type == module_arpeggiator || type == module_arranger || type == module_step_sequencer_pro;
}

bool in_key_range(int32_t k, int32_t low, int32_t high) noexcept {
    return (k >= low || low == -10) && (k <= high || high == -10);
}

} // namespace

uint8_t* layer_audio::module_key_mask(const dsp_module& m) noexcept {
    for (auto& [owner, mask] : module_masks_)
        if (owner == &m) return mask->data();
    return nullptr;
}

// ---- the players -------------------------------------------------------------------------------

void layer_audio::prepare_midi_players(bool needed) {
    needed |= !midi_file_zones_.empty();
    for (const dsp_module& m : modules_) needed |= takes_notes(m);
    if (needed && clock_ != nullptr && !arranger_) {
        players_ = std::make_unique<midi::play_back_list>(clock_, player_passes, player_events);
        arranger_ = std::make_unique<midi::arrange_engine>(players_.get(), clock_, zone_tracks, preview_tracks,
                                                           preview_events);
    }
    if (players_) {
        std::size_t events = players_->get_event_capacity();
        for (const zone_ptr& z : midi_file_zones_)
            if (const midi::midi_region_ex* r = z->region()) events = std::max(events, r->get_events().size());
        if (events > players_->get_event_capacity()) players_->reserve_events(events);
    }
    // A mask for every module that keeps one while its track plays; none for modules gone.
    std::erase_if(module_masks_, [&](const auto& entry) {
        return std::none_of(modules_.begin(), modules_.end(), [&](const dsp_module& m) { return &m == entry.first; });
    });
    for (const dsp_module& m : modules_)
        if (plays_tracks(m) && module_key_mask(m) == nullptr)
            module_masks_.emplace_back(&m, std::make_unique<std::array<uint8_t, 128>>());
}

void layer_audio::stop_midi_players() noexcept {
    if (arranger_) arranger_->stop_all_tracks();
    if (players_) players_->stop_all();
}

void layer_audio::stop_module_tracks(dsp_module& m) {
    if (!arranger_ || !takes_notes(m)) return;
    if (m.get_type_id() == module_arpeggiator) static_cast<arpeggiator_dsp_module&>(m).stop_tracks(*arranger_);
    else if (plays_tracks(m)) static_cast<arranger_dsp_module&>(m).stop_tracks(*arranger_);
    // The passes its tracks started read the module's patterns.
    stop_midi_players();
}

void layer_audio::process_midi_players() {
    if (arranger_) arranger_->process();
    if (players_) players_->process();
}

void layer_audio::all_sound_off_generators(int32_t, int32_t scope) {
    if (scope == midi::every_channel) {
        stop_midi_players();
        return;
    }
    for (dsp_module& m : modules_)
        if (!m.is_off() && plays_tracks(m) && m.get_type_id() != module_arpeggiator)
            static_cast<arranger_dsp_module&>(m).release_channel(scope);
    if (arranger_) arranger_->sound_off(scope);
}

void layer_audio::sequence_stop(int32_t) { stop_midi_players(); }

void layer_audio::reset_arranger() {
    exclusive hold(layer_lock_);
    if (arranger_) arranger_->notify_tracks(-1, 0, 0);
}

// ---- previews of MIDI files ----------------------------------------------------------------------
// The editor's calls: they take the layer lock as writer, so that the block never runs beside
// them while they touch the engine's tracks.

void layer_audio::play_midi_region(midi::midi_region_ex* region) {
    if (region == nullptr) return;
    exclusive hold(layer_lock_);
    prepare_midi_players(true);
    if (!arranger_) return;
    arranger_->notify_tracks(-1, 0, 0);
    preview_identity_ = {};
    preview_track_ = start_preview(*region, true);
}

bool layer_audio::previews_held(const midi_file_identity& identity) const {
    return preview_track_ != 0 && identity == preview_identity_ && arranger_ && arranger_->is_track_active(preview_track_);
}

bool layer_audio::is_previewing_midi_file(const midi_file_identity& identity) const {
    exclusive hold(layer_lock_);
    return previews_held(identity);
}

bool layer_audio::try_is_previewing_midi_file(const midi_file_identity& identity, bool& previewing) const {
    std::unique_lock<ranked_ticket_lock> hold(layer_lock_, std::try_to_lock);
    if (!hold.owns_lock()) return false;
    previewing = previews_held(identity);
    return true;
}

void layer_audio::toggle_midi_file_preview(const midi::midi_region_ex& region, const midi_file_identity& identity,
                                           bool own_tempo, int32_t speed) {
    if (is_previewing_midi_file(identity)) reset_arranger();
    else start_midi_file_preview(region, identity, own_tempo, speed);
}

void layer_audio::start_midi_file_preview(const midi::midi_region_ex& region, const midi_file_identity& identity,
                                          bool own_tempo, int32_t speed) {
    // A region of its own at the asked speed, with its own play list, built before the lock:
    // the list's speed is what the track plays by.
    std::unique_ptr<midi::midi_region_ex> at_speed;
    if (speed != region.speed) {
        midi::midi_region copy(region);
        copy.speed = speed;
        at_speed = std::make_unique<midi::midi_region_ex>();
        at_speed->assign_and_rebuild(copy);
    }
    exclusive hold(layer_lock_);
    prepare_midi_players(true);
    if (!arranger_) return;
    arranger_->notify_tracks(-1, 0, 0);
    preview_identity_ = identity;
    // The preview track keeps a copy of the region, sharing its play list.
    preview_track_ = start_preview(at_speed ? *at_speed : region, own_tempo);
}

int32_t layer_audio::start_preview(const midi::midi_region_ex& region, bool own_tempo) {
    refresh_arranger_settings();
    const uint32_t second = get_second_flags();
    return arranger_->start_preview_track(this, const_cast<midi::midi_region_ex*>(&region), -1, 127, 0, 0, 0,
                                          arranger_mode_, (second & second_flag_midi_out) != 0,
                                          (second & second_flag_key_velocity) != 0, &arranger_block_, own_tempo);
}

// ---- notes -------------------------------------------------------------------------------------

bool layer_audio::module_note_on(midi::held_note& note, int32_t frame_offset) {
    // On a layer that hears every channel what a key starts belongs to its channel.
    const int32_t channel = note_scope(note);
    const int32_t k = int32_t(note.note) + transpose_.get();
    note.note = uint8_t(std::clamp(k, 0, 127));
    if (k < 0 || k > 127 || !in_key_range(k, key_low_, key_high_)) {
        note.flags |= note_outside_range;
        return false;
    }
    const int32_t v = note.velocity;
    const keygroup* layer_section = default_section_;
    const bool section_muted = layer_section == nullptr || layer_section->has_flag(keygroup::flag_mute);
    bool consumed = false;
    const uint32_t second = get_second_flags();
    for (std::size_t i = 0; arranger_ && !section_muted && i < midi_file_zones_.size(); ++i) {
        zone& z = *midi_file_zones_[i];
        if (!z.contains_key(k) || !z.contains_velocity(v) || z.has_flag(zone::flag_mute)) continue;
        refresh_arranger_settings();
        arranger_->start_zone_track(this, z.region(), k, v, frame_offset,
                                    z.has_flag(zone::flag_fixed_pitch) ? 0 : k - z.get_root_key(),
                                    (get_flags() & layer_flag_cut_zone_tracks) != 0 ? 1 : 0, arranger_mode_,
                                    (second & second_flag_midi_out) != 0, (second & second_flag_key_velocity) != 0,
                                    (second & second_flag_live) != 0, &arranger_block_, channel);
        if ((get_flags() & layer_flag_zones_consume_keys) != 0) consumed = true;
    }
    for (dsp_module& m : modules_) {
        if (m.is_off() || !takes_notes(m)) continue;
        if (m.get_type_id() == module_step_sequencer) {
            if (!is_key_in_module_key_area(k, m.get_module_id())) continue;
            consumed = true;
            auto& sequencer = static_cast<step_sequenzer_midi_module&>(m);
            if (arranger_)
                sequencer.start_note(*arranger_, this, k, v, frame_offset,
                                     sequencer.has_sequencer_flag(step_sequenzer_midi_module::live), channel);
            continue;
        }
        uint8_t* mask = module_key_mask(m);
        if (mask == nullptr) continue;
        std::fill_n(mask, 128, uint8_t(0));
        mark_module_key_areas(mask, m.get_module_id());
        if (mask[k] == 0) continue;
        consumed = true;
        if (!arranger_) continue;
        if (m.get_type_id() == module_arpeggiator) {
            static_cast<arpeggiator_dsp_module&>(m).start_track(*arranger_, this, v, mask, frame_offset);
        } else {
            auto& arranger = static_cast<arranger_dsp_module&>(m);
            arranger.hold_note(k, v, channel);
            arranger.start_track(*arranger_, *players_, this, k, v, mask, frame_offset);
        }
    }
    if (arranger_) arranger_->note_on_tracks(k, v, frame_offset, channel);
    if (!consumed) return false;
    ++activity_count_;
    return true;
}

void layer_audio::module_note_off(const midi::held_note& note, int32_t frame_offset) {
    const int32_t channel = note_scope(note);
    for (dsp_module& m : modules_) {
        if (m.is_off() || !plays_tracks(m) || m.get_type_id() == module_arpeggiator) continue;
        if (is_key_in_module_key_area(note.note, m.get_module_id()))
            static_cast<arranger_dsp_module&>(m).release_note(note.note, note.release_velocity, channel);
    }
    if (arranger_) arranger_->notify_tracks(note.note, note.release_velocity, frame_offset, channel);
    ++activity_count_;
}

void layer_audio::refresh_arranger_settings() noexcept {
    arranger_block_.swing.set(arranger_percent_[0]);
    arranger_block_.jitter.set(arranger_percent_[1]);
    arranger_block_.velocity_randomisation.set(arranger_percent_[2]);
    arranger_block_.skipping.set(arranger_percent_[3]);
}

} // namespace dsp::sampler
