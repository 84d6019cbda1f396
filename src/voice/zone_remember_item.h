#pragma once
// Pre-read records: a layer keeps one per start range of each zone, so that the first pages of
// every streamed sample are in memory before a note needs them. The record asks the zone's
// sample source for the range, extended by what the zone's highest key plays within the
// layer's pre-read time, and keeps those pages pinned for as long as it exists.
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "base/containers/item_list.h"

namespace dsp::sampler {

class zone;

// Counted page references: each holds its page until the list lets it go.
using page_reference_list = audio::page_reference_list;

class zone_remember_item {
public:
    // Pre-reads count = F + (last - first) frames from first (forward) or from the sample end
    // back (backward), F = trunc(2^((key high - root key)/12) x rate x pre-read time), the
    // count held to the sample's length. An empty sample is not read. Errors of the source
    // reach the caller, with no page kept.
    zone_remember_item(zone* owner, uint64_t first_frame, uint64_t last_frame, bool forward, double pre_read_seconds);
    zone_remember_item(const zone_remember_item&) = delete;
    zone_remember_item& operator=(const zone_remember_item&) = delete;
    // Lets the pages go; a sample source nobody holds any more drops its cached pages.
    ~zone_remember_item();

    // The frames a pre-read asks for, as the constructor computes them.
    static int64_t pre_read_frames(const zone& z, uint64_t first_frame, uint64_t last_frame, double pre_read_seconds);

    zone* get_zone() const noexcept { return zone_; }
    uint64_t get_first_frame() const noexcept { return first_frame_; }
    uint64_t get_last_frame() const noexcept { return last_frame_; }
    bool is_forward() const noexcept { return forward_ != 0; }
    const page_reference_list& get_pages() const noexcept { return pages_; }

private:
    zone* zone_; // the item never outlives its zone's entry in the layer
    uint64_t first_frame_;
    uint64_t last_frame_;
    uint8_t forward_;
    page_reference_list pages_;
};

using zone_remember_list = Container::owning_list<zone_remember_item>;

// Unlinks and deletes every item of the zone; the layer calls it before it removes or
// rebuilds the zone.
void remove_zone_remember_items(zone_remember_list& items, const zone* owner) noexcept;

} // namespace dsp::sampler
