#include "sys/float_mode.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform::sys {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// MXCSR: FTZ is bit 15, DAZ bit 6.
constexpr uint64_t flush_bits = 0x8040;
uint64_t read_mode() noexcept { return _mm_getcsr(); }
void write_mode(uint64_t mode) noexcept { _mm_setcsr(unsigned(mode)); }
#elif defined(__aarch64__)
// FPCR: FZ is bit 24 (it covers both results and operands).
constexpr uint64_t flush_bits = uint64_t(1) << 24;
uint64_t read_mode() noexcept {
    uint64_t mode;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
void write_mode(uint64_t mode) noexcept { asm volatile("msr fpcr, %0" : : "r"(mode)); }
#else
constexpr uint64_t flush_bits = 0;
uint64_t read_mode() noexcept { return 0; }
void write_mode(uint64_t) noexcept {}
#endif

} // namespace

scoped_flush_to_zero::scoped_flush_to_zero() noexcept : saved_(read_mode()) {
    if ((saved_ & flush_bits) != flush_bits) write_mode(saved_ | flush_bits);
}

scoped_flush_to_zero::~scoped_flush_to_zero() {
    if (read_mode() != saved_) write_mode(saved_);
}

bool flushes_to_zero() noexcept { return flush_bits != 0 && (read_mode() & flush_bits) == flush_bits; }

} // namespace platform::sys
