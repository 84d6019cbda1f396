#pragma once
// A layer's sounding voices, newest first (voice preparation adds at the front), and what note
// handling does to them: the voice limits that fade out the oldest voices beyond a count, the
// legato fade, note broadcasts, and the removal of every voice with the hand-off of its
// sample to the release queue.
//
// The operations of a key or a note take a channel scope: on a layer that hears every channel
// they touch the voices of the note's own channel only; midi::every_channel touches all.
//
// The list belongs to the thread that renders the layer. The editor reads counts only through
// the snapshot that thread publishes (publish_snapshot), never the list itself.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/containers/item_list.h"
#include "modulation/note_list.h"
#include "voice/voice.h"

namespace dsp::sampler {

class legato;
class sample_release_target;

class active_voices_ex {
public:
    // Counts above this mean "no limit".
    static constexpr int32_t unlimited_count = 1024;
    // Zone ids the editor's snapshot can name at once.
    static constexpr std::size_t snapshot_zones = 256;

    explicit active_voices_ex(sample_release_target* release_queue = nullptr) noexcept : release_queue_(release_queue) {}
    active_voices_ex(const active_voices_ex&) = delete;
    active_voices_ex& operator=(const active_voices_ex&) = delete;
    virtual ~active_voices_ex();

    void set_release_queue(sample_release_target* queue) noexcept { release_queue_ = queue; }

    // ---- the list -----------------------------------------------------------------------------
    using list_type = Container::owning_list<voice>;
    // The newest voice goes to the front; the node comes from the node pool.
    voice& add(std::unique_ptr<voice> v);
    list_type& get_list() noexcept { return voices_; }
    // After the block's render: removes the voices whose alive flag is clear, handing their
    // samples over; every voice left has been rendered.
    void remove_finished() noexcept;
    // Removes every voice, handing each voice's sample over.
    void remove_all() noexcept;
    // Removes the voices not rendered yet that have ended before they sounded (a limit pushed
    // them out first). A burst of notes beyond the limits at one frame thus leaves the list no
    // longer than the limits let it be, and every scan stays as short.
    void drop_ended_before_render() noexcept;

    // ---- limits: keep the newest `count` (voices, or note events), push out the rest ------------
    // For a note at event_offset (its frame in the block to come): a voice pushed out sounds up
    // to that frame and fades from there; one that would not have sounded by then ends unheard.
    // Whatever the host's block size, the same voices sound for the same frames.
    void limit_voices(int64_t event_offset, int32_t count, uint64_t fade_frames);
    void limit_key_voices(int64_t event_offset, uint8_t key, int32_t count, uint64_t fade_frames,
                          int32_t scope = midi::every_channel);
    void limit_section_voices(int64_t event_offset, int32_t group_number, int32_t count, uint64_t fade_frames);
    void limit_section_key_voices(int64_t event_offset, uint8_t key, int32_t group_number, int32_t count,
                                  uint64_t fade_frames, int32_t scope = midi::every_channel);
    // Every voice of the key and section, alive or not, starts the legato definition's fade.
    void fade_out_for_legato(int64_t event_offset, const legato& definition, uint8_t key, int32_t group_number,
                             int32_t scope = midi::every_channel);
    // The same for the voices of the key in any of `count` sections (a phrase plays through
    // its owner and the definition's targets).
    void fade_out_for_legato(int64_t event_offset, const legato& definition, uint8_t key, const int32_t* group_numbers,
                             std::size_t count, int32_t scope = midi::every_channel);

    // ---- note broadcasts ----------------------------------------------------------------------
    void next_note_on(int8_t key, int32_t velocity, int64_t frame_offset, int32_t scope = midi::every_channel);
    // Voices of the key not in a legato fade-out.
    void note_off_key(uint8_t key, int32_t velocity, int64_t frame_offset, int32_t scope = midi::every_channel);
    // Voices not yet released, velocity 127 at that frame of the block.
    void all_notes_off(int32_t scope = midi::every_channel, int32_t frame_offset = 0);

    // ---- queries on the rendering thread --------------------------------------------------------
    // Whether a voice is heard before that frame of the block to come.
    bool sounds_before(int64_t frame) const noexcept;
    int32_t count_active() const noexcept;
    // Voices looked at by the note scans (limits, broadcasts, drops) since the list was made: the
    // work of note handling, which grows with the notes and the list's length.
    uint64_t get_scanned() const noexcept { return scanned_; }
    bool is_zone_playing(int32_t zone_id) const noexcept;

    // ---- the editor's view ----------------------------------------------------------------------
    // Rendering thread, after a block or a change: publishes the alive count and the zone ids.
    void publish_snapshot() noexcept;
    // Any thread: the last published values. More than snapshot_zones zones playing at once
    // answer true for every zone.
    int32_t get_active_count() const noexcept { return active_count_.load(std::memory_order_relaxed); }
    bool was_zone_playing(int32_t zone_id) const noexcept;
    // Samples that could not be handed over because the release queue was full; their voices
    // went all the same and took their references with them.
    uint64_t get_lost_hand_offs() const noexcept { return lost_hand_offs_.load(std::memory_order_relaxed); }

private:
    enum class event_key { event, event_and_key };
    // The shared scan of the three note-event limits.
    template <class Filter, class Fade>
    void limit_events(int64_t event_offset, int32_t count, event_key by, Filter passes, Fade fade);
    // The voice beyond a limit: faded from the pushing note's frame, or ended if it has not
    // sounded by then.
    template <class Fade>
    static void push_out(voice& v, int64_t event_offset, Fade fade);
    list_type::iterator remove(list_type::iterator position) noexcept;

    list_type voices_;
    static bool in_scope(const voice& v, int32_t scope) noexcept {
        return scope == midi::every_channel || v.get_channel() == scope;
    }

    // The newest voice of each limit key; the voices link on to the older ones of their key.
    std::array<voice*, 256> key_newest_{};
    sample_release_target* release_queue_;
    // The newest voices, added since the last render: the front of the list.
    std::size_t unrendered_ = 0;
    uint64_t scanned_ = 0;

    std::atomic<int32_t> active_count_{0};
    std::atomic<uint32_t> snapshot_sequence_{0};
    std::atomic<uint32_t> snapshot_zone_count_{0};
    std::array<std::atomic<int32_t>, snapshot_zones> snapshot_zones_{};
    std::atomic<uint64_t> lost_hand_offs_{0};
};

} // namespace dsp::sampler
