#include "voice/sampler_mappings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace dsp::sampler {

namespace {

float unit(float x) noexcept { return std::clamp(x, 0.0f, 1.0f); }

struct taper_row {
    std::initializer_list<int32_t> types;
    std::initializer_list<int32_t> parameters;
    legacy_taper taper;
};

using enum legacy_taper;

// Effect type ids of the effect table and the parameters whose taper changed.
const taper_row taper_rows[] = {
    {{1, 39}, {0}, fourth_power},
    {{2}, {4, 5}, cubic},
    {{3}, {0}, square},
    {{4}, {1}, square},
    {{4}, {2, 3}, fourth_power},
    {{7, 8, 19, 20, 60}, {0}, cubic},
    {{9}, {0}, fourth_power},
    {{9}, {2, 3, 4}, cube_root},
    {{12}, {0}, cube_root},
    {{12}, {1}, fourth_power},
    {{14}, {0}, cube_root},
    {{14}, {1, 2, 3}, cubic},
    {{16}, {0}, cube_root},
    {{16}, {3}, cubic},
    {{17}, {0, 1, 2}, cubic},
    {{18}, {0, 1, 3}, cubic},
    {{21}, {0, 2, 3}, cubic},
    {{22}, {1, 2}, cubic},
    {{25, 58}, {0, 3}, cubic},
    {{29}, {3}, cubic},
    {{30, 31, 43}, {0}, cube_root},
    {{30, 31, 43}, {1, 3, 4}, cubic},
    {{33}, {0}, square},
    {{33}, {1}, fourth_power},
    {{36, 49}, {5, 6}, cube_root},
    {{38}, {0}, fourth_power},
    {{38}, {4, 5}, cubic},
    {{44, 51}, {0}, cube_root},
    {{52}, {5, 6, 7, 8, 9, 10, 11}, cube_root},
    {{63, 64}, {1}, cubic},
    {{65}, {0}, cube_root},
    {{65}, {1, 2}, cubic},
};

bool listed(std::initializer_list<int32_t> list, int32_t x) noexcept {
    return std::find(list.begin(), list.end(), x) != list.end();
}

} // namespace

float time_to_normalized(float t, float s) noexcept { return unit(t * 9900000.0f / s); }

float normalized_to_time(float n, float s) noexcept { return unit(n * s / 9900000.0f); }

float rescale_normalized(float n, float p, float q, float u, float w) noexcept {
    return unit((w - u) / (q - p) * n + (u - p) / (q - p));
}

float rescale_normalized_back(float n, float p, float q, float u, float w) noexcept {
    return unit((q - p) / (w - u) * unit(n + (p - u) / (q - p)));
}

legacy_taper legacy_taper_of(int32_t effect_type, int32_t parameter) noexcept {
    for (const taper_row& row : taper_rows)
        if (listed(row.types, effect_type) && listed(row.parameters, parameter)) return row.taper;
    return none;
}

float convert_legacy_automation_range(automation_range& item, int32_t effect_type, float x) noexcept {
    double p = 1.0;
    float shift = 0.0f;
    switch (legacy_taper_of(effect_type, item.parameter)) {
    case none: return x;
    case cubic: p = 3.0, shift = -2.0f; break;
    case fourth_power: p = 4.0, shift = -3.0f; break;
    case cube_root: p = 1.0 / 3.0, shift = 2.0f; break;
    case square: p = 2.0, shift = -1.0f; break;
    }
    const auto power = [p](float v) noexcept { return float(std::pow(double(v), p)); };
    item.minimum = power(item.minimum);
    item.maximum = power(item.maximum);
    item.last = power(item.last);
    item.curve = std::clamp(item.curve + shift, -4.0f, 4.0f);
    return item.last;
}

} // namespace dsp::sampler
