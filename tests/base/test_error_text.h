#pragma once
// The message a failing call throws, so tests compare error texts as plain strings.
#include <string>

#include "base/err/exception.h"

namespace testing_support {

// The message of the err::exception that f throws, or "(no error)".
template <class F>
std::string error_text(F&& f) {
    try {
        f();
    } catch (const err::exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace testing_support
