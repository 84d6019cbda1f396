#pragma once
// The floating-point mode of an audio block. While a scoped_flush_to_zero lives, the calling
// thread computes with flush-to-zero and denormals-are-zero: subnormal results become 0 and
// subnormal operands count as 0, so a tail decaying through them costs no more than silence.
// The mode the thread had before (the host's) comes back when it ends. Processors without
// such a mode keep theirs.
#include <cstdint>

namespace platform::sys {

class scoped_flush_to_zero {
public:
    scoped_flush_to_zero() noexcept;
    ~scoped_flush_to_zero();
    scoped_flush_to_zero(const scoped_flush_to_zero&) = delete;
    scoped_flush_to_zero& operator=(const scoped_flush_to_zero&) = delete;

private:
    uint64_t saved_;
};

// Whether the calling thread flushes subnormal results to 0 now.
bool flushes_to_zero() noexcept;

} // namespace platform::sys
