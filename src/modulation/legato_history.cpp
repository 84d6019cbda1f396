#include "modulation/legato_history.h"

namespace dsp::sampler {

namespace {

// How long before `now` an entry started, on the wrapping 32-bit time base.
int32_t distance(int32_t now, int32_t then) noexcept { return int32_t(uint32_t(now) - uint32_t(then)); }

} // namespace

legato_history::note_on_result legato_history::note_on(const midi::held_note& note, int32_t group_id, int32_t time,
                                                       int32_t min_distance, int32_t max_distance, int32_t scope) {
    const int32_t now = on_time_base(time);
    // The most recent entry of the group; on equal distances the later one in the array.
    std::size_t chosen = entries_.size();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].group_id != group_id || !entries_[i].note.belongs_to(scope)) continue;
        if (chosen == entries_.size() || distance(now, entries_[i].time) <= distance(now, entries_[chosen].time))
            chosen = i;
    }

    note_on_result result;
    result.accepted = true;
    if (chosen != entries_.size()) {
        legato_history_entry& previous = entries_[chosen];
        const int32_t d = distance(now, previous.time);
        if (min_distance <= d && d < max_distance) {
            previous.state = (previous.state & ~uint32_t(legato_history_entry::chained | legato_history_entry::sounding)) |
                             legato_history_entry::chained;
            result.legato = true;
            result.previous_note = previous.note;
            result.previous_state = previous.state;
            result.previous_group_id = previous.group_id;
            result.previous_time = previous.time;
            entries_.insert(entries_.begin() + std::ptrdiff_t(chosen) + 1,
                            {note, legato_history_entry::chained | legato_history_entry::sounding, group_id, now});
            return result;
        }
        if (!(previous.state & legato_history_entry::chained)) entries_.erase(entries_.begin() + std::ptrdiff_t(chosen));
    }
    entries_.push_back({note, legato_history_entry::sounding, group_id, now});
    result.previous_state = legato_history_entry::sounding;
    return result;
}

const legato_history_entry* legato_history::note_off(const midi::held_note& note, int32_t group_id, int32_t time,
                                                     int32_t scope) {
    const auto in_group = [&](const legato_history_entry& e) { return e.group_id == group_id && e.note.belongs_to(scope); };
    std::size_t found = 0;
    while (found < entries_.size() && !(entries_[found].note.note == note.note && in_group(entries_[found])))
        ++found;
    if (found == entries_.size()) return nullptr;
    const auto at = entries_.begin() + std::ptrdiff_t(found);
    // A later note took over: this one leaves quietly.
    if (!(at->state & legato_history_entry::sounding)) {
        entries_.erase(at);
        return nullptr;
    }
    for (std::size_t i = found; i-- > 0;) {
        legato_history_entry& earlier = entries_[i];
        if (!in_group(earlier)) continue;
        entries_.erase(at); // only later entries move, so `earlier` stays where it is
        if (earlier.state & legato_history_entry::sounding) return nullptr;
        earlier.state |= legato_history_entry::sounding;
        earlier.time = on_time_base(time);
        return &earlier;
    }
    last_removed_ = *at;
    entries_.erase(at);
    last_removed_.state |= legato_history_entry::ended;
    return &last_removed_;
}

void legato_history::remove_group(int32_t group_id, int32_t scope) noexcept {
    std::erase_if(entries_,
                  [group_id, scope](const legato_history_entry& e) { return e.group_id == group_id && e.note.belongs_to(scope); });
}

} // namespace dsp::sampler
