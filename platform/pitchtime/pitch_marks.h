#pragma once
// The pitch-mark container of the kit as a C++ object: owns the handle, hands out the marks.
#include <cstdint>
#include <new>
#include <span>

#include "pitchtime/pitchtime.h"

namespace platform::pitchtime {

using mark = pitchtime_mark;

class pitch_marks {
public:
    pitch_marks() : handle_(pitchtime_marks_create()) {
        if (!handle_) throw std::bad_alloc();
    }
    ~pitch_marks() { pitchtime_marks_destroy(handle_); }
    pitch_marks(const pitch_marks&) = delete;
    pitch_marks& operator=(const pitch_marks&) = delete;

    // Empties the container and reserves room; a status code of pitchtime.h.
    int init(int64_t capacity) noexcept { return pitchtime_marks_init(handle_, capacity); }

    std::span<const mark> get() const noexcept {
        const mark* array = nullptr;
        int64_t count = 0;
        pitchtime_marks_get(handle_, &array, &count);
        return {array, static_cast<size_t>(count)};
    }

    // Copies the marks in; refuses (and keeps the old ones) when they fail check().
    int set(std::span<const mark> marks) noexcept {
        return pitchtime_marks_set(handle_, marks.data(), static_cast<int64_t>(marks.size()));
    }

    // True when the marks are fit to play a source of that length (0: length unknown).
    static bool check(std::span<const mark> marks, int64_t source_length) noexcept {
        return pitchtime_marks_check(marks.data(), static_cast<int64_t>(marks.size()), source_length) ==
               PITCHTIME_OK;
    }

    pitchtime_marks* handle() noexcept { return handle_; }
    const pitchtime_marks* handle() const noexcept { return handle_; }

private:
    pitchtime_marks* handle_;
};

} // namespace platform::pitchtime
