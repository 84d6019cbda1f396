#include "base/strings/conversions.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <random>

#include "sys/spin_lock.h"

namespace strings {

std::size_t append_number(std::string& text, int64_t number) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, result.ptr);
    return std::size_t(result.ptr - digits);
}

namespace {

std::string fixed_text(int decimals, double value) {
    if (decimals < 0) decimals = 0;
    // Room for the 309 integer digits of the largest double, sign, point and decimals.
    std::string out(size_t(decimals) + 330, '\0');
    const auto result = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
    out.resize(result.ec == std::errc() ? std::size_t(result.ptr - out.data()) : 0);
    return out;
}

} // namespace

std::size_t append_fixed(std::string& text, int decimals, double value) {
    const std::string fixed = fixed_text(decimals, value);
    text += fixed;
    return fixed.size();
}

std::size_t format_fixed(char* buffer, std::size_t capacity, int decimals, double value) {
    if (!buffer || capacity == 0) return 0;
    const std::string fixed = fixed_text(decimals, value);
    const std::size_t length = fixed.size() < capacity ? fixed.size() : capacity - 1;
    std::memcpy(buffer, fixed.data(), length);
    buffer[length] = '\0';
    return length;
}

namespace {
// The first count characters of a and b, a-z read as A-Z; a NUL in both ends the comparison
// when stop_at_nul is set.
int compare_upper(std::string_view a, std::string_view b, std::size_t count, bool stop_at_nul) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = static_cast<unsigned char>(upper_ascii(a[i]));
        const auto y = static_cast<unsigned char>(upper_ascii(b[i]));
        if (x != y) return x < y ? -1 : 1;
        if (stop_at_nul && x == 0) break;
    }
    return 0;
}
} // namespace

bool equal_no_case(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && compare_upper(a, b, a.size(), false) == 0;
}

int compare_no_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return compare_upper(a, b, a.size(), true);
}

std::string random_digits() {
    // A generator of its own, seeded once: reseeding the C library's rand() from the clock on
    // every call gave equal digits within one second and disturbed every other rand() user.
    static platform::sys::spin_lock lock;
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(),
                           uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())};
        return std::mt19937_64(seed);
    }();
    std::string digits(16, '0');
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock);
    for (char& c : digits) c = char('0' + generator() % 10);
    return digits;
}

int compare_no_case_lexical(std::string_view a, std::string_view b) noexcept {
    // Bytes compare as signed 8-bit values after folding, so the bytes of non-ASCII letters
    // (0x80 and up) sort before every ASCII character, whatever the platform's plain char is.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<signed char>(upper_ascii(a[i]));
        const auto y = static_cast<signed char>(upper_ascii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace strings
