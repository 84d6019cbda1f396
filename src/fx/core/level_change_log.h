#pragma once
// The changes a layer's block makes to its levels (the layer's and its sections' volumes and
// pans), each at its frame, until the block's render turns them into a gain and a pan per
// frame. One log belongs to each rendering thread (render_buffers) and serves the layer whose
// block runs there; it is emptied when the next layer's block begins.
//
// Each glide's changes form a chain of the log's entries in frame order, and the changes of one
// frame are taken together into one entry as they come (a stand, then a glide), so that a
// glide holds at most one entry for each frame: a stream of changes, however dense, needs no
// more room than the block has frames. The log holds room for entries_per_frame of them for
// each frame of the largest block; past that a change moves the target of its glide's latest
// entry instead.
#include <cstdint>
#include <vector>

namespace dsp::sampler {

// One glide's changes at one frame: it stands at `stand` first (stands), then glides to `to`
// (glides) from where it stands; `restarts`: the glide sets out anew even towards the target
// it already has (the frame's changes named more than one target).
struct level_change {
    static constexpr uint32_t none = UINT32_MAX;
    uint32_t frame = 0;
    uint32_t next = none;
    float stand = 0.0f;
    float to = 0.0f;
    bool stands = false;
    bool glides = false;
    bool restarts = false;

    // One more change of the same frame, after those taken so far: a jump stands there, a glide
    // sets out for there from where the frame's changes left it.
    void then(float target, bool jump) noexcept;
    // One more change of the same frame, before those taken so far.
    void before(float target, bool jump) noexcept;
};

class level_change_log {
public:
    static constexpr uint32_t entries_per_frame = 4;

    // Where one glide's chain lies in a log; a chain of an earlier block, or of another log,
    // reads as empty.
    struct chain {
        const level_change_log* log = nullptr;
        uint64_t serial = 0;
        uint32_t head = level_change::none;
        uint32_t tail = level_change::none;
    };

    // Room for the changes of a block of that many frames. Allocates: not on the audio thread.
    explicit level_change_log(uint64_t frames = 0) { resize(frames); }
    level_change_log(const level_change_log&) = delete;
    level_change_log& operator=(const level_change_log&) = delete;
    void resize(uint64_t frames);

    // A new block: every chain made so far reads as empty.
    void clear() noexcept {
        count_ = 0;
        ++serial_;
    }
    // The change at that frame, after every change of the chain's glide at that frame.
    void add(chain& c, uint32_t frame, float target, bool jump) noexcept;
    // The change at the block's first frame, before every change there.
    void add_first(chain& c, float target, bool jump) noexcept;

    bool holds(const chain& c) const noexcept { return c.log == this && c.serial == serial_ && c.head != level_change::none; }
    // The chain's first entry (none for an empty one) and the entries after it.
    uint32_t first(const chain& c) const noexcept { return holds(c) ? c.head : level_change::none; }
    const level_change& at(uint32_t i) const noexcept { return entries_[i]; }
    std::size_t size() const noexcept { return count_; }
    std::size_t capacity() const noexcept { return entries_.size(); }

private:
    // A fresh chain of this block, emptied if it was another's.
    void own(chain& c) const noexcept;
    uint32_t make(uint32_t frame) noexcept;

    std::vector<level_change> entries_;
    uint32_t count_ = 0;
    uint64_t serial_ = 1;
};

} // namespace dsp::sampler
