#pragma once
// Checks of programming errors that must stop the process, in every build type
// (a counted object destroyed while still held, a buffer built with an impossible size).
namespace err {
[[noreturn]] void assertion_failed(const char* expression, const char* function) noexcept;
}

#define CORVATH_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : ::err::assertion_failed(#expression, __func__))
