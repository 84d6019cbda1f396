#include "modulation/arranger_chords.h"

namespace dsp::sampler {

namespace {

constexpr arranger_chord_type k_chords[arranger_chord_count] = {
    {"N/A", "N/A", 0}, // 0
    {"", " Y1", 0}, // 1
    {"", " Y2", 1}, // 2
    {"", " Y3", 2}, // 3
    {"- 1 Inv.", "- 1 Inv. Y3", 3}, // 4
    {"- 2 Inv.", "- 2 Inv. Y3", 3}, // 5
    {"min", "min Y2", 1}, // 6
    {"min", "min Y3", 6}, // 7
    {"min - 1 Inv.", "min - 1 Inv. Y3", 7}, // 8
    {"min - 2 Inv.", "min - 2 Inv. Y3", 7}, // 9
    {"7", "7 Y4", 3}, // 10
    {"7 - 1 Inv.", "7 - 1 Inv. Y4", 10}, // 11
    {"7 - 2 Inv.", "7 - 2 Inv. Y4", 10}, // 12
    {"7 - 3 Inv.", "7 - 3 Inv. Y4", 10}, // 13
    {"min 7", "min 7 Y4", 7}, // 14
    {"min 7 - 3 Inv.", "min 7 - 3 Inv. Y4", 14}, // 15
    {"sus 2", "sus 2", 1}, // 16
    {"sus 4", "sus 4", 1}, // 17
    {"sus 4 - 2 Inv.", "sus 4 - 2 Inv.", 17}, // 18
    {"5", "5", 1}, // 19
    {"5 - 1 Inv.", "5 - 1 Inv.", 19}, // 20
    {"5/6", "56", 19}, // 21
    {"5/6 - 1 Inv.", "56 - 1 Inv.", 21}, // 22
    {"min 7", "min 7 Y3", 6}, // 23
    {"6", "6", 3}, // 24
    {"6 - 1 Inv.", "6 - 1 Inv.", 24}, // 25
    {"min 6", "min 6 Y3", 6}, // 26
    {"min 6", "min 6 Y4", 7}, // 27
    {"min 6 - 1 Inv.", "min 6 - 1 Inv.", 27}, // 28
    {"min 6 - 2 Inv.", "min 6 - 2 Inv.", 27}, // 29
    {"7 sus 4", "7 sus 4", 17}, // 30
    {"7 sus 4 - 1 Inv.", "7 sus 4 - 1 Inv.", 30}, // 31
    {"7 sus 4 - 2 Inv.", "7 sus 4 - 2 Inv.", 30}, // 32
    {"7 sus 4 - 3 Inv.", "7 sus 4 - 3 Inv.", 30}, // 33
    {"Dim", "Dim", 6}, // 34
    {"Dim 7", "Dim 7", 34}, // 35
    {"ma 7", "ma 7 Y4", 3}, // 36
    {"ma 7 - 1 Inv.", "ma 7 - 1 Inv. Y4", 36}, // 37
    {"ma 7 - 2 Inv.", "ma 7 - 2 Inv. Y4", 36}, // 38
    {"ma 7 - 3 Inv.", "ma 7 - 3 Inv. Y4", 36}, // 39
    {"min / ma 7", "min ma 7 Y4", 7}, // 40
    {"min / ma 7 - 1 Inv.", "min ma 7 - 1 Inv. Y4", 40}, // 41
    {"min / ma 7 - 2 Inv.", "min ma 7 - 2 Inv. Y4", 40}, // 42
    {"min / ma 7 - 3 Inv.", "min ma 7 - 3 Inv. Y4", 40}, // 43
    {"add 9", "add 9", 3}, // 44
    {"add 9 - 1 Inv.", "add 9 - 1 Inv.", 44}, // 45
    {"add 9 - 2 Inv.", "add 9 - 2 Inv.", 44}, // 46
    {"add 9 - 3 Inv.", "add 9 - 3 Inv.", 44}, // 47
    {"min add 9", "min add 9", 7}, // 48
    {"min add 9 - 1 Inv.", "min add 9 - 1 Inv.", 48}, // 49
    {"min add 9 - 2 Inv.", "min add 9 - 2 Inv.", 48}, // 50
    {"min add 9 - 3 Inv.", "min add 9 - 3 Inv.", 48}, // 51
    {"add 11", "add 11", 0}, // 52
    {"min add 11", "min add 11", 0}, // 53
    {"6/9", "69 Y4", 0}, // 54
    {"6/9 - 1 Inv.", "69 - 1 Inv. Y4", 54}, // 55
    {"6/9 - 2 Inv.", "69 - 2 Inv. Y4", 54}, // 56
    {"6/9", "69 Y5", 54}, // 57
    {"6/9 - 1 Inv.", "69 - 1 Inv. Y5", 57}, // 58
    {"6/9 - 2 Inv.", "69 - 2 Inv. Y5", 57}, // 59
    {"6/9 - 3 Inv.", "69 - 3 Inv. Y5", 57}, // 60
    {"min 6/9", "min 69 Y4", 0}, // 61
    {"min 6/9", "min 69 Y5", 61}, // 62
    {"min 6/9 - 1 Inv.", "min 69 - 1 Inv. Y5", 62}, // 63
    {"min 6/9 - 2 Inv.", "min 69 - 2 Inv. Y5", 62}, // 64
    {"min 6/9 - 3 Inv.", "min 69 - 3 Inv. Y5", 62}, // 65
    {"min 6/9 - 4 Inv.", "min 69 - 4 Inv. Y5", 62}, // 66
    {"7 / b5", "7 b5", 0}, // 67
    {"7 / b5 - 3 Inv.", "7 b5 - 3 Inv.", 67}, // 68
    {"min 7 / b5", "min 7 b5", 23}, // 69
    {"/ ma 7 sus 2", " ma 7 sus 2", 0}, // 70
    {"/ ma 7 sus 2 - 2 Inv.", " ma 7 sus 2 - 2 Inv.", 70}, // 71
    {"/ ma 7 sus 2 - 3 Inv.", " ma 7 sus 2 - 3 Inv.", 70}, // 72
    {"7/9", "79", 10}, // 73
    {"7/9 - 1 Inv.", "79 - 1 Inv.", 73}, // 74
    {"7/9 - 2 Inv.", "79 - 2 Inv.", 73}, // 75
    {"7/9 - 3 Inv.", "79 - 3 Inv.", 73}, // 76
    {"7/9 - 4 Inv.", "79 - 4 Inv.", 73}, // 77
    {"min 7/9", "min 79", 14}, // 78
    {"aug", "aug", 0}, // 79
    {"aug 7", "aug 7", 79}, // 80
    {"aug 7 - 1 Inv.", "aug 7 - 1 Inv.", 80}, // 81
    {"aug 7 - 2 Inv.", "aug 7 - 2 Inv.", 80}, // 82
    {"aug 7 - 3 Inv.", "aug 7 - 3 Inv.", 80}, // 83
    {"aug / ma 7", "aug ma 7", 0}, // 84
    {"aug / ma 7 - 1 Inv.", "aug ma 7 - 1 Inv.", 84}, // 85
    {"aug / ma 7 - 2 Inv.", "aug ma 7 - 2 Inv.", 84}, // 86
    {"aug / ma 7 - 3 Inv.", "aug ma 7 - 3 Inv.", 84}, // 87
    {"", " - 1 Inv. Y2", 2}, // 88
    {"min", "min - 1 Inv. Y2", 6}, // 89
    {"b5", "b5 Y2", 0}, // 90
    {"b5", "b5 Y3", 90}, // 91
    {"b5 - 2 Inv.", "b5 - 2 Inv.", 91}, // 92
    {"5/7", "57", 19}, // 93
    {"5/7 - 1 Inv.", "57 - 1 Inv.", 93}, // 94
    {"5/7 - 2 Inv.", "57 - 2 Inv.", 93}, // 95
    {"6 / b5", "6 b5", 90}, // 96
    {"7", "7 Y1", 2}, // 97
    {"7 - 1 Inv.", "7 - 1 Inv.", 97}, // 98
    {"7 - 2 Inv.", "7 - 2 Inv.", 97}, // 99
    {"7", "7 Y2", 0}, // 100
    {"7", "7 - 1 Inv. Y2", 100}, // 101
    {"ma 7", "ma 7 Y2", 0}, // 102
    {"ma 7", "ma 7 - 1 Inv. Y2", 102}, // 103
    {"5 / ma 7", "5 ma 7", 19}, // 104
    {"5 / ma 7 - 1 Inv.", "5 ma 7 - 1 Inv.", 104}, // 105
    {"5 / ma 7 - 2 Inv.", "5 ma 7 - 2 Inv.", 104}, // 106
    {"ma 7", "ma 7 Y3", 0}, // 107
    {"ma 7", "ma 7 - 1 Inv. Y3", 107}, // 108
    {"ma 7", "ma 7 - 2 Inv. Y3", 107}, // 109
    {"min / ma 7", "min ma 7 Y3", 0}, // 110
    {"min / ma 7", "min ma 7 - 1 Inv. Y3", 110}, // 111
    {"min / ma 7", "min ma 7 - 2 Inv. Y3", 110}, // 112
};

constexpr const char* k_root_names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

} // namespace

const arranger_chord_type& arranger_chord(int32_t type) noexcept {
    return k_chords[type >= 0 && type < arranger_chord_count ? type : 0];
}

const char* arranger_root_name(int32_t pitch_class) noexcept { return k_root_names[pitch_class_of(pitch_class)]; }

} // namespace dsp::sampler
