#include "base/err/assert.h"

#include <cstdio>
#include <cstdlib>

namespace err {

void assertion_failed(const char* expression, const char* function) noexcept {
    std::fprintf(stderr, "Assertion failed: %s in %s\n", expression, function);
    std::fflush(stderr);
    std::abort();
}

} // namespace err
