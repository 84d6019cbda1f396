#pragma once
// A short text in a fixed buffer, always terminated: at most Capacity - 1 characters, no heap.
// Appends past the room are cut, never written beyond it, so a stored field of Capacity
// bytes can always be filled from one.
#include <cstddef>
#include <cstring>
#include <string_view>

namespace strings {

template <std::size_t Capacity = 32>
class fixed_string {
    static_assert(Capacity > 1);

public:
    static constexpr std::size_t capacity = Capacity;
    static constexpr std::size_t max_length = Capacity - 1;

    fixed_string() noexcept = default;
    explicit fixed_string(std::string_view text) noexcept { assign(text); }
    fixed_string(const fixed_string& other) noexcept { *this = other; }
    fixed_string& operator=(const fixed_string& other) noexcept {
        if (this != &other) {
            length_ = other.length_;
            std::memcpy(text_, other.text_, length_);
            text_[length_] = 0;
        }
        return *this;
    }

    void clear() noexcept {
        length_ = 0;
        text_[0] = 0;
    }
    void assign(std::string_view text) noexcept {
        clear();
        append(text);
    }
    // Characters that do not fit are dropped; an empty text changes nothing.
    void append(std::string_view text) noexcept {
        const std::size_t n = text.size() < max_length - length_ ? text.size() : max_length - length_;
        std::memcpy(text_ + length_, text.data(), n);
        length_ += n;
        text_[length_] = 0;
    }
    void append(char c) noexcept {
        if (length_ == max_length) return;
        text_[length_++] = c;
        text_[length_] = 0;
    }

    std::size_t length() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }
    const char* c_str() const noexcept { return text_; }
    std::string_view view() const noexcept { return {text_, length_}; }

    friend bool operator==(const fixed_string& a, const fixed_string& b) noexcept { return a.view() == b.view(); }

private:
    std::size_t length_ = 0;
    char text_[Capacity] = {};
};

} // namespace strings
