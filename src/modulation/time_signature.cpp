#include "modulation/time_signature.h"

namespace midi {

int8_t time_signature::set_denominator(int8_t value) noexcept {
    const int clamped = value < 2 ? 2 : value > 32 ? 32 : value;
    int power = 2;
    while (power < clamped) power *= 2;
    denominator = int8_t(power);
    return denominator;
}

} // namespace midi
