#include "engine/layer/layer_audio.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/pools/audio_load_context.h"
#include "engine/layer/deferred_release_queue.h"
#include "engine/layer/layer_host_objects.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/eq/dsp_eq_item.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "modulation/arrange_engine.h"
#include "modulation/play_back_list.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;

constexpr int64_t controller_ramp = 2048;
constexpr int64_t pressure_ramp = 512;
constexpr float eq_low_hz = 90.0f;
constexpr float eq_high_hz = 12000.0f;
modifier::external_source_ptr make_value(int64_t ramp) {
    return modifier::external_source_ptr(new modifier::external_mod_source(ramp, false, 0.0f));
}

// Records in groups of sixteen: eight knobs, then eight buttons with the same numbers.
std::string control_name(int32_t index) {
    const int32_t group = index / 16;
    const int32_t within = index % 16;
    const int32_t number = group * 8 + within % 8 + 1;
    return (within < 8 ? "cust. knob " : "cust. button ") + std::to_string(number);
}

} // namespace

layer_audio::layer_audio(std::string name, int32_t id_counter) : layer_audio(std::move(name), id_counter, {}, nullptr) {}

layer_audio::layer_audio(std::string name, int32_t id_counter, const multi_host_objects& host,
                         quendel::filez::audio_load_context* context)
    : id_counter_(id_counter), name_(std::move(name)), clock_(host.clock), receiver_(host.automation),
      global_data_(host.global_data), volume_(gain_ramp_init(0.0f, 40.0f, 44100.0f)),
      pan_(values::straight_float<-100, 100, 1>(0.0f), 0.0f, 1764) {
    view_options_ = default_view_options;
    sections_.push_back(keygroup::make_layer_section("layer"));

    for (int32_t i = 0; i < custom_control_count; ++i) {
        controls_[std::size_t(i)].index = i;
        controls_[std::size_t(i)].name = control_name(i);
    }

    low_band_ = std::make_unique<dsp_eq_item>(0, 0, eq_low_hz, 0.0f, 1.0f, 44100.0f);
    high_band_ = std::make_unique<dsp_eq_item>(4, 0, eq_high_hz, tone_.get() * 0.09f, 1.0f, 44100.0f);
    filter_ = std::make_unique<filter2_dsp_fx_module>("filter", 0, 3, 0, std::string(), 20000.0f, 0.0f);
    // Impulses come through the loading context's pools, else the engine's.
    convolution_ = pleatra_pro_dsp_fx_module::create_for_layer(context != nullptr ? &context->get_pools() : host.audio_pools,
                                                               host.clock, context);
    plugin_slot_ = std::make_unique<vst_dsp_fx_module>("vst fx", 0, 2, host.plugin_host, host.plugin_libraries,
                                                       host.effect_windows, 0, 0, std::string(), std::string());

    for (std::size_t i = 0; i < values_.size(); ++i) values_[i] = make_value(controller_ramp);
    values_[poly_any + 3] = make_value(pressure_ramp);
    bend_ = values_[poly_any + 1];
    wheel_ = values_[poly_any + 2];
    channel_pressure_ = values_[poly_any + 3];
    changed_.resize(changed_list_capacity);
    learns_.reserve(128);
    host_queue_in_.reserve(128);
    host_queue_out_.reserve(128);
    played_notes_.items.reserve(128);
    shown_held_notes_.items.reserve(shown_held_note_capacity);

    set_sample_rate(44100.0f);
    rebuild_structure();
    rebuild_modulation();
    publish_keyboard_state();
}

// A layer may be deleted by a job after its project is gone: its voices go without the
// hand-off to the project's queue, and take their sample references with them. The remember
// items let go of their pages before the zones they point at.
layer_audio::~layer_audio() {
    note_layer_change();
    preview_.clear();
    voices_.set_release_queue(nullptr);
    voices_.remove_all();
    remember_.clear();
}

// ---- block -------------------------------------------------------------------------------------

// The block's points are closed before the voices and effects render it; a value still
// ramping stays listed, and its next block opens when that block begins.
void layer_audio::end_controller_block(int32_t frames) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < changed_count_; ++i) {
        modifier::external_mod_source* value = changed_[i];
        value->end_block(frames);
        if (value->is_changing()) changed_[kept++] = value;
        else value->set_aux_flag(false);
    }
    changed_count_ = kept;
}

void layer_audio::begin_controller_block() noexcept {
    for (std::size_t i = 0; i < changed_count_; ++i) changed_[i]->begin_block();
}

// ---- sample rate ---------------------------------------------------------------------------------

// The engine holds its process lock, so no block runs meanwhile; the layer lock keeps the lists
// of sections, alternates, legato definitions and modules as they are while an edit or a loader
// on another thread would add to them, and what they add after it takes the new rate.
void layer_audio::set_sample_rate(float rate) {
    exclusive hold(layer_lock_);
    render_sample_rate_ = rate;
    preview_.set_sample_rate(rate);
    midi_delay_.set_sample_rate(rate);
    for (alternate& a : alternates_) a.set_sample_rate(rate);
    for (keygroup& s : sections_) s.set_sample_rate(rate);
    for (const auto& l : legatos_) l->set_sample_rate(rate);
    sample_rate_ = rate;
    modules_.set_sample_rate(rate);
    apply_controller_ramp();
    low_band_->set_sample_rate(rate);
    high_band_->set_sample_rate(rate);
    filter_->set_sample_rate(rate);
    convolution_->set_sample_rate(rate);
    plugin_slot_->set_sample_rate(rate);
    prepare_automated_section_delays();
}

void layer_audio::set_controller_ramp_ms(float ms) {
    exclusive hold(layer_lock_);
    controller_ramp_ms_ = std::max(ms, 0.0f);
    apply_controller_ramp();
}

// The layer lock held.
void layer_audio::apply_controller_ramp() noexcept {
    const int64_t ramp = std::max<int64_t>(1, int64_t(double(int64_t(render_sample_rate_)) * controller_ramp_ms_ / 1000.0));
    for (const auto& value : values_) value->set_ramp_length(ramp);
}

void layer_audio::set_outputs(deferred_release_queue* queue, int32_t stereo_outputs, int32_t mono_outputs) noexcept {
    release_queue_ = queue;
    voices_.set_release_queue(queue);
    stereo_outputs_ = stereo_outputs;
    mono_outputs_ = mono_outputs;
}

// ---- structure -----------------------------------------------------------------------------------

bool layer_audio::legato_uses(int32_t section_id, bool with_main_slot) const noexcept {
    for (const auto& l : legatos_) {
        if (with_main_slot && l->attached_id == section_id) return true;
        for (int32_t id : {l->up_id, l->down_id, l->second_up_id, l->second_down_id, l->extra_id})
            if (id == section_id) return true;
    }
    return false;
}

void layer_audio::rebuild_structure() {
    // Sections of alternates that are gone die with them.
    std::vector<int32_t> alternate_ids;
    for (const alternate& a : alternates_) alternate_ids.push_back(a.get_id());
    sections_.remove_orphan_alternate_sections(alternate_ids.data(), alternate_ids.size());

    alternate_sections_.clear();
    alternate_sections_without_legato_.clear();
    free_sections_.clear();
    free_without_legato_.clear();
    note_on_list_.clear();
    for (keygroup& s : sections_) {
        s.legato_definition = nullptr;
        s.release_zone_marker = 0;
    }

    for (const auto& l : legatos_) {
        l->resolve_targets(sections_, alternates_);
        note_on_list_.push_back(l.get());
    }

    default_section_ = sections_.find_by_id(keygroup::layer_section_id);

    std::vector<const keygroup*> in_alternates;
    for (alternate& a : alternates_) {
        keygroup* own = sections_.find_by_id(a.own_section_id);
        if (own == nullptr) continue;
        a.resolve_sections(sections_);
        alternate_record record;
        record.owner = &a;
        record.own_section = own;
        for (std::size_t slot = 0; slot < alternate::slot_count; ++slot) {
            for (keygroup* member : {a.get_main_section(slot), a.get_counter_section(slot)}) {
                if (member == nullptr || member->get_owner_alternate() != 0) continue;
                if (std::find(record.members.begin(), record.members.end(), member) == record.members.end())
                    record.members.push_back(member);
            }
        }
        // Members in list order.
        std::vector<keygroup*> ordered;
        for (keygroup& s : sections_)
            if (std::find(record.members.begin(), record.members.end(), &s) != record.members.end()) ordered.push_back(&s);
        record.members = std::move(ordered);
        for (keygroup* m : record.members) in_alternates.push_back(m);
        alternate_sections_.push_back(record);
        if (!legato_uses(own->get_id(), false)) alternate_sections_without_legato_.push_back(record);
        if (!legato_uses(own->get_id(), true)) note_on_list_.push_back(&a);
    }

    {
        shared_hold zones(zone_lock_);
        for (keygroup& s : sections_) {
            for (zone_vector& keys : s.per_key) keys.clear();
            for (const zone_ptr& z : zones_) {
                if (z->get_section_id() != s.get_id() || z->is_midi_file()) continue;
                for (int32_t k = std::max(z->get_key_low(), 0); k <= std::min(z->get_key_high(), 127); ++k)
                    s.per_key[k].push_back(z);
                if (zone::is_note_off_mode(z->get_play_mode())) s.release_zone_marker = 1;
            }
            const bool inside = std::find(in_alternates.begin(), in_alternates.end(), &s) != in_alternates.end();
            if (s.get_owner_alternate() != 0 || inside) continue;
            free_sections_.push_back(&s);
            if (s.get_id() != keygroup::layer_section_id && !legato_uses(s.get_id(), false)) {
                free_without_legato_.push_back(&s);
                if (!legato_uses(s.get_id(), true)) note_on_list_.push_back(&s);
            }
        }

        midi_file_zones_.clear();
        for (const zone_ptr& z : zones_) {
            if (z->is_midi_file()) {
                midi_file_zones_.push_back(z);
            } else if (z->get_section_id() == 0) {
                enter_lookup(z);
            }
        }
    }

    section_effects_ = 0;
    hand_mode_ = 0;
    for (keygroup& s : sections_) {
        if (!s.has_flag(keygroup::flag_no_insert_effects) && s.effects().size() != 0) section_effects_ = 1;
        if (s.get_hand_mode() != keygroup::hand_both) hand_mode_ = 1;
    }
    rebuild_keyswitches();
    prepare_midi_players();
}

// Insert effects take their modulation from the assignments of every section a note passes;
// the links are attached by the note path's effect wiring, so here the chains only let go of
// the old ones.
// Every routed section's insert effects get the modulators of its assignments, which may nest
// through the assignments of the sections a note passes on its way there.
void layer_audio::rebuild_modulation() {
    if (default_section_ == nullptr) return;
    const auto wire = [this](keygroup& s, const section_stack& stack) {
        s.clear_effect_modulation();
        for (const dsp_modifier& a : s.modifiers())
            if (!a.is_off()) add_effect_modifier(a, s, stack);
    };
    section_stack stack;
    stack.push(default_section_);
    wire(*default_section_, stack);
    for (const alternate_record& record : alternate_sections_) {
        stack.push(record.own_section);
        wire(*record.own_section, stack);
        for (keygroup* member : record.members) {
            stack.push(member);
            wire(*member, stack);
            stack.pop();
        }
        stack.pop();
    }
    for (keygroup* s : free_sections_) {
        stack.push(s);
        wire(*s, stack);
        stack.pop();
    }
}

void layer_audio::refresh_sections() {
    exclusive hold(layer_lock_);
    refresh_sections_locked();
}

void layer_audio::refresh_sections_locked() {
    for (keygroup& s : sections_) s.clear_effect_modulation();
    rebuild_structure();
    rebuild_modulation();
}

void layer_audio::compute_key_map(uint8_t* map) const {
    {
        shared_hold zones(zone_lock_);
        for (const zone_ptr& z : zones_) {
            const uint8_t bit = z->is_midi_file() ? 2 : 1;
            for (int32_t k = std::max(z->get_key_low(), 0); k <= std::min(z->get_key_high(), 127); ++k) map[k] |= bit;
        }
    }
    for (const keygroup& s : sections_)
        if (!s.is_layer_section() && s.has_flag(keygroup::flag_keyswitch_on) && s.keyswitch_key >= 0 &&
            s.keyswitch_key < 128)
            map[s.keyswitch_key] |= 4;
    if (highlighted_key_ >= 0 && highlighted_key_ < 128) map[highlighted_key_] |= 8;
}

void layer_audio::publish_keyboard_state() {
    uint8_t map[128] = {};
    {
        shared_hold hold(layer_lock_);
        compute_key_map(map);
    }
    ranked_hold<ranked_spin_lock> hold(keyboard_lock_);
    std::copy(std::begin(map), std::end(map), published_key_map_);
    published_change_count_ = zone_change_count_.load(std::memory_order_relaxed);
}

void layer_audio::get_keyboard_state(uint8_t* map) {
    shared_hold hold(layer_lock_);
    compute_key_map(map);
}

void layer_audio::get_published_keyboard_state(uint8_t* map, int32_t* change_count) {
    ranked_hold<ranked_spin_lock> hold(keyboard_lock_);
    std::copy(std::begin(published_key_map_), std::end(published_key_map_), map);
    if (change_count != nullptr) *change_count = published_change_count_;
}

// ---- settings ---------------------------------------------------------------------------------------

void layer_audio::set_layer_disabled(bool disabled) {
    if (!disabled) {
        clear_flags(flag_disabled);
        return;
    }
    set_flags(flag_disabled);
    exclusive hold(layer_lock_);
    reset_hard();
}

void layer_audio::set_transpose(float normalized) {
    exclusive hold(layer_lock_);
    modified_ = 1;
    transpose_.set(int32_t(values::clamp_control(normalized) * 120.0f + 0.5f) - 60);
}

void layer_audio::set_transpose_semitones(int32_t semitones) {
    exclusive hold(layer_lock_);
    modified_ = 1;
    transpose_.set(semitones);
}

void layer_audio::set_key_range_low(int32_t key) {
    exclusive hold(layer_lock_);
    modified_ = 1;
    key_low_ = key;
}

void layer_audio::set_key_range_high(int32_t key) {
    exclusive hold(layer_lock_);
    modified_ = 1;
    key_high_ = key;
}

void layer_audio::set_midi_input(int32_t port, int32_t channel) {
    exclusive hold(layer_lock_);
    clear_midi_queues();
    reset_hard();
    midi_port_ = port;
    midi_channel_ = channel;
}

void layer_audio::set_convolution_level(float percent) noexcept {
    convolution_level_.set(std::clamp(percent, 0.0f, 100.0f));
    convolution_->set_gain_normalized(std::clamp(std::cbrt(convolution_level_.get() / 100.0f), 0.0f, 1.0f));
}

void layer_audio::copy_layer_values(const layer_audio& from) {
    modified_ = 1;
    constexpr uint32_t taken_flags = 0x80000000u | flag_ignore_program_changes | 0x4;
    clear_flags(taken_flags);
    set_flags(from.get_flags() & taken_flags);
    volume_.value().set(from.volume_.get_value().get());
    volume_.set_target(volume_.get_value().get_gain());
    pan_.value().set(from.pan_.get_value().get());
    pan_.set_target(pan_.get_value().get() / 100.0f);
    tune_.set(from.tune_.get());
    for (int i = 0; i < 2; ++i) pitch_offsets_[i].set(from.pitch_offsets_[i].get());
    key_low_ = from.key_low_;
    key_high_ = from.key_high_;
    key_value_.set(from.key_value_.get());
    transpose_.set(from.transpose_.get());
    velocity_low_.set(from.velocity_low_.get());
    velocity_high_.set(from.velocity_high_.get());
    velocity_out_low_.set(from.velocity_out_low_.get());
    velocity_out_high_.set(from.velocity_out_high_.get());
    midi_delay_.set(from.midi_delay_.get());
    level_.set(from.level_.get());
    balance_.set(from.balance_.get());
    velocity_curve_.set(from.velocity_curve_.get());
    velocity_offset_.set(from.velocity_offset_.get());
    tone_.set(from.tone_.get());
    *low_band_ = *from.low_band_;
    *high_band_ = *from.high_band_;
    convolution_level_.set(from.convolution_level_.get());
    tuning_ = from.tuning_;
}

std::string layer_audio::get_ui_state() const {
    std::lock_guard<std::mutex> hold(ui_state_mutex_);
    return ui_state_;
}

void layer_audio::set_ui_state(std::string text) {
    std::lock_guard<std::mutex> hold(ui_state_mutex_);
    ui_state_.swap(text);
}

void layer_audio::copy_quick_edit(const layer_audio& from) {
    const automation_container items = from.get_automation();
    controls_ = from.controls_;
    for (dsp::sampler::custom_control& c : controls_) c.note_sounding = 0;
    set_automation(items);
}

} // namespace dsp::sampler
