#pragma once
// Number and string helpers for labels, file names and ids. Numbers are written in the C
// locale whatever locale the host has set, so a saved or shown value never gets a comma.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace strings {

// Appends the number in decimal; returns the characters appended.
std::size_t append_number(std::string& text, int64_t number);

// Appends the value in fixed notation with that many decimals (none when negative);
// returns the characters appended.
std::size_t append_fixed(std::string& text, int decimals, double value);

// The same text into buffer, cut to fit capacity - 1 characters and always terminated;
// returns the length written. A buffer of capacity 0 receives nothing.
std::size_t format_fixed(char* buffer, std::size_t capacity, int decimals, double value);

// The one place ASCII letter case is ignored: a to z read as A to Z, every other byte (UTF-8
// included) as it is, whatever the process locale.
constexpr char upper_ascii(char c) noexcept { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Same length and the same characters with ASCII letter case ignored.
bool equal_no_case(std::string_view a, std::string_view b) noexcept;

// Names compared with ASCII letter case ignored: a shorter text comes first, texts of one
// length compare by their first differing character with a-z read as A-Z; -1, 0 or 1. A NUL
// reached in both texts ends the comparison.
int compare_no_case(std::string_view a, std::string_view b) noexcept;

// Three-way comparison with the letters a to z read as A to Z, byte by byte as signed 8-bit
// values (so bytes from 0x80, the parts of non-ASCII letters, sort before ASCII); a text that
// is the start of the other sorts first. For lists a person reads in alphabetical order.
int compare_no_case_lexical(std::string_view a, std::string_view b) noexcept;

// Sixteen random decimal digits. Each call gives new digits, also within one second.
std::string random_digits();

} // namespace strings
