#pragma once
// The description of a voice about to start: what voice preparation worked out for it, shown
// to the sections' hooks and the performance script, which may change it or drop the voice,
// and then read back to build the voice. Counted: the preparing code holds one reference while
// it works, a script handle may hold more; the record goes when the last one is let go.
#include <atomic>
#include <cstdint>

#include "audio/tools/loop_region.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"
#include "fx/core/modulation_list.h"
#include "voice/zone.h"

namespace dsp::sampler {

class zone_sample;

class voice_preparation {
public:
    // From a zone's sample part: its loop, start and end frames, and the loop mode the play
    // mode gives (1 forward for play mode 2, and for 6 with the Elastique mode on; 2 for 6
    // without it; 0 otherwise).
    voice_preparation(zone_sample* part, int32_t play_mode, bool reverse, int32_t delay, int32_t skip, float volume,
                      float pan, float pitch, int32_t note);
    voice_preparation(const voice_preparation&) = delete;
    voice_preparation& operator=(const voice_preparation&) = delete;
    virtual ~voice_preparation();

    uint64_t add_reference() const noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint64_t remove_reference() const noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    uint64_t get_reference_count() const noexcept { return count_.load(std::memory_order_acquire); }

    // The script's "set_loop": start and end through the loop's setters; looping unless the
    // start is -1.
    void set_loop(int32_t start, int32_t end) noexcept;
    // Start and end when looping, else -1 and -1.
    void get_loop(int64_t& start, int64_t& end) const noexcept;
    // The script's "append_volume_asr": attack and release in ms, converted at the part's
    // source rate (0.001 frames per ms without one).
    void append_volume_asr(float attack_ms, float level, float release_ms);

    audio::loop_region loop;
    zone_sample* sample_part;
    // The zone of the sample part, counted, so a script's sample handle made from a record it
    // keeps never reaches a freed zone; null in a record made by a script.
    zone_ptr owner_zone;
    float volume;
    float pan;
    float pitch;
    int32_t start_frame;
    int32_t end_frame;
    int32_t delay;
    int32_t skip;
    int32_t note;
    int32_t play_mode;
    bool reverse;
    bool bypass = false;
    // Extra volume envelopes; voice preparation moves them into the voice, the rest go with
    // the record.
    modifier::value_modifier_list modifiers;

    CORVATH_POOLED_CLASS(voice_preparation)

private:
    mutable std::atomic<uint64_t> count_{0};
};

using voice_preparation_ptr = memory::intrusive_ptr<voice_preparation>;

} // namespace dsp::sampler
