// The layer's block: its MIDI and controller input brought up to date, its notes dispatched,
// then the render: the sections' voices grouped through the alternates' own sections, each
// section's processing (insert chain, delay, sends, own output), the layer section with the
// layer's EQ, filter, convolution reverb and plug-in slot, the peaks and meters, and the write
// into the layer's mixer channel.
//
// Three buffer sets of the thread's scratch carry the render: the section scratch, the group
// mix and the layer mix. The first writer into a set replaces, and a processed section scratch
// becomes its target by trading buffer memory instead of copying.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/tools/block_operations.h"
#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_holders.h"
#include "engine/mixer/mixer.h"
#include "fx/core/layout_mixing.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/core/render_buffers.h"
#include "fx/eq/dsp_eq_item.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace dsp::sampler {

namespace {

using segment = value_ramp::segment;
namespace tools = Audio::tools;

constexpr uint32_t layer_flag_eq_on = 0x80000000u;
constexpr uint32_t max_channels = 9;
constexpr float meter_elapsed = 33.0f;

segment times(segment a, segment b) noexcept { return {a.start * b.start, a.end * b.end}; }
segment plus(segment a, segment b) noexcept { return {a.start + b.start, a.end + b.end}; }

segment advance(gain_ramp& ramp, uint64_t n) noexcept {
    const float start = ramp.get_current();
    return {start, ramp.advance(n)};
}

template <class Value>
segment advance(smoothed_value<Value>& ramp, uint64_t n) noexcept {
    const float start = ramp.get_current();
    return {start, ramp.advance(n)};
}

} // namespace

// The layer's level over the block: constant (moves clear), or a gain and a pan per frame. Where
// nothing but the level lies between the voices and the layer's output (on_voices), a voice
// that hears a level of its own renders in `voice`, takes its level there, and gathers in `mix`,
// which joins the layer's mix after the layer's level.
struct level_pass {
    layer_level* level = nullptr;
    bool moves = false;
    bool on_voices = false;
    const float* gain = nullptr;
    const float* pan = nullptr;
    float* own_gain = nullptr;
    float* own_pan = nullptr;
    float* combined_gain = nullptr;
    float* combined_pan = nullptr;
    // The pan where the block leaves it.
    float pan_end = 0.0f;
    memory::buffers<float>* voice = nullptr;
    memory::buffers<float>* mix = nullptr;
    bool mixed = false;
};

namespace {

// Whether a voice hears a level of its own in this block: the changes it is to take (those after
// the frame given, -1 for every one); none (-2) when it hears the layer's.
constexpr int64_t hears_the_layer = -2;
int64_t own_level_from(voice& v, uint32_t frames, const layer_level& level) noexcept {
    heard_level& heard = v.get_heard_level();
    if (heard.apart) return -1;
    if (!v.is_alive() || v.has_sounded() || v.get_play_mode() == voice::mode_note_off) return hears_the_layer;
    const uint64_t first = v.get_frames_until_start();
    if (first >= frames) return hears_the_layer;
    return level.start_apart(heard, uint32_t(first)) ? int64_t(first) : hears_the_layer;
}

// A voice at its own level: rendered alone, scaled by its gain and pan per frame, and gathered.
void render_apart(voice& v, int64_t after, uint32_t frames, const audio_channel_info& layout, segment gain,
                  segment pan, render_buffers& scratch, level_pass& apart) {
    memory::buffers<float>& own = *apart.voice;
    v.render_replacing(own.channels(), frames, layout, gain, pan, scratch);
    apart.level->render_apart(v.get_heard_level(), after, apart.own_gain, apart.own_pan);
    apply_gain_curve(own.channels(), layout, frames, apart.own_gain, apart.own_pan);
    const uint32_t k = uint32_t(std::clamp<int32_t>(layout.get_channel_count(), 0, int32_t(max_channels)));
    if (apart.mixed) {
        for (uint32_t c = 0; c < k; ++c) tools::add_simd(apart.mix->get(c), own.get(c), frames);
    } else {
        tools::copy_channels_simd(apart.mix->channels(), own.channels(), frames, k);
        apart.mixed = true;
    }
}

// The voices of one section into the buffer set with the gain and pan pairs: the first replaces
// unless the set holds audio already. True when the section had a voice there. With `apart`,
// the set is the layer's mix, and a voice that hears a level of its own goes there instead.
bool render_voices(active_voices_ex& voices, int32_t section_id, memory::buffers<float>& buffers, bool adding,
                   uint32_t frames, const audio_channel_info& layout, segment gain, segment pan,
                   render_buffers& scratch, level_pass* apart = nullptr) {
    bool any = false;
    auto& list = voices.get_list();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // While this voice renders, the next one's sample frames are fetched (its own memory came
        // the round before), and the one after it (its node came the round before that).
        if (const auto ahead = std::next(it); ahead != list.end()) {
            ahead->prefetch_reads(frames);
            if (const auto after = std::next(ahead); after != list.end()) {
                after->prefetch();
                __builtin_prefetch(after.link()->next);
            }
        }
        voice& v = *it;
        if (v.get_group_number() != section_id) continue;
        if (apart != nullptr) {
            if (const int64_t after = own_level_from(v, frames, *apart->level); after != hears_the_layer) {
                render_apart(v, after, frames, layout, gain, pan, scratch, *apart);
                continue;
            }
        }
        // Wherever the voice renders otherwise, it hears the layer's level.
        v.get_heard_level().apart = false;
        if (adding || any) v.render(buffers.channels(), frames, layout, gain, pan, scratch);
        else v.render_replacing(buffers.channels(), frames, layout, gain, pan, scratch);
        any = true;
    }
    return any;
}

} // namespace

// A buffer set the render writes into, and whether it holds this block's audio yet; for the
// layer's mix, where the voices that hear a level of their own go.
struct layer_audio::mix_target {
    memory::buffers<float>& buffers;
    bool written = false;
    level_pass* apart = nullptr;
};

// ---- the block ---------------------------------------------------------------------------------

// An exception leaves through the dispatcher, which counts and logs it outside the audio thread;
// the lock and the busy flag are let go on the way, and the layer has written nothing.
void layer_audio::process_block(int32_t frames, render_buffers& scratch) {
    const block_entry entry(*this);
    if (!entry.admitted()) return;
    shared_hold hold(layer_lock_);
    const block_scope in_block(*this);
    // What a failed block's dispatch left.
    layer_level_.forget_changes();
    begin_controller_block();
    drive_deferred_controllers();
    if (solo_recompute_ != 0) {
        solo_recompute_ = 0;
        update_solo_state();
    }
    route_pending(frames);
    for (dsp_module& m : modules_) m.begin_block();
    process_midi_players();
    dispatch_pending(frames);
    advance_midi_clock(frames);
    publish_held_keys();
    for (const auto& l : legatos_) l->note_buffer().advance(frames);
    apply_host_parameters(0);
    take_outside_touches();
    end_controller_block(frames);
    render_block(frames, scratch);
    frame_counter_ += frames;
    for (dsp_module& m : modules_) {
        m.end_block(frames);
        m.move_phrase_start(frames);
    }
    note_events_.end_block(frames);
    for (alternate& a : alternates_) a.advance_timers(frames);
    voices_.publish_snapshot();
}

void layer_audio::update_solo_state() {
    shared_hold zones(zone_lock_);
    any_zone_soloed_ = std::any_of(zones_.begin(), zones_.end(), [](const zone_ptr& z) { return z->has_flag(zone::flag_solo); }) ? 1 : 0;
}

void layer_audio::update_section_effects_flag() {
    section_effects_ = 0;
    for (keygroup& s : sections_)
        if (!s.has_flag(keygroup::flag_no_insert_effects) && s.effects().size() != 0) section_effects_ = 1;
}

// ---- sections ------------------------------------------------------------------------------------

bool layer_audio::is_simple(keygroup& s) {
    return (s.has_flag(keygroup::flag_no_insert_effects) || !s.effects().has_active_module()) &&
           s.output_delay_line().get_delay() == 0;
}

bool layer_audio::is_direct(keygroup& s) {
    for (int i = 0; i < 2; ++i)
        if (s.sends[i].channel_id != 0 && (s.sends[i].flags & section_send::flag_off) == 0) return false;
    return s.output_channel == 0;
}

void layer_audio::reset_section(keygroup& s) {
    s.reset_mark = 1;
    s.effects().reset_all();
}

void layer_audio::process_section(keygroup& s, memory::buffers<float>& buffers, int32_t frames, render_buffers& scratch) {
    s.reset_mark = 0;
    if (!s.has_flag(keygroup::flag_no_insert_effects)) s.effects().process(buffers.channels(), uint32_t(frames), scratch);
    audio::delay_line& delay = s.output_delay_line();
    if (delay.get_delay() != 0)
        delay.process(buffers.channels(), uint64_t(frames), uint32_t(output_configuration_.get_channel_count()));
}

void layer_audio::run_sends(keygroup& s, bool pre_effects, const memory::buffers<float>& buffers, int32_t frames) {
    if (mixer_ == nullptr) return;
    for (int i = 0; i < 2; ++i) {
        section_send& send = s.sends[i];
        if (send.channel_id == 0 || (send.flags & section_send::flag_off) != 0) continue;
        if (((send.flags & section_send::flag_pre_effects) != 0) != pre_effects) continue;
        mixer::channel* bus = mixer_->find_channel(send.channel_id);
        if (bus == nullptr) continue;
        send.ramp.set_target(send.level.get_gain());
        const segment level = advance(send.ramp, uint64_t(frames));
        bus->write_input(buffers.channels(), output_configuration_, uint64_t(frames), level, {0.0f, 0.0f});
    }
}

// One section's voices into the target, through the section's own processing unless it is
// simple and direct.
void layer_audio::render_section(keygroup& s, mix_target& target, segment target_gain, segment target_pan,
                                 segment full_gain, segment full_pan, int32_t frames, render_buffers& scratch) {
    const uint32_t n = uint32_t(frames);
    if (is_simple(s)) {
        if (s.reset_mark == 0) reset_section(s);
        if (is_direct(s)) {
            target.written |= render_voices(voices_, s.get_id(), target.buffers, target.written, n,
                                            output_configuration_, target_gain, target_pan, scratch, target.apart);
            return;
        }
    }
    memory::buffers<float>& own = scratch[render_buffers::scratch_0];
    const uint32_t k = channel_count();
    if (!render_voices(voices_, s.get_id(), own, false, n, output_configuration_, {1.0f, 1.0f}, {0.0f, 0.0f}, scratch))
        tools::clear_channels_simd(own.channels(), n, k);
    run_sends(s, true, own, frames);
    process_section(s, own, frames, scratch);
    run_sends(s, false, own, frames);
    write_section_output(s, own, target, target_gain, target_pan, full_gain, full_pan, frames);
}

// A section's result: into its own mixer channel when it names a custom one, else into the
// target (by trading memory when the target is still empty).
void layer_audio::write_section_output(keygroup& s, memory::buffers<float>& own, mix_target& target, segment target_gain,
                                       segment target_pan, segment full_gain, segment full_pan, int32_t frames) {
    const uint32_t n = uint32_t(frames);
    const uint32_t k = channel_count();
    mixer::channel* out = s.output_channel != 0 && mixer_ != nullptr ? mixer_->find_channel(s.output_channel) : nullptr;
    if (out != nullptr && out->get_kind() == mixer::channel::kind_custom) {
        if (level_pass_ != nullptr && level_pass_->moves) {
            // The layer's level per frame with the section's own pairs, then the write as it is.
            const level_pass& level = *level_pass_;
            for (uint32_t i = 0; i < n; ++i) {
                const float x = float(i) / float(n);
                level.combined_gain[i] = level.gain[i] * (full_gain.start + (full_gain.end - full_gain.start) * x);
                level.combined_pan[i] = level.pan[i] + full_pan.start + (full_pan.end - full_pan.start) * x;
            }
            apply_gain_curve(own.channels(), output_configuration_, n, level.combined_gain, level.combined_pan);
            full_gain = {1.0f, 1.0f};
            // A mono layer pans as it is written: its pan moves from the block's start to its end.
            full_pan = output_configuration_.get_layout_id() == 0
                           ? segment{level.pan[0] + full_pan.start, level.pan_end + full_pan.end}
                           : segment{0.0f, 0.0f};
        }
        out->write_input(own.channels(), output_configuration_, n, full_gain, full_pan);
        const float left = Audio::tools::largest_magnitude(own.get(0), n);
        const float right = k == 2 ? Audio::tools::largest_magnitude(own.get(1), n) : left;
        raise_meters(left, right);
        return;
    }
    if (target.written) {
        mix_add_ramp(target.buffers.channels(), output_configuration_, own.channels(), output_configuration_, n,
                     target_gain, target_pan);
        return;
    }
    apply_gain_ramp(own.channels(), output_configuration_, n, target_gain, target_pan);
    std::swap(own, target.buffers);
    target.written = true;
}

uint32_t layer_audio::channel_count() const noexcept {
    return uint32_t(std::clamp<int32_t>(output_configuration_.get_channel_count(), 1, int32_t(max_channels)));
}

// ---- the render ------------------------------------------------------------------------------------

std::size_t layer_audio::voices_to_render() const noexcept {
    const std::size_t voices = std::size_t(std::max(voices_.get_active_count(), 0));
    return effects_rendered_.load(std::memory_order_relaxed) ? voices + effect_voices : voices;
}

// ---- the level ------------------------------------------------------------------------------------

layer_level::ramps layer_audio::level_ramps(const keygroup& layer_section) const noexcept {
    return {volume_.glide(), layer_section.volume().glide(), pan_.glide(), layer_section.pan().glide()};
}

layer_level::lengths layer_audio::level_lengths(const keygroup& layer_section) const noexcept {
    return {volume_.get_ramp_length(), layer_section.volume().get_ramp_length(), pan_.get_ramp_length(),
            layer_section.pan().get_ramp_length()};
}

void layer_audio::set_level_ramps(const layer_level::ramps& g, keygroup& layer_section) noexcept {
    volume_.set_glide(g[layer_level::layer_volume]);
    layer_section.volume().set_glide(g[layer_level::section_volume]);
    pan_.set_glide(g[layer_level::layer_pan]);
    layer_section.pan().set_glide(g[layer_level::section_pan]);
}

bool layer_audio::level_acts_on_voices_only(keygroup& layer_section) {
    if (plugin_slot_->has_plugin() || !filter_->is_bypassed() || !convolution_->is_bypassed() ||
        (get_flags() & layer_flag_eq_on) != 0 || !is_simple(layer_section))
        return false;
    for (const section_send& send : layer_section.sends)
        if (send.channel_id != 0 && (send.flags & section_send::flag_off) == 0) return false;
    return true;
}

void layer_audio::hold_level_changes() noexcept {
    keygroup* layer_section = default_section_;
    if (layer_section == nullptr) return layer_level_.forget_changes();
    set_level_ramps(layer_level_.hold(level_ramps(*layer_section), level_lengths(*layer_section)), *layer_section);
}

void layer_audio::render_block(int32_t frames, render_buffers& scratch) {
    meter_levels_[0].store(0.0f, std::memory_order_relaxed);
    meter_levels_[1].store(0.0f, std::memory_order_relaxed);
    effects_rendered_.store(false, std::memory_order_relaxed);
    if (is_disabled() || frames <= 0) return hold_level_changes();
    // A reverb that is on rings on after the last zone has gone.
    if (zones_.empty() && section_effects_ == 0 && !plugin_slot_->has_plugin() && convolution_->is_bypassed())
        return hold_level_changes();
    effects_rendered_.store(section_effects_ != 0 || plugin_slot_->has_plugin() || !convolution_->is_bypassed() ||
                                !filter_->is_bypassed() || (get_flags() & layer_flag_eq_on) != 0,
                            std::memory_order_relaxed);
    keygroup* layer_section = default_section_;
    if (layer_section == nullptr)
        throw err::runtime_error("No layer section avail! maybe you loaded an incompatible layer?");
    const uint64_t n = uint64_t(frames);
    const uint32_t k = channel_count();

    constexpr float none_asked = std::numeric_limits<float>::quiet_NaN();
    if (const float gain = volume_request_.exchange(none_asked, std::memory_order_relaxed); !std::isnan(gain))
        layer_level_.change(0, layer_level::layer_volume, gain, false);
    if (const float pan = pan_request_.exchange(none_asked, std::memory_order_relaxed); !std::isnan(pan))
        layer_level_.change(0, layer_level::layer_pan, pan, false);

    // The layer's level: constant over the block, or a gain and a pan for every frame, its
    // changes at their own frames.
    level_pass level;
    level.level = &layer_level_;
    layer_level_.begin_block(level_ramps(*layer_section), level_lengths(*layer_section), uint32_t(n));
    level.moves = layer_level_.moves();
    const layer_level::ramps at_start = level_ramps(*layer_section);
    if (level.moves) {
        memory::buffers<float>& curves = scratch[render_buffers::level_curves];
        float* gain = curves.get(0);
        float* pan = curves.get(1);
        const layer_level::ramps at_end = layer_level_.render(gain, pan);
        set_level_ramps(at_end, *layer_section);
        level.gain = gain;
        level.pan = pan;
        level.own_gain = curves.get(2);
        level.own_pan = curves.get(3);
        level.combined_gain = curves.get(4);
        level.combined_pan = curves.get(5);
        level.pan_end = layer_level_.pan_at_end();
        level.on_voices = level_acts_on_voices_only(*layer_section);
        level.voice = &scratch[render_buffers::level_voice];
        level.mix = &scratch[render_buffers::level_mix];
    }
    struct pass_scope {
        layer_audio& layer;
        ~pass_scope() {
            layer.level_pass_ = nullptr;
            layer.layer_level_.end_block();
        }
    } closing{*this};
    level_pass_ = &level;

    // The project's and the layer set's volume over the block; then, unless it moves, the level.
    segment outer{1.0f, 1.0f};
    if (project_ != nullptr) outer = times(outer, {block_start_gain(*project_), block_end_gain(*project_)});
    if (layer_set_ != nullptr) outer = times(outer, {block_start_gain(*layer_set_), block_end_gain(*layer_set_)});
    segment layer_gain = outer;
    segment layer_pan{0.0f, 0.0f};
    if (!level.moves) {
        const float volume = at_start[layer_level::layer_volume].current;
        segment chain{volume, volume};
        if (project_ != nullptr) chain = times(chain, {block_start_gain(*project_), block_end_gain(*project_)});
        if (layer_set_ != nullptr) chain = times(chain, {block_start_gain(*layer_set_), block_end_gain(*layer_set_)});
        const float section_volume = at_start[layer_level::section_volume].current;
        layer_gain = times(chain, {section_volume, section_volume});
        const float pan = at_start[layer_level::layer_pan].current, section_pan = at_start[layer_level::section_pan].current;
        layer_pan = plus({pan, pan}, {section_pan, section_pan});
    }

    if (plugin_slot_->holds_instrument()) {
        // The hosted instrument is the layer's only sound: no sections, no layer effects.
        memory::buffers<float>& mix = scratch[render_buffers::scratch_2];
        tools::clear_channels_simd(mix.channels(), n, k);
        plugin_slot_->process_replacing(mix.channels(), uint32_t(n), scratch);
        if (level.moves)
            for (uint32_t c = 0; c < k; ++c)
                for (uint64_t i = 0; i < n; ++i) mix.get(c)[i] *= level.gain[i];
        if (layer_gain.start != 1.0f || layer_gain.end != 1.0f)
            for (uint32_t c = 0; c < k; ++c) tools::scale_ramp_simd(mix.get(c), n, layer_gain.start, layer_gain.end);
        measure_and_write(frames, scratch, layer_gain, layer_pan);
        return;
    }

    mix_target layer{scratch[render_buffers::scratch_2]};
    if (level.moves && level.on_voices) layer.apart = &level;
    for (const alternate_record& group : alternate_sections_) {
        keygroup& g = *group.own_section;
        const segment g_gain = advance(g.volume(), n);
        const segment g_pan = advance(g.pan(), n);
        bool direct = false;
        if (is_simple(g)) {
            if (g.reset_mark == 0) reset_section(g);
            direct = is_direct(g);
        }
        if (direct) {
            for (keygroup* m : group.members) {
                const segment m_gain = advance(m->volume(), n);
                const segment m_pan = advance(m->pan(), n);
                render_section(*m, layer, times(g_gain, m_gain), plus(g_pan, m_pan), times(layer_gain, times(g_gain, m_gain)),
                               plus(layer_pan, plus(g_pan, m_pan)), frames, scratch);
            }
            continue;
        }
        mix_target mix{scratch[render_buffers::scratch_1]};
        for (keygroup* m : group.members) {
            const segment m_gain = advance(m->volume(), n);
            const segment m_pan = advance(m->pan(), n);
            render_section(*m, mix, m_gain, m_pan, times(layer_gain, times(g_gain, m_gain)),
                           plus(layer_pan, plus(g_pan, m_pan)), frames, scratch);
        }
        if (!mix.written) tools::clear_channels_simd(mix.buffers.channels(), n, k);
        run_sends(g, true, mix.buffers, frames);
        process_section(g, mix.buffers, frames, scratch);
        run_sends(g, false, mix.buffers, frames);
        write_section_output(g, mix.buffers, layer, g_gain, g_pan, times(layer_gain, g_gain), plus(layer_pan, g_pan),
                             frames);
    }
    for (keygroup* s : free_sections_) {
        if (s == layer_section) continue;
        const segment s_gain = advance(s->volume(), n);
        const segment s_pan = advance(s->pan(), n);
        render_section(*s, layer, s_gain, s_pan, times(layer_gain, s_gain), plus(layer_pan, s_pan), frames, scratch);
    }

    memory::buffers<float>& mix = layer.buffers;
    layer.written |= render_voices(voices_, layer_section->get_id(), mix, layer.written, uint32_t(n),
                                   output_configuration_, {1.0f, 1.0f}, {0.0f, 0.0f}, scratch, layer.apart);
    if (!layer.written) tools::clear_channels_simd(mix.channels(), n, k);
    run_sends(*layer_section, true, mix, frames);
    process_section(*layer_section, mix, frames, scratch);
    if ((get_flags() & layer_flag_eq_on) != 0) {
        low_band_->process(mix.channels(), uint32_t(n), k, scratch);
        high_band_->process(mix.channels(), uint32_t(n), k, scratch);
    }
    if (!filter_->is_bypassed()) filter_->process_replacing(mix.channels(), uint32_t(n), scratch);
    if (!convolution_->is_bypassed()) convolution_->process_replacing(mix.channels(), uint32_t(n), scratch);
    run_sends(*layer_section, false, mix, frames);
    if (plugin_slot_->has_plugin()) plugin_slot_->process_replacing(mix.channels(), uint32_t(n), scratch);
    voices_.remove_finished();

    measure_and_write(frames, scratch, layer_gain, layer_pan);
}

void layer_audio::measure_and_write(int32_t frames, render_buffers& scratch, segment gain, segment pan) {
    const uint64_t n = uint64_t(frames);
    const uint32_t k = channel_count();
    memory::buffers<float>& mix = scratch[render_buffers::scratch_2];
    if (level_pass_ != nullptr && level_pass_->moves) {
        // The level per frame in place, then the voices at levels of their own; gain and pan
        // hold the rest (a mono layer pans as it is written, from the block's start to its end).
        const level_pass& level = *level_pass_;
        apply_gain_curve(mix.channels(), output_configuration_, n, level.gain, level.pan);
        if (level.mixed)
            for (uint32_t c = 0; c < k; ++c) tools::add_simd(mix.get(c), level.mix->get(c), n);
        if (output_configuration_.get_layout_id() == 0) pan = plus(pan, {level.pan[0], level.pan_end});
    }
    float all = 0.0f;
    for (uint32_t c = 0; c < k; ++c) {
        channel_peaks_[c] = Audio::tools::largest_magnitude(mix.get(c), n);
        all = std::max(all, channel_peaks_[c]);
    }
    float left = channel_peaks_[0];
    float right = k == 2 ? channel_peaks_[1] : channel_peaks_[0];
    if (k > 2) left = right = all;

    // The section's custom channel, else the layer's own: found and written in one hold of the
    // mixer's lock.
    if ((left != 0.0f || right != 0.0f) && mixer_ != nullptr)
        mixer_->write_layer_output(output_lookup_, default_section_->output_channel,
                                   layer_set_ != nullptr ? index_of(*layer_set_) : mixer::layer_output_lookup::no_set,
                                   id_, mix.channels(), output_configuration_, n, gain, pan);

    raise_meters(left, right);
    const tools::channel_gains factors = tools::balance_gains(pan.start, gain.start);
    for (int side = 0; side < 2; ++side) {
        float p = meter_levels_[side].load(std::memory_order_relaxed) * (side == 0 ? factors.left : factors.right);
        if (p < 1.0f) p = 1.0f - std::pow(1.0f - p, 4.0f);
        meter_levels_[side].store(p, std::memory_order_relaxed);
    }
    for (uint32_t c = 0; c < k; ++c) {
        const float g = k == 2 ? (c == 0 ? factors.left : factors.right) : gain.start;
        channel_meters_[c].decay(meter_elapsed);
        channel_meters_[c].set_level(g * channel_peaks_[c]);
        channel_peaks_[c] = 0.0f;
    }
}

} // namespace dsp::sampler
