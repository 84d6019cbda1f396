// The layer's side of automation: source values mapped through items into targets, edit
// requests applied to the layer, custom controls brought back in line with their targets, and
// the "ladc" chunk of the controller values.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
#include "fx/eq/dsp_eq_item.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {

using spin_hold = ranked_hold<ranked_spin_lock>;

// Rounding adds 0.5 and truncates towards zero.
int32_t rounded(float x) noexcept { return int32_t(x + 0.5f); }
float clamp01(float v) noexcept { return values::clamp_control(v); }
// A built-in effect answers -1 (or not a number) for a parameter it does not have.
tagged_value effect_value(float v) noexcept { return v >= 0.0f ? tagged_value::of(v) : tagged_value{}; }

constexpr int32_t arranger_modes[] = {0, 5, 6, 7, 8};
constexpr int32_t arranger_note_values[] = {-1, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                                            19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  33, 7,
                                            34, 6,  35, 5,  36, 37, 4,  38, 3,  2,  1,  0};

// A custom control may target another custom control; a cycle of such items (possible in a
// stored layer) ends here instead of recursing without end.
constexpr int32_t max_custom_depth = 8;
thread_local int32_t t_custom_depth = 0;

// "ladc" layout.
constexpr std::size_t controllers_at = 12;
constexpr std::size_t host_at = 524;
constexpr std::size_t custom_at = 1036;
constexpr std::size_t bend_at = 1612;
constexpr std::size_t old_bend_at = 1292;

void write_float(uint8_t* p, float v) noexcept { chunks::write_be32(p, std::bit_cast<uint32_t>(v)); }

// The inactive mark, and anything that is not a finite number, stands for "not set".
bool is_stored(float v) noexcept { return v != layer_audio::inactive_value && std::isfinite(v); }
float held(float v, float low) noexcept { return std::clamp(v, low, 1.0f); }

} // namespace

// ---- driving --------------------------------------------------------------------------------------

void layer_audio::drive_automation(int32_t kind, int32_t number, float value) {
    automation_.drive_source(kind, number, value, [&](const automation_item& item) { set_target_value(item, item.value); });
}

void layer_audio::reapply_controller_automation() {
    ordered_hold<ranked_ticket_lock, ranked_spin_lock> hold(layer_lock_, automation_lock_);
    reapply_controller_automation_locked();
}

void layer_audio::reapply_controller_automation_locked() {
    for (automation_item& item : automation_.items()) {
        if (item.kind != automation_item::kind_midi || item.has_flag(automation_item::flag_bypass)) continue;
        const float v = automation_.get_source_value(item.kind, item.source_number);
        if (v == automation_container::no_value) continue;
        item.value = item.map_forward(v);
        set_target_value(item, item.value);
    }
}

void layer_audio::set_target_value(const automation_item& item, float v) {
    switch (item.target_type) {
    case automation_item::target_section_insert:
        if (keygroup* s = sections_.find_by_id(item.section_id))
            s->effects().set_module_parameter(item.group_id, item.parameter, v);
        break;
    case automation_item::target_section_parameter:
        if (keygroup* s = sections_.find_by_id(item.section_id)) {
            const bool level = item.parameter == 14 || item.parameter == 16;
            const int32_t frame = block_frame();
            if (level && frame >= 0) {
                // A section's volume and pan glide from the message's frame, not from the block's
                // first: the ramps stay where they stand, the change goes to the block's level.
                const level_glides::ramps before = s->level_ramps();
                sections_.set_automation_value(item.section_id, item.parameter, v);
                const bool volume = item.parameter == 14;
                const float target = volume ? s->volume().get_target() : s->pan().get_target();
                s->set_level_ramps(before);
                record_section_level(*s, volume, target, frame, silent_before_receiving());
            } else {
                sections_.set_automation_value(item.section_id, item.parameter, v);
                if (level && silent_before_receiving()) {
                    s->volume().settle();
                    s->pan().settle();
                }
            }
            solo_recompute_ = 1;
            // Parameters 0 and 1 are the filter's frequency and resonance, which the editor
            // shows moving.
            if (item.parameter == 0 || item.parameter == 1) section_filter_changed_.store(1, std::memory_order_relaxed);
        }
        break;
    case automation_item::target_layer_value:
        if (item.group_id == 0) {
            set_layer_value(item.parameter, item.address, v);
        } else if (item.group_id == 1) {
            filter_->set_parameter(item.parameter, v);
        } else if (item.group_id == 2) {
            if (item.parameter == 6)
                set_convolution_level(float(rounded(v * 1000.0f)) * 0.1f);
            else
                convolution_->set_parameter(item.parameter, v);
        }
        break;
    case automation_item::target_custom_control:
        if (item.parameter < 0 || item.parameter >= custom_control_count || t_custom_depth >= max_custom_depth) break;
        ++t_custom_depth;
        try {
            set_custom_control_value(item.parameter, v);
            drive_automation(automation_item::kind_custom, item.parameter, v);
        } catch (...) {
            --t_custom_depth;
            throw;
        }
        --t_custom_depth;
        break;
    case automation_item::target_section_modulation:
        if (keygroup* s = sections_.find_by_id(item.section_id))
            s->modifiers().set_parameter(item.group_id, item.parameter, v);
        break;
    case automation_item::target_alternate:
        for (alternate& a : alternates_)
            if (a.get_id() == item.group_id) a.set_automation_value(item.parameter, v);
        break;
    case automation_item::target_legato:
        for (const auto& l : legatos_)
            if (l->get_id() == item.group_id) l->set_automation_value(item.parameter, v);
        break;
    case automation_item::target_layer_module:
        if (dsp_module* m = modules_.find_by_id(item.group_id)) m->set_parameter(item.parameter, v);
        break;
    case automation_item::target_zone: {
        shared_hold zones(zone_lock_);
        zones_.set_region_setting(item.group_id, item.parameter, v);
        break;
    }
    default: break;
    }
}

tagged_value layer_audio::get_automation_value(const automation_item& item) const {
    switch (item.target_type) {
    case automation_item::target_section_insert:
        if (keygroup* s = sections_.find_by_id(item.section_id)) {
            if (!s->effects().has_module_parameter(item.group_id, item.parameter)) return {};
            return tagged_value::of(s->effects().get_module_parameter(item.group_id, item.parameter));
        }
        return {};
    case automation_item::target_section_parameter:
        return sections_.get_automation_value(item.section_id, item.parameter);
    case automation_item::target_layer_value:
        if (item.group_id == 0) return get_layer_value(item.parameter, item.address);
        if (item.group_id == 1) {
            if (item.parameter < -1 || item.parameter >= filter_->get_parameter_count()) return {};
            return effect_value(filter_->get_parameter(item.parameter));
        }
        if (item.group_id == 2) {
            if (item.parameter == 6) return tagged_value::of(convolution_level_.get() / 100.0f);
            if (item.parameter < -1 || item.parameter >= convolution_->get_parameter_count()) return {};
            return effect_value(convolution_->get_parameter(item.parameter));
        }
        return {};
    case automation_item::target_custom_control:
        if (item.parameter < 0 || item.parameter >= custom_control_count) return {};
        return tagged_value::of(controls_[std::size_t(item.parameter)].value);
    case automation_item::target_section_modulation:
        if (keygroup* s = sections_.find_by_id(item.section_id)) return s->modifiers().get_parameter(item.group_id, item.parameter);
        return {};
    case automation_item::target_alternate:
        for (const alternate& a : alternates_)
            if (a.get_id() == item.group_id) return a.get_automation_value(item.parameter);
        return {};
    case automation_item::target_legato:
        for (const auto& l : legatos_)
            if (l->get_id() == item.group_id) return l->get_automation_value(item.parameter);
        return {};
    case automation_item::target_layer_module:
        if (dsp_module* m = const_cast<dsp_module_list&>(modules_).find_by_id(item.group_id))
            return m->get_parameter(item.parameter);
        return {};
    case automation_item::target_zone: {
        shared_hold zones(zone_lock_);
        const region_setting_value r = zones_.get_region_setting(item.group_id, item.parameter);
        if (r.status == 0) return {};
        return tagged_value::of(r.value);
    }
    default: return {};
    }
}

bool layer_audio::read_effect_parameter(const automation_item& item, effect_parameter_view& view) const {
    if (item.parameter < 0) return false;
    const auto of = [&](const dsp_fx_module& m) {
        if (item.parameter >= m.get_parameter_count()) return false;
        view = view_of_parameter(m, item.parameter);
        return true;
    };
    switch (item.target_type) {
    case automation_item::target_section_insert: {
        keygroup* s = sections_.find_by_id(item.section_id);
        bool read = false;
        if (s) s->effects().find_by_id(item.group_id, [&](dsp_fx_module& m) { read = of(m); });
        return read;
    }
    case automation_item::target_layer_value:
        if (item.group_id == 1) return of(*filter_);
        if (item.group_id == 2 && item.parameter != 6) return of(*convolution_);
        return false;
    default: return false;
    }
}

void layer_audio::apply_tone(float v) noexcept {
    tone_.set(float(rounded(clamp01(v) * 2000.0f)) * 0.1f - 100.0f);
    low_band_->set_gain_db(-0.09f * tone_.get());
    high_band_->set_gain_db(0.09f * tone_.get());
}

void layer_audio::set_layer_value(int32_t parameter, int32_t address, float v) {
    auto switch_bit = [&](uint32_t bit) { v == 1.0f ? set_flags(bit) : clear_flags(bit); };
    auto switch_second = [&](uint32_t bit) { second_flags_ = v == 1.0f ? second_flags_ | bit : second_flags_ & ~bit; };
    auto default_section = [&](int32_t index, float x) {
        if (default_section_ != nullptr) default_section_->set_automation_value(index, std::clamp(x, 0.0f, 1.0f));
    };
    switch (parameter) {
    case 0: {
        const float before = volume_.get_value().get_gain();
        volume_.value().set_normalized(v);
        // Inside the block the level glides from the message's frame; from another thread (the
        // GUI's) the next block retargets the ramp. A MIDI message that reaches a silent layer
        // sets the level its notes start with.
        if (const float gain = volume_.get_value().get_gain(); gain != before) {
            if (const int32_t frame = block_frame(); frame >= 0)
                layer_level_.change(level_log_, uint32_t(frame), layer_level::layer_volume, gain,
                                    silent_before_receiving());
            else
                volume_request_.store(gain, std::memory_order_relaxed);
        }
        break;
    }
    case 1: {
        const float pan = pan_.set_value_normalized(v);
        if (const int32_t frame = block_frame(); frame >= 0)
            layer_level_.change(level_log_, uint32_t(frame), layer_level::layer_pan, pan, silent_before_receiving());
        else
            pan_request_.store(pan, std::memory_order_relaxed);
        break;
    }
    case 2: tune_.set_normalized(v); break;
    case 3: apply_tone(v); break;
    case 4: level_.set_normalized(v); break;
    case 5:
    case 6:
    case 7:
    case 8: arranger_percent_[parameter - 5] = float(rounded(v * 1000.0f)) * 0.1f; break;
    case 9: switch_second(0x40); break;
    case 10: switch_second(0x80); break;
    case 11: switch_second(0x100); break;
    case 12: switch_bit(0x2000000); break;
    case 13: switch_bit(0x8000000); break;
    case 27: switch_bit(0x80000000u); break;
    case 14: default_section(3, v * 1000000.0f / 9900000.0f); break;
    case 16: default_section(7, v * 4000000.0f / 9900000.0f); break;
    case 18: default_section(11, v * 1000000.0f / 9900000.0f); break;
    case 15: default_section(5, v * 1200.0f / 1320.0f); break;
    case 17: default_section(9, v * 1200.0f / 1320.0f); break;
    case 19: balance_.set(float(rounded(v * 200.0f) - 100)); break;
    case 20: velocity_curve_.set(float(rounded(v * 200.0f) - 100)); break;
    case 21: transpose_.set(rounded(v * 120.0f) - 60); break;
    case 22: midi_delay_.set_normalized(v); break;
    case 23: velocity_offset_.set(rounded(v * 254.0f) - 127); break;
    case 24: arranger_mode_ = arranger_modes[std::clamp(rounded(clamp01(v) * 4.0f), 0, 4)]; break;
    case 25: arranger_note_value_ = arranger_note_values[std::clamp(rounded(clamp01(v) * 39.0f), 0, 39)]; break;
    case 26:
        if (v >= 1.0f) {
            for (keygroup& s : sections_)
                if (s.keyswitch_key == address) {
                    keyswitches_.press(sections_.begin(), sections_.end(), address);
                    break;
                }
        } else if (keyswitches_.release(sections_.begin(), sections_.end(), address)) {
            zone_change_count_.fetch_add(1, std::memory_order_relaxed);
        }
        break;
    default: return;
    }
    if (parameter <= 2 || parameter == 4 || (parameter >= 19 && parameter <= 22)) modified_ = 1;
}

tagged_value layer_audio::get_layer_value(int32_t parameter, int32_t address) const {
    auto bit = [](bool on) { return tagged_value::of(on ? 1.0 : 0.0); };
    // The layer section's envelope: times re-scaled from 0..9.9 s to 0..1 s (0..4 s for the
    // decay), levels from -120..+12 dB to -120..0 dB.
    auto envelope = [&](int32_t index, float scale) -> tagged_value {
        const tagged_value v = sections_.get_automation_value(keygroup::layer_section_id, index);
        if (v.tag == tagged_value::tag_none) return {};
        return tagged_value::of(clamp01(float(v.value) * scale));
    };
    auto level = [&](int32_t index) -> tagged_value {
        const tagged_value v = sections_.get_automation_value(keygroup::layer_section_id, index);
        if (v.tag == tagged_value::tag_none) return {};
        return tagged_value::of(clamp01(1.1f * clamp01(float(v.value))));
    };
    auto position = [](const int32_t* list, int32_t count, int32_t value) {
        for (int32_t i = 0; i < count; ++i)
            if (list[i] == value) return i;
        return 0;
    };
    switch (parameter) {
    case 14: return envelope(3, 9.9f);
    case 15: return level(5);
    case 16: return envelope(7, 9.9f / 4.0f);
    case 17: return level(9);
    case 18: return envelope(11, 9.9f);
    case 24: return tagged_value::of(float(position(arranger_modes, 5, arranger_mode_)) * 0.25f);
    case 25: return tagged_value::of(float(position(arranger_note_values, 40, arranger_note_value_)) / 39.0f);
    case 26: return bit(keyswitches_.get_current_key() == address);
    case 28: return tagged_value::of(get_meter_left());
    case 29: return tagged_value::of(get_meter_right());
    case 30: return tagged_value::of(std::max(get_meter_left(), get_meter_right()));
    case 0: return tagged_value::of(volume_.get_value().get_normalized());
    case 1: return tagged_value::of((pan_.get_value().get() + 100.0f) / 200.0f);
    case 2: return tagged_value::of(tune_.get_normalized());
    case 3: return tagged_value::of((tone_.get() + 100.0f) / 200.0f);
    case 4: return tagged_value::of(level_.get_normalized());
    case 5:
    case 6:
    case 7:
    case 8: return tagged_value::of(arranger_percent_[parameter - 5] / 100.0f);
    case 9: return bit((second_flags_ & 0x40) != 0);
    case 10: return bit((second_flags_ & 0x80) != 0);
    case 11: return bit((second_flags_ & 0x100) != 0);
    case 12: return bit((get_flags() & 0x2000000) != 0);
    case 13: return bit((get_flags() & 0x8000000) != 0);
    case 27: return bit((get_flags() & 0x80000000u) != 0);
    case 19: return tagged_value::of((balance_.get() + 100.0f) / 200.0f);
    case 20: return tagged_value::of((velocity_curve_.get() + 100.0f) / 200.0f);
    case 21: return tagged_value::of(float(transpose_.get() + 60) / 120.0f);
    case 22: return tagged_value::of(midi_delay_.get_normalized());
    case 23: return tagged_value::of(float(velocity_offset_.get() + 127) / 254.0f);
    default: return {};
    }
}

// ---- requests ----------------------------------------------------------------------------------------

void layer_audio::apply_automation_item(const automation_item& request) {
    spin_hold hold(automation_lock_);
    automation_item r = request;
    if (r.kind == automation_container::set_minimum || r.kind == automation_container::set_maximum) {
        const tagged_value current = get_automation_value(r);
        if (current.tag != tagged_value::tag_none) r.value = float(current.value);
    }
    const auto control = [&]() -> dsp::sampler::custom_control* {
        return r.parameter >= 0 && r.parameter < custom_control_count ? &controls_[std::size_t(r.parameter)] : nullptr;
    };
    switch (r.kind) {
    case 10:
    case 11:
        if (const automation_item* found = automation_.find(automation_item::kind_any, r))
            set_target_value(*found, r.kind == 10 ? found->minimum : found->maximum);
        break;
    case 15:
        if (auto* c = control()) c->colour = r.source_number;
        break;
    case 16:
        if (control() != nullptr) set_custom_control_note(r.parameter, r.source_number == 65535 ? -1 : r.source_number);
        break;
    case 17:
        if (control() != nullptr) toggle_custom_control_send_note(r.parameter);
        break;
    case 18:
        if (control() != nullptr) toggle_custom_control_auto_note_off(r.parameter);
        break;
    case 19: {
        // "learn" toggles: a second choice takes the control off the list.
        automation_item learn = r;
        learn.kind = 10;
        learn.group_id = 1;
        if (!remove_note_learn_target(learn)) add_note_learn_target(learn);
        break;
    }
    case 32: remove_custom_control_assignments(r.parameter); break;
    default: automation_.apply_command(r); break;
    }
    modified_ = 1;
}

// Every assignment of the target follows the value: its source takes the value that maps to it.
void layer_audio::set_automation_value(const automation_item& item, float value) {
    spin_hold hold(automation_lock_);
    feed_back_and_set_target(item, value);
}

void layer_audio::feed_back_and_set_target(const automation_item& target, float value) {
    std::array<bool, custom_control_count> fed{};
    feed_back(target, value, fed);
}

bool layer_audio::find_host_assignment(int32_t number, automation_item& found) const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    for (const automation_item& i : automation_.items()) {
        if (i.kind != automation_item::kind_host || i.source_number != number) continue;
        found = i;
        found.layer_id = id_;
        return true;
    }
    return false;
}

uint64_t layer_audio::host_assignment_digest() const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    return automation_item::host_digest(automation_.items(), uint64_t(uint32_t(id_)));
}

void layer_audio::mark_fed_host_parameters(const automation_item& target, uint8_t* marks) const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    std::array<bool, custom_control_count> fed{};
    mark_fed(target, marks, fed);
}

// The walk of feed_back, marking instead of setting.
void layer_audio::mark_fed(const automation_item& target, uint8_t* marks,
                           std::array<bool, custom_control_count>& fed) const {
    for (const automation_item& item : automation_.items()) {
        if (item.has_flag(automation_item::flag_bypass) || !item.same_target(target)) continue;
        const int32_t n = item.source_number;
        if (item.kind == automation_item::kind_host && n >= 0 && n < automation_item::source_count) {
            marks[n] = 1;
        } else if (item.kind == automation_item::kind_custom && n >= 0 && n < custom_control_count &&
                   !fed[std::size_t(n)]) {
            fed[std::size_t(n)] = true;
            automation_item control;
            control.target_type = automation_item::target_custom_control;
            control.parameter = n;
            mark_fed(control, marks, fed);
        }
    }
}

// Without a receiver (a layer outside the plug-in) nothing is fed back. A custom control that
// an item feeds is fed once per call: items that drive custom controls in a ring end there.
void layer_audio::feed_back(const automation_item& target, float x, std::array<bool, custom_control_count>& fed) {
    if (receiver_ != nullptr) {
        // The forward application below may rewrite items; walk a copy of the matching ones.
        std::vector<automation_item> matching;
        for (automation_item& item : automation_.items()) {
            if (item.has_flag(automation_item::flag_bypass) || !item.same_target(target)) continue;
            item.value = x;
            matching.push_back(item);
        }
        for (const automation_item& item : matching) {
            const float s = item.map_inverse(x);
            automation_.store_source_value(item.kind, item.source_number, s);
            switch (item.kind) {
            case automation_item::kind_custom: {
                const int32_t n = item.source_number;
                if (n < 0 || n >= custom_control_count || fed[std::size_t(n)]) break;
                fed[std::size_t(n)] = true;
                controls_[std::size_t(n)].value = s;
                automation_item control;
                control.target_type = automation_item::target_custom_control;
                control.parameter = n;
                feed_back(control, s, fed);
                break;
            }
            case automation_item::kind_midi: {
                // The controller is sent the target's value, the other items get the source's.
                const uint8_t status = uint8_t(0xB0 | (midi_channel_ < 0 ? 0 : midi_channel_ & 0x0F));
                const auto data2 = uint8_t(int32_t(clamp01(x) * 127.0f + 0.5f));
                receiver_->send_midi(midi_port_, midi::midi_message(status, uint8_t(item.source_number & 0x7F), data2, 0, 0));
                drive_automation(item.kind, item.source_number, s);
                break;
            }
            case automation_item::kind_host:
                receiver_->host_parameter_changed(item.source_number, s);
                drive_automation(item.kind, item.source_number, s);
                break;
            default: break;
            }
        }
    }
    set_target_value(target, x);
}

void layer_audio::sync_custom_controls_from_targets() {
    spin_hold hold(automation_lock_);
    for (const automation_item& item : automation_.items()) {
        if (item.has_flag(automation_item::flag_bypass) || item.kind != automation_item::kind_custom) continue;
        if (item.source_number < 0 || item.source_number >= custom_control_count) continue;
        const tagged_value current = get_automation_value(item);
        if (current.tag == tagged_value::tag_none) continue;
        controls_[std::size_t(item.source_number)].value = item.map_inverse(float(current.value));
    }
}

bool layer_audio::has_automation_assignment(int32_t kind, const automation_item& query) const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    const automation_item* found = automation_.find(kind, query);
    return found != nullptr && found->target_type != automation_item::target_none;
}

automation_container layer_audio::get_automation() const {
    return automation_container::copy_under(const_cast<ranked_spin_lock&>(automation_lock_), automation_);
}

void layer_audio::set_automation(const automation_container& items) {
    automation_container copy = items; // built before the lock, swapped under it
    {
        spin_hold hold(automation_lock_);
        std::swap(automation_, copy);
    }
    prepare_automated_section_delays();
}

// A note-on takes the lock for the learns it satisfies.
std::vector<automation_item> layer_audio::get_note_learn_items() const { return copy_under(learn_lock_, note_learns_); }

bool layer_audio::assigns_host_parameter(int32_t parameter) const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    return std::any_of(automation_.items().begin(), automation_.items().end(), [&](const automation_item& i) {
        return i.kind == automation_item::kind_host && i.source_number == parameter;
    });
}

void layer_audio::mark_host_parameters(uint8_t* marks) const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    for (const automation_item& i : automation_.items())
        if (i.kind == automation_item::kind_host && i.source_number >= 0 && i.source_number < controller_count)
            marks[i.source_number] = 1;
}

void layer_audio::drop_dangling_automation() {
    spin_hold hold(automation_lock_);
    drop_dangling_automation_locked();
}

void layer_audio::drop_dangling_automation_locked() {
    std::vector<automation_item> kept;
    for (const automation_item& i : automation_.items())
        if (get_automation_value(i).tag != tagged_value::tag_none) kept.push_back(i);
    automation_.items().swap(kept);
}

void layer_audio::convert_old_effect_items(automation_container& items) {
    for (automation_item& item : items.items()) {
        if (item.target_type != automation_item::target_section_insert) continue;
        keygroup* section = find_section(item.section_id);
        int32_t type = 0;
        if (section == nullptr || !section->effects().find_by_id(item.group_id, [&](dsp_fx_module& m) { type = m.get_type_id(); }))
            continue;
        item.convert_for_effect(type);
    }
}

// ---- custom controls and assignments ------------------------------------------------------------

void layer_audio::set_custom_control_type(int32_t index, int32_t type) {
    if (index < 0 || index >= custom_control_count) return;
    release_control_note(index);
    controls_[std::size_t(index)].send_note = type;
}

void layer_audio::set_custom_control_trigger(int32_t index, bool on) {
    if (index < 0 || index >= custom_control_count) return;
    release_control_note(index);
    controls_[std::size_t(index)].auto_note_off = on ? 1 : 0;
}

void layer_audio::add_note_learn_target(const automation_item& target) {
    push_outside_growth(learn_lock_, note_learns_, target);
}

bool layer_audio::remove_note_learn_target(const automation_item& target) {
    spin_hold hold(learn_lock_);
    const auto it = std::find_if(note_learns_.begin(), note_learns_.end(),
                                 [&](const automation_item& i) { return i.same_target(target); });
    if (it == note_learns_.end()) return false;
    note_learns_.erase(it);
    return true;
}

void layer_audio::remove_source_automation(int32_t kind, int32_t number) {
    spin_hold hold(automation_lock_);
    automation_.remove_if([&](const automation_item& i) { return i.kind == kind && i.source_number == number; });
    if (kind == automation_item::kind_custom)
        for (keygroup& s : sections_) s.disable_custom_control(number);
}

bool layer_audio::is_custom_control_assigned(int32_t index) const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    const auto& items = automation_.items();
    if (std::any_of(items.begin(), items.end(), [&](const automation_item& i) {
            return i.kind == automation_item::kind_custom && i.source_number == index;
        }))
        return true;
    return std::any_of(sections_.begin(), sections_.end(), [&](const keygroup& s) { return s.uses_custom_control(index); });
}

bool layer_audio::is_host_parameter_assigned(int32_t number) const {
    spin_hold hold(const_cast<ranked_spin_lock&>(automation_lock_));
    const auto& items = automation_.items();
    if (std::any_of(items.begin(), items.end(), [&](const automation_item& i) {
            return i.kind == automation_item::kind_host && i.source_number == number;
        }))
        return true;
    return std::any_of(sections_.begin(), sections_.end(), [&](const keygroup& s) { return s.uses_host_automation(number); });
}

void layer_audio::remove_custom_items_where(bool (*pick)(const automation_item&)) {
    spin_hold hold(automation_lock_);
    automation_.remove_if(pick);
    for (keygroup& s : sections_) s.disable_low_custom_controls();
}

void layer_audio::remove_custom_knob_assignments() {
    remove_custom_items_where([](const automation_item& i) {
        return i.kind == automation_item::kind_custom && (i.source_number & 8) == 0;
    });
}

void layer_audio::remove_custom_button_assignments() {
    remove_custom_items_where([](const automation_item& i) {
        return i.kind == automation_item::kind_custom && (i.source_number & 8) != 0;
    });
}

void layer_audio::remove_custom_knob_automation() {
    spin_hold hold(automation_lock_);
    automation_.remove_if([](const automation_item& i) {
        return i.target_type == automation_item::target_custom_control && (i.parameter & 8) == 0;
    });
}

void layer_audio::remove_custom_button_automation() {
    spin_hold hold(automation_lock_);
    automation_.remove_if([](const automation_item& i) {
        return i.target_type == automation_item::target_custom_control && (i.parameter & 8) != 0;
    });
}

void layer_audio::remove_custom_automation() {
    spin_hold hold(automation_lock_);
    automation_.remove_if([](const automation_item& i) { return i.target_type == automation_item::target_custom_control; });
}

// The other layer's items are copied under its own lock first: the two automation locks share
// a rank and are never held together.
void layer_audio::copy_layer_value_automation(const layer_audio& other) {
    if (&other == this) return;
    const automation_container theirs = other.get_automation();
    std::vector<automation_item> copied;
    for (const automation_item& i : theirs.items())
        if (i.target_type == automation_item::target_layer_value) copied.push_back(i);
    spin_hold hold(automation_lock_);
    automation_.remove_if([](const automation_item& i) { return i.target_type == automation_item::target_layer_value; });
    for (const automation_item& i : copied) automation_.add(i);
}

float layer_audio::get_pleatra_amount() const noexcept { return clamp01(convolution_level_.get() / 100.0f); }

void layer_audio::set_pleatra_amount(float amount) {
    set_convolution_level(float(int32_t(clamp01(amount) * 1000.0f + 0.5f)) * 0.1f);
}

// ---- the "ladc" chunk -----------------------------------------------------------------------------

bool layer_audio::write_controller_values(void* buffer, std::size_t capacity) const {
    if (buffer == nullptr || capacity < ladc_size) return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, ladc_size);
    chunks::store_tag(out, ladc_tag);
    chunks::write_be32(out + 4, ladc_size - 8);
    chunks::write_be32(out + 8, ladc_version);
    auto stored = [](const modifier::external_mod_source& v) { return v.is_active() ? v.get_value() : inactive_value; };
    for (std::size_t i = 0; i < 128; ++i) {
        write_float(out + controllers_at + 4 * i, stored(value_at(i)));
        write_float(out + host_at + 4 * i, stored(value_at(host_base + i)));
        write_float(out + custom_at + 4 * i, stored(value_at(custom_base + i)));
    }
    write_float(out + bend_at, stored(*bend_));
    write_float(out + bend_at + 4, stored(*wheel_));
    write_float(out + bend_at + 8, stored(*channel_pressure_));
    return true;
}

// Bounded by the version's own size. A value that is not set (the inactive mark) activates
// nothing and leaves the assignments' own values as they are: a modulation input never takes
// -2 as a value. Stored values are held to their ranges (bend -1..1, the others 0..1).
void layer_audio::read_controller_values(const chunks::chunk& stored) {
    const chunk_view view(stored);
    if (stored.get_tag() != ladc_tag || stored.get_bytes() == nullptr || !view.holds(12))
        throw err::runtime_error("not valid layer automation value data!");
    const uint32_t version = view.word(8);
    if (version != ladc_version && version != ladc_old_version)
        throw err::runtime_error("incompatible layer automation value data!");
    const bool current = version == ladc_version;
    if (!view.holds(current ? ladc_size : ladc_old_size)) throw err::runtime_error("not valid layer automation value data!");

    float controllers[128];
    float host[128];
    float custom[128];
    for (uint32_t i = 0; i < 128; ++i) {
        controllers[i] = view.float_at(uint32_t(controllers_at) + 4 * i);
        host[i] = view.float_at(uint32_t(host_at) + 4 * i);
        custom[i] = current ? view.float_at(uint32_t(custom_at) + 4 * i) : inactive_value;
    }
    const uint32_t tail = uint32_t(current ? bend_at : old_bend_at);
    const float bend = view.float_at(tail);
    const float wheel = view.float_at(tail + 4);
    const float pressure = view.float_at(tail + 8);

    // A stored value is there at once, as a value that came long ago and settled: no ramp from
    // 0 that no block would ever run on (the layer's blocks only move values changed since).
    auto enter = [](modifier::external_mod_source& v, float x) {
        if (!is_stored(x)) return;
        v.reset(held(x, 0.0f));
        v.add_point(0, held(x, 0.0f));
    };
    for (std::size_t i = 0; i < 128; ++i) {
        enter(value_at(i), controllers[i]);
        enter(value_at(host_base + i), host[i]);
        if (current) enter(value_at(custom_base + i), custom[i]);
    }
    if (is_stored(bend)) {
        bend_->reset(held(bend, -1.0f));
        bend_->add_point(0, held(bend, -1.0f));
    }
    enter(*wheel_, wheel);
    enter(*channel_pressure_, pressure);

    for (keygroup& s : sections_) {
        for (dsp_modifier& m : s.modifiers()) {
            const int32_t n = m.get_controller();
            if (n < 0 || n > 127) continue;
            float x = inactive_value;
            switch (m.get_source_kind()) {
            case source_midi_automation: x = controllers[n]; break;
            case source_host_automation: x = host[n]; break;
            case source_custom_control: x = current ? custom[n] : inactive_value; break;
            default: break;
            }
            if (is_stored(x)) m.reset_external_value(held(x, 0.0f));
        }
    }
}

} // namespace dsp::sampler
