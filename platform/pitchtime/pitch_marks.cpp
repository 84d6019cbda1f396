#include "pitchtime/pitch_marks.h"

#include <algorithm>
#include <cmath>

#include "pitchtime/marks_store.h"

namespace {

bool valid_period(float p) {
    return std::isfinite(p) && p >= static_cast<float>(PITCHTIME_MIN_PERIOD) &&
           p <= static_cast<float>(PITCHTIME_MAX_PERIOD);
}

// Marks written by the analysis have whole-frame periods; allow float rounding only.
bool same_spacing(float period, int64_t spacing) {
    return std::fabs(static_cast<double>(period) - static_cast<double>(spacing)) <= 0.5;
}

bool valid_mark(const pitchtime_mark& m) {
    return m.position >= 0 && valid_period(m.period) && valid_period(m.previous_period) &&
           std::isfinite(m.voicing) && m.voicing >= 0.0f && m.voicing <= 1.0f && std::isfinite(m.reserved[0]) &&
           std::isfinite(m.reserved[1]);
}

} // namespace

namespace platform::pitchtime::detail {

void update_reach(pitchtime_marks& marks) noexcept {
    float widest = 0.0f;
    for (const auto& m : marks.list) widest = std::max({widest, m.period, m.previous_period});
    marks.reach = std::clamp(static_cast<int>(std::ceil(widest)), 0, static_cast<int>(PITCHTIME_MAX_PERIOD));
}

} // namespace platform::pitchtime::detail

extern "C" {

pitchtime_marks* pitchtime_marks_create(void) { return new (std::nothrow) pitchtime_marks; }

int pitchtime_marks_init(pitchtime_marks* marks, int64_t capacity) {
    if (!marks || capacity < 0) return PITCHTIME_ERROR_ARGUMENT;
    marks->list.clear();
    marks->reach = 0;
    try {
        marks->list.reserve(static_cast<size_t>(capacity));
    } catch (...) {
        return PITCHTIME_ERROR_MEMORY;
    }
    return PITCHTIME_OK;
}

int pitchtime_marks_get(const pitchtime_marks* marks, const pitchtime_mark** array, int64_t* count) {
    if (!marks || !array || !count) return PITCHTIME_ERROR_ARGUMENT;
    *array = marks->list.empty() ? nullptr : marks->list.data();
    *count = static_cast<int64_t>(marks->list.size());
    return PITCHTIME_OK;
}

int pitchtime_marks_set(pitchtime_marks* marks, const pitchtime_mark* array, int64_t count) {
    if (!marks || count < 0 || (count > 0 && !array)) return PITCHTIME_ERROR_ARGUMENT;
    if (const int status = pitchtime_marks_check(array, count, 0); status != PITCHTIME_OK) return status;
    try {
        marks->list.assign(array, array + count);
    } catch (...) {
        return PITCHTIME_ERROR_MEMORY;
    }
    platform::pitchtime::detail::update_reach(*marks);
    return PITCHTIME_OK;
}

void pitchtime_marks_destroy(pitchtime_marks* marks) { delete marks; }

int pitchtime_marks_check(const pitchtime_mark* array, int64_t count, int64_t source_length) {
    if (count < 0 || (count > 0 && !array)) return PITCHTIME_ERROR_ARGUMENT;
    for (int64_t i = 0; i < count; ++i) {
        const auto& m = array[i];
        if (!valid_mark(m)) return PITCHTIME_ERROR_INVALID_MARKS;
        if (i > 0) {
            const auto& before = array[i - 1];
            if (m.position <= before.position) return PITCHTIME_ERROR_INVALID_MARKS;
            const int64_t spacing = m.position - before.position;
            if (!same_spacing(before.period, spacing) || !same_spacing(m.previous_period, spacing))
                return PITCHTIME_ERROR_INVALID_MARKS;
        }
    }
    if (source_length > 0) {
        // Marks must cover the whole source: grains are only ever taken around marks.
        if (count == 0) return PITCHTIME_ERROR_INVALID_MARKS;
        const auto& last = array[count - 1];
        if (array[0].position >= PITCHTIME_MAX_PERIOD || last.position >= source_length ||
            static_cast<double>(last.position) + last.period < static_cast<double>(source_length))
            return PITCHTIME_ERROR_INVALID_MARKS;
    }
    return PITCHTIME_OK;
}

} // extern "C"
