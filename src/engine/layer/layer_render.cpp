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
#include <exception>
#include <limits>
#include <utility>

#include "audio/tools/block_operations.h"
#include "base/err/exception.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_holders.h"
#include "engine/layer/level_pass.h"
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

template <class Value>
segment advance(smoothed_value<Value>& ramp, uint64_t n) noexcept {
    const float start = ramp.get_current();
    return {start, ramp.advance(n)};
}

} // namespace

// The levels of the block being rendered: the layer's own, what lies outside it (the project's
// and the layer set's volumes), the room for the curves of those that move, and the write of
// the layer's mix. on_voices: nothing with memory lies between the layer's mix and its level.
struct level_pass {
    explicit level_pass(render_buffers& scratch) noexcept : room(scratch) {}
    curve_room room;
    level_change_log* log = nullptr;
    uint32_t frames = 0;
    level_unit layer;
    segment outer{1.0f, 1.0f};
    // The outer volumes with the layer's level: the layer's mix is written with it.
    level_line layer_line;
    bool on_voices = false;
    // Whether a voice heard a level apart in the last block, and one does in this one.
    bool look_apart = false;
    bool any_apart = false;
    layer_output_target output;
    level_write layer_write;
};

// A buffer set the render writes into, whether it holds this block's audio yet, and the writes
// that what goes into it meets after it, up to the first thing with memory.
struct layer_audio::mix_target {
    memory::buffers<float>& buffers;
    bool written = false;
    std::array<const level_write*, 2> after{};
    uint8_t after_count = 0;

    void then(const level_write* w) noexcept { after[after_count++] = w; }
};

// The voices of one section into the buffer set at the level given (the first replaces unless
// the set holds audio already). True when the section had a voice there. With a path, a voice
// struck while a level on it glides hears that level apart; without one, something with memory
// lies between the voices and every level after them, and each voice hears them as they are.
bool layer_audio::render_voices(int32_t section_id, memory::buffers<float>& buffers, bool adding, uint32_t frames,
                                const level_line& level, const voice_path* path, render_buffers& scratch) {
    const audio_channel_info& layout = output_configuration_;
    const bool watch = path != nullptr && path->moves();
    // Nothing moves and no voice heard a level apart in the last block: none does in this one.
    const bool look = watch || level_pass_->look_apart;
    const segment gain = level.per_frame() ? segment{1.0f, 1.0f} : level.gain;
    const segment pan = level.per_frame() ? segment{0.0f, 0.0f} : level.pan;
    bool any = false;
    auto& list = voices_.get_list();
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
        if (look) {
            heard_level& heard = v.get_heard_level();
            if (path == nullptr) {
                heard.apart = {};
            } else if ((watch || heard.any_apart()) &&
                       render_voice_apart(v, *path, buffers.channels(), adding || any, frames, layout, level, scratch,
                                          level_pass_->room)) {
                any = true;
                level_pass_->any_apart = true;
                continue;
            }
        }
        if (adding || any) v.render(buffers.channels(), frames, layout, gain, pan, scratch, level.gain_at, level.pan_at);
        else v.render_replacing(buffers.channels(), frames, layout, gain, pan, scratch, level.gain_at, level.pan_at);
        any = true;
    }
    return any;
}

// ---- the block ---------------------------------------------------------------------------------

// An exception leaves through the dispatcher, which counts and logs it outside the audio thread;
// the lock and the busy flag are let go on the way, and the layer has written nothing.
void layer_audio::process_block(int32_t frames, render_buffers& scratch) {
    const block_entry entry(*this);
    if (!entry.admitted()) return;
    shared_hold hold(layer_lock_);
    const block_scope in_block(*this);
    // The block's level changes go to this thread's log, emptied of the layer before; what a
    // failed block's dispatch left goes.
    const level_log_scope logging(*this, &scratch.level_changes());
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

mixer::channel* layer_audio::custom_output(const keygroup& s) const noexcept {
    mixer::channel* out = s.output_channel != 0 && mixer_ != nullptr ? mixer_->find_channel(s.output_channel) : nullptr;
    return out != nullptr && out->get_kind() == mixer::channel::kind_custom ? out : nullptr;
}

// One section's voices into the target, through the section's own processing unless it is
// simple and direct. `units` are the levels the section's part takes into the target (its
// own, and its alternate's before it when that renders straight into the layer), `level`
// what they make; `outer_group` the alternate whose own processing the target goes through.
void layer_audio::render_section(keygroup& s, mix_target& target, const section_units& units, int32_t frames,
                                 render_buffers& scratch) {
    level_pass& pass = *level_pass_;
    const uint32_t n = uint32_t(frames);
    voice_path path;
    if (is_simple(s)) {
        if (s.reset_mark == 0) reset_section(s);
        if (is_direct(s)) {
            for (uint8_t i = 0; i < units.count; ++i) path.add_inside(units.unit[i]);
            for (uint8_t i = 0; i < target.after_count; ++i) path.add_write(target.after[i]);
            target.written |= render_voices(s.get_id(), target.buffers, target.written, n, units.level, &path, scratch);
            return;
        }
    }
    const uint64_t mark = pass.room.mark();
    mixer::channel* out = custom_output(s);
    // A custom channel takes the section's part at the whole level: the layer's, the
    // alternate's when it has its own processing, and the section's.
    level_line full;
    level_write own_write;
    if (out != nullptr) {
        full = pass.layer_line;
        if (units.outer_group != nullptr) full = combine(full, units.outer_group->line, n, pass.room);
        full = combine(full, units.level, n, pass.room);
        own_write = level_write::into_custom(out, pass.outer, &pass.layer, full);
        if (units.outer_group != nullptr) own_write.add(units.outer_group);
    } else {
        own_write = level_write::into_buffers(target.buffers, target.written, units.level);
    }
    for (uint8_t i = 0; i < units.count; ++i) own_write.add(units.unit[i]);
    const bool linear = is_simple(s);
    if (linear) {
        path.add_write(&own_write);
        if (out == nullptr)
            for (uint8_t i = 0; i < target.after_count; ++i) path.add_write(target.after[i]);
    }
    memory::buffers<float>& own = scratch[render_buffers::scratch_0];
    const uint32_t k = channel_count();
    if (!render_voices(s.get_id(), own, false, n, level_line{}, linear ? &path : nullptr, scratch))
        tools::clear_channels_simd(own.channels(), n, k);
    run_sends(s, true, own, frames);
    process_section(s, own, frames, scratch);
    run_sends(s, false, own, frames);
    write_section_output(own, target, units.level, full, out, frames);
    pass.room.back_to(mark);
}

// A section's result: into its own mixer channel when it names a custom one, else into the
// target (by trading memory when the target is still empty).
void layer_audio::write_section_output(memory::buffers<float>& own, mix_target& target, const level_line& level,
                                       const level_line& full, mixer::channel* out, int32_t frames) {
    const uint32_t n = uint32_t(frames);
    const uint32_t k = channel_count();
    if (out != nullptr) {
        out->write_input(own.channels(), output_configuration_, n, full.as_mix());
        const float left = Audio::tools::largest_magnitude(own.get(0), n);
        const float right = k == 2 ? Audio::tools::largest_magnitude(own.get(1), n) : left;
        raise_meters(left, right);
        return;
    }
    if (target.written) {
        mix_add_level(target.buffers.channels(), output_configuration_, own.channels(), output_configuration_, n,
                      level.as_mix());
        return;
    }
    if (level.per_frame()) apply_gain_curve(own.channels(), output_configuration_, n, level.gain_at, level.pan_at);
    else apply_gain_ramp(own.channels(), output_configuration_, n, level.gain, level.pan);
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
    return !plugin_slot_->has_plugin() && filter_->is_bypassed() && convolution_->is_bypassed() &&
           (get_flags() & layer_flag_eq_on) == 0 && is_simple(layer_section);
}

void layer_audio::record_section_level(keygroup& s, bool volume, float target, int32_t frame, bool jump) noexcept {
    if (&s == default_section_) {
        layer_level_.change(level_log_, uint32_t(frame), volume ? layer_level::section_volume : layer_level::section_pan,
                            target, jump);
        return;
    }
    s.level().change(level_log_, uint32_t(frame), volume ? 0 : 1, target, jump);
    sections_level_changed_ = true;
}

void layer_audio::hold_level_changes() noexcept {
    keygroup* layer_section = default_section_;
    if (layer_section == nullptr) layer_level_.forget_changes();
    else set_level_ramps(layer_level_.hold(level_log_, level_ramps(*layer_section), level_lengths(*layer_section)),
                         *layer_section);
    if (!sections_level_changed_) return;
    sections_level_changed_ = false;
    for (keygroup& s : sections_)
        if (&s != layer_section) s.set_level_ramps(s.level().hold(level_log_, s.level_ramps(), s.level_lengths()));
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
        layer_level_.change(level_log_, 0, layer_level::layer_volume, gain, false);
    if (const float pan = pan_request_.exchange(none_asked, std::memory_order_relaxed); !std::isnan(pan))
        layer_level_.change(level_log_, 0, layer_level::layer_pan, pan, false);
    sections_level_changed_ = false;

    // The levels: constant over the block, or a gain and a pan for every frame, their changes
    // at their own frames.
    level_pass level(scratch);
    level.log = level_log_;
    level.frames = uint32_t(n);
    struct pass_scope {
        layer_audio& layer;
        ~pass_scope() {
            // A block cut short may have left voices apart: the next looks at every one.
            layer.voices_apart_ = layer.level_pass_->any_apart || std::uncaught_exceptions() != 0;
            layer.level_pass_ = nullptr;
            layer.layer_level_.end_block();
        }
    } closing{*this};
    level_pass_ = &level;
    level.look_apart = voices_apart_;
    set_level_ramps(open_unit(level.layer, layer_level_, heard_level::layer_unit, level_log_,
                              level_ramps(*layer_section), level_lengths(*layer_section), uint32_t(n), level.room),
                    *layer_section);
    if (project_ != nullptr) level.outer = times(level.outer, {block_start_gain(*project_), block_end_gain(*project_)});
    if (layer_set_ != nullptr) level.outer = times(level.outer, {block_start_gain(*layer_set_), block_end_gain(*layer_set_)});
    level.layer_line = combine(level_line{level.outer}, level.layer.line, uint32_t(n), level.room);
    level.on_voices = level_acts_on_voices_only(*layer_section);
    level.output = {mixer_, &output_lookup_, layer_section->output_channel,
                    layer_set_ != nullptr ? index_of(*layer_set_) : mixer::layer_output_lookup::no_set, id_};
    level.layer_write.kind = level_write::into_layer;
    level.layer_write.layer = &level.output;
    level.layer_write.outer = level.outer;
    level.layer_write.add(&level.layer);
    level.layer_write.line = level.layer_line;

    if (plugin_slot_->holds_instrument()) {
        // The hosted instrument is the layer's only sound: no sections, no layer effects.
        memory::buffers<float>& mix = scratch[render_buffers::scratch_2];
        tools::clear_channels_simd(mix.channels(), n, k);
        plugin_slot_->process_replacing(mix.channels(), uint32_t(n), scratch);
        measure_and_write(frames, scratch);
        return;
    }

    mix_target layer{scratch[render_buffers::scratch_2]};
    if (level.on_voices) layer.then(&level.layer_write);
    for (const alternate_record& group : alternate_sections_) {
        keygroup& g = *group.own_section;
        const uint64_t group_mark = level.room.mark();
        level_unit own;
        g.set_level_ramps(open_unit(own, g.level(), heard_level::group_unit, level_log_, g.level_ramps(),
                                    g.level_lengths(), uint32_t(n), level.room));
        bool direct = false;
        if (is_simple(g)) {
            if (g.reset_mark == 0) reset_section(g);
            direct = is_direct(g);
        }
        if (direct) {
            for (keygroup* m : group.members) {
                const uint64_t mark = level.room.mark();
                level_unit member;
                m->set_level_ramps(open_unit(member, m->level(), heard_level::section_unit, level_log_, m->level_ramps(),
                                             m->level_lengths(), uint32_t(n), level.room));
                const section_units units{{&own, &member}, 2, combine(own.line, member.line, uint32_t(n), level.room), nullptr};
                render_section(*m, layer, units, frames, scratch);
                m->level().end_block();
                level.room.back_to(mark);
            }
            g.level().end_block();
            level.room.back_to(group_mark);
            continue;
        }
        // The alternate's mix goes through its own processing; where it has none, its level
        // (into the layer's mix, or with the layer's into a custom channel) is the next write.
        mixer::channel* out = custom_output(g);
        level_line full;
        level_write group_write;
        if (out != nullptr) {
            full = combine(level.layer_line, own.line, uint32_t(n), level.room);
            group_write = level_write::into_custom(out, level.outer, &level.layer, full);
        } else {
            group_write = level_write::into_buffers(layer.buffers, layer.written, own.line);
        }
        group_write.add(&own);
        mix_target mix{scratch[render_buffers::scratch_1]};
        if (is_simple(g)) {
            mix.then(&group_write);
            if (out == nullptr && level.on_voices) mix.then(&level.layer_write);
        }
        for (keygroup* m : group.members) {
            const uint64_t mark = level.room.mark();
            level_unit member;
            m->set_level_ramps(open_unit(member, m->level(), heard_level::section_unit, level_log_, m->level_ramps(),
                                         m->level_lengths(), uint32_t(n), level.room));
            render_section(*m, mix, section_units{{&member}, 1, member.line, &own}, frames, scratch);
            m->level().end_block();
            level.room.back_to(mark);
        }
        if (!mix.written) tools::clear_channels_simd(mix.buffers.channels(), n, k);
        run_sends(g, true, mix.buffers, frames);
        process_section(g, mix.buffers, frames, scratch);
        run_sends(g, false, mix.buffers, frames);
        write_section_output(mix.buffers, layer, own.line, full, out, frames);
        g.level().end_block();
        level.room.back_to(group_mark);
    }
    for (keygroup* s : free_sections_) {
        if (s == layer_section) continue;
        const uint64_t mark = level.room.mark();
        level_unit own;
        s->set_level_ramps(open_unit(own, s->level(), heard_level::section_unit, level_log_, s->level_ramps(),
                                     s->level_lengths(), uint32_t(n), level.room));
        render_section(*s, layer, section_units{{&own}, 1, own.line, nullptr}, frames, scratch);
        s->level().end_block();
        level.room.back_to(mark);
    }

    memory::buffers<float>& mix = layer.buffers;
    voice_path path;
    for (uint8_t i = 0; i < layer.after_count; ++i) path.add_write(layer.after[i]);
    layer.written |= render_voices(layer_section->get_id(), mix, layer.written, uint32_t(n), level_line{},
                                   level.on_voices ? &path : nullptr, scratch);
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

    measure_and_write(frames, scratch);
}

void layer_audio::measure_and_write(int32_t frames, render_buffers& scratch) {
    const uint64_t n = uint64_t(frames);
    const uint32_t k = channel_count();
    memory::buffers<float>& mix = scratch[render_buffers::scratch_2];
    const level_pass& level = *level_pass_;
    // The layer's level: with the outer volumes as one ramp while it stands; once it moves, its
    // gain per frame in place (its pan too, on a stereo layer) and the outer volumes as the
    // write's ramp, a mono layer panned frame by frame as it is written.
    mix_level write{level.layer_line.gain, level.layer_line.pan};
    const bool mono = output_configuration_.get_layout_id() == 0;
    if (level.layer.moves) {
        const level_line& own = level.layer.line;
        apply_gain_curve(mix.channels(), output_configuration_, n, own.gain_at, own.pan_at);
        write = mix_level{level.outer, {0.0f, 0.0f}, nullptr, mono ? own.pan_at : nullptr};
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
                                   id_, mix.channels(), output_configuration_, n, write);

    raise_meters(left, right);
    const float pan_start = write.balance_at != nullptr ? write.balance_at[0] : write.balances.start;
    const tools::channel_gains factors = tools::balance_gains(pan_start, write.gains.start);
    for (int side = 0; side < 2; ++side) {
        float p = meter_levels_[side].load(std::memory_order_relaxed) * (side == 0 ? factors.left : factors.right);
        if (p < 1.0f) p = 1.0f - std::pow(1.0f - p, 4.0f);
        meter_levels_[side].store(p, std::memory_order_relaxed);
    }
    for (uint32_t c = 0; c < k; ++c) {
        const float g = k == 2 ? (c == 0 ? factors.left : factors.right) : write.gains.start;
        channel_meters_[c].decay(meter_elapsed);
        channel_meters_[c].set_level(g * channel_peaks_[c]);
        channel_peaks_[c] = 0.0f;
    }
}

} // namespace dsp::sampler
