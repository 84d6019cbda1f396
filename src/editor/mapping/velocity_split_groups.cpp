#include "editor/mapping/velocity_split_groups.h"

#include <algorithm>

#include "base/err/exception.h"

namespace VST::quendel {

using dsp::sampler::zone;
using dsp::sampler::zone_ptr;
using dsp::sampler::zone_vector;

namespace {

void split_group_set_velocities(zone& z, int32_t low, int32_t high) {
    z.set_velocity_low(low);
    z.set_velocity_high(high);
    z.set_velocity_low(low);
}

} // namespace

velocity_split_group::velocity_split_group(const zone_ptr& seed, const zone_vector& list, int32_t s) : boundary(s) {
    zone_vector below;
    zone_vector above;
    for (const zone_ptr& z : list) {
        if (z == seed || !z->is_selected() || z->get_key_low() != seed->get_key_low() ||
            z->get_key_high() != seed->get_key_high())
            continue;
        if (z->get_velocity_high() < seed->get_velocity_low()) below.push_back(z);
        else if (z->get_velocity_low() > seed->get_velocity_high()) above.push_back(z);
    }
    std::stable_sort(below.begin(), below.end(),
                     [](const zone_ptr& a, const zone_ptr& b) { return a->get_velocity_high() < b->get_velocity_high(); });
    std::stable_sort(above.begin(), above.end(),
                     [](const zone_ptr& a, const zone_ptr& b) { return a->get_velocity_low() < b->get_velocity_low(); });
    zones = below;
    zones.push_back(seed);
    zones.insert(zones.end(), above.begin(), above.end());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const zone& z = *zones[i];
        if (split_count == int32_t(i) && z.get_velocity_high() <= boundary) ++split_count;
        velocity_low = std::min(velocity_low, z.get_velocity_low());
        velocity_high = std::max(velocity_high, z.get_velocity_high());
    }
}

zone_ptr velocity_split_group::operator[](std::size_t index) const {
    if (index < zones.size()) return zones[index];
    err::log("_index < size() in quendel/quendel/qwzoneeditor", err::log_level_error, err::log_file_and_console);
    return {};
}

bool velocity_split_group::contains(int32_t zone_id) const {
    return std::any_of(zones.begin(), zones.end(), [&](const zone_ptr& z) { return z->get_id() == zone_id; });
}

void velocity_split_groups::build(const zone_vector& zones, int32_t s) {
    groups.clear();
    boundary = s;
    for (const zone_ptr& z : zones) {
        if (!z->is_selected()) continue;
        if (z->get_velocity_low() != s + 1 && z->get_velocity_high() != s) continue;
        if (contains_zone(*z)) continue;
        groups.emplace_back(z, zones, s);
    }
}

bool velocity_split_groups::contains_zone(const zone& z) const {
    return std::any_of(groups.begin(), groups.end(), [&](const velocity_split_group& g) { return g.contains(z.get_id()); });
}

void resplit_velocity_group(const velocity_split_group& group, int32_t dv,
                            const std::function<const zone*(int32_t zone_id)>& drag_copy) {
    const int32_t n = int32_t(group.size());
    const int32_t p = group.get_split_count();
    const int32_t s = group.get_boundary();
    if (n == 0) return;
    const zone* first = drag_copy(group[0]->get_id());
    const zone* last = drag_copy(group[std::size_t(n - 1)]->get_id());
    const int32_t first_low = first ? first->get_velocity_low() : group[0]->get_velocity_low();
    const int32_t last_high = last ? last->get_velocity_high() : group[std::size_t(n - 1)]->get_velocity_high();

    int32_t d = std::max(dv, -s - 1);
    if (p > 0) d = std::max(d, first_low + p - 1 - s);
    d = p == n ? std::min(d, 127 - s) : std::min(d, last_high - s - (n - p));

    // Below the boundary: rescaled from the first zone's bottom, each starting after the last,
    // each leaving room for the ones still to come below the new boundary.
    if (p > 0) {
        const int32_t base = first_low;
        const double scale = double(s - base + 1 + d) / double(s - base + 1);
        int32_t next = base;
        for (int32_t i = 0; i < p; ++i) {
            const zone_ptr z = group[std::size_t(i)];
            const zone* o = drag_copy(z->get_id());
            if (!z || !o) continue;
            int32_t lo = int32_t((o->get_velocity_low() - base) * scale + 0.5) + base;
            int32_t hi = base - 1 + int32_t((o->get_velocity_high() - base + 1) * scale + 0.5);
            if (lo < next) {
                hi += next - lo;
                lo = next;
            }
            hi = std::min(std::max(hi, lo), s + d - (p - 1 - i));
            lo = std::min(lo, hi);
            split_group_set_velocities(*z, lo, hi);
            next = hi + 1;
        }
    }
    // Above it: rescaled from the last zone's top downwards, each ending below the one above.
    if (p < n) {
        const int32_t top = last_high;
        const double scale = double(top - s - d) / double(std::max(top - s, 1));
        int32_t cap = top;
        for (int32_t i = n - 1; i >= p; --i) {
            const zone_ptr z = group[std::size_t(i)];
            const zone* o = drag_copy(z->get_id());
            if (!z || !o) continue;
            const int32_t off = int32_t((o->get_velocity_low() - (s + 1)) * scale + 0.5);
            const int32_t floor = s + 1 + d + (i - p);
            int32_t hi = int32_t((o->get_velocity_high() - s) * scale + 0.5) + s + d;
            hi = std::max(std::min(hi, cap), floor);
            const int32_t lo = std::clamp(s + 1 + d + off, floor, hi);
            split_group_set_velocities(*z, lo, hi);
            cap = lo - 1;
        }
    }
}

} // namespace VST::quendel
