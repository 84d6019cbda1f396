#include "voice/keygroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "modulation/external_value_modifiers.h"
#include "voice/random_unit.h"
#include "voice/voice_sources.h"

namespace dsp::sampler {

namespace {

// Destination of the assignments that move the sample start.
constexpr int32_t destination_skip = 4;
constexpr uint32_t direction_bits = keygroup::flag_upwards_only | keygroup::flag_downwards_only;
constexpr uint32_t hand_bits = keygroup::flag_right_hand | keygroup::flag_left_hand;
constexpr int32_t filter_type_max = 8;

// The cutoff's control value: the fourth root spreads the low frequencies over the knob.
float cutoff_control(float hz) noexcept { return float(std::pow((hz - 100.0f) / 19900.0f, 0.25f)); }

float unit(float x) noexcept { return values::clamp_control(x); }

} // namespace

performance::~performance() = default;

// ---- construction ----

keygroup::keygroup(const keygroup_settings& s)
    : name_(s.name), id_(s.id), owner_alternate_(s.owner_alternate), flags_(s.flags),
      volume_(gain_ramp_init(s.volume_db, 40.0f, ramp_rate)),
      pan_(values::straight_float<-100, 100, 1>(s.pan), 0.0f, ramp_frames),
      cutoff_(values::straight_float<100, 20000, 1>(s.cutoff_hz), 1.0f, ramp_frames),
      resonance_(values::straight_float<0, 100, 10>(s.resonance), 0.0f, ramp_frames),
      cutoff_source_(new modifier::external_mod_source(filter_source_ramp, true, 1.0f)),
      resonance_source_(new modifier::external_mod_source(filter_source_ramp, true, 0.0f)) {
    polyphony.set(s.polyphony);
    voices_per_key.set(s.voices_per_key);
    polyphony_fade.set(s.polyphony_fade_ms);
    voices_per_key_fade.set(s.voices_per_key_fade_ms);
    start_delay.set(s.start_delay_ms);
    random_start_delay.set(s.random_start_delay_ms);
    transpose.set(s.transpose);
    output_delay.set(s.output_delay_ms);
    for (int i = 0; i < 4; ++i) sends[i] = section_send(s.sends[i]);
    set_filter_type(s.filter_type);
    // Ramps start at rest on the given values.
    pan_ = decltype(pan_)(pan_.get_value(), pan_.get_value().get() / 100.0f, ramp_frames);
    const float cutoff = cutoff_control(cutoff_.get_value().get());
    cutoff_ = decltype(cutoff_)(cutoff_.get_value(), cutoff, ramp_frames);
    const float resonance = resonance_.get_value().get() / 100.0f;
    resonance_ = decltype(resonance_)(resonance_.get_value(), resonance, ramp_frames);
    cutoff_source_->reset(cutoff);
    resonance_source_->reset(resonance);
    output_channel = s.output_channel;
    keyswitch_key = s.keyswitch_key;
    keyswitch_mode = s.keyswitch_mode;
    prepare_output_delay();
}

keygroup::keygroup(const keygroup& o)
    : performance(o), polyphony(o.polyphony), polyphony_fade(o.polyphony_fade), voices_per_key(o.voices_per_key),
      voices_per_key_fade(o.voices_per_key_fade), start_delay(o.start_delay),
      random_start_delay(o.random_start_delay), transpose(o.transpose), output_delay(o.output_delay),
      output_channel(o.output_channel), keyswitch_key(o.keyswitch_key), keyswitch_mode(o.keyswitch_mode),
      file_path(o.file_path), file_url(o.file_url), filter_block_word(o.filter_block_word), name_(o.name_), id_(o.id_),
      owner_alternate_(o.owner_alternate_), envelope_(o.envelope_), flags_(o.flags_), volume_(o.volume_),
      pan_(o.pan_), filter_type_(o.filter_type_), cutoff_(o.cutoff_), resonance_(o.resonance_),
      cutoff_source_(new modifier::external_mod_source(filter_source_ramp, true, o.cutoff_source_->get_value())),
      resonance_source_(
          new modifier::external_mod_source(filter_source_ramp, true, o.resonance_source_->get_value())) {
    copy_placement(o.placement_);
    copy_modifier_list(o.modifiers_);
    for (int i = 0; i < 4; ++i) sends[i] = o.sends[i];
    std::copy(std::begin(o.filter_block_values), std::end(o.filter_block_values), filter_block_values);
    prepare_output_delay();
}

keygroup::keygroup(keygroup& other, const fx_load_context& context) : keygroup(static_cast<const keygroup&>(other)) {
    const uint32_t size = other.effects_.get_chunk_size();
    std::vector<uint8_t> stored(size);
    // The chain may change between the size and the save: a chain that no longer fits is
    // not copied rather than copied in part.
    if (size < chunks::raw_chunk_header::header_size || !other.effects_.save_chunk(stored.data(), size)) return;
    const uint64_t payload = size - chunks::raw_chunk_header::header_size;
    auto* data = new memory::heap_data(payload, payload);
    std::memcpy(data->get_mutable_data(), stored.data() + chunks::raw_chunk_header::header_size, payload);
    effects_.load_chunk(chunks::chunk(chunks::load_tag(stored.data()), data), context);
}

keygroup::~keygroup() = default;

std::unique_ptr<keygroup> keygroup::make_layer_section(const std::string& name) {
    keygroup_settings s;
    s.name = name;
    s.id = layer_section_id;
    s.owner_alternate = -1;
    s.flags = layer_section_flags;
    return std::make_unique<keygroup>(s);
}

void keygroup::copy_placement(const section_placement& other) noexcept { placement_ = other; }

void keygroup::copy_modifier_list(const dsp_modifier_list& other) {
    modifiers_.set_name(other.get_name());
    for (const dsp_modifier& m : other) modifiers_.add(std::make_unique<dsp_modifier>(m));
}

// ---- flags ----

int32_t keygroup::get_play_direction() const noexcept {
    switch (flags_ & direction_bits) {
    case flag_upwards_only: return direction_up;
    case flag_downwards_only: return direction_down;
    default: return direction_both;
    }
}

void keygroup::set_play_direction(int32_t mode) noexcept {
    if (mode == direction_up) flags_ = (flags_ & ~direction_bits) | flag_upwards_only;
    else if (mode == direction_down) flags_ = (flags_ & ~direction_bits) | flag_downwards_only;
    else if (mode == direction_both) flags_.fetch_and(~direction_bits);
}

int32_t keygroup::get_hand_mode() const noexcept {
    switch (flags_ & hand_bits) {
    case flag_left_hand: return hand_left;
    case flag_right_hand: return hand_right;
    default: return hand_both;
    }
}

void keygroup::set_hand_mode(int32_t mode) noexcept {
    if (mode == hand_right) flags_ = (flags_ & ~hand_bits) | flag_right_hand;
    else if (mode == hand_left) flags_ = (flags_ & ~hand_bits) | flag_left_hand;
    else if (mode == hand_both) flags_.fetch_and(~hand_bits);
}

// ---- smoothed settings ----

void keygroup::set_volume_db(float db) noexcept {
    volume_.value().set(db);
    volume_.set_target(volume_.get_value().get_gain());
}

void keygroup::set_pan(float pan) noexcept {
    pan_.value().set(pan);
    pan_.set_target(pan_.get_value().get() / 100.0f);
}

void keygroup::set_filter_type(int32_t type) noexcept { filter_type_ = std::clamp(type, 0, filter_type_max); }

void keygroup::set_cutoff(float hz) noexcept {
    cutoff_.value().set(hz);
    cutoff_.set_target(cutoff_control(cutoff_.get_value().get()));
}

void keygroup::set_cutoff_normalized(float n) noexcept {
    cutoff_.value().set_normalized(unit(n));
    cutoff_.set_target(cutoff_control(cutoff_.get_value().get()));
}

void keygroup::set_resonance(float r) noexcept {
    resonance_.value().set(r);
    resonance_.set_target(resonance_.get_value().get() / 100.0f);
}

// ---- start delays ----

std::pair<int32_t, int32_t> keygroup::get_start_delay_range(float sample_rate) const noexcept {
    const int32_t s = int32_t(start_delay.get_ms());
    const int32_t r = int32_t(float(s) + random_start_delay.get_ms());
    int32_t low = std::min(s, r);
    int32_t high = std::max(s, r);
    for (const dsp_modifier& m : modifiers_) {
        if (m.get_destination() != destination_skip) continue;
        const int32_t a = int32_t(m.get_lower());
        const int32_t b = int32_t(m.get_upper());
        low += std::min(a, b);
        high += std::max(a, b);
    }
    const float frames_per_ms = sample_rate * 0.001f;
    return {int32_t(float(low) * frames_per_ms), int32_t(float(high) * frames_per_ms)};
}

int64_t keygroup::draw_start_delay_frames() const noexcept {
    // From the times: the delays may be negative, which frame counts cannot say.
    const double frames_per_ms = double(start_delay.get_sample_rate()) * 0.001;
    const int64_t fixed = int64_t(double(start_delay.get_ms()) * frames_per_ms);
    const int64_t random = int64_t(double(random_start_delay.get_ms()) * frames_per_ms);
    return fixed + int64_t(std::floor(double(random) * random_unit()));
}

// ---- automation ----

tagged_value keygroup::get_automation_value(int32_t index) const noexcept {
    const volume_ahdsr& e = envelope_;
    auto curve = [](const values::straight_float<-100, 100, 10>& k) { return (k.get() + 100.0f) / 200.0f; };
    float v;
    switch (index) {
    case 0: v = (get_cutoff() - 100.0f) / 19900.0f; break;
    case 1: v = get_resonance() / 100.0f; break;
    case 2: v = float(polyphony.get() - 1) / 1024.0f; break;
    case 3: v = e.attack_time.get_normalized(); break;
    case 4: v = curve(e.attack_curve); break;
    case 5: v = (e.hold_level.get_db() + 120.0f) / 132.0f; break;
    case 6: v = e.hold_time.get_normalized(); break;
    case 7: v = e.decay_time.get_normalized(); break;
    case 8: v = curve(e.decay_curve); break;
    case 9: v = (e.sustain_level.get_db() + 120.0f) / 132.0f; break;
    case 10: v = e.sustain_time.get_normalized(); break;
    case 11: v = e.release_time.get_normalized(); break;
    case 12: v = curve(e.release_curve); break;
    case 13: v = start_delay.get_normalized(); break;
    case 14: v = (volume_.get_value().get_db() + 120.0f) / 132.0f; break;
    case 15: v = (transpose.get_semitones() + 60.0f) / 120.0f; break;
    case 16: v = (pan_.get_value().get() + 100.0f) / 200.0f; break;
    case 17: v = polyphony_fade.get_normalized(); break;
    case 18: v = float(voices_per_key.get() - 1) / 1024.0f; break;
    case 19: v = voices_per_key_fade.get_normalized(); break;
    case 20: v = output_delay.get_normalized(); break;
    case 21: v = has_flag(flag_mute) ? 1.0f : 0.0f; break;
    case 22: v = has_flag(flag_filter_on) ? 1.0f : 0.0f; break;
    case 23: v = (e.options & volume_ahdsr::option_envelope_off) ? 1.0f : 0.0f; break;
    case 24: v = float(filter_type_) * 0.125f; break;
    default: return {};
    }
    return tagged_value::of(v);
}

void keygroup::set_automation_value(int32_t index, float value) noexcept {
    const float n = unit(value);
    volume_ahdsr& e = envelope_;
    switch (index) {
    case 0: set_cutoff_normalized(n); break;
    case 1: resonance_.set_percent_normalized(n); break;
    case 2: polyphony.set_normalized(n); break;
    case 3: e.attack_time.set_normalized(n); break;
    case 4: e.attack_curve.set_normalized(n); break;
    case 5: e.hold_level.set_normalized(n); break;
    case 6: e.hold_time.set_normalized(n); break;
    case 7: e.decay_time.set_normalized(n); break;
    case 8: e.decay_curve.set_normalized(n); break;
    case 9: e.sustain_level.set_normalized(n); break;
    case 10: e.sustain_time.set_normalized(n); break;
    case 11: e.release_time.set_normalized(n); break;
    case 12: e.release_curve.set_normalized(n); break;
    case 13: start_delay.set_normalized(n); break;
    case 14:
        volume_.value().set_normalized(n);
        volume_.set_target(volume_.get_value().get_gain());
        break;
    case 15: transpose.set_normalized(n); break;
    case 16: pan_.set_normalized(n); break;
    case 17: polyphony_fade.set_normalized(n); break;
    case 18: voices_per_key.set_normalized(n); break;
    case 19: voices_per_key_fade.set_normalized(n); break;
    case 20:
        // Maybe inside the block: only the length moves here.
        output_delay.set_normalized(n);
        delay_line_.set_delay(output_delay.get_frames());
        break;
    // Switches: only exactly 1 sets them.
    case 21: set_flag(flag_mute, n == 1.0f); break;
    case 22: set_flag(flag_filter_on, n == 1.0f); break;
    case 23:
        e.options = n == 1.0f ? (e.options | volume_ahdsr::option_envelope_off)
                              : (e.options & ~volume_ahdsr::option_envelope_off);
        break;
    case 24: filter_type_ = int32_t(n * 8.0f + 0.5f); break;
    default: break;
    }
}

void keygroup::prepare_output_delay(bool always) noexcept {
    delay_line_.set_channels(output_delay_channels);
    const uint64_t frames = output_delay.get_frames();
    // A ring made at a lower rate grows for this one; a larger one is kept.
    const uint64_t longest = values::time_frames_base::frames_of(output_delay.get_maximum(), output_delay.get_sample_rate());
    if (always || frames != 0 || delay_line_.get_reserved_frames() != 0)
        delay_line_.reserve(longest, output_delay_channels);
    delay_line_.set_delay(frames);
}

// ---- effects and modulation ----

void keygroup::clear_effect_modulation() { effects_.clear_all_modifiers(); }

void keygroup::release_effect_data() {
    effects_.for_each_module([](dsp_fx_module& m) { m.release_data(); });
}

void keygroup::reload_effect_data(quendel::filez::audio_load_context* context) {
    effects_.for_each_module([context](dsp_fx_module& m) { m.reload_data(context); });
}

bool keygroup::uses_custom_control(int32_t number) const noexcept {
    return modifiers_.has_enabled_custom_control_source(number);
}

bool keygroup::uses_host_automation(int32_t number) const noexcept {
    return modifiers_.has_enabled_host_automation_source(number);
}

void keygroup::disable_low_custom_controls() noexcept { modifiers_.switch_off_custom_controls_up_to_7(); }

void keygroup::disable_custom_control(int32_t number) noexcept { modifiers_.switch_off_custom_control(number); }

int32_t keygroup::add_modifier(std::unique_ptr<dsp_modifier> modifier) {
    // Read from a chunk at the default rate, say: its frequencies and ramp follow the section's.
    if (modifier->get_sample_rate() != get_sample_rate()) modifier->set_sample_rate(get_sample_rate());
    const int32_t id = modifier->get_id();
    modifiers_.add(std::move(modifier));
    return id;
}

namespace {

template <class List, class Pick>
void erase_if(List& list, Pick pick) {
    for (auto it = list.begin(); it != list.end();) it = pick(*it) ? list.erase(it) : std::next(it);
}

} // namespace

void keygroup::remove_marked_modifiers() {
    erase_if(modifiers_,
             [](const dsp_modifier& m) { return m.has_flag(modifier_selected) && !m.has_flag(modifier_permanent); });
}

void keygroup::keep_flagged_modifiers() {
    erase_if(modifiers_, [](const dsp_modifier& m) { return !m.has_flag(modifier_permanent); });
    effects_.clear_all_modifiers();
}

void keygroup::set_modifier_min(int32_t id, float n) noexcept {
    if (dsp_modifier* m = modifiers_.find_by_id(id)) m->set_lower_normalized(n);
}

void keygroup::set_modifier_max(int32_t id, float n) noexcept {
    if (dsp_modifier* m = modifiers_.find_by_id(id)) m->set_upper_normalized(n);
}

void keygroup::set_modifier_source(int32_t id, int32_t kind, int32_t number) noexcept {
    dsp_modifier* m = modifiers_.find_by_id(id);
    if (!m || m->has_flag(modifier_locked)) return;
    // The assignment drops its custom curve itself when the kind becomes pitchbend.
    m->set_source_kind(kind);
    m->set_controller(number);
}

void keygroup::set_modifier_destination(int32_t id, int32_t kind, int32_t object_id, int32_t parameter_index) {
    dsp_modifier* m = modifiers_.find_by_id(id);
    if (!m || m->has_flag(modifier_locked)) return;
    m->set_destination(kind);
    m->set_destination_object_id(object_id);
    m->set_destination_parameter_index(parameter_index);
}

std::unique_ptr<modifier::value_modifier> keygroup::make_cutoff_modifier() const {
    return std::make_unique<modifier::external_linear_value_modifier>(
        cutoff_source_, modifier::linear_mapping{1.0f, 0.0f, 0.0f}, modifier::status_constant);
}

std::unique_ptr<modifier::value_modifier> keygroup::make_resonance_modifier() const {
    return std::make_unique<modifier::external_linear_value_modifier>(
        resonance_source_, modifier::linear_mapping{1.0f, 0.0f, 0.0f}, modifier::status_constant);
}

void keygroup::set_sample_rate(float sample_rate) {
    for (values::time_frames_base* t : {static_cast<values::time_frames_base*>(&polyphony_fade),
                                        static_cast<values::time_frames_base*>(&voices_per_key_fade),
                                        static_cast<values::time_frames_base*>(&start_delay),
                                        static_cast<values::time_frames_base*>(&random_start_delay),
                                        static_cast<values::time_frames_base*>(&output_delay)})
        t->set_sample_rate(sample_rate);
    envelope_.set_sample_rate(sample_rate);
    for (section_placement::output& o : placement_.outputs) o.delay.set_sample_rate(sample_rate);
    for (dsp_modifier& m : modifiers_) m.set_sample_rate(sample_rate);
    prepare_output_delay();
    effects_.set_sample_rate(sample_rate);
}

// ---- the list ----

keygroup* keygroups::find_by_id(int32_t id) const noexcept {
    for (const keygroup& k : *this)
        if (k.get_id() == id) return const_cast<keygroup*>(&k);
    return nullptr;
}

bool keygroups::has_hand_sections() const noexcept {
    for (const keygroup& k : *this)
        if (k.get_hand_mode() != keygroup::hand_both) return true;
    return false;
}

tagged_value keygroups::get_automation_value(int32_t id, int32_t index) const noexcept {
    const keygroup* k = find_by_id(id);
    return k ? k->get_automation_value(index) : tagged_value{};
}

void keygroups::set_automation_value(int32_t id, int32_t index, float value) noexcept {
    if (keygroup* k = find_by_id(id)) k->set_automation_value(index, value);
}

namespace {

bool is_alternate_section(const keygroup& k) noexcept { return k.get_owner_alternate() != 0 && k.get_id() != -1; }

} // namespace

void keygroups::select_alternate_sections() noexcept {
    for (keygroup& k : *this)
        if (is_alternate_section(k)) k.set_flag(keygroup::flag_edit_selected, true);
}

void keygroups::deselect_alternate_sections() noexcept {
    for (keygroup& k : *this)
        if (is_alternate_section(k)) k.set_flag(keygroup::flag_edit_selected, false);
}

void keygroups::select_ordinary_sections() noexcept {
    for (keygroup& k : *this)
        if (k.get_owner_alternate() == 0) k.set_flag(keygroup::flag_edit_selected, true);
}

void keygroups::deselect_free_sections() noexcept {
    for (keygroup& k : *this)
        if (k.get_owner_alternate() == 0) k.set_flag(keygroup::flag_edit_selected, false);
}

void keygroups::remove_orphan_alternate_sections(const int32_t* alternate_ids, std::size_t count) {
    erase_if(*this, [&](const keygroup& k) {
        return is_alternate_section(k) &&
               std::find(alternate_ids, alternate_ids + count, k.get_owner_alternate()) == alternate_ids + count;
    });
}

void keygroups::refresh_modifiers() noexcept {
    for (keygroup& k : *this) {
        if (k.is_layer_section()) continue;
        for (dsp_modifier& m : k.modifiers()) {
            if (m.get_value_kind() != kind_intensity) continue;
            m.set_upper(m.get_upper());
            m.set_lower(m.get_lower());
        }
    }
}

// ---- the section stack ----

bool section_stack::push(keygroup* section) noexcept {
    if (count_ == capacity) return false;
    entries_[count_++] = section;
    return true;
}

const keygroup* section_stack::filter_owner() const noexcept {
    if (count_ == 0) return nullptr;
    for (std::size_t i = count_ - 1; i >= 1; --i)
        if (entries_[i]->has_flag(keygroup::flag_own_filter)) return entries_[i];
    return entries_[0];
}

bool section_stack::filter_enabled() const noexcept {
    const keygroup* k = filter_owner();
    return k && k->has_flag(keygroup::flag_filter_on);
}

int32_t section_stack::filter_type() const noexcept {
    const keygroup* k = filter_owner();
    return k ? k->get_filter_type() : 0;
}

bool section_stack::start_delays_off() const noexcept {
    for (std::size_t i = 0; i < count_; ++i)
        if (entries_[i]->has_flag(keygroup::flag_no_start_delays)) return true;
    return false;
}

void section_stack::add_filter_modifiers(voice_source_sink& voice) const {
    for (std::size_t i = count_; i-- > 0;) {
        const keygroup& k = *entries_[i];
        if (k.has_flag(keygroup::flag_filter_on)) {
            voice.add_filter_cutoff_modifier(k.make_cutoff_modifier());
            voice.add_filter_resonance_modifier(k.make_resonance_modifier());
        }
        if (k.has_flag(keygroup::flag_own_filter)) break;
    }
}

void section_stack::add_pitch_sources(voice_source_sink& voice) const {
    for (std::size_t i = 0; i < count_; ++i) voice.add_pitch_source(entries_[i]->transpose);
}

} // namespace dsp::sampler
