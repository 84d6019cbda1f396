// The legato steps of the layer's note path: a note-on inside a legato definition's key range
// that follows a note of the same owner still held continues the phrase. The earlier note's
// voices fade, the definition's upward or downward target plays the new note (after a transition
// sound of the second pair, by chance), and at note-off the phrase returns to the earlier note
// when it is still held, or ends with the extra target's release sound, by chance. On a layer
// that hears every channel each channel plays its own phrases.
//
// Runs inside the layer's block with the layer lock held as reader.
#include <algorithm>

#include "engine/layer/layer_audio.h"
#include "voice/random_unit.h"

namespace dsp::sampler {

namespace {

// The legato note buffer's window: any earlier note of the owner still in the buffer counts.
constexpr int32_t phrase_window = 100000000;

// A chance in percent passes when a draw of 0..100 is not below it.
bool chance_passes(float percent) noexcept { return 100.0 * random_unit() >= double(percent); }

} // namespace

legato* layer_audio::legato_of(const keygroup& s) const noexcept {
    if ((get_flags() & flag_legato_bypassed) != 0) return nullptr;
    if (s.legato_definition != nullptr) return s.legato_definition;
    return default_section_ != nullptr ? default_section_->legato_definition : nullptr;
}

// The key plays an audio zone and lies in some definition's key range.
bool layer_audio::is_legato_candidate(uint8_t key) const noexcept {
    bool in_range = false;
    for (const auto& l : legatos_) in_range |= l->lowest_key <= key && key <= l->highest_key;
    if (!in_range) return false;
    for (const keygroup& s : sections_)
        if (!s.per_key[key].empty()) return true;
    return false;
}

legato_check layer_audio::check_legato_note_on(legato* v, const midi::held_note& note, int32_t owner,
                                               int32_t frame_offset) {
    if (v == nullptr || v->is_bypassed()) return {};
    legato_note_buffer& buffer = v->note_buffer();
    const int32_t scope = note_scope(note);
    const legato_note_buffer::note_on_result r = buffer.note_on(note, owner, frame_offset, 0, phrase_window, scope);
    const int32_t previous = r.legato ? int32_t(r.previous_note.note) : -1;
    if (previous >= 0) fade_phrase_voices(frame_offset, *v, uint8_t(previous), owner, scope);
    if (int32_t(note.note) == v->ghost_key) {
        // The ghost key ends the line and plays nothing here.
        buffer.remove_group(owner, scope);
        return {nullptr, false, -1};
    }
    if (previous < 0) return {};
    if (v->lowest_key <= previous && previous <= v->highest_key) return {v, true, previous};
    return {nullptr, false, -1};
}

// A phrase's voices were started by its owner or, along the phrase, by the definition's targets
// (sections, or the members of an alternate); each carries the section that played it.
void layer_audio::fade_phrase_voices(int32_t frame_offset, const legato& v, uint8_t key, int32_t owner,
                                     int32_t scope) {
    constexpr std::size_t capacity = 64;
    int32_t groups[capacity];
    std::size_t n = 0;
    const auto add = [&](int32_t id) {
        if (n < capacity && std::find(groups, groups + n, id) == groups + n) groups[n++] = id;
    };
    const auto add_alternate = [&](const alternate_record& record) {
        add(record.own_section->get_id());
        for (const keygroup* m : record.members) add(m->get_id());
    };
    add(owner);
    for (const alternate_record& record : alternate_sections_)
        if (record.own_section->get_id() == owner) add_alternate(record);
    for (std::size_t t = legato::target_up; t < legato::target_count; ++t) {
        performance* target = v.get_target(legato::target(t));
        if (target == nullptr) continue;
        if (!target->is_alternate()) {
            add(static_cast<keygroup*>(target)->get_id());
            continue;
        }
        for (const alternate_record& record : alternate_sections_)
            if (record.owner == target) add_alternate(record);
    }
    voices_.fade_out_for_legato(frame_offset, v, key, groups, n, scope);
}

bool layer_audio::start_legato_target(performance* target, const midi::held_note& note, int32_t frame_offset,
                                      const section_stack& stack, const legato_start& how, bool limits) {
    section_stack inner = stack;
    keygroup* limited = nullptr;
    bool started = false;
    if (target->is_alternate()) {
        alternate& a = static_cast<alternate&>(*target);
        for (const alternate_record& record : alternate_sections_)
            if (record.owner == &a) limited = record.own_section;
        if (limited == nullptr || !inner.push(limited)) return false;
        started = note_on_through_alternate(note, frame_offset, a, inner, how);
    } else {
        limited = static_cast<keygroup*>(target);
        if (!inner.push(limited)) return false;
        started = note_on_into_section(note, frame_offset, limited, inner, how);
    }
    if (started && limits) {
        apply_section_voice_limit(*limited, frame_offset);
        apply_key_voice_limit(note, *limited, frame_offset);
    }
    return started;
}

bool layer_audio::start_legato_continuation(legato* v, const midi::held_note& note, int32_t frame_offset,
                                            int32_t from_key, bool transition, const section_stack& stack) {
    if (v == nullptr || from_key < 0 || from_key == int32_t(note.note)) return false;
    performance* target = v->get_target(int32_t(note.note) > from_key ? legato::target_up : legato::target_down);
    if (target == nullptr) return false;
    start_legato_target(target, note, frame_offset, stack, legato_start{v, false, transition, false}, true);
    return true;
}

bool layer_audio::start_legato_transition(legato* v, const midi::held_note& note, int32_t frame_offset,
                                          int32_t from_key, const section_stack& stack) {
    if (v == nullptr || from_key < 0 || from_key == int32_t(note.note)) return false;
    performance* target =
        v->get_target(int32_t(note.note) > from_key ? legato::target_second_up : legato::target_second_down);
    if (target == nullptr || !chance_passes(v->chance.get())) return false;
    return start_legato_target(target, note, frame_offset, stack, legato_start{v, true, false, false}, false);
}

void layer_audio::start_legato_release(const midi::held_note& entry, legato* v, int32_t frame_offset,
                                       const section_stack& stack) {
    if (v == nullptr) return;
    performance* target = v->get_target(legato::target_extra);
    if (target == nullptr || !chance_passes(v->chance_2.get())) return;
    start_legato_target(target, entry, frame_offset, stack, legato_start{v, false, false, true}, false);
}

} // namespace dsp::sampler
