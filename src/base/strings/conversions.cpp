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

int compare_no_case(const std::string& a, const std::string& b) noexcept {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return 0;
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

int compare_no_case_lexical(const std::string& a, const std::string& b) noexcept {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(upper(a[i]));
        const auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace strings
