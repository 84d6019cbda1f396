#pragma once
// The random numbers of sections, alternates and legato definitions. Each thread draws from a
// generator of its own (MT19937, seeded 5489 on its first use), so draws from the audio thread
// and the workers never share unguarded state; the process's shared generator in base/tools
// keeps its own rules for the objects that use it.
#include <cstdint>

namespace dsp::sampler {

// The next draw of the calling thread's generator, in [0, 1).
double random_unit() noexcept;
// Seeds the calling thread's generator.
void random_seed(uint32_t seed) noexcept;
// What constructing a section, alternate or legato definition does: the first in the process
// seeds the constructing thread's generator with 5489, every later one with the time in
// seconds.
void random_touch_on_construction() noexcept;

} // namespace dsp::sampler
