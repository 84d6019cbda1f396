#include "modulation/region_note_lengths.h"

#include <array>

namespace midi {

namespace {
// Region-side copy of the shared note-length table; one table serves LFO and regions once merged.
constexpr std::array<double, 39> region_note_lengths = {
    32, 28, 24, 20, 16, 12, 10, 8, 6, 5, 4, 3, 2, 1.5, 4.0 / 3.0, 1, 0.75, 2.0 / 3.0, 0.5, 0.375,
    1.0 / 3.0, 0.25, 0.1875, 1.0 / 6.0, 0.125, 0.09375, 1.0 / 12.0, 0.0625, 0.046875, 0.03125,
    0.03125, 0.015625, 0.015625, 7, 9, 11, 13, 14, 18,
};
} // namespace

double region_note_length_beats(int32_t index) noexcept {
    if (index < 0 || index >= int32_t(region_note_lengths.size())) return 0.0;
    return region_note_lengths[std::size_t(index)];
}

} // namespace midi
