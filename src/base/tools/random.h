#pragma once
// The process's one Mersenne twister (MT19937). Sections, alternates, legato groups and MIDI
// tracks each hold a generator member, but every member draws from this single state, so
// seeding any of them reseeds the whole sequence. Draws come from the audio thread and the
// workers at once; a spin lock keeps the state whole.
#include <cstdint>

namespace tools {

inline constexpr uint32_t random_default_seed = 5489;

// Initialises the state from seed and marks the block used up, so the next draw twists.
void random_seed(uint32_t seed) noexcept;
// Computes the next block of 624 words and restarts reading at its first word.
void random_regenerate() noexcept;
// The next tempered 32-bit word.
uint32_t random_next() noexcept;
// The next word scaled into [0, 1).
inline double random_unit() noexcept { return double(random_next()) * (1.0 / 4294967296.0); }

// A seed for a generator of one's own (the clock mixed with the system's entropy when there is
// any), for users that must leave the shared sequence alone.
uint32_t unshared_seed() noexcept;

// The member that objects hold. Building one seeds the shared state with the default seed.
class random_generator {
public:
    random_generator() noexcept { seed(random_default_seed); }

    void seed(uint32_t value) noexcept { random_seed(value); }
    uint32_t next() noexcept { return random_next(); }
    double unit() noexcept { return random_unit(); }
};

} // namespace tools
