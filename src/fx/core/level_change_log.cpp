#include "fx/core/level_change_log.h"

namespace dsp::sampler {

namespace {

// Entries beyond those of the frames, so that a glide whose first change comes when the frames'
// room is spent still keeps it.
constexpr uint64_t spare_entries = 256;

} // namespace

void level_change::then(float target, bool jump) noexcept {
    if (jump) {
        stands = true;
        stand = target;
        glides = false;
        restarts = false;
    } else if (!glides) {
        glides = true;
        to = target;
        restarts = false;
    } else {
        // Two targets at one frame: the glide sets out from where the frame found it.
        restarts = restarts || target != to;
        to = target;
    }
}

void level_change::before(float target, bool jump) noexcept {
    // A stand makes what came before it no matter.
    if (stands) return;
    if (!glides) {
        then(target, jump);
        return;
    }
    if (jump) {
        stands = true;
        stand = target;
    } else {
        restarts = restarts || target != to;
    }
}

void level_change_log::resize(uint64_t frames) {
    const uint64_t wanted = uint64_t(entries_per_frame) * (frames + 1) + spare_entries;
    if (entries_.size() < wanted) entries_.resize(wanted);
}

void level_change_log::own(chain& c) const noexcept {
    if (c.log == this && c.serial == serial_) return;
    c = chain{this, serial_, level_change::none, level_change::none};
}

uint32_t level_change_log::make(uint32_t frame) noexcept {
    if (count_ >= entries_.size()) return level_change::none;
    level_change& e = entries_[count_];
    e = level_change{};
    e.frame = frame;
    return count_++;
}

void level_change_log::add(chain& c, uint32_t frame, float target, bool jump) noexcept {
    own(c);
    if (c.tail != level_change::none && entries_[c.tail].frame == frame) {
        entries_[c.tail].then(target, jump);
        return;
    }
    // The frames' room is for glides that have an entry already; the spare, for those that have none.
    const bool room = count_ + spare_entries < entries_.size() || (c.head == level_change::none && count_ < entries_.size());
    if (c.tail == level_change::none || entries_[c.tail].frame < frame) {
        const uint32_t made = room ? make(frame) : level_change::none;
        if (made == level_change::none) {
            if (c.tail != level_change::none) entries_[c.tail].then(target, jump);
            return;
        }
        entries_[made].then(target, jump);
        (c.tail != level_change::none ? entries_[c.tail].next : c.head) = made;
        c.tail = made;
        return;
    }
    // Before the chain's last frame (a value set outside a message, at the block's first frame).
    uint32_t previous = level_change::none;
    uint32_t at = c.head;
    while (at != level_change::none && entries_[at].frame < frame) {
        previous = at;
        at = entries_[at].next;
    }
    if (at != level_change::none && entries_[at].frame == frame) {
        entries_[at].then(target, jump);
        return;
    }
    const uint32_t made = room ? make(frame) : level_change::none;
    if (made == level_change::none) {
        if (previous != level_change::none) entries_[previous].then(target, jump);
        else entries_[at].before(target, jump);
        return;
    }
    entries_[made].then(target, jump);
    entries_[made].next = at;
    (previous != level_change::none ? entries_[previous].next : c.head) = made;
}

void level_change_log::add_first(chain& c, float target, bool jump) noexcept {
    own(c);
    if (c.head != level_change::none && entries_[c.head].frame == 0) {
        entries_[c.head].before(target, jump);
        return;
    }
    const uint32_t made = make(0);
    if (made == level_change::none) {
        if (c.head != level_change::none) entries_[c.head].before(target, jump);
        return;
    }
    entries_[made].then(target, jump);
    entries_[made].next = c.head;
    c.head = made;
    if (c.tail == level_change::none) c.tail = made;
}

} // namespace dsp::sampler
