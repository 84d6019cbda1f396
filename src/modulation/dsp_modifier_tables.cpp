#include "modulation/dsp_modifier_tables.h"

#include <algorithm>
#include <initializer_list>

namespace dsp::sampler {

namespace {

bool one_of(int32_t id, std::initializer_list<int32_t> ids) noexcept {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

constexpr destination_setup keep{destination_setup::keep_kind, 0.0f, 0.0f, 0.0f};
constexpr destination_setup time_ms{kind_time, 0.0f, 0.0f, 0.0f};
constexpr destination_setup level_db{kind_volume, 0.0f, -120.0f, 0.0f};
constexpr destination_setup intensity{kind_intensity, 100.0f, 0.0f, 0.0f};
constexpr destination_setup filter_like{kind_percent, 0.0f, 0.0f, -40.0f};
constexpr destination_setup percent_zero{kind_percent, 0.0f, 0.0f, 0.0f};

destination_setup effect_setup(int32_t id) noexcept {
    if (one_of(id, {47, 49, 51, 54, 57, 60, 62, 64, 67, 70, 73, 76, 78})) return level_db;
    if (one_of(id, {39, 41, 43, 45, 48, 50, 52, 53, 56, 59, 61, 63, 66, 69, 72, 75, 77, 79, 80, 81, 82, 87}))
        return filter_like;
    if (id == 89 || id == 91) return keep;
    return percent_zero;
}

// Rows of the availability table: one character per source kind 0..24.
const char* availability_row(int32_t d) noexcept {
    if (one_of(d, {0, 1, 2, 3, 6, 7, 16, 19, 34, 149})) return "1111111111111111111000110";
    if (one_of(d, {4, 5, 18, 29, 30, 33, 153}) || (d >= 9 && d <= 15) || (d >= 21 && d <= 27))
        return "1101000110000111101000110";
    switch (d) {
    case 8: return "1101100110000111101000110";
    case 17: return "1111111110111111111000110";
    case 20:
    case 28: return "1101111111111111111000110";
    case 31: return "0101000110000111101000110";
    case 32: return "1101000000000111100000100";
    case 35: return "0000000000000000000111001";
    case 36: return "0010000000000000000000100";
    case 37: return "1000100110000000001000010";
    case 38: return "1001000110000111101000010";
    default: break;
    }
    if (d >= 39 && d <= 152) return "1000110111101000011000010"; // effect parameters (149 is handled above)
    return nullptr;
}

constexpr const char* k_source_names[source_kind_count] = {
    "fix value",  "velocity",      "release velocity", "key position",  "pitchbend",
    "mono aftertouch", "poly aftertouch", "mod wheel", "midi automation", nullptr,
    nullptr,      nullptr,         nullptr,            "random",        "key distance",
    "key up",     "key down",      nullptr,            "host automation", nullptr,
    nullptr,      nullptr,         nullptr,            "custom control", nullptr,
};

} // namespace

destination_setup get_destination_setup(int32_t d) noexcept {
    switch (d) {
    case 1: return {kind_pitch, 1.0f, -1.0f, 0.0f};
    case 2: return level_db;
    case 3: return {kind_panorama, 100.0f, -100.0f, 0.0f};
    case 6: return filter_like;
    case 7: return percent_zero;
    case 8: return intensity;
    case 11:
    case 14: return level_db;
    case 16:
    case 34: return {kind_frequency, 4.6f, 0.0f, 0.0f};
    case 17:
    case 20:
    case 23:
    case 26:
    case 28:
    case 32: return intensity;
    case 19: return {kind_percent, 50.0f, 0.0f, 0.0f};
    case 30: return {kind_glide_keys, 0.0f, 0.0f, 0.0f};
    case 31: return {kind_play_range, 127.0f, 0.0f, 0.0f};
    case 35: return {kind_note_on, 36.0f, 36.0f, 0.0f};
    case 36: return {kind_intensity, 0.0f, 100.0f, 0.0f};
    case 37:
    case 38: return {kind_velocity, 0.0f, 0.0f, 0.0f};
    case 149: return {kind_tempo, 100.0f, 100.0f, 0.0f};
    default: break;
    }
    if (one_of(d, {4, 5, 9, 10, 12, 13, 15, 18, 21, 22, 24, 25, 27, 29, 33, 153})) return time_ms;
    if (d >= 39 && d <= 152) return effect_setup(d);
    return keep;
}

const char* source_kind_name(int32_t kind) noexcept {
    return kind >= 0 && kind < source_kind_count ? k_source_names[kind] : nullptr;
}

bool is_module_source(int32_t kind) noexcept { return one_of(kind, {9, 10, 11, 12, 17, 19, 20, 21, 22, 24}); }

bool is_continuous_destination(int32_t d) noexcept {
    return d >= 16 && d <= 152 && !one_of(d, {31, 35, 36, 37, 38, 89, 91, 149});
}

bool is_available(int32_t destination, int32_t source) noexcept {
    if (source < 0 || source >= source_kind_count) return false;
    const char* row = availability_row(destination);
    return row && row[source] == '1';
}

} // namespace dsp::sampler
