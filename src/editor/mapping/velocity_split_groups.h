#pragma once
// The zone map's velocity re-split: the selected zones stacked in velocity on the same keys
// around the boundary whose edge the mouse pulls, moved so that every zone keeps an ordered,
// non-empty range inside 0..127 that overlaps no other zone of its group. GUI thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "voice/zone.h"

namespace VST::quendel {

// The zones of one key range stacked in velocity around a boundary S: those at or below S
// first, lowest first, then those above it.
class velocity_split_group {
public:
    // The seed, the selected zones of the list on the seed's keys wholly below it (by highest
    // velocity) and wholly above it (by lowest velocity).
    velocity_split_group(const dsp::sampler::zone_ptr& seed, const dsp::sampler::zone_vector& zones, int32_t boundary);

    std::size_t size() const { return zones.size(); }
    // Only indexes below size(); past them a programming error, answered with none.
    dsp::sampler::zone_ptr operator[](std::size_t index) const;
    bool contains(int32_t zone_id) const;
    int32_t get_boundary() const { return boundary; }
    // How many zones from the start end at or below the boundary.
    int32_t get_split_count() const { return split_count; }
    int32_t get_velocity_low() const { return velocity_low; }
    int32_t get_velocity_high() const { return velocity_high; }

private:
    dsp::sampler::zone_vector zones;
    int32_t boundary;
    int32_t split_count = 0;
    int32_t velocity_low = 127;
    int32_t velocity_high = 0;
};

class velocity_split_groups {
public:
    // A group for every selected zone that starts just above the boundary or ends on it and is
    // in no group yet.
    void build(const dsp::sampler::zone_vector& zones, int32_t boundary);
    bool contains_zone(const dsp::sampler::zone& z) const;
    void clear() { groups.clear(); }
    bool empty() const { return groups.empty(); }
    const std::vector<velocity_split_group>& get_groups() const { return groups; }

private:
    std::vector<velocity_split_group> groups;
    int32_t boundary = 0;
};

// Moves every zone of the group by dv velocity steps at the boundary, each zone from its drag
// copy (zones without one are left alone). Every zone keeps an ordered range inside 0..127 of
// at least one velocity that overlaps no other zone of the group.
void resplit_velocity_group(const velocity_split_group& group, int32_t dv,
                            const std::function<const dsp::sampler::zone*(int32_t zone_id)>& drag_copy);

} // namespace VST::quendel
