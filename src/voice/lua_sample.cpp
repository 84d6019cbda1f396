#include "voice/lua_sample.h"

#include <algorithm>
#include <cmath>

#include "voice/zone_sample.h"

namespace dsp::sampler {

int32_t lua_sample::sample_length() const {
    zone_sample* part = get_part();
    if (part == nullptr || !part->has_source()) return 0;
    return int32_t(std::clamp<int64_t>(part->get_source().get_length(), 0, INT32_MAX));
}

int32_t lua_sample::get_number_of_slices() const {
    zone_sample* part = get_part();
    if (part == nullptr) return 0;
    const tools::marker_lookup_ptr lookup = part->slices().get_lookup();
    return lookup ? int32_t(lookup->size()) : 0;
}

std::pair<int32_t, int32_t> lua_sample::get_slice_by_name(const std::string& name) const {
    zone_sample* part = get_part();
    if (part == nullptr || name.empty()) return {-1, -1};
    const tools::marker_lookup_ptr lookup = part->slices().get_lookup();
    if (!lookup) return {-1, -1};
    const tools::marker_ptr m = lookup->find(name);
    if (!m) return {-1, -1};
    return {m->get_start(), m->get_end()};
}

std::optional<std::string> lua_sample::get_name_of_slice(double index) const {
    zone_sample* part = get_part();
    if (part == nullptr || !std::isfinite(index)) return std::nullopt;
    const tools::marker_lookup_ptr lookup = part->slices().get_lookup();
    if (!lookup) return std::nullopt;
    const double i = std::trunc(index);
    if (i < 0.0 || i >= double(lookup->size())) return std::nullopt;
    return lookup->at(std::size_t(i))->get_name();
}

void lua_sample::auto_slice_detect_marker(double sensitivity) {
    zone_sample* part = get_part();
    if (part == nullptr) return;
    const float x = std::isnan(sensitivity) ? 0.0f : float(sensitivity);
    const float s = (std::fabs(x) + 100.0f - std::fabs(x - 100.0f)) / 2.0f;
    // A copy of the markers, so the locked ones survive the new detection.
    const tools::marker_list_ptr list = part->slices().copy_list();
    list->set_length(sample_length());
    // The sample itself, not the crossfaded loop the voices read.
    const audio::counted_hold<audio::audio_sample_source> inner =
        part->has_source() ? part->get_source().get_source() : audio::counted_hold<audio::audio_sample_source>();
    VST::quendel::auto_slice_detector(*list).detect(inner.get(), s);
    part->slices().create(*list);
}

void lua_sample::auto_slice_fix_grid(double count) {
    zone_sample* part = get_part();
    if (part == nullptr) return;
    const int64_t length = sample_length();
    const int64_t n = std::isfinite(count) ? int64_t(std::clamp(std::trunc(count), -1.0, double(length))) : 0;
    const tools::marker_list_ptr list = part->slices().copy_list();
    list->set_length(int32_t(length));
    VST::quendel::auto_slice_detector(*list).fix_grid(length, n);
    part->slices().create(*list);
}

std::optional<std::string> lua_sample::force_slice_with_range(double start, double end) {
    zone_sample* part = get_part();
    if (part == nullptr || !std::isfinite(start) || !std::isfinite(end)) return std::nullopt;
    const tools::marker_list_ptr list = part->slices().copy_list();
    const int64_t length = list->get_length();
    const auto s = int64_t(std::clamp(std::trunc(start), double(INT32_MIN), double(INT32_MAX)));
    const int64_t m = std::min(length, int64_t(std::clamp(std::trunc(end), double(INT32_MIN), double(INT32_MAX))));
    if (!(s < m)) return std::nullopt;
    list->remove_range(int32_t(std::max<int64_t>(s, 0)), int32_t(m));
    const int32_t id = list->add(tools::marker(std::string(), int32_t(s), int32_t(s), int32_t(s), 0, 0));
    if (m < length) list->add(tools::marker(std::string(), int32_t(m), int32_t(m), int32_t(m), 0, 0));
    part->slices().create(*list);
    for (std::size_t i = 0; i < list->size(); ++i)
        if (list->at(i)->get_id() == id) return list->at(i)->get_name();
    return std::nullopt;
}

} // namespace dsp::sampler
