#pragma once
// What the names of imported audio files tell: the key of a multi-key name ("Piano_C3.wav"),
// the key, velocity layer and alternate of an X-Y-Z name ("Piano X60 Y2 Z3.wav"), the order
// files and groups are placed in, and the counts of one X-Y-Z group (one base name): per key
// the velocity layers of each alternate, and the largest Y and Z of the group.
//
// Names come from outside: every number read from them is saturated before it is used, and
// nothing here indexes a table with a value it has not checked.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// One name as read.
struct file_name_parse {
    bool ok = false;
    std::string base;
    // 0..127, before the key offset.
    int32_t key = -1;
    // The velocity layer Y - 1 (0 without a Y marker).
    int32_t y = 0;
    // The alternate Z - 1; -1 without a Z marker.
    int32_t z = -1;
    // A Z marker was there (Z0 also gives z = -1).
    bool has_z = false;
};

namespace import_names {

// The name up to, not including, its last "." (the whole name without one).
std::string_view stem_of(std::string_view name) noexcept;

// Multi key: the last note letter (one of "cdefgabhCDEFGABH") from which a note reads, else
// the last decimal number 0..127. The base is the stem; y and z are 0.
file_name_parse parse_multi_key(std::string_view name);
// X-Y-Z: the last X or x followed by a note, else the last one followed by a number; the base
// is the stem before that X (blanks kept); then the numbers after the first Y and the first Z
// after it. Without a key the base is the whole stem and ok is false.
file_name_parse parse_xyz(std::string_view name);

// The order of files and groups: byte by byte over the shorter length, a to z read as A to Z
// and every byte as a signed value (so bytes from 0x80 up sort before ASCII), the shorter
// name first when one starts the other. The same on every compiler, whatever char is.
bool less(std::string_view a, std::string_view b) noexcept;
// Equal with a to z read as A to Z.
bool equal(std::string_view a, std::string_view b) noexcept;

} // namespace import_names

// The velocities of layer v (0 the lowest) of n: v * 128 / n to (v + 1) * 128 / n - 1. The
// callers keep 0 <= v < n <= 128.
std::pair<int32_t, int32_t> velocity_split(int32_t v, int32_t n) noexcept;

// The counts of one X-Y-Z group. Row k (the key as parsed, before the offset) holds a count
// cell and 128 Z cells: Z cell z holds the largest Y of the key's files with Z = z + 1; the
// count cell the larger of the key's largest Z and the largest Y of its files without Z.
class file_import_info {
public:
    static constexpr int32_t key_count = 128;
    static constexpr int32_t z_cell_count = 128;

    explicit file_import_info(std::string group_name) : name(std::move(group_name)) {}

    // One file more: key 0..127, y 0..127, z -1..127 (-1 without Z). Anything else throws
    // err::out_of_range and counts nothing.
    void count_file(int32_t key, int32_t y, int32_t z);
    int32_t get_count_cell(int32_t key) const;
    int32_t get_z_cell(int32_t key, int32_t z) const;
    // The number of velocity layers a file of this key and z shares its key with: the cell of
    // its Z, the count cell for a file without Z.
    int32_t get_layer_count(int32_t key, int32_t z) const;

    std::string name;
    uint64_t largest_z = 0;
    uint64_t largest_y = 0;

private:
    // Cell 0 is the count cell, cell z + 1 the Z cell of z.
    std::array<std::array<int32_t, z_cell_count + 1>, key_count> rows_{};
};
