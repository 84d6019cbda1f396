// Voice preparation: one zone of one played note becomes a running voice. The note's start
// values (pitch, gain, delays, skip, envelope) are worked out once here from the zone, the
// sections the note passed and their note-time assignments; the voice then follows the live
// values of layer, sections and zone, and gets its envelopes and continuous modulators.
//
// Runs inside the layer's block with the layer lock held as reader. Every object comes from a
// pool that the project fills when the sample rate or block size is set, so a note allocates
// nothing.
#include <algorithm>
#include <cmath>

#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_holders.h"
#include "engine/layer/layer_note_sources.h"
#include "engine/layer/layer_script_calls.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/ramp_mod.h"
#include "modulation/tempo_sync_modifier.h"
#include "voice/random_unit.h"
#include "voice/voice.h"
#include "voice/voice_module_builder.h"
#include "voice/voice_preparation.h"
#include "voice/voice_sources.h"

namespace dsp::sampler {

namespace {

constexpr uint32_t layer_flag_velocity_window_curve = 0x4;
constexpr uint32_t layer_flag_select_played_zones = 0x10000000;
constexpr uint8_t note_upward = 0x80;

// What zones and section stacks hand a new voice.
class voice_sink final : public voice_source_sink {
public:
    explicit voice_sink(voice& v) noexcept : v_(v) {}
    void add_volume_source(const values::volume_dsp_base& gain) override { v_.follow_volume(gain); }
    void add_pitch_source(const values::pitch_dsp_base& ratio) override { v_.follow_pitch(ratio); }
    void add_pan_source(const values::straight_float_base& pan) override { v_.follow_pan(pan); }
    void add_filter_cutoff_modifier(std::unique_ptr<modifier::value_modifier> m) override {
        v_.get_filter().get_cutoff_modifiers().add(std::move(m));
    }
    void add_filter_resonance_modifier(std::unique_ptr<modifier::value_modifier> m) override {
        v_.get_filter().get_resonance_modifiers().add(std::move(m));
    }

private:
    voice& v_;
};

float gain_of_db(double db) noexcept {
    db = std::clamp(db, -120.0, 12.0);
    return db <= -120.0 ? 0.0f : float(std::exp2(db / 6.0));
}

// A section's start delay for one note at the sample's rate; a negative random part counts as 0.
int64_t start_delay_frames(const keygroup& s, double rate) noexcept {
    const double fixed = std::floor(double(s.start_delay.get_ms()) * rate / 1000.0 + 0.5);
    const double random = std::max(0.0, std::floor(double(s.random_start_delay.get_ms()) * rate / 1000.0 + 0.5));
    return int64_t(fixed) + int64_t(std::floor(random * random_unit()));
}

// The sum over the stack's inheritance walk: from the innermost section outwards, ending after
// the first section that does not inherit.
template <class Read>
double inherited_sum(const section_stack& stack, Read read) {
    double sum = 0.0;
    for (std::size_t i = stack.size(); i-- > 0;) {
        const volume_ahdsr& e = stack[i]->envelope();
        sum += read(e);
        if ((e.options & volume_ahdsr::option_no_inherit) != 0) break;
    }
    return sum;
}

// The fades of a voice in a legato phrase: a release sound fades at the next note; a transition
// sound holds for the delay and fades out; every other phrase voice fades in.
void add_legato_envelopes(voice& v, const legato& phrase, const legato_start& how) {
    if (how.fade_out_on_next_note) {
        modifier::envelope_shape fade;
        fade.release = uint64_t(phrase.fade_out_time.get_frames());
        v.get_volume_list().add(std::make_unique<modifier::ahdsr_mod>(fade, 0.0f, 1.0f, 0, envelope_release_on_next_note));
    }
    if (!how.fade_out_delayed)
        v.get_volume_list().add(std::make_unique<modifier::ramp_mod>(uint64_t(phrase.fade_in_time.get_frames()),
                                                                     phrase.fade_in_curve.get() / 100.0f, 0.0f, 1.0f));
    else
        v.get_volume_list().add(std::make_unique<modifier::delay_ramp_mod>(
            uint64_t(phrase.delay.get_frames()), uint64_t(phrase.fade_out_time.get_frames()), 0.0f, 1.0f, 0.0f));
}

} // namespace

std::array<audio::level_meter, 9> layer_audio::make_meters() noexcept {
    // The held peak falls across the whole scale in about two seconds of blocks.
    const audio::level_meter m(2000.0f);
    return {m, m, m, m, m, m, m, m, m};
}

float layer_audio::velocity_gain(int32_t velocity) const noexcept {
    const float depth = velocity_depth_.get();
    if (depth >= 0.0f) return 1.0f;
    float x = float(velocity) / 127.0f;
    if ((get_flags() & layer_flag_velocity_window_curve) != 0) {
        const int32_t lo = velocity_low_.get();
        const int32_t hi = velocity_high_.get();
        x = hi == lo ? 0.5f : float(velocity - lo) / float(hi - lo);
    }
    const float shaped = velocity_shape(x, velocity_depth_curve_.get() * 0.002f);
    return gain_of_db(double(depth + shaped * -depth));
}

float layer_audio::velocity_fade_gain(const zone& z, int32_t v) noexcept {
    const int32_t low = z.get_velocity_low();
    const int32_t high = z.get_velocity_high();
    if (v >= low && v <= high) return 1.0f;
    const auto fade = [](float x, float curve) { return velocity_shape(x, -curve / 100.0f); };
    const int32_t wl = z.get_fade_low();
    const int32_t wh = z.get_fade_high();
    if (v < low && v >= low - wl) return fade(float(v + 1 - (low - wl)) / float(wl + 1), z.fade_low_curve().get());
    if (v > high && v <= high + wh) return fade(float(high + wh - v + 1) / float(wh + 1), z.fade_high_curve().get());
    return 0.0f;
}

voice* layer_audio::start_zone_voice(int32_t frame_offset, zone& z, const midi::held_note& note, int32_t note_event,
                                     int32_t group, float gain, const section_stack& stack, keygroup* section,
                                     const legato_start& how) {
    zone_sample& part = z.sample();
    if (section == nullptr || !part.has_source() || stack.size() == 0) return nullptr;
    const double rate = double(sample_rate_);
    const double source_rate = double(part.get_source().get_sample_rate());
    if (source_rate <= 0.0 || rate <= 0.0) return nullptr;
    const int32_t k = note.note;
    const int32_t v = note.velocity;

    // Selection follows playing.
    if ((get_flags() & layer_flag_select_played_zones) != 0 &&
        (section->has_flag(keygroup::flag_shown) ||
         (z.get_section_id() == 0 && (get_flags() & flag_show_unsectioned) != 0))) {
        {
            shared_hold zones(zone_lock_);
            for (const zone_ptr& other : zones_) other->set_flag(zone::flag_selected, false);
        }
        z.set_flag(zone::flag_selected, true);
        selection_changed_.store(1, std::memory_order_relaxed);
    }

    // Pitch: the key against the root, then the tuning table at the note's whole pitch.
    double pitch = source_rate / rate;
    if (!z.has_flag(zone::flag_fixed_pitch)) {
        pitch *= std::exp2(double(std::clamp(k - z.get_root_key(), -120, 120)) / 12.0);
        double n = double(k) + double(tune_.get()) + double(z.pitch().get()) + double(part.pitch().get());
        if (project_ != nullptr && !tunes_by_reference_pitch(*project_)) n += double(transpose_of(*project_));
        if (layer_set_ != nullptr && !tunes_by_reference_pitch(*layer_set_)) n += double(transpose_of(*layer_set_));
        for (std::size_t i = 0; i < stack.size(); ++i) n += double(stack[i]->transpose.get());
        n = (std::abs(n) + 127.0 - std::abs(n - 127.0)) / 2.0;
        // Both neighbouring entries come from one whole table, even while the editor replaces it.
        const double t = tuning_.offset_at(n, (note.flags & note_upward) != 0);
        pitch *= std::exp2(t / 12.0);
    }
    // Reference pitch: not followed live, taken at the note.
    if (project_ != nullptr && tunes_by_reference_pitch(*project_)) pitch *= double(tuning_factor_of(*project_));
    if (layer_set_ != nullptr && tunes_by_reference_pitch(*layer_set_)) pitch *= double(tuning_factor_of(*layer_set_));

    note_time_values values;
    values.pitch_ratio = pitch;
    values.gain = double(velocity_gain(v)) * double(gain) * double(velocity_fade_gain(z, v));
    values.tempo_factor = rate / source_rate;
    int64_t skip_base = 0;
    if (!stack.start_delays_off())
        for (std::size_t i = 0; i < stack.size(); ++i) skip_base += start_delay_frames(*stack[i], source_rate);
    // A legato target starts into its sample; it waits the legato's delay while a transition
    // sound plays.
    const legato* phrase = how.definition;
    int64_t legato_delay = 0;
    if (phrase != nullptr && !how.fade_out_delayed) {
        skip_base += phrase->start_offset_frames(source_rate, random_unit());
        if (how.start_delayed) legato_delay = int64_t(phrase->delay.get_frames());
    }

    const layer_note_sources note_sources(*this);
    const note_time_note played{uint8_t(k), uint8_t(v), previous_note_ < 0 ? k : previous_note_};
    evaluate_note_time(stack, played, note_sources, values);
    if (values.vetoed) return nullptr;

    const int64_t start_delay = std::max<int64_t>(0, int64_t(values.start_delay_ms * 0.001 * rate));
    const int64_t delay = std::max<int64_t>(0, int64_t(values.delay_ms * 0.001 * rate));
    const int64_t skip = std::max<int64_t>(0, skip_base + int64_t(values.skip_ms * 0.001 * rate));
    const int64_t range = int64_t(part.get_end_frame()) - int64_t(part.get_start_frame());
    if (skip >= range) return nullptr;
    // The pools are filled off the audio thread; a note that finds them empty is dropped, not
    // made from the heap, and the shortfall is logged by the housekeeping.
    if (!voice::can_start(part)) {
        voice::refuse();
        return nullptr;
    }

    const voice_preparation_ptr prep(new voice_preparation(
        &part, z.get_play_mode(), z.has_flag(zone::flag_reverse),
        int32_t(std::min<int64_t>(start_delay + legato_delay + delay, INT32_MAX)),
        int32_t(std::min<int64_t>(skip, INT32_MAX)), float(values.gain), float(values.pan), float(values.pitch_ratio), k));
    for (std::size_t i = stack.size(); i-- > 0;) stack[i]->prepare_voice();
    if (script_ != nullptr) {
        prep->owner_zone = &z;
        script_prepare_voice(*script_, *prep);
    }
    if (prep->bypass) return nullptr;

    // Whatever a hook or script left: the range held inside the sample, the loop inside it.
    const int64_t length = part.get_source().get_length();
    const int32_t first = int32_t(std::clamp<int64_t>(prep->start_frame, 0, std::max<int64_t>(length - 1, 0)));
    const int32_t last = int32_t(std::clamp<int64_t>(prep->end_frame, int64_t(first) + 1, length));
    if (prep->loop.get_mode() != 0 && (prep->loop.get_start() < first || prep->loop.get_end() > last ||
                                       prep->loop.get_start() >= prep->loop.get_end()))
        prep->loop.set_mode(0);
    if (prep->skip < 0) prep->skip = 0;
    if (prep->skip >= last - first) return nullptr;

    voice_settings s;
    s.note = uint8_t(k);
    s.velocity = uint8_t(v);
    s.limit_key = uint8_t(k);
    s.channel = note.channel;
    s.note_event_number = note_event;
    s.group_number = group;
    s.pitch_ratio = prep->pitch;
    s.volume_gain = prep->volume;
    s.pan = std::clamp(prep->pan, -1.0f, 1.0f);
    s.rate_factor = float(source_rate / rate);
    s.filter_cutoff = float(values.filter_frequency);
    s.filter_resonance = float(values.filter_resonance);
    s.filter_sample_rate = float(rate);
    s.pre_read_seconds = pre_read_seconds_;
    s.time_offset = frame_offset;
    s.start_delay = uint64_t(std::max(prep->delay, 0));
    s.loop = prep->loop;
    s.skip = prep->skip;
    s.play_mode = prep->play_mode;
    s.reverse = prep->reverse;
    s.zone_id = z.get_id();
    s.delay_destination_frames = uint64_t(delay);
    s.filter_kind = stack.filter_type();
    s.filter_enabled = stack.filter_enabled();
    s.start_frame = first;
    s.end_frame = last;
    s.tempo_factor = float(values.tempo_factor);
    s.synthesis_flag = section->has_flag(keygroup::flag_synthesis);
    auto made = std::make_unique<voice>(s, part);
    voice& fresh = *made;

    voice_sink sink(fresh);
    fresh.follow_pitch(tune_);
    stack.add_pitch_sources(sink);
    z.add_voice_sources(sink);
    // A time-stretched sample in a tempo-synced section plays at the clock's tempo.
    if (clock_ != nullptr && part.get_elastique_mode() != 0 && section->has_flag(keygroup::flag_tempo_sync)) {
        const double bpm = std::floor(double(part.tempo().get()) * 1000.0 + 0.5) * 0.001;
        if (bpm >= 1.0) fresh.get_tempo_list().add(std::make_unique<modifier::tempo_sync_modifier>(*clock_, bpm));
    }
    stack.add_filter_modifiers(sink);
    if (phrase != nullptr) add_legato_envelopes(fresh, *phrase, how);

    // The sections' volume envelope, unless one of them has it off.
    bool has_envelope = false;
    bool envelope_off = false;
    for (std::size_t i = 0; i < stack.size(); ++i)
        envelope_off |= (stack[i]->envelope().options & volume_ahdsr::option_envelope_off) != 0;
    if (!envelope_off) {
        const auto frames_of = [&](double summed, double ms) {
            return uint64_t(std::max<int64_t>(0, std::max<int64_t>(0, int64_t(summed)) + int64_t(ms * 0.001 * rate)));
        };
        modifier::envelope_shape shape_of;
        shape_of.attack = frames_of(inherited_sum(stack, [](const volume_ahdsr& e) { return double(e.attack_time.get_frames()); }), values.attack_ms);
        shape_of.hold = frames_of(inherited_sum(stack, [](const volume_ahdsr& e) { return double(e.hold_time.get_frames()); }), values.hold_ms);
        shape_of.decay = frames_of(inherited_sum(stack, [](const volume_ahdsr& e) { return double(e.decay_time.get_frames()); }), values.decay_ms);
        shape_of.release = frames_of(inherited_sum(stack, [](const volume_ahdsr& e) { return double(e.release_time.get_frames()); }), values.release_ms);
        shape_of.sustain = frames_of(inherited_sum(stack, [](const volume_ahdsr& e) { return double(e.sustain_time.get_frames()); }), values.sustain_ms);
        const auto curve = [&](auto read) { return float(std::clamp(inherited_sum(stack, read), -100.0, 100.0) / 100.0); };
        shape_of.attack_curve = curve([](const volume_ahdsr& e) { return double(e.attack_curve.get()); });
        shape_of.decay_curve = curve([](const volume_ahdsr& e) { return double(e.decay_curve.get()); });
        shape_of.release_curve = curve([](const volume_ahdsr& e) { return double(e.release_curve.get()); });
        shape_of.hold_level = gain_of_db(inherited_sum(stack, [](const volume_ahdsr& e) { return double(e.hold_level.get()); })) *
                              float(values.hold_factor * values.envelope_intensity);
        shape_of.sustain_level = gain_of_db(inherited_sum(stack, [](const volume_ahdsr& e) { return double(e.sustain_level.get()); })) *
                                 float(values.sustain_factor * values.envelope_intensity);
        auto envelope = std::make_unique<modifier::ahdsr_mod>(shape_of, 0.0f, 1.0f, 0, 0);
        const int64_t elapsed = int64_t(frame_counter_) + frame_offset;
        if ((stack[stack.size() - 1]->envelope().options & volume_ahdsr::option_retrigger) == 0 && elapsed > 0)
            envelope->fast_forward(uint64_t(elapsed));
        fresh.get_volume_list().add(std::move(envelope));
        has_envelope = true;
    }
    has_envelope |= prep->modifiers.size() != 0;
    fresh.get_volume_list().splice(fresh.get_volume_list().end(), prep->modifiers);

    voice_module_builder::context c;
    c.modules = &modules_;
    c.stack = &stack;
    c.note = played;
    c.note_sources = &note_sources;
    c.sources = this;
    c.sample_rate = rate;
    c.time_offset = frame_offset;
    c.scope = note_scope(note);
    c.layer_held_notes = std::size_t(std::count_if(held_notes_.get_notes().begin(), held_notes_.get_notes().end(),
                                                   [&](const midi::held_note& h) { return h.belongs_to(c.scope); }));
    voice_module_builder builder(c);
    has_envelope |= wire_voice_modulation(stack, voice_wiring_note{uint8_t(k)}, *this, builder, fresh);
    if (!has_envelope) {
        // A voice never stops with a click.
        modifier::envelope_shape release;
        release.release = uint64_t(0.005 * rate);
        fresh.get_volume_list().add(std::make_unique<modifier::ahdsr_mod>(release, 0.0f, 1.0f, 0, 0));
    }
    fresh.init_start_values();
    part.count_play();
    voices_.add(std::move(made));
    return &fresh;
}

// ---- editor previews ---------------------------------------------------------------------------

void layer_audio::preview_zone(int32_t zone_id, int32_t file_kind, const std::atomic<float>* gain_factor, float gain) {
    shared_hold hold(layer_lock_);
    zone_ptr z;
    {
        shared_hold zones(zone_lock_);
        for (const zone_ptr& candidate : zones_)
            if (candidate->get_id() == zone_id) z = candidate;
    }
    if (z) preview_.play_zone(*z, file_kind, gain_factor, gain);
}

void layer_audio::preview_zone_range(int32_t zone_id, int32_t start_frame, int32_t end_frame,
                                     const std::atomic<float>* gain_factor, float gain) {
    shared_hold hold(layer_lock_);
    const zone_ptr z = get_zone_by_id(zone_id);
    if (z) preview_.play_zone_range(*z, start_frame, end_frame, 1, gain_factor, gain);
}

void layer_audio::stop_preview() {
    shared_hold hold(layer_lock_);
    preview_.stop();
}

} // namespace dsp::sampler
