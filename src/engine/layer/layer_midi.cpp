// The layer's MIDI handlers, resets, learn requests, host-parameter queue and custom controls.
// A handler never touches voices or parameters itself: continuous controllers become timed,
// ramped points in the controller values that the voices' modulators read, automation items
// of a controller are driven at once, and program changes are only recorded.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <vector>

#include "engine/layer/deferred_release_queue.h"
#include "engine/layer/layer_audio.h"
#include "modulation/dsp_modifier_tables.h"
#include "fx/eq/dsp_eq_item.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace dsp::sampler {

namespace {

using spin_hold = ranked_hold<ranked_spin_lock>;

constexpr float one_127th = 0.007874016f;

} // namespace

// ---- controller values ---------------------------------------------------------------------------

namespace {
// The layer whose block runs on this thread, if any.
thread_local const layer_audio* t_block_layer = nullptr;
} // namespace

layer_audio::block_scope::block_scope(const layer_audio& layer) noexcept : previous_(t_block_layer) {
    t_block_layer = &layer;
}

layer_audio::block_scope::~block_scope() { t_block_layer = previous_; }

layer_audio::level_log_scope::level_log_scope(layer_audio& layer, level_change_log* log) noexcept
    : layer_(layer), previous_(layer.level_log_) {
    if (log != nullptr) log->clear();
    layer.layer_level_.forget_changes();
    if (layer.sections_level_changed_) {
        for (keygroup& s : layer.sections_) s.level().forget_changes();
        layer.sections_level_changed_ = false;
    }
    layer.level_log_ = log;
}

layer_audio::level_log_scope::~level_log_scope() { layer_.level_log_ = previous_; }

// The changed list belongs to the thread that renders the layer. Inside the block a value is
// listed at once; from any other thread (the editor's controls, automation) the value takes
// its point under its own lock and a bit asks the next block to list it.
void layer_audio::touch(std::size_t index, int32_t frame_offset, float x) {
    modifier::external_mod_source& value = value_at(index);
    if (t_block_layer != this) {
        value.set_value(frame_offset, x);
        outside_touches_[index >> 6].fetch_or(uint64_t(1) << (index & 63), std::memory_order_release);
        return;
    }
    // Each value is listed once per block: the list, sized for all of them, never fills.
    if (!value.get_aux_flag() && changed_count_ < changed_.size()) {
        changed_[changed_count_++] = &value;
        value.set_aux_flag(true);
        value.begin_block();
    }
    value.set_value(frame_offset, x);
}

bool layer_audio::silent_before_receiving() const noexcept {
    return t_block_layer == this && receiving_at_ >= 0 && !effects_rendered_.load(std::memory_order_relaxed) &&
           !voices_.sounds_before(receiving_at_);
}

int32_t layer_audio::block_frame() const noexcept {
    return t_block_layer == this ? std::max(receiving_at_, 0) : -1;
}

void layer_audio::take_outside_touches() noexcept {
    for (std::size_t word = 0; word < outside_touches_.size(); ++word) {
        if (outside_touches_[word].load(std::memory_order_relaxed) == 0) continue;
        uint64_t bits = outside_touches_[word].exchange(0, std::memory_order_acquire);
        while (bits != 0) {
            const std::size_t index = word * 64 + std::size_t(__builtin_ctzll(bits));
            bits &= bits - 1;
            modifier::external_mod_source& value = value_at(index);
            if (value.get_aux_flag() || changed_count_ == changed_.size()) continue;
            // The point is in already; the ramp it started runs on from where the last block ended.
            changed_[changed_count_++] = &value;
            value.set_aux_flag(true);
            value.begin_block();
        }
    }
}

modifier::external_source_ptr layer_audio::poly_aftertouch(uint8_t key) const {
    return values_[poly_base + std::min<std::size_t>(key, 128)];
}

modifier::external_source_ptr layer_audio::midi_controller(int32_t number) const {
    return number >= 0 && number < controller_count ? values_[std::size_t(number)] : nullptr;
}

modifier::external_source_ptr layer_audio::host_automation(int32_t slot) const {
    return slot >= 0 && slot < controller_count ? values_[host_base + std::size_t(slot)] : nullptr;
}

modifier::external_source_ptr layer_audio::custom_control(int32_t index) const {
    return index >= 0 && index < custom_control_count ? values_[custom_base + std::size_t(index)] : nullptr;
}

// ---- handlers -------------------------------------------------------------------------------------

void layer_audio::modulation_wheel(int32_t frame_offset, float value) {
    last_wheel_.store(value, std::memory_order_relaxed);
    touch(poly_any + 2, frame_offset, value);
}

void layer_audio::channel_pressure(int32_t frame_offset, float pressure) {
    touch(poly_any + 3, frame_offset, pressure);
}

void layer_audio::pitch_bend(int32_t frame_offset, float value) {
    last_pitch_bend_.store(value, std::memory_order_relaxed);
    touch(poly_any + 1, frame_offset, value);
}

void layer_audio::poly_pressure(uint8_t key, int32_t frame_offset, float pressure) {
    if (key > 127) return;
    touch(poly_base + key, frame_offset, pressure);
    touch(poly_any, frame_offset, pressure);
}

// At its own frame: a voice started earlier in the block stops there, one started later plays.
void layer_audio::all_sound_off(int32_t frame_offset, int32_t scope) { voices_.all_notes_off(scope, frame_offset); }

void layer_audio::reset_all_controllers(int32_t) {
    for (const auto& value : values_) value->deactivate();
}

// The controller's value is touched at once; its learn requests and assignments need the
// automation and learn locks, which the editor takes for its copies and queries: the block only
// tries them, and a controller that meets them held is driven, with its latest value, at the
// start of the next block instead of waiting for a thread of lower priority.
void layer_audio::control_change(uint8_t controller, uint8_t value, int32_t frame_offset) {
    if (controller > 127) return;
    const float x = float(value) * one_127th;
    deferred_controllers_.drive(controller, x, [this](uint8_t c, float v) { return drive_controller(c, v); });
    touch(controller, frame_offset, x);
}

bool layer_audio::drive_controller(uint8_t controller, float x) {
    // In rank order: the automation lock, then the learn lock inside it.
    std::unique_lock<ranked_spin_lock> automation(automation_lock_, std::try_to_lock);
    if (!automation.owns_lock()) return false;
    std::unique_lock<ranked_spin_lock> learn(learn_lock_, std::try_to_lock);
    if (!learn.owns_lock()) return false;
    complete_learn_requests_locked(learn_request::kind_midi, controller);
    learn.unlock();
    drive_automation(automation_item::kind_midi, controller, x);
    return true;
}

void layer_audio::drive_deferred_controllers() {
    if (deferred_controllers_.any())
        deferred_controllers_.retry([this](uint8_t c, float v) { return drive_controller(c, v); });
    take_waiting_note_learn();
}

void layer_audio::bank_select(int32_t bank, int32_t) {
    if (ignores_program_changes()) return;
    pending_bank_ = bank;
}

void layer_audio::program_change(uint8_t program, int32_t) {
    if (ignores_program_changes() || !program_changes_enabled_) return;
    pending_program_ = program;
}

// ---- learn requests ---------------------------------------------------------------------------------

void layer_audio::add_learn_request(const learn_request& request) { push_outside_growth(learn_lock_, learns_, request); }

void layer_audio::remove_learn_request(int32_t request_id) {
    spin_hold hold(learn_lock_);
    learns_.erase(std::remove_if(learns_.begin(), learns_.end(),
                                 [&](const learn_request& r) { return r.request_id == request_id; }),
                  learns_.end());
}

void layer_audio::remove_first_learn_request(const learn_request& request) {
    spin_hold hold(learn_lock_);
    const auto same = std::find_if(learns_.begin(), learns_.end(), [&](const learn_request& r) {
        return r.kind == request.kind && r.request_id == request.request_id && r.section_id == request.section_id &&
               r.assignment_id == request.assignment_id;
    });
    if (same != learns_.end()) learns_.erase(same);
}

std::vector<learn_request> layer_audio::get_learn_requests() const { return copy_under(learn_lock_, learns_); }

// Requests of the kind all go, satisfied or not: one whose section or assignment vanished is
// dropped by the next message of its kind.
void layer_audio::complete_learn_requests(int32_t kind, int32_t number) {
    spin_hold hold(learn_lock_);
    complete_learn_requests_locked(kind, number);
}

void layer_audio::complete_learn_requests_locked(int32_t kind, int32_t number) {
    if (learns_.empty()) return;
    for (const learn_request& r : learns_) {
        if (r.kind != kind) continue;
        keygroup* section = sections_.find_by_id(r.section_id);
        if (section == nullptr) continue;
        dsp_modifier* assignment = section->modifiers().find_by_id(r.assignment_id);
        if (assignment == nullptr) continue;
        assignment->set_controller(std::clamp(number, 0, 127));
        assignment->mark_learned();
        section->reset_mark = 1;
    }
    learns_.erase(std::remove_if(learns_.begin(), learns_.end(), [&](const learn_request& r) { return r.kind == kind; }),
                  learns_.end());
}

// ---- host parameters ------------------------------------------------------------------------------

void layer_audio::queue_host_parameter(int32_t index, float value) {
    // Counted first: whoever sees the host's value as set sees it waiting here.
    if (index >= 0 && index < controller_count)
        host_values_waiting_[std::size_t(index)].fetch_add(1, std::memory_order_acq_rel);
    push_outside_growth(host_queue_lock_, host_queue_in_, std::pair<int32_t, float>(index, value));
}

// The block only tries the locks that other threads take: a pair that meets one held waits,
// with those after it, for the next block, instead of the block waiting for a thread of lower
// priority.
void layer_audio::apply_host_parameters(int32_t frame_offset) {
    if (host_queue_next_ == host_queue_out_.size()) {
        std::unique_lock<ranked_spin_lock> hold(host_queue_lock_, std::try_to_lock);
        if (!hold.owns_lock() || host_queue_in_.empty()) return;
        // Both keep their capacity: the swap hands over storage, the clear keeps it.
        host_queue_out_.clear();
        host_queue_next_ = 0;
        host_queue_in_.swap(host_queue_out_);
    }
    for (; host_queue_next_ < host_queue_out_.size(); ++host_queue_next_) {
        const auto [index, value] = host_queue_out_[host_queue_next_];
        if (index < 0 || index >= controller_count) continue;
        {
            // In rank order: the automation lock, then the learn lock inside it.
            std::unique_lock<ranked_spin_lock> automation(automation_lock_, std::try_to_lock);
            if (!automation.owns_lock()) return;
            std::unique_lock<ranked_spin_lock> learn(learn_lock_, std::try_to_lock);
            if (!learn.owns_lock()) return;
            complete_learn_requests_locked(learn_request::kind_host, index);
            learn.unlock();
            drive_automation(automation_item::kind_host, index, value);
        }
        touch(host_base + std::size_t(index), frame_offset, value);
        host_values_waiting_[std::size_t(index)].fetch_sub(1, std::memory_order_release);
    }
}

// ---- resets ----------------------------------------------------------------------------------------

void layer_audio::reset_prefix() {
    release_module_notes(0);
    all_notes_off(0, midi::every_channel);
    clear_midi_queues();
    // The notes the pedals still hold and the pedals themselves go too: a sustain pedal left
    // down would hold every later note until it is pressed and released again.
    held_notes_.clear();
    sounding_notes_ = 0;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(played_notes_.lock);
        played_notes_.items.clear();
        previous_note_ = -1;
        interval_upward_ = 1;
    }
    for (const auto& l : legatos_) l->note_buffer().clear();
}

void layer_audio::clear_midi_queues() { clear_queues(); }

void layer_audio::publish_held_keys() noexcept {
    uint32_t mask[4] = {};
    for (const midi::held_note& h : held_notes_.get_notes())
        mask[(h.key >> 5) & 3] |= uint32_t(1) << (h.key & 31);
    bool changed = false;
    for (std::size_t i = 0; i < 4; ++i)
        changed |= held_key_mask_[i].exchange(mask[i], std::memory_order_relaxed) != mask[i];
    if (changed) held_key_counter_.fetch_add(1, std::memory_order_release);
    if (changed) held_notes_unpublished_ = 1;
    // The zone map's copy: never waited for (the editor may be copying it), tried again next
    // block; never more than its reserved room, so the block allocates nothing.
    if (held_notes_unpublished_ == 0 || !shown_held_notes_.lock.try_lock()) return;
    std::vector<midi::held_note>& shown = shown_held_notes_.items;
    shown.clear();
    for (const midi::held_note& h : held_notes_.get_notes()) {
        if (shown.size() == shown.capacity()) break;
        if ((h.flags & midi::held_note::rejected) == 0) shown.push_back(h);
    }
    shown_held_notes_.lock.unlock();
    held_notes_unpublished_ = 0;
}

bool layer_audio::is_key_held(int32_t key) const noexcept {
    if (key < 0 || key > 127) return false;
    return (held_key_mask_[std::size_t(key >> 5)].load(std::memory_order_relaxed) >> (key & 31)) & 1u;
}

// Voices keep plain pointers to the assignments and modules they were built from, so whatever
// removes an assignment or module from a layer resets it hard first.
void layer_audio::reset_hard() {
    reset_prefix();
    // A fading preview of a zone reads that zone's sample part: it goes at once, as the voices
    // do, so that no edit after the reset can remove the zone under it.
    preview_.clear();
    stop_midi_players();
    voices_.remove_all();
    voices_.publish_snapshot();
    if (release_queue_ != nullptr) release_queue_->flush();
    for (dsp_module& m : modules_) m.reset();
    for (keygroup& s : sections_) {
        s.reset_mark = 1;
        s.effects().reset_all();
    }
    filter_->reset();
    convolution_->reset();
    plugin_slot_->reset();
}

void layer_audio::reset_soft() {
    reset_prefix();
    voices_.all_notes_off();
    for (dsp_module& m : modules_) m.all_notes_off(0);
}

// A disabled layer's MIDI, notes and voices are the same state a reset clears: the block holds
// the layer lock as the render does, so a mute from the editor (its reset under the lock held
// exclusively) waits for it. While a loader holds the blocks off it returns at once, as the
// render does: the MIDI waits for the next block.
void layer_audio::idle_block(int32_t frames) {
    const block_entry entry(*this);
    if (!entry.admitted()) return;
    shared_hold hold(layer_lock_);
    const block_scope in_block(*this);
    // Nothing renders: the level changes are kept as they come and act at the block's end.
    const level_log_scope logging(*this, nullptr);
    drive_deferred_controllers();
    meter_levels_[0].store(0.0f, std::memory_order_relaxed);
    meter_levels_[1].store(0.0f, std::memory_order_relaxed);
    route_pending(frames);
    dispatch_pending(frames);
    // The level changes this dispatch recorded act now: the next block starts from them.
    hold_level_changes();
    advance_midi_clock(frames);
    publish_held_keys();
    for (alternate& a : alternates_) a.advance_timers(frames);
}

// ---- custom controls ---------------------------------------------------------------------------------

void layer_audio::set_custom_control_value(int32_t index, float value) {
    if (index < 0 || index >= custom_control_count) return;
    complete_learn_requests(learn_request::kind_custom, index);
    touch(custom_base + std::size_t(index), 0, value);
    dsp::sampler::custom_control& c = controls_[std::size_t(index)];
    // Not a number on either side: the value stays as it is.
    if (std::isnan(value) || std::isnan(c.value)) return;
    if (value != c.value && c.send_note == 1 && c.note >= 0 && c.note <= 127) {
        if (c.value < 0.5f && value >= 0.5f) {
            send_control_note(index, true, 0);
            // A trigger's note-off follows 128 frames later, so the note is heard at all.
            if (c.auto_note_off != 0) send_control_note(index, false, 128);
        } else if (c.value >= 0.5f && value < 0.5f && c.auto_note_off == 0) {
            send_control_note(index, false, 0);
        }
    }
    c.value = value;
}

void layer_audio::send_control_note(int32_t index, bool on, int32_t frame_offset) {
    dsp::sampler::custom_control& c = controls_[std::size_t(index)];
    add_incoming(midi::midi_message(on ? 0x90 : 0x80, uint8_t(c.note), on ? 127 : 0, 0, frame_offset));
    c.note_sounding = on ? 1 : 0;
}

// A sounding note ends at once, routed and received by the layer itself.
void layer_audio::release_control_note(int32_t index) {
    dsp::sampler::custom_control& c = controls_[std::size_t(index)];
    if (c.note_sounding == 0) return;
    midi::midi_message off(0x80, uint8_t(std::clamp(c.note, 0, 127)), 0, 0, 0);
    route_message(off);
    receive_message(off);
    c.note_sounding = 0;
}

void layer_audio::set_custom_control_note(int32_t index, int32_t note) {
    if (index < 0 || index >= custom_control_count) return;
    release_control_note(index);
    controls_[std::size_t(index)].note = note;
}

void layer_audio::set_custom_control_name(int32_t index, const std::string& name) {
    if (index < 0 || index >= custom_control_count) return;
    controls_[std::size_t(index)].name = name;
}

void layer_audio::toggle_custom_control_send_note(int32_t index) {
    if (index < 0 || index >= custom_control_count) return;
    release_control_note(index);
    dsp::sampler::custom_control& c = controls_[std::size_t(index)];
    c.send_note = c.send_note == 1 ? 0 : 1;
}

void layer_audio::toggle_custom_control_auto_note_off(int32_t index) {
    if (index < 0 || index >= custom_control_count) return;
    release_control_note(index);
    dsp::sampler::custom_control& c = controls_[std::size_t(index)];
    c.auto_note_off = c.auto_note_off != 0 ? 0 : 1;
}

// Voices hold plain pointers to the assignments they were built from: they go first.
void layer_audio::remove_custom_control_assignments(int32_t index) {
    automation_.remove_if([&](const automation_item& i) {
        return i.kind == automation_item::kind_custom && i.source_number == index;
    });
    reset_hard();
    for (keygroup& s : sections_) {
        dsp_modifier_list& list = s.modifiers();
        for (auto it = list.begin(); it != list.end();) {
            const bool driven = it->get_source_kind() == source_custom_control && it->get_controller() == index;
            it = driven ? list.erase(it) : std::next(it);
        }
    }
}

} // namespace dsp::sampler
