#include "engine/import/file_import_info.h"

#include <algorithm>

#include "base/err/exception.h"
#include "modulation/note_names.h"

namespace import_names {

namespace {

constexpr std::string_view note_letters = "cdefgabhCDEFGABH";
// Numbers read from names are held to this, so no sum or difference of them overflows.
constexpr int64_t number_limit = 1000000;

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_note_letter(char c) noexcept { return note_letters.find(c) != std::string_view::npos; }
bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The part of text from `at` that the note parser reads: the letter, a "#", a "-" and the
// digits after them. The parser ignores what follows, so the result is the same as for the
// whole rest, and a long name is not copied once per letter.
std::string note_text_at(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    if (end < text.size() && text[end] == '#') ++end;
    if (end < text.size() && text[end] == '-') ++end;
    while (end < text.size() && is_digit(text[end])) ++end;
    return std::string(text.substr(at, end - at));
}

// The decimal number of the digit run starting at `at`, or -1 beyond 127.
int32_t key_number_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) ++end;
    return midi::note_from_name(std::string(text.substr(at, end - at)));
}

// The signed decimal number right after `at`: blanks skipped, an optional sign, 0 without a
// digit; saturated.
int64_t number_after(std::string_view text, std::size_t at) noexcept {
    while (at < text.size() && is_blank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) value = std::min(value * 10 + (text[at] - '0'), number_limit);
    return negative ? -value : value;
}

// The first of the two letters after `after`, or npos.
std::size_t first_marker_after(std::string_view text, std::size_t after, char upper, char lower) noexcept {
    for (std::size_t i = after + 1; i < text.size(); ++i)
        if (text[i] == upper || text[i] == lower) return i;
    return std::string_view::npos;
}

int ordered_byte(char c) noexcept {
    int v = static_cast<unsigned char>(c);
    if (v >= 'a' && v <= 'z') v -= 'a' - 'A';
    return v >= 128 ? v - 256 : v;
}

} // namespace

std::string_view stem_of(std::string_view name) noexcept {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

file_name_parse parse_multi_key(std::string_view name) {
    const std::string_view stem = stem_of(name);
    file_name_parse result;
    result.base = std::string(stem);
    result.y = 0;
    result.z = 0;
    for (std::size_t i = stem.size(); i-- > 0;) {
        if (!is_note_letter(stem[i])) continue;
        const int32_t key = midi::note_from_name(note_text_at(stem, i));
        if (key >= 0) {
            result.ok = true;
            result.key = key;
            return result;
        }
    }
    for (std::size_t i = stem.size(); i-- > 0;) {
        if (!is_digit(stem[i])) continue;
        std::size_t start = i;
        while (start > 0 && is_digit(stem[start - 1])) --start;
        const int32_t key = key_number_at(stem, start);
        if (key >= 0) {
            result.ok = true;
            result.key = key;
            return result;
        }
        i = start; // the loop steps on to the character before the run
    }
    return result;
}

file_name_parse parse_xyz(std::string_view name) {
    const std::string_view stem = stem_of(name);
    file_name_parse result;
    result.base = std::string(stem);
    std::size_t found = std::string_view::npos;
    int32_t key = -1;
    for (int pass = 0; pass < 2 && found == std::string_view::npos; ++pass) {
        for (std::size_t p = stem.size(); p-- > 0;) {
            if ((stem[p] != 'X' && stem[p] != 'x') || p + 1 >= stem.size()) continue;
            const char next = stem[p + 1];
            if (pass == 0 && is_note_letter(next))
                key = midi::note_from_name(note_text_at(stem, p + 1));
            else if (pass == 1 && is_digit(next))
                key = key_number_at(stem, p + 1);
            else
                continue;
            if (key >= 0) {
                found = p;
                break;
            }
        }
    }
    if (found == std::string_view::npos) return result;
    result.ok = true;
    result.base = std::string(stem.substr(0, found));
    result.key = key;
    const std::size_t y = first_marker_after(stem, found, 'Y', 'y');
    result.y = y == std::string_view::npos ? 0 : int32_t(number_after(stem, y + 1) - 1);
    const std::size_t z = first_marker_after(stem, found, 'Z', 'z');
    result.has_z = z != std::string_view::npos;
    result.z = result.has_z ? int32_t(number_after(stem, z + 1) - 1) : -1;
    return result;
}

bool less(std::string_view a, std::string_view b) noexcept {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int x = ordered_byte(a[i]);
        const int y = ordered_byte(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool equal(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ordered_byte(a[i]) != ordered_byte(b[i])) return false;
    return true;
}

} // namespace import_names

std::pair<int32_t, int32_t> velocity_split(int32_t v, int32_t n) noexcept {
    return {v * 128 / n, (v + 1) * 128 / n - 1};
}

void file_import_info::count_file(int32_t key, int32_t y, int32_t z) {
    if (key < 0 || key >= key_count || y < 0 || y >= z_cell_count || z < -1 || z >= z_cell_count)
        throw err::out_of_range("file_import_info::count_file() key " + std::to_string(key) + ", y " +
                                std::to_string(y) + ", z " + std::to_string(z) + " lie outside the counts!");
    const int64_t z_count = int64_t(z) + 1;
    const int64_t y_count = int64_t(y) + 1;
    std::array<int32_t, z_cell_count + 1>& row = rows_[std::size_t(key)];
    if (uint64_t(z_count) > largest_z) largest_z = uint64_t(z_count);
    if (z_count > row[0]) row[0] = int32_t(z_count);
    // Without Z the cell of z is the count cell itself.
    int32_t& cell = row[std::size_t(z + 1)];
    if (y_count > cell) cell = int32_t(y_count);
    if (uint64_t(y_count) > largest_y) largest_y = uint64_t(y_count);
}

int32_t file_import_info::get_count_cell(int32_t key) const {
    if (key < 0 || key >= key_count) return 0;
    return rows_[std::size_t(key)][0];
}

int32_t file_import_info::get_z_cell(int32_t key, int32_t z) const {
    if (key < 0 || key >= key_count || z < 0 || z >= z_cell_count) return 0;
    return rows_[std::size_t(key)][std::size_t(z + 1)];
}

int32_t file_import_info::get_layer_count(int32_t key, int32_t z) const {
    return z < 0 ? get_count_cell(key) : get_z_cell(key, z);
}
