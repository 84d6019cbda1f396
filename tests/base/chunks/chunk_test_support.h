#pragma once
// Helpers of the chunk tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "base/memory/data.h"

namespace chunk_test {

using bytes = std::vector<uint8_t>;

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

// A buffer of exactly the given bytes, so the address sanitizer sees any read past them.
inline memory::data_ptr exact_buffer(const bytes& content) {
    auto* d = new memory::heap_data(content.empty() ? 1 : content.size(), content.size());
    if (!content.empty()) std::memcpy(d->get_mutable_data(), content.data(), content.size());
    return d;
}

} // namespace chunk_test
