#include "engine/layer/level_pass.h"

#include <algorithm>

#include "audio/tools/block_operations.h"

namespace dsp::sampler {

namespace {

namespace tools = Audio::tools;

constexpr uint32_t max_channels = 9;

bool is_unity(const level_line& l) noexcept {
    return !l.per_frame() && l.gain.start == 1.0f && l.gain.end == 1.0f && l.pan.start == 0.0f && l.pan.end == 0.0f;
}

uint32_t channels_of(const audio_channel_info& layout) noexcept {
    return uint32_t(std::clamp<int32_t>(layout.get_channel_count(), 0, int32_t(max_channels)));
}

// The line of a level as one voice hears it: its own glides' where it hears them apart.
struct heard_lines {
    std::array<const level_unit*, heard_level::unit_count> units{};
    std::array<bool, heard_level::unit_count> apart{};
    std::array<level_line, heard_level::unit_count> own{};

    const level_line& of(const level_unit& u) const noexcept { return apart[u.unit] ? own[u.unit] : u.line; }
};

// A write's level as the voice hears it, from the outer part on.
level_line heard_at(const level_write& w, const heard_lines& heard, uint32_t n, curve_room& room) noexcept {
    level_line l{w.outer, {0.0f, 0.0f}};
    for (uint8_t i = 0; i < w.unit_count; ++i) l = combine(l, heard.of(*w.units[i]), n, room);
    return l;
}

bool hears_apart(const level_write& w, const heard_lines& heard) noexcept {
    for (uint8_t i = 0; i < w.unit_count; ++i)
        if (heard.apart[w.units[i]->unit]) return true;
    return false;
}

// Both a gain and a pan for every frame (a ramp written out), or null when the room is spent.
bool spell_out(level_line& l, uint32_t n, curve_room& room) noexcept {
    if (l.per_frame()) return true;
    float* gain = room.take();
    float* pan = room.take();
    if (gain == nullptr || pan == nullptr) return false;
    for (uint32_t i = 0; i < n; ++i) {
        gain[i] = l.gain.at(i, n);
        pan[i] = l.pan.at(i, n);
    }
    l.gain_at = gain;
    l.pan_at = pan;
    return true;
}

} // namespace

level_line combine(const level_line& a, const level_line& b, uint32_t n, curve_room& room) noexcept {
    if (is_unity(a)) return b;
    if (is_unity(b)) return a;
    if (!a.per_frame() && !b.per_frame())
        return {{a.gain.start * b.gain.start, a.gain.end * b.gain.end}, {a.pan.start + b.pan.start, a.pan.end + b.pan.end}};
    float* gain = room.take();
    float* pan = room.take();
    if (gain == nullptr || pan == nullptr) {
        // No room left (never with the room the scratch keeps): the level of the first and last
        // frames, ramped.
        const uint32_t last = n > 0 ? n - 1 : 0;
        return {{a.gain_of(0, n) * b.gain_of(0, n), a.gain_of(last, n) * b.gain_of(last, n)},
                {a.pan_of(0, n) + b.pan_of(0, n), a.pan_of(last, n) + b.pan_of(last, n)}};
    }
    for (uint32_t i = 0; i < n; ++i) {
        gain[i] = a.gain_of(i, n) * b.gain_of(i, n);
        pan[i] = a.pan_of(i, n) + b.pan_of(i, n);
    }
    return {{1.0f, 1.0f}, {0.0f, 0.0f}, gain, pan};
}

level_glides::ramps open_unit(level_unit& u, level_glides& glides, heard_level::unit which, level_change_log* log,
                              const level_glides::ramps& now, const level_glides::lengths& lengths, uint32_t n,
                              curve_room& room) noexcept {
    glides.begin_block(log, now, lengths, n);
    u.unit = which;
    u.glides = &glides;
    u.moves = glides.moves();
    if (!u.moves) {
        const float gain = glides.gain_at_start(), pan = glides.pan_at_start();
        u.line = {{gain, gain}, {pan, pan}};
        return now;
    }
    float* gain = room.take();
    float* pan = room.take();
    if (gain == nullptr || pan == nullptr) {
        const float g0 = glides.gain_at_start(), p0 = glides.pan_at_start();
        const level_glides::ramps end = glides.render(nullptr, nullptr);
        u.line = {{g0, end[0].current}, {p0, p0}};
        return end;
    }
    const level_glides::ramps end = glides.render(gain, pan);
    u.line = {{1.0f, 1.0f}, {0.0f, 0.0f}, gain, pan};
    return end;
}

void level_write::write(const float* const* part, const audio_channel_info& layout, uint32_t n,
                        const mix_level& level) const noexcept {
    switch (kind) {
    case into_mix:
        if (!*mix_written) {
            tools::clear_channels_simd(mix->channels(), n, channels_of(layout));
            *mix_written = true;
        }
        mix_add_level(mix->channels(), layout, part, layout, n, level);
        break;
    case into_channel:
        if (channel != nullptr) channel->write_input(part, layout, n, level);
        break;
    case into_layer:
        if (layer != nullptr && layer->owner != nullptr)
            layer->owner->write_layer_output(*layer->lookup, layer->custom_id, layer->set_index, layer->layer_id, part,
                                             layout, n, level);
        break;
    }
}

bool voice_path::moves() const noexcept {
    for (uint8_t i = 0; i < inside_count; ++i)
        if (inside[i]->moves) return true;
    for (uint8_t i = 0; i < write_count; ++i)
        for (uint8_t j = 0; j < writes[i]->unit_count; ++j)
            if (writes[i]->units[j]->moves) return true;
    return false;
}

bool voice_path::holds(heard_level::unit u) const noexcept {
    for (uint8_t i = 0; i < inside_count; ++i)
        if (inside[i]->unit == u) return true;
    for (uint8_t i = 0; i < write_count; ++i)
        for (uint8_t j = 0; j < writes[i]->unit_count; ++j)
            if (writes[i]->units[j]->unit == u) return true;
    return false;
}

bool render_voice_apart(voice& v, const voice_path& path, float* const* into, bool adding, uint32_t n,
                        const audio_channel_info& layout, const level_line& inside, render_buffers& scratch,
                        curve_room& room) {
    heard_level& heard = v.get_heard_level();
    heard_lines lines;
    const auto note = [&lines](const level_unit* u) { lines.units[u->unit] = u; };
    for (uint8_t i = 0; i < path.inside_count; ++i) note(path.inside[i]);
    for (uint8_t i = 0; i < path.write_count; ++i)
        for (uint8_t j = 0; j < path.writes[i]->unit_count; ++j) note(path.writes[i]->units[j]);

    // Which levels the voice hears apart, and from which of their changes on.
    const uint64_t first = v.get_frames_until_start();
    const bool starting = v.is_alive() && !v.has_sounded() && v.get_play_mode() != voice::mode_note_off && first < n;
    std::array<int64_t, heard_level::unit_count> after{};
    bool any = false;
    for (std::size_t k = 0; k < heard_level::unit_count; ++k) {
        const level_unit* u = lines.units[k];
        after[k] = -2;
        if (u == nullptr) {
            // What lies after something with memory is heard as it is.
            heard.apart[k] = false;
            continue;
        }
        const auto which = heard_level::unit(k);
        if (heard.apart[k]) after[k] = -1;
        else if (starting && u->moves && u->glides->start_apart(heard.of(which), uint32_t(first))) after[k] = int64_t(first);
        any = any || after[k] != -2;
    }
    if (!any) return false;

    const uint64_t mark = room.mark();
    for (std::size_t k = 0; k < heard_level::unit_count; ++k) {
        if (after[k] == -2) continue;
        float* gain = room.take();
        float* pan = room.take();
        if (gain == nullptr || pan == nullptr) {
            // No room (never with the room the scratch keeps): the voice hears the levels as they are.
            room.back_to(mark);
            heard.apart = {};
            return false;
        }
        heard.apart[k] = lines.units[k]->glides->render_apart(heard.of(heard_level::unit(k)), after[k], gain, pan);
        lines.apart[k] = true;
        lines.own[k] = {{1.0f, 1.0f}, {0.0f, 0.0f}, gain, pan};
    }

    level_line at = inside;
    if (path.inside_count != 0) {
        at = lines.of(*path.inside[0]);
        for (uint8_t i = 1; i < path.inside_count; ++i) at = combine(at, lines.of(*path.inside[i]), n, room);
    }
    memory::buffers<float>& part = scratch[render_buffers::level_voice];
    const value_ramp::segment unit_gain{1.0f, 1.0f}, no_pan{0.0f, 0.0f};
    v.render_replacing(part.channels(), n, layout, at.per_frame() ? unit_gain : at.gain, at.per_frame() ? no_pan : at.pan,
                       scratch, at.gain_at, at.pan_at);
    const uint32_t k = channels_of(layout);
    if (adding) {
        for (uint32_t c = 0; c < k; ++c)
            if (into[c] != nullptr) tools::add_simd(into[c], part.get(c), n);
    } else {
        tools::copy_channels_simd(into, part.channels(), n, k);
    }

    // Each write takes the part at the voice's own level less the part at the level it gives the
    // buffer; the next write finds the part at the voice's own level.
    float* const* carried = part.channels();
    for (uint8_t i = 0; i < path.write_count; ++i) {
        const level_write& w = *path.writes[i];
        bool later = false;
        for (uint8_t j = i + 1; j < path.write_count; ++j) later = later || hears_apart(*path.writes[j], lines);
        if (!hears_apart(w, lines) && !later) continue;
        const uint64_t here = room.mark();
        level_line own = heard_at(w, lines, n, room);
        if (hears_apart(w, lines)) {
            w.write(carried, layout, n, own.as_mix());
            float* less = room.take();
            if (less != nullptr) {
                for (uint32_t f = 0; f < n; ++f) less[f] = -w.line.gain_of(f, n);
                w.write(carried, layout, n, mix_level{w.line.gain, w.line.pan, less, w.line.pan_at});
            }
        }
        if (later) {
            memory::buffers<float>& next = scratch[render_buffers::level_mix];
            if (carried != next.channels()) tools::copy_channels_simd(next.channels(), carried, n, k);
            if (spell_out(own, n, room)) apply_gain_curve(next.channels(), layout, n, own.gain_at, own.pan_at);
            carried = next.channels();
        }
        room.back_to(here);
    }
    room.back_to(mark);
    return true;
}

} // namespace dsp::sampler
