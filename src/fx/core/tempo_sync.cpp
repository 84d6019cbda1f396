#include "fx/core/tempo_sync.h"

#include "fx/core/parameter_values.h"

namespace dsp::sampler {

namespace {

// Beats per cycle by tempo index. The lengths are not in index order, and rows 30 and 32
// repeat rows 29 and 31 (a 1/32 and a 1/64 beat where 1/48 and 1/96 would fit the pattern):
// stored modules and tracks hold these indexes, so the table stays as it is.
constexpr double k_note_lengths[tempo_index_count] = {
    32.0,       28.0,     24.0,       20.0,     16.0,      12.0,      10.0,      8.0,       6.0,       5.0,
    4.0,        3.0,      2.0,        1.5,      4.0 / 3.0, 1.0,       0.75,      2.0 / 3.0, 0.5,       0.375,
    1.0 / 3.0,  0.25,     0.1875,     1.0 / 6.0, 0.125,    0.09375,   1.0 / 12.0, 0.0625,   0.046875,  0.03125,
    0.03125,    0.015625, 0.015625,   7.0,      9.0,       11.0,      13.0,      14.0,      18.0,
};

// Place of each index in ascending length order, and the index at each place.
constexpr int32_t k_position_of_index[tempo_index_count] = {
    38, 37, 36, 35, 33, 30, 28, 26, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
    12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  25, 27, 29, 31, 32, 34,
};
constexpr int32_t k_index_at_position[tempo_index_count] = {
    32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
    12, 11, 10, 9,  8,  33, 7,  34, 6,  35, 5,  36, 37, 4,  38, 3,  2,  1,  0,
};

constexpr float k_last_position = float(tempo_index_count - 1);

// By place, shortest first; "1 / 32 t" and "1 / 64 t" sit above the values they play as.
constexpr const char* k_note_names[tempo_index_count] = {
    "1 / 64",  "1 / 64 t", "1 / 32", "1 / 32 t", "3 / 64", "1 / 16", "1 / 12", "3 / 32", "1 / 8", "1 / 6",
    "3 / 16",  "1 / 4",    "1 / 3",  "3 / 8",    "1 / 2",  "2 / 3",  "3 / 4",  "1",      "4 / 3", "3 / 2",
    "2",       "3",        "4",      "5",        "6",      "7",      "8",      "9",      "10",    "11",
    "12",      "13",       "14",     "16",       "18",     "20",     "24",     "28",     "32",
};

} // namespace

double note_length_beats(int32_t tempo_index) noexcept {
    if (tempo_index == -1) return 0.0;
    return k_note_lengths[clamp_tempo_index(tempo_index)];
}

int32_t tempo_position_of_index(int32_t tempo_index) noexcept {
    return k_position_of_index[clamp_tempo_index(tempo_index)];
}

int32_t tempo_index_at_position(int32_t position) noexcept {
    return k_index_at_position[clamp_tempo_index(position)];
}

const char* tempo_note_name(int32_t position) noexcept { return k_note_names[clamp_tempo_index(position)]; }

float tempo_control_of_index(int32_t tempo_index) noexcept {
    return float(double(tempo_position_of_index(tempo_index)) / double(k_last_position));
}

int32_t tempo_index_of_control(float control) noexcept {
    return tempo_index_at_position(int32_t(values::clamp_control(control) * k_last_position + 0.5f));
}

double tempo_sync_rate(int32_t tempo_index, double tempo) noexcept {
    return tempo / 60.0 / note_length_beats(clamp_tempo_index(tempo_index));
}

double tempo_sync_frames(int32_t tempo_index, double tempo, double sample_rate) noexcept {
    return note_length_beats(clamp_tempo_index(tempo_index)) * 60.0 / tempo * sample_rate;
}

} // namespace dsp::sampler
